// The assassin: dug in it hides, lets only digging out and dying through its queue and kills
// the first enemy walker within a cell for its points; mounted it does not dig; dug out its
// queue is open again; the state is saved.
#include "objects/ObjectTestWorld.h"

#include "behaviours/combat/PropertyAssassin.h"
#include "core/TextArchive.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "support/ArchiveText.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace assassin_test {

// A unit type with the assassin behaviour is appended to the demo's property table, and the tests
// drive it by messages and by its own timers. An order takes effect in two stages: some status
// bits change as soon as the message is handled, the rest only after the timers have run. The
// tests therefore check before and after RunTimers. Only the behaviour is ticked, not the world,
// so other units stand still while it searches and strikes.
constexpr GUID kAssassin = 5981;

std::string TypesText()
{
    // The last value, 45, is the attack points that the kill test subtracts and the savegame test
    // looks for; change them together.
    return ReadDemoFile("data/gifcon/property.ini") +
           "\nGUID 5981\nNAME Meuchler\nVALUEID 100 0 0 196608\nPROPID 28\nVALUEID 290001 0 0 5\n"
           "VALUEID 290002 0 0 200\nVALUEID 290003 0 0 3\nVALUEID 290004 0 0 45\n";
}

// Gives null for a null handle as well as for a property of another class, so one check in the
// test covers a failed creation too.
CPropertyAssassin* Assassin(CHandle* h) { return h ? dynamic_cast<CPropertyAssassin*>(h->GetProperty(PROPERTY_ASSASSIN)) : nullptr; }

int32_t Send(CProperty& p, CMessageBlock msg) { return p.HandleMessage(msg); }

// Runs the behaviour's timers for that long, a tenth of a second a step.
void RunTimers(CProperty& p, int32_t ms)
{
    // The time is rounded up to whole steps: 250 ms runs three steps, 300 ms in all.
    for (int32_t t = 0; t < ms; t += 100)
        p.DoGameTick(100);
}

struct AssassinWorld {
    // The defaults are set before any test creates its unit.
    AssassinWorld() : world(TypesText()) { world.SetDefaults(kAssassin, {{14, 60}}); }
    ObjectTestWorld world;
};

TEST(Assassin, MessagesAndTheirAnswers)
{
    AssassinWorld w;
    CHandle* unit = w.world.Create(kAssassin, 0, 10, 10);
    CPropertyAssassin* a = Assassin(unit);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->toString(), "CPropertyAssassin");
    const int32_t handled[] = {PMSG_ASSASSIN_GOUP, PMSG_ASSASSIN_CHECKTARGET, PMSG_ASSASSIN_GOUPREADY, PMSG_ASSASSIN_ATTACK,
                               PMSG_ASSASSIN_ATTACKFINISHED, PMSG_ASSASSIN_GODOWN, PMSG_ASSASSIN_GODOWNREADY};
    // The messages are sent in table order to the same behaviour, with no enemy near; each must
    // answer 0 even where it finds nothing to do.
    for (int32_t id : handled)
        EXPECT_EQ(Send(*a, CMessageBlock(id, {})), 0) << std::hex << id;
    // An id outside the table is answered with -1, which tells it apart from a handled message.
    EXPECT_EQ(Send(*a, CMessageBlock(0x081C, {})), -1);
    EXPECT_FALSE(a->IsBusy());
    EXPECT_FALSE(a->Abort());
}

TEST(Assassin, AMountedOrSwimmingUnitDoesNotDig)
{
    const uint32_t states[] = {STATUS_ISMOUNTED, STATUS_ISMOUNTEDONBOAT, STATUS_SWIMMING, STATUS_DIVING};
    // Each state gets its own world, so a status left by one round can't hide the result of the
    // next.
    for (uint32_t state : states) {
        AssassinWorld w;
        CHandle* unit = w.world.Create(kAssassin, 0, 10, 10);
        CPropertyAssassin* a = Assassin(unit);
        ASSERT_NE(a, nullptr);
        unit->SetStatus(state, true);
        Send(*a, CMessageBlock(PMSG_ASSASSIN_GODOWN, {}));
        // Long enough for a dig to finish, as the dug-in test uses the same 2000 ms; a dig that
        // merely started late would show here.
        RunTimers(*a, 2000);
        EXPECT_FALSE(unit->HasStatus(STATUS_MASKED)) << std::hex << state;
        EXPECT_FALSE(a->IsDown());
        EXPECT_TRUE(unit->GetMessageFilter().Accepts(PMSG_PTTOPT_FINDTO));
    }
}

