// The head hunter's contract: each hunter type takes its slot with the manager while it lives,
// takes its price from the level's configuration, answers the contract question, refunds a
// former customer when hired again and keeps its contract in the savegame. The hunt: it walks to
// the nearest object of the type of the hunted player; beside a unit it kills it and the
// contract is done; a building, or a unit inside one, it blows up with dynamite; with nothing to
// hunt it walks into the nearest building, or is gone at once without one.
#include "objects/ObjectTestWorld.h"

#include "behaviours/combat/PropertyHeadHunter.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "world/WorldParticleList.h"

#include <gtest/gtest.h>

#include <array>

namespace head_hunter_test {

// Appends four types to the demo property list that share one block and differ only in their GUID,
// so a different result between hunters comes from the GUID or from the defaults set per type.
// 4199 is the type the slot test expects to hold no slot.
std::string TypesText()
{
    std::string text = ReadDemoFile("data/gifcon/property.ini");
    for (int guid : {4100, 4101, 4102, 4199})
        text += "\nGUID " + std::to_string(guid) + "\nNAME Hunter\nVALUEID 100 0 0 327680\nPROPID 34\n";
    return text;
}

// The answer comes back in the message itself: the four zeros are overwritten with price, hunted
// player, hunted type and customer. The block therefore has to be a named variable with all four
// parameters; a block with two is answered with -1. A failed EXPECT is reported, but the values
// are still returned.
std::array<int32_t, 4> Info(CHandle& hunter)
{
    CMessageBlock ask(PMSG_HEADHUNTER_GETINFO, {0, 0, 0, 0});
    EXPECT_EQ(hunter.SendMessage(ask), 0);
    return {ask.Param(0), ask.Param(1), ask.Param(2), ask.Param(3)};
}

class HeadHunter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.ready);
        // Only 4101 gets an entry for value 12, and 300 is the price the hiring test reads back.
        // 4100 has none, and the savegame test finds 500 as its price.
        world.SetDefaults(4101, {{14, 50}, {12, 300}});
        for (GUID g : {4100, 4102, 4199})
            world.SetDefaults(g, {{14, 50}});
    }
    // Built anew for each test, before SetUp runs, because the types have to be known before their
    // defaults can be set and objects of them created.
    ObjectTestWorld world{TypesText()};
};

TEST_F(HeadHunter, EachTypeHoldsItsSlotWhileItLives)
{
    const struct {
        GUID guid;
        int32_t slot;
    } cases[] = {{4100, 0}, {4101, 1}, {4102, 2}};
    // Each hunter is removed before the next is created, so all three slots are empty again when
    // the loop ends and the stray type can be tested against them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guid);
        CHandle* hunter = world.Create(c.guid, HANDLE_LIST_NEUTRAL, 20, 20);
        ASSERT_NE(hunter, nullptr);
        EXPECT_EQ(world.hm().Guids().GetHeadHunter(c.slot), hunter);
        // The id is copied while the hunter still exists; after the kill list is processed the
        // pointer may only be compared, not followed.
        const HID hid = hunter->GetHID();
        world.hm().KillHandle(hid);
        world.hm().ProcessKillList();
        EXPECT_EQ(world.hm().GetHandle(hid, false), nullptr);
        EXPECT_EQ(world.hm().Guids().GetHeadHunter(c.slot), nullptr) << "a removed hunter leaves its slot";
    }
    // The same behaviour under a GUID outside the three, so the check shows that the type decides
    // on a slot and not the mere presence of the behaviour.
    CHandle* stray = world.Create(4199, HANDLE_LIST_NEUTRAL, 20, 20);
    ASSERT_NE(stray, nullptr);
    for (int32_t slot = 0; slot < 3; ++slot)
        EXPECT_EQ(world.hm().Guids().GetHeadHunter(slot), nullptr) << "another type takes no slot";
}

