#pragma once
// Splits an archive stream into tag and text tokens. Only "<", ">" and the zero byte mean
// anything; blanks and line breaks are ordinary text. Tokens are kept, zero-terminated, in
// text buffers that live as long as the reader, because the element tree points into them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFile;

class CTextArchiveReader {
public:
    static constexpr int READ_SIZE = 4096;
    static constexpr int TEXT_BUFFER_SIZE = 4096;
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

    // Binds a stream; bytes still buffered from an earlier one are dropped.
    void Attach(CFile* stream)
    {
        m_Stream = stream;
        m_ReadValid = m_ReadPos = 0;
        m_PushedBack = m_StreamEnded = false;
        m_BytesRead = 0;
        m_OverLimit = false;
    }
    // Input beyond this many bytes ends the tokens with TooLarge.
    void SetByteLimit(uint64_t limit) { m_ByteLimit = limit; }
    // Length of the next token (token points at it, zero-terminated, writable); 0 when there
    // is none, and GetStop tells why.
    int NextToken(char*& token, bool& isTag);
    // Over the byte limit, the input ended there whatever the last token looked like.
    EStop GetStop() const { return m_OverLimit ? EStop::TooLarge : m_Stop; }
    int GetTextBufferCount() const { return static_cast<int>(m_TextBuffers.size()); }

private:
    bool ReadByte(uint8_t& byte);
    char* StoreToken();

    CFile* m_Stream = nullptr;
    uint8_t m_ReadBuffer[READ_SIZE] = {};
    uint32_t m_ReadValid = 0;
    uint32_t m_ReadPos = 0;
    bool m_PushedBack = false; // the "<" that ended a text starts the next token
    bool m_StreamEnded = false;
    uint64_t m_BytesRead = 0;
    uint64_t m_ByteLimit = UINT64_MAX;
    bool m_OverLimit = false;
    std::string m_Token;
    char* m_Current = nullptr; // current text buffer
    int m_CurrentCapacity = 0;
    int m_CurrentUsed = 0;
    std::vector<std::unique_ptr<char[]>> m_TextBuffers;
    EStop m_Stop = EStop::None;
};
