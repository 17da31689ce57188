// CTerrainGround: the level's "[TERRAIN]" block and the random map's grid.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/EngineFile.h"
#include "core/Logger.h"
#include "world/TerrainGround.h"

namespace {

// The values after a keyword, read in the manner of scanf: blanks skipped, each number in
// turn, stopping at the first that does not parse; fields not reached keep their values.
class CValueScanner {
public:
    // Keeps only the pointer, so the text must end in a null character and outlive the scanner.
    explicit CValueScanner(const char* text) : m_Text(text) {}

    // "%i": decimal, 0x hexadecimal or 0 octal. Values beyond 32 bits are a fault.
    bool Int(int32_t& out)
    {
        if (m_Stopped)
            return false;
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
        // be taken for a fault of this number.
        errno = 0;
        long long v = std::strtoll(m_Text, &end, 0);
        // Nothing that reads as a number is left. That ends the scan without a fault, so a keyword
        // with missing values does not refuse the block.
        if (end == m_Text)
            return Stop();
        m_Text = end;
        if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) {
            m_Fault = true;
            return Stop();
        }
        out = int32_t(v);
        return true;
    }

    // "%u": decimal; a minus sign wraps as scanf's does.
    bool UInt(uint32_t& out)
    {
        if (m_Stopped)
            return false;
        char* end = nullptr;
        errno = 0;
        long long v = std::strtoll(m_Text, &end, 10);
        if (end == m_Text)
            return Stop();
        m_Text = end;
        // Accepts -2147483648 to 4294967295; -1 is stored as 4294967295.
        if (errno == ERANGE || v < INT32_MIN || v > UINT32_MAX) {
            m_Fault = true;
            return Stop();
        }
        out = uint32_t(v);
        return true;
    }

    // "%f"; "nan" and "inf" parse but are a fault.
    bool Float(float& out)
    {
        if (m_Stopped)
            return false;
        char* end = nullptr;
        float v = std::strtof(m_Text, &end);
        if (end == m_Text)
            return Stop();
        m_Text = end;
        // This also catches overflow, because strtof returns infinity for a number such as 1e50.
        if (!std::isfinite(v)) {
            m_Fault = true;
            return Stop();
        }
        out = v;
        return true;
    }

    bool HasFault() const { return m_Fault; }

private:
    // Latches the scanner: later reads fail at once, so a value behind a bad one cannot slip into
    // the wrong field. Returning false lets the readers end with it in one statement.
    bool Stop()
    {
        m_Stopped = true;
        return false;
    }

    const char* m_Text;
    bool m_Stopped = false;
    // Set only for a number that was read but cannot be used; m_Stopped alone is no error.
    bool m_Fault = false;
};

using ParseFn = void (*)(STerrainBlock& block, CValueScanner& values);

// Ties a keyword to the function that stores its values. The functions write into the block being
// read, not into the ground, so a refused block leaves no trace.
struct KeywordEntry {
    const char* keyword;
    ParseFn parse;
};

// Unpacks the current colour first, so channels missing from the line keep their values. The first
// number goes into the lowest byte: "255 128 0" gives 0x000080FF. Only the low eight bits of each
// number count, so 256 becomes 0.
void ParseLightColor(STerrainBlock& b, CValueScanner& v)
{
    int32_t rgb[3] = {int32_t(b.m_Light.Color & 0xFF), int32_t((b.m_Light.Color >> 8) & 0xFF),
                      int32_t((b.m_Light.Color >> 16) & 0xFF)};
    for (int32_t& channel : rgb)
        if (!v.Int(channel))
            break;
    b.m_Light.Color = uint32_t(rgb[0] & 0xFF) | (uint32_t(rgb[1] & 0xFF) << 8) | (uint32_t(rgb[2] & 0xFF) << 16);
}

void ParseFixed(Fixed& out, CValueScanner& v)
{
    // The number passes through a local float, so out keeps its old value when none can be read.
    float value = 0.0f;
    if (v.Float(value))
        out = FloatToFixed(value);
}

