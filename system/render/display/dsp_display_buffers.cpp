// Vertex and index buffers, their ids and locks, and the indexed draw.
#include "dsp_display.h"
#include "dsp_display_local.h"
#include "os_fatal.h"

#define DSP_SITE_BASE 3000

namespace
{

// Bytes per vertex, 40 by the static_assert on DSP_Vertex; every vertex offset and length below is
// a count times this, so 10 vertices from vertex 5 lock 400 bytes at offset 200.
const u32 s_vertexBytes = (u32)sizeof(DSP_Vertex);
// Index entries are 16-bit only (the create rejects every other entry type), so each index byte
// size is a count times 2.
const u32 s_indexBytes = 2;

// Maps lock type 0, 1, 2 to plain, discard and no-overwrite, each with the no-syslock flag added;
// the table is indexed unchecked, so callers must first bound _lockType to 0..2, as both Lock
// methods do.
u32 LockFlags(s32 _lockType)
{
    static const u32 s_flags[3] = {0, DEV_LOCK_DISCARD, DEV_LOCK_NOOVERWRITE};
    return s_flags[_lockType] | DEV_LOCK_NOSYSLOCK;
}

// 1 when first .. first + count lies within a buffer of _size elements.
u32 RangeInside(s64 _first, s64 _count, s64 _size) { return _first >= 0 && _count >= 0 && _first + _count <= _size; }

}  // namespace

// Static buffers are write-only in the managed pool; dynamic ones go in the default pool and are
// write-only only under hardware vertex processing. The length check admits counts from 1 to
// 107374182, the most whose 40-byte vertices still fit a u32 byte size.
void DSP_Display::CreateVertexBufferInSlot(s32 _slot, s32 _type, s32 _count, const char* _caption)
{
    (void)_caption;
    u32 usage = DEV_USAGE_WRITEONLY;
    u32 pool = DEV_POOL_MANAGED;
    if (_type == BUFFER_DYNAMIC) {
        usage = DEV_USAGE_DYNAMIC | (HasHardwareVertexProcessing() ? (u32)DEV_USAGE_WRITEONLY : 0u);
        pool = DEV_POOL_DEFAULT;
    }
    // A count that gives no buffer, or more bytes than a buffer can have, is the device's
    // refusal of the length.
    if (_count <= 0 || (u64)_count * s_vertexBytes > 0xFFFFFFFFu)
        DSP_CHECK(DEV_ERR_INVALIDCALL);
    DEV_Handle buffer = 0;
    // The slot records buffer, type and count only after the device has made the buffer; that
    // count is what every later lock and draw range is checked against.
    DSP_CHECK(m_device->CreateVertexBuffer((u32)_count * s_vertexBytes, usage, pool, &buffer));
    m_vertexBuffers[_slot].buffer = buffer;
    m_vertexBuffers[_slot].type = _type;
    m_vertexBuffers[_slot].count = _count;
}

// Entry type 1 (32-bit) and any other non-zero entry type are fatal before anything is made; pool
// and usage are chosen as for vertex buffers.
void DSP_Display::CreateIndexBufferInSlot(s32 _slot, s32 _type, s32 _entryType, s32 _count, const char* _caption)
{
    if (_entryType == 1)
        OS_Fatal(_caption, "32bit index buffers currently not supported");
    if (_entryType != 0)
        OS_Fatal(_caption, "illegal entrytype");
    u32 usage = DEV_USAGE_WRITEONLY;
    u32 pool = DEV_POOL_MANAGED;
    if (_type == BUFFER_DYNAMIC) {
        usage = DEV_USAGE_DYNAMIC | (HasHardwareVertexProcessing() ? (u32)DEV_USAGE_WRITEONLY : 0u);
        pool = DEV_POOL_DEFAULT;
    }
    if (_count <= 0 || (u64)_count * s_indexBytes > 0xFFFFFFFFu)
        DSP_CHECK(DEV_ERR_INVALIDCALL);
    DEV_Handle buffer = 0;
    // The size is the number of 16-bit entries times 2, so 300 entries make a 600-byte buffer.
    DSP_CHECK(m_device->CreateIndexBuffer((u32)_count * s_indexBytes, usage, DEV_FMT_INDEX16, pool, &buffer));
    m_indexBuffers[_slot].buffer = buffer;
    m_indexBuffers[_slot].type = _type;
    m_indexBuffers[_slot].entryType = _entryType;
    m_indexBuffers[_slot].count = _count;
}

