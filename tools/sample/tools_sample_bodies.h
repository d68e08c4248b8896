// The textures of the sample scene's bodies.
#pragma once

#include "tools_sample.h"

// The textures the bodies' meshes name (tools_hulls.h), under vfx\tex\armed\: the plating of
// the defenders, the raiders, the player's boat and the vehicle (panels with seams and rivets,
// each with its side's marking), metal, glass, tyre and hub, concrete, the torpedo's and the
// mine's shells, and the building's light map. All of them tile: their edges meet.
bool TOOL_SampleBodies(TOOL_SampleOutput& _output);
