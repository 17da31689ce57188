/*
 * Creates a soldier, a worker, a house, a tree and a gold deposit in a test world and checks their
 * lists, behaviours, messages, timers and first state. Objects come from world.Create or from a
 * CreateHandleRequest filled in by hand, which the refusal cases need to leave out single flags.
 * In the tick test recording behaviours write what reaches them to world.journal, so the journal's
 * order is the order of delivery within and across ticks.
 */
#include "ObjectTestWorld.h"
#include "game/Player.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "support/LogCapture.h"
#include "support/HandleProbe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
constexpr int32_t kDemoPlayer = 0;
// Messages of the worker behaviour, which has no named messages.
constexpr int32_t kWorkerJob = 1 * 256 + PROPERTY_BOND_SLAVE;
constexpr int32_t kWalkAsksAttack = 0x1D11; // whether the attack behaviour chose its target itself
// Built like kWorkerJob, a number times 256 plus the behaviour's id, so the two differ by 512.
constexpr int32_t kWorkerAlarm = 3 * 256 + PROPERTY_BOND_SLAVE;
// Five ticks are enough for the repeating timer below to fire twice.
constexpr int32_t kDemoTicks = 5;
} // namespace

TEST(DemoObjects, TypesGoToTheirListsWithTheirBehaviours)
{
    // Created before the world, so lines logged while the world is set up would be caught as well.
    LogCapture log;
    ObjectTestWorld world;
    CHandle* soldier = world.Create(GUID_SOLDIER, kDemoPlayer, 3, 4, CREATE_COUNTS_FOR_PLAYER);
    CHandle* worker = world.Create(GUID_WORKER, kDemoPlayer);
    CHandle* house = world.Create(GUID_HOUSE, kDemoPlayer, 10, 10, CREATE_COUNTS_FOR_PLAYER);
    CHandle* tree = world.Create(GUID_TREE, kDemoPlayer, 20, 20, CREATE_COUNTS_FOR_PLAYER);
    CHandle* gold = world.Create(GUID_GOLD, kDemoPlayer, 30, 30);
    for (CHandle* h : {soldier, worker, house, tree, gold})
        ASSERT_NE(h, nullptr);
    // Only the deposit speaks: made outside a level, it was given no amount.
    const std::vector<std::string> depositLines = {"no resources f\xfcr goldmiene defined\n",
                                                   "Goldmine mit 0 Goldst\xfc" "cken initialisiert\n"};
    // The comparison is exact, so one more line from any of the five objects fails it. The second
    // literal is split after \xfc because a hex escape takes in all hex digits that follow, and
    // the c of the next part is one.
    EXPECT_EQ(log.Texts(), depositLines) << ::testing::PrintToString(log.Texts());

    // The behaviours are compared as a sequence, so their order counts too, not just which ones
    // are enabled.
    struct Case {
        const char* name;
        CHandle* handle;
        int32_t list;
        std::vector<int32_t> active;
        uint32_t matchBits;
    };
    const Case cases[] = {
        {"soldier", soldier, kDemoPlayer,
         {PROPERTY_WALKING, PROPERTY_STAND, PROPERTY_DYING, PROPERTY_ATTACK, PROPERTY_FIGHT_NEAR}, 0x30000},
        {"worker", worker, kDemoPlayer,
         {PROPERTY_WALKING, PROPERTY_CONSTRUCT_BUILDING, PROPERTY_STAND, PROPERTY_GOLD_MINING, PROPERTY_LUMBERING,
          PROPERTY_HARVESTING, PROPERTY_DYING, PROPERTY_BOND_SLAVE, PROPERTY_FISHING},
         0x50000},
        {"house", house, kDemoPlayer, {PROPERTY_BUILDING, PROPERTY_QUARTER, PROPERTY_TEXTURE_UPGRADE}, 0x280000},
        {"tree", tree, HANDLE_LIST_TREES, {PROPERTY_TREE}, 0x200100},
        {"gold deposit", gold, HANDLE_LIST_RESOURCES, {PROPERTY_RESOURCE}, 0x800200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.handle->GetHandleList(), c.list);
        EXPECT_EQ(world.hm().GetHandle(c.handle->GetHID(), true), c.handle);
        const CIntList& active = c.handle->GetEnabledProperties();
        EXPECT_EQ(std::vector<int32_t>(active.begin(), active.end()), c.active);
        EXPECT_EQ(c.handle->GetMatchInt(0), c.matchBits);
        // A new object has the largest possible tick count and no valid attacker, so it does not
        // look as if it had just been hit.
        EXPECT_EQ(HandleProbe(*c.handle).m_NumTicksSinceLastAttack, INT32_MAX);
        EXPECT_EQ(HandleProbe(*c.handle).m_LastAttackerHID, HID_INVALID);
    }
    EXPECT_EQ(soldier->GetRasterPos().x, 3);
    EXPECT_EQ(soldier->GetRasterPos().y, 4);
    // The position is the middle of the cell: column 3 gives 3 * 4096 + 2048 = 14336.
    EXPECT_EQ(soldier->GetPos().m_x, 3 * 4096 + 2048);
    // Counted objects add their housing and living space; trees never do.
    const CPlayer* player = world.engine.GetPlayer(kDemoPlayer);
    // The 1 is the soldier's. The worker was created without CREATE_COUNTS_FOR_PLAYER and adds
    // nothing.
    EXPECT_EQ(player->GetResource(RESOURCE_LIVINGSPACE_USED), 1);
    EXPECT_EQ(player->GetResource(RESOURCE_LIVINGSPACE), 8);
    // The soldier's fight variant is the first listed.
    EXPECT_EQ(static_cast<uint32_t>(soldier->GetProperty(PROPERTY_FIGHT_NEAR)->GetPropBits()), 0xFFFFFFFFu);
}

