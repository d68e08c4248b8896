// The log file and the shared format buffer.
#include <sys/stat.h>
#include <unistd.h>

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

namespace
{
const char* const LOG_NAME = "log.txt";

// Deletes the previous log: 0 when it is gone or there was none, else the system's error number.
// A folder is no previous log: what stands there is said when a line cannot be written.
int DeletePreviousLog()
{
    struct stat there = {};
    if (lstat(LOG_NAME, &there) != 0 || S_ISDIR(there.st_mode))
        return 0;
    return unlink(LOG_NAME) == 0 ? 0 : errno;
}

// Says on standard error alone that a line cannot be written, once a spell: the log is what
// failed, and the program goes on without it.
void SayUnwritten(int _error, int _cutError)
{
    if (!s_logFailure.Begins(_error))
        return;
    char reason[256];
    fprintf(stderr,
            "OS_Log(): \"log.txt\" cannot be written: %s; the log loses its lines until one can be written again\n",
            OS_AppendFailure(reason, sizeof(reason), _error, _cutError));
}

// A previous log that stays would pass for the start of this one: said once, ahead of every other
// line about the log, on standard error and as this log's first line; where the log cannot be
// written either, the line says that the previous one stays, and the failure follows it.
void SayPreviousLogKept(int _error)
{
    char line[256];
    const int length =
        snprintf(line, sizeof(line), "OS_Log(): the previous \"log.txt\" cannot be deleted: %s", strerror(_error));
    const size_t rest = length > 0 && (size_t)length < sizeof(line) ? (size_t)length : 0;
    snprintf(line + rest, sizeof(line) - rest, "; this run's lines follow its lines");
    int cutError = 0;
    const int error = OS_AppendWhole(LOG_NAME, line, "\n", &cutError);
    if (error != 0)
        snprintf(line + rest, sizeof(line) - rest, "; it stays as it was");
    OS_PrintError("%s\n", line);
    SayUnwritten(error, cutError);
}
}  // namespace

void OS_Log(const char* _text)
{
    if (!s_logStarted) {
        s_logStarted = 1;
        const int kept = DeletePreviousLog();
        if (kept != 0)
            SayPreviousLogKept(kept);
    }
    int cutError = 0;
    const int error = OS_AppendWhole(LOG_NAME, _text, "\n", &cutError);
    SayUnwritten(error, cutError);
}

void OS_LogError(const char* _text)
{
    OS_Log(_text);
    OS_PrintError("%s\n", _text ? _text : "");
}
