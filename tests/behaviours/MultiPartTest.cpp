// An object moved as a chain: the head makes its trailing part a step after it appears, widens
// its own radii by the part's, and sends it every step where it now stands; the part goes there,
// turned about its centre of rotation but never more than a quarter turn from the head.
#include "objects/ObjectTestWorld.h"

#include "behaviours/combat/PropertyMultiHead.h"
#include "behaviours/walls/PropertyMultiPart.h"
#include "objects/HandleManager.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"

#include <gtest/gtest.h>

#include <cmath>

namespace multipart_test {

// Builds a two-object chain in a small world and drives it by messages, moves and ticks.
// ChainWorld's constructor creates the head and runs three ticks, so each test starts with the
// part already made and linked. The tests then look at the pair through the head's linked HID, ask
// the part's behaviour for directions, or save both behaviours and load them into a second world.
// The numbers here repeat those in the type text below and must change together with it.
constexpr GUID kHead = 1800, kPart = 1801;
constexpr int32_t kOwner = 0;
constexpr Fixed kPartRadius = 2048, kCentreOffset = 4096;
// One degree in fixed point; it serves both as a factor (30 * kDeg is 30 degrees) and as the
// tolerance of the direction check.
constexpr Fixed kDeg = 4096;
constexpr double kPi = 3.14159265358979323846;

// Cells and degrees share the scale of 4096: 20.5 becomes 83968 and 45 degrees becomes 184320.
Fixed Cells(double v) { return static_cast<Fixed>(v * 4096.0); }

std::string TypesText()
{
    // The head names its part by type number 1801; the part's 2048 and 4096 come back as
    // kPartRadius and kCentreOffset.
    return ReadDemoFile("data/gifcon/property.ini") +
           "\nGUID 1800\nNAME Gespann\nVALUEID 100 0 0 196608\nPROPID 11\nVALUEID 120001 0 0 1801\n"
           "\nGUID 1801\nNAME Anhaenger\nVALUEID 100 0 0 196608\nPROPID 51\nVALUEID 520002 0 0 2048\n"
           "VALUEID 520006 0 0 4096\n";
}

struct ChainWorld : ObjectTestWorld {
    ChainWorld() : ObjectTestWorld(TypesText())
    {
        SetDefaults(kHead, {{14, 100}});
        SetDefaults(kPart, {{14, 100}});
        head = Create(kHead, kOwner, 20, 20, CREATE_COUNTS_FOR_PLAYER);
        // The radii are read before the first tick, while the part has not yet widened them. A
        // constructor cannot use ASSERT, so a missing head is left for the tests to report.
        if (head) {
            radius = head->GetColRadius();
            warnRadius = head->GetColWarnRadius();
        }
        // The timer of 100 ms fires in the third step.
        for (int32_t i = 0; i < 3; ++i)
            TickCycle(100);
    }
    CPropertyMultiHead& Head() { return *static_cast<CPropertyMultiHead*>(head->GetProperty(PROPERTY_MULTI_HEAD)); }
    // Looked up by HID on each call, so after a remove and a new create it gives the new part.
    CHandle* Part() { return hm().GetHandle(Head().GetLinkedHID(), false); }
    static CPropertyMultiPart& PartOf(CHandle* h) { return *static_cast<CPropertyMultiPart*>(h->GetProperty(PROPERTY_MULTI_PART)); }
    // Takes all three arguments in fixed point, keeps the head's height and runs one tick, in
    // which the part is told the new place.
    void MoveHead(Fixed x, Fixed z, Fixed degrees)
    {
        head->SetPosition(CPoint3D(CPoint2D(x, z), head->GetPos().m_y), true, false);
        head->SetDirection(degrees);
        TickCycle(100);
    }
    CHandle* head = nullptr;
    Fixed radius = 0, warnRadius = 0;
};

TEST(MultiPart, TheHeadMakesItsPartSoonAfterItAppears)
{
    ChainWorld w;
    ASSERT_TRUE(w.head);
    CHandle* part = w.Part();
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetTypeGUID(), kPart);
    EXPECT_EQ(part->GetHandleList(), kOwner);
    EXPECT_FALSE(part->GetSelectable());
    EXPECT_EQ(part->GetColRadius(), kPartRadius);
    EXPECT_EQ(w.head->GetColRadius(), w.radius + kPartRadius) << "the head's radius grows by the part's";
    EXPECT_EQ(w.head->GetColWarnRadius(), w.warnRadius + 2 * kPartRadius);
    EXPECT_EQ(part->SendMessage(CMessageBlock(PMSG_MULTIPART_GET_HEAD, {})), w.head->GetHID());
    EXPECT_EQ(w.head->SendMessage(CMessageBlock(PMSG_MULTIHEAD_GET_LINKED, {})), part->GetHID());
    EXPECT_EQ(part->GetPosX(), w.head->GetPosX()) << "first put where the head stands";
    EXPECT_EQ(w.head->SendMessage(CMessageBlock(PMSG_MULTIHEAD_CREATE, {})), 1);
    EXPECT_EQ(w.Head().GetLinkedHID(), part->GetHID()) << "a second create makes no second part";

