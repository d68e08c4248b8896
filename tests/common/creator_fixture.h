// Creation records for the tests of the stream creators: the record a node's own replicator
// writes, the node the creator registered for a class makes of a record (looked up in the
// creator table, as a receiver looks it up), and the log lines a refusal leaves.
#pragma once

#include <string>

#include "nod_node.h"
#include "nod_replicator.h"
#include "rti_class.h"
#include "test_dir.h"
#include "tst_memorystream.h"

// The creation record that _node's replicator writes.
inline std::string TST_CreationRecordOf(NOD_Node* _node)
{
    TST_MemoryOutput out;
    _node->GetReplicator()->WriteCreationRecord(out);
    return out.Bytes();
}

// What the creator that the table holds for _className makes of the record in _in (the
// class's own index travels with it); null when the table holds none.
inline NOD_Node* TST_CreateFromRecord(const char* _className, IO_InputStream& _in, s32 _replica = 0)
{
    const RTI_ClassDefinition* definition = RTI_ClassDefinition::Find(_className);
    if (definition == nullptr)
        return nullptr;
    const RTI_ClassFunction creator = RTI_GetClassFunction((u32)definition->GetIndex());
    if (creator == nullptr)
        return nullptr;
    return (NOD_Node*)creator((u32)definition->GetIndex(), _replica, _in);
}

inline NOD_Node* TST_CreateFromRecord(const char* _className, const std::string& _bytes, s32 _replica = 0)
{
    TST_MemoryInput in(_bytes);
    return TST_CreateFromRecord(_className, in, _replica);
}

// The text of "log.txt" in _dir (empty when there is no log yet).
inline std::string TST_LogText(const TST_TempDir& _dir) { return _dir.Exists("log.txt") ? _dir.Read("log.txt") : ""; }
