// What the program is doing, so that a block it cannot have, or any fatal error, can say so.
//
// An activity is begun and ended by its owner: a file being read while its objects are made
// (named by the file), or an activity that names itself (a script's run: the command it called,
// or its Lua state's allocation). When a segment pool has no free segment left, or a block that
// the program cannot go on without is refused (MEM_FatalRefused), the innermost running activity
// that has something to say puts one line on standard error and in the log, ahead of the fatal
// error, which stays as it is. Any other fatal error gets the same kind of line from OS_Fatal
// (MEM_ReportStop: "stopped while reading ..."), except where it would say nothing new. Outside
// every activity nothing is written.
//
// A file's line names a count of the file only while its reader makes what that count sizes
// (MEM_SizedBy): reading a count claims nothing, so a count read before another one, or blocks
// made for something else, never take its name.
//
// Cost: beginning and ending one are a few stores into a fixed table, without allocation or
// lock; the allocator reads the table only when a block cannot be had. Still, a path taken
// hundreds of times a frame marks where it is in a variable of its own that one activity's
// description reads, rather than beginning one each time.
// Activities nested deeper than the table (MEM_ACTIVITY_DEPTH) are not recorded: the line then
// names the innermost one that is.
//
// Activities may end out of order (a file kept open past the call that read it): one that
// ended under a running one is passed over. An owner whose frame is left by a longjmp (a Lua
// error) never ends its activity: the engine's entries into Lua take the depth before the call
// and put it back after it (MEM_GetActivityDepth, MEM_RestoreActivityDepth).
// Single-threaded, like the pools.
#pragma once

#include "os_types.h"

enum : u32
{
    MEM_ACTIVITY_DEPTH = 256,
    // Longest count key said in the line; a longer one is cut.
    MEM_ACTIVITY_KEY_BYTES = 64,
    // The longest line said, its file and cause included; a longer one is cut.
    MEM_ACTIVITY_LINE_BYTES = 640
};

// How an activity is asked to describe itself: as the line of a block that cannot be had (the
// innermost one that has something to say), as the cause of a file being read inside it, a
// phrase that follows the file's line after ", " (a script command says where the script called
// it), or as the line ahead of any other fatal error (what was running when the program stopped).
enum class MEM_DescribeAs : u8
{
    LINE,
    CAUSE,
    STOP
};

// Writes what names an activity into _line (terminated, cut to _bytes), or leaves it empty when
// the activity has nothing to say now: the one outside it is asked next. Called while a block
// cannot be had: it must not allocate.
typedef void (*MEM_Describe)(const void* _subject, MEM_DescribeAs _as, char* _line, u32 _bytes);

// One activity's place in the table. Trivially destructible, so that it may live in frames
// that a Lua error leaves by longjmp; owners end it themselves (MEM_Reading does on scope exit).
class MEM_Activity
{
public:
    // Reading _file and making its objects: "a pool ran out of memory while reading "<file>"".
    // The name is kept, not copied: it must live until End.
    void BeginReading(const char* _file);
    // An activity that _describe names from _subject, which must live until End.
    void Begin(MEM_Describe _describe, const void* _subject);
    // Nothing when it is not running (or was dropped with the depth); it may begin again.
    void End();
    u32 IsRunning() const { return m_serial != 0; }

private:
    friend class MEM_SizedBy;
    u32 m_slot = 0;
    u32 m_serial = 0;  // 0: not running or not recorded
};

// For its scope, what the reader of a file makes is what the count _key of the file (whose
// value is _value) sizes: a block that cannot be had meanwhile, while the file is the innermost
// activity, is named with the count: "..., whose "<key>" is <value>". The reader marks the
// scope where it makes those blocks, and only those, because only it knows which count sizes
// what. Scopes nest: the inner count is named, the outer one again once the inner scope ends.
// A file that is not being read (its activity ended or never began) takes no mark. The key is
// kept, not copied: it must outlive the scope. Costs a few stores, taken while loading only.
class MEM_SizedBy
{
public:
    MEM_SizedBy(const MEM_Activity& _file, const char* _key, s64 _value);
    ~MEM_SizedBy();
    MEM_SizedBy(const MEM_SizedBy&) = delete;
    MEM_SizedBy& operator=(const MEM_SizedBy&) = delete;

private:
    u32 m_slot = 0;
    u32 m_serial = 0;  // 0: the file was not being read
    const char* m_outerKey = nullptr;
    s64 m_outerValue = 0;
};

// An activity for one scope: a binary reader names its file while it reads it and makes what
// the file describes.
class MEM_Reading
{
public:
    explicit MEM_Reading(const char* _file) { m_activity.BeginReading(_file); }
    ~MEM_Reading() { m_activity.End(); }
    MEM_Reading(const MEM_Reading&) = delete;
    MEM_Reading& operator=(const MEM_Reading&) = delete;

private:
    MEM_Activity m_activity;
};

// The line of the innermost running activity that has one (empty when none has) into _line.
// _refused: 0 when a pool had no segment left ("a pool ran out of memory while reading ..."),
// else the bytes of the block that was refused ("a block of <n> bytes was refused while
// reading ..."); the lines an activity writes itself are the same for both.
void MEM_DescribeActivity(char* _line, u32 _bytes, u64 _refused = 0);
// Puts that line on standard error and in the log; nothing outside every activity. The pools
// call it before their "out of segments" fatal error, MEM_FatalRefused before its own. The fatal
// error that follows says no line of its own (MEM_ReportStop).
void MEM_ReportActivity(u64 _refused = 0);
// The same for a line that its reader words itself (a block a Lua state was refused, said when
// its memory error ends the engine's call): a fatal error that follows before any activity
// begins says no line of its own.
void MEM_ReportOwnLine(const char* _line);
// Called by OS_Fatal with its texts: the line of the innermost running activity that has
// something to say, as for a block, in the words of a stop: "stopped while reading "<file>"" and
// the script command that read it (", in the script command ..."), or a command's own
// ("[SCRIPTERROR] stopped at <file>:<line> calling <command>"). Nothing outside every activity,
// nothing after a memory line said for this fatal error (MEM_ReportActivity, MEM_ReportOwnLine),
// nothing when the texts already name the file and no script command read it, and nothing when
// the same line was said for a fatal error before it in the same activity (one caught and raised
// again in other words). It must not use the shared format buffer.
void MEM_ReportStop(const char* _caption, const char* _message);

u32 MEM_GetActivityDepth();
// Drops every activity begun since the depth was taken.
void MEM_RestoreActivityDepth(u32 _depth);