// Tested in this order; the first keyword found anywhere in a line decides.
const KeywordEntry kKeywords[] = {
    {"TERRAIN_DIM_X", [](STerrainBlock& b, CValueScanner& v) { v.Int(b.m_Desc.m_DimX); }},
    {"TERRAIN_DIM_Z", [](STerrainBlock& b, CValueScanner& v) { v.Int(b.m_Desc.m_DimZ); }},
    {"TERRAIN_SIZE_X", [](STerrainBlock& b, CValueScanner& v) { v.Int(b.m_Desc.m_SizeX); }},
    {"TERRAIN_SIZE_Z", [](STerrainBlock& b, CValueScanner& v) { v.Int(b.m_Desc.m_SizeZ); }},
    {"LIGHT_POSITION",
     [](STerrainBlock& b, CValueScanner& v) {
         // The chain ends at the first missing number: "1 2" sets x and y and leaves z as it was.
         v.Float(b.m_Light.Pos.x) && v.Float(b.m_Light.Pos.y) && v.Float(b.m_Light.Pos.z);
     }},
    {"LIGHT_COLOR", ParseLightColor},
    {"LIGHT_INTENSITY", [](STerrainBlock& b, CValueScanner& v) { v.Int(b.m_Light.Intensity); }},
    {"WATER_LEVEL", [](STerrainBlock& b, CValueScanner& v) { v.Float(b.m_Water.m_Level); }},
    {"WATER_USETEXTURE", [](STerrainBlock& b, CValueScanner& v) { v.Int(b.m_Water.m_UseTexture); }},
    {"WATER_BASE_TEXTUREGUID", [](STerrainBlock& b, CValueScanner& v) { v.UInt(b.m_Water.m_BaseTextureGUID); }},
    {"WATER_REFRACTION_TEXTUREGUID",
     [](STerrainBlock& b, CValueScanner& v) { v.UInt(b.m_Water.m_RefractionTextureGUID); }},
    {"WATER_TEXTURETILING", [](STerrainBlock& b, CValueScanner& v) { v.Int(b.m_Water.m_TextureTiling); }},
    {"WATER_MAXDEPTH", [](STerrainBlock& b, CValueScanner& v) { v.Int(b.m_Water.m_MaxDepth); }},
    {"WATER_MINALPHA", [](STerrainBlock& b, CValueScanner& v) { v.Int(b.m_Water.m_MinAlpha); }},
    {"WATER_MAXALPHA", [](STerrainBlock& b, CValueScanner& v) { v.Int(b.m_Water.m_MaxAlpha); }},
    {"PATH_NORMAL", [](STerrainBlock& b, CValueScanner& v) { ParseFixed(b.m_Desc.m_PathNormal, v); }},
    {"BUILD_AREA_NORMAL", [](STerrainBlock& b, CValueScanner& v) { ParseFixed(b.m_Desc.m_BuildAreaNormal, v); }},
    {"CHUNK_SIZE", [](STerrainBlock& b, CValueScanner& v) { v.Int(b.m_Desc.m_ChunkSize); }},
    {"TEXTURE_BASE_XSIZE", [](STerrainBlock& b, CValueScanner& v) { v.Int(b.m_Desc.m_BaseTextureXSize); }},
    {"TEXTURE_BASE_YSIZE", [](STerrainBlock& b, CValueScanner& v) { v.Int(b.m_Desc.m_BaseTextureYSize); }},
    {"TEXTURE_ALPHA_XSIZE", [](STerrainBlock& b, CValueScanner& v) { v.Int(b.m_Desc.m_AlphaTextureXSize); }},
    {"TEXTURE_ALPHA_YSIZE", [](STerrainBlock& b, CValueScanner& v) { v.Int(b.m_Desc.m_AlphaTextureYSize); }},
    {"TEXTURE_TILING", [](STerrainBlock& b, CValueScanner& v) { v.Int(b.m_Desc.m_TextureTiling); }},
};

