// The section cursor: searches with a moving start and the typed getters.
#include <cstring>

#include "des_file.h"
#include "os_fatal.h"
#include "os_string.h"

namespace
{
// Stem and index are joined in a buffer of this size.
enum : u32
{
    KEY_BYTES = 256
};

void JoinKey(char* _out, const char* _stem, u32 _index) { OS_SNPrintf(_out, KEY_BYTES, "%s%u", _stem, _index); }

// Walks a list from _start to its end, then from _first up to _start, so that reading in
// file order finds each element at the first comparison. _nameOf and _nextOf select the list.
template <typename NameOf, typename NextOf>
u32 SearchFrom(const DES_Tree* _tree, u32 _first, u32 _start, const char* _name, NameOf _nameOf, NextOf _nextOf)
{
    // The first pass runs from the search start to the end of the list. With entries a, b, c and a
    // start of b, a search for "a" compares b and c here and then finds a in the second pass.
    for (u32 node = _start; node != DES_NONE; node = _nextOf(_tree, node)) {
        if (OS_StrICmp(_nameOf(_tree, node), _name) == 0)
            return node;
    }
    // The second pass wraps from the list head and stops at the start, so no node is compared
    // twice. With _start at DES_NONE, the first pass is empty and this walks the whole list.
    for (u32 node = _first; node != _start && node != DES_NONE; node = _nextOf(_tree, node)) {
        if (OS_StrICmp(_nameOf(_tree, node), _name) == 0)
            return node;
    }
    return DES_NONE;
}

const DES_Tree* TreeOf(const DES_File* _file) { return _file != nullptr ? _file->GetTree() : nullptr; }

const char* FileNameOf(const DES_File* _file) { return _file != nullptr ? _file->GetName() : ""; }

f32 ReadF32(const u8* _p)
{
    const u32 bits = OS_ReadU32LE(_p);
    f32 value;
    // The 32 bits are copied bit for bit into the float rather than converted as a number.
    memcpy(&value, &bits, sizeof(value));
    return value;
}
}  // namespace

const char* DES_Section::GetName() const
{
    const DES_Tree* tree = TreeOf(m_file);
    if (tree == nullptr || m_section == DES_NONE)
        return "";
    return DES_Node::SectionName(tree, m_section);
}

// The search starts at m_subsection, this cursor's last hit, so reading sections in file order
// compares each name first. On success that start moves to the hit, and _out is aimed at the found
// section with its own entry and subsection starts reset to the first of each. Returns 0 when
// there is no tree, no current section or no match.
u32 DES_Section::FindSection(DES_Section* _out, const char* _name)
{
    const DES_Tree* tree = TreeOf(m_file);
    if (tree == nullptr || m_section == DES_NONE)
        return 0;
    const u32 found = SearchFrom(tree, DES_Node::SectionFirstSub(tree, m_section), m_subsection, _name,
                                 DES_Node::SectionName, DES_Node::SectionNext);
    if (found == DES_NONE)
        return 0;
    m_subsection = found;
    // _out may be this cursor itself.
    DES_File* file = m_file;
    _out->m_file = file;
    _out->m_section = found;
    _out->m_entry = DES_Node::SectionFirstEntry(tree, found);
    _out->m_subsection = DES_Node::SectionFirstSub(tree, found);
    return 1;
}

// Joins the stem and index and searches for that name. For example, stem "wp" and index 3 look for
// "wp3". Like FindSection, this moves the search start.
u32 DES_Section::FindSectionIndexed(DES_Section* _out, const char* _stem, u32 _index)
{
    char name[KEY_BYTES];
    JoinKey(name, _stem, _index);
    return FindSection(_out, name);
}

// The entry search start m_entry moves only on a hit, so a missed key leaves the next search where
// it was. Returns DES_NONE without a tree or a current section, the same as for a key that is
// absent.
u32 DES_Section::FindEntry(const char* _key)
{
    const DES_Tree* tree = TreeOf(m_file);
    if (tree == nullptr || m_section == DES_NONE)
        return DES_NONE;
    const u32 found = SearchFrom(tree, DES_Node::SectionFirstEntry(tree, m_section), m_entry, _key, DES_Node::EntryKey,
                                 DES_Node::EntryNext);
    if (found != DES_NONE)
        m_entry = found;
    return found;
}

u32 DES_Section::HasEntry(const char* _key) { return FindEntry(_key) != DES_NONE ? 1 : 0; }

// A stored type other than _type ends the program through OS_Fatal. On a match the result points
// just past the key, since the key length counts its terminator.
const u8* DES_Section::ValueOf(u32 _entry, const char* _key, u8 _type) const
{
    const DES_Tree* tree = m_file->GetTree();
    if (DES_Node::EntryType(tree, _entry) != _type)
        OS_Fatal("DesFile Error", OS_Format("data \"%s\" in file \"%s\" has wrong type", _key, FileNameOf(m_file)));
    return DES_Node::EntryValue(tree, _entry);
}