TEST(DemoObjects, MessagesOrdersAndTimersOverSeveralTicks)
{
    ObjectTestWorld world;
    CHandle* soldier = world.Create(GUID_SOLDIER, kDemoPlayer);
    // Apart from the soldier: two units on one spot would settle their standing collision.
    CHandle* worker = world.Create(GUID_WORKER, kDemoPlayer, 6, 4);
    CHandle* house = world.Create(GUID_HOUSE, kDemoPlayer, 10, 10);
    CHandle* tree = world.Create(GUID_TREE, kDemoPlayer, 20, 20);
    CHandle* gold = world.Create(GUID_GOLD, kDemoPlayer, 30, 30);
    ASSERT_TRUE(soldier && worker && house && tree && gold);
    // Only these two behaviours write to the journal. The others still run and show up through the
    // messages they send to the recorded ones.
    CRecordingProperty* attack = world.Record(soldier, PROPERTY_ATTACK);
    CRecordingProperty* job = world.Record(worker, PROPERTY_BOND_SLAVE);
    // Drops whatever was noted during the setup, so the journal begins with the first tick.
    world.journal.clear();
    const HID s = soldier->GetHID();
    const HID w = worker->GetHID();

    // A message for a behaviour the house does not have answers nothing; the tree gives no wood
    // to who asks for none.
    EXPECT_EQ(house->SendMessage(CMessageBlock(PMSG_HUNTING_ABORT, {s})), -1);
    EXPECT_EQ(tree->SendMessage(CMessageBlock(PMSG_TREE_GETWOOD, {0})), 0);
    // The message is posted, not sent, and waits in the house's queue. The check for an empty
    // queue at the end shows that the ticks delivered it.
    EXPECT_TRUE(house->PostMessage(CMessageBlock(PMSG_BUILDING_SETMEETINGPOINT, {1, 2}), false));

    // The soldier attacks the tree for two ticks, then tells the worker.
    attack->m_OrderTicks = 2;
    // On success the order sends kWorkerJob to the worker. With two order ticks this happens in
    // tick 2.
    EXPECT_TRUE(soldier->QueueOrder(COrder(CMessageBlock(PMSG_ATTACK, {tree->GetHID()}), CMessageBlock(kWorkerJob, {1}),
                                           w, std::nullopt, HID_INVALID),
                                    false));
    // With ticks of 100 the repeating 150 timer fires in ticks 3 and 5. It goes on after the order
    // has ended in tick 2, although it is in the order group.
    attack->AddTimer(150, CMessageBlock(PMSG_ATTACK_DONE, {}), true, EVENT_GROUP_ORDER);
    // A delay of 0 does not mean at once: the timer fires in tick 2, a single time.
    job->AddTimer(0, CMessageBlock(kWorkerAlarm, {}), false, EVENT_GROUP_KEEP);

    for (int i = 0; i < kDemoTicks; ++i)
        world.TickCycle();

    // The standing soldier's walking behaviour (ticked first) asks its attack behaviour every
    // tick whether it may go home.
    const JournalEntry homeCheck = {s, PROPERTY_ATTACK, "msg", kWalkAsksAttack};
    // The soldier is ticked before the worker, so the message of the finished order reaches the
    // worker in the same tick, ahead of the worker's own tick. Timer messages follow the tick of
    // the behaviour that owns them.
    const Journal expected = {
        // tick 1
        {s, PROPERTY_ATTACK, "order", PMSG_ATTACK},
        homeCheck,
        {s, PROPERTY_ATTACK, "tick", 100},
        {w, PROPERTY_BOND_SLAVE, "tick", 100},
        // tick 2: the order succeeds; the worker's timer fires
        homeCheck,
        {s, PROPERTY_ATTACK, "tick", 100},
        {w, PROPERTY_BOND_SLAVE, "msg", kWorkerJob},
        {w, PROPERTY_BOND_SLAVE, "tick", 100},
        {w, PROPERTY_BOND_SLAVE, "msg", kWorkerAlarm},
        // tick 3: the repeating timer's first firing
        homeCheck,
        {s, PROPERTY_ATTACK, "tick", 100},
        {s, PROPERTY_ATTACK, "msg", PMSG_ATTACK_DONE},
        {w, PROPERTY_BOND_SLAVE, "tick", 100},
        // tick 4
        homeCheck,
        {s, PROPERTY_ATTACK, "tick", 100},
        {w, PROPERTY_BOND_SLAVE, "tick", 100},
        // tick 5
        homeCheck,
        {s, PROPERTY_ATTACK, "tick", 100},
        {s, PROPERTY_ATTACK, "msg", PMSG_ATTACK_DONE},
        {w, PROPERTY_BOND_SLAVE, "tick", 100},
    };
    EXPECT_EQ(world.journal, expected) << Describe(world.journal);
    EXPECT_TRUE(house->GetMessageQueue().IsEmpty());
    EXPECT_EQ(world.hm().Tick().GetGameTickCounter(), kDemoTicks);
}

