// Banners: joining, leaving, formation bonuses and the order back into formation.
#include "ObjectTestWorld.h"

#include "game/Player.h"
#include "objects/HandleStatus.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PlayerCommandIds.h"
#include "objects/PropertyIds.h"
#include "objects/Banners.h"
#include "support/HandleProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// The number of a unit's value. A formation's defaults name its percentage bonus as 100 + this
// number, so 113 stands for a percentage on attack.
constexpr int32_t kAttackValue = 13;
constexpr int32_t kArmourValue = 14;
constexpr int32_t kAbsoluteValue = 38;
// The property a unit needs to be taken into a banner or as crew. The crew rule at the end asks
// for it as 0x100 | 47.
constexpr int32_t kCrewBehaviour = 47;
constexpr int32_t kMsgFormationSpeed = 0x3B00;
// The own match bit that the code 0x8000FF tests.
constexpr uint32_t kStandardBearer = 0x800000;

// An attack behaviour that is never busy: it answers every question with 0.
class CIdleAttack : public CProperty {
public:
    explicit CIdleAttack(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t, bool) override { return InitFromValues(values); }
    int32_t HandleMessage(CMessageBlock&) override { return 0; }
};

// A siege engine that wants one crew of the first kind and takes any unit offered.
class CCrewWanted : public CProperty {
public:
    explicit CCrewWanted(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t, bool) override { return InitFromValues(values); }
    int32_t HandleMessage(CMessageBlock& msg) override
    {
        // The answer to this question travels in the message's parameters, one crew wanted and
        // kind 0, while the return value stays 0. Only 0x1E2E, the offer of a unit, is answered
        // with 1.
        if (msg.Id() == 0x1F2E) {
            msg.SetParam(0, 1);
            msg.SetParam(1, 0);
        }
        return msg.Id() == 0x1E2E ? 1 : 0;
    }
};

// Sets up a leader and three soldiers who could follow it, but no banner yet: each test joins the
// members it needs through AddToBanner. The bonuses come from the defaults set in the constructor,
// so the numbers expected in the tests depend on them.
class Banners : public ::testing::Test {
protected:
    Banners()
    {
        // Formation 903: +10 % attack; 905: +30 % attack and +5 on value 38; the soldier
        // leader's bonus (5101 + 2300): +20 % armour.
        world.SetDefaults(903, {{100 + kAttackValue, 10}});
        world.SetDefaults(905, {{100 + kAttackValue, 30}, {100 + kAbsoluteValue, 5}});
        world.SetDefaults(GUID_SOLDIER + 2300, {{100 + kArmourValue, 20}});
        leader = world.Create(GUID_SOLDIER, 1, 10, 10);
        // The bit is added to the existing match bits, which must stay as they are.
        leader->SetMatchInt(leader->GetMatchInt(0) | kStandardBearer);
        // The members stand in a row at x 11, 12 and 13. The siege crew test relies on this:
        // members[2] is the one nearest to its engine at 14.
        for (int32_t i = 0; i < 3; ++i)
            members.push_back(Soldier(11 + i, 10));
        // Drops what creating the units wrote, so that the tests count only messages they cause
        // themselves.
        world.journal.clear();
    }
    // A soldier that can be crew, with its walking messages journalled.
    CHandle* Soldier(int32_t cx, int32_t cz)
    {
        // A soldier made by Create alone has no crew behaviour and is refused by a banner;
        // recording the property is what makes it acceptable.
        CHandle* h = world.Create(GUID_SOLDIER, 1, cx, cz);
        world.Record(h, kCrewBehaviour);
        world.Record(h, PROPERTY_WALKING);
        return h;
    }
    CHandleManager& hm() { return world.hm(); }
    // The maximum with the bonuses worked in, so a soldier's attack reads 30 alone and 33 in
    // formation 903.
    static int32_t Max(CHandle* h, int32_t value) { return h->GetValues().GetMax(value); }
    // Counts the journal entries that match in receiver, kind and message id. Only objects whose
    // walking property is recorded leave such entries.
    size_t FormationSpeedMessages(HID hid)
    {
        return static_cast<size_t>(std::count_if(world.journal.begin(), world.journal.end(), [&](const JournalEntry& e) {
            return e.hid == hid && e.what == "msg" && e.id == kMsgFormationSpeed;
        }));
    }

    ObjectTestWorld world;
    CHandle* leader = nullptr;
    std::vector<CHandle*> members;
};

