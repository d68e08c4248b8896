// Data files: a loose file on disk (found through the path resolver) overrides the packed
// copy in the archive.
#include "os_file.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "os_fatal.h"
#include "os_path.h"
#include "os_string.h"
#include "os_write.h"

OS_File::OS_File() = default;

OS_File::~OS_File() { Close(); }

u32 OS_File::Exists(const char* _name)
{
    FILE* disk = OS_OpenDataFile(_name, "r");
    if (disk != nullptr) {
        fclose(disk);
        return 1;
    }
    OS_ArchiveEntry* entry = OS_Archive::Find(_name);
    if (entry == nullptr)
        return 0;
    OS_Archive::Release(entry);
    return 1;
}

u32 OS_File::Open(const char* _name)
{
    Close();
    m_disk = OS_OpenDataFile(_name, "rb");
    if (m_disk != nullptr)
        return 1;
    m_entry = OS_Archive::Find(_name);
    return m_entry != nullptr ? 1 : 0;
}

namespace
{
// Said here, for every writer alike, with a buffer of its own: Close may run in a destructor
// while a caller still holds the shared format buffer.
void SayWriteFailure(const char* _format, const char* _name, int _error, const char* _then)
{
    char line[1400];
    snprintf(line, sizeof(line), _format, _name, OS_ErrorText(_error), _then);
    OS_LogError(line);
}
}  // namespace

u32 OS_File::OpenWriteFlags(const char* _name, int _flags, int* _error)
{
    // Only a regular file: a pipe in its place would hold the program until a reader comes.
    const int descriptor = OS_OpenRegular(_name, _flags, _error);
    m_disk = descriptor >= 0 ? fdopen(descriptor, "wb") : nullptr;
    if (m_disk == nullptr) {
        if (descriptor >= 0) {
            *_error = errno;
            close(descriptor);
        }
        return 0;
    }
    m_writeName = OS_StrDup(_name);
    m_writeError = 0;
    return 1;
}

u32 OS_File::OpenWrite(const char* _name)
{
    Close();
    if (_name == nullptr)
        return 0;
    int error = 0;
    if (OpenWriteFlags(_name, O_WRONLY | O_CREAT | O_TRUNC, &error))
        return 1;
    SayWriteFailure("OS_File::OpenWrite(): \"%s\" cannot be created: %s%s", _name, error, "; nothing is written");
    return 0;
}

u32 OS_File::OpenWriteNumbered(const char* _base, const char* _extension, s32* _number, s32 _tries)
{
    Close();
    char name[1024] = {};
    char first[sizeof(name)] = {};
    s32 number = *_number >= 0 ? *_number : 0;
    for (s32 tried = 0; tried < (_tries > 0 ? _tries : 1); ++tried) {
        *_number = number;
        const int length = snprintf(name, sizeof(name), "%s%05d%s", _base, (int)number, _extension);
        int error = ENAMETOOLONG;
        if (length >= 0 && (size_t)length < sizeof(name) && OpenWriteFlags(name, O_WRONLY | O_CREAT | O_EXCL, &error))
            return 1;
        if (error != EEXIST) {
            SayWriteFailure("OS_File::OpenWrite(): \"%s\" cannot be created: %s%s", name, error,
                            "; nothing is written");
            return 0;
        }
        if (tried == 0)
            OS_StrCopyBounded(first, name, sizeof(first));
        if (number == INT32_MAX)
            break;
        ++number;
    }
    char line[2 * sizeof(name) + 100];
    snprintf(line, sizeof(line), "OS_File::OpenWrite(): \"%s\" to \"%s\" are all taken; nothing is written", first,
             name);
    OS_LogError(line);
    return 0;
}

u32 OS_File::Close()
{
    u32 whole = 1;
    if (m_disk != nullptr) {
        const int closed = fclose(m_disk);
        const int closeError = errno;
        if (m_writeName != nullptr) {
            const int error = m_writeError != 0 ? m_writeError : closed != 0 ? closeError : 0;
            if (error != 0) {
                // A cut file would pass for a whole one: it goes.
                whole = 0;
                char then[160] = "; the cut file is removed";
                if (remove(m_writeName) != 0)
                    snprintf(then, sizeof(then), "; the cut file cannot be removed: %s", strerror(errno));
                SayWriteFailure("OS_File::Close(): \"%s\" not fully written: %s%s", m_writeName, error, then);
            }
        }
    }
    OS_StrFree(m_writeName);
    OS_Archive::Release(m_entry);
    m_disk = nullptr;
    m_entry = nullptr;
    m_writeName = nullptr;
    m_writeError = 0;
    return whole;
}

