// The packed archive: the index "dorim.hdr" is decoded once into a table, the data file
// "dorim.dat" stays open and is shared by every handle (each read positions it first).
//
// The index is untrusted input: the count is clamped to the records the file holds, each
// name is terminated whatever its 128 bytes contain, and every entry is cut to the bytes
// the data file really has, so no read or seek can leave its entry or the data file. Each
// entry dropped or cut that way is logged: a truncated pair would otherwise lose files
// without a word.
#include <sys/stat.h>

#include <cstring>

#include "mem_activity.h"
#include "os_fatal.h"
#include "os_file.h"
#include "os_path.h"
#include "os_string.h"

namespace
{

struct OS_ArchiveRecord
{
    char name[OS_Archive::NAME_BYTES + 1] = {};  // '/' stored as '\', always terminated
    u32 size = 0;
    u32 offset = 0;
    u32 declared = 0;  // the size the index gives, before the cut to the data file
};

// Lines about one damaged archive: enough to see what is missing, never a flood.
constexpr u32 LOGGED_ENTRIES = 16;

u32 s_open = 0;
FILE* s_data = nullptr;
OS_ArchiveRecord* s_records = nullptr;
u32 s_count = 0;

u64 FileBytes(FILE* _file)
{
    struct stat info = {};
    if (fstat(fileno(_file), &info) != 0 || info.st_size < 0)
        return 0;
    return (u64)info.st_size;
}

// Entry names are compared with '/' and '\' equal: both sides use '\'.
void ToBackslashes(char* _name)
{
    for (char* c = _name; *c != 0; ++c) {
        if (*c == '/')
            *c = '\\';
    }
}

// Logs every entry the index declares but cannot hold (a truncated "dorim.hdr"): by number,
// and by name where the cut record still holds its name.
void LogDropped(FILE* _index, u64 _fileBytes, u64 _declared, u64 _kept)
{
    if (_kept >= _declared)
        return;
    OS_Log(OS_Format("OS_Archive::Open() \"dorim.hdr\" (%llu bytes) declares %llu entries and holds %llu: the "
                     "rest are dropped",
                     (unsigned long long)_fileBytes, (unsigned long long)_declared, (unsigned long long)_kept));
    // The bytes of the first dropped record that are there, if any: its name may be whole.
    char name[OS_Archive::NAME_BYTES + 1] = {};
    const u64 at = OS_Archive::HEADER_BYTES + _kept * OS_Archive::ENTRY_BYTES;
    if (at < _fileBytes && fseeko(_index, (off_t)at, SEEK_SET) == 0) {
        const size_t got = fread(name, 1, OS_Archive::NAME_BYTES, _index);
        name[got] = 0;
        ToBackslashes(name);
    }
    for (u64 i = _kept; i < _declared && i < _kept + LOGGED_ENTRIES; ++i) {
        if (i == _kept && name[0] != 0)
            OS_Log(OS_Format("OS_Archive::Open() \"dorim.hdr\" entry %llu of %llu (\"%s\") is cut off: dropped",
                             (unsigned long long)i + 1, (unsigned long long)_declared, name));
        else
            OS_Log(OS_Format("OS_Archive::Open() \"dorim.hdr\" entry %llu of %llu is missing: dropped",
                             (unsigned long long)i + 1, (unsigned long long)_declared));
    }
    if (_declared - _kept > LOGGED_ENTRIES)
        OS_Log(OS_Format("OS_Archive::Open() \"dorim.hdr\" %llu more entries are missing: dropped",
                         (unsigned long long)(_declared - _kept - LOGGED_ENTRIES)));
}

// Decodes the index records. Returns the table (null when empty) and sets _count.
OS_ArchiveRecord* ReadIndex(FILE* _index, u32* _count)
{
    *_count = 0;
    u8 header[OS_Archive::HEADER_BYTES];
    if (fread(header, 1, sizeof(header), _index) != sizeof(header))
        return nullptr;
    const s32 declared = OS_ReadS32LE(header + 12);
    if (declared <= 0)
        return nullptr;
    // Never more records than the file holds, nor a table too large for one allocation.
    const u64 fileBytes = FileBytes(_index);
    u64 count = (u64)declared;
    const u64 held =
        fileBytes > OS_Archive::HEADER_BYTES ? (fileBytes - OS_Archive::HEADER_BYTES) / OS_Archive::ENTRY_BYTES : 0;
    if (count > held)
        count = held;
    const u64 tableLimit = 0x7FFFFFFFu / sizeof(OS_ArchiveRecord);
    if (count > tableLimit)
        count = tableLimit;
    if (count == 0) {
        LogDropped(_index, fileBytes, (u64)declared, 0);
        return nullptr;
    }
    OS_ArchiveRecord* records = (OS_ArchiveRecord*)MEM_Alloc((u32)(count * sizeof(OS_ArchiveRecord)));
    if (records == nullptr)
        return nullptr;
    u32 decoded = 0;
    u8 raw[OS_Archive::ENTRY_BYTES];
    while (decoded < count && fread(raw, 1, sizeof(raw), _index) == sizeof(raw)) {
        OS_ArchiveRecord& record = records[decoded++];
        memcpy(record.name, raw, OS_Archive::NAME_BYTES);
        record.name[OS_Archive::NAME_BYTES] = 0;
        ToBackslashes(record.name);
        record.size = OS_ReadU32LE(raw + OS_Archive::NAME_BYTES);
        record.offset = OS_ReadU32LE(raw + OS_Archive::NAME_BYTES + 4);
        record.declared = record.size;
    }
    LogDropped(_index, fileBytes, (u64)declared, decoded);
    *_count = decoded;
    return records;
}

// An entry reaching past the data file is as short as the data that exists, and one that
// starts beyond it is empty at its end: every handle lies within the data file. (Positions
// are u32, so nothing beyond 4 GiB is reachable either.)
void ClampToData(u64 _dataBytes)
{
    const u64 limit = _dataBytes < 0xFFFFFFFFu ? _dataBytes : 0xFFFFFFFFu;
    u32 cut = 0;
    for (u32 i = 0; i < s_count; ++i) {
        OS_ArchiveRecord& record = s_records[i];
        const u32 offset = record.offset;
        const bool past = record.offset >= limit;
        if (past) {
            record.offset = (u32)limit;
            record.size = 0;
        } else if ((u64)record.offset + record.size > limit)
            record.size = (u32)(limit - record.offset);
        if (record.size == record.declared)
            continue;
        if (cut++ >= LOGGED_ENTRIES)
            continue;
        if (past)
            OS_Log(OS_Format("OS_Archive::Open() \"dorim.dat\" (%llu bytes): entry \"%s\" (offset %u, %u bytes) "
                             "lies past its end: empty",
                             (unsigned long long)_dataBytes, record.name, offset, record.declared));
        else
            OS_Log(OS_Format("OS_Archive::Open() \"dorim.dat\" (%llu bytes) ends inside entry \"%s\" (offset %u, "
                             "%u bytes): cut to %u bytes",
                             (unsigned long long)_dataBytes, record.name, offset, record.declared, record.size));
    }
    if (cut > LOGGED_ENTRIES)
        OS_Log(OS_Format("OS_Archive::Open() \"dorim.dat\" %u more entries are cut", cut - LOGGED_ENTRIES));
}

OS_ArchiveEntry* NewHandle(const OS_ArchiveRecord& _record)
{
    OS_ArchiveEntry* entry = new OS_ArchiveEntry;
    entry->absolute = _record.offset;
    entry->start = _record.offset;
    entry->size = _record.size;
    entry->declared = _record.declared;
    entry->position = 0;
    return entry;
}

}  // namespace

