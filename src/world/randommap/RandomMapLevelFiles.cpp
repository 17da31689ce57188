/*
 * Serialises a generated map into four byte buffers, stores them on disk and hashes them. The two
 * text files are built up as strings from the generator, its terrain and the map's lights, fog and
 * objects, while the two grids go through a binary writer. Building touches no disk: the same
 * buffers can be hashed, written or both. The order in which the buffers are built is also the
 * order in which they are hashed.
 */
#include "world/randommap/RandomMapLevelFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/BinaryWriter.h"
#include "world/randommap/RandomMap.h"

namespace {

constexpr uint32_t kNoColorGuid = 0xFFFFFFFFu;
// The owner value CRandomMapObject stores for every player number outside 0..7.
constexpr int32_t kNeutral = 8;

// Copies the bit pattern with memcpy, because reading a float through an integer pointer is
// undefined in C++.
void PutFloat(CBinaryWriter& out, float f)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    out.UInt32(bits);
}

// Floats are written with a fixed format: the text is the same wherever the bits are.
std::string F(float v)
{
    // The longest float needs 45 characters here: sign, 39 digits, point, three decimals and the
    // terminator.
    char text[48];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(v));
    return text;
}

// The lowest byte is written first, so 0x00302010 becomes "16 32 48".
void Rgb(std::string& out, uint32_t color)
{
    out += std::to_string(color & 0xFF) + " " + std::to_string((color >> 8) & 0xFF) + " " +
           std::to_string((color >> 16) & 0xFF);
}

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Rows of j are the outer loop, so i runs fastest in the file. A normal comes from the height
// difference between the two neighbours on each axis, divided by the two tiles between them. With
// tiles of 128, a left neighbour at 0 and a right one at 256 give nx = -1, which normalises to
// about (-0.707, 0.707, 0).
std::vector<uint8_t> HeightMap(const CRandomMapTerrain& t)
{
    CBinaryWriter out;
    const float twoX = 2.0f * static_cast<float>(t.TileX()), twoZ = 2.0f * static_cast<float>(t.TileZ());
    for (int32_t j = 0; j < t.VertexHeight(); ++j)
        for (int32_t i = 0; i < t.VertexWidth(); ++i) {
            PutFloat(out, static_cast<float>(i) * static_cast<float>(t.TileX()));
            PutFloat(out, t.VertexHeightAt(i, j));
            PutFloat(out, static_cast<float>(j) * static_cast<float>(t.TileZ()));
            // At the rim this asks for index -1 and for VertexWidth(), so VertexHeightAt must
            // accept coordinates one step outside the grid.
            const float nx = -(t.VertexHeightAt(i + 1, j) - t.VertexHeightAt(i - 1, j)) / twoX;
            const float nz = -(t.VertexHeightAt(i, j + 1) - t.VertexHeightAt(i, j - 1)) / twoZ;
            // The upward part is 1 before scaling, so the length is at least 1 and the divisions
            // below cannot meet a zero.
            const float length = std::sqrt(nx * nx + 1.0f + nz * nz);
            PutFloat(out, nx / length);
            PutFloat(out, 1.0f / length);
            PutFloat(out, nz / length);
            out.UInt32(0);
            out.UInt32(0);
            out.UInt32(kNoColorGuid);
        }
    return out.Take();
}

// Cells go out in the order of Textures(), which the painting passes index as y * width + x.
std::vector<uint8_t> TileMap(const CRandomMapTerrain& t)
{
    CBinaryWriter out;
    for (int32_t cell : t.Textures())
        out.UInt32(static_cast<uint32_t>(cell));
    return out.Take();
}

std::string LevelText(const CRandomMap& map, int32_t players, const std::string& description)
{
    std::string s = "// " + description + "\n";
    s += "PROJECT_FILE \"" + map.Generator().ProjectFile() + "\"\n\n";
    // Names count from 1, but player number and colour count from 0: the first block is "Spieler
    // 1" with player 0, colour 0 and type 0, and the blocks after it get type 1.
    for (int32_t p = 0; p < players; ++p) {
        s += "[PLAYER]\n{\nPLAYER_NAME \"Spieler " + std::to_string(p + 1) + "\"\n";
        s += "PLAYER_PLAYER \"" + std::to_string(p) + "\"\nPLAYER_TYPE " + std::to_string(p == 0 ? 0 : 1) + "\n";
        s += "PLAYER_COLOR " + std::to_string(p) + "\n{\n}\n[CONFIGDATA]\n{\n}\n[UPGRADES]\n{\n}\n[PATTERNS]\n{\n}\n}\n";
    }
    return s;
}