TEST_F(HeadHunter, HiringAgainRefundsTheFormerCustomerAndRaisesThePrice)
{
    CHandle* hunter = world.Create(4101, HANDLE_LIST_NEUTRAL, 20, 20);
    ASSERT_NE(hunter, nullptr);
    EXPECT_EQ(Info(*hunter), (std::array<int32_t, 4>{300, -1, 0, -1})) << "the type's price, no contract";
    CPlayer& first = *world.engine.GetPlayer(0);
    // A known stock makes both effects visible: it must stay at 1000 after the first hire and rise
    // by the refund only when someone else hires.
    first.SetResource(RESOURCE_ORE, 1000);

    // The parameters are hunted player, hunted type and customer. Here player 0 pays for soldiers
    // of player 1, and the price for the next customer goes from 300 to 350.
    EXPECT_EQ(hunter->SendMessage(CMessageBlock(PMSG_HEADHUNTER_HIRE, {1, GUID_SOLDIER, 0})), 0);
    EXPECT_EQ(Info(*hunter), (std::array<int32_t, 4>{350, 1, GUID_SOLDIER, 0}));
    EXPECT_EQ(first.GetResource(RESOURCE_ORE), 1000) << "the hire command charges, not the hunter";

    // Player 2 takes the hunter over. The refund is the 300 that was valid when player 0 hired,
    // not the 350 shown afterwards, so 1000 becomes 1300.
    EXPECT_EQ(hunter->SendMessage(CMessageBlock(PMSG_HEADHUNTER_HIRE, {0, GUID_WORKER, 2})), 0);
    EXPECT_EQ(Info(*hunter), (std::array<int32_t, 4>{400, 0, GUID_WORKER, 2})) << "100 above the type's price";
    EXPECT_EQ(first.GetResource(RESOURCE_ORE), 1300) << "the first customer gets his 300 back";

    // A third customer refunds the second his 350; short blocks change nothing.
    CPlayer& second = *world.engine.GetPlayer(2);
    second.SetResource(RESOURCE_ORE, 0);
    // The customer is missing, so the hire is refused before it touches anything. The later
    // numbers prove it: the next full hire refunds 350 and raises 400 to 450, while a counted
    // short hire would have raised the price twice.
    EXPECT_EQ(hunter->SendMessage(CMessageBlock(PMSG_HEADHUNTER_HIRE, {1, GUID_HOUSE})), -1);
    CMessageBlock shortAsk(PMSG_HEADHUNTER_GETINFO, {0, 0});
    EXPECT_EQ(hunter->SendMessage(shortAsk), -1);
    EXPECT_EQ(hunter->SendMessage(CMessageBlock(PMSG_HEADHUNTER_HIRE, {1, GUID_HOUSE, 0})), 0);
    EXPECT_EQ(second.GetResource(RESOURCE_ORE), 350);
    EXPECT_EQ(Info(*hunter), (std::array<int32_t, 4>{450, 1, GUID_HOUSE, 0}));
}

TEST_F(HeadHunter, TheContractIsSaved)
{
    CHandle* hunter = world.Create(4100, HANDLE_LIST_NEUTRAL, 20, 20);
    ASSERT_NE(hunter, nullptr);
    // Hired at 500 by player 3, so the saved text must hold two prices: 500 as what this customer
    // is owed back, and 550 as the price for the next one.
    hunter->SendMessage(CMessageBlock(PMSG_HEADHUNTER_HIRE, {1, GUID_SOLDIER, 3}));
    auto* property = dynamic_cast<CPropertyHeadHunter*>(hunter->GetProperty(PROPERTY_HEAD_HUNTER));
    ASSERT_NE(property, nullptr);
    const std::string text = SaveObject(*property);
    for (const char* member : {"<m_TargetGUID>5101</>", "<m_TargetPlayerID>1</>", "<m_CurReward>550</>",
                               "<m_CustomerHL>3</>", "<m_CustomerCost>500</>"})
        EXPECT_NE(text.find(member), std::string::npos) << member << "\n" << text;
    // A copy made without an owner answers from what it loaded.
    CPropertyHeadHunter loaded(nullptr);
    // With a null owner, the question can only be answered from the loaded members, so a member
    // left out of the savegame would show up here as a wrong parameter.
    ASSERT_TRUE(LoadObject(text, loaded));
    CMessageBlock ask(PMSG_HEADHUNTER_GETINFO, {0, 0, 0, 0});
    EXPECT_EQ(loaded.HandleMessage(ask), 0);
    EXPECT_EQ(ask.Param(0), 550);
    EXPECT_EQ(ask.Param(1), 1);
    EXPECT_EQ(ask.Param(2), GUID_SOLDIER);
    EXPECT_EQ(ask.Param(3), 3);
}