// Releases every device buffer and leaves each slot empty with type BUFFER_EMPTY_MARKED, so no
// slot looks like a dynamic buffer awaiting re-creation and every id becomes free for the create
// searches.
void DSP_Display::ReleaseAllBuffers()
{
    for (VertexBufferSlot& slot : m_vertexBuffers) {
        if (slot.buffer != 0)
            m_device->ReleaseVertexBuffer(slot.buffer);
        slot = VertexBufferSlot();
        slot.type = BUFFER_EMPTY_MARKED;
    }
    for (IndexBufferSlot& slot : m_indexBuffers) {
        if (slot.buffer != 0)
            m_device->ReleaseIndexBuffer(slot.buffer);
        slot = IndexBufferSlot();
        slot.type = BUFFER_EMPTY_MARKED;
    }
}

// A slot is free when it holds no buffer and is not a dynamic buffer waiting to be created
// again after a device loss.
s32 DSP_Display::VertexBuffer_Create(s32* _id, s32 _type, s32 _count)
{
    const char* caption = "DSP_Display::VertexBuffer_Create()";
    DSP_RequireDevice(m_device, caption);
    // First-fit search: a slot is taken when it has no buffer and its type is not dynamic, so both
    // never-used slots (static, no buffer) and destroyed ones (BUFFER_EMPTY_MARKED) qualify; ids
    // are slot + 1, keeping 0 as none.
    s32 slot = 0;
    while (slot < DSP_NUM_VERTEXBUFFERS &&
           (m_vertexBuffers[slot].buffer != 0 || m_vertexBuffers[slot].type == BUFFER_DYNAMIC))
        ++slot;
    if (slot == DSP_NUM_VERTEXBUFFERS)
        OS_Fatal(caption, "overflow");
    // The type is checked after the search, so a full table reports overflow before a bad type.
    if (_type != BUFFER_STATIC && _type != BUFFER_DYNAMIC)
        OS_Fatal(caption, "illegal type");
    CreateVertexBufferInSlot(slot, _type, _count, caption);
    *_id = slot + 1;
    return 0;
}

s32 DSP_Display::VertexBuffer_Destroy(s32 _id)
{
    const char* caption = "DSP_Display::VertexBuffer_Destroy()";
    // Id 0 means none, and destroying it does nothing.
    if (_id == 0)
        return 0;
    if (_id < 1 || _id > DSP_NUM_VERTEXBUFFERS)
        OS_Fatal(caption, "ID is out of range");
    VertexBufferSlot& slot = m_vertexBuffers[_id - 1];
    // A dynamic buffer released while the window is inactive keeps its id until it is made again:
    // destroying it then (the resolution closed in the background) has only the slot to free.
    if (slot.buffer == 0 && slot.type != BUFFER_DYNAMIC)
        OS_Fatal(caption, "ID specified no valid vertexbuffer");
    // Unbinds stream 0 first: a later buffer can take the same id, and DrawVertexArray skips
    // SetStreamSource when the id equals m_boundVertexBuffer, so a kept binding would leave the
    // device pointed at the released buffer.
    if (m_boundVertexBuffer == _id) {
        m_device->SetStreamSource(0, 0, 0);
        m_boundVertexBuffer = 0;
    }
    if (slot.buffer != 0)
        m_device->ReleaseVertexBuffer(slot.buffer);
    // The freed slot is marked BUFFER_EMPTY_MARKED, which the create search treats as free.
    slot = VertexBufferSlot();
    slot.type = BUFFER_EMPTY_MARKED;
    return 0;
}