std::string WorldText(const CRandomMap& map, const std::string& description)
{
    const CRandomMapGenerator& g = map.Generator();
    const CRandomMapTerrain& t = g.Terrain();
    std::string s = "// " + description + "\nLEVELFILE randommap.lvl 1.0\n\n[TERRAIN]\n{\n";
    s += "TERRAIN_DIM_X " + std::to_string(t.Width()) + "\nTERRAIN_DIM_Z " + std::to_string(t.Height()) + "\n";
    s += "TERRAIN_SIZE_X " + std::to_string(t.TileX()) + "\nTERRAIN_SIZE_Z " + std::to_string(t.TileZ()) + "\n";
    s += "LIGHT_POSITION " + F(t.Light().x) + " " + F(t.Light().y) + " " + F(t.Light().z) + "\nLIGHT_COLOR ";
    Rgb(s, t.Light().color);
    s += "\nLIGHT_INTENSITY " + std::to_string(t.Light().intensity) + "\n";
    const RandomMapWater& w = t.Water();
    s += "WATER_LEVEL " + F(w.level) + "\nWATER_USETEXTURE " + std::to_string(w.useTexture) + "\n";
    s += "WATER_BASE_TEXTUREGUID " + std::to_string(w.baseTextureGuid) + "\n";
    s += "WATER_REFRACTION_TEXTUREGUID " + std::to_string(w.refractionTextureGuid) + "\n";
    s += "WATER_TEXTURETILING " + std::to_string(w.tiling) + "\nWATER_MAXDEPTH " + std::to_string(w.maxDepth) + "\n";
    s += "WATER_MINALPHA " + std::to_string(w.minAlpha) + "\nWATER_MAXALPHA " + std::to_string(w.maxAlpha) + "\n";
    // The path normal is held in fixed point and has to be converted before it can be printed as a
    // decimal.
    s += "PATH_NORMAL " + F(FixedToFloat(t.PathNormal())) + "\nBUILD_AREA_NORMAL 0.97\nCHUNK_SIZE 16\n";
    s += "TEXTURE_BASE_XSIZE 256\nTEXTURE_BASE_YSIZE 256\nTEXTURE_ALPHA_XSIZE 64\nTEXTURE_ALPHA_YSIZE 64\n";
    s += "TEXTURE_TILING 4\n}\n\n[AREA]\n";
    for (const RandomMapBuildingLot& lot : g.BuildingLots()) {
        // PlaceBuildingLots has names for eight lots only; a lot beyond these has an empty name
        // and is not written.
        if (lot.name.empty())
            continue;
        // Lots near the border are cut to the map, as the area reader accepts only cells on it.
        const auto clampX = [&](int32_t v) { return std::clamp(v, 0, t.Width() - 1); };
        // On a map 128 cells high, a lot from -3 to 5 is written as 0 to 5, and one ending at 130
        // ends at 127.
        const auto clampY = [&](int32_t v) { return std::clamp(v, 0, t.Height() - 1); };
        s += "AREA_NAME \"" + lot.name + "\"\nAREA_RECT " + std::to_string(clampX(lot.x1)) + " " +
             std::to_string(clampY(lot.y1)) + " " + std::to_string(clampX(lot.x2)) + " " + std::to_string(clampY(lot.y2)) +
             "\n";
    }
    s += "}\n\n[CAMERA]\n";
    // Without player areas there is nothing to look at, and the section stays without a camera.
    if (!g.PlayerAreas().empty()) {
        const RandomMapArea& first = g.PlayerAreas().front();
        // The half cell moves the point from the cell's corner to its middle: cell 10 with tiles
        // of 128 gives 1344.
        const float ax = (static_cast<float>(first.m_CentreX) + 0.5f) * static_cast<float>(t.TileX());
        const float az = (static_cast<float>(first.m_CentreY) + 0.5f) * static_cast<float>(t.TileZ());
        const float ay = t.GroundHeight(ax, az);
        // Looking at the first player's keep from the south-west, far enough to see its land.
        s += "CAMERA_NAME \"start\"\nCAMERA_FROM " + F(ax - 2400.0f) + " " + F(ay + 2600.0f) + " " + F(az - 2400.0f) +
             "\nCAMERA_AT " + F(ax) + " " + F(ay) + " " + F(az) + "\nCAMERA_ROLL 0.0\n";
    }
    s += "}\n\n[LIGHT]\nLIGHT_POSITION " + F(map.ObjectLight().x) + " " + F(map.ObjectLight().y) + " " +
         F(map.ObjectLight().z) + "\nLIGHT_COLOR ";
    Rgb(s, map.ObjectLight().color);
    s += "\nLIGHT_INTENSITY " + std::to_string(map.ObjectLight().intensity) + "\n}\n\n[SHADOW]\n";
    s += "SHADOW_LIGHT_POSITION " + F(map.ShadowLight().x) + " " + F(map.ShadowLight().y) + " " + F(map.ShadowLight().z) +
         "\nSHADOW_INTENSITY " + std::to_string(map.ShadowLight().intensity) + "\n}\n\n[FOG]\nFOG_COLOR ";
    Rgb(s, map.GetFog().color);
    s += "\nFOG_START " + F(map.GetFog().start) + "\nFOG_END " + F(map.GetFog().end) + "\n}\n\n";
    for (const auto& object : map.Objects()) {
        // The height is read from the terrain now, not from the object's own position, so the
        // object stands on the ground as it is when the level is written.
        const float y = t.GroundHeight(object->Position().x, object->Position().z);
        s += "[OBJECT]\n{\nOBJ_GUID " + std::to_string(object->Guid()) + "\nOBJ_POSITION " + F(object->Position().x) +
             " " + F(y) + " " + F(object->Position().z) + "\nOBJ_YROT " + F(object->YRot()) + "\n";
        // A neutral object gets no colour line at all, as 8 is not a player's colour.
        if (object->Owner() != kNeutral)
            s += "OBJ_COLOR " + std::to_string(object->Owner()) + "\n";
        s += "}\n";
    }
    return s;
}

} // namespace