// Gives null for a null handle as well as for one without the behaviour, so a test can create,
// look up and assert in one go.
CPropertyHeadHunter* Hunter(CHandle* h)
{
    return h ? dynamic_cast<CPropertyHeadHunter*>(h->GetProperty(PROPERTY_HEAD_HUNTER)) : nullptr;
}

// The walk orders the hunter's recording walk got, oldest first: (message id, first parameter).
std::vector<std::pair<int32_t, int32_t>> Walks(const Journal& journal, HID hunter)
{
    std::vector<std::pair<int32_t, int32_t>> walks;
    // The journal is filtered by hunter and by kind of entry, so the size of the result is the
    // number of walk orders this hunter has received since recording began.
    for (const JournalEntry& e : journal)
        if (e.hid == hunter && e.what == "order")
            walks.push_back({e.id, 0});
    return walks;
}

// Ticks this one behaviour and not the world, in steps of 100 ms: 900 makes 9 ticks, 1300 makes
// 13. The other objects stand still meanwhile, so the times in the tests depend on the hunter
// alone.
void Tick(CProperty& p, int32_t ms)
{
    for (int32_t t = 0; t < ms; t += 100)
        p.DoGameTick(100);
}

TEST_F(HeadHunter, HiredItWalksToTheNearestTargetKillsItAndLeaves)
{
    CHandle* hunter = world.Create(4100, HANDLE_LIST_NEUTRAL, 20, 20);
    CHandle* near = world.Create(GUID_SOLDIER, 1, 24, 20);
    CHandle* far = world.Create(GUID_SOLDIER, 1, 40, 40);
    // At one cell this soldier is closer than the right target at four cells, but it belongs to
    // player 2. A search that ignored the hunted player would pick it.
    CHandle* ownKind = world.Create(GUID_SOLDIER, 2, 21, 20);
    CHandle* house = world.Create(GUID_HOUSE, 1, 10, 10);
    CPropertyHeadHunter* h = Hunter(hunter);
    ASSERT_TRUE(h && near && far && ownKind && house);
    // The recording walk notes orders without carrying them out. The hunter never arrives by
    // itself, which is why the test sends the REACHED message further down.
    world.Record(hunter, PROPERTY_WALKING);
    // As its walk would: a moving hunter does not give up.
    hunter->SetStatus(STATUS_MOVE, true);
    hunter->SendMessage(CMessageBlock(PMSG_HEADHUNTER_HIRE, {1, GUID_SOLDIER, 0}));
    Tick(*h, 900);
    EXPECT_TRUE(Walks(world.journal, hunter->GetHID()).empty()) << "the search starts once a second has passed";
    Tick(*h, 300);
    ASSERT_EQ(Walks(world.journal, hunter->GetHID()).size(), 1u) << Describe(world.journal);
    EXPECT_EQ(Walks(world.journal, hunter->GetHID())[0].first, PMSG_PTTOPT_FINDTO_UNIT);
    EXPECT_EQ(h->GetLastTarget(), near->GetHID()) << "the nearest of the hunted player's";
    // 1 is the state for a unit in the open; the building test below sees 2 for a house, and 0
    // once the hunter is to look again.
    EXPECT_EQ(h->GetLastTargetStatus(), 1);

    EXPECT_EQ(hunter->SendMessage(CMessageBlock(PMSG_HEADHUNTER_REACHED, {})), 1);
    EXPECT_TRUE(hunter->HasStatus(STATUS_DONTCHANGEANIM)) << "the kill animation runs";
    // The kill and the farewell both happen within these 30 ticks of the behaviour. The hit points
    // are not touched by the test, so the drop to 0 comes from the hunter.
    Tick(*h, 3000);
    EXPECT_LE(near->GetValues().GetCurrent(VALUE_HITPOINTS), 0) << "killed beside it";
    EXPECT_GT(far->GetValues().GetCurrent(VALUE_HITPOINTS), 0);
    EXPECT_EQ(world.hm().GetGuidGroups().GetBodyCount(0, GUID_SOLDIER), 1) << "counted for the customer";
    EXPECT_EQ(h->GetTargetGUID(), GUID(-1)) << "the contract is done";
    // The journal is never cleared, so the list now holds the first order at index 0 and the order
    // to leave at index 1.
    const auto walks = Walks(world.journal, hunter->GetHID());
    ASSERT_EQ(walks.size(), 2u);
    EXPECT_EQ(walks[1].first, PMSG_PTTOPT_FINDTO) << "off to the house";
}