u32 OS_File::IsOpen() const { return (m_disk != nullptr || m_entry != nullptr) ? 1 : 0; }

namespace
{
// One seek on whichever source is open: the disk file with its stdio origin, the archive
// entry with the matching archive mode.
u32 Seek(FILE* _disk, OS_ArchiveEntry* _entry, s32 _offset, int _origin, u32 _archiveMode)
{
    if (_disk != nullptr)
        return fseeko(_disk, (off_t)_offset, _origin) == 0 ? 1 : 0;
    if (_entry == nullptr)
        return 0;
    OS_Archive::Seek(_entry, _offset, _archiveMode);
    return 1;
}
}  // namespace

u32 OS_File::SeekSet(s32 _offset) { return Seek(m_disk, m_entry, _offset, SEEK_SET, OS_Archive::SEEK_FROM_START); }

u32 OS_File::SeekCur(s32 _offset) { return Seek(m_disk, m_entry, _offset, SEEK_CUR, OS_Archive::SEEK_FROM_CURRENT); }

u32 OS_File::SeekEnd(s32 _offset) { return Seek(m_disk, m_entry, _offset, SEEK_END, OS_Archive::SEEK_FROM_END); }

u32 OS_File::Tell() const
{
    if (m_disk != nullptr) {
        const off_t position = ftello(m_disk);
        if (position < 0)
            return 0;
        return position > (off_t)0xFFFFFFFFu ? 0xFFFFFFFFu : (u32)position;
    }
    return OS_Archive::Tell(m_entry);
}

void OS_File::DescribeSource(char* _out, u32 _outSize) const
{
    if (_outSize == 0)
        return;
    _out[0] = 0;
    if (m_entry == nullptr)
        return;
    if (m_entry->declared > m_entry->size && m_entry->size == 0)
        snprintf(_out, _outSize, "the archive \"dorim.dat\", which ends before its %u bytes", m_entry->declared);
    else if (m_entry->declared > m_entry->size)
        snprintf(_out, _outSize, "the archive \"dorim.dat\", which ends %u bytes into its %u", m_entry->size,
                 m_entry->declared);
    else
        snprintf(_out, _outSize, "the archive \"dorim.dat\"");
}

u32 OS_File::Size()
{
    if (m_entry != nullptr)
        return m_entry->size;
    if (m_disk == nullptr)
        return 0;
    // Through the stream, so that bytes still buffered by a writer count too.
    const off_t position = ftello(m_disk);
    if (position < 0 || fseeko(m_disk, 0, SEEK_END) != 0)
        return 0;
    const off_t end = ftello(m_disk);
    fseeko(m_disk, position, SEEK_SET);
    if (end < 0)
        return 0;
    return end > (off_t)0xFFFFFFFFu ? 0xFFFFFFFFu : (u32)end;
}

u32 OS_File::Read(void* _buffer, u32 _count)
{
    if (_buffer == nullptr || _count == 0)
        return 0;
    u32 got = 0;
    if (m_disk != nullptr)
        got = (u32)fread(_buffer, 1, _count, m_disk);
    else if (m_entry != nullptr)
        got = OS_Archive::Read(_buffer, 1, _count, m_entry);
    // Callers decode fixed-size records: what was not there reads as zeros, never as stale
    // buffer contents.
    memset((u8*)_buffer + got, 0, _count - got);
    return got;
}

u32 OS_File::ReadByte(u8* _value) { return Read(_value, 1); }

void OS_File::Write(const void* _buffer, u32 _count)
{
    // After the first failure nothing more is tried: the file is cut already, and Close says so.
    if (m_disk == nullptr || m_writeName == nullptr || m_writeError != 0 || _buffer == nullptr || _count == 0)
        return;
    errno = 0;
    if (fwrite(_buffer, 1, _count, m_disk) != _count)
        m_writeError = errno != 0 ? errno : EIO;
}

void OS_File::WriteU8(u8 _value) { Write(&_value, 1); }

void OS_File::WriteU16(u16 _value)
{
    u8 bytes[2];
    OS_WriteU16LE(bytes, _value);
    Write(bytes, 2);
}

void OS_RequireFile(const char* _name)
{
    if (!OS_File::Exists(_name)) {
        OS_SayUnreadable("OS_RequireFile()", _name);
        OS_Fatal(_name, "ERROR: FILE NOT FOUND");
    }
}