s32 DSP_Display::VertexBuffer_Lock(s32 _id, s32 _lockType, void** _data, s32 _first, s32 _count)
{
    const char* caption = "DSP_Display::VertexBuffer_Lock()";
    if (_id < 1 || _id > DSP_NUM_VERTEXBUFFERS)
        OS_Fatal(caption, "illegal ID");
    const VertexBufferSlot& slot = m_vertexBuffers[_id - 1];
    if (slot.buffer == 0)
        OS_Fatal(caption, "vb has not been created");
    // The lock type must be 0..2 before LockFlags indexes its table with it.
    if (_lockType < 0 || _lockType > 2)
        OS_Fatal(caption, "illegal lock type");
    *_data = nullptr;
    // RangeInside works in 64 bits, so first + count cannot wrap; once inside, both byte values
    // fit a u32 because a buffer holds at most 107374182 vertices. A 100-vertex buffer accepts
    // first 90, count 10, and refuses first 90, count 11.
    if (!RangeInside(_first, _count, slot.count))
        DSP_CHECK(DEV_ERR_INVALIDCALL);
    u8* data = nullptr;
    DSP_CHECK(m_device->LockVertexBuffer(slot.buffer, (u32)_first * s_vertexBytes, (u32)_count * s_vertexBytes,
                                         LockFlags(_lockType), &data));
    *_data = data;
    return 0;
}

s32 DSP_Display::VertexBuffer_Unlock(s32 _id)
{
    // The caption is the lock's, as it always was.
    const char* caption = "DSP_Display::VertexBuffer_Lock()";
    if (_id < 1 || _id > DSP_NUM_VERTEXBUFFERS)
        OS_Fatal(caption, "illegal vb ID");
    const VertexBufferSlot& slot = m_vertexBuffers[_id - 1];
    if (slot.buffer == 0)
        OS_Fatal(caption, "vb has not been created");
    // Nothing here tracks whether the buffer is locked; only a live buffer is required, and the
    // device's result goes through DSP_CHECK.
    DSP_CHECK(m_device->UnlockVertexBuffer(slot.buffer));
    return 0;
}

s32 DSP_Display::IndexBuffer_Create(s32* _id, s32 _type, s32 _entryType, s32 _count)
{
    const char* caption = "DSP_Display::IndexBuffer_Create()";
    DSP_RequireDevice(m_device, caption);
    s32 slot = 0;
    while (slot < DSP_NUM_INDEXBUFFERS &&
           (m_indexBuffers[slot].buffer != 0 || m_indexBuffers[slot].type == BUFFER_DYNAMIC))
        ++slot;
    if (slot == DSP_NUM_INDEXBUFFERS)
        OS_Fatal(caption, "overflow");
    if (_type != BUFFER_STATIC && _type != BUFFER_DYNAMIC)
        OS_Fatal(caption, "illegal type");
    CreateIndexBufferInSlot(slot, _type, _entryType, _count, caption);
    *_id = slot + 1;
    return 0;
}

s32 DSP_Display::IndexBuffer_Destroy(s32 _id)
{
    const char* caption = "DSP_Display::IndexBuffer_Destroy()";
    if (_id == 0)
        return 0;
    if (_id < 1 || _id > DSP_NUM_INDEXBUFFERS)
        OS_Fatal(caption, "ID is out of range");
    IndexBufferSlot& slot = m_indexBuffers[_id - 1];
    // As for vertex buffers: a released dynamic one still holds its id.
    if (slot.buffer == 0 && slot.type != BUFFER_DYNAMIC)
        OS_Fatal(caption, "ID specified no valid IndexBuffer");
    // Besides the id, the cached base vertex index is reset to 0; with the bound id at 0, the next
    // draw with any valid index buffer rebinds, so a reused id never keeps the released buffer
    // bound.
    if (m_boundIndexBuffer == _id) {
        m_device->SetIndices(0, 0);
        m_boundIndexBuffer = 0;
        m_boundBaseVertexIndex = 0;
    }
    if (slot.buffer != 0)
        m_device->ReleaseIndexBuffer(slot.buffer);
    slot = IndexBufferSlot();
    slot.type = BUFFER_EMPTY_MARKED;
    return 0;
}

