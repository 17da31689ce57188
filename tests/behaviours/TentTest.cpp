// A tent packed onto a travois and set up again elsewhere: the travois carries it, the two
// transitions take 2.5 s, a taken or lonely place is
// refused with the tent still on the travois, and a travois that goes to the neutral list takes
// its tent out of the game.
#include "objects/ObjectTestWorld.h"

#include "behaviours/locomotion/PropertyTent.h"
#include "behaviours/locomotion/PropertyTransportTent.h"
#include "engine/models/ModelGeometry.h"
#include "objects/CreateHandleRequest.h"
#include "objects/HandleManager.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>


namespace tent_test {

// Drives the two linked behaviours of a tent and its travois with messages and checks what each
// side holds afterwards. A pack message to the tent creates the travois and starts the transition;
// an unpack message to the travois moves the tent, and the travois lets go of it. Each side names
// the other by HID, so the tests follow the link from both ends. Time passes where a test runs
// tick cycles, so a transition must be ticked through before its end can be checked.
constexpr GUID kTent = 1600;
constexpr GUID kTravois = 1601;
constexpr int32_t kOwner = 0;

// Adds the two types to the demo's own property text. The 430001 line of the tent ends in 1601,
// the GUID of the travois type that packing creates, so it has to stay in step with kTravois.
std::string TypesText()
{
    return ReadDemoFile("data/gifcon/property.ini") +
           "\nGUID 1600\nNAME Zelt\nVALUEID 100 0 0 2621440\nPROPID 3\nPROPID 42\nVALUEID 430001 0 0 1601\n"
           "\nGUID 1601\nNAME Travois\nVALUEID 100 0 0 196608\nPROPID 35\nVALUEID 360001 0 0 0\n";
}

// Converts cells to fixed point at 4096 to a cell. A half names the middle of a cell: Cells(24.5)
// is 100352, which lies in cell 24.
Fixed Cells(double v) { return static_cast<Fixed>(v * 4096.0); }

// A finished house at (20, 20) keeps the places around it near enough to build on; the tent
// covers two by two cells.
struct TentWorld : ObjectTestWorld {
    TentWorld() : ObjectTestWorld(TypesText())
    {
        SetDefaults(GUID_HOUSE, {{13, 300}, {14, 800}});
        SetDefaults(kTent, {{14, 200}});
        SetDefaults(kTravois, {{14, 100}});
        const float tile = static_cast<float>(kTestTile);
        // Corners 0 and 7 are opposite ends of the box. From -tile to +tile on x and z it is two
        // tiles wide each way, which gives the tent its two by two cells.
        geometry.m_Bounds.m_Corners[0] = Vector3(-tile, 0.0f, -tile);
        geometry.m_Bounds.m_Corners[7] = Vector3(tile, 40.0f, tile);
        house = Create(GUID_HOUSE, kOwner, 20, 20, CREATE_COUNTS_FOR_PLAYER);
        tent = Create(kTent, kOwner, 24, 20, CREATE_COUNTS_FOR_PLAYER);
        // A constructor cannot use the ASSERT macros, so a failed creation is passed over here and
        // left for the tests to notice.
        if (tent)
            tent->SetGeometry(&geometry);
    }
    // The geometry is a member of this struct and is destroyed before the base class with its
    // handle manager. The tent is therefore made to drop its pointer first, and it is looked up by
    // HID because it may already have left the game.
    ~TentWorld()
    {
        if (CHandle* still = hm().GetHandle(tentHid(), false))
            still->SetGeometry(nullptr);
    }
    // Gives HID_INVALID without a tent, so the destructor can call it even when creation failed or
    // a test has cleared the pointer.
    HID tentHid() const { return tent ? tent->GetHID() : HID_INVALID; }
    // The cast is unchecked: it needs a living tent whose type has the tent behaviour.
    CPropertyTent& Tent() { return *static_cast<CPropertyTent*>(tent->GetProperty(PROPERTY_TENT)); }
    // Looks the travois up anew on each call, so a test sees the present link and not a kept
    // pointer.
    CHandle* Travois() { return hm().GetHandle(Tent().GetTravoisHID(), true); }
    // Game time in tick cycles of 100 ms.
    void Run(int32_t ms)
    {
        // Runs whole cycles and so rounds up: Run(2700) makes 27 of them, and Run(250) would make
        // 3.
        for (int32_t t = 0; t < ms; t += 100)
            TickCycle(100);
    }
    int32_t CountOf(GUID guid)
    {
        int32_t n = 0;
        // Walks the slots of the one owner. Empty slots are skipped, and an object that has died
        // but still sits in its slot is not counted.
        for (int32_t slot = 0; slot < hm().Registry().GetCapacity(kOwner); ++slot)
            if (CHandle* h = hm().Registry().InSlot(kOwner, slot))
                n += h->GetTypeGUID() == guid && !h->HasStatus(STATUS_DIED);
        return n;
    }
    // Packs the tent and waits until the travois holds it.
    CHandle* PackedOnTravois()
    {
        tent->SendMessage(CMessageBlock(PMSG_TENT_PACK, {}));
        // The 200 ms beyond the transition are two spare cycles, so the packing has surely ended
        // when the travois is returned.
        Run(CPropertyTent::kTransitionMs + 200);
        return Travois();
    }

