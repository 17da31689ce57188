/*
 * Builds terrain files from a short text description. ParseLevelDescription fills a
 * LevelTerrainDescription, ComputeLevelHeights turns it into a grid of vertex heights, and the
 * Build functions derive the height map, the tile map and an optional preview picture from both.
 * The grid has one vertex more than tiles in each direction and is stored row by row, x + z *
 * (sizeX + 1), so heights have to be used with the description they were computed from.
 * WriteLevelTerrainFiles runs the steps after parsing and writes the results. Heights are integers
 * throughout; floats appear only in the height map output.
 */
#include "LevelGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

namespace {

constexpr int32_t kMaxTiles = 1024;
constexpr int32_t kMaxCell = 4096;
constexpr int64_t kSub = 16;          // distances are worked out in 1/16 tile
constexpr int64_t kFraction = 65536;  // position along a river segment
constexpr int32_t kNoColorGuid = -1;
constexpr int32_t kMaxPreview = 1024;

// Checked before a colour is accepted, because the cast to uint8_t would wrap 256 to 0.
bool InByte(int32_t v) { return v >= 0 && v <= 255; }

// Rounds down: 24 gives 4, 25 gives 5. The double result can be off by one for large values, so
// the two loops correct it in integers. Zero and negative input give 0.
int64_t ISqrt(int64_t v)
{
    if (v <= 0)
        return 0;
    int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
    while (r * r > v)
        --r;
    while ((r + 1) * (r + 1) <= v)
        ++r;
    return r;
}

// Distance in 1/16 tile from vertex (x, z) to a point given in tiles.
int64_t PointDistance(int32_t x, int32_t z, int32_t px, int32_t pz)
{
    // Widened before subtracting and scaling. A vertex 3 tiles across and 4 up gives 48 and 64, so
    // the distance is 80, or 5 tiles.
    const int64_t dx = (int64_t{x} - px) * kSub, dz = (int64_t{z} - pz) * kSub;
    return ISqrt(dx * dx + dz * dz);
}

// Projects the vertex onto the river's centre line and measures to that point. For a river from
// (0,0) to (10,0) and vertex (5,2), t is 32768, half the way; the nearest point is (80,0) in
// sixteenths and the distance 32, or 2 tiles.
int64_t SegmentDistance(int32_t x, int32_t z, const LevelRiver& r)
{
    const int64_t ax = r.x0 * kSub, az = r.z0 * kSub, bx = r.x1 * kSub, bz = r.z1 * kSub;
    const int64_t px = x * kSub, pz = z * kSub;
    const int64_t vx = bx - ax, vz = bz - az;
    const int64_t len2 = vx * vx + vz * vz;
    // Multiplying by kFraction before the division keeps the fraction that integer division would
    // drop. A river whose ends coincide is treated as a point.
    int64_t t = len2 == 0 ? 0 : ((px - ax) * vx + (pz - az) * vz) * kFraction / len2;
    // Beyond either end the distance is taken to the end point, which gives the river round ends.
    t = std::clamp<int64_t>(t, 0, kFraction);
    const int64_t cx = ax + vx * t / kFraction, cz = az + vz * t / kFraction;
    return ISqrt((px - cx) * (px - cx) + (pz - cz) * (pz - cz));
}

// The height a profile asks for at distance d: level inside half, then a linear rise to
// ground over bank; ground beyond.
int32_t Profile(int64_t d, int32_t half, int32_t bank, int32_t level, int32_t ground)
{
    const int64_t inner = int64_t{half} * kSub, outer = inner + int64_t{bank} * kSub;
    if (d <= inner)
        return level;
    // With bank 0 the ground starts right past the inner edge, and the division below is not
    // reached.
    if (d >= outer || outer == inner)
        return ground;
    // With half 1, bank 2, level 10 and ground 50, inner is 16 and outer 48; at distance 32 the
    // height is 10 + 40 * 16 / 32 = 30.
    return static_cast<int32_t>(level + (int64_t{ground} - level) * (d - inner) / (outer - inner));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Copies the bits with memcpy, since reading a float through an integer pointer is undefined.
void PutFloat(std::vector<uint8_t>& out, float f)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    PutU32(out, bits);
}

bool Fail(std::string& error, int line, const std::string& what)
{
    error = "line " + std::to_string(line) + ": " + what;
    return false;
}

} // namespace

