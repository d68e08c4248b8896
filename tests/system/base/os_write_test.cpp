#include <gtest/gtest.h>

#include <string>

#include "os_fatal.h"
#include "os_write.h"
#include "test_dir.h"
#include "tst_filelimit.h"

namespace
{
TEST(OsPrintErrorTest, StandardErrorThatCannotBeWrittenIsSaidOnceInTheLog)
{
    TST_TempDir dir;
    {
        TST_FullStandardError full;
        OS_LogError("first error");
        OS_LogError("second error");
    }
    testing::internal::CaptureStderr();
    OS_LogError("third error");  // standard error takes it again: the spell ends
    EXPECT_EQ("third error\n", testing::internal::GetCapturedStderr());
    {
        TST_FullStandardError full;
        OS_PrintError("%s: %s\n", "Caller::Method()", "fourth error");
    }
    const std::string said = "OS_PrintError(): standard error cannot be written: No space left on device; its lines "
                             "until it can be written again stand only in the log\n";
    EXPECT_EQ("first error\n" + said + "second error\nthird error\n" + said, dir.Read("log.txt"));
}
}  // namespace
