// Checks that a refusal comes before anything large is allocated, through the pools' peak.
#pragma once

#include <gtest/gtest.h>

#include "mem_alloc.h"
#include "test_dir.h"

// EXPECT_FATAL, and at no moment while _statement ran did the pools hold more than _bytes
// beyond what they held before it.
#define EXPECT_FATAL_WITHIN(_statement, _caption, _message, _bytes)                              \
    do {                                                                                         \
        MEM_ResetPeakBytesInUse();                                                               \
        const u32 qv_before = MEM_GetBytesInUse();                                               \
        EXPECT_FATAL(_statement, _caption, _message);                                            \
        EXPECT_LE(MEM_GetPeakBytesInUse() - qv_before, (u32)(_bytes)) << "peak of " #_statement; \
    } while (0)
