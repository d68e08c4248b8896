// Reading description files: open the text (or its newer pre-parsed image, the base name
// with "~" appended), find sections from the root cursor, read typed entries by key.
// A missing or mistyped key is fatal in the getter ("DesFile Error"); a missing section is
// reported by the caller under "DES FILE ERROR". Keys and names compare without regard to case.
#pragma once

#include "des_tree.h"
#include "mem_activity.h"
#include "mem_alloc.h"
#include "os_types.h"

class DES_File;

// The limits of the numbers in a file that size memory, each named for its reason.
// A count or capacity that only sanity bounds (its items are in the file, or cost nothing
// where they are kept): far above any scene.
constexpr u32 DES_LIMIT_FAR_ABOVE_ANY_SCENE = 65536;
// The items of one mesh file (vertices, triangles, tree nodes): far above any mesh.
constexpr u32 DES_LIMIT_FAR_ABOVE_ANY_MESH = 1u << 20;
// What the room one capacity keeps may cost: its limit times one entry's bytes stays within it.
constexpr u32 DES_CAPACITY_BUDGET_BYTES = 1u << 20;

// The limit of a capacity whose entries take _entryBytes each: as many as the budget pays
// for, and never above any scene.
constexpr u32 DES_CapacityLimit(u32 _entryBytes)
{
    return DES_CAPACITY_BUDGET_BYTES / _entryBytes < DES_LIMIT_FAR_ABOVE_ANY_SCENE
               ? DES_CAPACITY_BUDGET_BYTES / _entryBytes
               : DES_LIMIT_FAR_ABOVE_ANY_SCENE;
}

// Which items of a section a count counts: its subsections or its entries named by a stem and
// an index from 0 (_stem0, _stem1, ...).
enum class DES_Items : u8
{
    SECTIONS,
    ENTRIES
};

// A cursor over one section. Searches start at the last match and wrap around, so reading
// the keys in file order costs one comparison each. Valid until its file is closed.
class DES_Section
{
public:
    u32 FindSection(DES_Section* _out, const char* _name);
    u32 FindSectionIndexed(DES_Section* _out, const char* _stem, u32 _index);
    u32 HasEntry(const char* _key);

    u32 GetS8(const char* _key, s8* _value);
    u32 GetS16(const char* _key, s16* _value);
    u32 GetS32(const char* _key, s32* _value);
    u32 GetFloat(const char* _key, f32* _value);
    // Copies at most _bufferSize - 1 characters; a longer string is cut and logged.
    u32 GetString(const char* _key, char* _buffer, u32 _bufferSize);
    u32 GetVector3(const char* _key, f32* _xyz);
    // 0 when the section has no entry _key (silent); a mistyped one is fatal as in GetVector3.
    u32 FindVector3(const char* _key, f32* _xyz);
    u32 GetVector2(const char* _key, f32* _xy);

    u32 GetS8Indexed(const char* _stem, u32 _index, s8* _value);
    u32 GetS16Indexed(const char* _stem, u32 _index, s16* _value);
    u32 GetS32Indexed(const char* _stem, u32 _index, s32* _value);
    u32 GetVector3Indexed(const char* _stem, u32 _index, f32* _xyz);
    u32 GetStringIndexed(const char* _stem, u32 _index, char* _buffer, u32 _bufferSize);

    // Numbers that size memory, each read once and checked before anything is allocated for
    // it. Every refusal is fatal under "DesFile Error" with "data "<key>" in file "<file>" is
    // <value>, " and why: below 0, more than the limit, more items than the file can hold, or
    // fewer items than it says.
    // GetCount: how many items the file holds: 0.._limit, and no more than the parsed file has
    // nodes, as every item is at least one section or entry of it.
    s32 GetCount(const char* _key, u32 _limit);
    // A GetCount whose items are _stem0.._stem<n-1> under this section; the first one missing
    // is named. The look stops there, so a count far beyond the file costs no more than the file.
    s32 GetCount(const char* _key, DES_Items _items, const char* _stem, u32 _limit);
    // A GetCount of items whose values below 1 mean "none" as the format has them: those are
    // answered as they stand, unchecked.
    s32 GetCountOrNone(const char* _key, DES_Items _items, const char* _stem, u32 _limit);
    // GetCapacity: room kept for what is made at run time, with nothing behind it in the file:
    // 0.._limit, a limit by what the room costs (DES_CapacityLimit) or what the structure can
    // use.
    s32 GetCapacity(const char* _key, u32 _limit);
    // A capacity whose values below 1 mean "none" (or "no end") as the format has them: those
    // are answered as they stand; above _limit it is refused as GetCapacity.
    s32 GetCapacityOrNone(const char* _key, u32 _limit);
    // The refusal of the count _key of _count items of which only _held are there, for a
    // reader that meets the first missing one, _stem<_held>, as it reads them.
    [[noreturn]] void RefuseCountNotHeld(const char* _key, s32 _count, DES_Items _items, const char* _stem,
                                         u32 _held) const;