// Reads into a local description and assigns out at the end, so a failed parse leaves out
// unchanged. The statements may come in any order, but order counts among repeated ones: the first
// matching path wins, while the last matching patch or colour does.
bool ParseLevelDescription(std::istream& in, LevelTerrainDescription& out, std::string& error)
{
    LevelTerrainDescription desc;
    std::string raw;
    int lineNumber = 0;
    while (std::getline(in, raw)) {
        ++lineNumber;
        // Cuts a comment off; without a # find gives npos and the whole line stays.
        std::istringstream line(raw.substr(0, raw.find('#')));
        std::string word;
        if (!(line >> word))
            continue;
        bool ok = true;
        if (word == "SIZE") {
            // The limits count tiles, so the largest grid has 1025 vertices a side.
            ok = static_cast<bool>(line >> desc.sizeX >> desc.sizeZ) && desc.sizeX >= 1 && desc.sizeZ >= 1 &&
                 desc.sizeX <= kMaxTiles && desc.sizeZ <= kMaxTiles;
        } else if (word == "CELL") {
            ok = static_cast<bool>(line >> desc.cell) && desc.cell >= 1 && desc.cell <= kMaxCell;
        } else if (word == "BASE") {
            ok = static_cast<bool>(line >> desc.base);
        } else if (word == "WATER") {
            ok = static_cast<bool>(line >> desc.water);
        } else if (word == "HILL") {
            LevelHill h{};
            // The radius has to be positive because ComputeLevelHeights divides by its square. The
            // hill is stored before ok is tested, which does no harm as a failure drops the whole
            // description.
            ok = static_cast<bool>(line >> h.x >> h.z >> h.radius >> h.height) && h.radius > 0;
            desc.hills.push_back(h);
        } else if (word == "RIVER") {
            LevelRiver r{};
            ok = static_cast<bool>(line >> r.x0 >> r.z0 >> r.x1 >> r.z1 >> r.halfWidth >> r.bank >> r.bed) &&
                 r.halfWidth >= 0 && r.bank >= 0;
            desc.rivers.push_back(r);
        } else if (word == "FORD") {
            LevelFord f{};
            ok = static_cast<bool>(line >> f.x >> f.z >> f.radius >> f.bank >> f.bed) && f.radius >= 0 && f.bank >= 0;
            desc.fords.push_back(f);
        } else if (word == "SHORE") {
            ok = static_cast<bool>(line >> desc.shoreTexture >> desc.shoreHeight);
        } else if (word == "PATCH") {
            LevelPatch p{};
            ok = static_cast<bool>(line >> p.x >> p.z >> p.radius >> p.texture) && p.radius > 0;
            desc.patches.push_back(p);
        } else if (word == "PATH") {
            LevelPath p{};
            ok = static_cast<bool>(line >> p.x0 >> p.z0 >> p.x1 >> p.z1 >> p.halfWidth >> p.texture) && p.halfWidth >= 0;
            desc.paths.push_back(p);
        } else if (word == "COLOUR") {
            int32_t texture = 0, r = -1, g = -1, b = -1;
            ok = static_cast<bool>(line >> texture >> r >> g >> b) && InByte(r) && InByte(g) && InByte(b);
            desc.colours.push_back({texture, uint8_t(r), uint8_t(g), uint8_t(b)});
        } else if (word == "PREVIEW") {
            int32_t r = -1, g = -1, b = -1;
            ok = static_cast<bool>(line >> desc.previewSize >> r >> g >> b) && desc.previewSize >= 1 &&
                 desc.previewSize <= kMaxPreview && InByte(r) && InByte(g) && InByte(b);
            desc.waterColour[0] = uint8_t(r);
            desc.waterColour[1] = uint8_t(g);
            desc.waterColour[2] = uint8_t(b);
        } else if (word == "TEXTURES") {
            ok = static_cast<bool>(line >> desc.groundTexture >> desc.bedTexture >> desc.steepTexture >>
                                   desc.steepRise);
        } else {
            return Fail(error, lineNumber, "unknown statement " + word);
        }
        if (!ok)
            return Fail(error, lineNumber, "bad values for " + word);
    }
    // An accepted SIZE is at least 1, so 0 here means there was none. The line number is that of
    // the last line read.
    if (desc.sizeX == 0)
        return Fail(error, lineNumber, "no SIZE");
    out = desc;
    return true;
}