TEST_F(Banners, JoiningAppliesFormationAndLeaderBonusesAndLeavingTakesThemBack)
{
    CHandle* m = members[0];
    // There is no separate call to found a banner: the first member's joining makes the leader
    // one, and the last member's leaving undoes it.
    hm().GetBanners().AddToBanner(leader->GetHID(), m->GetHID());
    ASSERT_TRUE(hm().GetBanners().IsBannerLeader(leader->GetHID()));
    EXPECT_TRUE(hm().GetBanners().IsInBanner(m->GetHID()));
    EXPECT_EQ(leader->GetBannerFormation(), 903) << "a leader's formation is clamped into 903..905";
    EXPECT_EQ(Max(m, kAttackValue), 33) << "30 + 10 %";
    EXPECT_EQ(Max(m, kArmourValue), 144) << "120 + 20 %";
    EXPECT_EQ(m->GetBannerEffectFile(), "data/effects/nahkampf.pef");

    hm().GetBanners().RemoveFromBanner(leader->GetHID(), m->GetHID());
    // Back to the exact starting numbers, so the bonuses are removed and not merely offset or
    // rounded away.
    EXPECT_EQ(Max(m, kAttackValue), 30);
    EXPECT_EQ(Max(m, kArmourValue), 120);
    EXPECT_EQ(m->GetBannerLeaderHID(), HID_NONE);
    EXPECT_EQ(HandleProbe(*m).m_BannerEffectID, 0);
    EXPECT_FALSE(hm().GetBanners().IsBannerLeader(leader->GetHID())) << "the last member's leaving ends the banner";
    EXPECT_EQ(HandleProbe(*leader).m_BannerEffectID, 0);
}

