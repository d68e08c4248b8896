// The table of running activities that a block which cannot be had names.
#include "mem_activity.h"

#include <cstdio>

#include "os_fatal.h"
#include "os_string.h"

namespace
{
struct MEM_ActivityEntry
{
    MEM_Describe describe = nullptr;  // null: a file being read, the subject its name
    const void* subject = nullptr;
    u32 serial = 0;
    u32 running = 0;
    const char* key = nullptr;  // the count whose blocks are being made (MEM_SizedBy), else null
    s64 value = 0;
};

MEM_ActivityEntry s_entries[MEM_ACTIVITY_DEPTH];
u32 s_depth = 0;
u32 s_serial = 0;
// A line said for a block that could not be had, to stand for the fatal error that follows.
u32 s_memoryLineSaid = 0;
// The last line said ahead of a fatal error, and the activity it came from: a fatal error
// caught and raised again in other words within the same activity says it once.
char s_stopLine[MEM_ACTIVITY_LINE_BYTES];
u32 s_stopSerial = 0;

void DescribeReading(const MEM_ActivityEntry& _entry, u64 _refused, char* _line, u32 _bytes)
{
    const char* file = (const char*)_entry.subject;
    const s32 used = _refused == 0 ? snprintf(_line, _bytes, "a pool ran out of memory while reading \"%s\"", file)
                                   : snprintf(_line, _bytes, "a block of %llu bytes was refused while reading \"%s\"",
                                              (unsigned long long)_refused, file);
    if (_entry.key != nullptr && used > 0 && (u32)used < _bytes)
        snprintf(_line + used, _bytes - (u32)used, ", whose \"%.*s\" is %lld", (int)(MEM_ACTIVITY_KEY_BYTES - 1),
                 _entry.key, (long long)_entry.value);
}

// An activity that ended under one still running stays until that one ends too: the top entry is
// always one that runs.
void DropEnded()
{
    while (s_depth > 0 && !s_entries[s_depth - 1].running)
        --s_depth;
}

// The entry behind _slot and _serial while it runs, else null.
MEM_ActivityEntry* RunningEntry(u32 _slot, u32 _serial)
{
    if (_serial == 0 || _slot >= s_depth || s_entries[_slot].serial != _serial || !s_entries[_slot].running)
        return nullptr;
    return &s_entries[_slot];
}
}  // namespace

void MEM_Activity::BeginReading(const char* _file) { Begin(nullptr, _file); }

void MEM_Activity::Begin(MEM_Describe _describe, const void* _subject)
{
    End();
    // The program has moved on: a memory line said before no longer stands for what follows.
    s_memoryLineSaid = 0;
    if (s_depth >= MEM_ACTIVITY_DEPTH)
        return;
    // 0 stays the mark of an activity that is not recorded.
    if (++s_serial == 0)
        ++s_serial;
    MEM_ActivityEntry& entry = s_entries[s_depth];
    entry.describe = _describe;
    entry.subject = _subject;
    entry.serial = s_serial;
    entry.running = 1;
    entry.key = nullptr;
    entry.value = 0;
    m_slot = s_depth++;
    m_serial = s_serial;
}

void MEM_Activity::End()
{
    MEM_ActivityEntry* entry = RunningEntry(m_slot, m_serial);
    m_serial = 0;
    if (entry == nullptr)
        return;
    entry->running = 0;
    DropEnded();
}

MEM_SizedBy::MEM_SizedBy(const MEM_Activity& _file, const char* _key, s64 _value)
{
    MEM_ActivityEntry* entry = RunningEntry(_file.m_slot, _file.m_serial);
    if (entry == nullptr || entry->describe != nullptr)
        return;
    m_slot = _file.m_slot;
    m_serial = _file.m_serial;
    m_outerKey = entry->key;
    m_outerValue = entry->value;
    entry->key = _key != nullptr ? _key : "";
    entry->value = _value;
}

MEM_SizedBy::~MEM_SizedBy()
{
    // A file whose reading ended (or was dropped with the depth) inside the scope keeps nothing.
    MEM_ActivityEntry* entry = RunningEntry(m_slot, m_serial);
    if (entry == nullptr)
        return;
    entry->key = m_outerKey;
    entry->value = m_outerValue;
}

