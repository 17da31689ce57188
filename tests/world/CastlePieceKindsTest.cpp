// The castle's connection table: which sides of a piece join a wall, turned with the piece, and
// the orientations' codes, turns and angles.
#include "world/CastlePieceKinds.h"

#include <gtest/gtest.h>

#include <array>

// A clockwise turn moves each connection from left to up to right to down. An unturned corner
// joins left and down, so one turn gives left and up, and one turn back gives right and down.
TEST(CastlePieceKinds, TurnedPiecesConnectOnTurnedSides)
{
    struct Case {
        const char* name;
        uint32_t kind;
        // Negative turns go anticlockwise.
        int32_t turns;
        std::array<int32_t, 4> sides; // left, up, right, down
    };
    const Case cases[] = {
        {"a wall unturned", 1, 0, {2, 0, 2, 0}},
        {"a wall turned twice is the same wall", 1, 2, {2, 0, 2, 0}},
        {"a wall turned once runs up and down", 1, 1, {0, 2, 0, 2}},
        {"a corner turned once joins left and up", 2, 1, {2, 2, 0, 0}},
        {"a corner turned back once joins right and down", 2, -1, {0, 0, 2, 2}},
        {"a T turned back once leaves left open", 64, -1, {0, 2, 2, 2}},
        {"a diagonal-on-diagonal slope turned three times", 16, 3, {0, 0, 1, 1}},
        {"a crossing whichever way", 128, -3, {2, 2, 2, 2}},
        {"a gatehouse like a wall", 256, 0, {2, 0, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t index = PieceKindIndex(c.kind);
        ASSERT_GE(index, 0);
        for (int32_t side = 0; side < CASTLE_SIDES; ++side)
            EXPECT_EQ(SideConnection(index, OrientationFromTurns(c.turns), side), c.sides[side]) << CastleSideName(side);
    }
    // An index or side outside the table yields no connection, so the -1 that PieceKindIndex
    // returns for a bad kind can be passed on.
    EXPECT_EQ(SideConnection(-1, 0, 0), CONNECT_NONE);
    EXPECT_EQ(SideConnection(0, 0, 4), CONNECT_NONE);
}

TEST(CastlePieceKinds, KindsOrientationsAndDirections)
{
    // The index is the bit number, 256 being 1 << 8. Values with no kind bit or several have no
    // index.
    EXPECT_EQ(PieceKindIndex(256), 8);
    EXPECT_EQ(PieceKindIndex(3), -1);
    EXPECT_EQ(PieceKindIndex(0), -1);
    EXPECT_STREQ(PieceKindName(1), "90\xB0 Ecke");
    EXPECT_STREQ(TowerTypeName(1), "Gross");
    // Clockwise turns have negative angles. Turns 0 to 3 use bits 16 to 19 and turns back follow
    // from bit 20, so two back is bit 21. An angle off the quarters gives code 0, which reads as
    // unturned.
    struct Case {
        const char* name;
        float angle;
        uint32_t code;
        int32_t turns;
    };
    const Case cases[] = {
        {"unturned", 0.0f, 1u << 16, 0},
        {"a quarter turn clockwise", -1.57079632679f, 1u << 17, 1},
        {"half a turn back", 3.14159265359f, 1u << 21, -2},
        {"three quarters back", 4.71238898038f, 1u << 22, -3},
        {"no quarter turn", 0.5f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OrientationFromAngle(c.angle), c.code);
        EXPECT_EQ(OrientationTurns(c.code), c.turns);
    }
    // Turns beyond three are no orientation: they come out unturned.
    EXPECT_EQ(OrientationFromTurns(4), 1u << 16);
    EXPECT_EQ(OrientationTurns(8), 0);
    EXPECT_FLOAT_EQ(OrientationAngle(OrientationFromTurns(-1)), 1.57079632679f);

    EXPECT_EQ(SideTowards(5, 5, 5, 6), 2);
    // For a diagonal step the column decides: one column to the left gives left, although the row
    // changes too.
    EXPECT_EQ(SideTowards(5, 5, 4, 4), 0);
    EXPECT_EQ(SideTowards(5, 5, 4, 5), 1);
    EXPECT_EQ(SideTowards(5, 5, 6, 5), 3);
    // The same cell also gives 0, so the result alone does not tell it from left.
    EXPECT_EQ(SideTowards(5, 5, 5, 5), 0);
    EXPECT_EQ(OppositeSide(3), 1);
}