s32 DSP_Display::IndexBuffer_Lock(s32 _id, s32 _lockType, void** _data, s32 _first, s32 _count)
{
    const char* caption = "DSP_Display::IndexBuffer_Lock()";
    if (_id < 1 || _id > DSP_NUM_INDEXBUFFERS)
        OS_Fatal(caption, "illegal ID");
    const IndexBufferSlot& slot = m_indexBuffers[_id - 1];
    if (slot.buffer == 0)
        OS_Fatal(caption, "ib has not been created");
    if (_lockType < 0 || _lockType > 2)
        OS_Fatal(caption, "illegal lock type");
    *_data = nullptr;
    // The same 16-bit range check; a 600-entry buffer locked at first 300, count 300 covers byte
    // offset 600 for 600 bytes.
    if (!RangeInside(_first, _count, slot.count))
        DSP_CHECK(DEV_ERR_INVALIDCALL);
    u8* data = nullptr;
    DSP_CHECK(m_device->LockIndexBuffer(slot.buffer, (u32)_first * s_indexBytes, (u32)_count * s_indexBytes,
                                        LockFlags(_lockType), &data));
    *_data = data;
    return 0;
}

s32 DSP_Display::IndexBuffer_Unlock(s32 _id)
{
    const char* caption = "DSP_Display::IndexBuffer_Lock()";
    if (_id < 1 || _id > DSP_NUM_INDEXBUFFERS)
        OS_Fatal(caption, "illegal ib ID");
    const IndexBufferSlot& slot = m_indexBuffers[_id - 1];
    if (slot.buffer == 0)
        OS_Fatal(caption, "ib has not been created");
    DSP_CHECK(m_device->UnlockIndexBuffer(slot.buffer));
    return 0;
}

// For each live buffer, eight lock/unlock passes over the whole buffer: dynamic ones with discard,
// writing the first and last byte so the memory is touched, static ones with plain locks and no
// writes. A 1000-vertex buffer is locked as 40000 bytes each pass.
s32 DSP_Display::VertexBuffer_TouchAll()
{
    for (const VertexBufferSlot& slot : m_vertexBuffers) {
        if (slot.buffer == 0)
            continue;
        const u32 bytes = (u32)slot.count * s_vertexBytes;
        for (s32 pass = 0; pass < 8; ++pass) {
            u8* data = nullptr;
            if (slot.type == BUFFER_DYNAMIC) {
                DSP_CHECK(m_device->LockVertexBuffer(slot.buffer, 0, bytes, DEV_LOCK_DISCARD, &data));
                data[0] = 0;
                data[bytes - 1] = 0;
            } else {
                DSP_CHECK(m_device->LockVertexBuffer(slot.buffer, 0, bytes, 0, &data));
            }
            DSP_CHECK(m_device->UnlockVertexBuffer(slot.buffer));
        }
    }
    return 0;
}

// The same eight passes over each live index buffer, at 2 bytes an entry.
s32 DSP_Display::IndexBuffer_TouchAll()
{
    for (const IndexBufferSlot& slot : m_indexBuffers) {
        if (slot.buffer == 0)
            continue;
        const u32 bytes = (u32)slot.count * s_indexBytes;
        for (s32 pass = 0; pass < 8; ++pass) {
            u8* data = nullptr;
            if (slot.type == BUFFER_DYNAMIC) {
                DSP_CHECK(m_device->LockIndexBuffer(slot.buffer, 0, bytes, DEV_LOCK_DISCARD, &data));
                data[0] = 0;
                data[bytes - 1] = 0;
            } else {
                DSP_CHECK(m_device->LockIndexBuffer(slot.buffer, 0, bytes, 0, &data));
            }
            DSP_CHECK(m_device->UnlockIndexBuffer(slot.buffer));
        }
    }
    return 0;
}