    // The part is deleted with the next tick: only its HID is asked for afterwards.
    const HID partHid = part->GetHID();
    EXPECT_EQ(w.head->SendMessage(CMessageBlock(PMSG_MULTIHEAD_REMOVE, {})), 1);
    // The link is cleared at once, while the object itself stays until the tick.
    EXPECT_EQ(w.Head().GetLinkedHID(), -1);
    w.TickCycle(100);
    EXPECT_EQ(w.hm().GetHandle(partHid, false), nullptr) << "removed";
    EXPECT_EQ(w.head->SendMessage(CMessageBlock(PMSG_MULTIHEAD_CREATE, {})), 1);
    EXPECT_NE(w.Part(), nullptr) << "made anew on demand";
}

TEST(MultiPart, ThePartFollowsTheHeadWithinAQuarterTurn)
{
    // The part appears at (20.5, 20.5) facing as the head does (-90 degrees), so that it turns
    // about (20.5, 21.5), one cell behind it.
    struct Row {
        const char* name;
        double x, z, direction;
        // Degrees from the centre (20.5, 21.5) to the target, held within 90 of the head's
        // direction. First row: 2 east and -1 in z give about -26.6. Third row: -2 and -1 give
        // about -153.4, which is held at -90.
        double expected;
    } rows[] = {
        {"ahead to the east", 22.5, 20.5, 0, std::atan2(-1.0, 2.0) * 180.0 / kPi},
        {"a turn within a quarter of the head's", 20.5, 23.5, 45, 90},
        {"back past the right hand: held at a quarter turn", 18.5, 20.5, 0, -90},
        {"back past the left hand: held at a quarter turn", 18.5, 22.5, 0, 90},
    };
    for (const Row& row : rows) {
        // A new chain for each row, because a follow moves the centre that the next direction
        // would start from.
        ChainWorld w;
        ASSERT_TRUE(w.head && w.Part()) << row.name;
        CHandle* part = w.Part();
        const CDirectedPoint2D target(CPoint2D(Cells(row.x), Cells(row.z)), Cells(row.direction));
        // Asked before the message is sent, while the centre is still the old one; the follow must
        // then store the same direction.
        const Fixed c = ChainWorld::PartOf(part).FollowDirection(target);
        EXPECT_NEAR(c, Cells(row.expected), kDeg) << row.name;
        part->SendMessage(CMessageBlock(PMSG_MULTIPART_FOLLOW, {target.m_x, target.m_z, target.m_diroriented}));
        EXPECT_EQ(part->GetPosX(), target.m_x) << row.name;
        EXPECT_EQ(part->GetPosZ(), target.m_z) << row.name;
        const CDirectedPoint2D& centre = ChainWorld::PartOf(part).GetCentreOfRotation();
        EXPECT_EQ(centre.m_diroriented, c) << row.name;
        // The 64 allows for rounding, a sixty-fourth of a cell.
        EXPECT_NEAR(PointDistance(centre, target), kCentreOffset, 64) << row.name << ": the centre one offset behind";
    }

    // Each step of the head reaches the part.
    ChainWorld w;
    ASSERT_TRUE(w.head && w.Part());
    // The target is the middle of cell (23, 20), 2048 being half a cell.
    w.MoveHead(IntToFixed(23) + 2048, IntToFixed(20) + 2048, 0);
    EXPECT_EQ(w.Part()->GetPosX(), IntToFixed(23) + 2048);
    EXPECT_EQ(w.Part()->GetPosZ(), IntToFixed(20) + 2048);
}

TEST(MultiPart, AChainSavedAndLoadedKeepsItsLinks)
{
    ChainWorld a;
    ASSERT_TRUE(a.head && a.Part());
    // Moving the first chain gives its part a place and a turn that the new chain in the second
    // world does not have, so the comparison depends on the load.
    a.MoveHead(IntToFixed(22), IntToFixed(21), 30 * kDeg);
    const std::string head = SaveObject(a.Head());
    const std::string part = SaveObject(ChainWorld::PartOf(a.Part()));
    ChainWorld b;
    ASSERT_TRUE(b.head && b.Part());
    ASSERT_TRUE(LoadObject(head, b.Head()));
    ASSERT_TRUE(LoadObject(part, ChainWorld::PartOf(b.Part())));
    EXPECT_EQ(SaveObject(b.Head()), head);
    EXPECT_EQ(SaveObject(ChainWorld::PartOf(b.Part())), part);
}

} // namespace multipart_test
