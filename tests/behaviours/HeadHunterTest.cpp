// The head hunter's contract: each hunter type takes its slot with the manager while it lives,
// takes its price from the level's configuration, answers the contract question, refunds a
// former customer when hired again and keeps its contract in the savegame.
#include "objects/ObjectTestWorld.h"

#include "behaviours/combat/PropertyHeadHunter.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"

#include <gtest/gtest.h>

#include <array>

namespace head_hunter_test {

std::string TypesText()
{
    std::string text = ReadDemoFile("data/gifcon/property.ini");
    for (int guid : {4100, 4101, 4102, 4199})
        text += "\nGUID " + std::to_string(guid) + "\nNAME Hunter\nVALUEID 100 0 0 327680\nPROPID 34\n";
    return text;
}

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
        world.SetDefaults(4101, {{14, 50}, {12, 300}});
        for (GUID g : {4100, 4102, 4199})
            world.SetDefaults(g, {{14, 50}});
    }
    ObjectTestWorld world{TypesText()};
};

TEST_F(HeadHunter, EachTypeHoldsItsSlotWhileItLives)
{
    const struct {
        GUID guid;
        int32_t slot;
    } cases[] = {{4100, 0}, {4101, 1}, {4102, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guid);
        CHandle* hunter = world.Create(c.guid, HANDLE_LIST_NEUTRAL, 20, 20);
        ASSERT_NE(hunter, nullptr);
        EXPECT_EQ(world.hm().GetHeadHunter(c.slot), hunter);
        const HID hid = hunter->GetHID();
        world.hm().KillHandle(hid);
        world.hm().ProcessKillList();
        EXPECT_EQ(world.hm().GetHandle(hid, false), nullptr);
        EXPECT_EQ(world.hm().GetHeadHunter(c.slot), nullptr) << "a removed hunter leaves its slot";
    }
    CHandle* stray = world.Create(4199, HANDLE_LIST_NEUTRAL, 20, 20);
    ASSERT_NE(stray, nullptr);
    for (int32_t slot = 0; slot < 3; ++slot)
        EXPECT_EQ(world.hm().GetHeadHunter(slot), nullptr) << "another type takes no slot";
}

TEST_F(HeadHunter, HiringAgainRefundsTheFormerCustomerAndRaisesThePrice)
{
    CHandle* hunter = world.Create(4101, HANDLE_LIST_NEUTRAL, 20, 20);
    ASSERT_NE(hunter, nullptr);
    EXPECT_EQ(Info(*hunter), (std::array<int32_t, 4>{300, -1, 0, -1})) << "the type's price, no contract";
    CPlayer& first = *world.engine.GetPlayer(0);
    first.SetResource(RESOURCE_ORE, 1000);

    EXPECT_EQ(hunter->SendMessage(CMessageBlock(PMSG_HEADHUNTER_HIRE, {1, GUID_SOLDIER, 0})), 0);
    EXPECT_EQ(Info(*hunter), (std::array<int32_t, 4>{350, 1, GUID_SOLDIER, 0}));
    EXPECT_EQ(first.GetResource(RESOURCE_ORE), 1000) << "the hire command charges, not the hunter";

    EXPECT_EQ(hunter->SendMessage(CMessageBlock(PMSG_HEADHUNTER_HIRE, {0, GUID_WORKER, 2})), 0);
    EXPECT_EQ(Info(*hunter), (std::array<int32_t, 4>{400, 0, GUID_WORKER, 2})) << "100 above the type's price";
    EXPECT_EQ(first.GetResource(RESOURCE_ORE), 1300) << "the first customer gets his 300 back";

    // A third customer refunds the second his 350; short blocks change nothing.
    CPlayer& second = *world.engine.GetPlayer(2);
    second.SetResource(RESOURCE_ORE, 0);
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
    hunter->SendMessage(CMessageBlock(PMSG_HEADHUNTER_HIRE, {1, GUID_SOLDIER, 3}));
    auto* property = dynamic_cast<CPropertyHeadHunter*>(hunter->GetProperty(PROPERTY_HEAD_HUNTER));
    ASSERT_NE(property, nullptr);
    const std::string text = SaveObject(*property);
    for (const char* member : {"<m_TargetGUID>5101</>", "<m_TargetPlayerID>1</>", "<m_CurReward>550</>",
                               "<m_CustomerHL>3</>", "<m_CustomerCost>500</>"})
        EXPECT_NE(text.find(member), std::string::npos) << member << "\n" << text;
    // A copy made without an owner answers from what it loaded.
    CPropertyHeadHunter loaded(nullptr);
    ASSERT_TRUE(LoadObject(text, loaded));
    CMessageBlock ask(PMSG_HEADHUNTER_GETINFO, {0, 0, 0, 0});
    EXPECT_EQ(loaded.HandleMessage(ask), 0);
    EXPECT_EQ(ask.Param(0), 550);
    EXPECT_EQ(ask.Param(1), 1);
    EXPECT_EQ(ask.Param(2), GUID_SOLDIER);
    EXPECT_EQ(ask.Param(3), 3);
}

} // namespace head_hunter_test