TEST_F(HeadHunter, ABuildingOrAUnitInsideOneIsBlownUp)
{
    CHandle* hunter = world.Create(4100, HANDLE_LIST_NEUTRAL, 20, 20);
    CHandle* house = world.Create(GUID_HOUSE, 1, 26, 20);
    CHandle* inside = world.Create(GUID_WORKER, 1, 26, 20);
    CPropertyHeadHunter* h = Hunter(hunter);
    ASSERT_TRUE(h && house && inside);
    // The quartering is done by hand and needs both parts: the parent id names the house to blow
    // up, and the status marks the worker as sitting inside.
    inside->SetQuarterParentHID(house->GetHID());
    inside->SetStatus(STATUS_QUARTERED, true);
    world.Record(hunter, PROPERTY_WALKING);
    hunter->SetStatus(STATUS_MOVE, true);
    hunter->SendMessage(CMessageBlock(PMSG_HEADHUNTER_HIRE, {1, GUID_WORKER, 0}));
    Tick(*h, 1300);
    // Two ids are kept apart here: the contract's target stays the worker, while the object walked
    // to and attacked is the house.
    EXPECT_EQ(h->GetTargetHID(), inside->GetHID());
    EXPECT_EQ(h->GetLastTarget(), house->GetHID()) << "the house it sits in";
    EXPECT_EQ(h->GetLastTargetStatus(), 2);

    // Reached or not, the dynamite flies; arriving it takes the house's hit points.
    CWorldParticleList& particles = *world.hm().GetWorldParticleList();
    // Counted before both messages, so the comparison after the throw shows that the two together
    // add exactly one particle.
    const size_t before = particles.GetCount();
    EXPECT_EQ(hunter->SendMessage(CMessageBlock(PMSG_HEADHUNTER_MISSED, {})), 1);
    EXPECT_EQ(hunter->SendMessage(CMessageBlock(PMSG_HEADHUNTER_THROWATBUILDING, {})), 1);
    EXPECT_EQ(particles.GetCount(), before + 1) << "the charge flies";
    // Read after the throw and before the hit, so the loss measured below belongs to the hit
    // message and not to the throw.
    const int32_t hp = house->GetValues().GetCurrent(VALUE_HITPOINTS);
    ASSERT_GT(hp, 0);
    EXPECT_EQ(hunter->SendMessage(CMessageBlock(PMSG_HEADHUNTER_HITBUILDING, {})), 1);
    EXPECT_LT(house->GetValues().GetCurrent(VALUE_HITPOINTS), hp);
    EXPECT_EQ(h->GetLastTargetStatus(), 0) << "and looks again";
    EXPECT_EQ(hunter->SendMessage(CMessageBlock(PMSG_HEADHUNTER_THROWEND, {})), 1);
    EXPECT_FALSE(hunter->HasStatus(STATUS_DONTCHANGEANIM));
}