void OS_Archive::Open()
{
    if (s_open)
        return;
    // A file of the pair that is missing makes no archive without a word; one that is there but
    // cannot be read is named, as the files it holds will be missed.
    FILE* index = OS_OpenDataFile("dorim.hdr", "rb");
    if (index == nullptr) {
        OS_SayUnreadable("OS_Archive::Open()", "dorim.hdr");
        return;
    }
    const MEM_Reading reading("dorim.hdr");
    u32 count = 0;
    OS_ArchiveRecord* records = nullptr;
    try {
        records = ReadIndex(index, &count);
    } catch (...) {
        fclose(index);  // a pool that ran out for the table
        throw;
    }
    fclose(index);

    // Without its data file the index is useless: no archive at all.
    FILE* data = OS_OpenDataFile("dorim.dat", "rb");
    if (data == nullptr) {
        OS_SayUnreadable("OS_Archive::Open()", "dorim.dat");
        MEM_Free(records);
        return;
    }
    s_data = data;
    s_records = records;
    s_count = count;
    s_open = 1;
    ClampToData(FileBytes(data));
}

void OS_Archive::Close()
{
    if (s_data != nullptr)
        fclose(s_data);
    MEM_Free(s_records);
    s_data = nullptr;
    s_records = nullptr;
    s_count = 0;
    s_open = 0;
}

