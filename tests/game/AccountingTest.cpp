// Accounting: events per account, redirection, inactive accounts and the statistics table.
#include "game/Accounting.h"

#include "objects/ObjectTestWorld.h"

#include <gtest/gtest.h>

TEST(Accounting, EventsRedirectionAndTable)
{
    CAccounting accounting;
    for (int32_t p : {2, 4, 5})
        accounting.OpenAccount(p, p == 4 ? u"" : u"Spieler", p, 1, 0);
    // Account 2 passes its events on to 5, which is open, and 3 passes them on to 7, which is not
    // opened here.
    accounting.SetByPass(2, 5);
    accounting.SetByPass(3, 7);
    accounting.AddEvent(2, ACCOUNT_UPGRADE_RESEARCHED, 10, 9101);
    accounting.AddEvent(2, ACCOUNT_UNIT_PRODUCED, 11, 5101);
    accounting.AddEvent(3, ACCOUNT_UNIT_PRODUCED, 12, 5101);
    accounting.AddEvent(5, ACCOUNT_WOOD_DELIVERED, 13, 30);
    // A delivery may be negative and is subtracted: 30 - 5 = 25.
    accounting.AddEvent(5, ACCOUNT_WOOD_DELIVERED, 14, -5);
    // Account 9 is neither opened nor redirected; its event must not add a row to the table.
    accounting.AddEvent(9, ACCOUNT_UNIT_PRODUCED, 15, 5101);
    EXPECT_EQ(accounting.GetValue(2, ACCOUNT_UPGRADE_RESEARCHED), 1) << "upgrades stay with who researched them";
    EXPECT_EQ(accounting.GetValue(2, ACCOUNT_UNIT_PRODUCED), 0);
    // The one unit is the event of account 2, which arrived here by redirection.
    EXPECT_EQ(accounting.GetValue(5, ACCOUNT_UNIT_PRODUCED), 1);
    EXPECT_EQ(accounting.GetValue(7, ACCOUNT_UNIT_PRODUCED), 0) << "redirected to an inactive account: lost";
    EXPECT_EQ(accounting.GetValue(5, ACCOUNT_WOOD_DELIVERED), 25) << "deliveries are summed";
    EXPECT_EQ(accounting.GetValue(5, ACCOUNT_UNUSED), 0);

    accounting.BuildTable(u"(ohne Namen)");
    // Rows count from 0 in the order of the accounts: 2, 4 and 5. Row 1 is the account without a
    // name and takes the substitute text. Row 3 is past the end and answers a fixed word, while a
    // cell out of range answers an empty text.
    ASSERT_EQ(accounting.GetRowCount(), 3);
    EXPECT_EQ(accounting.GetRowName(1), u"(ohne Namen)");
    EXPECT_EQ(accounting.GetRowName(3), u"error");
    EXPECT_EQ(accounting.GetRowColor(2), 5);
    EXPECT_EQ(accounting.GetCell(2, ACCOUNT_WOOD_DELIVERED), u"25");
    EXPECT_EQ(accounting.GetCell(7, 0), u"");

    accounting.Reset();
    accounting.BuildTable(u"x");
    EXPECT_EQ(accounting.GetRowCount(), 0) << "reset accounts have no row";
}

TEST(Accounting, SavedAndLoadedAccountsMatch)
{
    CAccounting accounting;
    accounting.OpenAccount(1, u"Hildegard von Bingen mit einem sehr langen Namen", 3, 2, 1);
    accounting.AddEvent(1, ACCOUNT_ENEMY_UNIT_KILLED, 100, 5101);
    // The redirection is part of what is saved, so the comparison of the two texts covers it too.
    accounting.SetByPass(0, 1);
    const std::string text = SaveObject(accounting);
    CAccounting loaded;
    ASSERT_TRUE(LoadObject(text, loaded));
    // The name has 48 characters, more than are kept, yet saving the loaded accounts must give the
    // same text again.
    EXPECT_EQ(SaveObject(loaded), text);
    EXPECT_EQ(loaded.GetAccount(1).GetName().size(), 39u) << "names are cut to the saved 40 characters";
    EXPECT_EQ(loaded.GetValue(1, ACCOUNT_ENEMY_UNIT_KILLED), 1);
}
