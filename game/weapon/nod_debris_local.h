// What debris and shrapnel share: the random draw of a value in a range.
#pragma once

#include "crt_rand.h"
#include "mat_matrix.h"
#include "os_types.h"

// a + rand() x (b - a) / 32767: one draw of CRT_Rand, consumed also when a equals b.
inline f32 NOD_DrawRange(f32 _min, f32 _max)
{
    const f32 draw = (f32)CRT_Rand();
    return _min + draw * (_max - _min) / (f32)CRT_RAND_MAX;
}
