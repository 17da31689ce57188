/*
 * Checks that a lock file admits one holder at a time, both across processes and within one, that
 * a path which cannot be opened is refused, and that the default path follows XDG_RUNTIME_DIR. A
 * forked child makes the attempt from outside and reports the result through its exit status.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "support/ScratchFolder.h"
#include "app/InstanceLock.h"

namespace {

// Whether a fresh process could take the lock (flock locks belong to open files, so a
// second open in the same process would conflict too; a child shows it as another program).
bool OtherProcessCanAcquire(const std::string& path)
{
    pid_t pid = fork();
    if (pid == 0) {
        CInstanceLock lock;
        // _exit ends the child without running the exit handlers and stdio flushes it copied from
        // the test program.
        _exit(lock.Acquire(path) ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST(InstanceLock, SecondInstanceIsRefusedUntilTheFirstEnds)
{
    ScratchFolder folder("lock");
    ScopedWorkingFolder inFolder(folder.Absolute());
    std::string path = folder.Absolute().string() + "/korvanth.lock";
    {
        // The inner block ends both locks before the last check, so the child's success there
        // shows that destruction releases the file.
        CInstanceLock first;
        ASSERT_TRUE(first.Acquire(path));
        EXPECT_TRUE(first.IsHeld());
        EXPECT_FALSE(OtherProcessCanAcquire(path));
        CInstanceLock second;
        EXPECT_FALSE(second.Acquire(path));
        EXPECT_FALSE(second.IsHeld());
    }
    EXPECT_TRUE(OtherProcessCanAcquire(path));
}

TEST(InstanceLock, UnopenableFileIsRefused)
{
    CInstanceLock lock;
    EXPECT_FALSE(lock.Acquire("/nonexistent-folder-korvanth/x.lock"));
}

TEST(InstanceLock, DefaultPathFollowsRuntimeFolder)
{
    ScratchFolder folder("lock");
    ScopedWorkingFolder inFolder(folder.Absolute());
    const char* old = getenv("XDG_RUNTIME_DIR");
    std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", folder.Absolute().string().c_str(), 1);
    std::string path = CInstanceLock::DefaultPath("Korvanth");
    EXPECT_EQ(path.rfind(folder.Absolute().string() + "/Korvanth", 0), 0u) << path;
    if (old)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}
