// Vertex and index buffers of the GL device: GL buffer objects mapped for locks.
//
// A lock maps only the range asked for, write-only for write-only buffers: bytes outside it
// keep their contents, as in a Direct3D lock. Discard gives the buffer new storage (the
// driver keeps the old one for draws still in flight); no-overwrite maps without waiting,
// which is what ring-wise writes into a dynamic buffer rely on.
//
// A dynamic buffer's GL storage starts small and grows (doubling) as locks and draws reach
// further: the display's shared buffers are 168 MB, of which a frame uses kilobytes, and a
// driver that clears new storage (a software one does) would spend seconds on the rest before
// the first picture. A discard lock past the storage does not grow it: it writes into the
// buffer's shadow, memory that the system backs only where it is written, and the storage
// takes those bytes in when a draw or another lock reaches them. So locking a whole buffer
// with discard (as the display does once after building a scene) costs what it writes.
#include <sys/mman.h>

#include "dev_gl_local.h"

namespace
{
const u32 FIRST_DYNAMIC_STORAGE = 256 * 1024;
const u64 SHADOW_PAGE = 4096;

// Gives the pages wholly inside _begin .. _end of a shadow back to the system (they read as
// zeros afterwards).
void DropShadowPages(u8* _shadow, u64 _begin, u64 _end)
{
    const u64 first = (_begin + SHADOW_PAGE - 1) & ~(SHADOW_PAGE - 1);
    const u64 last = _end & ~(SHADOW_PAGE - 1);
    if (last > first)
        madvise(_shadow + first, (size_t)(last - first), MADV_DONTNEED);
}

void FreeShadow(u8** _shadow, u32 _length)
{
    if (*_shadow != nullptr)
        munmap(*_shadow, _length);
    *_shadow = nullptr;
}
}  // namespace

s32 DEV_GLDevice::CreateBuffer(u32 _length, u32 _usage, u32 _pool, u32 _index, DEV_Handle* _buffer)
{
    if (_buffer == nullptr)
        return DEV_ERR_INVALIDCALL;
    *_buffer = 0;
    if (!DEV_BufferFits(_length, _usage, _pool))
        return DEV_ERR_INVALIDCALL;
    std::unique_ptr<Buffer> buffer(new Buffer);
    buffer->length = _length;
    buffer->usage = _usage;
    buffer->pool = _pool;
    buffer->index = _index;
    buffer->storage = (_usage & DEV_USAGE_DYNAMIC) && _length > FIRST_DYNAMIC_STORAGE ? FIRST_DYNAMIC_STORAGE : _length;
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenBuffers(1, &buffer->name);
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer->name);
    glBufferData(GL_COPY_WRITE_BUFFER, (GLsizeiptr)buffer->storage, nullptr,
                 (_usage & DEV_USAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteBuffers(1, &buffer->name);
        return DEV_ERR_OUTOFVIDEOMEMORY;
    }
    const GLuint name = buffer->name;
    *_buffer = Insert(m_buffers, KIND_BUFFER, std::move(buffer));
    if (*_buffer == 0) {
        glDeleteBuffers(1, &name);
        return DEV_E_OUTOFMEMORY;
    }
    return DEV_OK;
}

DEV_GLDevice::Buffer* DEV_GLDevice::FindBuffer(DEV_Handle _buffer, u32 _index)
{
    Buffer* buffer = Find(m_buffers, KIND_BUFFER, _buffer);
    return buffer != nullptr && buffer->index == _index ? buffer : nullptr;
}

