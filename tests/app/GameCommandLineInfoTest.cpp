/*
 * Runs the command-line parser over small argument lists and checks which settings fields change.
 * Each test hands a CSettings to Parse, which builds a new parser on it, and then looks at the
 * fields. Where Loaded or the host address matters, it is set beforehand so that a change shows.
 * The -ini tests work in a scratch folder and read the files back once the settings object is
 * gone, because they check what was saved as well as what was loaded.
 */
#include <gtest/gtest.h>

#include "support/ScratchFolder.h"
#include "app/GameCommandLineInfo.h"
#include "app/Settings.h"

namespace {

void Parse(CSettings& s, std::vector<std::string> args)
{
    CGameCommandLineInfo info(s);
    info.ParseCommandLine(args);
}

}  // namespace

TEST(CommandLine, FlagsWriteTheSettings)
{
    CSettings s;
    s.Loaded = 1;
    // -NATION in capitals must work like the lower-case flags.
    Parse(s, {"-host", "4", "-name", "Ritter", "-NATION", "2", "-script", "start.ini"});
    EXPECT_EQ(s.NetIsHost, 2);
    // One less than the number given: -host 4 leaves 3.
    EXPECT_EQ(s.NetClients, 3);
    EXPECT_EQ(s.NetName[0], u'R');
    EXPECT_EQ(s.NetName[6], 0);
    EXPECT_EQ(s.Nation, 2);
    EXPECT_EQ(s.ScriptFilename, "start.ini");
    EXPECT_EQ(s.Loaded, 0);
}

TEST(CommandLine, ClientAndHostAddress)
{
    struct Case {
        std::vector<std::string> args;
        int netIsHost;
        std::string address;
        int loaded;
    };
    // The bare -hostname row expects the preset "old" to be emptied by the flag itself; with two
    // values the later one, "b", stays. Neither row touches Loaded.
    const Case cases[] = {
        {{"-connect", "10.1.2.3"}, 1, "10.1.2.3", 0},
        {{"-join", "host.lan"}, 1, "host.lan", 0},
        {{"-client"}, 1, "", 0},
        {{"-hostname"}, 0, "", 1},
        {{"-hostname", "a", "b"}, 0, "b", 1},
        {{"-level", "a.wld"}, 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        CSettings s;
        s.Loaded = 1;
        s.NetHostAddress = "old";
        Parse(s, c.args);
        EXPECT_EQ(s.NetIsHost, c.netIsHost) << c.args[0];
        // The address column of these two flags is not compared, so its "" claims nothing about
        // them.
        if (c.args[0] != "-level" && c.args[0] != "-client") {
            EXPECT_EQ(s.NetHostAddress, c.address) << c.args[0];
        }
        EXPECT_EQ(s.Loaded, c.loaded) << c.args[0];
    }
}

TEST(CommandLine, ValuesGoToTheLastFlag)
{
    CSettings s;
    Parse(s, {"-level", "a.wld", "b.wld"});
    EXPECT_EQ(s.LevelFile, "b.wld");

    // An unknown flag keeps the previous one, so its value replaces the level.
    CSettings t;
    Parse(t, {"-level", "a.wld", "-fast", "c.wld"});
    EXPECT_EQ(t.LevelFile, "c.wld");

    // A value with no flag before it changes nothing.
    CSettings u;
    Parse(u, {"stray", "-host", "abc"});
    EXPECT_EQ(u.NetClients, -1);
    EXPECT_EQ(u.ScriptFilename, "Console.ini");
}

TEST(CommandLine, LongNameIsCut)
{
    CSettings s;
    Parse(s, {"-name", std::string(60, 'n')});
    // Of the 60 letters 39 are kept, at indexes 0 to 38; the terminator takes index 39.
    EXPECT_EQ(s.NetName[38], u'n');
    EXPECT_EQ(s.NetName[39], 0);
}

TEST(CommandLine, AbsolutePathsAreValuesNotFlags)
{
    CSettings s;
    Parse(s, {"-level", "/home/user/a.wld"});
    EXPECT_EQ(s.LevelFile, "/home/user/a.wld");
}

TEST(CommandLine, IniReadsAKeywordFileAndSavesThere)
{
    ScratchFolder folder("cmdline");
    ScopedWorkingFolder inFolder(folder.Absolute());
    folder.Write("old.ini", "SCREEN_XSIZE 800\nSCREEN_YSIZE 600\n");
    {
        CSettings s;
        ASSERT_TRUE(s.Load("Engine.ini"));
        Parse(s, {"-ini", "old.ini"});
        EXPECT_EQ(s.ScreenXSize, 800);
        EXPECT_EQ(s.SettingsPath, "old.ini");
    }
    // rfind with position 0 matches only at the very start, so the keyword text must have been
    // replaced by the new format.
    EXPECT_EQ(folder.Read("old.ini").rfind("<InitFile>", 0), 0u);
    EXPECT_NE(folder.Read("old.ini").find("<ScreenXSize>800</>"), std::string::npos);
    EXPECT_EQ(folder.Read("Engine.ini").find("<ScreenXSize>800</>"), std::string::npos);
}

TEST(CommandLine, IniWritesBackOnlyToSettingsOrANewFile)
{
    // The literals break after \xDF and \x7f because the following e and E are hex digits and
    // would join the escape. A screenX of 1024 is the width expected when the file supplies none.
    const struct {
        const char* what;
        const char* content; // nullptr: no such file
        bool written;
        int screenX;
    } cases[] = {
        {"keyword file", "SCREEN_XSIZE 800\n", true, 800},
        {"new format", "<InitFile><ScreenXSize>640</></>", true, 640},
        {"no file yet", nullptr, true, 1024},
        {"a text file", "Liebe Gr\xFC\xDF" "e\nund so weiter\n", false, 1024},
        {"binary", "\x7f" "ELF\x02\x01\x01", false, 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder("cmdline_ini");
        ScopedWorkingFolder inFolder(folder.Absolute());
        if (c.content)
            folder.Write("other.ini", c.content);
        {
            CSettings s;
            ASSERT_TRUE(s.Load("Engine.ini"));
            Parse(s, {"-ini", "other.ini"});
            EXPECT_EQ(s.ScreenXSize, c.screenX);
        }
        const std::string after = folder.Read("other.ini");
        if (c.written) {
            EXPECT_EQ(after.rfind("<InitFile>", 0), 0u);
            EXPECT_NE(after.find("<ScreenXSize>" + std::to_string(c.screenX) + "</>"), std::string::npos);
        } else {
            // content is not null here: the one row without a file expects a write.
            EXPECT_EQ(after, c.content);
        }
    }
}
