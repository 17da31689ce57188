#include "core/File.h"

#include "core/FsName.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

CFile::~CFile()
{
    if (m_File)
        Close();
}

bool CFile::Open(const std::string& path, uint32_t flags, int* errorOut)
{
    if (m_File)
        Close();
    m_FilePath = path;
    m_TempPath.clear();
    m_WriteError = false;
    if (errorOut)
        *errorOut = 0;

    const uint32_t access = flags & 3;
    const bool create = (flags & modeCreate) != 0;
    const bool truncate = create && !(flags & modeNoTruncate);
    const std::string fsName = FsNameFromGame(path);

    if (access == modeRead && !create) {
        m_File = fopen(fsName.c_str(), "rb");
    } else if (truncate) {
        m_TempPath = path + ".tmp~";
        m_File = fopen(FsNameFromGame(m_TempPath).c_str(), access == modeReadWrite ? "w+b" : "wb");
    } else {
        m_File = fopen(fsName.c_str(), "r+b");
        if (!m_File && create && errno == ENOENT)
            m_File = fopen(fsName.c_str(), "w+b");
    }
    if (!m_File) {
        if (errorOut)
            *errorOut = errno;
        m_TempPath.clear();
        return false;
    }
    struct stat st;
    if (fstat(fileno(m_File), &st) != 0 || !S_ISREG(st.st_mode)) {
        fclose(m_File);
        m_File = nullptr;
        if (!m_TempPath.empty())
            std::remove(FsNameFromGame(m_TempPath).c_str());
        m_TempPath.clear();
        if (errorOut)
            *errorOut = EISDIR;
        return false;
    }
    return true;
}

uint32_t CFile::Read(void* buffer, uint32_t count)
{
    if (!m_File || count == 0)
        return 0;
    return static_cast<uint32_t>(fread(buffer, 1, count, m_File));
}

bool CFile::Write(const void* data, uint32_t count)
{
    if (!m_File) {
        m_WriteError = true;
        return false;
    }
    if (count == 0)
        return true;
    if (fwrite(data, 1, count, m_File) != count) {
        m_WriteError = true;
        return false;
    }
    return true;
}

int64_t CFile::Seek(int64_t offset, int origin)
{
    if (!m_File)
        return -1;
    const int whence = origin == begin ? SEEK_SET : origin == current ? SEEK_CUR : origin == end ? SEEK_END : -1;
    if (whence < 0 || fseeko(m_File, static_cast<off_t>(offset), whence) != 0)
        return -1;
    return static_cast<int64_t>(ftello(m_File));
}

int64_t CFile::GetPosition() const
{
    return m_File ? static_cast<int64_t>(ftello(m_File)) : 0;
}

int64_t CFile::GetLength() const
{
    if (!m_File)
        return 0;
    const off_t here = ftello(m_File);
    if (fseeko(m_File, 0, SEEK_END) != 0)
        return 0;
    const off_t length = ftello(m_File);
    fseeko(m_File, here, SEEK_SET);
    return static_cast<int64_t>(length);
}

bool CFile::Flush()
{
    if (!m_File)
        return false;
    if (fflush(m_File) != 0) {
        m_WriteError = true;
        return false;
    }
    return true;
}

bool CFile::Close()
{
    if (!m_File)
        return false;
    bool ok = !m_WriteError;
    if (fflush(m_File) != 0 || ferror(m_File))
        ok = false;
    if (ok && !m_TempPath.empty() && fsync(fileno(m_File)) != 0)
        ok = false;
    if (fclose(m_File) != 0)
        ok = false;
    m_File = nullptr;
    if (!m_TempPath.empty()) {
        const std::string temp = FsNameFromGame(m_TempPath);
        if (ok && std::rename(temp.c_str(), FsNameFromGame(m_FilePath).c_str()) != 0)
            ok = false;
        if (!ok)
            std::remove(temp.c_str());
        m_TempPath.clear();
    }
    return ok;
}

void CFile::Abort()
{
    m_WriteError = true;
    Close();
    m_WriteError = false;
}
