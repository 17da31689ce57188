// The killer: a near kill walks up and strikes for the type's damage, a far kill shoots; the
// cost in extra energy is checked first and paid only with the damage; a victim that ran away
// or died costs nothing; the state is saved.
#include "objects/ObjectTestWorld.h"

#include "behaviours/combat/PropertyKiller.h"
#include "core/TextArchive.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "support/ArchiveText.h"

#include <gtest/gtest.h>

namespace killer_test {

// Drives CPropertyKiller by hand: no game tick runs, and the stages of a kill that walking or an
// animation would bring about are sent to the behaviour as messages. A near kill goes KILLNEAR,
// NEARREACHED, NEARHIT; a far one starts with KILLFAR and goes on to FARREACHED and FARSHOT. The
// target and the killer's animation lock carry over from one message to the next, so the order of
// the sends matters.
constexpr GUID kKiller = 5951;
constexpr GUID kKillCost = 5952;

std::string TypesText()
{
    // The numbers come back in the saved state of the last test: 3 and 8 are the near and far
    // animation, 50 and 40 the near and far damage.
    return ReadDemoFile("data/gifcon/property.ini") +
           "\nGUID 5951\nNAME Killer\nVALUEID 100 0 0 196608\nPROPID 37\nVALUEID 380001 0 0 0\n"
           "VALUEID 380002 0 0 3\nVALUEID 380003 0 0 8\nVALUEID 380004 0 0 50\nVALUEID 380005 0 0 40\n"
           "\nGUID 5952\nNAME Meuchelkosten\nVALUEID 100 0 0 0\n";
}

CPropertyKiller* Killer(CHandle* h) { return h ? dynamic_cast<CPropertyKiller*>(h->GetProperty(PROPERTY_KILLER)) : nullptr; }

// Takes the message by value because HandleMessage wants a modifiable one, which neither a
// temporary nor a const table row could supply.
int32_t Send(CProperty& p, CMessageBlock msg) { return p.HandleMessage(msg); }

struct KillerWorld {
    KillerWorld() : world(TypesText())
    {
        // Value 15 is the extra energy: the killer starts with 30 and a kill costs 10, so one paid
        // kill leaves 20.
        world.SetDefaults(kKiller, {{14, 80}, {15, 30}});
        world.SetDefaults(kKillCost, {{15, 10}});
    }
    ObjectTestWorld world;
};

TEST(Killer, MessagesAndTheirAnswers)
{
    KillerWorld w;
    CHandle* killer = w.world.Create(kKiller, 0, 10, 10);
    CHandle* victim = w.world.Create(GUID_SOLDIER, 1, 11, 10);
    CPropertyKiller* k = Killer(killer);
    ASSERT_TRUE(k && victim);
    EXPECT_EQ(k->toString(), "CPropertyKiller");
    const struct {
        const char* name;
        CMessageBlock msg;
        int32_t answer;
    } rows[] = {
        {"near kill", CMessageBlock(PMSG_KILLER_KILLNEAR, {victim->GetHID(), int32_t(kKillCost)}), 0},
        {"far kill", CMessageBlock(PMSG_KILLER_KILLFAR, {victim->GetHID(), int32_t(kKillCost)}), 0},
        {"far end", CMessageBlock(PMSG_KILLER_FAREND, {}), 0},
        {"an id of no killer", CMessageBlock(0x0925, {}), -1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Send(*k, r.msg), r.answer) << r.name;
    EXPECT_EQ(k->GetTarget(), victim->GetHID());
}

TEST(Killer, TheNearKillStrikesForTheTypesDamageAndPaysOnlyThen)
{
    KillerWorld w;
    CHandle* killer = w.world.Create(kKiller, 0, 10, 10);
    CHandle* victim = w.world.Create(GUID_SOLDIER, 1, 11, 10);
    CHandle* runner = w.world.Create(GUID_SOLDIER, 1, 20, 10);
    CPropertyKiller* k = Killer(killer);
    ASSERT_TRUE(k && victim && runner);
    CHandleValues& energy = killer->GetValues();
    // Short of the cost: nothing at all.
    energy.SetCurrent(VALUE_EXTRAENERGY, 9);
    // The cost is 10, so 9 falls one short and the order is dropped before a target is set.
    Send(*k, CMessageBlock(PMSG_KILLER_KILLNEAR, {victim->GetHID(), int32_t(kKillCost)}));
    EXPECT_EQ(k->GetTarget(), 0);
    energy.SetCurrent(VALUE_EXTRAENERGY, 30);
    // A victim that ran more than 2 cells away: no animation, no damage, no cost.
    Send(*k, CMessageBlock(PMSG_KILLER_KILLNEAR, {runner->GetHID(), int32_t(kKillCost)}));
    // Plays the end of the walk. The runner is 10 cells off, so the arrival must neither lock the
    // animation nor take any energy.
    Send(*k, CMessageBlock(PMSG_KILLER_NEARREACHED, {}));
    EXPECT_FALSE(killer->HasStatus(STATUS_DONTCHANGEANIM));
    EXPECT_EQ(energy.GetCurrent(VALUE_EXTRAENERGY), 30);
    // Beside it: the strike.
    Send(*k, CMessageBlock(PMSG_KILLER_KILLNEAR, {victim->GetHID(), int32_t(kKillCost)}));
    Send(*k, CMessageBlock(PMSG_KILLER_NEARREACHED, {}));
    EXPECT_TRUE(killer->HasStatus(STATUS_DONTCHANGEANIM));
    EXPECT_EQ(energy.GetCurrent(VALUE_EXTRAENERGY), 30) << "paid with the damage";
    const int32_t before = victim->GetValues().GetCurrent(VALUE_HITPOINTS);
    // The hit does three things in one message: it frees the animation, hurts the victim and takes
    // the cost, 30 - 10 = 20.
    Send(*k, CMessageBlock(PMSG_KILLER_NEARHIT, {}));
    EXPECT_FALSE(killer->HasStatus(STATUS_DONTCHANGEANIM));
    EXPECT_LT(victim->GetValues().GetCurrent(VALUE_HITPOINTS), before);
    EXPECT_EQ(energy.GetCurrent(VALUE_EXTRAENERGY), 20);
}

TEST(Killer, AVictimDeadBeforeTheShotMakesTheKillerAbort)
{
    KillerWorld w;
    CHandle* killer = w.world.Create(kKiller, 0, 10, 10);
    CPropertyKiller* k = Killer(killer);
    ASSERT_NE(k, nullptr);
    // No kill order came first, so the target id is still 0 and names no unit. Arrival locks the
    // animation all the same; the shot then finds no victim and has to release the lock.
    Send(*k, CMessageBlock(PMSG_KILLER_FARREACHED, {}));
    EXPECT_TRUE(killer->HasStatus(STATUS_DONTCHANGEANIM));
    Send(*k, CMessageBlock(PMSG_KILLER_FARSHOT, {}));
    EXPECT_FALSE(killer->HasStatus(STATUS_DONTCHANGEANIM));
    EXPECT_EQ(killer->GetValues().GetCurrent(VALUE_EXTRAENERGY), 30) << "nothing paid";
}

TEST(Killer, TheStateComesBackFromTheSavegame)
{
    KillerWorld w;
    CHandle* killer = w.world.Create(kKiller, 0, 10, 10);
    CPropertyKiller* k = Killer(killer);
    ASSERT_NE(k, nullptr);
    const std::string text = SaveArchiveText([&](CTextArchive& a) { k->SerializeMembers(a); });
    // No order was given, so target and extra energy are 0. The exact text also fixes the names
    // and the order of the tags.
    EXPECT_EQ(text, "<m_KillNearAnim>3</><m_KillFarAnim>8</><m_TargetHID>0</><m_ExtraEnergy>0</>"
                    "<m_KillNearDamage>50</><m_KillFarDamage>40</>");
    CPropertyKiller loaded(killer);
    ASSERT_TRUE(LoadArchiveText(text, [&](CTextArchive& a) { loaded.SerializeMembers(a); }));
    EXPECT_EQ(SaveArchiveText([&](CTextArchive& a) { loaded.SerializeMembers(a); }), text);
}

} // namespace killer_test
