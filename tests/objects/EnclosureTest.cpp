// A fort of the level file: the ring of wall pieces round its rectangle, corners and sides in
// the order of the ring with their turns, the first corner the master of the others, and the
// level objects the ring already stands for.
#include "objects/ObjectTestWorld.h"

#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MessageIds.h"
#include "world/Enclosure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace enclosure_test {
constexpr int32_t kEnclosureOwner = 2;
constexpr float kPi = 3.14159265358979f;

struct Piece {
    int32_t column, row;
    float turns; // quarter turns
};

// Turns the position of each piece into its cell and its angle from radians into quarter turns. A
// HID without an object is skipped, so a missing piece shows as a wrong ring size in the test.
std::vector<Piece> PiecesOf(CHandleManager& hm, const CEnclosure& fort)
{
    std::vector<Piece> pieces;
    for (HID hid : fort.GetPieces()) {
        const CHandle* h = hm.GetHandle(hid, false);
        if (!h)
            continue;
        pieces.push_back({static_cast<int32_t>(h->GetPosition().x) / kTestTile,
                          static_cast<int32_t>(h->GetPosition().z) / kTestTile, h->GetYRot() / (kPi / 2)});
    }
    return pieces;
}
} // namespace enclosure_test

using namespace enclosure_test;

TEST(Enclosure, TheRingRunsRoundTheRectangleCornerBySide)
{
    // The rectangle is left, top, right, bottom, with both ends included: {4, 6, 6, 8} covers
    // columns 4 to 6 and rows 6 to 8.
    struct Case {
        const char* name;
        SArea rect;
        std::vector<Piece> ring;
    };
    // The turns grow along the ring and are not wrapped at 4. A side piece has the turn of the
    // corner its edge runs to, so the piece at (5, 6) has 2 like the corner (6, 6), and the last
    // edge, back to the first corner, reaches 5.
    const Case cases[] = {
        {"three by three: the corners and one side piece an edge",
         {4, 6, 6, 8},
         {{4, 6, 1}, {5, 6, 2}, {6, 6, 2}, {6, 7, 3}, {6, 8, 3}, {5, 8, 4}, {4, 8, 4}, {4, 7, 5}}},
        {"two by two: the corners only", {10, 10, 11, 11}, {{10, 10, 1}, {11, 10, 2}, {11, 11, 3}, {10, 11, 4}}},
        {"four wide, two high: no side pieces down the edges",
         {1, 2, 4, 3},
         {{1, 2, 1}, {2, 2, 2}, {3, 2, 2}, {4, 2, 2}, {4, 3, 3}, {3, 3, 4}, {2, 3, 4}, {1, 3, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each row, so no ring stands in the way of the next.
        ObjectTestWorld world;
        ASSERT_TRUE(world.ready);
        CEnclosure fort(c.rect, kEnclosureOwner, 0, world.hm());
        ASSERT_TRUE(fort.Build());
        const std::vector<Piece> ring = PiecesOf(world.hm(), fort);
        // Stops the test here on a wrong size, since the loop indexes both lists together.
        ASSERT_EQ(ring.size(), c.ring.size());
        for (size_t i = 0; i < ring.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(ring[i].column, c.ring[i].column);
            EXPECT_EQ(ring[i].row, c.ring[i].row);
            EXPECT_NEAR(ring[i].turns, c.ring[i].turns, 1e-5f);
        }
        for (HID hid : fort.GetPieces()) {
            const CHandle* piece = world.hm().GetHandle(hid, false);
            // The corners of a built ring have the side type as well.
            EXPECT_EQ(piece->GetTypeGUID(), ENCLOSURE_SIDE_GUID);
            EXPECT_EQ(piece->GetHandleList(), kEnclosureOwner);
        }
        // Every piece but the first answers the first as its master.
        const HID master = fort.GetPieces().front();
        for (HID hid : fort.GetPieces()) {
            // The answer is written into parameter 0 of the same block. The loop includes the
            // first piece, which has to name itself.
            CMessageBlock ask(PMSG_BUILDING_GETMASTER, {0});
            world.hm().GetHandle(hid, false)->SendMessage(ask);
            EXPECT_EQ(ask.Param(0), master);
        }
    }
}

TEST(Enclosure, APieceOutsideTheMapStopsTheRing)
{
    ObjectTestWorld world;
    ASSERT_TRUE(world.ready);
    // The ring's right edge lies beyond the map's last column.
    CEnclosure fort({kTestMapSize - 3, 5, kTestMapSize, 7}, kEnclosureOwner, 0, world.hm());
    // Columns kTestMapSize - 3 to kTestMapSize - 1 exist, the corner at kTestMapSize does not.
    // Build gives up there and does not take back the three pieces already made.
    EXPECT_FALSE(fort.Build());
    // The corner and the side pieces up to the map's edge stand.
    EXPECT_EQ(fort.GetPieces().size(), 3u);
}

TEST(Enclosure, TheLevelsObjectsOfTheRingAreNotMadeAgain)
{
    ObjectTestWorld world;
    // The fort is not built: Contains needs no standing pieces, just the rectangle and the owner.
    CEnclosure fort({4, 6, 8, 9}, kEnclosureOwner, 0, world.hm());
    auto request = [](GUID guid, int32_t player, float x, float z) {
        CreateHandleRequest r;
        r.flags = CREATE_VALID | CREATE_HAS_POSITION | CREATE_LIST_CHOSEN;
        r.guid = guid;
        r.handleList = player;
        r.position = Vector3(x, 0.0f, z);
        return r;
    };
    const float t = static_cast<float>(kTestTile);
    struct Case {
        const char* name;
        CreateHandleRequest record;
        bool claimed;
    };
    // Both piece types are claimed, and the last cell counts to its far edge: 8.9 and 9.9 still
    // lie in column 8 and row 9. Row 5.9 is cell 5, one above the ring. The house lies within the
    // rectangle and is refused for its type.
    const Case cases[] = {
        {"a piece inside", request(ENCLOSURE_CORNER_GUID, kEnclosureOwner, 4.5f * t, 6.5f * t), true},
        {"a piece on the last cell", request(ENCLOSURE_SIDE_GUID, kEnclosureOwner, 8.9f * t, 9.9f * t), true},
        {"a piece of another player", request(ENCLOSURE_CORNER_GUID, kEnclosureOwner + 1, 4.5f * t, 6.5f * t), false},
        {"another object inside", request(GUID_HOUSE, kEnclosureOwner, 5.5f * t, 7.5f * t), false},
        {"a piece beside the ring", request(ENCLOSURE_SIDE_GUID, kEnclosureOwner, 9.5f * t, 6.5f * t), false},
        {"a piece above the ring", request(ENCLOSURE_SIDE_GUID, kEnclosureOwner, 4.5f * t, 5.9f * t), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fort.Contains(c.record), c.claimed);
    }
}
