// Checked writing for what the program keeps besides its data: the line logs ("log.txt",
// "logmem.txt"), standard error and files that are replaced whole.
//
// Every write and every close is tested. A writer that fails says so once per spell, naming the
// file and the system's reason (strerror), and the program goes on: the first failure after a
// success (or the start) is said, the failures that follow it are not, and the next success
// ends the spell, so a later failure is said again.
#pragma once

#include <cstddef>

#include "os_types.h"

// Writes _first and then _second (may be null when its size is 0) to _descriptor: a short write is
// followed by another for the rest, whose failure gives the reason, so no byte is dropped without
// an error. 0 when every byte went out, else the system's error number.
int OS_WriteFully(int _descriptor, const void* _first, size_t _firstSize, const void* _second = nullptr,
                  size_t _secondSize = 0);

// The answer of a writer, in place of a system error number, when its name stands for no regular
// file (a pipe, a device): such a file is refused without a wait or a byte written, as a pipe
// could hold the program until a reader comes and a device is no place for a file.
constexpr int OS_NOT_REGULAR = -1;

// The text of a writer's answer: the system's (strerror), or "not a regular file".
const char* OS_ErrorText(int _error);

// Whether a file of the type in _mode (stat's st_mode) can be opened as a file: 0 for a regular
// file, EISDIR for a folder, OS_NOT_REGULAR for anything else.
int OS_IrregularFile(u32 _mode);

// Opens the regular file _name with the open(2) _flags (O_CREAT makes it, with mode 0666 less the
// umask), never waiting on what stands there: what is not a regular file is refused, a folder and
// a pipe or a device alike. Looked at before the open, so that no device is opened, and after it,
// as the name may have changed in between; the open itself never waits (a pipe without a reader
// refuses it with ENXIO, one with a reader is refused after it). With O_CREAT and O_EXCL the file
// is made anew or not at all: whatever holds the name (a file, a folder, a link, a pipe) refuses
// it with EEXIST, and nothing there is looked at or opened. The descriptor is closed on exec
// and blocks as usual from then on. Answers it, or -1 with the reason as a writer's answer in
// *_error: the system's error number, EISDIR for a folder, OS_NOT_REGULAR for the rest.
int OS_OpenRegular(const char* _name, int _flags, int* _error);

// Appends _text and then _suffix to the regular file _name (created when missing), opening and
// closing it for this one call; never blocks on what stands there. What cannot be written whole
// is cut off again, so the file keeps only whole texts. 0 when written and closed, else the
// system's error number (EISDIR for a folder, OS_NOT_REGULAR for a pipe or a device). When the
// part written could not be cut off again (an append-only file), *_cutError (if given) gets the
// system's error number of that failure, else 0.
int OS_AppendWhole(const char* _name, const char* _text, const char* _suffix, int* _cutError = nullptr);

// The reason of a failed append as the writers say it: the text of _error (OS_ErrorText), followed,
// when the part written stays (_cutError not 0), by "; the part written stays, as it cannot be
// taken out: <reason>". Always terminated when _outSize > 0; returns _out.
const char* OS_AppendFailure(char* _out, u32 _outSize, int _error, int _cutError);

// How OS_ReplaceWhole ended: the step that failed (none after a success), the system's error
// number of that step, after a failure whether the new file could be removed, and the new file's
// name.
struct OS_Replacement
{
    enum : u32
    {
        NAME_BYTES = 512
    };
    enum Step : u32
    {
        DONE = 0,
        CREATE,  // the new file cannot be created
        WRITE,   // it cannot take the text whole (a write, its flush to the disk or its close)
        RENAME   // it cannot take the place of the file it replaces
    };
    Step failed = DONE;
    int error = 0;
    int removeError = 0;              // 0 when the new file is gone after a failure, else why it is not
    char temporary[NAME_BYTES] = {};  // the new file: "<name>.<pid>.new", or the last name tried
};

// Writes _text whole to a new file of this process's own beside _name and then puts it in the
// place of _name in one step, so that _name holds either what it held before or the whole text,
// never a part. The new file is "<_name>.<pid>.new", created exclusively, so that programs that
// replace the same name at once never share it; where that name is taken (what an earlier process
// of the same number left), "<_name>.<pid>.<n>.new" with n from 1 up, and nothing of another
// process is removed. After a failure _name is untouched and the new file is removed.
OS_Replacement OS_ReplaceWhole(const char* _name, const char* _text);

// One writer's spell of failures.
class OS_FailureSpell
{
public:
    // Takes the answer of one write (0 or an error number): 1 when this failure is to be said,
    // the first of its spell; 0 for a success and for the rest of a spell.
    u32 Begins(int _error);

private:
    u32 m_failing = 0;
};

// printf onto standard error, flushed at once. When standard error cannot be written the log
// says so, once per spell; nothing else is tried (the log is where such a line goes).
void OS_PrintError(const char* _format, ...) __attribute__((format(printf, 1, 2)));
