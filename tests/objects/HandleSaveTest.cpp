/*
 * The tests save a soldier to text, load that text into a second object with the same HID, and
 * judge the result by its state and by saving it again. The first puts timers, events, orders and
 * values in flight before saving, then ticks both objects side by side. The second saves switch
 * requests that nobody has applied yet. The third edits the text of a good save and counts what is
 * lost and how many warnings are logged. All edits go through plain text replacement, so the
 * search strings have to match the saved form exactly.
 */
#include "ObjectTestWorld.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "support/ArchiveText.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {
constexpr int32_t kSavePlayer = 2;
// Four ticks of 100 make 400, more than either timer of the first test (300 and 50), so both can
// run out after the load.
constexpr int32_t kSaveTicks = 4;
} // namespace

TEST(ObjectSavegame, PendingTimersAndOrdersReloadToTheSameText)
{
    ObjectTestWorld world{DemoTypesWithoutStanding()};
    CHandle* soldier = world.Create(GUID_SOLDIER, kSavePlayer);
    CHandle* tree = world.Create(GUID_TREE, kSavePlayer, 9, 9);
    ASSERT_TRUE(soldier && tree);
    CProperty* attack = soldier->GetProperty(PROPERTY_ATTACK);
    attack->AddTimer(300, CMessageBlock(PMSG_ATTACK_DONE, {3}), true, EVENT_GROUP_ORDER);
    attack->AddEvent(EVENT_COMPARE | EVENT_GREATER, 5, 2, CMessageBlock(PMSG_ATTACK_ABORT, {}), EVENT_GROUP_KEEP);
    // Ticking here leaves the first timer partly run, so the save has to carry the time left and
    // not just the 300 it began with.
    soldier->DoGameTick(100);
    attack->AddTimer(50, CMessageBlock(PMSG_ATTACK_REACHED, {}), false, EVENT_GROUP_ORDER);
    COrder order(CMessageBlock(PMSG_ATTACK, {tree->GetHID()}), CMessageBlock(PMSG_FIGHTNEAR, {}), HID_INVALID,
                 CMessageBlock(PMSG_ATTACK_NOTREACHED, {}), tree->GetHID());
    attack->SetSuccessMessage(order);
    // Saved before a tick carries the queue out.
    soldier->QueueOrder(order, true);
    // Posted after the order, so it is the second of the two queue entries and the order stays at
    // the front.
    soldier->PostMessage(CMessageBlock(PMSG_DIE, {}), false);
    soldier->GetMessageFilter().AddFilteredMsg(PMSG_STAND_GET_ANIM);
    soldier->GetValues().SetCurrent(VALUE_HITPOINTS, 77);
    soldier->SetStatus(STATUS_MOVE, true);
    soldier->GetProperty(PROPERTY_DYING)->SetEnabled(false);
    // Applied before saving, so the switched-off dying behaviour is already out of the active list
    // when the text is written.
    soldier->ApplyPropertyRequests();

    const std::string text = SaveObject(*soldier);
    // The attack behaviour's events: the two added here and its own match-bit update of its start.
    for (const char* member : {"<m_MessageQueue><listsize>2</>", "<IssueOrderMsg><Msg><MsgID>273</>", "<PROPID17>",
                               "<m_TimersWS><listsize>1</>", "<m_Events><listsize>3</>", "<m_EnabledProperties>"})
        EXPECT_NE(text.find(member), std::string::npos) << member;

    CHandle loaded(&world.hm(), soldier->GetHID());
    ASSERT_TRUE(LoadObject(text, loaded));
    // Equal text cannot reveal a member that saving itself leaves out, so some values are also
    // read from the object below.
    EXPECT_EQ(SaveObject(loaded), text);
    EXPECT_EQ(loaded.GetValues().GetCurrent(VALUE_HITPOINTS), 77);
    // With false only active behaviours count, with true a switched-off one is found too: dying
    // must be loaded, but off.
    EXPECT_FALSE(loaded.HasProperty(PROPERTY_DYING, false));
    EXPECT_TRUE(loaded.HasProperty(PROPERTY_DYING, true));
    EXPECT_EQ(loaded.GetMessageQueue().GetCount(), 2);
    EXPECT_TRUE(loaded.GetMessageQueue().GetEntries().front().IsInterrupting());

    // Both run on alike.
    for (int i = 0; i < kSaveTicks; ++i) {
        soldier->DoGameTick(100);
        loaded.DoGameTick(100);
    }
    EXPECT_EQ(SaveObject(loaded), SaveObject(*soldier));
}

