// Empties a segment pool on purpose, to see what the program says when one runs out.
#pragma once

#include <vector>

#include "mem_alloc.h"

class TST_PoolRunOut
{
public:
    TST_PoolRunOut() = default;
    ~TST_PoolRunOut()
    {
        for (void* block : m_taken)
            MEM_Free(block);
    }
    TST_PoolRunOut(const TST_PoolRunOut&) = delete;
    TST_PoolRunOut& operator=(const TST_PoolRunOut&) = delete;

    // Takes blocks of _bytes until their pool has none left: the request that finds it empty
    // stops with the pool's fatal error, thrown from here. The blocks go back with the object.
    void Exhaust(u32 _bytes)
    {
        for (;;)
            m_taken.push_back(MEM_Alloc(_bytes));
    }

private:
    std::vector<void*> m_taken;
};
