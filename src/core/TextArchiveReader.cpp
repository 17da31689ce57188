#include "core/TextArchiveReader.h"

#include "core/File.h"

#include <cstring>

bool CTextArchiveReader::ReadByte(uint8_t& byte)
{
    if (m_PushedBack) {
        m_PushedBack = false;
        byte = '<';
        return true;
    }
    if (m_ReadPos == m_ReadValid) {
        if (m_StreamEnded || !m_Stream)
            return false;
        uint32_t got = m_Stream->Read(m_ReadBuffer, READ_SIZE);
        if (got > static_cast<uint32_t>(READ_SIZE))
            got = READ_SIZE;
        m_ReadValid = got;
        m_ReadPos = 0;
        if (got == 0) {
            // A stream that once reported its end is not asked again.
            m_StreamEnded = true;
            return false;
        }
        m_BytesRead += got;
        if (m_BytesRead > m_ByteLimit) {
            m_StreamEnded = m_OverLimit = true;
            m_ReadValid = 0;
            return false;
        }
    }
    byte = m_ReadBuffer[m_ReadPos++];
    return true;
}

char* CTextArchiveReader::StoreToken()
{
    const int need = static_cast<int>(m_Token.size()) + 1;
    char* place;
    if (need > TEXT_BUFFER_SIZE) {
        // A token too long for a shared buffer gets one of its own.
        m_TextBuffers.push_back(std::make_unique<char[]>(need));
        place = m_TextBuffers.back().get();
    } else {
        if (m_CurrentCapacity - m_CurrentUsed < need) {
            m_TextBuffers.push_back(std::make_unique<char[]>(TEXT_BUFFER_SIZE));
            m_Current = m_TextBuffers.back().get();
            m_CurrentCapacity = TEXT_BUFFER_SIZE;
            m_CurrentUsed = 0;
        }
        place = m_Current + m_CurrentUsed;
        m_CurrentUsed += need;
    }
    std::memcpy(place, m_Token.data(), m_Token.size());
    place[m_Token.size()] = '\0';
    return place;
}

int CTextArchiveReader::NextToken(char*& token, bool& isTag)
{
    token = nullptr;
    m_Token.clear();
    uint8_t byte;
    if (!ReadByte(byte)) {
        m_Stop = EStop::EndOfStream;
        return 0;
    }
    if (byte == 0) {
        m_Stop = EStop::ZeroByte;
        return 0;
    }
    if (byte == '<') {
        isTag = true;
        for (;;) {
            if (!ReadByte(byte)) {
                m_Stop = EStop::EndInTag;
                return 0;
            }
            if (byte == '>' || byte == 0)
                break;
            if (static_cast<int>(m_Token.size()) >= TOKEN_MAX) {
                m_Stop = EStop::TooLong;
                return 0;
            }
            m_Token.push_back(static_cast<char>(byte));
        }
        if (m_Token.empty()) {
            m_Stop = EStop::EmptyTag;
            return 0;
        }
    } else {
        isTag = false;
        m_Token.push_back(static_cast<char>(byte));
        for (;;) {
            if (!ReadByte(byte)) {
                m_Stop = EStop::EndInText;
                return 0;
            }
            if (byte == 0)
                break;
            if (byte == '<') {
                m_PushedBack = true;
                break;
            }
            if (static_cast<int>(m_Token.size()) >= TOKEN_MAX) {
                m_Stop = EStop::TooLong;
                return 0;
            }
            m_Token.push_back(static_cast<char>(byte));
        }
    }
    token = StoreToken();
    m_Stop = EStop::None;
    return static_cast<int>(m_Token.size());
}
