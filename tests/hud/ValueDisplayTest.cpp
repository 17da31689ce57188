// The value display of the toolbar: which rows an object shows, in which order, and how each
// value is written (current of base plus bonus, base plus bonus, percent shares).
#include "hud/SelectionIcons.h"

#include "objects/Handle.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/ObjectTestWorld.h"
#include "support/HandleProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace hud_value_display_test {

using Rows = std::vector<std::pair<int32_t, std::string>>;

// A type with no values of its own: each case sets the values it shows.
constexpr GUID kBare = GUID_TREE;

// Builds a value from separate modifiers, base and bonus, so that the display can write them
// apart. When hasCur is false, cur is ignored; callers that show a percentage leave cur at 0 and
// set the fraction afterwards.
void SetValue(CHandle& h, int32_t id, int32_t base, int32_t bonus, bool hasCur, int32_t cur = 0)
{
    CHandleValues& v = h.GetValues();
    v.AddModifier(id, base, false, 0);
    // A zero bonus adds no modifier at all, which is the plain case expected to read "35/100" or
    // "12".
    if (bonus != 0)
        v.AddModifier(id, bonus, false, 7);
    v.SetHasCur(id, hasCur);
    if (hasCur)
        v.SetCurrent(id, cur);
}

class ValueDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.ready);
        // Empties the type's default values, so that an object of it shows only the rows a test
        // has set and whole row lists can be compared.
        world.SetDefaults(kBare, {});
    }
    // Keeps only the id and text of each row, in the order BuildRows gave them. The load icon is
    // lost here, so the test for it calls BuildRows directly.
    Rows Shown(const CHandle& h)
    {
        Rows out;
        for (const CSelectionIcons::Row& r : CSelectionIcons::BuildRows(h))
            out.emplace_back(r.id, r.text);
        return out;
    }
    ObjectTestWorld world;
};

// Every case starts from a fresh object, applies its setter and compares the complete row list, so
// a surplus row fails as well as a wrong text.
TEST_F(ValueDisplay, EachValueIsWrittenInItsForm)
{
    struct Case {
        const char* name;
        std::function<void(CHandle&)> set;
        Rows rows;
    };
    // Experience sums its maximum where hit points do not: 40 and 10 with a current of 20 give
    // "20/50", while 100 and 20 with 90 give "90/(100+20)". Fire counts 100 to the percent, so
    // 4000 reads "40%" and 99, less than one percent, gives no row.
    const Case cases[] = {
        {"current of base plus bonus", [](CHandle& h) { SetValue(h, VALUE_HITPOINTS, 100, 20, true, 90); },
         {{14, "90/(100+20)"}}},
        {"current of base without bonus", [](CHandle& h) { SetValue(h, VALUE_HITPOINTS, 100, 0, true, 35); },
         {{14, "35/100"}}},
        {"no current: the base", [](CHandle& h) { SetValue(h, VALUE_ATTACK_NEAR, 12, 0, false); }, {{19, "12"}}},
        {"no current: base plus bonus", [](CHandle& h) { SetValue(h, VALUE_ATTACK_NEAR, 12, 3, false); },
         {{19, "12+3"}}},
        {"no current: a malus keeps its sign",
         [](CHandle& h) {
             SetValue(h, VALUE_ARMOUR, 10, 0, false);
             // This modifier is a percentage: -50 percent of 10 is -5, and its minus sign takes
             // the place of the plus, giving "10-5".
             h.GetValues().AddModifier(VALUE_ARMOUR, -50, true, 9);
         },
         {{38, "10-5"}}},
        {"experience: current of the maximum, never of base plus bonus",
         [](CHandle& h) { SetValue(h, VALUE_EXPERIENCE, 40, 10, true, 20); }, {{30, "20/50"}}},
        {"energy as a percentage",
         [](CHandle& h) {
             SetValue(h, VALUE_EXTRAENERGY, 10, 0, true);
             // Fractions run at 1000 to the percent and are cut, not rounded: 57999 gives "57%".
             h.GetValues().SetFraction(VALUE_EXTRAENERGY, 57999);
         },
         {{15, "57%"}}},
        {"endurance as a percentage",
         [](CHandle& h) {
             SetValue(h, VALUE_ENDURANCE, 100, 0, true);
             // The full fraction, 100000, reads "100%".
             h.GetValues().SetFraction(VALUE_ENDURANCE, 100000);
         },
         {{28, "100%"}}},
        {"the weapon range of a fighter that does not shoot is left out",
         [](CHandle& h) { SetValue(h, VALUE_WEAPON_RANGE, 8, 0, false); }, {}},
        {"fire shows its percentage",
         [](CHandle& h) { HandleProbe(h).m_FireStatus = 4000; }, {{CSelectionIcons::ROW_FIRE, "40%"}}},
        {"no fire, no row", [](CHandle& h) { HandleProbe(h).m_FireStatus = 99; }, {}},
        {"the rows keep their order, whatever was set first",
         [](CHandle& h) {
             // Set in exactly the reverse of the expected order. The order is not that of the ids
             // either, as 38 comes before 27.
             SetValue(h, VALUE_LIVINGSPACE, 8, 0, false);
             SetValue(h, VALUE_ARMOUR, 5, 0, false);
             SetValue(h, VALUE_CAPACITY, 10, 0, true, 0);
             SetValue(h, VALUE_ATTACK_FAR, 7, 0, false);
             SetValue(h, VALUE_HITPOINTS, 50, 0, true, 50);
         },
         {{14, "50/50"}, {20, "7"}, {17, "0/10"}, {38, "5"}, {27, "8"}}},
    };
    // Counts the cases to place their objects three cells apart, six to a line: case 7 stands at x
    // = 2 + 3 * 1 = 5 and y = 2 + 3 * 1 = 5.
    int32_t cell = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each object on a cell of its own.
        CHandle* h = world.Create(kBare, 0, 2 + 3 * (cell % 6), 2 + 3 * (cell / 6));
        ++cell;
        ASSERT_NE(h, nullptr);
        c.set(*h);
        EXPECT_EQ(Shown(*h), c.rows);
    }
}

