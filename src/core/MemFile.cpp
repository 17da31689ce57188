/*
 * Serves file reads, writes and seeks from memory, with one position shared by all three. A set
 * m_View selects the read-only block; otherwise m_Own holds the data and grows on demand. Close
 * drops either and reports whether a write had failed.
 */
#include "core/MemFile.h"

#include <algorithm>
#include <cstring>

void CMemFile::Attach(const uint8_t* data, uint32_t size)
{
    // A null block leaves m_View null, so the file becomes an empty one that can be written.
    m_Own.clear();
    m_View = data;
    m_Size = data ? size : 0;
    m_Position = 0;
}

bool CMemFile::Open(const std::string&, uint32_t, int* errorOut)
{
    // A memory file has no name to open.
    if (errorOut)
        *errorOut = 0;
    return false;
}

uint32_t CMemFile::Read(void* buffer, uint32_t count)
{
    if (m_Position >= m_Size)
        return 0;
    const size_t n = std::min<size_t>(count, m_Size - m_Position);
    memcpy(buffer, GetData() + m_Position, n);
    m_Position += n;
    return static_cast<uint32_t>(n);
}

bool CMemFile::Write(const void* data, uint32_t count)
{
    if (m_View) {
        m_WriteError = true;
        return false;
    }
    if (count == 0)
        return true;
    const size_t endPos = m_Position + count;
    // Overwriting inside the data keeps the length: 4 bytes written at 8 of 10 give 12, at 2 they
    // leave 10.
    if (endPos > m_Own.size())
        m_Own.resize(endPos);
    memcpy(m_Own.data() + m_Position, data, count);
    m_Position = endPos;
    m_Size = std::max(m_Size, endPos);
    return true;
}

int64_t CMemFile::Seek(int64_t offset, int origin)
{
    int64_t base;
    switch (origin) {
    case begin: base = 0; break;
    case current: base = static_cast<int64_t>(m_Position); break;
    case end: base = static_cast<int64_t>(m_Size); break;
    default: return -1;
    }
    const int64_t target = base + offset;
    if (target < 0)
        return -1;
    // Beyond the end only a growing file may go; the gap reads as zeros once written.
    if (m_View && target > static_cast<int64_t>(m_Size))
        return -1;
    // The seek itself lengthens the file: from length 10, seeking to 15 makes it 15.
    if (!m_View && static_cast<size_t>(target) > m_Own.size()) {
        m_Own.resize(static_cast<size_t>(target));
        m_Size = m_Own.size();
    }
    m_Position = static_cast<size_t>(target);
    return target;
}

bool CMemFile::Close()
{
    m_View = nullptr;
    m_Own.clear();
    m_Size = 0;
    m_Position = 0;
    return !m_WriteError;
}
