/*
 * Checks how CSettings reads, converts and writes back Engine.ini. Load accepts a tagged format
 * rooted at <InitFile> and an older one of keyword lines, and creates the file with defaults when
 * there is none. A CSettings also writes itself out when it is destroyed, provided Loaded is set,
 * so several tests put the object in an inner block and look at the file after it. Tests with
 * files work in a scratch folder made the working folder, because the settings path is relative.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "app/Settings.h"
#include "core/Logger.h"

namespace {

// Puts the given lines behind a version line, which the import reads as well: Version becomes
// 1.25.
std::string LegacyWith(const std::string& lines)
{
    return "INITFILE V1.25\n" + lines;
}

}  // namespace

TEST(Settings, BuiltInDefaults)
{
    CSettings s;
    EXPECT_EQ(s.ScreenXSize, 1024);
    EXPECT_EQ(s.ScreenYSize, 768);
    EXPECT_EQ(s.ScreenDepth, 16);
    EXPECT_EQ(s.ActivateAltF4, 1);
    EXPECT_EQ(s.ScriptFilename, "Console.ini");
    EXPECT_EQ(s.LanguageTAG, "DEU");
    EXPECT_FLOAT_EQ(s.LODThreshold, 1000.0f);
    EXPECT_EQ(s.NetClients, 1);
    // The top byte is 0 here, while an imported FOG_COLOR gets 0xFF there, so the keyword cases
    // below can tell an ignored line from an applied one.
    EXPECT_EQ(s.FogColor, 0x00010000u);
    EXPECT_EQ(s.Loaded, 0);
}

TEST(Settings, MissingFileWritesDefaultsInTheNewFormat)
{
    ScratchFolder folder("settings");
    ScopedWorkingFolder inFolder(folder.Absolute());
    LogCapture log;
    {
        CSettings s;
        ASSERT_TRUE(s.Load("Engine.ini"));
        EXPECT_EQ(s.Loaded, 1);
        EXPECT_EQ(s.ScreenXSize, 1024);
    }
    EXPECT_TRUE(log.Contains("konnte Engine.ini nicht laden")) << log.All();
    std::string text = folder.Read("Engine.ini");
    // rfind with position 0 can match at the very start alone, so this is a starts-with test.
    EXPECT_EQ(text.rfind("<InitFile><RenderDebugBlock>0</>", 0), 0u) << text;
    EXPECT_NE(text.find("<ScreenXSize>1024</>"), std::string::npos);
    EXPECT_NE(text.find("<Keyboard><m_KeyMap>"), std::string::npos);
    EXPECT_NE(text.find("<SoundManager><m_Output>0</>"), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // Closing tags carry no name; a file ending in one was not cut off inside a value.
    EXPECT_EQ(text.substr(text.size() - 3), "</>");
}

TEST(Settings, LegacyFileIsImportedAndRewritten)
{
    ScratchFolder folder("settings");
    ScopedWorkingFolder inFolder(folder.Absolute());
    // The indented keyword must still be recognised, and the carriage return must not end up in
    // the value, or LanguageTAG would not equal "ENG".
    folder.Write("Engine.ini", LegacyWith("SCREEN_XSIZE 800\nSCREEN_YSIZE 600\n  LANGUAGE_TAG ENG\r\n"));
    {
        CSettings s;
        ASSERT_TRUE(s.Load("Engine.ini"));
        EXPECT_EQ(s.ScreenXSize, 800);
        EXPECT_EQ(s.ScreenYSize, 600);
        EXPECT_EQ(s.LanguageTAG, "ENG");
        EXPECT_FLOAT_EQ(s.Version, 1.25f);
        EXPECT_EQ(s.ScreenDepth, 16);
    }
    std::string text = folder.Read("Engine.ini");
    EXPECT_EQ(text.rfind("<InitFile>", 0), 0u) << text;
    EXPECT_NE(text.find("<ScreenXSize>800</>"), std::string::npos);
    EXPECT_NE(text.find("<ScreenYSize>600</>"), std::string::npos);
    EXPECT_NE(text.find("<Version>1.250000</>"), std::string::npos);
    // Read back from the new format alone.
    CSettings again;
    ASSERT_TRUE(again.Load("Engine.ini"));
    EXPECT_EQ(again.ScreenXSize, 800);
    EXPECT_EQ(again.LanguageTAG, "ENG");
}

// Calls the keyword reader directly, without Load, so that one line at a time meets fresh
// defaults. A line that sets nothing still counts as a successful read.
TEST(Settings, LegacyKeywordLines)
{
    struct Case {
        const char* line;
        std::function<bool(const CSettings&)> check;
    };
    // The keyword must come first after blanks and in capitals: "x TERRAINQUALITY 3" leaves 0 and
    // "screen_xsize 5" leaves 1024. A missing or non-numeric size keeps the default, and a text
    // value may contain blanks. Colour parts take C notation and fill one byte apiece below an
    // alpha of 0xFF: "0x10 010 1" is 16, 8 and 1, giving 0xFF100801, and 300 is 0x12C, of which
    // 0x2C stays.
    const Case cases[] = {
        {"TIMEPERCHAR 50", [](const CSettings& s) { return s.TimePerChar == 50; }},
        {"TIMEPERCHAR=50", [](const CSettings& s) { return s.TimePerChar == 88; }},
        {"ACTIVATE_CONSOLE_KEY=0", [](const CSettings& s) { return s.ConsoleKey == 0; }},
        {"FOG_COLOR 255 0 0", [](const CSettings& s) { return s.FogColor == 0xFFFF0000u; }},
        {"FOG_COLOR 300 0 0", [](const CSettings& s) { return s.FogColor == 0xFF2C0000u; }},
        {"FOG_COLOR 0x10 010 1", [](const CSettings& s) { return s.FogColor == 0xFF100801u; }},
        {"PRELOADTEXTUREARRAY FOG_COLOR 1 2 3", [](const CSettings& s) { return s.FogColor == 0x00010000u; }},
        {"SCREEN_XSIZE", [](const CSettings& s) { return s.ScreenXSize == 1024; }},
        {"SCREEN_XSIZE abc", [](const CSettings& s) { return s.ScreenXSize == 1024; }},
        {"WAIT_FOR_KI_DEBUGGER abc", [](const CSettings& s) { return s.WaitForKIDebugger == 0; }},
        {"ACTIVATE_ALT_F4 0", [](const CSettings& s) { return s.ActivateAltF4 == 0; }},
        {"\t SCRIPTFILE my script.ini", [](const CSettings& s) { return s.ScriptFilename == "my script.ini"; }},
        {"LEVELFILE data/levels/a.wld", [](const CSettings& s) { return s.LevelFile == "data/levels/a.wld"; }},
        {"NET_HOSTADR 10.0.0.1", [](const CSettings& s) { return s.NetHostAddress == "10.0.0.1"; }},
        {"x TERRAINQUALITY 3", [](const CSettings& s) { return s.TerrainQuality == 0; }},
        {"TERRAINQUALITY 3", [](const CSettings& s) { return s.TerrainQuality == 3; }},
        {"set LOG_FILE 2", [](const CSettings& s) { return s.IsLogFileOn == 0; }},
        {"LOG_FILE 2", [](const CSettings& s) { return s.IsLogFileOn == 2; }},
        {"ISMAP 0", [](const CSettings& s) { return s.IsMap == 0; }},
        {"screen_xsize 5", [](const CSettings& s) { return s.ScreenXSize == 1024; }},
        {"INITFILE V2.5", [](const CSettings& s) { return s.Version == 2.5f; }},
    };
    ScratchFolder folder("settings");
    ScopedWorkingFolder inFolder(folder.Absolute());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        folder.Write("legacy.ini", std::string(c.line) + "\n");
        CSettings s;
        // ReadLegacyConfig takes no file name, so the path has to be set before the call.
        s.SettingsPath = "legacy.ini";
        ASSERT_TRUE(s.ReadLegacyConfig());
        EXPECT_TRUE(c.check(s)) << c.line;
    }
}

TEST(Settings, PartialNewFormatKeepsDefaultsAndIsRewrittenInFull)
{
    ScratchFolder folder("settings");
    ScopedWorkingFolder inFolder(folder.Absolute());
    // The unknown element must be skipped without disturbing the rest; the last </> closes the
    // root.
    folder.Write("Engine.ini", "<InitFile><ScreenXSize>1280</><Unknown>7</></>");
    {
        CSettings s;
        ASSERT_TRUE(s.Load("Engine.ini"));
        EXPECT_EQ(s.ScreenXSize, 1280);
        EXPECT_EQ(s.ScreenYSize, 768);
        EXPECT_EQ(s.GameSpeed, 14);
    }
    std::string text = folder.Read("Engine.ini");
    EXPECT_NE(text.find("<ScreenXSize>1280</>"), std::string::npos);
    EXPECT_NE(text.find("<GameSpeed>14</>"), std::string::npos);
    EXPECT_NE(text.find("<SkipFrames>0</>"), std::string::npos);
}

// The root name is compared with case. Read as keyword lines the text matches nothing, so 1280 is
// not taken over.
TEST(Settings, RootOfAnotherCaseIsTreatedAsKeywordFile)
{
    ScratchFolder folder("settings");
    ScopedWorkingFolder inFolder(folder.Absolute());
    folder.Write("Engine.ini", "<initfile><ScreenXSize>1280</></>");
    CSettings s;
    ASSERT_TRUE(s.Load("Engine.ini"));
    EXPECT_EQ(s.ScreenXSize, 1024);
    // The object is still alive here, so it is Load itself that rewrote the file.
    EXPECT_EQ(folder.Read("Engine.ini").rfind("<InitFile>", 0), 0u);
}

// No save call appears: the changes made after Load reach the second object through the first
// one's destruction.
TEST(Settings, NamesAndTextsSurviveTheRoundTrip)
{
    ScratchFolder folder("settings");
    ScopedWorkingFolder inFolder(folder.Absolute());
    {
        CSettings s;
        ASSERT_TRUE(s.Load("Engine.ini"));
        SetWideName(s.NetName, "Spieler \xC4");
        s.ScreenSaverFile = "demo.rec";
        s.Gamma = 1.5f;
        s.HardwareCursor = false;
        s.m_KeyMap.SetKeyText(12, "CTRL S");
    }
    CSettings s;
    ASSERT_TRUE(s.Load("Engine.ini"));
    EXPECT_EQ(s.NetName[0], u'S');
    // "Spieler " fills indexes 0 to 7, so the umlaut is at 8 and the terminator at 9.
    EXPECT_EQ(s.NetName[8], (char16_t)0xC4);
    EXPECT_EQ(s.NetName[9], 0);
    EXPECT_EQ(s.ScreenSaverFile, "demo.rec");
    EXPECT_FLOAT_EQ(s.Gamma, 1.5f);
    EXPECT_FALSE(s.HardwareCursor);
    std::string keys;
    EXPECT_TRUE(s.m_KeyMap.GetKeyText(12, keys));
    EXPECT_EQ(keys, "CTRL S");
}

TEST(Settings, NotLoadedIsNotWrittenBack)
{
    ScratchFolder folder("settings");
    ScopedWorkingFolder inFolder(folder.Absolute());
    {
        CSettings s;
        ASSERT_TRUE(s.Load("Engine.ini"));
        s.ScreenXSize = 640;
        // With Loaded cleared, destruction leaves the file alone, and the 1024 that the first Load
        // wrote is read back instead of 640.
        s.Loaded = 0;
    }
    CSettings s;
    ASSERT_TRUE(s.Load("Engine.ini"));
    EXPECT_EQ(s.ScreenXSize, 1024);
}

TEST(Settings, FileThatCannotBeWrittenFailsTheLoad)
{
    // A plain file where the folder should be: no one, root included, can create the file.
    ScratchFolder folder("settings");
    ScopedWorkingFolder inFolder(folder.Absolute());
    folder.Write("notafolder", "x");
    CSettings s;
    EXPECT_FALSE(s.Load("notafolder/Engine.ini"));
    EXPECT_EQ(s.Loaded, 0);
}

TEST(Settings, TruncatedFileKeepsWhatWasRead)
{
    ScratchFolder folder("settings");
    ScopedWorkingFolder inFolder(folder.Absolute());
    // The text stops inside the GameSpeed value with two elements still open. The two sizes before
    // it are complete and must survive both the load and the rewriting.
    folder.Write("Engine.ini", "<InitFile><ScreenXSize>800</><ScreenYSize>600</><GameSpeed>2");
    LogCapture log;
    {
        CSettings s;
        ASSERT_TRUE(s.Load("Engine.ini"));
        EXPECT_EQ(s.Loaded, 1);
        EXPECT_EQ(s.ScreenXSize, 800);
        EXPECT_EQ(s.ScreenYSize, 600);
    }
    // The literal is split because "d" is a hex digit and would otherwise be read as part of the
    // \xE4 escape.
    EXPECT_NE(log.All().find("besch\xE4" "digt"), std::string::npos) << log.All();
    const std::string text = folder.Read("Engine.ini");
    EXPECT_NE(text.find("<ScreenXSize>800</>"), std::string::npos);
    EXPECT_NE(text.find("<ScreenYSize>600</>"), std::string::npos);
    // A file that was read in part is repaired in place; setting it aside as .bad is for content
    // that yields nothing.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/Engine.ini.bad"));
}

TEST(Settings, UnreadableFileIsKeptBesideTheNewOne)
{
    const struct {
        const char* what;
        // The garbage case passes its length, 16, because the bytes contain zeros at which a plain
        // C string would end.
        std::string content;
        bool readable;
    } cases[] = {
        {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), true},
        {"plain text", "Dies ist kein Einstellungsfile.\n", true},
        {"no permission", "SCREEN_XSIZE 800\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.readable && geteuid() == 0)
            continue; // root reads every file
        ScratchFolder folder("settings");
        ScopedWorkingFolder inFolder(folder.Absolute());
        folder.Write("Engine.ini", c.content);
        // Without read permission the content cannot be copied, so it can reach Engine.ini.bad
        // only by renaming, which depends on rights to the folder and not to the file.
        if (!c.readable)
            std::filesystem::permissions(folder.Path() + "/Engine.ini", std::filesystem::perms::none);
        LogCapture log;
        {
            CSettings s;
            ASSERT_TRUE(s.Load("Engine.ini"));
            EXPECT_EQ(s.ScreenXSize, 1024);
        }
        EXPECT_NE(log.All().find("Engine.ini.bad"), std::string::npos) << log.All();
        // The renamed file keeps its missing permissions, so they are restored before the
        // comparison reads it.
        if (!c.readable)
            std::filesystem::permissions(folder.Path() + "/Engine.ini.bad", std::filesystem::perms::owner_all);
        EXPECT_EQ(folder.Read("Engine.ini.bad"), c.content);
        EXPECT_EQ(folder.Read("Engine.ini").rfind("<InitFile>", 0), 0u);
    }
}

// One known keyword is enough to make it a settings file, even without an INITFILE line; the plain
// text in the test above has none and is kept as .bad.
TEST(Settings, KeywordFileIsImportedWithoutKeepingIt)
{
    ScratchFolder folder("settings");
    ScopedWorkingFolder inFolder(folder.Absolute());
    folder.Write("Engine.ini", "SCREEN_XSIZE 800\n");
    {
        CSettings s;
        ASSERT_TRUE(s.Load("Engine.ini"));
        EXPECT_EQ(s.ScreenXSize, 800);
    }
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/Engine.ini.bad"));
}

// Of 60 characters 39 fit, at indexes 0 to 38; the last of the 40 places is kept for the zero.
TEST(Settings, LongNameKeepsItsTerminator)
{
    WideName40 name;
    SetWideName(name, std::string(60, 'x'));
    EXPECT_EQ(name[38], u'x');
    EXPECT_EQ(name[39], 0);
}

TEST(Settings, WideNamesAreWindows1252)
{
    WideName40 name;
    // 0xFC and 0xDF equal their Unicode values, but 0x80, 0x84 and 0x93 must become U+20AC, U+201E
    // and U+201C, which widening the bytes unchanged would miss. The break after \xDF keeps the
    // following "e" out of the escape.
    SetWideName(name, "Gr\xFC\xDF" "e \x80 \x84" "x\x93");
    const std::u16string expected = u"Gr\u00FC\u00DFe \u20AC \u201Ex\u201C";
    EXPECT_EQ(std::u16string(name.data()), expected);
}
