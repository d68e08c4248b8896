/*
 * Keeps one side's load records in pool storage as constructed RPL_LoadRecord objects, together
 * with the process-wide host pointer. AddLoadRecord grows the storage by copy-constructing each
 * record into new memory and destroying the old one. The destructor destroys each record before it
 * frees the storage. SetCurrent and the destructor keep the motion tracks' track context matched
 * to the current host.
 */
#include "rpl_replicationhost.h"

#include <new>

#include "mem_alloc.h"
#include "os_fatal.h"
#include "rpl_trackcontext.h"

RPL_ReplicationHost* RPL_ReplicationHost::s_current = nullptr;

RPL_ReplicationHost::RPL_ReplicationHost(RPL_ReplicationSpace* _space, u32 _replicaSide)
    : m_space(_space), m_replicaSide(_replicaSide)
{
}

RPL_ReplicationHost::~RPL_ReplicationHost()
{
    for (u32 i = 0; i < m_count; ++i)
        m_records[i].~RPL_LoadRecord();
    MEM_Free(m_records);
    // Without this, the pointer and the track context would still name this host after it is gone.
    if (s_current == this)
        SetCurrent(nullptr);
}

void RPL_ReplicationHost::SetCurrent(RPL_ReplicationHost* _host)
{
    s_current = _host;
    RPL_SetTrackContext(_host != nullptr ? _host->m_trackContext : nullptr);
}

s32 RPL_ReplicationHost::AddLoadRecord(u32 _classIndex, const char* _fileName, const char* _nodeName)
{
    if (m_replicaSide != 0)
        return -1;
    if (m_count == m_capacity) {
        // The smallest power of two that is at least 4 and holds one more; the records are
        // copied over and the old ones destroyed.
        u64 capacity = 4;
        while (capacity < (u64)m_count + 1)
            capacity <<= 1;
        // Keeps capacity times the record size below 2^31, so the u32 size passed to the allocator
        // cannot wrap.
        if (capacity > 0x7FFFFFFFu / sizeof(RPL_LoadRecord))
            MEM_FatalRefused(capacity * sizeof(RPL_LoadRecord), "RPL_ReplicationHost::AddLoadRecord()",
                             "out of memory");
        RPL_LoadRecord* records = (RPL_LoadRecord*)MEM_AllocOrDie((u32)(capacity * sizeof(RPL_LoadRecord)),
                                                                  "RPL_ReplicationHost::AddLoadRecord()");
        for (u32 i = 0; i < m_count; ++i) {
            // Records hold MOS_String members, so they are copy-constructed rather than moved as
            // bytes the way RPL_Array does.
            new (&records[i]) RPL_LoadRecord(m_records[i]);
            m_records[i].~RPL_LoadRecord();
        }
        MEM_Free(m_records);
        m_records = records;
        m_capacity = (u32)capacity;
    }
    // The slot is raw pool memory and needs placement construction before its fields are assigned.
    RPL_LoadRecord* record = new (&m_records[m_count]) RPL_LoadRecord();
    record->classIndex = _classIndex;
    record->fileName = MOS_String(_fileName);
    record->nodeName = MOS_String(_nodeName);
    return (s32)m_count++;
}

const RPL_LoadRecord* RPL_ReplicationHost::GetLoadRecord(s32 _index) const
{
    if (_index < 0 || (u32)_index >= m_count)
        return nullptr;
    return &m_records[_index];
}
