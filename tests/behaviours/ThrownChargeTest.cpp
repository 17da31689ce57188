// A thrown charge without a trajectory (the head hunter's dynamite) flies straight from its start
// to its aim at its speed and, arriving, hands its message to its thrower.
#include "objects/ObjectTestWorld.h"

#include "behaviours/combat/ArrowParticle.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"

#include <gtest/gtest.h>

TEST(ThrownCharge, ArrivingItHandsItsMessageToTheThrower)
{
    ObjectTestWorld world;
    CHandle* thrower = world.Create(GUID_SOLDIER, 0, 10, 10);
    ASSERT_NE(thrower, nullptr);
    ArrowInfo info;
    info.flags = 0x201;
    info.AttackerValues.AttackerHID = thrower->GetHID();
    info.speed = 0.7f;
    info.start = Vector3(0.0f, 0.0f, 0.0f);
    info.ziel = Vector3(700.0f, 0.0f, 0.0f);
    info.cleartime = 2000;
    // The thrower is told by value: here its own message that halves its hit points.
    info.msg = CMessageBlock(PMSG_HANDLE_ADDHITPOINTSPERCENT, {-50});
    CArrowParticle charge(&world.hm(), std::move(info));
    // 700 units at 0.7 a ms: 1000 ms, ten steps of 100.
    int32_t steps = 1;
    while (charge.Tick() && steps < 100)
        ++steps;
    EXPECT_EQ(steps, 10);
    EXPECT_EQ(charge.GetPosition(), Vector3(700.0f, 0.0f, 0.0f));
    // Drawn where it flew, not at the map's corner.
    charge.UpdateFrame(16);
    EXPECT_FLOAT_EQ(charge.GetWorldMatrix().m[3][0], 700.0f);
    EXPECT_EQ(thrower->GetValues().GetCurrent(VALUE_HITPOINTS), 60) << "the message arrived once";
}
