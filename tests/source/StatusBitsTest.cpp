// Status bits: every mask of an object's status is built from the STATUS_* names of
// objects/HandleStatus.h; a constant that writes a bit again as a number hides which bit it is.
#include "SourceScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include "support/TestPaths.h"

namespace {

const std::filesystem::path kSrc = std::filesystem::path(KORVANTH_SOURCE_DIR) / "src";
const std::filesystem::path kStatusHeader = kSrc / "objects" / "HandleStatus.h";

// "name@line" of every status constant given a bare hex number. Masks are written in hex; a
// decimal STATUS_ constant is a behaviour's state number, not a bit of the object's status.
std::string NumberedStatusConstants(const std::string& text)
{
    static const std::regex kConstant(
        R"(constexpr\s+[A-Za-z_][\w:]*\s+(kStatus\w*|STATUS_\w*)\s*=\s*0[xX][0-9A-Fa-f]+[uUlL]*\s*[;,])");
    std::string out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kConstant); it != std::sregex_iterator(); ++it) {
        const auto line = 1 + std::count(text.begin(), text.begin() + it->position(), '\n');
        out += (out.empty() ? "" : " ") + (*it)[1].str() + "@" + std::to_string(line);
    }
    return out;
}

} // namespace

TEST(StatusBitScan, NumberedStatusConstantsAreFound)
{
    struct Case {
        const char* name;
        const char* text;
        const char* found;
    };
    const Case cases[] = {
        {"a bit written as hex", "constexpr uint32_t kStatusDying = 0x40000;\n", "kStatusDying@1"},
        {"on a later line", "\nconstexpr int32_t kStatusMoving = 0x1u;\n", "kStatusMoving@2"},
        {"a status name of its own", "inline constexpr uint32_t STATUS_X = 0x80;\n", "STATUS_X@1"},
        {"a behaviour's state number", "constexpr int32_t STATUS_CHOPPING = 200;\n", ""},
        {"built from the names", "constexpr uint32_t kStatusDying = STATUS_DIED;\n", ""},
        {"a mask of names", "constexpr uint32_t kStatusBusy = STATUS_MOVE | STATUS_FIGHTING;\n", ""},
        {"another constant", "constexpr int32_t kGateOpen = 0x400003;\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NumberedStatusConstants(c.text), c.found);
    }
}

TEST(StatusBits, MasksAreBuiltFromTheStatusNames)
{
    for (const std::filesystem::path& file : SourceFiles(kSrc)) {
        if (file == kStatusHeader)
            continue;
        const std::string found = NumberedStatusConstants(StripComments(ReadFile(file)));
        EXPECT_TRUE(found.empty()) << file.string() << " writes status bits as numbers: " << found
                                   << " (use the STATUS_* names of objects/HandleStatus.h)";
    }
}
