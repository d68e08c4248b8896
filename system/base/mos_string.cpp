// Copy-on-write strings over the pooled allocator.
#include "mos_string.h"

#include <cstdint>
#include <cstring>

#include "mem_alloc.h"
#include "os_fatal.h"

namespace
{
// Static storage, so the empty string needs neither the pools nor any particular order of
// static initialisation; both are zero before any constructor runs.
alignas(16) u8 s_emptyRep[sizeof(MOS_StringRep) + 16];
// Set by the first GetEmptyRep, which gives the static block its header and terminator; later
// calls only add holders.
u32 s_emptyReady = 0;

// ReleaseRepChecked asks this so that the static empty block never reaches MEM_Free, even when its
// count drops to 0.
bool IsEmptyRep(const MOS_StringRep* _rep) { return (const u8*)_rep == s_emptyRep; }
}  // namespace

// Lengths under 16 get 16 bytes; longer ones get the smallest power of two from 32 that holds the
// length plus the terminator: 16 gives 32, 63 gives 64, 64 gives 128.
u32 MOS_String::CapacityFor(u32 _length)
{
    if (_length > MOS_STRING_MAX_LENGTH)
        MEM_FatalRefused((u64)_length + 1 + sizeof(MOS_StringRep), "MOS_String::AllocRep()", "out of memory");
    if (_length < 16)
        return 16;
    u32 capacity = 32;
    while (capacity < _length + 1)
        capacity <<= 1;
    return capacity;
}

void MOS_String::InitRep(MOS_StringRep* _rep, u32 _capacity)
{
    _rep->length = 0;
    _rep->capacity = _capacity;
    _rep->count = 1;
    _rep->unshareable = 0;
}

// The header and the characters are one pooled block, and callers hold the pointer just past the
// header. The length is left at 0: each caller sets the length and the terminator after copying.
char* MOS_String::AllocRep(u32 _length)
{
    const u32 capacity = CapacityFor(_length);
    MOS_StringRep* rep =
        (MOS_StringRep*)MEM_AllocOrDie(capacity + (u32)sizeof(MOS_StringRep), "MOS_String::AllocRep()");
    InitRep(rep, capacity);
    char* chars = (char*)(rep + 1);
    chars[0] = 0;
    return chars;
}

void MOS_String::InitEmptyRep(MOS_StringRep* _rep)
{
    InitRep(_rep, 16);
    ((char*)(_rep + 1))[0] = 0;
}

// InitEmptyRep sets the count to 1, and each holder adds one more, so the count is at least 2
// while any string holds the static block. Replace then never takes its in-place path on it.
char* MOS_String::GetEmptyRep()
{
    MOS_StringRep* rep = (MOS_StringRep*)s_emptyRep;
    if (!s_emptyReady) {
        InitEmptyRep(rep);
        s_emptyReady = 1;
    }
    ++rep->count;
    return (char*)(rep + 1);
}

void MOS_String::CopyChars(char* _chars, u32 _offset, const char* _source, u32 _count)
{
    if (_count > 0)
        memcpy(_chars + _offset, _source, _count);
}

// The copy has its own capacity and a count of 1, and InitRep leaves it shareable whatever the
// source's flag was.
char* MOS_String::CloneRep(const char* _chars)
{
    const u32 length = RepOf(_chars)->length;
    char* copy = AllocRep(length);
    CopyChars(copy, 0, _chars, length);
    RepOf(copy)->length = length;
    copy[length] = 0;
    return copy;
}

// A representation flagged unshareable is copied for the new holder; any other gains a holder and
// is returned as it is.
char* MOS_String::ShareRep(char* _chars)
{
    MOS_StringRep* rep = RepOf(_chars);
    if (rep->unshareable)
        return CloneRep(_chars);
    ++rep->count;
    return _chars;
}

// Returns 1 while other holders remain and 0 when this holder was the last one.
u32 MOS_String::ReleaseRepChecked(char* _chars)
{
    MOS_StringRep* rep = RepOf(_chars);
    if (--rep->count >= 1)
        return 1;
    if (!IsEmptyRep(rep))
        MEM_Free(rep);
    return 0;
}