// A missing key is fatal as well, so every Get getter below either returns 1 or never returns.
const u8* DES_Section::GetTyped(const char* _key, u8 _type)
{
    const u32 entry = FindEntry(_key);
    if (entry == DES_NONE)
        OS_Fatal("DesFile Error", OS_Format("data \"%s\" not found in file \"%s\"", _key, FileNameOf(m_file)));
    return ValueOf(entry, _key, _type);
}

u32 DES_Section::GetS8(const char* _key, s8* _value)
{
    // The low bits of the stored 32-bit value: 300 reads as 44.
    *_value = (s8)(u8)OS_ReadU32LE(GetTyped(_key, DES_TYPE_INT));
    return 1;
}

u32 DES_Section::GetS16(const char* _key, s16* _value)
{
    *_value = (s16)(u16)OS_ReadU32LE(GetTyped(_key, DES_TYPE_INT));
    return 1;
}

u32 DES_Section::GetS32(const char* _key, s32* _value)
{
    *_value = OS_ReadS32LE(GetTyped(_key, DES_TYPE_INT));
    return 1;
}

u32 DES_Section::GetFloat(const char* _key, f32* _value)
{
    *_value = ReadF32(GetTyped(_key, DES_TYPE_FLOAT));
    return 1;
}

u32 DES_Section::GetString(const char* _key, char* _buffer, u32 _bufferSize)
{
    const u8* value = GetTyped(_key, DES_TYPE_STRING);
    // The callers' buffers have fixed sizes: a longer value is cut rather than overrunning them.
    const u32 length = OS_StrLen((const char*)value);
    u32 copied = length;
    // With a zero-sized buffer nothing is written. Otherwise at most size - 1 characters are
    // copied, plus a terminator. For example, "abcdef" into 4 bytes becomes "abc" and is logged as
    // cut from 6 to 3.
    if (_bufferSize == 0)
        copied = 0;
    else if (copied > _bufferSize - 1)
        copied = _bufferSize - 1;
    if (_bufferSize != 0) {
        memcpy(_buffer, value, copied);
        _buffer[copied] = 0;
    }
    if (copied < length)
        OS_Log(OS_Format("DES_Section::GetString() data \"%s\" in file \"%s\" cut from %u to %u characters", _key,
                         FileNameOf(m_file), length, copied));
    return 1;
}

namespace
{
void ReadVector3(const u8* _value, f32* _xyz)
{
    // The three floats are laid out 4 bytes apart, read little-endian: x, y, z.
    for (u32 i = 0; i < 3; ++i)
        _xyz[i] = ReadF32(_value + 4 * i);
}
}  // namespace

u32 DES_Section::GetVector3(const char* _key, f32* _xyz)
{
    ReadVector3(GetTyped(_key, DES_TYPE_VECTOR3), _xyz);
    return 1;
}

// Unlike GetVector3, a missing key returns 0. A present key of the wrong type is still fatal.
u32 DES_Section::FindVector3(const char* _key, f32* _xyz)
{
    const u32 entry = FindEntry(_key);
    if (entry == DES_NONE)
        return 0;
    ReadVector3(ValueOf(entry, _key, DES_TYPE_VECTOR3), _xyz);
    return 1;
}

u32 DES_Section::GetVector2(const char* _key, f32* _xy)
{
    const u8* value = GetTyped(_key, DES_TYPE_VECTOR2);
    for (u32 i = 0; i < 2; ++i)
        _xy[i] = ReadF32(value + 4 * i);
    return 1;
}

// The indexed getters build the key "stem" + index in a KEY_BYTES buffer. Longer keys are cut by
// the snprintf, so they can only fail to match.
u32 DES_Section::GetS8Indexed(const char* _stem, u32 _index, s8* _value)
{
    char key[KEY_BYTES];
    JoinKey(key, _stem, _index);
    return GetS8(key, _value);
}

u32 DES_Section::GetS16Indexed(const char* _stem, u32 _index, s16* _value)
{
    char key[KEY_BYTES];
    JoinKey(key, _stem, _index);
    return GetS16(key, _value);
}

u32 DES_Section::GetS32Indexed(const char* _stem, u32 _index, s32* _value)
{
    char key[KEY_BYTES];
    JoinKey(key, _stem, _index);
    return GetS32(key, _value);
}

u32 DES_Section::GetVector3Indexed(const char* _stem, u32 _index, f32* _xyz)
{
    char key[KEY_BYTES];
    JoinKey(key, _stem, _index);
    return GetVector3(key, _xyz);
}

u32 DES_Section::GetStringIndexed(const char* _stem, u32 _index, char* _buffer, u32 _bufferSize)
{
    char key[KEY_BYTES];
    JoinKey(key, _stem, _index);
    return GetString(key, _buffer, _bufferSize);
}

namespace
{
// An upper bound of the items the parsed file can describe: its smallest node is an entry
// header with a one-character key.
u32 NodeBound(const DES_File* _file)
{
    const DES_Tree* tree = TreeOf(_file);
    // The divisor is 8 + 2, so a tree using 1000 bytes bounds any count at 100.
    return tree != nullptr ? tree->used / (DES_Node::ENTRY_HEADER + 2) : 0;
}
}  // namespace

