/*
 * Gives each device buffer a GL buffer on first use and refreshes it when its version number has
 * moved on. Both draw paths bind through BindName, whose cached names must match the context's
 * real bindings. Names of dead buffers wait in a locked list until DeleteQueued removes them.
 */
#include "platform/GlBufferStore.h"

#include "platform/GfxDeviceBase.h"
#include "platform/GlFunctions.h"

namespace {

constexpr size_t kFirstStreamBytes = size_t(4) << 20;
// Offsets of streamed data stay aligned for every vertex element and index size.
constexpr size_t kStreamAlignment = 64;

GLenum GlBufferTarget(bool element) { return element ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER; }

}  // namespace

void CGlBufferStore::BindName(bool element, uint32_t name)
{
    if (m_Bound[element] == name) return;
    m_Gl.BindBuffer(GlBufferTarget(element), name);
    m_Bound[element] = name;
}

void CGlBufferStore::Bind(CGfxBuffer* buffer, bool element)
{
    GLuint name = GLuint(reinterpret_cast<uintptr_t>(buffer->m_Backend));
    if (!name) {
        m_Gl.GenBuffers(1, &name);
        buffer->m_Backend = reinterpret_cast<void*>(uintptr_t(name));
    }
    BindName(element, name);
    // Read before the data is uploaded, so a later version change is still seen as new at the next
    // Bind.
    const uint32_t version = buffer->m_Version.load();
    if (buffer->m_UploadedVersion == version) return;
    // A buffer uploaded before has proved that it changes, so it gets the dynamic hint from then
    // on.
    const bool dynamic = (buffer->m_Desc.Usage & D3DUSAGE_DYNAMIC) != 0 || buffer->m_UploadedVersion != 0;
    m_Gl.BufferData(GlBufferTarget(element), GLsizeiptr(buffer->m_Data.size()), buffer->m_Data.data(),
                    dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    buffer->m_UploadedVersion = version;
}

size_t CGlBufferStore::Stream(const void* data, size_t bytes, bool element)
{
    StreamBuffer& s = m_Streams[element];
    const GLenum target = GlBufferTarget(element);
    if (!s.name) m_Gl.GenBuffers(1, &s.name);
    BindName(element, s.name);
    if (s.size < bytes || s.cursor + bytes > s.size) {
        // Full: fresh storage; draws already made keep the old one.
        while (s.size < bytes) s.size = s.size ? s.size * 2 : kFirstStreamBytes;
        m_Gl.BufferData(target, GLsizeiptr(s.size), nullptr, GL_STREAM_DRAW);
        s.cursor = 0;
    }
    const size_t offset = s.cursor;
    m_Gl.BufferSubData(target, GLintptr(offset), GLsizeiptr(bytes), data);
    // Rounds up to the next multiple of 64: 100 bytes at offset 0 put the cursor at 128.
    s.cursor = (offset + bytes + kStreamAlignment - 1) / kStreamAlignment * kStreamAlignment;
    return offset;
}

void CGlBufferStore::Forget(CGfxBuffer* buffer)
{
    if (!buffer->m_Backend) return;
    std::lock_guard<std::mutex> lock(m_DeadLock);
    m_Dead.push_back(uint32_t(reinterpret_cast<uintptr_t>(buffer->m_Backend)));
    buffer->m_Backend = nullptr;
}

bool CGlBufferStore::DeleteQueued()
{
    std::vector<uint32_t> dead;
    {
        std::lock_guard<std::mutex> lock(m_DeadLock);
        if (m_Dead.empty()) return false;
        // Taking the list by swap keeps the lock short, and the GL call runs outside it.
        dead.swap(m_Dead);
    }
    // Deleting a bound buffer unbinds it.
    for (uint32_t name : dead)
        for (uint32_t& bound : m_Bound)
            if (bound == name) bound = 0;
    m_Gl.DeleteBuffers(GLsizei(dead.size()), dead.data());
    return true;
}

void CGlBufferStore::Shutdown()
{
    // Runs first, while the context can still delete the queued names.
    DeleteQueued();
    for (StreamBuffer& s : m_Streams)
        if (s.name) m_Gl.DeleteBuffers(1, &s.name), s = StreamBuffer();
    m_Bound[0] = m_Bound[1] = 0;
}