    // How many of _stem0, _stem1, ... this section holds in a row from 0, looking at most _max.
    u32 CountSectionsIndexed(const char* _stem, u32 _max);
    u32 CountEntriesIndexed(const char* _stem, u32 _max);
    // The sections _stem0 .. _stem<_count - 1> must all be here before anything is made for
    // them: the first one missing is fatal as the reader _where reports a missing section
    // (DES_FatalSectionIndexed).
    void RequireSectionsIndexed(const char* _stem, u32 _count, const char* _where);

    const char* GetName() const;
    const DES_File* GetFile() const { return m_file; }

private:
    friend class DES_File;
    u32 FindEntry(const char* _key);  // entry offset or DES_NONE
    const u8* GetTyped(const char* _key, u8 _type);
    // The integer _key of a count getter.
    s32 ReadCount(const char* _key);
    // The value of the entry found (not DES_NONE), fatal when its type is not _type.
    const u8* ValueOf(u32 _entry, const char* _key, u8 _type) const;
    // The refusals of a capacity read as _value (below 0, above _limit), of a count (those and
    // beyond the file's nodes) and of a count of indexed items (those and an item missing).
    void CheckRange(const char* _key, s32 _value, u32 _limit) const;
    void CheckCount(const char* _key, s32 _value, u32 _limit) const;
    void CheckItemsHeld(const char* _key, s32 _value, DES_Items _items, const char* _stem, u32 _limit);

    DES_File* m_file = nullptr;
    u32 m_section = DES_NONE;
    u32 m_entry = DES_NONE;       // search start among the entries
    u32 m_subsection = DES_NONE;  // search start among the subsections
};

class DES_File : public MEM_Object
{
public:
    DES_File();
    ~DES_File();
    DES_File(const DES_File&) = delete;
    DES_File& operator=(const DES_File&) = delete;

    // 1 with the root cursor filled in; every failure is fatal. From Open to Close (or
    // EndReading) the file is what the program is reading: a block that cannot be had meanwhile
    // names it, and the count whose blocks its reader is making (DES_SizedBy; mem_activity.h).
    u32 Open(DES_Section* _root, const char* _name);
    void Close();
    // For a file kept open for later lookups: from now on a pool that runs out does not name it.
    void EndReading();

    const char* GetName() const { return m_name; }
    const DES_Tree* GetTree() const { return m_tree; }
    const MEM_Activity& GetReading() const { return m_reading; }

private:
    DES_Tree* m_tree = nullptr;
    char m_name[260] = {};
    MEM_Activity m_reading;
};

// For its scope, what the reader makes is what the count _key of _section's file sizes (its
// value _value, as the count getter answered it): a block that cannot be had meanwhile names
// the file and the count (MEM_SizedBy). A reader opens one around the blocks a count sizes,
// and only those: reading a count claims nothing.
class DES_SizedBy
{
public:
    DES_SizedBy(const DES_Section& _section, const char* _key, s32 _value);

private:
    MEM_SizedBy m_sized;
};

// The pre-parsed image's name: "~" after the base name, same directory and extension
// ("ini\display.des" -> "ini\display~.des"; "name" -> "name~"). 0 when it does not fit.
u32 DES_ImageName(const char* _name, char* _out, u32 _outSize);

// The callers' reports of a failed lookup: caption "DES FILE ERROR", message naming the
// caller ("Class::Method()"), the key or section (a stem and its decimal index) and the file.
[[noreturn]] void DES_FatalKey(const char* _where, const char* _key, const char* _file);
[[noreturn]] void DES_FatalKeyIndexed(const char* _where, const char* _stem, u32 _index, const char* _file);
[[noreturn]] void DES_FatalSection(const char* _where, const char* _section, const char* _file);
[[noreturn]] void DES_FatalSectionIndexed(const char* _where, const char* _stem, u32 _index, const char* _file);
