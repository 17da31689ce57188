/*
 * Wraps a stdio stream and makes truncating writes all-or-nothing. Open picks a plain stream or,
 * for a truncating create, a temporary one from CreateReplacement, whose name in m_TempPath marks
 * the pending replacement. Failures of Write and Flush collect in m_WriteError, and Close reads
 * that flag to decide whether the temporary file is renamed over m_FilePath or removed. Abort uses
 * the same flag to force removal.
 */
#include "core/File.h"

#include "core/FsName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>

namespace {

// Creates the temporary file that will replace path: a fresh name beside it, created
// exclusively and never through a link, so nothing planted there can redirect the write. It
// gets the permissions of the file it replaces (a new file those of the umask).
FILE* CreateReplacement(const std::string& path, bool readWrite, std::string& tempPath, int& error)
{
    static std::atomic<uint32_t> s_Counter{0};
    struct stat old;
    const bool replacing = stat(FsNameFromGame(path).c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const int access = readWrite ? O_RDWR : O_WRONLY;
    for (int attempt = 0; attempt < 64; ++attempt) {
        const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        const uint32_t unique = static_cast<uint32_t>(now ^ (now >> 32)) * 2654435761u +
                                (s_Counter.fetch_add(1) << 16) + static_cast<uint32_t>(getpid());
        char suffix[32];
        snprintf(suffix, sizeof suffix, ".%08x.tmp~", unique);
        tempPath = path + suffix;
        // A replacement starts as 0600, so its contents are not readable by others before fchmod
        // copies the old mode. O_EXCL makes a name collision fail with EEXIST, which leads to
        // another attempt with a new counter value.
        const int fd = open(FsNameFromGame(tempPath).c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | access,
                            replacing ? 0600 : 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            error = errno;
            break;
        }
        if (replacing && fchmod(fd, old.st_mode & 07777) != 0) {
            // Not ours to change (another owner's file): the new file keeps the safe 0600.
        }
        FILE* file = fdopen(fd, readWrite ? "w+b" : "wb");
        if (file)
            return file;
        // Saved before close and unlink can overwrite errno.
        error = errno;
        close(fd);
        unlink(FsNameFromGame(tempPath).c_str());
        break;
    }
    // Still 0 when all 64 names were taken; the caller passes error in as 0.
    if (error == 0)
        error = EEXIST;
    tempPath.clear();
    return nullptr;
}

}  // namespace

CFile::~CFile()
{
    // Virtual dispatch in a destructor stops at this class, so CFile::Close runs here, and an
    // error-free pending replacement is still put in place. Call Abort first to discard it.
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
    // modeCreate | modeWrite (0x1001) truncates and so goes through a replacement; adding
    // modeNoTruncate edits the existing file in place.
    const bool truncate = create && !(flags & modeNoTruncate);
    const std::string fsName = FsNameFromGame(path);

    int error = 0;
    if (access == modeRead && !create) {
        m_File = fopen(fsName.c_str(), "rb");
    } else if (truncate) {
        m_File = CreateReplacement(path, access == modeReadWrite, m_TempPath, error);
    } else {
        m_File = fopen(fsName.c_str(), "r+b");
        // "w+b" empties an existing file, so it is used only when the file is missing, not after,
        // say, a permission error.
        if (!m_File && create && errno == ENOENT)
            m_File = fopen(fsName.c_str(), "w+b");
    }
    if (!m_File) {
        if (errorOut)
            *errorOut = error ? error : errno;
        m_TempPath.clear();
        return false;
    }
    struct stat st;
    // fopen can succeed on a directory opened for reading, so the opened stream itself is checked.
    // Whatever is not a regular file is refused with EISDIR.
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
        // Sticky: later successful writes do not clear it, so Close still reports the failure.
        m_WriteError = true;
        return false;
    }
    return true;
}

int64_t CFile::Seek(int64_t offset, int origin)
{
    if (!m_File)
        return -1;
    // Unknown origins map to -1 and are refused. Unlike a block in CEngineFile, end adds the
    // offset to the file size.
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
    // Measuring moves the stream to its end, so the position is remembered and restored
    // afterwards.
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
    // The order matters: fflush empties the stdio buffer, fsync brings the data to disk, and only
    // then may the rename expose the new file. Files written in place skip the fsync.
    if (ok && !m_TempPath.empty() && fsync(fileno(m_File)) != 0)
        ok = false;
    if (fclose(m_File) != 0)
        ok = false;
    m_File = nullptr;
    if (!m_TempPath.empty()) {
        const std::string temp = FsNameFromGame(m_TempPath);
        // The target is m_FilePath as it stands now, so a SetFilePath call while the file is open
        // changes where the replacement goes.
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
    // Makes Close treat the write as failed and remove the temporary file. Without a replacement,
    // bytes already written in place remain.
    m_WriteError = true;
    Close();
    m_WriteError = false;
}
