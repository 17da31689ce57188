// The handle manager's small services: finding a player by colour, messages to a whole list,
// the trading building's tax answer, clearing away dead neutrals and changing one value.
#include "ObjectTestWorld.h"
#include "objects/HandleManagerEconomy.h"

#include "game/Player.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A trading building's behaviour that answers the tax question with a fixed level.
class TaxAnswer : public CProperty {
public:
    TaxAnswer(CHandle* owner, int32_t level) : CProperty(owner), m_Level(level) {}
    bool Init(const CValueArray* values, int32_t, bool) override { return InitFromValues(values); }
    int32_t HandleMessage(CMessageBlock& msg) override { return msg.Id() == PMSG_TRADING_GET_TAXLEVEL ? m_Level : -1; }

private:
    int32_t m_Level;
};

TEST(ManagerServices, FindsTheFirstPlayerOfAColour)
{
    ObjectTestWorld w;
    for (int32_t p = 0; p < 8; ++p)
        w.engine.GetPlayer(p)->SetColor(p < 4 ? 7 - p : 7);  // colour 7 twice: lists 0 and 4..7
    struct Case {
        int32_t color, list;
    } const cases[] = {{4, 3}, {6, 1}, {7, 0}, {0, 8}, {42, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        EXPECT_EQ(w.hm().Services().FindPlayerByColor(c.color), c.list);
    }
}

// Only a player's list whose player the computer plays counts as the computer's: a human's, an
// unused slot's and the neutral and out-of-range lists do not.
TEST(ManagerServices, TellsTheComputersListsFromTheOthers)
{
    ObjectTestWorld w;
    w.engine.GetPlayer(1)->SetType(PLAYER_TYPE_HUMAN);
    w.engine.GetPlayer(2)->SetType(PLAYER_TYPE_COMPUTER);
    w.engine.GetPlayer(7)->SetType(PLAYER_TYPE_COMPUTER);
    struct Case {
        int32_t list;
        bool computer;
    } const cases[] = {{1, false}, {2, true}, {7, true}, {3, false}, {8, false}, {-1, false}, {11, false}};
    for (const Case& c : cases)
        EXPECT_EQ(w.hm().GetEconomy().IsComputerList(c.list), c.computer) << "list " << c.list;
}

TEST(ManagerServices, AMessageToAListReachesEachOfItsObjectsOnce)
{
    ObjectTestWorld w;
    CHandle* a = w.Create(GUID_SOLDIER, 2, 3, 4);
    CHandle* b = w.Create(GUID_SOLDIER, 2, 5, 4);
    CHandle* other = w.Create(GUID_SOLDIER, 3, 7, 4);
    ASSERT_TRUE(a && b && other);
    for (CHandle* h : {a, b, other})
        w.Record(h, 20);
    const int32_t id = 0x0914;
    for (int32_t list : {2, -1, 8, 11}) {
        w.journal.clear();
        w.hm().Services().SendMessageToList(list, CMessageBlock(id, {5}));
        Journal expected;
        if (list == 2)
            expected = {{a->GetHID(), 20, "msg", id}, {b->GetHID(), 20, "msg", id}};
        EXPECT_EQ(w.journal, expected) << "list " << list << "\n" << Describe(w.journal);
    }
}

TEST(ManagerServices, TheTaxAnswerComesFromTheListsFirstTradingBuilding)
{
    const std::string types = ReadDemoFile("data/gifcon/property.ini") +
                              "\nGUID 2740\nNAME Markt\nVALUEID 100 0 0 0\n\nGUID 1740\nNAME Markt\nVALUEID 100 0 0 0\n";
    ObjectTestWorld w(types);
    ASSERT_TRUE(w.ready);
    CHandle* house = w.Create(GUID_HOUSE, 1, 2, 2);
    CHandle* first = w.Create(2740, 1, 6, 6);
    CHandle* second = w.Create(1740, 1, 10, 10);
    CHandle* neutral = w.Create(1740, 8, 14, 14);
    ASSERT_TRUE(house && first && second && neutral);
    first->SetProperty(PROPERTY_TRADING, std::make_unique<TaxAnswer>(first, 12));
    second->SetProperty(PROPERTY_TRADING, std::make_unique<TaxAnswer>(second, 30));
    neutral->SetProperty(PROPERTY_TRADING, std::make_unique<TaxAnswer>(neutral, 5));
    struct Case {
        int32_t list, answer;
    } const cases[] = {{1, 12}, {8, 5}, {0, 0}, {9, 0}, {-1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(w.hm().Services().NotifyTradingBuilding(c.list), c.answer);
    }
}

TEST(ManagerServices, OnlyDeadNeutralsAreKilled)
{
    ObjectTestWorld w;
    CHandle* deadNeutral = w.Create(GUID_SOLDIER, HANDLE_LIST_NEUTRAL, 3, 4);
    CHandle* liveNeutral = w.Create(GUID_SOLDIER, HANDLE_LIST_NEUTRAL, 5, 4);
    CHandle* deadSoldier = w.Create(GUID_SOLDIER, 1, 7, 4);
    ASSERT_TRUE(deadNeutral && liveNeutral && deadSoldier);
    ASSERT_EQ(deadNeutral->GetHandleList(), HANDLE_LIST_NEUTRAL);
    const HID dead = deadNeutral->GetHID(), live = liveNeutral->GetHID(), player = deadSoldier->GetHID();
    deadNeutral->SetStatus(STATUS_DIED, true);
    deadSoldier->SetStatus(STATUS_DIED, true);
    w.hm().Services().KillDeadNeutrals();
    w.hm().ProcessKillList();
    EXPECT_EQ(w.hm().GetHandle(dead, false), nullptr);
    EXPECT_NE(w.hm().GetHandle(live, false), nullptr);
    EXPECT_NE(w.hm().GetHandle(player, false), nullptr) << "a player's dead object is left to its own end";
}

TEST(ManagerServices, ChangingAValue)
{
    ObjectTestWorld w;
    CHandle* soldier = w.Create(GUID_SOLDIER, 0, 3, 4);
    ASSERT_TRUE(soldier);
    const HID hid = soldier->GetHID();
    CHandleValues& values = soldier->GetValues();
    ASSERT_EQ(values.GetMax(14), 120);

    EXPECT_TRUE(w.hm().Services().ChangeHandleValue(hid, 14, 50, true));
    EXPECT_EQ(values.GetCurrent(14), 50);
    EXPECT_EQ(values.GetMax(14), 120);

    EXPECT_TRUE(w.hm().Services().ChangeHandleValue(hid, 14, 90, false));
    EXPECT_EQ(values.GetMax(14), 90);
    EXPECT_EQ(values.GetCurrent(14), 90) << "a new maximum fills the value";

    EXPECT_FALSE(w.hm().Services().ChangeHandleValue(hid, 17, 5, true)) << "the soldier has no value 17";
    EXPECT_FALSE(w.hm().Services().ChangeHandleValue(HID_INVALID, 14, 5, true));
}

// Experience is given as experience: every full room is a promotion, and what is left counts
// towards the next rank.
TEST(ManagerServices, ExperienceSetByValuePromotes)
{
    ObjectTestWorld w;
    w.SetDefaults(GUID_WORKER, {{14, 60}, {30, 40}});
    struct Case {
        const char* name;
        int32_t amount;
        int32_t rank, current;
    } const cases[] = {
        // Room 40: one promotion (the next rank's room is 1 * 150 + 150), 60 left over.
        {"more than the room", 100, 1, 60},
        {"less than the room", 25, 0, 25},
        // 40 promotes to rank 1 (room 300), 300 more to rank 2 (room 450), 5 left.
        {"two rooms and a little", 345, 2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHandle* worker = w.Create(GUID_WORKER, 0, 3 + 2 * static_cast<int32_t>(&c - cases), 4);
        ASSERT_TRUE(worker);
        ASSERT_EQ(worker->GetValues().GetMax(VALUE_EXPERIENCE), 40);
        EXPECT_TRUE(w.hm().Services().ChangeHandleValue(worker->GetHID(), VALUE_EXPERIENCE, c.amount, true));
        EXPECT_EQ(worker->GetExperienceRank(), c.rank);
        EXPECT_EQ(worker->GetValues().GetCurrent(VALUE_EXPERIENCE), c.current);
    }
}

// A unit at its last rank with a full experience value has no room left: the change ends.
TEST(ManagerServices, ExperienceWithoutRoomEnds)
{
    ObjectTestWorld w;
    w.SetDefaults(GUID_WORKER, {{14, 60}, {30, 40}});
    CHandle* worker = w.Create(GUID_WORKER, 0, 3, 4);
    ASSERT_TRUE(worker);
    worker->PromoteToRank(CHandleManager::MAX_NORMAL_LEVEL, false);
    CHandleValues& values = worker->GetValues();
    values.SetCurrent(VALUE_EXPERIENCE, values.GetMax(VALUE_EXPERIENCE));
    ASSERT_TRUE(values.IsFull(VALUE_EXPERIENCE));
    EXPECT_TRUE(w.hm().Services().ChangeHandleValue(worker->GetHID(), VALUE_EXPERIENCE, 10, true));
    EXPECT_EQ(worker->GetExperienceRank(), CHandleManager::MAX_NORMAL_LEVEL);
}

// A stopped list frees its buildings' cells and takes its fighters out of the target search;
// starting it blocks the cells again. Objects that run alone in a stopped list hear the same
// with the flag set.
TEST(ManagerServices, StoppingAndStartingAListTellsItsObjects)
{
    ObjectTestWorld w;
    CHandle* house = w.Create(GUID_HOUSE, 2, 3, 4);
    ASSERT_TRUE(house);
    w.Record(house, PROPERTY_BUILDING);
    w.Record(house, PROPERTY_ATTACK);
    const HID hid = house->GetHID();
    const auto only = [&](const char* what, std::vector<int32_t> ids) {
        Journal expected;
        for (int32_t id : ids)
            expected.push_back({hid, id & 0xFF, what, id});
        return expected;
    };
    w.journal.clear();
    w.hm().StopHandleList(2);
    EXPECT_EQ(w.journal, only("msg", {PMSG_BUILDING_UNBLOCK, PMSG_ATTACK_LEAVESEARCHQUEUE})) << Describe(w.journal);

    w.journal.clear();
    w.hm().AddTempRunningHandle(hid, false);
    EXPECT_EQ(w.journal, only("msg", {PMSG_BUILDING_BLOCK})) << Describe(w.journal);
    w.journal.clear();
    w.hm().RemoveTempRunningHandle(hid);
    EXPECT_EQ(w.journal, only("msg", {PMSG_BUILDING_UNBLOCK, PMSG_ATTACK_LEAVESEARCHQUEUE})) << Describe(w.journal);
    w.journal.clear();
    w.hm().AddTempRunningHandle(hid, true);
    EXPECT_EQ(w.journal, Journal{}) << "kept on the map: its cells stay as they are";
    w.hm().RemoveTempRunningHandle(hid);

    w.journal.clear();
    w.hm().StartHandleList(2);
    EXPECT_EQ(w.journal, only("msg", {PMSG_BUILDING_BLOCK})) << Describe(w.journal);
}

} // namespace