void MOS_String::ReleaseRep(char* _chars) { ReleaseRepChecked(_chars); }

MOS_String::MOS_String() : m_chars(GetEmptyRep()) {}

MOS_String::MOS_String(const char* _text) : MOS_String(_text, _text ? (u32)strlen(_text) : 0) {}

MOS_String::MOS_String(const char* _chars, u32 _count)
{
    // A count of 0 takes the shared empty representation without reading _chars, so null is
    // accepted here.
    if (_count == 0) {
        m_chars = GetEmptyRep();
        return;
    }
    m_chars = AllocRep(_count);
    CopyChars(m_chars, 0, _chars, _count);
    RepOf(m_chars)->length = _count;
    m_chars[_count] = 0;
}

MOS_String::MOS_String(const MOS_String& _other) : m_chars(ShareRep(_other.m_chars)) {}

MOS_String& MOS_String::operator=(const MOS_String& _other)
{
    // Share first: assigning a string to itself must not free the representation.
    char* chars = ShareRep(_other.m_chars);
    ReleaseRep(m_chars);
    m_chars = chars;
    return *this;
}

MOS_String::~MOS_String() { ReleaseRep(m_chars); }

void MOS_String::Clear()
{
    ReleaseRep(m_chars);
    m_chars = GetEmptyRep();
}

// Out-of-range arguments are clamped: with length 5, position 7 and count 3, the position becomes
// 5 and the count 0, so the call is a plain append.
void MOS_String::Replace(u32 _position, u32 _count, const char* _chars, u32 _charCount)
{
    MOS_StringRep* rep = RepOf(m_chars);
    const u32 length = rep->length;
    if (_position > length)
        _position = length;
    if (_count > length - _position)
        _count = length - _position;
    // Computed in 64 bits so that the length plus _charCount cannot wrap before the maximum check.
    const u64 newLength64 = (u64)(length - _count) + _charCount;
    if (newLength64 > MOS_STRING_MAX_LENGTH)
        MEM_FatalRefused(newLength64 + 1 + sizeof(MOS_StringRep), "MOS_String::Replace()", "out of memory");
    const u32 newLength = (u32)newLength64;
    const u32 tail = length - _position - _count;
    rep->unshareable = 0;

    // Characters taken from this very string would be moved under the copy in place; the
    // fresh representation reads them from the old one before releasing it.
    const uintptr_t source = (uintptr_t)_chars;
    // The check covers the whole capacity and not just the length, so any source pointer into this
    // block counts as aliased.
    const bool aliased = _charCount > 0 && source >= (uintptr_t)m_chars && source < (uintptr_t)m_chars + rep->capacity;

    // Edited in place only by a sole holder whose block fits the result. With length 10, capacity
    // 16, position 3, count 2 and 5 new characters, the new length is 13 and 14 <= 16; the tail of
    // 5 characters moves from offset 5 to offset 8.
    if (rep->count < 2 && newLength + 1 <= rep->capacity && !aliased) {
        if (tail > 0)
            memmove(m_chars + _position + _charCount, m_chars + _position + _count, tail);
        CopyChars(m_chars, _position, _chars, _charCount);
    } else {
        // The head, the new characters and the tail are copied into the fresh block before the old
        // one is released, so an aliased source is still readable while it is copied.
        char* fresh = AllocRep(newLength);
        CopyChars(fresh, 0, m_chars, _position);
        CopyChars(fresh, _position, _chars, _charCount);
        CopyChars(fresh, _position + _charCount, m_chars + _position + _count, tail);
        ReleaseRep(m_chars);
        m_chars = fresh;
    }
    RepOf(m_chars)->length = newLength;
    m_chars[newLength] = 0;
}

void MOS_String::Append(const char* _chars, u32 _charCount) { Replace(Length(), 0, _chars, _charCount); }
