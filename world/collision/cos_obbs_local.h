// What the collision loaders share: the count and capacity checks and the report of a broken
// tree file.
#pragma once

#include "os_types.h"

class DES_Section;

// The caption of every refusal of a broken collision-tree file, the mesh part included: the
// mesh is only ever read as part of a tree.
constexpr const char* COS_TREE_FILE_ERROR = "COS_OBBS_Tree::LoadFile";

// Vertices a mesh may have: its triangles name their corners by u16.
constexpr u32 COS_MAX_VERTICES = 65536;
// Triangles, list entries and tree nodes: far more than any collision mesh has.
constexpr u32 COS_MAX_ITEMS = 1u << 20;
// Contacts, shot hits and obstacles kept per description: far more than any scene makes.
constexpr u32 COD_MAX_CAPACITY = 65536;

// Reads the integer count _key (a missing key is fatal in the getter) and refuses a negative
// count, one above _limit, or one whose items _stem0, _stem1, ... (sections when _sections is
// 1, else entries) the file does not hold, before anything is allocated for it.
s32 COS_ReadCount(DES_Section* _section, const char* _key, const char* _stem, u32 _sections, u32 _limit);

// Reads the capacity _key of a description: a negative one counts as none, one above
// COD_MAX_CAPACITY is refused before anything is allocated for it.
s32 COD_ReadCapacity(DES_Section* _section, const char* _key);

// Stops on a broken file: the text says what is wrong and ends with the file's name.
[[noreturn]] void COS_FatalTreeFile(const DES_Section* _section, const char* _what);
