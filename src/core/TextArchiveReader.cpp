#include "core/TextArchiveReader.h"

#include "core/CompressedFile.h"
#include "core/File.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

void CTextArchiveReader::Attach(CFile* stream)
{
    m_Stream = stream;
    m_Read = false;
    m_Data.reset();
    m_Size = m_Pos = 0;
    m_TagPending = false;
    m_Stop = EStop::None;
}

bool CTextArchiveReader::ReadAll()
{
    m_Read = true;
    if (!m_Stream)
        return true;
    // A plain stream knows its length, and a compressed one names its plain length in its
    // header: read whole, the text needs no larger buffer. Any other gives at least a lower
    // bound, and the buffer grows with realloc, which moves large blocks without copying them.
    int64_t hint = m_Stream->GetLength();
    if (const auto* compressed = dynamic_cast<const CCompressedFile*>(m_Stream); compressed && compressed->IsCompressed())
        hint = compressed->GetDataLength();
    size_t capacity = static_cast<size_t>(std::clamp<int64_t>(hint, 0, static_cast<int64_t>(std::min<uint64_t>(m_ByteLimit, uint64_t{1} << 28)))) + MIN_READ + 1;
    m_Data.reset(static_cast<char*>(std::malloc(capacity)));
    if (!m_Data)
        throw std::bad_alloc();
    for (;;) {
        if (capacity - 1 - m_Size < MIN_READ) {
            capacity *= 2;
            char* grown = static_cast<char*>(std::realloc(m_Data.get(), capacity));
            if (!grown)
                throw std::bad_alloc();
            m_Data.release();
            m_Data.reset(grown);
        }
        // One byte beyond the limit is enough to know the stream is too large.
        const uint64_t room = m_Size < m_ByteLimit ? m_ByteLimit - m_Size : 0;
        const uint64_t allowed = std::min<uint64_t>(room, UINT64_MAX - 1) + 1;
        const auto ask = static_cast<uint32_t>(std::min<uint64_t>({capacity - 1 - m_Size, MAX_READ, allowed}));
        const uint32_t got = std::min(m_Stream->Read(m_Data.get() + m_Size, ask), ask);
        if (got == 0)
            break;
        m_Size += got;
        if (m_Size > m_ByteLimit)
            return false;
    }
    m_Data.get()[m_Size] = '\0';
    return true;
}

bool CTextArchiveReader::Prepare()
{
    if (!m_Read && !ReadAll())
        m_Stop = EStop::TooLarge;
    return m_Stop != EStop::TooLarge;
}