// The hash runs over the buffers in this order, so reordering them changes the hash of an
// unchanged map.
std::vector<RandomMapLevelFile> BuildRandomMapLevelFiles(const CRandomMap& map, int32_t players,
                                                         const std::string& description)
{
    const CRandomMapTerrain& t = map.Generator().Terrain();
    std::vector<RandomMapLevelFile> files;
    files.push_back({".lvl", Bytes(LevelText(map, players, description))});
    files.push_back({".wld", Bytes(WorldText(map, description))});
    files.push_back({".hlm", HeightMap(t)});
    files.push_back({".tlm", TileMap(t)});
    return files;
}

// Stops at the first failure: files earlier in the list have been replaced by then, later ones are
// untouched.
bool WriteRandomMapLevelFiles(const std::vector<RandomMapLevelFile>& files, const std::string& base)
{
    for (const RandomMapLevelFile& file : files) {
        const std::string path = base + file.extension;
        const std::string temporary = path + ".tmp~";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
            // Closing flushes what is still buffered, so the test after it also catches an error
            // in the last write, as well as a failed open. The file has to be closed before the
            // rename, which Windows refuses for a file opened this way.
            out.close();
            if (!out)
                return false;
        }
        std::error_code error;
        // The overload with an error code reports a failure through it instead of throwing, which
        // keeps the bool result the way to report it.
        std::filesystem::rename(temporary, path, error);
        if (error)
            return false;
    }
    return true;
}

uint64_t HashRandomMapLevelFiles(const std::vector<RandomMapLevelFile>& files)
{
    // FNV-1a takes each byte by xor first and multiplies second, wrapping at 64 bits. Extensions
    // and file boundaries do not enter, and an empty list gives this start value.
    uint64_t h = 0xcbf29ce484222325ull;
    for (const RandomMapLevelFile& file : files)
        for (uint8_t b : file.bytes) {
            h ^= b;
            h *= 0x100000001b3ull;
        }
    return h;
}