// Cut at the first "/" or ";" and trimmed of blanks, tabs and line ends.
std::string CutLine(const std::string& line)
{
    // Without a cut mark find_first_of gives npos, and substr then takes the whole line.
    // "CHUNK_SIZE 16 ; note" becomes "CHUNK_SIZE 16".
    std::string text = line.substr(0, line.find_first_of("/;"));
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// Holds a pointer to the member, so that one loop can test different fields. Both limits are
// allowed values.
struct RangeCheck {
    const char* keyword;
    int32_t STerrainDescription::*field;
    int32_t minimum;
    int32_t maximum;
};

// The upper limits bound the grid before CreateGrid allocates it, and the minimum of 1 keeps sizes
// and divisors above zero.
const RangeCheck kRanges[] = {
    {"TERRAIN_DIM_X", &STerrainDescription::m_DimX, 1, TERRAIN_MAX_DIM},
    {"TERRAIN_DIM_Z", &STerrainDescription::m_DimZ, 1, TERRAIN_MAX_DIM},
    {"TERRAIN_SIZE_X", &STerrainDescription::m_SizeX, 1, TERRAIN_MAX_TILE_SIZE},
    {"TERRAIN_SIZE_Z", &STerrainDescription::m_SizeZ, 1, TERRAIN_MAX_TILE_SIZE},
    {"CHUNK_SIZE", &STerrainDescription::m_ChunkSize, 1, TERRAIN_MAX_CHUNK_SIZE},
    {"TEXTURE_BASE_XSIZE", &STerrainDescription::m_BaseTextureXSize, 1, TERRAIN_MAX_TEXTURE_SIZE},
    {"TEXTURE_BASE_YSIZE", &STerrainDescription::m_BaseTextureYSize, 1, TERRAIN_MAX_TEXTURE_SIZE},
    {"TEXTURE_TILING", &STerrainDescription::m_TextureTiling, 1, TERRAIN_MAX_TILING},
};

// Only the layered quality splats through alpha maps.
const RangeCheck kLayeredRanges[] = {
    {"TEXTURE_ALPHA_XSIZE", &STerrainDescription::m_AlphaTextureXSize, 1, TERRAIN_MAX_TEXTURE_SIZE},
    {"TEXTURE_ALPHA_YSIZE", &STerrainDescription::m_AlphaTextureYSize, 1, TERRAIN_MAX_TEXTURE_SIZE},
};

constexpr int32_t kWaterMaxDepth = 1000000;

// Ends at the first field out of range, so a call logs at most one line.
bool CheckRanges(const STerrainDescription& desc, const RangeCheck* checks, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const RangeCheck& c = checks[i];
        int32_t value = desc.*c.field;
        if (value < c.minimum || value > c.maximum) {
            Logger().Error("[TERRAIN]: %s %d ist ung\xFCltig (erlaubt %d bis %d), Level abgelehnt\n", c.keyword,
                           value, c.minimum, c.maximum);
            return false;
        }
    }
    return true;
}

}  // namespace

bool CTerrainGround::ReadDescription(CEngineFile& stream)
{
    return ReadDescriptionLines([&stream](std::string& line) { return stream.ReadLine(line); });
}