TEST_F(HeadHunter, WithNothingToHuntItLeaves)
{
    const struct {
        const char* name;
        bool house;
    } cases[] = {{"into the nearest building", true}, {"at once without one", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own world, since the hunter is gone at the end and a house from the
        // first case would spoil the second. The fixture's SetUp knows nothing of this world, so
        // the defaults are set again.
        ObjectTestWorld w{TypesText()};
        w.SetDefaults(4100, {{14, 50}});
        CHandle* hunter = w.Create(4100, HANDLE_LIST_NEUTRAL, 20, 20);
        if (c.house)
            w.Create(GUID_HOUSE, 1, 10, 10);
        CPropertyHeadHunter* h = Hunter(hunter);
        ASSERT_NE(h, nullptr);
        w.Record(hunter, PROPERTY_WALKING);
        hunter->SetStatus(STATUS_MOVE, true);
        const HID hid = hunter->GetHID();
        hunter->SendMessage(CMessageBlock(PMSG_HEADHUNTER_HIRE, {1, GUID_SOLDIER, 0}));
        Tick(*h, 1300);
        const auto walks = Walks(w.journal, hid);
        if (c.house) {
            ASSERT_EQ(walks.size(), 1u);
            EXPECT_EQ(walks[0].first, PMSG_PTTOPT_FINDTO);
            // The recording walk never brings the hunter to the house, so the test sends the
            // message that ends the way. Without a house the ticks alone must have marked the
            // hunter for removal.
            EXPECT_EQ(hunter->SendMessage(CMessageBlock(PMSG_HEADHUNTER_VANISH, {})), 0);
        } else {
            EXPECT_TRUE(walks.empty());
        }
        w.hm().ProcessKillList();
        EXPECT_EQ(w.hm().GetHandle(hid, false), nullptr) << "gone";
    }
}

TEST_F(HeadHunter, StandingWithNothingToWaitForItLeaves)
{
    // Neither hired nor moving, unlike in the tests above. This is the state in which the hunter
    // gives up on its first free tick, without the second of waiting that a search takes.
    CHandle* hunter = world.Create(4100, HANDLE_LIST_NEUTRAL, 20, 20);
    world.Create(GUID_HOUSE, 1, 10, 10);
    CPropertyHeadHunter* h = Hunter(hunter);
    ASSERT_NE(h, nullptr);
    world.Record(hunter, PROPERTY_WALKING);
    hunter->SetStatus(STATUS_DONTCHANGEANIM, true);
    h->DoGameTick(100);
    EXPECT_TRUE(Walks(world.journal, hunter->GetHID()).empty()) << "busy with an animation";
    hunter->SetStatus(STATUS_DONTCHANGEANIM, false);
    h->DoGameTick(100);
    const auto walks = Walks(world.journal, hunter->GetHID());
    ASSERT_EQ(walks.size(), 1u);
    EXPECT_EQ(walks[0].first, PMSG_PTTOPT_FINDTO);
}

TEST_F(HeadHunter, TheHuntsMessagesAnswer)
{
    CHandle* hunter = world.Create(4100, HANDLE_LIST_NEUTRAL, 20, 20);
    CPropertyHeadHunter* h = Hunter(hunter);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->toString(), "CPropertyHeadHunter");
    const struct {
        const char* name;
        int32_t id;
        int32_t answer;
    } rows[] = {
        {"restart", PMSG_HEADHUNTER_RESTART, 1},
        {"reached with nothing walked to", PMSG_HEADHUNTER_REACHED, 0},
        {"missed with nothing walked to", PMSG_HEADHUNTER_MISSED, 0},
        {"throw at a unit that is gone", PMSG_HEADHUNTER_THROWATUNIT, 0},
        {"throw at a building that is gone", PMSG_HEADHUNTER_THROWATBUILDING, 0},
        {"hit a unit that is gone", PMSG_HEADHUNTER_HITUNIT, 0},
        {"hit a building that is gone", PMSG_HEADHUNTER_HITBUILDING, 0},
        {"an id of no hunter", 0x0F22, -1},
    };
    // Dereferencing the unique_ptr gives an lvalue, which a handler taking a non-const reference
    // accepts and a plain temporary would not be. The block lives until the end of the full
    // expression, so it outlasts the call.
    for (const auto& r : rows)
        EXPECT_EQ(h->HandleMessage(*std::make_unique<CMessageBlock>(r.id, std::initializer_list<int32_t>{})), r.answer) << r.name;
}

} // namespace head_hunter_test
