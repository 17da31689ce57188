// The two bonus tables travel with the manager's savegame; a savegame without them keeps the
// tables of bonus.ini.
#include "ObjectTestWorld.h"

#include "core/DataLines.h"
#include "objects/CombatSettings.h"
#include "support/CombatProbes.h"

#include <gtest/gtest.h>

namespace {

// Saves the attack and mounty bonus tables of one settings object as text through a thin record
// that forwards Serialize, then loads that text into a second settings object and compares both
// tables. A second record writes nothing, and loading its text must leave filled tables as they
// were. BonusRecord holds only a reference, so the settings must outlive it.
struct BonusRecord : CSerializable {
    explicit BonusRecord(CCombatSettings& s) : settings(s) {}
    bool Serialize(CTextArchive& archive) override { return settings.SerializeBonusTables(archive); }
    CCombatSettings& settings;
};

struct EmptyRecord : CSerializable {
    bool Serialize(CTextArchive&) override { return true; }
};

TEST(BonusTablesSave, TablesComeBackAndMissingOnesStay)
{
    CCombatSettings saved;
    // Two ATTACKBONUS lines become two attack entries, the MOUNTY_BONUS line one mounty entry; the
    // sizes below rest on this.
    CDataLines bonus("ATTACKBONUS_SWORD_PEEK=20\nATTACKBONUS_UNIT_BUILDING=-50\nMOUNTY_BONUS=16 20\n");
    saved.ReadBonusLines(bonus);
    ASSERT_EQ(saved.GetAttackBonusTable().size(), 2u);
    BonusRecord record(saved);
    const std::string text = SaveObject(record);

    CCombatSettings loaded;
    CCombatSettingsProbe(loaded).m_AttackBonusTable[99] = 1; // replaced, not merged
    BonusRecord into(loaded);
    ASSERT_TRUE(LoadObject(text, into));
    EXPECT_EQ(loaded.GetAttackBonusTable(), saved.GetAttackBonusTable());
    EXPECT_EQ(loaded.GetMountyBonusTable(), saved.GetMountyBonusTable());

    EmptyRecord empty;
    const std::string old = SaveObject(empty);
    BonusRecord keep(saved);
    LoadObject(old, keep);
    EXPECT_EQ(saved.GetAttackBonusTable().size(), 2u);
    EXPECT_EQ(saved.GetMountyBonusTable().size(), 1u);
}

} // namespace