s32 DSP_Display::DrawVertexArray(s32 _mode, s32 _indexBuffer, s32 _startIndex, s32 _indexCount, s32 _vertexBuffer,
                                 s32 _baseVertexIndex, s32 _minIndex, s32 _vertexCount)
{
    const char* caption = "DSP_Display::DrawVertexArray()";
    DSP_RequireDevice(m_device, caption);
    // During the device-loss pause, or with no vertices or no indices, the call returns 0 before
    // the mode, ids or ranges are looked at, and counts nothing.
    if (DSP_DeviceLostPause || _vertexCount == 0 || _indexCount == 0)
        return 0;

    u32 type = 0;
    s32 primitives = 0;
    // Primitives follow from the index count: a list of 36 indices gives 12 triangles, a strip or
    // fan of 5 gives 3, a line list of 7 gives 3 (the odd index dropped), a line strip of 5 gives
    // 4.
    switch (_mode) {
    case 0:
        type = DEV_PT_TRIANGLELIST;
        primitives = _indexCount / 3;
        break;
    case 1:
        type = DEV_PT_TRIANGLESTRIP;
        primitives = _indexCount - 2;
        break;
    case 2:
        type = DEV_PT_TRIANGLEFAN;
        primitives = _indexCount - 2;
        break;
    case 3:
        type = DEV_PT_LINELIST;
        primitives = _indexCount / 2;
        break;
    case 4:
        type = DEV_PT_LINESTRIP;
        primitives = _indexCount - 1;
        break;
    default:
        OS_Fatal(caption, "illegal mode");
    }

    // The ranges must lie inside the buffers, so no draw reads past them.
    const u32 vertexValid =
        _vertexBuffer >= 1 && _vertexBuffer <= DSP_NUM_VERTEXBUFFERS && m_vertexBuffers[_vertexBuffer - 1].buffer != 0;
    const u32 indexValid =
        _indexBuffer >= 1 && _indexBuffer <= DSP_NUM_INDEXBUFFERS && m_indexBuffers[_indexBuffer - 1].buffer != 0;
    // Each buffer test short-circuits after its validity flag, so a slot's count is read only for
    // an id in range with a live buffer. A strip or fan of 1 index gives -1 primitives and is
    // refused. The vertex range starts at base + minIndex, so base 100, minIndex 4 and 50 vertices
    // need a buffer of at least 154.
    if (!vertexValid || !indexValid || primitives < 0 ||
        !RangeInside(_startIndex, _indexCount, m_indexBuffers[_indexBuffer - 1].count) || _baseVertexIndex < 0 ||
        !RangeInside((s64)_baseVertexIndex + _minIndex, _vertexCount, m_vertexBuffers[_vertexBuffer - 1].count) ||
        _minIndex < 0)
        DSP_CHECK(DEV_ERR_INVALIDCALL);

    // Only modes 0-2 add to the triangle counter; lines add nothing.
    if (_mode <= 2)
        m_frame.triangles += (u32)primitives;

    // Stream 0 and the indices are set only when the id (for indices, also the base vertex index)
    // differs from the cached one, and the frame counters count only these real binds.
    if (_vertexBuffer != m_boundVertexBuffer) {
        m_device->SetStreamSource(0, m_vertexBuffers[_vertexBuffer - 1].buffer, s_vertexBytes);
        m_boundVertexBuffer = _vertexBuffer;
        ++m_frame.streamBinds;
    }
    if (_indexBuffer != m_boundIndexBuffer || _baseVertexIndex != m_boundBaseVertexIndex) {
        m_device->SetIndices(m_indexBuffers[_indexBuffer - 1].buffer, (u32)_baseVertexIndex);
        m_boundIndexBuffer = _indexBuffer;
        m_boundBaseVertexIndex = _baseVertexIndex;
        ++m_frame.indexBufferBinds;
    }
    // Too few indices for one primitive (2 for a triangle list) still bind the buffers but draw
    // nothing, since primitives is 0.
    if (primitives > 0)
        m_device->DrawIndexedPrimitive(type, (u32)_minIndex, (u32)_vertexCount, (u32)_startIndex, (u32)primitives);
    return 0;
}
