/*
 * Translates between the castle's bit codes, table indices, quarter turns and angles, and works
 * out which sides of a turned piece connect. A code is first looked up to its index, and the index
 * then reads the fixed tables. The side lookup turns the asked side back instead of turning the
 * table, and the search for a piece by its sides runs that same lookup over kinds and orientations
 * until one fits.
 */
#include "world/CastlePieceKinds.h"

#include <cmath>

namespace {
struct KindRow {
    const char* name;
    int32_t sides[CASTLE_SIDES];
};
// The row number is the kind index, so the order must match the kind bits. The T piece's name is
// split because the c would otherwise be read as another digit of the hex escape.
const KindRow kKinds[CASTLE_PIECE_KINDS] = {
    {"Mauer", {2, 0, 2, 0}},
    {"90\xB0 Ecke", {2, 0, 0, 2}},
    {"Schr\xE4ge (gerade auf diagonal)", {2, 0, 0, 1}},
    {"Schr\xE4ge (diagonal auf gerade)", {1, 0, 0, 2}},
    {"Schr\xE4ge (diagonal auf diagonal)", {1, 0, 0, 1}},
    {"Tor", {2, 0, 2, 0}},
    {"T-St\xFC" "ck", {2, 0, 2, 2}},
    {"Kreuzung", {2, 2, 2, 2}},
    {"Torhaus", {2, 0, 2, 0}},
};
const char* const kSideNames[CASTLE_SIDES] = {"Links", "Oben", "Rechts", "Unten"};
const char* const kTowerTypeNames[2] = {"Klein", "Gross"};

constexpr float kHalfPi = 1.57079632679f;
const int32_t kTurns[CASTLE_ORIENTATIONS] = {0, 1, 2, 3, -1, -2, -3};
// Angles run against the turns, one turn being -kHalfPi, and the entries must stay in step with
// kTurns.
const float kAngles[CASTLE_ORIENTATIONS] = {0.0f, -kHalfPi, -2 * kHalfPi, -3 * kHalfPi, kHalfPi, 2 * kHalfPi, 3 * kHalfPi};
} // namespace

int32_t OrientationIndex(uint32_t code)
{
    for (int32_t i = 0; i < CASTLE_ORIENTATIONS; ++i)
        if (code == OrientationCode(i))
            return i;
    return -1;
}

int32_t PieceKindIndex(uint32_t kind)
{
    for (int32_t i = 0; i < CASTLE_PIECE_KINDS; ++i)
        if (kind == PieceKind(i))
            return i;
    return -1;
}

const char* PieceKindName(int32_t index)
{
    return index >= 0 && index < CASTLE_PIECE_KINDS ? kKinds[index].name : "";
}

const char* CastleSideName(int32_t side)
{
    return side >= 0 && side < CASTLE_SIDES ? kSideNames[side] : "";
}

const char* TowerTypeName(int32_t type)
{
    return type == 0 || type == 1 ? kTowerTypeNames[type] : "";
}

uint32_t OrientationCode(int32_t index)
{
    return index >= 0 && index < CASTLE_ORIENTATIONS ? 1u << (16 + index) : 0;
}

int32_t OrientationTurns(uint32_t code)
{
    const int32_t i = OrientationIndex(code);
    return i < 0 ? 0 : kTurns[i];
}

uint32_t OrientationFromTurns(int32_t turns)
{
    for (int32_t i = 0; i < CASTLE_ORIENTATIONS; ++i)
        if (kTurns[i] == turns)
            return OrientationCode(i);
    return OrientationCode(0);
}

float OrientationAngle(uint32_t code)
{
    const int32_t i = OrientationIndex(code);
    return i < 0 ? 0.0f : kAngles[i];
}

uint32_t OrientationFromAngle(float angle)
{
    // Angles are compared as they stand, without wrapping: a full circle matches nothing and gives
    // 0.
    for (int32_t i = 0; i < CASTLE_ORIENTATIONS; ++i)
        if (std::fabs(kAngles[i] - angle) <= 1e-6f)
            return OrientationCode(i);
    return 0;
}

int32_t SideConnection(int32_t kindIndex, uint32_t orientation, int32_t side)
{
    if (kindIndex < 0 || kindIndex >= CASTLE_PIECE_KINDS || side < 0 || side >= CASTLE_SIDES)
        return CONNECT_NONE;
    // Adding CASTLE_SIDES keeps the remainder from going negative. Corner {2, 0, 0, 2} with one
    // turn: left gives -1, which becomes 3 and reads 2; up becomes 0 and reads 2, so the corner
    // now joins left and up.
    const int32_t unturned = ((side - OrientationTurns(orientation)) % CASTLE_SIDES + CASTLE_SIDES) % CASTLE_SIDES;
    return kKinds[kindIndex].sides[unturned];
}

int32_t SideTowards(int32_t row1, int32_t column1, int32_t row2, int32_t column2)
{
    if (column2 > column1)
        return 2;
    if (column2 < column1)
        return 0;
    if (row2 < row1)
        return 1;
    if (row2 > row1)
        return 3;
    return 0;
}

void GetSideCodes(uint32_t kind, uint32_t orientation, int32_t codes[CASTLE_SIDES])
{
    const int32_t index = PieceKindIndex(kind);
    for (int32_t side = 0; side < CASTLE_SIDES; ++side)
        codes[side] = SideConnection(index, orientation, side);
}

bool FindPieceKind(const int32_t codes[CASTLE_SIDES], int32_t& kindIndex, int32_t& orientationIndex)
{
    // Kinds 0, 5 and 8 share their sides, so a straight run comes back as kind 0: codes {0, 2, 0,
    // 2} give kind 0 with orientation index 1. Without a match the outputs stay untouched.
    for (int32_t k = 0; k < CASTLE_PIECE_KINDS; ++k)
        for (int32_t o = 0; o < CASTLE_ORIENTATIONS; ++o) {
            bool same = true;
            for (int32_t side = 0; side < CASTLE_SIDES && same; ++side)
                same = SideConnection(k, OrientationCode(o), side) == codes[side];
            if (same) {
                kindIndex = k;
                orientationIndex = o;
                return true;
            }
        }
    return false;
}