TEST_F(Banners, RefusedMembers)
{
    CHandle* bearer = Soldier(20, 20);
    bearer->SetMatchInt(bearer->GetMatchInt(0) | kStandardBearer);
    // Made without the helper Soldier, so it lacks the crew behaviour.
    CHandle* noCrew = world.Create(GUID_SOLDIER, 1, 21, 20);
    CHandle* otherLeader = world.Create(GUID_SOLDIER, 1, 22, 20);
    otherLeader->SetMatchInt(otherLeader->GetMatchInt(0) | kStandardBearer);
    // Gives otherLeader a real banner. This one step prepares two of the cases below: a unit that
    // already belongs elsewhere and a leader that already leads.
    hm().GetBanners().AddToBanner(otherLeader->GetHID(), members[1]->GetHID());
    ASSERT_TRUE(hm().GetBanners().IsInBanner(members[1]->GetHID()));

    struct Case {
        const char* name;
        HID member;
    };
    const Case cases[] = {
        {"a standard bearer", bearer->GetHID()},
        {"a unit that cannot be crew", noCrew->GetHID()},
        {"a unit in another banner", members[1]->GetHID()},
        {"the leader itself", leader->GetHID()},
        {"a leader of another banner", otherLeader->GetHID()},
        {"no object", HID_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hm().GetBanners().AddToBanner(leader->GetHID(), c.member);
        // The leader has no banner before any case, so finding none afterwards means the member
        // was refused. It also keeps the cases independent of each other.
        EXPECT_EQ(hm().GetBanners().FindBanner(leader->GetHID()), nullptr);
    }
    // The refused attempt must not have pulled the unit out of the banner it was in.
    EXPECT_EQ(members[1]->GetBannerLeaderHID(), otherLeader->GetHID());
}

TEST_F(Banners, AStaleLeaderLinkIsForgotten)
{
    CHandle* m = members[0];
    // Makes the leader a true leader with a list, one that does not contain m.
    hm().GetBanners().AddToBanner(leader->GetHID(), members[1]->GetHID());
    // Sets only the member's side of the link; the leader's list is not touched by it.
    m->SetBannerLeaderHID(leader->GetHID()); // the leader does not list it
    // The question itself repairs the link: IsInBanner compares it with the leader's list and
    // clears it when the member is not there. A caller must expect the member to change.
    EXPECT_FALSE(hm().GetBanners().IsInBanner(m->GetHID()));
    EXPECT_EQ(m->GetBannerLeaderHID(), HID_NONE);
    CHandle* loner = members[2];
    loner->SetBannerLeaderHID(members[0]->GetHID()); // names an object that leads nothing
    EXPECT_FALSE(hm().GetBanners().IsInBanner(loner->GetHID()));
    EXPECT_EQ(loner->GetBannerLeaderHID(), members[0]->GetHID()) << "kept when the leader has no banner";
}

TEST_F(Banners, FormationChanges)
{
    for (CHandle* m : members)
        hm().GetBanners().AddToBanner(leader->GetHID(), m->GetHID());
    // The fixture does not record the leader's walking, so without this line its speed messages
    // would not be in the journal and the counts of 1 below would fail.
    world.Record(leader, PROPERTY_WALKING);
    world.journal.clear();

    hm().GetBanners().SetBannerFormation(leader->GetHID(), 905);
    EXPECT_EQ(leader->GetBannerFormation(), 905);
    // 30 + 30 % is 39. In 905 the leader shares the formation's bonuses, unlike in 903 and 904.
    EXPECT_EQ(Max(leader, kAttackValue), 39) << "the leader gets the 905 bonuses";
    EXPECT_EQ(leader->GetValues().GetModifier(kAbsoluteValue, 905), 5);
    for (CHandle* m : members) {
        // With the 903 bonus left on, 30 + 10 % + 30 % would give 42, so 39 proves that the old
        // formation is taken off.
        EXPECT_EQ(Max(m, kAttackValue), 39) << "903 taken off, 905 put on";
        EXPECT_EQ(FormationSpeedMessages(m->GetHID()), 1u);
    }
    EXPECT_EQ(FormationSpeedMessages(leader->GetHID()), 1u);

    world.journal.clear();
    hm().GetBanners().SetBannerFormation(leader->GetHID(), 904);
    // The world has no defaults for 904, so a unit in it falls back to the plain 30.
    EXPECT_EQ(Max(leader, kAttackValue), 30) << "905 left: its bonuses go";
    EXPECT_EQ(leader->GetValues().GetModifier(kAbsoluteValue, 905), 0);
    EXPECT_EQ(FormationSpeedMessages(leader->GetHID()), 1u);

    // Cleared before each change, so every count belongs to that one change.
    world.journal.clear();
    hm().GetBanners().SetBannerFormation(leader->GetHID(), 903);
    EXPECT_EQ(FormationSpeedMessages(leader->GetHID()), 0u) << "903 <-> 904 leaves the leader alone";
    for (CHandle* m : members)
        EXPECT_EQ(FormationSpeedMessages(m->GetHID()), 0u);
    // The members get the 903 bonus back although nobody was sent a speed message.
    EXPECT_EQ(Max(members[0], kAttackValue), 33);

    // A number outside 903..905 is ignored here and not clamped: clamping would have led to 905.
    hm().GetBanners().SetBannerFormation(leader->GetHID(), 906);
    EXPECT_EQ(leader->GetBannerFormation(), 903) << "only banner formations";
}

TEST_F(Banners, DeletingALeaderOrMemberCleansUp)
{
    for (CHandle* m : members)
        hm().GetBanners().AddToBanner(leader->GetHID(), m->GetHID());
    // The id is kept beforehand because the handle must not be read once it is deleted.
    const HID gone = members[1]->GetHID();
    hm().DeleteHandle(gone);
    ASSERT_NE(hm().GetBanners().FindBanner(leader->GetHID()), nullptr);
    EXPECT_EQ(hm().GetBanners().FindBanner(leader->GetHID())->size(), 2u);

    hm().DeleteHandle(leader->GetHID());
    // members[1] is left out because it was deleted above. The others lose both the link and the
    // bonus when their leader goes, so their attack is 30 again.
    for (CHandle* m : {members[0], members[2]}) {
        EXPECT_EQ(m->GetBannerLeaderHID(), HID_NONE);
        EXPECT_EQ(Max(m, kAttackValue), 30);
    }
}

TEST_F(Banners, ReformWaitsWhileAMemberFights)
{
    for (CHandle* m : members) {
        // Each member gets an attack behaviour that reports nothing to do, so the fighting status
        // alone decides whether the banner may reform.
        m->SetProperty(PROPERTY_ATTACK, std::make_unique<CIdleAttack>(m));
        hm().GetBanners().AddToBanner(leader->GetHID(), m->GetHID());
    }
    members[2]->SetStatus(STATUS_FIGHTING, true);
    EXPECT_FALSE(hm().GetBanners().ReformBanner(leader->GetHID()));
    members[2]->SetStatus(STATUS_FIGHTING, false);
    EXPECT_TRUE(hm().GetBanners().ReformBanner(leader->GetHID()));
    // members[0] belongs to the banner, but the call takes the leader's id only.
    EXPECT_FALSE(hm().GetBanners().ReformBanner(members[0]->GetHID())) << "not a leader";
}

TEST_F(Banners, SelectingAMemberSelectsTheBanner)
{
    hm().GetFog().SetShowMode(0); // only what the player sees can be selected
    for (CHandle* m : members)
        hm().GetBanners().AddToBanner(leader->GetHID(), m->GetHID());
    hm().GetBanners().SelectBanner(members[1]->GetHID());
    // The banner stands in formation 903, which the selection reports as 1.
    EXPECT_EQ(hm().GetBanners().GetFormationID(), 1);
    // The leader and its three members, though only one member was named.
    EXPECT_EQ(hm().GetSelection().GetSelectionCount(), 4);
}

TEST_F(Banners, SelectingOneSoldierSelectsItsWholeBanner)
{
    hm().GetFog().SetShowMode(0); // only what the player sees can be selected
    for (CHandle* m : members)
        hm().GetBanners().AddToBanner(leader->GetHID(), m->GetHID());
    // A different number set on purpose, so that the 1 expected below can only come from selecting
    // the banner.
    hm().GetBanners().SetFormationID(4);
    hm().GetSelection().SelectHandle(members[2], false);
    EXPECT_EQ(hm().GetSelection().GetSelectionCount(), 4);
    for (CHandle* h : {leader, members[0], members[1], members[2]})
        EXPECT_TRUE(h->IsSelected());
    EXPECT_EQ(hm().GetBanners().GetFormationID(), 1) << "the HUD shows the banner's formation";

    hm().GetSelection().ClearSelection();
    CHandle* loner = Soldier(30, 30);
    hm().GetSelection().SelectHandle(loner, false);
    EXPECT_EQ(hm().GetSelection().GetSelectionCount(), 1);
    // No banner is selected, so there is no formation to report.
    EXPECT_EQ(hm().GetBanners().GetFormationID(), -1);
}

TEST_F(Banners, ASoldierLeavesItsBannerOnChangingOwnerAndOnEnteringABuilding)
{
    for (CHandle* m : members)
        hm().GetBanners().AddToBanner(leader->GetHID(), m->GetHID());
    ASSERT_EQ(Max(members[0], kAttackValue), 33);

    // The change of owner is asked for first and then carried out by ProcessMoveList, so the
    // checks follow both calls.
    hm().ChangeHandleList(members[0]->GetHID(), 2);
    hm().ProcessMoveList();
    EXPECT_EQ(members[0]->GetHandleList(), 2);
    EXPECT_EQ(members[0]->GetBannerLeaderHID(), HID_NONE);
    EXPECT_EQ(Max(members[0], kAttackValue), 30) << "its bonuses went with it";
    ASSERT_NE(hm().GetBanners().FindBanner(leader->GetHID()), nullptr);
    // The banner outlives the loss of a member: three become two here and one after the next
    // soldier enters the house.
    EXPECT_EQ(hm().GetBanners().FindBanner(leader->GetHID())->size(), 2u);

    CHandle* house = world.Create(GUID_HOUSE, 1, 30, 30);
    members[1]->EnterQuarter(*house);
    EXPECT_EQ(members[1]->GetBannerLeaderHID(), HID_NONE);
    EXPECT_EQ(Max(members[1], kAttackValue), 30);
    EXPECT_EQ(hm().GetBanners().FindBanner(leader->GetHID())->size(), 1u);

    // A leader that changes owner takes no banner along.
    const HID oldLeader = leader->GetHID();
    // The id is kept from before the move, and afterwards the banner is looked for under both the
    // old id and the one the leader has now. Neither may find it.
    hm().ChangeHandleList(oldLeader, 3);
    hm().ProcessMoveList();
    EXPECT_EQ(hm().GetBanners().FindBanner(oldLeader), nullptr);
    EXPECT_EQ(hm().GetBanners().FindBanner(leader->GetHID()), nullptr);
    EXPECT_EQ(members[2]->GetBannerLeaderHID(), HID_NONE);
    EXPECT_EQ(Max(members[2], kAttackValue), 30);
}

TEST_F(Banners, SiegeCrewLeavesItsBannerAndTheLocalControlGroups)
{
    hm().GetFog().SetShowMode(0); // only what the player sees can be selected
    for (CHandle* m : members)
        hm().GetBanners().AddToBanner(leader->GetHID(), m->GetHID());
    CHandle* engine = world.Create(GUID_SOLDIER, 1, 14, 10);
    engine->SetProperty(PROPERTY_SIEGE_ENGINE, std::make_unique<CCrewWanted>(engine));
    hm().SetLocalPlayer(1);
    CPlayer* local = world.engine.GetPlayer(1);
    ASSERT_NE(local, nullptr);
    // Selecting one member selects the whole banner, so group 3 also holds members[0]. The last
    // check of the test depends on that.
    hm().GetSelection().SelectHandle(members[2], false);
    local->StoreGroup(3);
    ASSERT_GT(local->GetGroup(3).GetCount(), 0);
    hm().GetSelection().ClearSelection();

    // The nearest of the offered units becomes the crew.
    const CMessageBlock man(PCMD_MAN_SIEGE_ENGINE, {engine->GetHID(), 2, members[0]->GetHID(), members[2]->GetHID()});
    // The block names the engine, then the count 2, then the units. members[0] comes first in it
    // but stands at x 11, three cells from the engine at 14; members[2] at 13 is one cell away and
    // is taken.
    ASSERT_TRUE(hm().Commands().ExecuteCommandFrom(man, 1, true, false));
    EXPECT_EQ(members[2]->GetBannerLeaderHID(), HID_NONE);
    EXPECT_EQ(Max(members[2], kAttackValue), 30);
    EXPECT_EQ(members[0]->GetBannerLeaderHID(), leader->GetHID()) << "not taken";
    // Becoming crew takes the unit out of its control group as well as its banner, and -1 means no
    // group holds it. The unit that was passed over keeps both.
    EXPECT_EQ(local->FindGroupOfHID(members[2]->GetHID()), -1);
    EXPECT_EQ(local->FindGroupOfHID(members[0]->GetHID()), 3);
}

// The crew's walk to the engine: a computer player's units walk with the computer's flags.
TEST_F(Banners, SiegeCrewWalksToTheEngineWithItsOwnersWalkFlags)
{
    struct Row {
        int32_t playerType;
        // The two rows differ in a single bit, 0x20, which only the computer player's walk
        // carries.
        int32_t flags;
    };
    for (const Row row : {Row{PLAYER_TYPE_HUMAN, 0x101}, Row{PLAYER_TYPE_COMPUTER, 0x121}}) {
        SCOPED_TRACE(row.playerType);
        // The type is set before the command is given, since the flags are chosen while it is
        // carried out.
        world.engine.GetPlayer(1)->SetType(row.playerType);
        // A new engine and a new unit for each row, so the single queue entry expected below is
        // this row's order and not one left from the row before.
        CHandle* engine = world.Create(GUID_SOLDIER, 1, 14, 10);
        engine->SetProperty(PROPERTY_SIEGE_ENGINE, std::make_unique<CCrewWanted>(engine));
        CHandle* unit = world.Create(GUID_SOLDIER, 1, 13, 10);
        ASSERT_TRUE(hm().Commands().ExecuteCommandFrom(CMessageBlock(PCMD_MAN_SIEGE_ENGINE, {engine->GetHID(), 1, unit->GetHID()}),
                                            1, true, false));
        // Checked before front() is called, which needs a queue that is not empty. The order
        // inside the entry is optional and is checked the same way before it is used.
        ASSERT_EQ(unit->GetMessageQueue().GetCount(), 1);
        const CMessageQueueEntry& entry = unit->GetMessageQueue().GetEntries().front();
        ASSERT_TRUE(entry.m_Order.has_value());
        const CMessageBlock& walk = entry.m_Order->m_Msg;
        EXPECT_EQ(walk.Id(), PMSG_PTTOPT_FINDTO_UNIT);
        // The walk names the engine itself as its goal, not a cell beside it, and carries the
        // flags in parameter 2.
        EXPECT_EQ(walk.Param(0), engine->GetHID());
        EXPECT_EQ(walk.Param(2), row.flags);
    }
}

} // namespace

