// The log file and the shared format buffer.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "os_fatal.h"
#include "os_string.h"
#include "os_write.h"

namespace
{
char s_formatBuffer[2048];
u32 s_logStarted = 0;
OS_FailureSpell s_logFailure;
}  // namespace

const char* OS_Format(const char* _format, ...)
{
    va_list args;
    va_start(args, _format);
    // Bounded: a longer result is cut to 2047 characters.
    vsnprintf(s_formatBuffer, sizeof(s_formatBuffer), _format, args);
    va_end(args);
    return s_formatBuffer;
}

void OS_Log(const char* _text)
{
    if (!s_logStarted) {
        s_logStarted = 1;
        remove("log.txt");
    }
    const int error = OS_AppendWhole("log.txt", _text, "\n");
    // Said on standard error alone: the log is what failed, and the program goes on without it.
    if (s_logFailure.Begins(error))
        fprintf(stderr,
                "OS_Log(): \"log.txt\" cannot be written: %s; the log loses its lines until one can be written "
                "again\n",
                strerror(error));
}

void OS_LogError(const char* _text)
{
    OS_Log(_text);
    OS_PrintError("%s\n", _text ? _text : "");
}
