// The banishing spell: paid with extra energy, a cast plays its animation with an effect at
// each of the caster's numbered dummies and the ring round its feet, and after 1500 ms every
// object within an eighth of the caster's sight that its button's target definition accepts
// loses all its hit points; the end of the animation and an abort put the caster back.
#include "objects/ObjectTestWorld.h"
#include "behaviours/combat/PropertyBanish.h"
#include "engine/models/ModelGeometry.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "objects/TargetDefinitions.h"
#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace banish_test {

constexpr GUID kBanisher = 4190;
constexpr GUID kSpell = 553;
constexpr int32_t kCost = 30;
// The medicine man's explosion button: its targets are the enemy's units.
constexpr int32_t kTargetButton = 480;

std::string TypesText()
{
    return ReadDemoFile("data/gifcon/property.ini") + "\nGUID " + std::to_string(kBanisher) +
           "\nNAME Banner\nVALUEID 100 0 0 196608\nPROPID 0\nVALUEID 10001 0 0 1\nPROPID 16\nPROPID 31\n"
           "VALUEID 320001 0 0 " + std::to_string(kTargetButton) + "\nVALUEID 320004 0 0 6\nVALUEID 320005 0 0 bannen\n";
}

// A mesh with the dummies bannen01, bannen02 and bannen04: the gap ends the row at two.
std::unique_ptr<ModelGeometry> CasterModel()
{
    auto model = std::make_unique<ModelGeometry>();
    for (const char* name : {"bannen01", "bannen02", "bannen04"}) {
        SubObject dummy;
        dummy.m_Type = SUBOBJECT_DUMMY;
        dummy.m_Name = name;
        model->m_SubObjects.push_back(dummy);
    }
    return model;
}

class Banish : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.ready);
        const ScopedWorkingFolder sourceFolder(KORVANTH_SOURCE_DIR);
        ASSERT_TRUE(world.hm().GetTargets().ReadRuleFiles());
        world.SetDefaults(kBanisher, {{14, 80}, {15, 100}, {18, 40}});
        world.SetDefaults(kSpell, {{15, kCost}});
        caster = world.Create(kBanisher, 0, 20, 20);
        ASSERT_NE(caster, nullptr);
        caster->SetGeometry(model.get());
        property = dynamic_cast<CPropertyBanish*>(caster->GetProperty(PROPERTY_BANISH));
        ASSERT_NE(property, nullptr);
    }
    int32_t Energy() const { return caster->GetValues().GetCurrent(VALUE_EXTRAENERGY); }
    bool HasRing() const
    {
        const auto& hefs = caster->GetHefList();
        return std::find(hefs.begin(), hefs.end(), CPropertyBanish::RING_EFFECT) != hefs.end();
    }
    void Run(int32_t ms)
    {
        for (int32_t t = 0; t < ms; t += 100)
            world.TickCycle();
    }

    ObjectTestWorld world{TypesText()};
    std::unique_ptr<ModelGeometry> model = CasterModel();
    CHandle* caster = nullptr;
    CPropertyBanish* property = nullptr;
};