namespace {

// The crew rule of the siege engines: a unit that walks on walls and is free of other duties,
// and that leads no banner.
TEST_F(Banners, ABannerLeaderCannotBeCrew)
{
    MatchRule crew;
    crew.m_Mode = MM_CHECKNOTHANDLETYPE | MM_ANDALL;
    crew.m_Mode2 = MM2_CAN_BE_CREW;
    // 0x100 | 47 is 0x12F, the code that asks for the crew behaviour.
    crew.m_MatchCode = 0x100 | kCrewBehaviour;
    // The fixture's leader has no crew behaviour of its own; with it the rule can fit, and leading
    // a banner is the only thing left that can refuse it.
    world.Record(leader, kCrewBehaviour);
    CHandle* m = members[0];
    // The leader already carries the standard bearer's bit here and still matches. So the refusal
    // below comes from having a banner, not from that bit.
    EXPECT_TRUE(leader->Match(crew, -1, nullptr));
    hm().GetBanners().AddToBanner(leader->GetHID(), m->GetHID());
    ASSERT_TRUE(hm().GetBanners().IsBannerLeader(leader->GetHID()));
    EXPECT_FALSE(leader->Match(crew, -1, nullptr));
    EXPECT_TRUE(m->Match(crew, -1, nullptr)) << "a member may still be crew";
}

} // namespace