// A missing value leaves no empty row behind. Once experience is set on the same object, its row
// 30 appears between 19 and 28, not at the end.
TEST_F(ValueDisplay, ASoldierWithoutExperienceClosesUpItsRows)
{
    CHandle* h = world.Create(kBare, 0, 5, 5);
    SetValue(*h, VALUE_HITPOINTS, 100, 0, true, 100);
    SetValue(*h, VALUE_ATTACK_NEAR, 12, 0, false);
    SetValue(*h, VALUE_ENDURANCE, 100, 0, true);
    h->GetValues().SetFraction(VALUE_ENDURANCE, 50000);
    EXPECT_EQ(Shown(*h), (Rows{{14, "100/100"}, {19, "12"}, {28, "50%"}}));
    SetValue(*h, VALUE_EXPERIENCE, 10, 0, true, 3);
    EXPECT_EQ(Shown(*h), (Rows{{14, "100/100"}, {19, "12"}, {30, "3/10"}, {28, "50%"}}));
}

TEST_F(ValueDisplay, OnlyARangedFighterShowsItsRange)
{
    CHandle* archer = world.Create(5105, 0, 5, 5);
    ASSERT_NE(archer, nullptr);
    // The range row depends on this property, so it is checked first; otherwise a change in the
    // type would look like a fault of the display.
    ASSERT_TRUE(archer->HasProperty(PROPERTY_FIGHT_FAR, false));
    SetValue(*archer, VALUE_WEAPON_RANGE, 8, 2, false);
    bool shown = false;
    // This type's defaults were not emptied, so other rows may be present; the range is searched
    // by id and the list is not compared whole.
    for (const auto& [id, text] : Shown(*archer))
        if (id == VALUE_WEAPON_RANGE) {
            shown = true;
            EXPECT_EQ(text, "8+2");
        }
    // Without this flag the loop would pass unnoticed if no range row came at all.
    EXPECT_TRUE(shown);
}

TEST_F(ValueDisplay, TheCarriedLoadAddsItsIconToTheCapacityRow)
{
    CHandle* worker = world.Create(kBare, 0, 5, 5);
    SetValue(*worker, VALUE_CAPACITY, 10, 0, true, 0);
    // The size is asserted before the first row is indexed, and -1 then stands for no load icon.
    ASSERT_EQ(CSelectionIcons::BuildRows(*worker).size(), 1u);
    EXPECT_EQ(CSelectionIcons::BuildRows(*worker)[0].loadIcon, -1);
    // The first number becomes the current amount, turning 0 into "4/10"; the second selects the
    // icon as an offset from LOAD_ICON_BASE.
    worker->SetLoad(4, 2);
    const std::vector<CSelectionIcons::Row> rows = CSelectionIcons::BuildRows(*worker);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, "4/10");
    EXPECT_EQ(rows[0].loadIcon, CSelectionIcons::LOAD_ICON_BASE + 2);
}

// Rider and mount get different shares, 80 and 30 percent, so the text alone tells whose energy is
// shown.
TEST_F(ValueDisplay, ARiderShowsItsMountsEnergyButNoMountRowWithoutRiding)
{
    CHandle* rider = world.Create(kBare, 0, 5, 5);
    CHandle* mount = world.Create(kBare, 0, 6, 5);
    SetValue(*rider, VALUE_EXTRAENERGY, 10, 0, true);
    rider->GetValues().SetFraction(VALUE_EXTRAENERGY, 80000);
    SetValue(*mount, VALUE_EXTRAENERGY, 10, 0, true);
    mount->GetValues().SetFraction(VALUE_EXTRAENERGY, 30000);
    // Gives the mount a value that could make a row of its own, so its absence from the last list
    // means something.
    SetValue(*mount, VALUE_HITPOINTS, 200, 0, true, 150);
    rider->SetLinkedHID(mount->GetHID());
    // Linked but not mounted: its own share.
    EXPECT_EQ(Shown(*rider), (Rows{{15, "80%"}}));
    // The link alone changes nothing; this status is what switches the energy row from 80% to 30%.
    rider->SetStatus(STATUS_ISMOUNTED, true);
    // Mounted: the mount's share; the mount's hit points need the riding behaviour.
    EXPECT_EQ(Shown(*rider), (Rows{{15, "30%"}}));
}

}  // namespace hud_value_display_test