// Hills are added up first, then the rivers cut into the sum one after another, each seeing the
// height the one before it left.
std::vector<int32_t> ComputeLevelHeights(const LevelTerrainDescription& desc)
{
    const int32_t vx = desc.sizeX + 1, vz = desc.sizeZ + 1;
    std::vector<int32_t> heights(static_cast<size_t>(vx) * static_cast<size_t>(vz));
    for (int32_t z = 0; z < vz; ++z)
        for (int32_t x = 0; x < vx; ++x) {
            int64_t ground = desc.base;
            for (const LevelHill& h : desc.hills) {
                const int64_t d = PointDistance(x, z, h.x, h.z), r = int64_t{h.radius} * kSub;
                // A dome that is full at the centre and 0 at the rim. With radius 4 and height
                // 100, a vertex 2 tiles out gets 100 * (4096 - 1024) / 4096 = 75. Overlapping
                // hills add up.
                if (d < r)
                    ground += int64_t{h.height} * (r * r - d * d) / (r * r);
            }
            int32_t height = static_cast<int32_t>(ground);
            for (const LevelRiver& r : desc.rivers) {
                int32_t bed = r.bed;
                // A ford raises the bed; its own bank lowers it back to the river's.
                for (const LevelFord& f : desc.fords)
                    bed = std::max(bed, Profile(PointDistance(x, z, f.x, f.z), f.radius, f.bank, f.bed, r.bed));
                // The minimum means a river can only lower the ground: where the land already lies
                // below its bed, it stays as it is.
                height = std::min(height, Profile(SegmentDistance(x, z, r), r.halfWidth, r.bank, bed, height));
            }
            heights[static_cast<size_t>(x + z * vx)] = height;
        }
    return heights;
}

std::vector<uint8_t> BuildHeightMapFile(const LevelTerrainDescription& desc, const std::vector<int32_t>& heights)
{
    const int32_t vx = desc.sizeX + 1, vz = desc.sizeZ + 1;
    // Clamping lets the normals ask for neighbours outside the grid; at the border the vertex
    // itself stands in.
    auto at = [&](int32_t x, int32_t z) {
        return heights[static_cast<size_t>(std::clamp(x, 0, vx - 1) + std::clamp(z, 0, vz - 1) * vx)];
    };
    std::vector<uint8_t> out;
    // Nine fields of four bytes a vertex: position, normal and three integers.
    out.reserve(heights.size() * 36);
    for (int32_t z = 0; z < vz; ++z)
        for (int32_t x = 0; x < vx; ++x) {
            const float h = static_cast<float>(at(x, z));
            PutFloat(out, static_cast<float>(x) * static_cast<float>(desc.cell));
            PutFloat(out, h);
            PutFloat(out, static_cast<float>(z) * static_cast<float>(desc.cell));
            const float twoCells = 2.0f * static_cast<float>(desc.cell);
            // The slope across both neighbours, negated so that the normal leans downhill. With
            // cell 100 and a rise of 200 between them, nx is -1 and the normal about (-0.71, 0.71,
            // 0).
            const float nx = -static_cast<float>(at(x + 1, z) - at(x - 1, z)) / twoCells;
            const float nz = -static_cast<float>(at(x, z + 1) - at(x, z - 1)) / twoCells;
            // The 1 for the upward part keeps the length from being 0; flat ground gives (0, 1,
            // 0).
            const float length = std::sqrt(nx * nx + 1.0f + nz * nz);
            PutFloat(out, nx / length);
            PutFloat(out, 1.0f / length);
            PutFloat(out, nz / length);
            PutU32(out, 0);
            PutU32(out, 0);
            // Written as four bytes of 0xFF.
            PutU32(out, static_cast<uint32_t>(kNoColorGuid));
        }
    return out;
}