TEST(DemoObjects, CreationRefusals)
{
    ObjectTestWorld world;
    // A null log means the request is refused without a word.
    struct Case {
        const char* name;
        GUID guid;
        int32_t list;
        uint32_t flags;
        float x;
        const char* log;
    };
    // Each row spoils one thing in an otherwise usable request. The map edge itself is already
    // outside: kTestMapSize * kTestTile is 8192, the first x that is refused.
    const Case cases[] = {
        {"no type", 1, 0, CREATE_VALID | CREATE_HAS_POSITION, 100.0f, nullptr},
        {"not valid", GUID_SOLDIER, 0, CREATE_HAS_POSITION, 100.0f, nullptr},
        {"no position", GUID_SOLDIER, 0, CREATE_VALID, 100.0f, nullptr},
        {"list out of range", GUID_SOLDIER, HANDLE_LIST_COUNT, CREATE_VALID | CREATE_HAS_POSITION, 100.0f,
         "no valid hl, ignoring create handle\n"},
        {"x at the map edge", GUID_SOLDIER, 0, CREATE_VALID | CREATE_HAS_POSITION, kTestMapSize * kTestTile * 1.0f,
         "Konnte Handle nicht erstellen: init.Pos.x ung\xfc" "ltig (8192.000000)\n"},
        {"a tower that does not exist", GUID_SOLDIER, 0, CREATE_VALID | CREATE_HAS_POSITION | CREATE_TOWER, 100.0f,
         "Konnte Handle nicht erstellen: Turm 0 existiert nicht\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CreateHandleRequest request;
        request.flags = c.flags;
        request.guid = c.guid;
        request.handleList = c.list;
        request.position = Vector3(c.x, 0.0f, 100.0f);
        EXPECT_EQ(world.hm().CreateHandle(request, ""), nullptr);
        if (c.log)
            EXPECT_EQ(log.Texts(), std::vector<std::string>{c.log});
        else
            EXPECT_TRUE(log.Texts().empty());
    }
    // No refused request may leave an object behind in the registry.
    EXPECT_EQ(world.hm().Registry().GetCount(-1), 0);

    // A list chosen by the caller outside the players and the neutral list becomes player 1's.
    LogCapture log;
    CreateHandleRequest request;
    request.flags = CREATE_VALID | CREATE_HAS_POSITION | CREATE_LIST_CHOSEN;
    request.guid = GUID_SOLDIER;
    request.handleList = HANDLE_LIST_TREES;
    // The zero corner is a valid position, in contrast to the far edge refused above.
    request.position = Vector3(0.0f, 0.0f, 0.0f);
    CHandle* handle = world.hm().CreateHandle(request, "");
    ASSERT_NE(handle, nullptr);
    // Player 1 of the log line is list 0. The flag CREATE_LIST_CHOSEN makes the difference: the
    // wrong list is corrected here, while the row above with a list out of range is refused.
    EXPECT_EQ(handle->GetHandleList(), 0);
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"no valid hl, correct hl to player1\n"});
    // Slot 0 of list 0 never gets the HID 0.
    EXPECT_NE(handle->GetHID(), HID_NONE);
    EXPECT_EQ(world.hm().GetHandle(HID_NONE, false), nullptr);
    EXPECT_EQ(world.hm().GetHandle(HID_INVALID, false), nullptr);
}

