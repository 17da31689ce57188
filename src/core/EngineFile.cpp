/*
 * Serves one read interface from either of two sources that ResourceArchive().Open fills in: a
 * disk file, or a memory block with its own size and position. Reading and positioning ask for
 * m_DiskFile first and fall back to the block, so m_Position stays unused while a disk file is
 * open. ReadAll and ReadLine are built on Read, while FileExists and LocateFile ask the archive
 * without opening anything.
 */
#include "core/EngineFile.h"

#include "core/ResourceArchive.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

CEngineFile::~CEngineFile()
{
    Close();
}

bool CEngineFile::Open(const std::string& path, uint32_t openFlags)
{
    Close();
    std::unique_ptr<CFile> file;
    std::unique_ptr<uint8_t[]> data;
    int32_t size = 0;
    // The results land in locals first, so a failed open leaves the object closed and empty.
    if (!ResourceArchive().Open(path, file, data, size, openFlags))
        return false;
    m_DiskFile = std::move(file);
    m_Data = std::move(data);
    m_Size = m_Data ? size : 0;
    return true;
}

void CEngineFile::Close()
{
    // The memory file was built over m_Data's pointer, so it has to go before the block does.
    m_MemFile.reset();
    if (m_DiskFile) {
        m_DiskFile->Close();
        m_DiskFile.reset();
    }
    m_Data.reset();
    m_Size = 0;
    m_Position = 0;
}

bool CEngineFile::ReadAll(std::vector<uint8_t>& data)
{
    const int length = GetLength();
    data.assign(length > 0 ? size_t(length) : 0, 0);
    size_t got = 0;
    // A Read may deliver less than asked, so the loop continues behind the bytes already received
    // until one returns 0. An empty file succeeds with an empty vector.
    while (got < data.size()) {
        const uint32_t n = Read(data.data() + got, uint32_t(data.size() - got));
        if (n == 0)
            break;
        got += n;
    }
    return got == data.size();
}

uint32_t CEngineFile::Read(void* buffer, uint32_t count)
{
    if (m_DiskFile)
        return m_DiskFile->Read(buffer, count);
    if (!m_Data || m_Position >= m_Size)
        return 0;
    // With 10 bytes and position 8, a request for 5 yields 2.
    const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(m_Size - m_Position));
    memcpy(buffer, m_Data.get() + m_Position, n);
    m_Position += static_cast<int32_t>(n);
    return n;
}

void CEngineFile::Seek(int32_t offset, int origin)
{
    if (m_DiskFile) {
        m_DiskFile->Seek(offset, origin);
        return;
    }
    int64_t position = m_Position;
    switch (origin) {
    case CFile::begin: position = offset; break;
    case CFile::current: position += offset; break;
    case CFile::end: position = static_cast<int64_t>(m_Size) - offset - 1; break;
    default: break;
    }
    // The upper limit comes first: for size 0 it gives -1, which the next line lifts to 0. With
    // size 10, Seek(3, 2) gives 10 - 3 - 1 = 6.
    position = std::min<int64_t>(position, static_cast<int64_t>(m_Size) - 1);
    m_Position = static_cast<int32_t>(std::max<int64_t>(position, 0));
}

int CEngineFile::GetPosition() const
{
    if (m_DiskFile)
        return static_cast<int>(m_DiskFile->GetPosition());
    return m_Position;
}

int CEngineFile::GetLength() const
{
    if (m_DiskFile)
        return static_cast<int>(std::min<int64_t>(m_DiskFile->GetLength(), INT32_MAX));
    return m_Size;
}

bool CEngineFile::ReadLine(std::string& line)
{
    line.clear();
    // Tells an empty line from the end of the data: "a\n\nb" gives "a", "", "b" and then false.
    bool any = false;
    char c;
    while (Read(&c, 1) == 1) {
        any = true;
        if (c == '\n')
            return true;
        if (c != '\r')
            line += c;
    }
    return any;
}

void CEngineFile::WriteString(const char* text)
{
    if (!m_DiskFile || !text || !*text)
        return;
    m_DiskFile->Write(text, static_cast<uint32_t>(strlen(text)));
}

void CEngineFile::Printf(const char* format, ...)
{
    // Longer output is cut to 2047 characters plus the terminator.
    char buffer[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    WriteString(buffer);
}

CFile* CEngineFile::GetCFile()
{
    if (m_DiskFile)
        return m_DiskFile.get();
    if (!m_Data)
        return nullptr;
    // Built on the first request and kept, so repeated calls return the same object.
    if (!m_MemFile)
        m_MemFile = std::make_unique<CMemFile>(m_Data.get(), static_cast<uint32_t>(m_Size));
    return m_MemFile.get();
}

bool FileExists(const std::string& path)
{
    return ResourceArchive().Exists(path);
}

bool LocateFile(const std::string& path, std::string& containerPath, int32_t& offset, int32_t& size)
{
    return ResourceArchive().Locate(path, containerPath, offset, size);
}
