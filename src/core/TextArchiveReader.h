#pragma once
// Splits an archive stream into tag and text tokens. Only "<", ">" and the zero byte mean
// anything; blanks and line breaks are ordinary text. The whole stream is read into one buffer
// first and the tokens are cut out of it in place (each ends in a zero written over its
// delimiter), because the element tree points into them: a savegame's tens of megabytes of
// text then cost one allocation instead of one copy per token. Each byte is looked at once: the
// scan for a token's end also notes an escape in it, and it runs inline in the parser's loop.
// A large compressed stream (a savegame) is inflated on a thread of its own into that buffer
// while the tokens are cut from the part that is already there.
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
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
    // Zero bytes after the data's final zero: the scan reads 16 bytes at a time.
    static constexpr size_t SCAN_PAD = 16;
    // Compressed streams of at least this many plain bytes are inflated on a thread of their
    // own, in pieces of STREAM_PIECE bytes.
    static constexpr uint64_t STREAM_MIN = uint64_t{1} << 20;
    static constexpr uint32_t STREAM_PIECE = 1u << 18;
    // Bytes that must be there from a token's first byte on before it is cut: the longest
    // token, its delimiter and what the scan reads beyond.
    static constexpr size_t STREAM_MARGIN = TOKEN_MAX + 2 + SCAN_PAD;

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

    // Where the next token starts. The parser holds it in a local of its loop, so that the
    // tokens (three an element, millions in a savegame) are cut without a store to the reader.
    struct Cursor {
        char* pos = nullptr;
        char* end = nullptr; // the final zero
        // Tokens from before here are there whole; past it NextToken waits for the stream.
        char* ready = nullptr;
        // The "<" that ended a text was overwritten by that text's end: the next token is a tag.
        bool tagPending = false;
    };

    CTextArchiveReader() = default;
    ~CTextArchiveReader() { Finish(); }
    CTextArchiveReader(const CTextArchiveReader&) = delete;
    CTextArchiveReader& operator=(const CTextArchiveReader&) = delete;

    // Binds a stream; what was read from an earlier one is dropped (tokens handed out before
    // become invalid).
    void Attach(CFile* stream);
    // Input beyond this many bytes ends the tokens with TooLarge before the first one.
    void SetByteLimit(uint64_t limit) { m_ByteLimit = limit; }
    // Reads the whole stream and returns the cursor at its start; at the end at once (stop
    // TooLarge) when the stream holds more than the byte limit.
    Cursor Start();
    // Length of the next token (token points at it, zero-terminated, writable, valid as long
    // as the reader and its stream binding); 0 when there is none, and GetStop tells why.
    // escaped tells whether the token holds the escape byte. A closing tag's name is not cut
    // out: token then points at its "/" and only token[0] is meaningful.
    int NextToken(Cursor& cursor, char*& token, bool& isTag, bool& escaped);
    // The common end of an element, "text</>" right after its opening tag: both tokens taken at
    // once, text cut in place (escaped as in NextToken). False, with nothing taken, for
    // anything else (no text, children, the end of what is there yet, damage).
    bool TakeTextAndClose(Cursor& cursor, char*& text, bool& escaped);
    // Waits until the stream is read to its end (also after the parse stopped early), so that
    // its state tells whether it was sound; the stream is the caller's again.
    void Finish();
    EStop GetStop() const { return m_Stop; }
    // Bytes the stream delivered (at most the byte limit plus one read).
    uint64_t GetBytesRead() const { return m_Size; }

    static constexpr char ESCAPE = '\x1b';

private:
    // Reads the whole stream into m_Data; false when it holds more than the byte limit.
    bool ReadAll();
    // Reads a compressed stream of length plain bytes into m_Data, on a thread when one
    // starts; the cursor then waits in Refill for what it needs.
    void StartStream(size_t length);
    // The thread's work: the stream into m_Data up to length bytes, and the end checked.
    void Feed(size_t length);
    // Waits until the token at cursor.pos is there whole, or the stream has ended.
    void Refill(Cursor& cursor);
    void JoinFeeder();
    // The first byte from p on that is delimiter or zero; escaped is set when an escape byte
    // comes before it. The data ends in a zero byte, so the scan stops at its end as well.
    static char* Scan(char* p, char delimiter, bool& escaped);

    CFile* m_Stream = nullptr;
    uint64_t m_ByteLimit = UINT64_MAX;
    struct FreeDelete {
        void operator()(char* data) const { std::free(data); }
    };
    // The stream's bytes, a zero after them and SCAN_PAD zeros more.
    std::unique_ptr<char, FreeDelete> m_Data;
    size_t m_Size = 0;
    EStop m_Stop = EStop::None;

    std::thread m_Feeder;
    std::mutex m_FeedMutex;
    std::condition_variable m_FeedMore;
    // Under m_FeedMutex while the thread runs: bytes inflated so far, and whether it is done.
    size_t m_Available = 0;
    bool m_FeedDone = true;
    std::exception_ptr m_FeedError;
    // The parser's side: the stream is still coming, and how long it will be.
    bool m_Streaming = false;
    size_t m_Expected = 0;
};

