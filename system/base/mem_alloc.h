// The engine's pooled, guarded allocator.
//
// Every block has a 16-byte header (size, capacity, pad, header guard 0xAFFEAFFE last) and a
// 4-byte footer guard 0xABBAABBA right after the data, so data is 16-byte aligned. Requests
// with n + 20 <= class size come from seven fixed segment pools (classes 32 .. 2048 bytes),
// reserved at the first allocation and never given back; larger ones from the C heap, which
// may refuse them: MEM_Alloc then answers null and says nothing, for callers that go on without
// the block; a caller that cannot stops through MEM_FatalRefused (or MEM_AllocOrDie).
// Freeing checks both guards (fatal "MEM_Free()" on a corrupt one, so a double free or a
// one-byte overrun stops the program). A pool without a free segment is fatal
// (MEM_POOL_EXHAUSTED, "out of segments [<class>]"), after the line of what the program was
// doing (mem_activity.h). Single-threaded: the audio thread never allocates here.
// With "-logmem" on the command line every allocation appends a line to "logmem.txt"; a line
// that cannot be written whole is taken out again and said once per spell (os_write.h), on
// standard error and in the log.
#pragma once

#include <new>

#include "os_types.h"

// A new block of _size bytes (not cleared), or null when the C heap refuses a large block.
void* MEM_Alloc(u32 _size);
void MEM_Free(void* _data);
void* MEM_Realloc(void* _data, u32 _size);

// Appends the text unchanged to "logmem.txt" while the allocation log is on.
void MEM_LogText(const char* _text);
const char* MEM_GetAllocTag();  // always empty

// Bytes requested by all live blocks.
u32 MEM_GetBytesInUse();
// The bytes in use beyond _start (an earlier MEM_GetBytesInUse), 0 when fewer: what a reader
// has made since then, for items whose cost only their own files show.
u32 MEM_GetBytesSince(u32 _start);
// The most bytes in use at any moment since the last reset (or the start), so that a reader
// can be shown to allocate no more than its input justifies; the reset starts it at the bytes
// in use now.
u32 MEM_GetPeakBytesInUse();

// The caption of the fatal error of a pool that has no free segment left.
inline constexpr const char* MEM_POOL_EXHAUSTED = "SE_AllocateSegment()";
void MEM_ResetPeakBytesInUse();

// Root of the engine's heap-allocated classes: their new and delete go through the pools.
// A refused allocation is fatal ("out of memory"), never a null pointer.
struct MEM_Object
{
    static void* operator new(size_t _size);
    static void* operator new[](size_t _size);
    static void operator delete(void* _data) noexcept;
    static void operator delete[](void* _data) noexcept;
};

// Allocates through the pools and fails fatally (_where, "out of memory", through
// MEM_FatalRefused) instead of returning null.
void* MEM_AllocOrDie(u32 _size, const char* _where);

// The one way the program stops for a block of _bytes (never 0) that it asked of the C heap, or
// that no allocator could describe, and did not get: first the line of what the program was
// doing (MEM_ReportActivity: "a block of <n> bytes was refused while reading ..."), then the
// fatal error (_caption, _text) as the caller has it. Every such refusal goes through here, so
// that each one names what was being read or run.
[[noreturn]] void MEM_FatalRefused(u64 _bytes, const char* _caption, const char* _text);

// For tests: from now on the C heap refuses every block of MEM_Alloc above _bytes, header
// included, as a full one would (0: it decides itself again), so that what the program says
// about a refused block can be seen without filling the machine's memory.
void MEM_RefuseHeapAbove(u64 _bytes);
