/*
 * Tests a plane and its extent for finiteness, and builds a frustum whose cull size stays the
 * power of two of its cull level.
 */
#include "mrt_frustum.h"

#include <cmath>

bool MRT_IsFinite(const MRT_Plane& _plane, const MRT_PlaneExtent& _extent)
{
    return std::isfinite(_plane.a) && std::isfinite(_plane.b) && std::isfinite(_plane.c) && std::isfinite(_plane.d) &&
           std::isfinite(_extent.horizontal) && std::isfinite(_extent.vertical);
}

MRT_Frustum::MRT_Frustum() : planeFlags(0x3E), cullLevel(0), cullSize(1) {}

void MRT_Frustum::SetCullLevel(s32 _level)
{
    cullLevel = _level;
    // Level 3 gives a cull size of 8.
    cullSize = 1 << _level;
}
