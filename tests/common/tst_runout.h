// Empties a segment pool on purpose, to see what the program says when one runs out.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mem_alloc.h"
#include "os_fatal.h"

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

// The texts of the fatal error that _statement stops with (both empty when it returns).
struct TST_Fatal
{
    std::string caption;
    std::string message;
};

inline TST_Fatal TST_FatalOf(const std::function<void()>& _statement)
{
    TST_Fatal fatal;
    try {
        _statement();
    } catch (const OS_FatalError& error) {
        fatal.caption = error.Caption();
        fatal.message = error.Message();
    }
    return fatal;
}

// The segment pools of _smallest bytes and more (every one by default) emptied while it lives:
// the next allocation they serve, wherever it is made, runs out. Taking the segments says
// nothing, as no activity runs then.
class TST_PoolsEmptied
{
public:
    explicit TST_PoolsEmptied(u32 _smallest = 32)
    {
        // The classes up to 2048 bytes, each asked for blocks that only it serves (header and
        // footer take 20 bytes of a segment).
        for (u32 segment = _smallest; segment <= 2048; segment *= 2) {
            m_pools.push_back(std::make_unique<TST_PoolRunOut>());
            TST_PoolRunOut& pool = *m_pools.back();
            TST_FatalOf([&] { pool.Exhaust(segment - 20); });
        }
    }

private:
    std::vector<std::unique_ptr<TST_PoolRunOut>> m_pools;
};

// What standard error said while _read ran with the pools of _smallest bytes and more empty, and
// the fatal error it stopped with: a reader's first allocation from them runs out inside it.
struct TST_EmptyPoolsRun
{
    std::string errors;
    TST_Fatal fatal;
};

inline TST_EmptyPoolsRun TST_RunWithThePoolsEmpty(const std::function<void()>& _read, u32 _smallest = 32)
{
    TST_EmptyPoolsRun run;
    TST_PoolsEmptied empty(_smallest);
    testing::internal::CaptureStderr();
    run.fatal = TST_FatalOf(_read);
    run.errors = testing::internal::GetCapturedStderr();
    return run;
}

// Two Lua lines, each after _indent, that ask a Lua state for one block above the largest it may
// have: 128 strings of 16 MB in one concatenation, 2 GB, while the state holds only the 16 MB.
inline std::string TST_LuaBlockAboveTheLargest(const std::string& _indent)
{
    std::string lua = _indent + "local s = string.rep('x', 16777216)\n" + _indent + "local t = s";
    for (int i = 1; i < 128; ++i)
        lua += "..s";
    return lua + "\n";
}
