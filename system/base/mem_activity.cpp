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

void MEM_DescribeActivity(char* _line, u32 _bytes, u64 _refused)
{
    if (_bytes == 0)
        return;
    _line[0] = '\0';
    u32 slot = s_depth;
    u32 reading = 0;
    for (; slot > 0 && _line[0] == '\0'; --slot) {
        const MEM_ActivityEntry& entry = s_entries[slot - 1];
        if (!entry.running)
            continue;
        reading = entry.describe == nullptr;
        if (reading)
            DescribeReading(entry, _refused, _line, _bytes);
        else
            entry.describe(entry.subject, MEM_DescribeAs::LINE, _line, _bytes);
    }
    if (!reading)
        return;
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
            return;
        }
    }
}

void MEM_ReportActivity(u64 _refused)
{
    // Not the shared format buffer: the caller of the allocation may hold a text in it.
    char line[MEM_ACTIVITY_LINE_BYTES];
    MEM_DescribeActivity(line, sizeof(line), _refused);
    if (line[0] != '\0')
        OS_LogError(line);
}

u32 MEM_GetActivityDepth() { return s_depth; }

void MEM_RestoreActivityDepth(u32 _depth)
{
    if (_depth < s_depth)
        s_depth = _depth;
    DropEnded();
}
