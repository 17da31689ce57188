#include "core/TextArchiveReader.h"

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
    m_Size = m_Pos = m_NextZero = 0;
    m_TagPending = false;
    m_Stop = EStop::None;
}

bool CTextArchiveReader::ReadAll()
{
    m_Read = true;
    if (!m_Stream)
        return true;
    // A plain stream knows its length; a compressed one gives at least a lower bound. The
    // buffer grows with realloc, which moves large blocks without copying them.
    const int64_t hint = m_Stream->GetLength();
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

int CTextArchiveReader::NextToken(char*& token, bool& isTag)
{
    token = nullptr;
    if (!m_Read && !ReadAll()) {
        m_Stop = EStop::TooLarge;
        return 0;
    }
    if (m_Stop == EStop::TooLarge)
        return 0;
    char* const data = m_Data.get();
    const size_t end = m_Size;
    size_t start;
    if (m_TagPending) {
        m_TagPending = false;
        isTag = true;
        start = m_Pos;
    } else {
        if (m_Pos >= end) {
            m_Stop = EStop::EndOfStream;
            return 0;
        }
        if (data[m_Pos] == '\0') {
            m_Stop = EStop::ZeroByte;
            return 0;
        }
        isTag = data[m_Pos] == '<';
        // A tag's text starts after its "<"; a text starts with its first byte.
        start = isTag ? m_Pos + 1 : m_Pos;
    }
    // The token runs to its delimiter: ">" or zero in a tag, "<" or zero in a text. Zero bytes
    // are rare, so the next one is searched once and then the delimiter only up to it (one
    // memchr each instead of a two-character strcspn per token). The text ends in a zero byte,
    // so the search stops at the end of the data as well.
    const char close = isTag ? '>' : '<';
    if (m_NextZero <= start)
        m_NextZero = static_cast<size_t>(static_cast<const char*>(std::memchr(data + start, '\0', end + 1 - start)) - data);
    const void* hit = std::memchr(data + start, close, m_NextZero - start);
    const size_t pos = hit ? static_cast<size_t>(static_cast<const char*>(hit) - data) : m_NextZero;
    const size_t length = pos - start;
    if (length > static_cast<size_t>(TOKEN_MAX)) {
        m_Stop = EStop::TooLong;
        return 0;
    }
    if (pos == end) {
        m_Stop = isTag ? EStop::EndInTag : EStop::EndInText;
        return 0;
    }
    if (isTag && length == 0) {
        m_Stop = EStop::EmptyTag;
        return 0;
    }
    // A "<" ending a text begins the next token, which is therefore a tag.
    m_TagPending = !isTag && data[pos] == '<';
    data[pos] = '\0';
    m_Pos = pos + 1;
    token = data + start;
    m_Stop = EStop::None;
    return static_cast<int>(length);
}
