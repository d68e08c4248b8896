// Checked appends and standard error.
#include "os_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "os_fatal.h"

int OS_WriteFully(int _descriptor, const void* _first, size_t _firstSize, const void* _second, size_t _secondSize)
{
    iovec parts[2] = {{(void*)_first, _firstSize}, {(void*)_second, _secondSize}};
    u32 first = 0;
    while (first < 2) {
        if (parts[first].iov_len == 0) {
            ++first;
            continue;
        }
        const ssize_t written = writev(_descriptor, parts + first, (int)(2 - first));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        if (written == 0)
            return EIO;
        size_t done = (size_t)written;
        while (first < 2 && done >= parts[first].iov_len) {
            done -= parts[first].iov_len;
            parts[first].iov_len = 0;
            ++first;
        }
        if (first < 2) {
            parts[first].iov_base = (char*)parts[first].iov_base + done;
            parts[first].iov_len -= done;
        }
    }
    return 0;
}

namespace
{
OS_FailureSpell s_standardError;
}  // namespace

int OS_AppendWhole(const char* _name, const char* _text, const char* _suffix, int* _cutError)
{
    if (_cutError != nullptr)
        *_cutError = 0;
    const int descriptor = open(_name, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return errno;
    struct stat before = {};
    const bool regular = fstat(descriptor, &before) == 0 && S_ISREG(before.st_mode);
    const char* text = _text != nullptr ? _text : "";
    const char* suffix = _suffix != nullptr ? _suffix : "";
    int error = OS_WriteFully(descriptor, text, strlen(text), suffix, strlen(suffix));
    // A cut text would run into the next one: the file keeps what it held before. Where it cannot
    // be cut (an append-only file), the caller says that the part stays.
    if (error != 0 && regular) {
        struct stat after = {};
        const bool grew = fstat(descriptor, &after) != 0 || after.st_size != before.st_size;
        if (grew && ftruncate(descriptor, before.st_size) != 0 && _cutError != nullptr)
            *_cutError = errno;
    }
    if (close(descriptor) != 0 && error == 0)
        error = errno;
    return error;
}

const char* OS_AppendFailure(char* _out, u32 _outSize, int _error, int _cutError)
{
    if (_outSize == 0)
        return _out;
    if (_cutError == 0)
        snprintf(_out, _outSize, "%s", strerror(_error));
    else
        snprintf(_out, _outSize, "%s; the part written stays, as it cannot be taken out: %s", strerror(_error),
                 strerror(_cutError));
    return _out;
}

OS_Replacement OS_ReplaceWhole(const char* _name, const char* _temporary, const char* _text)
{
    OS_Replacement result;
    (void)unlink(_temporary);  // what a run that ended half-way left there
    const int descriptor = open(_temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        result.failed = OS_Replacement::CREATE;
        result.error = errno;
        return result;
    }
    const char* text = _text != nullptr ? _text : "";
    int error = OS_WriteFully(descriptor, text, strlen(text));
    // On the disk before it takes the other's place: a crash then leaves one of the two whole.
    if (error == 0 && fsync(descriptor) != 0)
        error = errno;
    if (close(descriptor) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        result.failed = OS_Replacement::WRITE;
    } else if (rename(_temporary, _name) != 0) {
        result.failed = OS_Replacement::RENAME;
        error = errno;
    }
    result.error = error;
    if (result.failed != OS_Replacement::DONE && unlink(_temporary) != 0)
        result.removeError = errno;
    return result;
}

u32 OS_FailureSpell::Begins(int _error)
{
    if (_error == 0) {
        m_failing = 0;
        return 0;
    }
    if (m_failing)
        return 0;
    m_failing = 1;
    return 1;
}

void OS_PrintError(const char* _format, ...)
{
    va_list args;
    va_start(args, _format);
    const int printed = vfprintf(stderr, _format, args);
    va_end(args);
    int error = printed < 0 ? errno : 0;
    if (fflush(stderr) != 0 && error == 0)
        error = errno;
    // A stream that failed stays failed: clear it, so that the next line is tried afresh.
    clearerr(stderr);
    if (s_standardError.Begins(error)) {
        char line[256];
        snprintf(line, sizeof(line),
                 "OS_PrintError(): standard error cannot be written: %s; its lines until it can be written again "
                 "stand only in the log",
                 strerror(error));
        OS_Log(line);
    }
}