// Collects the values in a copy of the current settings and takes them over only after all checks,
// so a refusal changes nothing. Light and description keywords that the block leaves out keep the
// ground's present values.
bool CTerrainGround::ReadDescriptionLines(const std::function<bool(std::string&)>& nextLine)
{
    STerrainBlock block;
    block.m_Desc = m_Desc;
    block.m_Light = m_Light;
    // The water starts afresh with every block.
    block.m_Water = STerrainWater();

    std::string line;
    // Names the first faulty keyword for the log. Reading goes on to the end of the block all the
    // same. The pointer refers to the keyword table and stays valid after the line is gone.
    const char* badKeyword = nullptr;
    while (nextLine(line)) {
        std::string text = CutLine(line);
        // The whole trimmed line must be the brace. Data that ends without one is accepted as a
        // complete block.
        if (text == "}")
            break;
        for (const KeywordEntry& entry : kKeywords) {
            size_t at = text.find(entry.keyword);
            if (at == std::string::npos)
                continue;
            // The values start right behind the keyword: for "CHUNK_SIZE 16" the scanner gets "
            // 16", and strtoll skips the blank.
            CValueScanner values(text.c_str() + at + std::strlen(entry.keyword));
            entry.parse(block, values);
            if (values.HasFault() && !badKeyword)
                badKeyword = entry.keyword;
            // One keyword per line; a line that matches none is passed over silently.
            break;
        }
    }
    if (badKeyword) {
        Logger().Error("[TERRAIN]: Wert von %s ist keine g\xFCltige Zahl, Level abgelehnt\n", badKeyword);
        return false;
    }

    // Replaced before the check, so base texture sizes in the block cannot refuse a level on the
    // simple ground.
    if (!m_IsLayered) {
        block.m_Desc.m_BaseTextureXSize = TERRAIN_SIMPLE_BASE_TEXTURE_SIZE;
        block.m_Desc.m_BaseTextureYSize = TERRAIN_SIMPLE_BASE_TEXTURE_SIZE;
    }
    if (!CheckBlock(block))
        return false;

    // The order matters. ResetWater calls OnWaterReleased while m_Water still holds the old water;
    // OnWaterRead must find the new one. ResetTransform comes last because it builds the grid from
    // the new m_Desc.
    ResetWater();
    m_Desc = block.m_Desc;
    m_Light = block.m_Light;
    m_Water = block.m_Water;
    OnWaterRead();
    ResetTransform();
    return true;
}

// Both level blocks and SetDimensions pass through here, so random maps obey the same limits. It
// only judges and logs; the callers take the values over.
bool CTerrainGround::CheckBlock(const STerrainBlock& block) const
{
    const STerrainDescription& desc = block.m_Desc;
    if (!CheckRanges(desc, kRanges, std::size(kRanges)))
        return false;
    if (m_IsLayered && !CheckRanges(desc, kLayeredRanges, std::size(kLayeredRanges)))
        return false;
    // The water's alpha divides by its depth; a depth below one is drawn as deepest water
    // everywhere, one beyond any map's heights as clear water. The level still plays: noted.
    const int32_t depth = block.m_Water.m_MaxDepth;
    // With a depth of 0 the level loads, and ComputeWaterAlpha uses 255, held to the maximum
    // alpha, for vertices under water.
    if (depth < 1 || depth > kWaterMaxDepth)
        Logger().Warning("[TERRAIN]: WATER_MAXDEPTH %d ist ung\xFCltig (sinnvoll 1 bis %d), das Wasser wird einfarbig\n",
                         depth, kWaterMaxDepth);
    // The chunk layout and the quadtree cover a square map only.
    if (desc.m_DimX != desc.m_DimZ) {
        Logger().Error("[TERRAIN]: TERRAIN_DIM_X %d und TERRAIN_DIM_Z %d sind verschieden, Level abgelehnt\n",
                       desc.m_DimX, desc.m_DimZ);
        return false;
    }
    return true;
}

// Fields without an argument are taken from the current ground and are checked along with the new
// sizes. Nothing is changed when the check fails.
bool CTerrainGround::SetDimensions(int dimX, int dimZ, int sizeX, int sizeZ, int chunkSize, int tiling)
{
    STerrainBlock block;
    block.m_Desc = m_Desc;
    block.m_Desc.m_DimX = dimX;
    block.m_Desc.m_DimZ = dimZ;
    block.m_Desc.m_SizeX = sizeX;
    block.m_Desc.m_SizeZ = sizeZ;
    block.m_Desc.m_ChunkSize = chunkSize;
    block.m_Desc.m_TextureTiling = tiling;
    if (!CheckBlock(block))
        return false;
    m_Desc = block.m_Desc;
    // Straight down from above, white, at the intensity that leaves flat ground unchanged.
    m_Light.Pos = Vector3(0.0f, 1.0f, 0.0f);
    m_Light.Color = 0x00FFFFFFu;
    m_Light.Intensity = 100;
    ResetWater();
    // Must be set before ResetTransform, which lifts the build area normal to at least this value.
    m_Desc.m_PathNormal = 3686;
    ResetTransform();
    return true;
}
