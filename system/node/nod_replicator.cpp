// Node replicators and their s32 property.
#include "nod_replicator.h"

#include <cstring>

#include "nod_creationrecord.h"
#include "nod_message.h"
#include "nod_node.h"
#include "rpl_string.h"
#include "sim_name.h"

namespace
{

// Filled by NOD_SetLoadRecordFileName. It stays null until a replication host installs its lookup.
NOD_LoadRecordFileName s_loadRecordFileName = nullptr;

// Never answers null, so WriteText can take the length of the result. A node without a load record
// (index -1), a missing hook and a hook answering null all give the empty string.
const char* LoadRecordFileName(s32 _index)
{
    if (_index < 0 || s_loadRecordFileName == nullptr)
        return "";
    const char* name = s_loadRecordFileName(_index);
    return name != nullptr ? name : "";
}

void SendEnterSimulation(NOD_Node* _node)
{
    // ProcessMessage takes ownership of the new message, and the caller owns the reply, so the
    // reply is deleted here at once.
    if (_node != nullptr)
        delete _node->ProcessMessage(NOD_Node_EnterSimulation::Create());
}

void WriteText(IO_OutputStream& _stream, const char* _text)
{
    RPL_WriteString(_stream, _text, (u32)std::strlen(_text));
}

}  // namespace

void NOD_SetLoadRecordFileName(NOD_LoadRecordFileName _lookup) { s_loadRecordFileName = _lookup; }

// The record and context are not consulted: only the flag that Take sets and Write clears decides.
u32 NOD_ReplicatedProperty::IsChanged(const RPL_ObjectRecord&, void*) { return m_changed; }

void NOD_ReplicatedProperty::Write(IO_OutputStream& _stream, void*)
{
    ClearChanged();
    _stream.WriteS32(m_value);
}

void NOD_ReplicatedProperty::Read(IO_InputStream& _stream, s32, s32)
{
    s32 arrived = 0;
    _stream.ReadS32(arrived);
    // A short or failed read keeps the held value and leaves the pending flag as it was.
    if (_stream.IsEOF() != 0 || _stream.HasError() != 0)
        return;
    m_value = arrived;
    SetPending();
}

void NOD_ReplicatedProperty::Take(s32 _value)
{
    m_value = _value;
    m_changed = 1;
    m_pending = 0;
}

NOD_Replicator::NOD_Replicator() : RPL_ReplicatedObject(0) {}

NOD_Replicator::~NOD_Replicator() = default;

void NOD_Replicator::StartAll()
{
    if (m_node != nullptr)
        m_node->SetFlags(m_node->GetFlags() | NOD_Node::FLAG_REPLICATED);
    RPL_ReplicatedObject::StartAll();
}

void NOD_Replicator::StopAll()
{
    if (m_node != nullptr)
        m_node->SetFlags(m_node->GetFlags() & ~(u32)NOD_Node::FLAG_REPLICATED);
    RPL_ReplicatedObject::StopAll();
}

void NOD_Replicator::StartReplica(s32 _existed)
{
    // A nonzero _existed means the node was already in place, so it is not sent a second
    // EnterSimulation.
    if (_existed == 0)
        SendEnterSimulation(m_node);
}

void NOD_Replicator::StartLocal(s32) { SendEnterSimulation(m_node); }

u32 NOD_Replicator::GetClassIndex() const
{
    if (m_node == nullptr)
        return RPL_ReplicatedObject::NONE32;
    return (u32)m_node->GetClassDefinition()->GetIndex();
}

void NOD_Replicator::WriteCreationRecord(IO_OutputStream& _stream) { WriteNodeRecord(_stream); }

void NOD_Replicator::WriteNodeRecord(IO_OutputStream& _stream)
{
    // Zero-filled so that a node without a father writes an empty path string.
    char path[SIM_Path::STRING_BYTES] = {};
    const char* file = "";
    const char* name = "";
    if (m_node != nullptr) {
        file = LoadRecordFileName(m_node->GetLoadRecord());
        if (m_node->GetFather() != nullptr)
            m_node->GetFather()->GetPath().GetString(path, sizeof(path));
        name = m_node->GetName().GetName();
    }
    // The three strings go out in a fixed order (file, father's path, name), and that order is the
    // record's layout.
    WriteText(_stream, file);
    WriteText(_stream, path);
    WriteText(_stream, name);
}

void NOD_Replicator::BindNode(NOD_Node* _node) { m_node = _node; }

RTI_Class* NOD_Replicator::CreateFromStream(u32 _classIndex, s32 _replica, IO_InputStream& _stream)
{
    NOD_CreationRecord record;
    // A refused record gives null without calling Make.
    if (!record.Read(_stream, "NOD_Replicator::CreateFromStream()"))
        return nullptr;
    return record.Make(_classIndex, _replica);
}