s32 DEV_GLDevice::LockBuffer(Buffer* _buffer, u32 _offset, u32 _size, u32 _flags, u8** _data)
{
    if (_data == nullptr)
        return DEV_ERR_INVALIDCALL;
    *_data = nullptr;
    if (_buffer == nullptr || _buffer->locked)
        return DEV_ERR_INVALIDCALL;
    const u64 size = _size == 0 ? (u64)_buffer->length - _offset : _size;
    if (_offset >= _buffer->length || (u64)_offset + size > _buffer->length || size == 0)
        return DEV_ERR_INVALIDCALL;
    GLbitfield access = GL_MAP_WRITE_BIT;
    if (!(_buffer->usage & DEV_USAGE_WRITEONLY))
        access |= GL_MAP_READ_BIT;
    // Discard and no-overwrite are promises about dynamic buffers only; Direct3D ignores them
    // on the others.
    const u32 discard = (_buffer->usage & DEV_USAGE_DYNAMIC) && (_flags & DEV_LOCK_DISCARD);
    if (discard)
        access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT;
    else if ((_buffer->usage & DEV_USAGE_DYNAMIC) && (_flags & DEV_LOCK_NOOVERWRITE))
        access |= GL_MAP_UNSYNCHRONIZED_BIT;
    const u64 end = (u64)_offset + size;
    if (discard && end > _buffer->storage && _buffer->shadow == nullptr) {
        void* shadow =
            mmap(nullptr, _buffer->length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        _buffer->shadow = shadow != MAP_FAILED ? (u8*)shadow : nullptr;
    }
    if (discard && end > _buffer->storage && _buffer->shadow != nullptr) {
        _buffer->locked = 1;
        _buffer->shadowLocked = 1;
        _buffer->lockOffset = _offset;
        _buffer->lockEnd = (u32)end;
        *_data = _buffer->shadow + _offset;
        return DEV_OK;
    }
    // A discard gives up the contents anyway, the shadow's too.
    if (ReserveBuffer(_buffer, end, !discard) != DEV_OK)
        return DEV_ERR_OUTOFVIDEOMEMORY;
    if (discard)
        _buffer->pending = 0;
    glBindBuffer(GL_COPY_WRITE_BUFFER, _buffer->name);
    void* data = glMapBufferRange(GL_COPY_WRITE_BUFFER, (GLintptr)_offset, (GLsizeiptr)size, access);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    if (data == nullptr)
        return DEV_ERR_OUTOFVIDEOMEMORY;
    _buffer->locked = 1;
    *_data = (u8*)data;
    return DEV_OK;
}

s32 DEV_GLDevice::UnlockBuffer(Buffer* _buffer)
{
    if (_buffer == nullptr || !_buffer->locked)
        return DEV_ERR_INVALIDCALL;
    if (_buffer->shadowLocked) {
        UnlockShadow(_buffer);
        return DEV_OK;
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, _buffer->name);
    glUnmapBuffer(GL_COPY_WRITE_BUFFER);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    _buffer->locked = 0;
    return DEV_OK;
}

void DEV_GLDevice::UnlockShadow(Buffer* _buffer)
{
    _buffer->locked = 0;
    _buffer->shadowLocked = 0;
    // Draws still in flight keep the old storage, as with a discard map.
    glBindBuffer(GL_COPY_WRITE_BUFFER, _buffer->name);
    glBufferData(GL_COPY_WRITE_BUFFER, (GLsizeiptr)_buffer->storage, nullptr, GL_DYNAMIC_DRAW);
    if (_buffer->lockOffset < _buffer->storage) {
        glBufferSubData(GL_COPY_WRITE_BUFFER, (GLintptr)_buffer->lockOffset,
                        (GLsizeiptr)(_buffer->storage - _buffer->lockOffset), _buffer->shadow + _buffer->lockOffset);
        // The shadow's bytes below the storage's end are never read again.
        DropShadowPages(_buffer->shadow, 0, _buffer->storage);
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    // The discard gave up whatever was waiting before.
    _buffer->pending = _buffer->lockEnd;
}

s32 DEV_GLDevice::ReserveBuffer(Buffer* _buffer, u64 _end, u32 _keep)
{
    if (_end <= _buffer->storage)
        return DEV_OK;
    const u64 before = _buffer->storage;
    u64 storage = _buffer->storage > 0 ? _buffer->storage : FIRST_DYNAMIC_STORAGE;
    while (storage < _end)
        storage *= 2;
    if (storage > _buffer->length)
        storage = _buffer->length;
    const GLenum usage = (_buffer->usage & DEV_USAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    while (glGetError() != GL_NO_ERROR) {
    }
    // The old contents wait in a scratch buffer while the storage is replaced.
    GLuint scratch = 0;
    if (_keep) {
        glGenBuffers(1, &scratch);
        glBindBuffer(GL_COPY_WRITE_BUFFER, scratch);
        glBufferData(GL_COPY_WRITE_BUFFER, (GLsizeiptr)_buffer->storage, nullptr, GL_STREAM_COPY);
        glBindBuffer(GL_COPY_READ_BUFFER, _buffer->name);
        glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, (GLsizeiptr)_buffer->storage);
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, _buffer->name);
    glBufferData(GL_COPY_WRITE_BUFFER, (GLsizeiptr)storage, nullptr, usage);
    if (_keep) {
        glBindBuffer(GL_COPY_READ_BUFFER, scratch);
        glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, (GLsizeiptr)_buffer->storage);
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
        glDeleteBuffers(1, &scratch);
    }
    // What discard locks wrote past the old end and the new storage now reaches.
    const u64 taken = _buffer->pending < storage ? _buffer->pending : storage;
    if (_keep && taken > before)
        glBufferSubData(GL_COPY_WRITE_BUFFER, (GLintptr)before, (GLsizeiptr)(taken - before), _buffer->shadow + before);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    if (glGetError() != GL_NO_ERROR)
        return DEV_ERR_OUTOFVIDEOMEMORY;
    _buffer->storage = (u32)storage;
    if (!_keep || _buffer->pending <= storage)
        _buffer->pending = 0;
    if (storage == _buffer->length)
        FreeShadow(&_buffer->shadow, _buffer->length);
    else if (_buffer->shadow != nullptr)
        DropShadowPages(_buffer->shadow, 0, storage);
    return DEV_OK;
}

void DEV_GLDevice::DestroyBuffer(Buffer* _buffer)
{
    if (_buffer->locked)
        UnlockBuffer(_buffer);
    if (m_glArrayBuffer == _buffer->name) {
        m_glArrayBuffer = 0;
        m_dirty |= DIRTY_STREAM;
    }
    if (m_glElementBuffer == _buffer->name) {
        m_glElementBuffer = 0;
        m_dirty |= DIRTY_INDICES;
    }
    glDeleteBuffers(1, &_buffer->name);
    _buffer->name = 0;
    FreeShadow(&_buffer->shadow, _buffer->length);
}

s32 DEV_GLDevice::CreateVertexBuffer(u32 _length, u32 _usage, u32 _pool, DEV_Handle* _buffer)
{
    return CreateBuffer(_length, _usage, _pool, 0, _buffer);
}

s32 DEV_GLDevice::LockVertexBuffer(DEV_Handle _buffer, u32 _offset, u32 _size, u32 _flags, u8** _data)
{
    return LockBuffer(FindBuffer(_buffer, 0), _offset, _size, _flags, _data);
}

s32 DEV_GLDevice::UnlockVertexBuffer(DEV_Handle _buffer) { return UnlockBuffer(FindBuffer(_buffer, 0)); }

void DEV_GLDevice::ReleaseVertexBuffer(DEV_Handle _buffer)
{
    Buffer* buffer = FindBuffer(_buffer, 0);
    if (buffer == nullptr)
        return;
    if (m_streamBuffer == _buffer)
        SetStreamSource(0, 0, 0);
    DestroyBuffer(buffer);
    Remove(m_buffers, KIND_BUFFER, _buffer);
}

s32 DEV_GLDevice::CreateIndexBuffer(u32 _length, u32 _usage, u32 _format, u32 _pool, DEV_Handle* _buffer)
{
    if (_format != DEV_FMT_INDEX16) {
        if (_buffer != nullptr)
            *_buffer = 0;
        return DEV_ERR_INVALIDCALL;
    }
    return CreateBuffer(_length, _usage, _pool, 1, _buffer);
}

s32 DEV_GLDevice::LockIndexBuffer(DEV_Handle _buffer, u32 _offset, u32 _size, u32 _flags, u8** _data)
{
    return LockBuffer(FindBuffer(_buffer, 1), _offset, _size, _flags, _data);
}

s32 DEV_GLDevice::UnlockIndexBuffer(DEV_Handle _buffer) { return UnlockBuffer(FindBuffer(_buffer, 1)); }

void DEV_GLDevice::ReleaseIndexBuffer(DEV_Handle _buffer)
{
    Buffer* buffer = FindBuffer(_buffer, 1);
    if (buffer == nullptr)
        return;
    if (m_indexBuffer == _buffer)
        SetIndices(0, 0);
    DestroyBuffer(buffer);
    Remove(m_buffers, KIND_BUFFER, _buffer);
}

s32 DEV_GLDevice::SetStreamSource(u32 _stream, DEV_Handle _buffer, u32 _stride)
{
    if (_stream != 0)
        return DEV_ERR_INVALIDCALL;
    if (_buffer != 0 && (FindBuffer(_buffer, 0) == nullptr || _stride < 40))
        return DEV_ERR_INVALIDCALL;
    if (_buffer != m_streamBuffer || _stride != m_streamStride)
        m_dirty |= DIRTY_STREAM;
    m_streamBuffer = _buffer;
    m_streamStride = _buffer != 0 ? _stride : 0;
    return DEV_OK;
}

s32 DEV_GLDevice::SetIndices(DEV_Handle _buffer, u32 _baseVertexIndex)
{
    if (_buffer != 0 && FindBuffer(_buffer, 1) == nullptr)
        return DEV_ERR_INVALIDCALL;
    if (_buffer != m_indexBuffer)
        m_dirty |= DIRTY_INDICES;
    m_indexBuffer = _buffer;
    m_baseVertex = _baseVertexIndex;
    return DEV_OK;
}
