// Attack orders that name no proper enemy: the unit itself, an object that is gone or dead. The
// order is taken (as every attack order is) but the unit neither walks nor fights.
#include "behaviours/combat/PropertyAttack.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"
#include "objects/ObjectTestWorld.h"
#include "objects/Order.h"
#include "objects/PropertyIds.h"

#include <gtest/gtest.h>

namespace {

// Each kind of bad target is tried in a new world with a soldier and an enemy ten cells away. The
// HID is prepared according to the kind, sent as an ordinary attack order, and after five cycles
// the unit must be idle, not fighting and still in its place.
enum class Target { Self, Gone, Dead, NoHid };

TEST(AttackOrderInput, AnOrderWithoutAProperEnemyLeavesTheUnitIdle)
{
    struct Row {
        const char* name;
        Target target;
    };
    const Row rows[] = {
        {"itself", Target::Self},
        {"a vanished object", Target::Gone},
        {"a dead enemy", Target::Dead},
        {"no object at all", Target::NoHid},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ObjectTestWorld world;
        CHandle* unit = world.Create(GUID_SOLDIER, 0, 10, 10);
        CHandle* enemy = world.Create(GUID_SOLDIER, 1, 20, 10);
        ASSERT_NE(unit, nullptr);
        ASSERT_NE(enemy, nullptr);
        auto* attack = static_cast<CPropertyAttack*>(unit->GetProperty(PROPERTY_ATTACK));
        ASSERT_NE(attack, nullptr);
        // The row without an object keeps this value, so the order carries the invalid HID.
        HID target = HID_INVALID;
        switch (r.target) {
        case Target::Self:
            target = unit->GetHID();
            break;
        case Target::Gone:
            target = enemy->GetHID();
            // The HID is read before the deletion, since the enemy pointer must not be used
            // afterwards. The cycle lets the world run once before the order arrives.
            world.hm().DeleteHandle(target);
            world.TickCycle();
            break;
        case Target::Dead:
            target = enemy->GetHID();
            // Only the status is set; the object is not deleted, which sets this row apart from
            // the vanished one.
            enemy->SetStatus(STATUS_DIED, true);
            break;
        case Target::NoHid:
            break;
        }
        const CPoint3D before = unit->GetPos();
        unit->IssueOrder(COrder(CMessageBlock(PMSG_ATTACK, {target, 0})));
        // Several cycles, so that a walk or fight which starts with a delay would still be
        // noticed.
        for (int i = 0; i < 5; ++i)
            world.TickCycle();
        EXPECT_EQ(attack->GetStatus(), CPropertyAttack::ATTACK_IDLE);
        EXPECT_FALSE(unit->HasStatus(STATUS_FIGHTING));
        EXPECT_EQ(unit->GetPos().m_x, before.m_x);
        EXPECT_EQ(unit->GetPos().m_z, before.m_z);
    }
}

} // namespace
