// Byte budgets and their one refusal.
#include "des_budget.h"

#include <cstdarg>

#include "mem_alloc.h"
#include "os_fatal.h"
#include "os_string.h"

namespace
{
// The size of the formatted detail and of the item's name in a refusal.
enum : u32
{
    DETAIL_BYTES = 320
};
}  // namespace

// m_start records the bytes in use now, so CheckMade counts only what is allocated after the
// budget is made.
DES_ByteBudget::DES_ByteBudget(const char* _caption, u64 _budget, const char* _subject, ...)
    : m_caption(_caption), m_budget(_budget), m_start(MEM_GetBytesInUse())
{
    va_list args;
    va_start(args, _subject);
    OS_VSNPrintf(m_subject, sizeof(m_subject), _subject, args);
    va_end(args);
}

void DES_ByteBudget::Check(u64 _bytes, const DES_Item& _item, const char* _file, const char* _detail, ...) const
{
    // Within the budget nothing is formatted; the detail is built only for a refusal.
    if (_bytes <= m_budget)
        return;
    char detail[DETAIL_BYTES];
    va_list args;
    va_start(args, _detail);
    OS_VSNPrintf(detail, sizeof(detail), _detail, args);
    va_end(args);
    Refuse(_bytes, _item, _file, detail);
}

void DES_ByteBudget::CheckMade(const DES_Item& _item, const char* _file) const
{
    const u64 made = MEM_GetBytesSince(m_start);
    // What was made since the budget's start is measured against it, naming the item made last.
    if (made > m_budget)
        Refuse(made, _item, _file, "");
}

void DES_ByteBudget::Refuse(u64 _bytes, const DES_Item& _item, const char* _file, const char* _detail) const
{
    char name[DETAIL_BYTES];
    // A negative index uses the stem as the whole name; otherwise stem and index join, e.g. "Tile"
    // and 3 give "Tile3".
    if (_item.index < 0)
        OS_SNPrintf(name, sizeof(name), "%s", _item.stem);
    else
        OS_SNPrintf(name, sizeof(name), "%s%d", _item.stem, (int)_item.index);
    // Example: section "Tile3" in file "a.des" (holds 2 files) brings the terrain to 5000 bytes,
    // more than the 4096 allowed. An empty detail leaves out the parentheses.
    OS_Fatal(m_caption,
             OS_Format("%s \"%s\" in file \"%s\" %s%s%sbrings %s to %llu bytes, more than the %llu allowed", _item.kind,
                       name, _file, _detail[0] != 0 ? "(" : "", _detail, _detail[0] != 0 ? ") " : "", m_subject,
                       (unsigned long long)_bytes, (unsigned long long)m_budget));
}
