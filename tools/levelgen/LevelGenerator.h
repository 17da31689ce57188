#pragma once
// The binary terrain files of a level, written from a small description: the height map
// (".hlm": one 36-byte record per grid vertex, x fastest: position, normal (three floats each),
// two zero ints, colour GUID -1) and the tile map (".tlm": one 32-bit texture GUID per tile).
// Integers little-endian, floats IEEE single.
//
// Description, one statement a line, "#" starts a comment; cells and world units are
// integers, so the heights come out the same on every machine:
//   SIZE <tiles x> <tiles z>                     1..1024 each
//   CELL <world units per tile>                  1..4096
//   BASE <ground height>
//   WATER <water level>                          tiles below it get the bed texture
//   HILL <x> <z> <radius> <height>               a parabolic hill (centre and radius in tiles)
//   RIVER <x0> <z0> <x1> <z1> <half width> <bank> <bed height>
//                                                a river bed along a segment; the banks rise
//                                                linearly to the ground over <bank> tiles
//   FORD <x> <z> <radius> <bank> <bed height>    raises the river bed there (a shallow crossing)
//   TEXTURES <ground> <bed> <steep> <steep rise>  texture GUIDs; a tile whose corners differ by
//                                                more than <steep rise> world units is steep
//   SHORE <texture> <height>                     ground whose lowest corner is below <height>
//   PATCH <x> <z> <radius> <texture>             a round patch of other ground (a meadow)
//   PATH <x0> <z0> <x1> <z1> <half width> <texture>  a path along a segment, over shore and
//                                                patches; bed and steep tiles keep theirs
//   COLOUR <texture> <r> <g> <b>                 the colour of a texture in the map picture
//   PREVIEW <size> <r> <g> <b>                   also write the map picture (".tga", size x size,
//                                                north up) that the game set-up page shows;
//                                                the colour is the water's, deeper water bluer
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

struct LevelHill {
    int32_t x, z, radius, height;
};
struct LevelRiver {
    int32_t x0, z0, x1, z1, halfWidth, bank, bed;
};
struct LevelFord {
    int32_t x, z, radius, bank, bed;
};

struct LevelPatch {
    int32_t x, z, radius, texture;
};
struct LevelPath {
    int32_t x0, z0, x1, z1, halfWidth, texture;
};

struct LevelColour {
    int32_t texture;
    uint8_t r, g, b;
};

struct LevelTerrainDescription {
    int32_t sizeX = 0;
    int32_t sizeZ = 0;
    int32_t cell = 128;
    int32_t base = 0;
    int32_t water = 0;
    std::vector<LevelHill> hills;
    std::vector<LevelRiver> rivers;
    std::vector<LevelFord> fords;
    int32_t groundTexture = -1;
    int32_t bedTexture = -1;
    int32_t steepTexture = -1;
    int32_t steepRise = 1 << 30;
    int32_t shoreTexture = -1;
    int32_t shoreHeight = 0;
    std::vector<LevelPatch> patches;
    std::vector<LevelPath> paths;
    std::vector<LevelColour> colours;
    // 0: no map picture.
    int32_t previewSize = 0;
    uint8_t waterColour[3] = {0, 0, 0};
};

// False with a message naming the line for an unknown statement or a bad value.
bool ParseLevelDescription(std::istream& in, LevelTerrainDescription& out, std::string& error);
// Vertex heights in world units, (sizeX + 1) x (sizeZ + 1), x fastest.
std::vector<int32_t> ComputeLevelHeights(const LevelTerrainDescription& desc);
std::vector<uint8_t> BuildHeightMapFile(const LevelTerrainDescription& desc, const std::vector<int32_t>& heights);
std::vector<uint8_t> BuildTileMapFile(const LevelTerrainDescription& desc, const std::vector<int32_t>& heights);
// The map picture: an uncompressed 24-bit TGA, top row first, x to the right and z upwards;
// each pixel the colour of its tile's texture, lit from the north-west by the slope, under the
// water colour where the ground lies below the water level.
std::vector<uint8_t> BuildPreviewPicture(const LevelTerrainDescription& desc, const std::vector<int32_t>& heights);
// Writes <base>.hlm and <base>.tlm, and <base>.tga when the description asks for the map
// picture; false when a file cannot be written.
bool WriteLevelTerrainFiles(const LevelTerrainDescription& desc, const std::string& base);