inline char* CTextArchiveReader::Scan(char* p, char delimiter, bool& escaped)
{
    // A token longer than TOKEN_MAX is damage however it ends: the scan stops past the limit.
    const char* const first = p;
#if defined(__SSE2__)
    // Sixteen bytes a step: tokens are mostly short names and numbers, which one step covers.
    const __m128i stop = _mm_set1_epi8(delimiter);
    const __m128i escape = _mm_set1_epi8(ESCAPE);
    const __m128i zero = _mm_setzero_si128();
    for (;;) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto ends = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, stop), _mm_cmpeq_epi8(bytes, zero))));
        const auto escapes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, escape)));
        if (ends) {
            if (escapes & ((ends & (0u - ends)) - 1))
                escaped = true;
            return p + __builtin_ctz(ends);
        }
        if (escapes)
            escaped = true;
        p += 16;
        if (p - first > TOKEN_MAX)
            return p;
    }
#else
    const bool* const stops = delimiter == '>' ? text_archive_detail::TAG_STOPS.at : text_archive_detail::TEXT_STOPS.at;
    for (;;) {
        while (!stops[static_cast<unsigned char>(*p)] && p - first <= TOKEN_MAX)
            ++p;
        if (*p != ESCAPE || p - first > TOKEN_MAX)
            return p;
        escaped = true;
        ++p;
    }
#endif
}

inline int CTextArchiveReader::NextToken(Cursor& cursor, char*& token, bool& isTag, bool& escaped)
{
    token = nullptr;
    escaped = false;
    if (cursor.pos >= cursor.ready)
        Refill(cursor);
    char* start;
    if (cursor.tagPending) {
        cursor.tagPending = false;
        isTag = true;
        start = cursor.pos;
    } else {
        if (cursor.pos >= cursor.end) {
            m_Stop = m_Stop == EStop::TooLarge ? EStop::TooLarge : EStop::EndOfStream;
            return 0;
        }
        if (*cursor.pos == '\0') {
            m_Stop = EStop::ZeroByte;
            return 0;
        }
        isTag = *cursor.pos == '<';
        // A tag's text starts after its "<"; a text starts with its first byte.
        start = isTag ? cursor.pos + 1 : cursor.pos;
    }
    // The writer closes every element with "</>": nothing to scan or cut.
    if (isTag && start[0] == '/' && start[1] == '>') {
        cursor.pos = start + 2;
        token = start;
        return 1;
    }
    // The token runs to its delimiter: ">" or zero in a tag, "<" or zero in a text.
    char* const p = Scan(start, isTag ? '>' : '<', escaped);
    const size_t length = static_cast<size_t>(p - start);
    if (length > static_cast<size_t>(TOKEN_MAX)) {
        m_Stop = EStop::TooLong;
        return 0;
    }
    if (p == cursor.end) {
        m_Stop = isTag ? EStop::EndInTag : EStop::EndInText;
        return 0;
    }
    if (isTag && length == 0) {
        m_Stop = EStop::EmptyTag;
        return 0;
    }
    // A "<" ending a text begins the next token, which is therefore a tag.
    cursor.tagPending = !isTag && *p == '<';
    *p = '\0';
    cursor.pos = p + 1;
    token = start;
    return static_cast<int>(length);
}

inline bool CTextArchiveReader::TakeTextAndClose(Cursor& cursor, char*& text, bool& escaped)
{
    char* const start = cursor.pos;
    // A token starting before ready is there whole, with the bytes the scan reads beyond it.
    if (cursor.tagPending || start >= cursor.ready || *start == '<' || *start == '\0')
        return false;
    bool escapes = false;
    char* const p = Scan(start, '<', escapes);
    if (p - start > TOKEN_MAX || p == cursor.end || p[1] != '/' || p[2] != '>')
        return false;
    *p = '\0';
    cursor.pos = p + 3;
    text = start;
    escaped = escapes;
    return true;
}