namespace {

// Ground that is neither river bed nor steep: a path over everything, the shore below its
// height, patches; the later patch wins. Distances in doubled tile units, from tile centres.
int32_t GroundCover(const LevelTerrainDescription& desc, int32_t x, int32_t z, int32_t low)
{
    // Doubling makes tile centres whole numbers: tile 3 has its centre at 3.5, which becomes 7.
    const int64_t cx = 2 * int64_t(x) + 1, cz = 2 * int64_t(z) + 1;
    for (const LevelPath& p : desc.paths) {
        const int64_t ax = 2 * int64_t(p.x0), az = 2 * int64_t(p.z0), dx = 2 * int64_t(p.x1) - ax, dz = 2 * int64_t(p.z1) - az;
        const int64_t len2 = dx * dx + dz * dz;
        // The position along the path is kept as a multiple of len2 instead of being divided by
        // it, so nothing is rounded. Clamping to 0..len2 stops at the ends of the path.
        const int64_t t = len2 > 0 ? std::clamp<int64_t>((cx - ax) * dx + (cz - az) * dz, 0, len2) : 0;
        // The nearest point on the segment, scaled by len2, against the tile centre.
        const int64_t ex = (ax - cx) * std::max<int64_t>(len2, 1) + t * dx, ez = (az - cz) * std::max<int64_t>(len2, 1) + t * dz;
        // The width is scaled like ex and ez. For a path from (0,0) to (4,0) with halfWidth 1,
        // len2 is 64 and w 128; tile (2,0) has ez -64 and is covered, tile (2,1) has -192 and is
        // not. A path of length zero uses scale 1 and covers a disc.
        const int64_t w = 2 * int64_t(p.halfWidth) * std::max<int64_t>(len2, 1);
        // Squared as double because long paths on a large map would overflow 64 bits here.
        const double d2 = double(ex) * double(ex) + double(ez) * double(ez);
        if (d2 <= double(w) * double(w))
            return p.texture;
    }
    // A negative shoreTexture turns the shore off.
    if (desc.shoreTexture >= 0 && low < desc.shoreHeight)
        return desc.shoreTexture;
    int32_t texture = desc.groundTexture;
    for (const LevelPatch& p : desc.patches) {
        const int64_t dx = cx - 2 * int64_t(p.x), dz = cz - 2 * int64_t(p.z), r = 2 * int64_t(p.radius);
        if (dx * dx + dz * dz <= r * r)
            texture = p.texture;
    }
    return texture;
}

} // namespace

// Writes one little-endian texture number of four bytes a tile, row by row. The order of the tests
// is the priority: river bed, steep ground, then what GroundCover picks.
std::vector<uint8_t> BuildTileMapFile(const LevelTerrainDescription& desc, const std::vector<int32_t>& heights)
{
    const int32_t vx = desc.sizeX + 1;
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(desc.sizeX) * static_cast<size_t>(desc.sizeZ) * 4);
    for (int32_t z = 0; z < desc.sizeZ; ++z)
        for (int32_t x = 0; x < desc.sizeX; ++x) {
            const int32_t corners[4] = {heights[static_cast<size_t>(x + z * vx)],
                                        heights[static_cast<size_t>(x + 1 + z * vx)],
                                        heights[static_cast<size_t>(x + (z + 1) * vx)],
                                        heights[static_cast<size_t>(x + 1 + (z + 1) * vx)]};
            // The lowest corner decides about water, so a tile with a single corner below the
            // level gets the bed texture.
            const int32_t low = *std::min_element(corners, corners + 4);
            const int32_t high = *std::max_element(corners, corners + 4);
            int32_t texture = desc.groundTexture;
            if (low < desc.water)
                texture = desc.bedTexture;
            else if (high - low > desc.steepRise)
                texture = desc.steepTexture;
            else
                texture = GroundCover(desc, x, z, low);
            PutU32(out, static_cast<uint32_t>(texture));
        }
    return out;
}

