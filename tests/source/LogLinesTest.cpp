// Log calls: every format string ends its line, and the text is Windows-1252 written with
// escapes (the logger turns it into UTF-8 where it writes).
#include "SourceScan.h"

#include <gtest/gtest.h>
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

// Root of the scans here and the base that reported paths are made relative to, so a fault in the
// engine folder is listed with a path that starts with engine.
const fs::path LOG_SOURCES = fs::path(KORVANTH_SOURCE_DIR) / "src";

// Joins the faults as one "call: fault" line each, so a test can search for part of a fault, and
// an empty result means that none was found.
std::string FaultsOf(const std::string& code)
{
    std::string all;
    for (const LogCallFault& f : CheckLogCalls(code))
        all += f.call + ": " + f.fault + "\n";
    return all;
}

TEST(LogLineRules, FormatStringsAreCheckedAsTheCompilerReadsThem)
{
    struct Case {
        const char* name;
        std::string code;
        const char* fault; // part of the expected fault, "" for none
    };
    // Raw string literals keep their backslashes, so the checker gets the code as it would stand
    // in a source file. The case with UTF-8 in the source is an ordinary literal, because there
    // the two bytes themselves have to arrive. A hex escape takes every hex digit that follows it:
    // \xDFe is one escape of value 0xDFE, while closing the literal after \xDF and opening a new
    // one for the e ends the escape in time.
    const Case cases[] = {
        {"plain line", R"(Logger().Info("Level geladen\n");)", ""},
        {"no line end", R"(Logger().Error("Datei %s fehlt", name);)", "does not end"},
        {"line end in a later piece", R"(Logger().Info("a" "b %d" "\n", x);)", ""},
        {"line end before more text", R"(Logger().Info("a\n" "b");)", "does not end"},
        {"object call: format is the second argument", R"(Logger().InfoObject(id, "Objekt %d", id);)", "does not end"},
        {"object call with its line end", R"(Logger().WarningObject(f(1, 2), "x\n");)", ""},
        {"escaped umlaut", R"(Logger().Info("ausgef\xFChrt\n");)", ""},
        {"escape split before a hex letter", R"(Logger().Info("Gr\xF6\xDF" "e\n");)", ""},
        {"escape running into a hex letter", R"(Logger().Info("Gr\xF6\xDFe\n");)", "runs into"},
        {"UTF-8 in the source", "Logger().Info(\"ausgef\xC3\xBChrt\\n\");", "byte >= 0x80"},
        {"UTF-8 written as escapes", R"(Logger().Info("ausgef\xC3\xBChrt\n");)", "UTF-8 bytes"},
        {"spelled-out umlaut", R"(Logger().Warning("nicht moeglich\n");)", "spelled out"},
        {"spelled-out umlaut, capital", R"(Logger().Warning("Ungueltige Laenge\n");)", "spelled out"},
        {"English that looks close", R"(Logger().Info("queue software aero\n");)", ""},
        {"format from a variable", R"(Logger().Error(text);)", "not a string literal"},
        {"commented out", "// Logger().Info(\"x\");\n/* Logger().Info(\"y\"); */", ""},
        {"over several lines", "Logger().Info(\n    \"a %s\"\n    \"\\n\",\n    b);", ""},
        {"parentheses and quotes inside", R"(Logger().Info("(%c)\n", ')');)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string faults = FaultsOf(c.code);
        // No fault expected needs its own branch: searching for an empty string succeeds at
        // position 0 of any text, so such a case would pass even with faults.
        if (*c.fault == '\0')
            EXPECT_EQ(faults, "");
        else
            EXPECT_NE(faults.find(c.fault), std::string::npos) << faults;
    }
}

TEST(LogLineRules, FaultsNameTheirLine)
{
    const std::vector<LogCallFault> faults = CheckLogCalls("int a;\n\nLogger().Info(\"x\");\n");
    // ASSERT leaves the test here, since indexing an empty vector below would be undefined.
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].line, 3);
    EXPECT_EQ(faults[0].call, "Info");
}

std::string FaultsUnder(const fs::path& folder)
{
    std::string all;
    for (const fs::path& file : SourceFiles(folder))
        for (const LogCallFault& f : CheckLogCalls(ReadFile(file)))
            all += fs::relative(file, LOG_SOURCES).string() + ":" + std::to_string(f.line) + ": " + f.call + ": " + f.fault +
                   "\n";
    return all;
}

TEST(LogLines, EveryLogCallOfSrcEndsItsLineInWindows1252)
{
    // The engine's log lines are checked on their own below.
    std::string faults;
    // The engine folder fails the first condition and is no regular file either, so it drops out
    // of both branches. Files lying directly in src belong to no folder scan and are read one by
    // one.
    for (const auto& entry : fs::directory_iterator(LOG_SOURCES))
        if (entry.is_directory() && entry.path().filename() != "engine")
            faults += FaultsUnder(entry.path());
        else if (entry.is_regular_file())
            for (const LogCallFault& f : CheckLogCalls(ReadFile(entry.path())))
                faults += entry.path().filename().string() + ":" + std::to_string(f.line) + ": " + f.fault + "\n";
    EXPECT_EQ(faults, "");
}

std::string RawBytesUnder(const fs::path& folder)
{
    std::string all;
    for (const fs::path& file : SourceFiles(folder))
        for (int line : LinesWithRawHighBytes(ReadFile(file)))
            all += fs::relative(file, LOG_SOURCES).string() + ":" + std::to_string(line) + "\n";
    return all;
}

TEST(LogLineRules, RawHighBytesCountOnlyOutsideComments)
{
    const std::string code = "// Men\xC3\xBC\nconst char* a = \"Men\\xFC\";\n/* \xC3\xA4 */ const char* b = \"M\xC3\xBC\";\n";
    EXPECT_EQ(LinesWithRawHighBytes(code), std::vector<int>({3}));
}

TEST(LogLines, GameTextInSrcIsWrittenWithEscapes)
{
    // Texts reach the log and the screen through other calls too (fault texts, captions).
    std::string faults;
    for (const auto& entry : fs::directory_iterator(LOG_SOURCES))
        if (entry.is_directory() && entry.path().filename() != "engine")
            faults += RawBytesUnder(entry.path());
    EXPECT_EQ(faults, "");
}

TEST(LogLines, EveryLogCallOfTheEngineEndsItsLineInWindows1252)
{
    // Both checks are EXPECTs, so faults in the log calls do not hide raw bytes from the same run.
    EXPECT_EQ(FaultsUnder(LOG_SOURCES / "engine"), "");
    EXPECT_EQ(RawBytesUnder(LOG_SOURCES / "engine"), "");
}

} // namespace
