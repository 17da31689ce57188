/*
 * Exercises how CFile replaces an existing file: new content appears at the target when the writer
 * closes, and an aborted write leaves the old content in place. The tests seed a target with "alt"
 * in a ScratchFolder, write through CFile and read the result back with plain streams, so CFile is
 * not checked by its own reading code. The entry count of the folder reveals leftover temporary
 * files, so adding a file to a test means raising its expected count.
 */
#include "core/File.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened yields an empty string, the same as an empty file.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Replace(const std::string& path, const std::string& text)
{
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
        return false;
    file.Write(text.data(), static_cast<uint32_t>(text.size()));
    // Close is part of the result because the new content replaces the target at that point, not
    // during Write.
    return file.Close();
}

unsigned ModeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    // The mask drops the file type bits and keeps the permission, setuid, setgid and sticky bits.
    return st.st_mode & 07777;
}

size_t EntryCount(const std::string& folder)
{
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

}  // namespace

TEST(FileReplacement, LinksPlantedBesideTheTargetAreNeverFollowed)
{
    ScratchFolder folder("file_links");
    ScratchFolder outside("file_links_outside");
    const std::string target = folder.File("Engine.ini");
    ASSERT_TRUE(folder.Write("Engine.ini", "alt"));
    ASSERT_TRUE(outside.Write("victim", "unber\xFChrt"));
    // Links at every name a writer might pick: the old fixed one and a few guesses.
    for (const char* name : {"Engine.ini.tmp~", "Engine.ini.tmp", "Engine.ini~", "Engine.ini.00000000.tmp~"})
        fs::create_symlink(fs::absolute(outside.File("victim")), folder.File(name));

    ASSERT_TRUE(Replace(target, "neu"));
    EXPECT_EQ(ReadText(target), "neu");
    EXPECT_EQ(ReadText(outside.File("victim")), "unber\xFChrt");
    // symlink_status looks at the entry itself; status would follow a link and accept one as a
    // regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
    // Only the target and the planted links are there: no temporary file is left behind.
    EXPECT_EQ(EntryCount(folder.Path()), 5u);
}

TEST(FileReplacement, ReplacedFileKeepsItsPermissions)
{
    ScratchFolder folder("file_modes");
    const struct {
        const char* what;
        unsigned mode;
    } cases[] = {
        {"private", 0600},
        {"group readable", 0640},
        {"read-only for others", 0644},
        {"executable", 0750},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = folder.File("save.sav");
        ASSERT_TRUE(folder.Write("save.sav", "alt"));
        // An explicit chmod makes the starting mode independent of the umask and of the previous
        // round.
        ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
        ASSERT_TRUE(Replace(target, "neu"));
        EXPECT_EQ(ReadText(target), "neu");
        EXPECT_EQ(ModeOf(target), c.mode);
    }
    // A new file gets what the umask leaves of rw for everyone.
    const mode_t mask = umask(022);
    // The umask can only be read by setting it, so the old value is put back at once. With 022 a
    // new file gets 0666 & ~022 = 0644.
    umask(mask);
    ASSERT_TRUE(Replace(folder.File("new.sav"), "x"));
    EXPECT_EQ(ModeOf(folder.File("new.sav")), 0666u & ~static_cast<unsigned>(mask));
    EXPECT_EQ(EntryCount(folder.Path()), 2u);
}

TEST(FileReplacement, AbortedWriteKeepsTheOldFileAndLeavesNothingBehind)
{
    ScratchFolder folder("file_abort");
    const std::string target = folder.File("profile.dat");
    ASSERT_TRUE(folder.Write("profile.dat", "alt"));
    {
        CFile file;
        ASSERT_TRUE(file.Open(target, CFile::modeCreate | CFile::modeWrite));
        file.Write("halb", 4);
        file.Abort();
    }
    EXPECT_EQ(ReadText(target), "alt");
    EXPECT_EQ(EntryCount(folder.Path()), 1u);
    // Two writers at once each get a temporary file of their own.
    CFile first, second;
    ASSERT_TRUE(first.Open(target, CFile::modeCreate | CFile::modeWrite));
    // Both writers are open before either closes; the later Close decides the final content.
    ASSERT_TRUE(second.Open(target, CFile::modeCreate | CFile::modeWrite));
    first.Write("eins", 4);
    second.Write("zwei", 4);
    EXPECT_TRUE(first.Close());
    EXPECT_EQ(ReadText(target), "eins");
    EXPECT_TRUE(second.Close());
    EXPECT_EQ(ReadText(target), "zwei");
    EXPECT_EQ(EntryCount(folder.Path()), 1u);
}