// Makes an uncompressed TGA picture, square whatever the shape of the level. Each pixel takes its
// tile's colour, is shaded by slope and then mixed with the water colour by depth.
std::vector<uint8_t> BuildPreviewPicture(const LevelTerrainDescription& desc, const std::vector<int32_t>& heights)
{
    const int32_t size = desc.previewSize, vx = desc.sizeX + 1, vz = desc.sizeZ + 1;
    const std::vector<uint8_t> tiles = BuildTileMapFile(desc, heights);
    auto height = [&](int32_t x, int32_t z) {
        return heights[static_cast<size_t>(std::clamp(x, 0, vx - 1) + std::clamp(z, 0, vz - 1) * vx)];
    };
    // Water deeper than this shows in its own colour only.
    constexpr int32_t kFullDepth = 200;
    // The fixed start of the TGA header; 2 stands for uncompressed true colour. Width and height
    // follow with the low byte first.
    std::vector<uint8_t> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int32_t v : {size, size})
        out.insert(out.end(), {uint8_t(v & 0xFF), uint8_t(v >> 8)});
    out.insert(out.end(), {24, 0x20}); // 24 bits a pixel, top row first
    for (int32_t py = 0; py < size; ++py)
        for (int32_t px = 0; px < size; ++px) {
            // Scales pixels to tiles, rounding down. Rows run against z, so the top of the picture
            // is the far z edge: with size 4 and sizeZ 8 the first row shows z 6.
            const int32_t x = px * desc.sizeX / size, z = (size - 1 - py) * desc.sizeZ / size;
            const size_t tile = static_cast<size_t>(x + z * desc.sizeX) * 4;
            // Reads the texture back from its four bytes, so a negative number survives as well.
            const int32_t texture = int32_t(uint32_t(tiles[tile]) | uint32_t(tiles[tile + 1]) << 8 |
                                            uint32_t(tiles[tile + 2]) << 16 | uint32_t(tiles[tile + 3]) << 24);
            // Grey is kept for textures without a COLOUR statement.
            int32_t rgb[3] = {128, 128, 128};
            for (const LevelColour& c : desc.colours)
                if (c.texture == texture) {
                    rgb[0] = c.r;
                    rgb[1] = c.g;
                    rgb[2] = c.b;
                }
            // Light from the north-west: ground falling towards east or south is darker.
            const int32_t facing = (height(x + 1, z) - height(x, z)) + (height(x, z) - height(x, z + 1));
            // 256 stands for unchanged brightness. With cell 100 and facing 50 the factor is 256 +
            // 64 = 320, or 1.25; the clamp keeps it between 0.625 and 1.375.
            const int32_t light = std::clamp(256 + facing * 128 / std::max(desc.cell, 1), 160, 352);
            const int32_t mean = (height(x, z) + height(x + 1, z) + height(x, z + 1) + height(x + 1, z + 1)) / 4;
            const int32_t depth = std::clamp(desc.water - mean, 0, kFullDepth);
            // Weight of the water out of 256. It starts at 128 for shallow water, so that
            // shorelines stand out, is 192 at depth 100 and 256 at full depth, where the ground no
            // longer shows.
            const int32_t water = depth > 0 ? 128 + 128 * depth / kFullDepth : 0;
            for (int c = 0; c < 3; ++c) {
                // Bright colours can pass 255 after lighting and would wrap in the byte cast.
                const int32_t lit = std::min(rgb[c] * light / 256, 255);
                rgb[c] = (lit * (256 - water) + desc.waterColour[c] * water) / 256;
            }
            // TGA stores blue first.
            out.insert(out.end(), {uint8_t(rgb[2]), uint8_t(rgb[1]), uint8_t(rgb[0])});
        }
    return out;
}

// Builds the contents of the files in memory before opening the first one, from a single height
// grid so that they agree. A preview size of 0 means no picture. If a write fails, files written
// earlier stay in place.
bool WriteLevelTerrainFiles(const LevelTerrainDescription& desc, const std::string& base)
{
    const std::vector<int32_t> heights = ComputeLevelHeights(desc);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
        {base + ".hlm", BuildHeightMapFile(desc, heights)},
        {base + ".tlm", BuildTileMapFile(desc, heights)},
    };
    if (desc.previewSize > 0)
        files.emplace_back(base + ".tga", BuildPreviewPicture(desc, heights));
    for (const auto& [path, bytes] : files) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            return false;
    }
    return true;
}
