#pragma once
// Procedural textures for the demo data: stone walls, wooden planks, grass, roof tiles, woven
// cloth, the ground's detail grain and the soft blob of a shadow, every one tileable, and the
// icons drawn over the objects (rank chevrons, digits); all built from integer hashes and plain
// float arithmetic only, so the same description gives the same pixels on every machine.
//
// Description lines (blank lines and lines starting with '#' are skipped):
//   <file.tga|file.bmp> <size> <pattern> <seed> <colour> <colour>
// pattern is STONE, WOOD, GRASS, TILES, CLOTH, SKY, WATER, GRAIN, ROCK (cracked rock), BARK,
// PEBBLES (stones in sand), MEADOW (grass with flowers), DIRT (a path), FUR, PORTRAIT (seed
// 0..16: worker, foot soldier, archer, deer, keep, house, barracks, oak, fir, gold vein,
// pikeman, banner bearer, hunter, field, wall piece, gate, well; the first colour the owner's cloth,
// the second the ground), BLOB, RANK, DIGIT,
// PICTO, POINTER (seed 0..7: mouse pointers, their point at the top-left corner), BAR, BORDER (a frame seed pixels wide, clear inside), the effect sprites PUFF (soft cloud), RING (ground ring) and FOOTSTEP (sole print),
// or one of
// the GUI sheets FRAME, SLIDER (4 x 4 cells; FRAME's seed is the fill alpha, 0 opaque), ARROWS,
// CHECKBOX, DECOR, ICONSHEET (cells of seed x seed pixels: down arrows, check boxes, frame
// chains/title bar/hook, pictograms); size a
// power of two from 16 to 1024; a colour is "<r> <g> <b>" (0..255) or "player <n>" for a colour of the
// player colour table. A .bmp file is written without alpha. RANK (seed: rank 1..8, chevrons)
// and DIGIT (seed: digit 0..9, seven segments) draw the glyph in the first colour with a border
// in the second on a clear ground; so does PICTO (seed 0..16: stop sign, log, stone, ore, water
// drop, hammer, brick wall, pot, walk, attack, let out, shoot, flag, flag struck through, and
// the formations row, column and wedge). BAR shades rows from the first colour in the middle to the
// second at the top and bottom. File names may hold the lower-case umlauts and ß in UTF-8.
// Problems are reported on stderr.
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

struct TextureSpec {
    std::string file;
    int size = 0;
    std::string pattern;
    uint32_t seed = 0;
    float base[3] = {0, 0, 0};    // 0..255
    float second[3] = {0, 0, 0};  // mortar, grain, shadow, ...
};

// Reads every line; false (with the line named on stderr) at the first one that is wrong.
bool ReadTextureSpecs(std::istream& in, std::vector<TextureSpec>& specs);

// B8G8R8A8 pixels, top row first; alpha opaque but in BLOB, RANK, DIGIT, PICTO and the effect sprites. False for an
// unknown pattern or a seed the icon patterns do not draw.
bool GenerateTexture(const TextureSpec& spec, std::vector<uint8_t>& bgra);

// Generates and writes every texture of the description into folder, as Targa or bitmap
// files by their extension.
bool WriteTexturesFromDescription(std::istream& in, const std::string& folder);

// The text table: "number=text" lines of UTF-8 (lines starting with '#' and empty lines
// skipped) written as UTF-16 little-endian with the byte-order mark and CR LF line ends. False
// (with the line named on stderr) for a line without "=" or with bytes that are no UTF-8.
bool ConvertTextTable(std::istream& in, std::vector<uint8_t>& out);
bool WriteTextTable(std::istream& in, const std::string& file);
