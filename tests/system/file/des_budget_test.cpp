#include <gtest/gtest.h>

#include "des_budget.h"
#include "mem_alloc.h"
#include "os_fatal.h"
#include "test_dir.h"

namespace
{

const char* const CAPTION = "Reader::Load()";

// Counted ahead, the item that takes the subject past the budget is refused under the reader's
// caption, naming the item, its file, what it holds, the bytes and the budget; at the budget
// itself nothing is refused, and sums beyond 32 bits are shown whole.
TEST(DesByteBudgetTest, CountedAheadTheItemPastTheBudgetIsRefused)
{
    const DES_ByteBudget budget(CAPTION, 1000, "the set of file \"%s\"", "a.des");
    EXPECT_EQ(1000u, budget.GetBudget());
    budget.Check(1000, DES_Item::Key("NumOfX"), "b.des", "%d things", 3);
    EXPECT_FATAL(budget.Check(1001, DES_Item::Key("NumOfX"), "b.des", "%d things", 3), CAPTION,
                 "data \"NumOfX\" in file \"b.des\" (3 things) brings the set of file \"a.des\" to 1001 bytes, more "
                 "than the 1000 allowed");
    EXPECT_FATAL(budget.Check(5000000000ull, DES_Item::Section("Tile", 12), "b.des", "height field \"%s\"", "h.tga"),
                 CAPTION,
                 "section \"Tile12\" in file \"b.des\" (height field \"h.tga\") brings the set of file \"a.des\" to "
                 "5000000000 bytes, more than the 1000 allowed");
}

// Counted as made, what was allocated since the budget was made is what the subject holds:
// what was in use before does not count, and the item made last is the one refused once it
// passes the budget.
TEST(DesByteBudgetTest, CountedAsMadeTheBytesSinceTheBudgetWasMadeCount)
{
    void* earlier = MEM_Alloc(50000);
    const DES_ByteBudget budget(CAPTION, 4096, "the set");
    void* first = MEM_Alloc(4096);
    budget.CheckMade(DES_Item::Section("Item", 0), "s.des");
    void* second = MEM_Alloc(1);
    EXPECT_FATAL(budget.CheckMade(DES_Item::Section("Item", 1), "s.des"), CAPTION,
                 "section \"Item1\" in file \"s.des\" brings the set to 4097 bytes, more than the 4096 allowed");
    MEM_Free(second);
    MEM_Free(first);
    MEM_Free(earlier);
}

}  // namespace
