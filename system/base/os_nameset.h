// A set of names, each taken once: what a log names once for its owner's life (a texture
// without a file, a sound that cannot be decoded) however often the name comes back.
//
// Names compare as OS_StrICmp does, since files are found without regard to case: one file,
// one entry. The set keeps its own copies in the pools and frees them when it goes; a look-up
// walks every name, which suits the few dozen a run meets.
#pragma once

#include "os_types.h"

class OS_NameSet
{
public:
    OS_NameSet() {}
    ~OS_NameSet();
    OS_NameSet(const OS_NameSet&) = delete;
    OS_NameSet& operator=(const OS_NameSet&) = delete;

    // 1 when _name was not held before (it is held from now on), 0 when it was. Running out of
    // memory is fatal under _caller's name.
    u32 Add(const char* _name, const char* _caller);
    u32 GetCount() const { return m_count; }

private:
    char** m_names = nullptr;
    u32 m_count = 0;
    u32 m_capacity = 0;
};
