#pragma once
// Splits an archive stream into tag and text tokens. Only "<", ">" and the zero byte mean
// anything; blanks and line breaks are ordinary text. The whole stream is read into one buffer
// first and the tokens are cut out of it in place (each ends in a zero written over its
// delimiter), because the element tree points into them: a savegame's tens of megabytes of
// text then cost one allocation instead of one copy per token. Each byte is looked at once: the
// scan for a token's end also notes an escape in it, and it runs inline in the parser's loop.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

class CFile;

namespace text_archive_detail {
// Bytes that end the scan of a tag or a text: its delimiter, the zero byte and the escape.
struct Stops {
    bool at[256] = {};
    constexpr explicit Stops(char delimiter)
    {
        at[static_cast<unsigned char>(delimiter)] = true;
        at[0] = true;
        at[0x1b] = true;
    }
};
inline constexpr Stops TAG_STOPS{'>'};
inline constexpr Stops TEXT_STOPS{'<'};
} // namespace text_archive_detail

class CTextArchiveReader {
public:
    // Bytes asked of the stream per read: at least the first, at most the second.
    static constexpr uint32_t MIN_READ = 1u << 16;
    static constexpr uint32_t MAX_READ = 1u << 24;
    // Longest token accepted; a longer one ends the input as damaged.
    static constexpr int TOKEN_MAX = 65535;

    // Why NextToken returned 0.
    enum class EStop {
        None,
        EndOfStream, // clean end before a token
        ZeroByte,    // a zero byte where a token would start
        EndInTag,    // the stream ends inside a tag
        EndInText,   // the stream ends inside a text (e.g. a final line break)
        EmptyTag,    // "<>"
        TooLong,     // a token longer than TOKEN_MAX
        TooLarge,    // more input than the byte limit
    };

    CTextArchiveReader() = default;
    CTextArchiveReader(const CTextArchiveReader&) = delete;
    CTextArchiveReader& operator=(const CTextArchiveReader&) = delete;

    // Binds a stream; what was read from an earlier one is dropped (tokens handed out before
    // become invalid).
    void Attach(CFile* stream);
    // Input beyond this many bytes ends the tokens with TooLarge before the first one.
    void SetByteLimit(uint64_t limit) { m_ByteLimit = limit; }
    // Length of the next token (token points at it, zero-terminated, writable, valid as long
    // as the reader and its stream binding); 0 when there is none, and GetStop tells why.
    // escaped tells whether the token holds the escape byte.
    int NextToken(char*& token, bool& isTag, bool& escaped);
    int NextToken(char*& token, bool& isTag)
    {
        bool escaped;
        return NextToken(token, isTag, escaped);
    }
    EStop GetStop() const { return m_Stop; }
    // Bytes the stream delivered (at most the byte limit plus one read).
    uint64_t GetBytesRead() const { return m_Size; }

    static constexpr char ESCAPE = '\x1b';

private:
    // Reads the whole stream into m_Data; false when it holds more than the byte limit.
    bool ReadAll();
    // Before the first token: reads the stream; false when no token can come.
    bool Prepare();


    CFile* m_Stream = nullptr;
    bool m_Read = false;
    uint64_t m_ByteLimit = UINT64_MAX;
    struct FreeDelete {
        void operator()(char* data) const { std::free(data); }
    };
    // The stream's bytes and a zero after them.
    std::unique_ptr<char, FreeDelete> m_Data;
    size_t m_Size = 0;
    size_t m_Pos = 0;
    // The "<" that ended a text was overwritten by that text's end: the next token is a tag.
    bool m_TagPending = false;
    EStop m_Stop = EStop::None;
};

inline int CTextArchiveReader::NextToken(char*& token, bool& isTag, bool& escaped)
{
    token = nullptr;
    escaped = false;
    if ((!m_Read || m_Stop == EStop::TooLarge) && !Prepare())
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
    // The token runs to its delimiter: ">" or zero in a tag, "<" or zero in a text. The data
    // ends in a zero byte, so the scan stops at its end as well.
    const bool* const stops = isTag ? text_archive_detail::TAG_STOPS.at : text_archive_detail::TEXT_STOPS.at;
    char* p = data + start;
    for (;;) {
        while (!stops[static_cast<unsigned char>(*p)])
            ++p;
        if (*p != ESCAPE)
            break;
        escaped = true;
        ++p;
    }
    const size_t pos = static_cast<size_t>(p - data);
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
    m_TagPending = !isTag && *p == '<';
    *p = '\0';
    m_Pos = pos + 1;
    token = data + start;
    m_Stop = EStop::None;
    return static_cast<int>(length);
}