TEST_F(Banish, ACastPaysGlowsAndDestroysTheEnemyUnitsNearItAfterHalfASecondAndASecond)
{
    // Sight 40: five cells around the caster.
    CHandle* nearEnemy = world.Create(GUID_SOLDIER, 1, 23, 20);
    CHandle* farEnemy = world.Create(GUID_SOLDIER, 1, 28, 20);
    CHandle* friendUnit = world.Create(GUID_SOLDIER, 0, 21, 20);
    ASSERT_TRUE(nearEnemy && farEnemy && friendUnit);
    const HID nearHid = nearEnemy->GetHID();
    EXPECT_EQ(caster->SendMessage(CMessageBlock(PMSG_BANISH_STARTBANISH, {kSpell})), 0);
    EXPECT_EQ(Energy(), 100 - kCost);
    EXPECT_TRUE(caster->HasStatus(STATUS_DONTCHANGEANIM));
    EXPECT_TRUE(HasRing());
    EXPECT_EQ(property->GetEffectIDs().size(), 2u) << "bannen01 and bannen02; the gap ends the row";
    // A second start while casting is ignored.
    EXPECT_EQ(caster->SendMessage(CMessageBlock(PMSG_BANISH_STARTBANISH, {kSpell})), 0);
    EXPECT_EQ(Energy(), 100 - kCost);
    EXPECT_EQ(property->GetEffectIDs().size(), 2u);
    Run(1000);
    EXPECT_NE(world.hm().GetHandle(nearHid, false), nullptr) << "not before 1500 ms";
    Run(800);
    CHandle* struck = world.hm().GetHandle(nearHid, true);
    EXPECT_TRUE(!struck || struck->HasStatus(STATUS_DIED) || struck->GetValues().GetCurrent(VALUE_HITPOINTS) <= 0)
        << "the enemy beside the caster is banished";
    EXPECT_GT(farEnemy->GetValues().GetCurrent(VALUE_HITPOINTS), 0) << "beyond an eighth of the sight";
    EXPECT_GT(friendUnit->GetValues().GetCurrent(VALUE_HITPOINTS), 0) << "the target rule takes only enemies";
    // The animation ends: the effects went a second before, the caster is free again.
    Run(6000);
    EXPECT_TRUE(property->GetEffectIDs().IsEmpty());
    EXPECT_FALSE(HasRing());
    EXPECT_FALSE(caster->HasStatus(STATUS_DONTCHANGEANIM));
}

TEST_F(Banish, WhatStopsACast)
{
    struct Row {
        const char* name;
        int32_t energy;
        GUID spell;
        bool casts;
    };
    const Row rows[] = {
        {"too little energy", kCost - 1, kSpell, false},
        {"exactly the cost", kCost, kSpell, true},
        {"a spell without a price is free", 0, 9999, true},
    };
    for (const Row& r : rows) {
        caster->GetValues().SetCurrent(VALUE_EXTRAENERGY, r.energy);
        caster->SendMessage(CMessageBlock(PMSG_BANISH_STARTBANISH, {r.spell}));
        EXPECT_EQ(caster->HasStatus(STATUS_DONTCHANGEANIM), r.casts) << r.name;
        EXPECT_EQ(Energy(), r.casts && r.spell == kSpell ? 0 : r.energy) << r.name;
        // An abort drops the pending banishing and the effects at once.
        EXPECT_TRUE(property->Abort());
        EXPECT_FALSE(caster->HasStatus(STATUS_DONTCHANGEANIM)) << r.name;
        EXPECT_TRUE(property->GetEffectIDs().IsEmpty()) << r.name;
        EXPECT_FALSE(HasRing()) << r.name;
    }
    CHandle* enemy = world.Create(GUID_SOLDIER, 1, 22, 20);
    ASSERT_NE(enemy, nullptr);
    Run(2000);
    EXPECT_GT(enemy->GetValues().GetCurrent(VALUE_HITPOINTS), 0) << "an aborted cast banishes nothing";
    EXPECT_EQ(caster->SendMessage(CMessageBlock(0x051F, {})), -1) << "an id it does not know";
}

TEST_F(Banish, TheCastIsSaved)
{
    caster->SendMessage(CMessageBlock(PMSG_BANISH_STARTBANISH, {kSpell}));
    const std::string text = SaveObject(*property);
    for (const char* member : {"<m_BanishAnim>6</>", "<m_DummyName>bannen</>", "<m_EffectName>data/effects/bannspruch.pef</>",
                               "<m_MMTarget>480</>", "<m_SpellGuid>553</>", "<m_EffectID>"})
        EXPECT_NE(text.find(member), std::string::npos) << member << "\n" << text;
    CPropertyBanish loaded(nullptr);
    ASSERT_TRUE(LoadObject(text, loaded));
    EXPECT_EQ(loaded.GetSpellGuid(), kSpell);
    EXPECT_EQ(loaded.GetEffectIDs().size(), 2u);
}

} // namespace banish_test