void DES_Section::CheckRange(const char* _key, s32 _value, u32 _limit) const
{
    // Negatives are refused before the unsigned cast, so -1 is reported as below 0 rather than
    // compared as a huge value.
    if (_value < 0)
        OS_Fatal("DesFile Error",
                 OS_Format("data \"%s\" in file \"%s\" is %d, below 0", _key, FileNameOf(m_file), _value));
    if ((u32)_value > _limit)
        OS_Fatal("DesFile Error", OS_Format("data \"%s\" in file \"%s\" is %d, more than the %u it may be", _key,
                                            FileNameOf(m_file), _value, _limit));
}

// Besides the caller's limit, a count may not exceed the most items the parsed file could hold.
void DES_Section::CheckCount(const char* _key, s32 _value, u32 _limit) const
{
    CheckRange(_key, _value, _limit);
    const u32 bound = NodeBound(m_file);
    if ((u32)_value > bound)
        OS_Fatal("DesFile Error",
                 OS_Format("data \"%s\" in file \"%s\" is %d, more items than the file can hold (at most %u)", _key,
                           FileNameOf(m_file), _value, bound));
}

s32 DES_Section::ReadCount(const char* _key)
{
    s32 value = 0;
    GetS32(_key, &value);
    return value;
}

s32 DES_Section::GetCapacity(const char* _key, u32 _limit)
{
    // ReadCount goes through GetS32, so a missing or non-integer count is already fatal before any
    // range check.
    const s32 value = ReadCount(_key);
    CheckRange(_key, value, _limit);
    return value;
}

s32 DES_Section::GetCapacityOrNone(const char* _key, u32 _limit)
{
    // A count of zero or below means none: it is returned as read, negatives included, without any
    // check.
    const s32 value = ReadCount(_key);
    if (value > 0)
        CheckRange(_key, value, _limit);
    return value;
}

s32 DES_Section::GetCount(const char* _key, u32 _limit)
{
    const s32 value = ReadCount(_key);
    CheckCount(_key, value, _limit);
    return value;
}

// Checks the limit and the file's bound first, then that items stem0 up to stem(count - 1) all
// exist.
s32 DES_Section::GetCount(const char* _key, DES_Items _items, const char* _stem, u32 _limit)
{
    const s32 value = ReadCount(_key);
    CheckItemsHeld(_key, value, _items, _stem, _limit);
    return value;
}

s32 DES_Section::GetCountOrNone(const char* _key, DES_Items _items, const char* _stem, u32 _limit)
{
    const s32 value = ReadCount(_key);
    if (value > 0)
        CheckItemsHeld(_key, value, _items, _stem, _limit);
    return value;
}

void DES_Section::CheckItemsHeld(const char* _key, s32 _value, DES_Items _items, const char* _stem, u32 _limit)
{
    CheckCount(_key, _value, _limit);
    // Only now, with the count within what the file can hold, are its items looked for.
    const u32 held = _items == DES_Items::SECTIONS ? CountSectionsIndexed(_stem, (u32)_value)
                                                   : CountEntriesIndexed(_stem, (u32)_value);
    // Counting stops at the first gap. For a count of 3 with only wp0 and wp1 present, held is 2
    // and the error names the missing "wp2".
    if (held < (u32)_value)
        RefuseCountNotHeld(_key, _value, _items, _stem, held);
}

void DES_Section::RefuseCountNotHeld(const char* _key, s32 _count, DES_Items _items, const char* _stem, u32 _held) const
{
    OS_Fatal("DesFile Error",
             OS_Format("data \"%s\" in file \"%s\" is %d, but the file holds %u %s from \"%s0\" on (no \"%s%u\")", _key,
                       FileNameOf(m_file), _count, _held, _items == DES_Items::SECTIONS ? "sections" : "entries", _stem,
                       _stem, _held));
}

// Each hit moves this cursor's subsection start to that section, so in file order the next index
// is found at the first comparison. Counting stops at the first index missing or at _max.
u32 DES_Section::CountSectionsIndexed(const char* _stem, u32 _max)
{
    // A scratch cursor: this one's search start moves as FindSection would move it.
    DES_Section found;
    u32 held = 0;
    while (held < _max && FindSectionIndexed(&found, _stem, held))
        ++held;
    return held;
}

// HasEntry moves m_entry along in the same way. The count is of consecutive keys from index 0.
u32 DES_Section::CountEntriesIndexed(const char* _stem, u32 _max)
{
    char key[KEY_BYTES];
    u32 held = 0;
    for (; held < _max; ++held) {
        JoinKey(key, _stem, held);
        if (!HasEntry(key))
            break;
    }
    return held;
}

// Fatal through DES_FatalSectionIndexed, which is given how many consecutive sections were found.
void DES_Section::RequireSectionsIndexed(const char* _stem, u32 _count, const char* _where)
{
    const u32 held = CountSectionsIndexed(_stem, _count);
    if (held < _count)
        DES_FatalSectionIndexed(_where, _stem, held, FileNameOf(m_file));
}
