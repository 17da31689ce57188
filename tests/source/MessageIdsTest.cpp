// Message ids: one name per id, declared once in its family's list (objects/MessageIdList.h),
// never again as a constant of some source.
#include "MessageIdScan.h"
#include "SourceScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include "support/TestPaths.h"

namespace {

const std::filesystem::path kMessageSrc = std::filesystem::path(KORVANTH_SOURCE_DIR) / "src";
// Built from kMessageSrc, so it has to stay below it: objects at namespace scope in one file are
// initialised in the order of their definitions.
const std::filesystem::path kMessageList = kMessageSrc / "objects" / "MessageIdList.h";
// The folders that send and receive behaviour messages.
const char* const kMessageFolders[] = {"objects", "game", "world", "path", "behaviours", "ai", "script"};

// Gives name@line pairs separated by single spaces, such as "MSG_A@1 MSG_B@1", so one string
// comparison checks names, lines, order and count together.
std::string Names(const std::vector<LocalMessageId>& ids)
{
    std::string out;
    for (const LocalMessageId& id : ids)
        out += (out.empty() ? "" : " ") + id.name + "@" + std::to_string(id.line);
    return out;
}

} // namespace

TEST(MessageIdScan, ConstantsThatAreMessageIdsAreFound)
{
    struct Case {
        const char* name;
        const char* text;
        const char* found;
    };
    // Where several constants share a line, kLimit between the two ids is left out, as it is
    // neither named like an id nor sent. NETMSG_PAUSE passes because the name pattern has to match
    // from the first letter, and nothing in that text sends it.
    const Case cases[] = {
        {"named like an id", "constexpr int32_t MSG_WALL_WALK = 0x12F;\n", "MSG_WALL_WALK@1"},
        {"inline in a header", "\ninline constexpr int32_t PMSG_X_Y = 0x200;\n", "PMSG_X_Y@2"},
        {"named kMsg", "constexpr int32_t kMsgExitPoint = 0x2503;\n", "kMsgExitPoint@1"},
        {"several on one line", "constexpr int32_t MSG_A = 0x222, kLimit = 3, MSG_B = 0x122;\n", "MSG_A@1 MSG_B@1"},
        {"sent though named otherwise", "constexpr int32_t kSwimAnim = 0x10F;\nx(CMessageBlock(kSwimAnim, {}));\n",
         "kSwimAnim@1"},
        {"sent as a named block", "constexpr int32_t kLinked = 0x70B;\nCMessageBlock query(kLinked, {});\n",
         "kLinked@1"},
        {"a bound, not an id", "constexpr int32_t kLimit = 0x10;\nf(kLimit);\n", ""},
        {"a parameter word, not the id", "constexpr int32_t kFlag = 0x10;\nCMessageBlock(PMSG_X, {kFlag});\n", ""},
        {"another id space", "constexpr int32_t NETMSG_PAUSE = 0x10000015;\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Names(FindLocalMessageIds(c.text)), c.found);
    }
}

TEST(MessageIdScan, ListFaultsAreNamed)
{
    struct Case {
        const char* name;
        const char* text;
        size_t faults;
    };
    // Each faulty list breaks one rule only, so the count of 1 shows which check answered. In "a
    // name twice" the ids 0x0100 and 0x0200 differ but share the low byte 0x00, which keeps the
    // other two checks quiet.
    const Case cases[] = {
        {"sound", "#define L(X) \\\n X(PMSG_A, 0x0100, -1, 1) \\\n X(PMSG_B, 0x0200, 2, 0)\n", 0},
        {"an id with two names", "#define L(X) \\\n X(PMSG_A, 0x0100, -1, 1) \\\n X(PMSG_B, 0x0100, 0, 0)\n", 1},
        {"a name twice", "#define L(X) \\\n X(PMSG_A, 0x0100, -1, 1) \\\n X(PMSG_A, 0x0200, 0, 0)\n", 1},
        {"another family's id", "#define L(X) \\\n X(PMSG_A, 0x0100, -1, 1) \\\n X(PMSG_B, 0x0211, 0, 0)\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<MessageListEntry> entries = ParseMessageList(c.text);
        // Without this, a list that was not parsed at all would also have no faults and pass as
        // sound.
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(MessageListFaults(entries).size(), c.faults);
    }
}

TEST(MessageIds, EveryIdHasOneNameInItsFamilysList)
{
    const std::vector<MessageListEntry> entries = ParseMessageList(ReadFile(kMessageList));
    // Guards against an empty result in the same way: if the list's layout changed and the entry
    // pattern no longer matched, the loop below would have nothing to report.
    ASSERT_GT(entries.size(), 200u);
    for (const std::string& fault : MessageListFaults(entries))
        ADD_FAILURE() << fault;
}

TEST(MessageIds, NoSourceDeclaresAnIdOfItsOwn)
{
    for (const char* folder : kMessageFolders)
        for (const std::filesystem::path& file : SourceFiles(kMessageSrc / folder)) {
            // The list lies in objects, one of the scanned folders. Paths are compared by their
            // text, not on disk, so the skip works only while the scan returns the file under the
            // same spelling as kMessageList.
            if (file == kMessageList)
                continue;
            // Comments go first, so a declaration or a send that is commented out does not count.
            // Reported lines are counted in the stripped text.
            const std::vector<LocalMessageId> ids = FindLocalMessageIds(StripComments(ReadFile(file)));
            EXPECT_TRUE(ids.empty()) << file.string() << " declares message ids of its own: " << Names(ids)
                                     << " (put them in objects/MessageIdList.h)";
        }
}