    ModelGeometry geometry;
    CHandle* house = nullptr;
    CHandle* tent = nullptr;
};

TEST(Tent, PackedOntoATravoisAndSetUpAgainWhereTheTravoisWasSent)
{
    TentWorld world;
    ASSERT_TRUE(world.ready);
    ASSERT_TRUE(world.house && world.tent);
    LogCapture log;
    EXPECT_EQ(world.tent->SendMessage(CMessageBlock(PMSG_TENT_PACK, {})), 0);
    EXPECT_EQ(world.Tent().GetTentStatus(), CPropertyTent::TENT_PACKING);
    EXPECT_EQ(world.tent->GetShowStatusWord(), CPropertyTent::kShowProgress) << "the progress is shown meanwhile";
    // The travois exists as soon as packing starts, not when it ends.
    CHandle* travois = world.Travois();
    ASSERT_NE(travois, nullptr) << log.All();
    EXPECT_EQ(travois->GetTypeGUID(), kTravois);
    EXPECT_EQ(travois->GetHandleList(), kOwner);
    EXPECT_EQ(travois->SendMessage(CMessageBlock(PMSG_TRANSPORTTENT_GET_TENT, {})), world.tentHid());
    // (0x10: the travois has no hit points to count.)
    EXPECT_TRUE(travois->CheckMatchBits(CPropertyTransportTent::kCarriesTent, 0x10, false));
    EXPECT_EQ(world.tent->SendMessage(CMessageBlock(PMSG_TENT_PACK, {})), 0);
    EXPECT_EQ(world.CountOf(kTravois), 1) << "packing again meanwhile makes no second travois";

    // 1200 of 2500 ms is 48 % of the way, so the progress has fallen from 1 to about 0.52. The
    // next 1400 ms bring the total to 2600, just past the end.
    world.Run(1200);
    EXPECT_NEAR(world.tent->GetBuildProgress(), 0.5f, 0.1f) << "half packed";
    world.Run(1400);
    EXPECT_EQ(world.Tent().GetTentStatus(), CPropertyTent::TENT_IDLE);
    EXPECT_LE(world.tent->GetBuildProgress(), 0.05f);

    // The walk's success message: set the tent up two cells south of where it stood.
    EXPECT_EQ(travois->SendMessage(CMessageBlock(PMSG_TRANSPORTTENT_UNPACK, {Cells(24.5), Cells(23.5)})), 0);
    EXPECT_EQ(world.Tent().GetTentStatus(), CPropertyTent::TENT_UNPACKING);
    EXPECT_EQ(world.tent->GetPosX(), Cells(24.5));
    EXPECT_EQ(world.tent->GetPosZ(), Cells(23.5));
    EXPECT_TRUE(world.hm().Costs().GetBuildingGridCell(24, 23)) << "its cells are taken at once";
    // The link is cut when unpacking starts: the travois answers 0 and can no longer be selected,
    // while its removal is checked after the transition.
    EXPECT_EQ(travois->SendMessage(CMessageBlock(PMSG_TRANSPORTTENT_GET_TENT, {})), 0);
    EXPECT_FALSE(travois->GetSelectable());

    world.Run(CPropertyTent::kTransitionMs + 200);
    EXPECT_EQ(world.Tent().GetTentStatus(), CPropertyTent::TENT_IDLE);
    EXPECT_GE(world.tent->GetBuildProgress(), 0.95f);
    EXPECT_EQ(world.CountOf(kTravois), 0) << "the travois is gone";
    EXPECT_NE(world.tent->GetShowStatusWord(), CPropertyTent::kShowProgress);
}

TEST(Tent, ATakenOrLonelyPlaceIsRefusedAndTheTravoisKeepsTheTent)
{
    struct Case {
        const char* name;
        double x, z;
    };
    const Case cases[] = {
        {"on the house's cells", 20.5, 20.5},
        {"far from every building", 50.5, 50.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each case, so that one refusal cannot influence the next.
        TentWorld world;
        ASSERT_TRUE(world.ready);
        // Marks the house's cell as taken by hand, so the first case does not depend on the house
        // having entered itself in the grid.
        world.hm().Costs().SetBuildingGridCell(20, 20, true, false);
        CHandle* travois = world.PackedOnTravois();
        ASSERT_NE(travois, nullptr);
        // Starts after the packing, so the text looked for can only come from the refused
        // unpacking.
        LogCapture log;
        EXPECT_EQ(travois->SendMessage(CMessageBlock(PMSG_TRANSPORTTENT_UNPACK, {Cells(c.x), Cells(c.z)})), -1);
        EXPECT_TRUE(log.Contains("Geht nicht mehr, ist bebaut!")) << log.All();
        EXPECT_EQ(travois->SendMessage(CMessageBlock(PMSG_TRANSPORTTENT_GET_TENT, {})), world.tentHid());
        EXPECT_TRUE(travois->GetSelectable());
        EXPECT_EQ(world.Tent().GetTentStatus(), CPropertyTent::TENT_IDLE);
    }
}

TEST(Tent, AnUnpackNamingAnotherTravoisIsRefused)
{
    TentWorld world;
    ASSERT_TRUE(world.ready);
    CHandle* travois = world.PackedOnTravois();
    ASSERT_NE(travois, nullptr);
    CHandle* other = world.Create(GUID_WORKER, kOwner, 26, 26);
    // The place is the one the first test sets up on successfully, so the refusal comes from the
    // HID, which is not that of the tent's own travois.
    EXPECT_EQ(world.tent->SendMessage(CMessageBlock(PMSG_TENT_UNPACK, {other->GetHID(), Cells(24.5), Cells(23.5)})), -1);
    EXPECT_EQ(world.Tent().GetTentStatus(), CPropertyTent::TENT_IDLE);
}

TEST(Tent, ATravoisGoingToTheNeutralListTakesItsTentOutOfTheGame)
{
    TentWorld world;
    ASSERT_TRUE(world.ready);
    CHandle* travois = world.PackedOnTravois();
    ASSERT_NE(travois, nullptr);
    auto* carrier = static_cast<CPropertyTransportTent*>(travois->GetProperty(PROPERTY_TRANSPORT_TENT));
    // Kept in a variable because tentHid() reads through the tent pointer, which must not be used
    // once the tent has been removed.
    const HID tent = world.tentHid();
    // Calls the hook directly with made-up new HIDs; the list in the new HID decides whether the
    // tent is kept.
    carrier->OnOwnerChange(travois->GetHID(), MakeHID(0, kOwner, 1));
    EXPECT_EQ(carrier->GetTentHID(), tent) << "a player's list keeps it";
    carrier->OnOwnerChange(travois->GetHID(), MakeHID(0, HANDLE_LIST_NEUTRAL, 1));
    EXPECT_EQ(carrier->GetTentHID(), 0);
    // The link is cleared at once, but the tent itself is looked up after a further tick cycle.
    world.TickCycle();
    EXPECT_EQ(world.hm().GetHandle(tent, true), nullptr);
    // Without this the destructor would ask a removed object for its HID.
    world.tent = nullptr;
}

TEST(Tent, BothBehavioursKeepTheirMembersInTheSavegame)
{
    TentWorld world;
    ASSERT_TRUE(world.ready);
    world.tent->SendMessage(CMessageBlock(PMSG_TENT_PACK, {}));
    // Stops 1000 ms into the 2500, so the saved status is a transition under way and not the idle
    // state.
    world.Run(1000);
    CHandle* travois = world.Travois();
    ASSERT_NE(travois, nullptr);

    CPropertyTent copy(world.tent);
    ASSERT_TRUE(LoadObject(SaveObject(world.Tent()), copy));
    EXPECT_EQ(copy.GetTentStatus(), CPropertyTent::TENT_PACKING);
    EXPECT_EQ(copy.GetTravoisHID(), travois->GetHID());
    // Comparing the two saved forms also covers saved members that have no getter here.
    EXPECT_EQ(SaveObject(copy), SaveObject(world.Tent()));

    auto& carrier = *static_cast<CPropertyTransportTent*>(travois->GetProperty(PROPERTY_TRANSPORT_TENT));
    CPropertyTransportTent carried(travois);
    ASSERT_TRUE(LoadObject(SaveObject(carrier), carried));
    EXPECT_EQ(carried.GetTentHID(), world.tentHid());
    EXPECT_TRUE(copy.CheckLoaded(world.hm()));
    EXPECT_TRUE(carried.CheckLoaded(world.hm()));

    // A savegame whose tent names a tree as its travois, or whose travois names itself as its
    // tent, names what no game makes (the state set here as a load would leave it).
    CHandle* tree = world.Create(GUID_TREE, HANDLE_LIST_TREES, 30, 30);
    ASSERT_NE(tree, nullptr);
    CPropertyTent wrongTent(world.tent);
    CMessageBlock unpack(PMSG_TENT_UNPACK, {tree->GetHID(), 0, 0});
    // The answer is ignored: what matters is that the tree's HID has been stored, which the next
    // line makes sure of before CheckLoaded is tried.
    wrongTent.HandleMessage(unpack);
    ASSERT_EQ(wrongTent.GetTravoisHID(), tree->GetHID());
    CPropertyTransportTent wrongCarrier(travois);
    CMessageBlock itself(PMSG_TRANSPORTTENT_SET_TENT, {travois->GetHID()});
    wrongCarrier.HandleMessage(itself);
    ASSERT_EQ(wrongCarrier.GetTentHID(), travois->GetHID());
    // Capturing from here on shows that each refusal names the member that is wrong.
    LogCapture log;
    EXPECT_FALSE(wrongTent.CheckLoaded(world.hm()));
    EXPECT_FALSE(wrongCarrier.CheckLoaded(world.hm()));
    EXPECT_TRUE(log.Contains("m_TravoisHID")) << log.All();
    EXPECT_TRUE(log.Contains("m_TentHID")) << log.All();
}

} // namespace tent_test
