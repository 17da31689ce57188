#pragma once
// Splits an archive stream into tag and text tokens. Only "<", ">" and the zero byte mean
// anything; blanks and line breaks are ordinary text. The whole stream is read into one buffer
// first and the tokens are cut out of it in place (each ends in a zero written over its
// delimiter), because the element tree points into them: a savegame's tens of megabytes of
// text then cost one allocation instead of one copy per token.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

class CFile;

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
    int NextToken(char*& token, bool& isTag);
    EStop GetStop() const { return m_Stop; }
    // Bytes the stream delivered (at most the byte limit plus one read).
    uint64_t GetBytesRead() const { return m_Size; }

private:
    // Reads the whole stream into m_Data; false when it holds more than the byte limit.
    bool ReadAll();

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
    // The first zero byte after the last token's start (the one after the data at most; 0 before
    // the first token): tokens are cut only before it, so it stays the first until one reaches it.
    size_t m_NextZero = 0;
    // The "<" that ended a text was overwritten by that text's end: the next token is a tag.
    bool m_TagPending = false;
    EStop m_Stop = EStop::None;
};
