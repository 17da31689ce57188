/*
 * Takes an exclusive flock on a per-user file without waiting and keeps the descriptor in m_Fd,
 * where -1 means nothing is held.
 */
#include "app/InstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

CInstanceLock::~CInstanceLock()
{
    Release();
}

bool CInstanceLock::Acquire(const std::string& path)
{
    // An earlier lock goes first, so a failed call leaves none held.
    Release();
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    int rc;
    do {
        // Only an interrupting signal repeats the call.
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        close(fd);
        return false;
    }
    m_Fd = fd;
    return true;
}

void CInstanceLock::Release()
{
    if (m_Fd >= 0) {
        flock(m_Fd, LOCK_UN);
        close(m_Fd);
        m_Fd = -1;
    }
}

std::string CInstanceLock::DefaultPath(const std::string& name)
{
    const char* dir = getenv("XDG_RUNTIME_DIR");
    if (!dir || !*dir)
        dir = getenv("TMPDIR");
    if (!dir || !*dir)
        dir = "/tmp";
    // Name "game" and user 1000 under /tmp give /tmp/game-1000.lock.
    std::string path(dir);
    path += "/";
    path += name;
    path += "-";
    path += std::to_string((long)getuid());
    path += ".lock";
    return path;
}