TEST(Assassin, DugInItLetsOnlyDiggingOutAndDyingThrough)
{
    AssassinWorld w;
    CHandle* unit = w.world.Create(kAssassin, 0, 10, 10);
    CPropertyAssassin* a = Assassin(unit);
    ASSERT_NE(a, nullptr);
    Send(*a, CMessageBlock(PMSG_ASSASSIN_GODOWN, {}));
    // Both bits are set by the order itself, before any timer runs; IsDown is checked only once
    // the digging time is over.
    EXPECT_TRUE(unit->HasStatus(STATUS_MASKED));
    EXPECT_TRUE(unit->HasStatus(STATUS_WAITING4KILLING));
    RunTimers(*a, 2000);
    EXPECT_TRUE(a->IsDown());
    EXPECT_EQ(unit->GetShowStatusWord() & 2u, 0u) << "not shown selectable underground";
    EXPECT_FALSE(unit->GetMessageFilter().Accepts(PMSG_PTTOPT_FINDTO)) << "a move order is refused";
    EXPECT_TRUE(unit->GetMessageFilter().Accepts(PMSG_ASSASSIN_GOUP));
    EXPECT_TRUE(unit->GetMessageFilter().Accepts(PMSG_DIE));
    // A second dig changes nothing.
    Send(*a, CMessageBlock(PMSG_ASSASSIN_GODOWN, {}));
    EXPECT_TRUE(a->IsDown());

    // Digging out clears the hiding bits and opens the queue at once, but the animation lock stays
    // until the timers have run, and only then is the unit checked as selectable again.
    Send(*a, CMessageBlock(PMSG_ASSASSIN_GOUP, {}));
    EXPECT_FALSE(a->IsDown());
    EXPECT_FALSE(unit->HasStatus(STATUS_MASKED));
    EXPECT_FALSE(unit->HasStatus(STATUS_WAITING4KILLING));
    EXPECT_TRUE(unit->HasStatus(STATUS_DONTCHANGEANIM));
    EXPECT_TRUE(unit->GetMessageFilter().Accepts(PMSG_PTTOPT_FINDTO)) << "the queue is open again";
    RunTimers(*a, 2000);
    EXPECT_FALSE(unit->HasStatus(STATUS_DONTCHANGEANIM));
    EXPECT_NE(unit->GetShowStatusWord() & 2u, 0u);
}

TEST(Assassin, ItKillsTheFirstEnemyWithinACellAndHidesAgain)
{
    AssassinWorld w;
    CHandle* unit = w.world.Create(kAssassin, 0, 10, 10);
    CHandle* friendly = w.world.Create(GUID_SOLDIER, 0, 10, 11);
    // Four cells away, so out of reach, while the soldier of its own list stands in the next cell.
    CHandle* far = w.world.Create(GUID_SOLDIER, 1, 14, 10);
    CPropertyAssassin* a = Assassin(unit);
    ASSERT_TRUE(a && friendly && far);
    const int32_t farHp = far->GetValues().GetCurrent(VALUE_HITPOINTS);
    const int32_t friendlyHp = friendly->GetValues().GetCurrent(VALUE_HITPOINTS);
    Send(*a, CMessageBlock(PMSG_ASSASSIN_GODOWN, {}));
    RunTimers(*a, 3000);
    EXPECT_EQ(a->GetTarget(), 0) << "no enemy within reach, its own side is spared";
    EXPECT_EQ(far->GetValues().GetCurrent(VALUE_HITPOINTS), farHp);

    CHandle* victim = w.world.Create(GUID_SOLDIER, 1, 11, 10);
    ASSERT_NE(victim, nullptr);
    const int32_t hp = victim->GetValues().GetCurrent(VALUE_HITPOINTS);
    // The assassin is already dug in and gets no new order: its running search must find the
    // newcomer by itself.
    RunTimers(*a, 2000);
    EXPECT_EQ(a->GetTarget(), victim->GetHID());
    // With 60 hit points 15 would remain, with 30 none. The exact comparison also catches a second
    // blow within the 2000 ms.
    EXPECT_EQ(victim->GetValues().GetCurrent(VALUE_HITPOINTS), std::max(hp - 45, 0)) << "its points, once";
    EXPECT_TRUE(unit->HasStatus(STATUS_MASKED)) << "hidden again after the blow";
    EXPECT_EQ(friendly->GetValues().GetCurrent(VALUE_HITPOINTS), friendlyHp);
    EXPECT_EQ(far->GetValues().GetCurrent(VALUE_HITPOINTS), farHp);
}

TEST(Assassin, AVictimGoneBeforeTheBlowCostsNothing)
{
    AssassinWorld w;
    CHandle* unit = w.world.Create(kAssassin, 0, 10, 10);
    CPropertyAssassin* a = Assassin(unit);
    ASSERT_NE(a, nullptr);
    // The attack is sent without a search before it, so there is no target: nothing is struck and
    // the unit does not end up hidden.
    Send(*a, CMessageBlock(PMSG_ASSASSIN_ATTACK, {}));
    EXPECT_EQ(a->GetTarget(), 0);
    EXPECT_FALSE(unit->HasStatus(STATUS_MASKED));
}

TEST(Assassin, TheStateComesBackFromTheSavegame)
{
    AssassinWorld w;
    CHandle* unit = w.world.Create(kAssassin, 0, 10, 10);
    CPropertyAssassin* a = Assassin(unit);
    ASSERT_NE(a, nullptr);
    Send(*a, CMessageBlock(PMSG_ASSASSIN_GODOWN, {}));
    RunTimers(*a, 2000);
    const std::string text = SaveArchiveText([&](CTextArchive& ar) { a->SerializeMembers(ar); });
    // The second behaviour refers to the same unit but is not installed on it, so what it reports
    // comes from the loaded text and not from the first one.
    CPropertyAssassin loaded(unit);
    ASSERT_TRUE(LoadArchiveText(text, [&](CTextArchive& ar) { loaded.SerializeMembers(ar); }));
    // Saving again and comparing the whole text covers every member that is written, without
    // naming each one.
    EXPECT_EQ(SaveArchiveText([&](CTextArchive& ar) { loaded.SerializeMembers(ar); }), text);
    EXPECT_TRUE(loaded.IsDown());
    EXPECT_NE(text.find("<m_AttackPoints>45</>"), std::string::npos) << text;
}

} // namespace assassin_test
