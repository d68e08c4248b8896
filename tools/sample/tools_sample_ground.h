// The sample terrain's ground: the selector picture that names the material of every point and
// the light falling there, and the sand, weed and rock textures of materials 0, 1 and 2.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools_tga.h"

// The selector, 256 x 256 at 32 bits. Alpha names the material of each point (0x00 sand on the
// low ground, 0x10 weed in the hollows, 0x20 rock on the ridges of a rolling field); red, green
// and blue are the light falling there, near the neutral grey 0x80 that the terrain pass shows
// each material at in its own colour (the light map shades the slopes).
TOOL_TGA TOOL_SampleGroundSelector();

// Material _index (0 sand, 1 weed, 2 rock) as a 64 x 64 picture that tiles seamlessly: the
// material's colour with a grain of its own.
TOOL_TGA TOOL_SampleGroundMaterial(s32 _index);

// The files of both below _terrainDirectory ('/'-separated): "material_s.tga" and every level
// file of "material_0" to "material_2", to be written over the plain ones of a terrain directory.
std::vector<std::pair<std::string, std::string>> TOOL_SampleGroundFiles(const std::string& _terrainDirectory);
