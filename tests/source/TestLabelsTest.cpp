// The labels the test files give their own tests (support/TestLabels.h), as ctest reads them
// (tests/GlLabels.cmake, tests/LongTests.cmake): a line ctest would not read, or one naming a
// test its file does not hold, would leave the test unlabelled without a word.
#include "SourceScan.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

// What is wrong with the label lines of one test file's text, one fault a line.
std::vector<std::string> LabelFaults(const std::string& text)
{
    const std::string code = StripComments(text);
    static const std::regex test(R"(^TEST(?:_F|_P)?\((\w+),\s*(\w+)\))", std::regex::multiline);
    std::set<std::string> suites, tests;
    for (auto it = std::sregex_iterator(code.begin(), code.end(), test); it != std::sregex_iterator(); ++it) {
        suites.insert((*it)[1].str());
        tests.insert((*it)[1].str() + "." + (*it)[2].str());
    }
    // The forms the ctest scripts read, from the start of a line.
    static const std::regex suiteMark(R"(^KORVANTH_GL_SUITE\((\w+)\);)");
    static const std::regex testMark(R"(^KORVANTH_(?:LONG_TEST|RUNS_ALONE)\((\w+), *(\w+)\);)");
    std::vector<std::string> faults;
    size_t start = 0;
    for (int line = 1; start < code.size(); ++line) {
        size_t end = code.find('\n', start);
        if (end == std::string::npos)
            end = code.size();
        const std::string row = code.substr(start, end - start);
        start = end + 1;
        static const std::regex anyMark(R"(\bKORVANTH_(?:GL_SUITE|LONG_TEST|RUNS_ALONE)\b)");
        if (!std::regex_search(row, anyMark) || row.rfind("#define", 0) == 0)
            continue;
        std::smatch m;
        if (std::regex_search(row, m, suiteMark)) {
            if (!suites.count(m[1].str()))
                faults.push_back(std::to_string(line) + ": no suite " + m[1].str());
        } else if (std::regex_search(row, m, testMark)) {
            if (!tests.count(m[1].str() + "." + m[2].str()))
                faults.push_back(std::to_string(line) + ": no test " + m[1].str() + "." + m[2].str());
        } else {
            faults.push_back(std::to_string(line) + ": not read by ctest: " + row);
        }
    }
    return faults;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    return all;
}

} // namespace

TEST(TestLabels, ALabelLineNamesATestOfItsFileInTheFormCtestReads)
{
    const std::string tests = "TEST(Window, Opens)\n{\n}\nTEST_F(Game, Starts)\n{\n}\nTEST_P(Picture, Draws)\n{\n}\n";
    const struct {
        const char* name;
        std::string line;
        std::string fault;  // "" when the line is sound
    } cases[] = {
        {"gl suite", "KORVANTH_GL_SUITE(Window);", ""},
        {"gl suite of a fixture", "KORVANTH_GL_SUITE(Game);", ""},
        {"gl suite of parameters", "KORVANTH_GL_SUITE(Picture);", ""},
        {"long test", "KORVANTH_LONG_TEST(Game, Starts);", ""},
        {"alone", "KORVANTH_RUNS_ALONE(Window, Opens);", ""},
        {"misspelt suite", "KORVANTH_GL_SUITE(Windows);", "10: no suite Windows"},
        {"renamed test", "KORVANTH_LONG_TEST(Game, Started);", "10: no test Game.Started"},
        {"test of another suite", "KORVANTH_RUNS_ALONE(Window, Starts);", "10: no test Window.Starts"},
        {"indented", "  KORVANTH_GL_SUITE(Window);", "10: not read by ctest:   KORVANTH_GL_SUITE(Window);"},
        {"no semicolon", "KORVANTH_LONG_TEST(Game, Starts)", "10: not read by ctest: KORVANTH_LONG_TEST(Game, Starts)"},
        {"commented out", "// KORVANTH_GL_SUITE(Windows);", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Joined(LabelFaults(tests + c.line + "\n")), c.fault.empty() ? "" : c.fault + "\n");
    }
}

// Every label line of the test tree is read and names its test; a file that opens a GL window in
// the test process (not through the real program) labels a suite "gl".
TEST(TestLabels, EveryTestFileLabelsItsTestsSoundly)
{
    const fs::path root = fs::path(KORVANTH_SOURCE_DIR) / "tests";
    std::string faults;
    int labelled = 0;
    for (const fs::path& file : SourceFiles(root)) {
        const std::string name = fs::relative(file, root).generic_string();
        if (name == "support/TestLabels.h" || name == "source/TestLabelsTest.cpp")
            continue;
        const std::string text = ReadFile(file);
        for (const std::string& f : LabelFaults(text))
            faults += name + ":" + f + "\n";
        const std::string code = StripComments(text);
        const bool glMark = code.find("\nKORVANTH_GL_SUITE(") != std::string::npos;
        labelled += glMark;
        const bool opensWindow = file.extension() == ".cpp" &&
                                 (code.find("CreateOpenGLGraphicsSystem") != std::string::npos ||
                                  code.find("PictureWindow ") != std::string::npos);
        if (opensWindow && !glMark && code.find("#include \"support/RealGame.h\"") == std::string::npos)
            faults += name + ": opens a GL window but labels no suite KORVANTH_GL_SUITE\n";
    }
    EXPECT_GT(labelled, 0);
    EXPECT_TRUE(faults.empty()) << faults;
}
