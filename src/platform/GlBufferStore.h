#pragma once
// The OpenGL copies of the device's vertex and index buffers, and the stream buffers that
// user-memory draws go through.
//
// A device buffer is uploaded on its first draw and again only after an unlock that may have
// written it, so static model and terrain buffers stay on the card; a re-upload replaces the
// whole storage (orphaning), so a draw still queued with the old contents is not disturbed.
// User memory is appended to a stream buffer per target with glBufferSubData and the storage
// is orphaned only when the buffer is full, so small draws neither allocate nor wait.
//
// Threads: Forget may run on any thread (buffers die where their last reference goes);
// everything else runs on the thread that owns the context.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

struct GlFunctions;
class CGfxBuffer;

class CGlBufferStore {
public:
    explicit CGlBufferStore(GlFunctions& gl) : m_Gl(gl) {}
    CGlBufferStore(const CGlBufferStore&) = delete;
    CGlBufferStore& operator=(const CGlBufferStore&) = delete;

    // Binds the buffer's copy to the array (false) or element (true) target, uploading it
    // first when its contents changed.
    void Bind(CGfxBuffer* buffer, bool element);
    // Appends bytes of user memory to the stream of the target and binds it; the result is
    // the byte offset of the copy in the bound buffer.
    size_t Stream(const void* data, size_t bytes, bool element);
    // The dead buffer's copy is deleted at the next DeleteQueued.
    void Forget(CGfxBuffer* buffer);
    // True when copies were deleted (array pointers into them are gone).
    bool DeleteQueued();
    // Before the context goes.
    void Shutdown();

private:
    void BindName(bool element, uint32_t name);

    struct StreamBuffer {
        uint32_t name = 0;
        size_t size = 0;
        size_t cursor = 0;
    };

    GlFunctions& m_Gl;
    uint32_t m_Bound[2] = {0, 0};
    StreamBuffer m_Streams[2];
    std::mutex m_DeadLock;
    std::vector<uint32_t> m_Dead;
};
