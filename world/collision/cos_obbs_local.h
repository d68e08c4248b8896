// What the collision loaders share: the reading of a capacity and the report of a broken tree
// file.
#pragma once

#include "des_file.h"
#include "os_types.h"

// The caption of every refusal of a broken collision-tree file, the mesh part included: the
// mesh is only ever read as part of a tree.
constexpr const char* COS_TREE_FILE_ERROR = "COS_OBBS_Tree::LoadFile";

// Reads the capacity _key of a description: a negative one counts as none, one above _limit
// (what its room may cost, DES_CapacityLimit) is refused before anything is allocated for it.
s32 COD_ReadCapacity(DES_Section* _section, const char* _key, u32 _limit);

// Stops on a broken file: the text says what is wrong and ends with the file's name.
[[noreturn]] void COS_FatalTreeFile(const DES_Section* _section, const char* _what);