TEST(ObjectSavegame, SwitchRequestsWaitingForTheNextTickSurviveALoad)
{
    ObjectTestWorld world{DemoTypesWithoutStanding()};
    CHandle* soldier = world.Create(GUID_SOLDIER, kSavePlayer);
    ASSERT_NE(soldier, nullptr);
    // Nothing waits: the member is left out, as older savegames have it.
    EXPECT_EQ(SaveObject(*soldier).find("<m_PropertyRequests>"), std::string::npos);
    // A death blow from another object's tick switches behaviours off for the next one.
    soldier->RequestPropertyEnable(PROPERTY_ATTACK, false);
    soldier->RequestPropertyEnable(PROPERTY_DYING, false);
    // Two requests for the same slot: they are applied in order, so the later one wins and dying
    // ends up on.
    soldier->RequestPropertyEnable(PROPERTY_DYING, true);
    const std::string text = SaveObject(*soldier);
    EXPECT_NE(text.find("<m_PropertyRequests>"), std::string::npos);

    struct Case {
        const char* name;
        std::string text;
        bool attack;
        bool dying;
        size_t warnings;
    };
    // The third request, counted from 0. Switching on is stored as the plain id and switching off
    // as its complement, so slot 99 off is ~99, which is -100.
    const std::string dyingOn = "<i0002>" + std::to_string(PROPERTY_DYING) + "</>";
    const Case cases[] = {
        {"as saved", text, false, true, 0},
        {"a request for slot 99", ReplaceInText(text, dyingOn, "<i0002>99</>"), false, false, 1},
        {"a request to switch off slot 99", ReplaceInText(text, dyingOn, "<i0002>" + std::to_string(~99) + "</>"), false, false, 1},
        {"an older savegame without them", ReplaceInText(text, "<m_PropertyRequests>", "<m_OtherRequests>"), true, true, 0},
    };
    // The text is already taken, so this changes only the live soldier. It proves that the request
    // does switch the attack off, which gives the expected values below their meaning.
    soldier->ApplyPropertyRequests();
    ASSERT_FALSE(soldier->HasProperty(PROPERTY_ATTACK, false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHandle loaded(&world.hm(), soldier->GetHID());
        LogCapture log;
        ASSERT_TRUE(LoadObject(c.text, loaded));
        EXPECT_EQ(log.Count(LOG_WARNING | LOG_ERROR), c.warnings) << log.All();
        // Loading only restores the waiting requests. With the third one rejected, dying stays off
        // because the second still applies; with the member renamed, nothing is requested and both
        // stay on.
        loaded.ApplyPropertyRequests();
        EXPECT_EQ(loaded.HasProperty(PROPERTY_ATTACK, false), c.attack);
        EXPECT_EQ(loaded.HasProperty(PROPERTY_DYING, false), c.dying);
        // Applying empties the list, so the next save leaves the member out again.
        EXPECT_EQ(SaveObject(loaded).find("<m_PropertyRequests>"), std::string::npos);
    }
}

TEST(ObjectSavegame, DamagedSavegamesLoseOnlyTheBadParts)
{
    ObjectTestWorld world{DemoTypesWithoutStanding()};
    CHandle* soldier = world.Create(GUID_SOLDIER, kSavePlayer);
    soldier->PostMessage(CMessageBlock(PMSG_DIE, {}), false);
    soldier->PostMessage(CMessageBlock(PMSG_PTTOPT_WALK_WAIT, {}), false);
    const std::string good = SaveObject(*soldier);

    struct Case {
        const char* name;
        std::string text;
        int32_t queued;
        // The expected active ids in list order, since the comparison is element by element. In
        // the case with five entries, 9, the second 17 and 70 each cost a warning, and 17 and 0
        // remain in the order saved.
        std::vector<int32_t> active;
        size_t warnings;
    };
    const std::string walkWait = "<MsgID>" + std::to_string(PMSG_PTTOPT_WALK_WAIT) + "</>";
    const std::string resolve = "<MsgID>" + std::to_string(PMSG_PTTOPT_RESOLVE_COLL) + "</>";
    const std::string activeList = "<m_EnabledProperties><listsize>4</><i0000>0</><i0001>16</><i0002>17</><i0003>18</></>";
    const Case cases[] = {
        {"whole", good, 2, {0, 16, 17, 18}, 0},
        {"a queued collision record from outside", ReplaceInText(good, walkWait, resolve), 1, {0, 16, 17, 18}, 1},
        {"a queue entry of an unknown type", ReplaceInText(good, "<Type>1</>", "<Type>8</>"), 1, {0, 16, 17, 18}, 1},
        {"active ids without a behaviour, twice, out of range",
         ReplaceInText(good, activeList,
                 "<m_EnabledProperties><listsize>5</><i0000>9</><i0001>17</><i0002>17</><i0003>70</><i0004>0</></>"),
         2, {17, 0}, 3},
        {"a behaviour the factory cannot make", ReplaceInText(good, "<PROPID16>", "<PROPID09></><PROPID16>"), 2,
         {0, 16, 17, 18}, 1},
        {"a missing behaviour", ReplaceInText(good, "<PROPID18>", "<PROPIDXX>"), 2, {0, 16, 17}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CHandle loaded(&world.hm(), soldier->GetHID());
        // The result is not checked, as the cases are judged by what the object holds afterwards.
        LoadObject(c.text, loaded);
        EXPECT_EQ(loaded.GetMessageQueue().GetCount(), c.queued);
        const CIntList& active = loaded.GetEnabledProperties();
        EXPECT_EQ(std::vector<int32_t>(active.begin(), active.end()), c.active);
        EXPECT_EQ(log.Count(LOG_WARNING), c.warnings) << ::testing::PrintToString(log.Texts());
    }
}