TEST(DemoObjects, RecordDefaults)
{
    ObjectTestWorld world;
    CHandle* soldier = world.Create(GUID_SOLDIER, kDemoPlayer);
    // Directions are degrees times 4096. An object created without a rotation looks to -90.
    EXPECT_EQ(soldier->GetDirection(), -90 * 4096);
    CreateHandleRequest request;
    request.flags = CREATE_VALID | CREATE_HAS_POSITION | CREATE_HAS_YROT;
    request.guid = GUID_SOLDIER;
    request.position = Vector3(10.0f, 0.0f, 10.0f);
    // A quarter turn in radians. It moves the default of -90 degrees to about 0, which the check
    // below allows to miss by less than 40, roughly a hundredth of a degree.
    request.yRot = 1.5707963f;
    CHandle* turned = world.hm().CreateHandle(request, "");
    ASSERT_NE(turned, nullptr);
    EXPECT_LT(std::abs(turned->GetDirection()), 4096 / 100);

    // Clearing a bit that is not set must leave the flag alone, setting a new one must raise it.
    HandleProbe(*soldier).m_Changed = false;
    soldier->SetStatus(STATUS_MOVE, false);
    EXPECT_FALSE(HandleProbe(*soldier).m_Changed);
    EXPECT_EQ(soldier->SetStatus(STATUS_MOVE, true), 0u);
    EXPECT_TRUE(HandleProbe(*soldier).m_Changed);
    // One of the bits asked for is enough: STATUS_DIED was not set here.
    EXPECT_TRUE(soldier->HasStatus(STATUS_MOVE | STATUS_DIED));

    soldier->SetLoad(7, 1);
    int32_t amount = 0, kind = 0;
    soldier->GetLoad(amount, kind);
    EXPECT_EQ(amount, 7);
    EXPECT_EQ(kind, 1);

    // A rider whose mount is gone loses the link bit in its next tick.
    soldier->SetStatus(STATUS_ISMOUNTED, true);
    // The turned soldier was created last, and the HID after its own belongs to no object, so the
    // link leads nowhere.
    soldier->SetLinkedHID(turned->GetHID() + 1);
    soldier->DoGameTick(100);
    EXPECT_FALSE(soldier->HasStatus(STATUS_ISMOUNTED));
}
