#include "core/ChecksumFile.h"

bool CChecksumFile::Open(const std::string& path, uint32_t, int* errorOut)
{
    // Nothing is opened; the name is only kept.
    SetFilePath(path);
    if (errorOut)
        *errorOut = 0;
    return true;
}

uint32_t CChecksumFile::Read(void*, uint32_t)
{
    return 0;
}

bool CChecksumFile::Write(const void* data, uint32_t count)
{
    const auto* bytes = static_cast<const int8_t*>(data);
    for (uint32_t i = 1; i <= count; ++i)
        m_Sum += i * static_cast<uint32_t>(static_cast<int32_t>(bytes[i - 1]));
    return true;
}
