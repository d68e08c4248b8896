// The log file and the shared format buffer.
#include <cerrno>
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

void OS_LogBegin() { s_logStarted = 0; }

void OS_Log(const char* _text)
{
    if (!s_logStarted) {
        s_logStarted = 1;
        // A previous log that stays (an append-only file, a folder that may not be changed) would
        // pass for the start of this one: said once, on standard error and as this log's first line.
        if (remove("log.txt") != 0 && errno != ENOENT) {
            char line[256];
            snprintf(line, sizeof(line),
                     "OS_Log(): the previous \"log.txt\" cannot be deleted: %s; this run's lines follow its lines",
                     strerror(errno));
            OS_LogError(line);
        }
    }
    int cutError = 0;
    const int error = OS_AppendWhole("log.txt", _text, "\n", &cutError);
    // Said on standard error alone: the log is what failed, and the program goes on without it.
    if (s_logFailure.Begins(error)) {
        char reason[256];
        fprintf(stderr,
                "OS_Log(): \"log.txt\" cannot be written: %s; the log loses its lines until one can be written "
                "again\n",
                OS_AppendFailure(reason, sizeof(reason), error, cutError));
    }
}

void OS_LogError(const char* _text)
{
    OS_Log(_text);
    OS_PrintError("%s\n", _text ? _text : "");
}
