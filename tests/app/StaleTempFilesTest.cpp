// The temporary files of writes a killed run left behind go at the next start; the files of the
// game and the temporary files of a write that may still run stay.
#include "app/StaleTempFiles.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(StaleTempFiles, OnlyOldTemporaryFilesOfTheGameGo)
{
    ScratchFolder folder("stale_temp");
    struct Case {
        const char* name;
        bool old;
        bool removed;
    };
    const Case cases[] = {
        {"quick.000.1a2b3c4d.tmp~", true, true},
        {"profiles.ini.DEADBEEF.tmp~", true, true},
        {"Engine.ini.0badf00d.tmp~", false, false}, // may still be written
        {"profiles.ini", true, false},
        {"quick.000", true, false},
        {"notes.1a2b3c4.tmp~", true, false},       // seven digits
        {"notes.1a2b3c4g.tmp~", true, false},      // no hexadecimal digit
        {"notes1a2b3c4d.tmp~", true, false},       // no dot before the digits
        {"notes.1a2b3c4d.tmp", true, false},
        {".1a2b3c4d.tmp~", true, false},           // no name before them
    };
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(2);
    for (const Case& c : cases) {
        ASSERT_TRUE(folder.Write(c.name, "x"));
        if (c.old)
            fs::last_write_time(folder.Absolute() / c.name, longAgo);
    }
    fs::create_directory(folder.Absolute() / "below");
    ASSERT_TRUE(folder.Write("below/deep.1a2b3c4d.tmp~", "x"));
    fs::last_write_time(folder.Absolute() / "below/deep.1a2b3c4d.tmp~", longAgo);

    EXPECT_EQ(RemoveStaleTempFiles(folder.Path(), std::chrono::minutes(10)), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fs::exists(folder.Absolute() / c.name), !c.removed);
    }
    EXPECT_TRUE(fs::exists(folder.Absolute() / "below/deep.1a2b3c4d.tmp~")) << "folders below are not walked";
    EXPECT_EQ(RemoveStaleTempFiles(folder.Path() + "/none", std::chrono::minutes(10)), 0);
}
