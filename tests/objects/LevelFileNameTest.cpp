// File names that level data may name: a bare name or a path inside the data folder.
#include "objects/LevelFileName.h"

#include <gtest/gtest.h>

namespace {

// Runs IsSafeLevelFileName over names it must accept or refuse, with both kinds of slash and with
// dot segments, drive letters and control characters.
TEST(LevelFileName, OnlyBareNamesAndPathsInsideData)
{
    struct Case {
        const char* name;
        bool safe;
    };
    // The folder must be exactly "data" in any case, so "database/a.prj" fails, and a dot segment
    // or an empty one is refused even behind it.
    const Case cases[] = {
        {"level.prj", true},
        {"data/levels/a.prj", true},
        {"DATA\\q3d\\haus.qmo", true},
        {"Data/x", true},
        {"", false},
        {"..", false},
        {".", false},
        {"../a.prj", false},
        {"data/../../a.prj", false},
        {"data\\..\\x", false},
        {"data/./x", false},
        {"data//x", false},
        {"/etc/passwd", false},
        {"\\server\\share", false},
        {"C:\\x.prj", false},
        {"c:x.prj", false},
        {"levels/a.prj", false},
        {"database/a.prj", false},
        {"data\x01/a", false},
        {"a\nb", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSafeLevelFileName(c.name), c.safe) << c.name;
}

} // namespace
