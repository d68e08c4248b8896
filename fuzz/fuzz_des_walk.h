// Touches every section name, key and value of an accepted description tree, so the fuzzers
// see any read outside the block; a float that is not finite (which no text may give, and no
// image may hold) stops the fuzzer.
#pragma once

#include <cstring>
#include <vector>

#include "des_tree.h"

inline u32 FUZZ_WalkDesTree(const DES_Tree* _tree)
{
    u32 sum = 0;
    std::vector<u32> pending;
    for (u32 s = _tree->root; s != DES_NONE; s = DES_Node::SectionNext(_tree, s))
        pending.push_back(s);
    while (!pending.empty()) {
        const u32 section = pending.back();
        pending.pop_back();
        sum += (u32)strlen(DES_Node::SectionName(_tree, section));
        for (u32 e = DES_Node::SectionFirstEntry(_tree, section); e != DES_NONE; e = DES_Node::EntryNext(_tree, e)) {
            const u8 type = DES_Node::EntryType(_tree, e);
            const u8* value = DES_Node::EntryValue(_tree, e);
            const u32 size = DES_Node::EntryValueSize(_tree, e);
            sum += (u32)strlen(DES_Node::EntryKey(_tree, e)) + type;
            for (u32 i = 0; i < size; ++i)
                sum += value[i];
            if (type == DES_TYPE_STRING)
                sum += (u32)strlen((const char*)value);
            if (type == DES_TYPE_FLOAT || type == DES_TYPE_VECTOR3 || type == DES_TYPE_VECTOR2) {
                for (u32 i = 0; i + 4 <= size; i += 4) {
                    if ((OS_ReadU32LE(value + i) & 0x7F800000u) == 0x7F800000u)
                        __builtin_trap();
                }
            }
        }
        for (u32 s = DES_Node::SectionFirstSub(_tree, section); s != DES_NONE; s = DES_Node::SectionNext(_tree, s))
            pending.push_back(s);
    }
    return sum;
}
