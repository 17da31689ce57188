#pragma once
// The castle's piece kinds and orientations, shared by the planner and the wall line tool. A
// piece kind is one bit (1 .. 256, kind index 0..8), a tile file's type; an orientation is one
// of seven single-bit codes 1 << (16 + i) with a rotation in quarter turns. The connection table
// gives each kind's four sides (left, up, right, down) unrotated: 0 no connection, 2 a straight
// wall, 1 a diagonal one; turning a piece turns its sides.
#include <cstdint>

inline constexpr int32_t CASTLE_PIECE_KINDS = 9;
inline constexpr int32_t CASTLE_ORIENTATIONS = 7;
inline constexpr int32_t CASTLE_SIDES = 4;

enum CastleConnection : int32_t { CONNECT_NONE = 0, CONNECT_DIAGONAL = 1, CONNECT_STRAIGHT = 2 };

// The kind's index, -1 for anything but one of the nine bits.
int32_t PieceKindIndex(uint32_t kind);
inline constexpr uint32_t PieceKind(int32_t index) { return 1u << index; }
const char* PieceKindName(int32_t index);
const char* CastleSideName(int32_t side);
const char* TowerTypeName(int32_t type);

uint32_t OrientationCode(int32_t index);
// The index of a code, -1 for any other value.
int32_t OrientationIndex(uint32_t code);
// Quarter turns of a code; any other code counts as 0.
int32_t OrientationTurns(uint32_t code);
// The code of the first orientation with these turns; outside -3..3 the code of index 0.
uint32_t OrientationFromTurns(int32_t turns);
float OrientationAngle(uint32_t code);
// The first orientation whose angle lies within 1e-6 of the angle; 0 when none.
uint32_t OrientationFromAngle(float angle);

// Connection of side (0 left .. 3 down) of the kind index in the orientation.
int32_t SideConnection(int32_t kindIndex, uint32_t orientation, int32_t side);
inline constexpr int32_t OppositeSide(int32_t side) { return (side + 2) % CASTLE_SIDES; }
// The side of cell 1 that faces cell 2: 2 right, 0 left, else 1 up or 3 down; 0 for one cell.
int32_t SideTowards(int32_t row1, int32_t column1, int32_t row2, int32_t column2);

// The four side codes (left, up, right, down) of a kind value in an orientation code; 0 on
// every side for a value that is not one of the nine kinds.
void GetSideCodes(uint32_t kind, uint32_t orientation, int32_t codes[CASTLE_SIDES]);
// The first kind index and, within it, the first orientation index whose sides show the codes.
bool FindPieceKind(const int32_t codes[CASTLE_SIDES], int32_t& kindIndex, int32_t& orientationIndex);
