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

// Writes both parts in order with writev and resumes after short writes. Example: with parts of 10
// and 1 bytes, a write of 7 leaves 3 bytes of the first part at offset 7; a write of 11 finishes
// both. Returns 0 or the error number.
int OS_WriteFully(int _descriptor, const void* _first, size_t _firstSize, const void* _second, size_t _secondSize)
{
    iovec parts[2] = {{(void*)_first, _firstSize}, {(void*)_second, _secondSize}};
    u32 first = 0;
    while (first < 2) {
        // An empty part is skipped, so writev only gets parts that still have bytes to write.
        if (parts[first].iov_len == 0) {
            ++first;
            continue;
        }
        const ssize_t written = writev(_descriptor, parts + first, (int)(2 - first));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        // A write of zero bytes would repeat forever, so it is reported as EIO.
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

// OS_NOT_REGULAR is no system error number, so it needs its own text.
const char* OS_ErrorText(int _error) { return _error == OS_NOT_REGULAR ? "not a regular file" : strerror(_error); }

// Returns 0 for a regular file, EISDIR for a folder and OS_NOT_REGULAR for anything else.
int OS_IrregularFile(u32 _mode)
{
    if (S_ISREG(_mode))
        return 0;
    return S_ISDIR(_mode) ? EISDIR : OS_NOT_REGULAR;
}

// Without O_CREAT|O_EXCL the name may already be a folder or device, which the stat check refuses
// before opening. O_NONBLOCK keeps the open from waiting on a FIFO: without a reader, write-only
// opens fail with ENXIO. fstat then checks what was actually opened, and blocking is restored for
// the writes.
int OS_OpenRegular(const char* _name, int _flags, int* _error)
{
    *_error = 0;
    struct stat there = {};
    const bool anew = (_flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
    if (!anew && stat(_name, &there) == 0 && OS_IrregularFile(there.st_mode) != 0) {
        *_error = OS_IrregularFile(there.st_mode);
        return -1;
    }
    const int descriptor = open(_name, _flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (descriptor < 0) {
        *_error = errno == ENXIO ? OS_NOT_REGULAR : errno;
        return -1;
    }
    int error = fstat(descriptor, &there) != 0 ? errno : OS_IrregularFile(there.st_mode);
    if (error == 0 && fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno;
    if (error != 0) {
        close(descriptor);
        *_error = error;
        return -1;
    }
    return descriptor;
}

// The file size is recorded before writing so that a failed write can be cut back to it. _cutError
// gets the ftruncate error when that fails.
int OS_AppendWhole(const char* _name, const char* _text, const char* _suffix, int* _cutError)
{
    if (_cutError != nullptr)
        *_cutError = 0;
    int error = 0;
    const int descriptor = OS_OpenRegular(_name, O_WRONLY | O_APPEND | O_CREAT, &error);
    if (descriptor < 0)
        return error;
    struct stat before = {};
    if (fstat(descriptor, &before) != 0) {
        error = errno;
        close(descriptor);
        return error;
    }
    const char* text = _text != nullptr ? _text : "";
    const char* suffix = _suffix != nullptr ? _suffix : "";
    error = OS_WriteFully(descriptor, text, strlen(text), suffix, strlen(suffix));
    // A cut text would run into the next one: the file keeps what it held before. Where it cannot
    // be cut (an append-only file), the caller says that the part stays.
    if (error != 0) {
        struct stat after = {};
        // A failed fstat counts as growth, so the cut back is still tried.
        const bool grew = fstat(descriptor, &after) != 0 || after.st_size != before.st_size;
        if (grew && ftruncate(descriptor, before.st_size) != 0 && _cutError != nullptr)
            *_cutError = errno;
    }
    // An error from close is reported only when nothing failed earlier.
    if (close(descriptor) != 0 && error == 0)
        error = errno;
    return error;
}

const char* OS_AppendFailure(char* _out, u32 _outSize, int _error, int _cutError)
{
    // With no room, _out is returned as it is.
    if (_outSize == 0)
        return _out;
    if (_cutError == 0)
        snprintf(_out, _outSize, "%s", OS_ErrorText(_error));
    else
        snprintf(_out, _outSize, "%s; the part written stays, as it cannot be taken out: %s", OS_ErrorText(_error),
                 strerror(_cutError));
    return _out;
}

namespace
{
// Names tried for the new file after its own is taken.
constexpr u32 OTHER_TEMPORARY_NAMES = 99;

// Creates the new file of OS_ReplaceWhole exclusively under the first free name of this process;
// its name goes to _result, and the system's error number where none could be made.
int CreateTemporary(const char* _name, OS_Replacement* _result)
{
    // The process id keeps two processes apart. The loop tries "name.pid.new", then
    // "name.pid.1.new" up to ".99.new". Only EEXIST moves on; if all 100 names are taken, -1 is
    // returned with errno set to EEXIST.
    const long pid = (long)getpid();
    for (u32 other = 0; other <= OTHER_TEMPORARY_NAMES; ++other) {
        const int length =
            other == 0 ? snprintf(_result->temporary, sizeof(_result->temporary), "%s.%ld.new", _name, pid)
                       : snprintf(_result->temporary, sizeof(_result->temporary), "%s.%ld.%u.new", _name, pid, other);
        // A name that snprintf would cut is refused and not used.
        if (length < 0 || (size_t)length >= sizeof(_result->temporary)) {
            errno = ENAMETOOLONG;
            return -1;
        }
        const int descriptor = open(_result->temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    return -1;
}
}  // namespace

// The text goes to a new file, is flushed to disk with fsync, and takes the name through rename.
// failed records the stage that went wrong, and error its error number. After any failure the new
// file is removed, and a failed removal is kept in removeError.
OS_Replacement OS_ReplaceWhole(const char* _name, const char* _text)
{
    OS_Replacement result;
    const int descriptor = CreateTemporary(_name, &result);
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
    } else if (rename(result.temporary, _name) != 0) {
        result.failed = OS_Replacement::RENAME;
        error = errno;
    }
    result.error = error;
    if (result.failed != OS_Replacement::DONE && unlink(result.temporary) != 0)
        result.removeError = errno;
    return result;
}

// Returns 1 only for the first failure after a success or after the start; a 0 error ends the
// spell.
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
    // The failure of standard error itself goes to the log, once for each spell of failures.
    if (s_standardError.Begins(error)) {
        char line[256];
        snprintf(line, sizeof(line),
                 "OS_PrintError(): standard error cannot be written: %s; its lines until it can be written again "
                 "stand only in the log",
                 strerror(error));
        OS_Log(line);
    }
}
