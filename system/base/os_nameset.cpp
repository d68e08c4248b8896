// Names taken once.
#include "os_nameset.h"

#include "mem_alloc.h"
#include "os_fatal.h"
#include "os_string.h"

OS_NameSet::~OS_NameSet()
{
    for (u32 i = 0; i < m_count; ++i)
        OS_StrFree(m_names[i]);
    MEM_Free(m_names);
}

// Each call scans all names case-insensitively. The table starts at 16 slots and doubles when
// full; a size over 32 bits, or a refused MEM_Realloc, is fatal.
u32 OS_NameSet::Add(const char* _name, const char* _caller)
{
    for (u32 i = 0; i < m_count; ++i)
        if (OS_StrICmp(m_names[i], _name) == 0)
            return 0;
    if (m_count == m_capacity) {
        const u32 capacity = m_capacity == 0 ? 16 : m_capacity * 2;
        const u64 bytes = (u64)capacity * sizeof(char*);
        char** grown = bytes <= 0xFFFFFFFFu ? (char**)MEM_Realloc(m_names, (u32)bytes) : nullptr;
        if (grown == nullptr)
            MEM_FatalRefused(bytes, _caller, "out of memory");
        m_names = grown;
        m_capacity = capacity;
    }
    // The set stores its own copy of the name, which the destructor frees.
    m_names[m_count++] = OS_StrDup(_name);
    return 1;
}