u32 OS_Archive::IsOpen() { return s_open; }

u32 OS_Archive::GetCount() { return s_count; }

OS_ArchiveEntry* OS_Archive::Find(const char* _name)
{
    if (!s_open || _name == nullptr || _name[0] == 0)
        return nullptr;
    // A request longer than any stored name can match neither way.
    char wanted[NAME_BYTES + 1];
    if (OS_StrCopyBounded(wanted, _name, sizeof(wanted)))
        return nullptr;
    ToBackslashes(wanted);

    // The exact name first, so that "logo1" does not open "logo10.tga" listed before it.
    for (u32 i = 0; i < s_count; ++i) {
        if (OS_StrICmp(s_records[i].name, wanted) == 0)
            return NewHandle(s_records[i]);
    }
    // Then the first entry that begins with the request, as names were always looked up.
    const u32 length = OS_StrLen(wanted);
    for (u32 i = 0; i < s_count; ++i) {
        if (OS_StrNICmp(s_records[i].name, wanted, length) == 0)
            return NewHandle(s_records[i]);
    }
    return nullptr;
}

void OS_Archive::Release(OS_ArchiveEntry* _entry) { delete _entry; }

u32 OS_Archive::Read(void* _buffer, u32 _itemSize, u32 _count, OS_ArchiveEntry* _entry)
{
    if (!s_open || _entry == nullptr || _buffer == nullptr || _entry->position >= _entry->size)
        return 0;
    u64 wanted = (u64)_itemSize * _count;
    const u32 remaining = _entry->size - _entry->position;
    if (wanted > remaining)
        wanted = remaining;
    if (wanted == 0)
        return 0;
    _entry->absolute = _entry->start + _entry->position;
    if (fseeko(s_data, (off_t)_entry->absolute, SEEK_SET) != 0)
        return 0;
    // The data file may have shrunk since the index was checked: fread stops at its end.
    const u32 got = (u32)fread(_buffer, 1, (size_t)wanted, s_data);
    _entry->position += got;
    _entry->absolute = _entry->start + _entry->position;
    return got;
}

// From the end counts like SEEK_END: size + offset, so -n stands n bytes before the end.
// Every position is kept within 0..size of the entry.
void OS_Archive::Seek(OS_ArchiveEntry* _entry, s32 _offset, u32 _mode)
{
    if (_entry == nullptr)
        return;
    s64 position = 0;
    if (_mode == SEEK_FROM_START)
        position = _offset;
    else if (_mode == SEEK_FROM_CURRENT)
        position = (s64)_entry->position + _offset;
    else if (_mode == SEEK_FROM_END)
        position = (s64)_entry->size + _offset;
    else
        return;
    if (position < 0)
        position = 0;
    if (position > (s64)_entry->size)
        position = _entry->size;
    _entry->position = (u32)position;
    _entry->absolute = _entry->start + _entry->position;
}

u32 OS_Archive::Tell(OS_ArchiveEntry* _entry) { return _entry != nullptr ? _entry->position : 0; }
