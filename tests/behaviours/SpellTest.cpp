// Spells: a cast is paid with extra energy (one short of the cost casts nothing), its animation
// carries the effect and lets the spell take effect at half of it; the medicine man's explosion
// takes three quarters of the enemies' hit points around its point; the extra energy grows back
// up to what raised creatures leave unbound; the state is saved.
#include "objects/ObjectTestWorld.h"

#include "behaviours/combat/MedicineManParticles.h"
#include "behaviours/combat/PropertySpell.h"
#include "core/TextArchive.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "support/ArchiveText.h"
#include "world/WorldParticleList.h"

#include <gtest/gtest.h>

#include <bit>

namespace spell_test {

constexpr GUID kMedicineMan = 5921;
constexpr GUID kExplosionSpell = 5922;

std::string TypesText()
{
    // Spell animation 12 with the medicine man's effect (number 0); a second animation 13
    // without an effect.
    return ReadDemoFile("data/gifcon/property.ini") +
           "\nGUID 5921\nNAME Medizinmann\nVALUEID 100 0 0 196608\nPROPID 38\nVALUEID 390001 0 0 0\n"
           "VALUEID 390002 0 0 12,13\nVALUEID 390003 0 0 0,-1\n"
           "\nGUID 5922\nNAME Explosionszauber\nVALUEID 100 0 0 0\n";
}

CPropertySpell* Spell(CHandle* h) { return h ? dynamic_cast<CPropertySpell*>(h->GetProperty(PROPERTY_SPELL)) : nullptr; }

int32_t Send(CPropertySpell& spell, CMessageBlock msg) { return spell.HandleMessage(msg); }

CMessageBlock CastAt(int32_t spellId, float x, float z)
{
    return CMessageBlock(PMSG_SPELL_CAST, {spellId, std::bit_cast<int32_t>(x), std::bit_cast<int32_t>(z), int32_t(kExplosionSpell)});
}

struct SpellWorld {
    SpellWorld() : world(TypesText())
    {
        world.SetDefaults(kMedicineMan, {{14, 80}, {15, 40}, {18, 40}});
        world.SetDefaults(kExplosionSpell, {{15, 25}});
    }
    ObjectTestWorld world;
};

TEST(Spell, MessagesAndTheirAnswers)
{
    SpellWorld w;
    CHandle* caster = w.world.Create(kMedicineMan, 0, 10, 10);
    CPropertySpell* spell = Spell(caster);
    ASSERT_NE(spell, nullptr);
    EXPECT_EQ(spell->toString(), "CPropertySpell");
    const struct {
        const char* name;
        CMessageBlock msg;
        int32_t answer;
    } rows[] = {
        {"a cast", CastAt(1, 1000.0f, 1200.0f), 0},
        {"a cast too short", CMessageBlock(PMSG_SPELL_CAST, {1, 0}), -1},
        {"energy released", CMessageBlock(PMSG_SPELL_RELEASEENERGY, {0, 5}), 0},
        {"the end", CMessageBlock(PMSG_SPELL_END, {}), 0},
        {"an id of no spell", CMessageBlock(0x0926, {}), -1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Send(*spell, r.msg), r.answer) << r.name;
    EXPECT_EQ(spell->GetBoundEnergy(), -5);
    // A spell id of no spell takes no effect.
    Send(*spell, CMessageBlock(PMSG_SPELL_CAST, {9, 0, 0, int32_t(kExplosionSpell)}));
    EXPECT_EQ(Send(*spell, CMessageBlock(PMSG_SPELL_EFFECT, {})), -1);
    // A point that is no number stays at the world's origin.
    Send(*spell, CMessageBlock(PMSG_SPELL_CAST, {1, 0x7FC00000, 0x7F800000, int32_t(kExplosionSpell)}));
    EXPECT_EQ(spell->GetPosition(), Vector3(0, 0, 0));
}

TEST(Spell, TheExplosionIsPaidAndTakesThreeQuartersOfTheEnemiesAround)
{
    SpellWorld w;
    CHandle* caster = w.world.Create(kMedicineMan, 0, 10, 10);
    CHandle* enemy = w.world.Create(GUID_SOLDIER, 1, 12, 10);
    CHandle* friendly = w.world.Create(GUID_SOLDIER, 0, 12, 11);
    CHandle* far = w.world.Create(GUID_SOLDIER, 1, 30, 30);
    CPropertySpell* spell = Spell(caster);
    ASSERT_TRUE(spell && enemy && friendly && far);
    const float x = 12.5f * 128.0f, z = 10.5f * 128.0f;
    const struct {
        const char* name;
        int32_t energy;
        bool casts;
    } rows[] = {{"one short of the cost", 24, false}, {"exactly the cost", 25, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        caster->GetValues().SetCurrent(VALUE_EXTRAENERGY, r.energy);
        Send(*spell, CastAt(1, x, z));
        // The walk's end starts the spell; its animation holds the effect on the caster.
        Send(*spell, CMessageBlock(PMSG_SPELL_START, {}));
        EXPECT_TRUE(caster->HasStatus(STATUS_DONTCHANGEANIM));
        EXPECT_GE(spell->GetEffectID(), 0);
        const size_t before = w.world.hm().GetWorldParticleList()->GetCount();
        if (r.casts) {
            EXPECT_EQ(Send(*spell, CMessageBlock(PMSG_SPELL_EFFECT, {})), 0);
            EXPECT_EQ(w.world.hm().GetWorldParticleList()->GetCount(), before + 1);
            EXPECT_EQ(caster->GetValues().GetCurrent(VALUE_EXTRAENERGY), 0) << "the cost is paid";
        }
        Send(*spell, CMessageBlock(PMSG_SPELL_END, {}));
        EXPECT_FALSE(caster->HasStatus(STATUS_DONTCHANGEANIM));
        EXPECT_EQ(spell->GetEffectID(), -1);
    }
    // The explosion goes off at its fifth step.
    for (int i = 0; i < 4; ++i)
        w.world.hm().GetWorldParticleList()->Tick();
    EXPECT_EQ(enemy->GetValues().GetCurrent(VALUE_HITPOINTS), 120);
    w.world.hm().GetWorldParticleList()->Tick();
    EXPECT_EQ(enemy->GetValues().GetCurrent(VALUE_HITPOINTS), 30);
    EXPECT_EQ(friendly->GetValues().GetCurrent(VALUE_HITPOINTS), 120);
    EXPECT_EQ(far->GetValues().GetCurrent(VALUE_HITPOINTS), 120);
}

TEST(Spell, TheExtraEnergyGrowsBackUpToWhatIsNotBound)
{
    SpellWorld w;
    CHandle* caster = w.world.Create(kMedicineMan, 0, 10, 10);
    CPropertySpell* spell = Spell(caster);
    ASSERT_NE(spell, nullptr);
    CHandleValues& v = caster->GetValues();
    v.SetCurrent(VALUE_EXTRAENERGY, 10);
    for (int i = 0; i < 10; ++i)
        spell->DoGameTick(100);
    EXPECT_EQ(v.GetCurrent(VALUE_EXTRAENERGY), 11) << "a tenth a tick";
    // Two raised creatures bind 2 x 15; one of them dies and gives its share back.
    Send(*spell, CMessageBlock(PMSG_SPELL_RELEASEENERGY, {0, -30}));
    v.SetCurrent(VALUE_EXTRAENERGY, 40);
    spell->DoGameTick(100);
    EXPECT_EQ(v.GetCurrent(VALUE_EXTRAENERGY), 10);
    Send(*spell, CMessageBlock(PMSG_SPELL_RELEASEENERGY, {0, 15}));
    EXPECT_EQ(spell->GetBoundEnergy(), 15);
    for (int i = 0; i < 200; ++i)
        spell->DoGameTick(100);
    EXPECT_EQ(v.GetCurrent(VALUE_EXTRAENERGY), 25);
}

TEST(Spell, TheStateComesBackFromTheSavegame)
{
    SpellWorld w;
    CHandle* caster = w.world.Create(kMedicineMan, 0, 10, 10);
    CPropertySpell* spell = Spell(caster);
    ASSERT_NE(spell, nullptr);
    Send(*spell, CastAt(2, 640.0f, 896.0f));
    Send(*spell, CMessageBlock(PMSG_SPELL_START, {}));
    const std::string text = SaveArchiveText([&](CTextArchive& a) { spell->SerializeMembers(a); });
    for (const char* member : {"<m_SpellAnim>", "<m_AnimEffect>", "<m_SpellID>2</>", "<m_SpellGuid>5922</>"})
        EXPECT_NE(text.find(member), std::string::npos) << member << "\n" << text;
    CPropertySpell loaded(caster);
    ASSERT_TRUE(LoadArchiveText(text, [&](CTextArchive& a) { loaded.SerializeMembers(a); }));
    EXPECT_EQ(SaveArchiveText([&](CTextArchive& a) { loaded.SerializeMembers(a); }), text);
    EXPECT_EQ(loaded.GetPosition(), Vector3(640.0f, 0.0f, 896.0f));
    EXPECT_EQ(loaded.GetSpellID(), 2);
}

} // namespace spell_test
