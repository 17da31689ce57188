#pragma once
// Keeps a second copy of the game from starting: the first instance holds an exclusive
// lock on a file for as long as the process lives; the kernel drops it when the process
// ends, however it ends, so a crashed game never blocks the next start.
#include <string>

class CInstanceLock {
public:
    CInstanceLock() = default;
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    // True when this process now holds the lock; false when another holds it or the file
    // cannot be opened.
    bool Acquire(const std::string& path);
    void Release();
    bool IsHeld() const { return m_Fd >= 0; }

    // The lock file of this user: $XDG_RUNTIME_DIR, else the temporary folder.
    static std::string DefaultPath(const std::string& name);

private:
    int m_Fd = -1;
};