namespace
{
// What a description said, for the checks of the line ahead of a fatal error.
struct MEM_Described
{
    u32 serial = 0;              // the activity that gave the line, 0 when none did
    const char* file = nullptr;  // the file it names when it is a file being read
    u32 caused = 0;              // a script command's cause follows the file
};

void DescribeReadingAs(const MEM_ActivityEntry& _entry, MEM_DescribeAs _as, u64 _refused, char* _line, u32 _bytes)
{
    if (_as == MEM_DescribeAs::STOP)
        snprintf(_line, _bytes, "stopped while reading \"%s\"", (const char*)_entry.subject);
    else
        DescribeReading(_entry, _refused, _line, _bytes);
}

// The line of the innermost running activity that has one, asked as _as (LINE or STOP).
MEM_Described Describe(MEM_DescribeAs _as, u64 _refused, char* _line, u32 _bytes)
{
    MEM_Described described;
    if (_bytes == 0)
        return described;
    _line[0] = '\0';
    u32 slot = s_depth;
    const MEM_ActivityEntry* source = nullptr;
    for (; slot > 0 && _line[0] == '\0'; --slot) {
        const MEM_ActivityEntry& entry = s_entries[slot - 1];
        if (!entry.running)
            continue;
        source = &entry;
        if (entry.describe == nullptr)
            DescribeReadingAs(entry, _as, _refused, _line, _bytes);
        else
            entry.describe(entry.subject, _as, _line, _bytes);
    }
    if (_line[0] == '\0')
        return described;
    described.serial = source->serial;
    if (source->describe != nullptr)
        return described;
    described.file = (const char*)source->subject;
    // A file read for a script command is the script's doing as much as the file's: the
    // nearest activity outside it that names a cause follows the file's line.
    for (; slot > 0; --slot) {
        const MEM_ActivityEntry& entry = s_entries[slot - 1];
        if (!entry.running || entry.describe == nullptr)
            continue;
        char cause[MEM_ACTIVITY_LINE_BYTES];
        cause[0] = '\0';
        entry.describe(entry.subject, MEM_DescribeAs::CAUSE, cause, sizeof(cause));
        if (cause[0] != '\0') {
            const u32 used = OS_StrLen(_line);
            snprintf(_line + used, _bytes - used, ", %s", cause);
            described.caused = 1;
            return described;
        }
    }
    return described;
}

// Whether _c may be part of a file's name as a text writes it: letters, digits, the marks that
// names carry, the folder separators, and any byte of a non-ASCII letter.
u32 IsNameChar(char _c)
{
    const unsigned char c = (unsigned char)_c;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80)
        return 1;
    switch (_c) {
    case '.':
    case '_':
    case '-':
    case '~':
    case '$':
    case '#':
    case '@':
    case '+':
    case '\\':
    case '/':
        return 1;
    default:
        return 0;
    }
}

// Whether _text holds _file as a whole name, letters compared without regard to case and either
// slash separating folders, as a name may be written either way. A longer name that holds it
// ("x.sam.wav", "old/x.sam") is another file; a full stop that ends the sentence is no part of
// the name.
u32 HoldsName(const char* _text, const char* _file)
{
    if (_file[0] == '\0')
        return 0;
    auto same = [](char _a, char _b) {
        if (_a == '/')
            _a = '\\';
        if (_b == '/')
            _b = '\\';
        return OS_ToLower(_a) == OS_ToLower(_b);
    };
    for (const char* start = _text; *start != '\0'; ++start) {
        if (start != _text && IsNameChar(start[-1]))
            continue;
        u32 i = 0;
        while (_file[i] != '\0' && start[i] != '\0' && same(start[i], _file[i]))
            ++i;
        if (_file[i] != '\0')
            continue;
        const char* after = start + i;
        if (*after == '.' && !IsNameChar(after[1]))
            ++after;
        if (!IsNameChar(*after))
            return 1;
    }
    return 0;
}

}  // namespace

void MEM_DescribeActivity(char* _line, u32 _bytes, u64 _refused)
{
    Describe(MEM_DescribeAs::LINE, _refused, _line, _bytes);
}

void MEM_ReportActivity(u64 _refused)
{
    // Not the shared format buffer: the caller of the allocation may hold a text in it.
    char line[MEM_ACTIVITY_LINE_BYTES];
    MEM_DescribeActivity(line, sizeof(line), _refused);
    s_memoryLineSaid = 1;
    if (line[0] != '\0')
        OS_LogError(line);
}

void MEM_ReportOwnLine(const char* _line)
{
    s_memoryLineSaid = 1;
    OS_LogError(_line);
}

void MEM_ReportStop(const char* _caption, const char* _message)
{
    if (s_memoryLineSaid) {
        s_memoryLineSaid = 0;
        return;
    }
    char line[MEM_ACTIVITY_LINE_BYTES];
    const MEM_Described described = Describe(MEM_DescribeAs::STOP, 0, line, sizeof(line));
    if (line[0] == '\0')
        return;
    // The texts that name the file already say it all, unless a script command read it.
    if (described.file != nullptr && !described.caused &&
        (HoldsName(_caption, described.file) || HoldsName(_message, described.file)))
        return;
    if (described.serial == s_stopSerial && OS_StrCmp(line, s_stopLine) == 0)
        return;
    s_stopSerial = described.serial;
    OS_StrCopyBounded(s_stopLine, line, sizeof(s_stopLine));
    OS_LogError(line);
}

u32 MEM_GetActivityDepth() { return s_depth; }

void MEM_RestoreActivityDepth(u32 _depth)
{
    if (_depth < s_depth)
        s_depth = _depth;
    DropEnded();
}
