/*
 * Reads the bodies of a level file's blocks: areas, cameras, light, shadow, fog, configuration,
 * objects and patterns. Each reader takes lines from the shared CWldFile until its closing brace
 * or the end of the file, and so leaves the file positioned behind its block. Lines are recognised
 * by keyword and unknown ones passed over. The scan helpers write their result only when the whole
 * value is good, so a bad line keeps the earlier or default value; outside the configuration block
 * it is also logged through WarnValue.
 */
#include "game/WldBlocks.h"

#include "core/DataLines.h"
#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "game/GameEngine.h"
#include "game/WldFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <strings.h>

namespace {

// Bounds a single number, not what is computed from it: the square of a permitted value can still
// overflow a float, which ReadWldShadowBlock allows for.
constexpr float kFloatLimit = 1.0e30f;

bool Contains(const std::string& line, const char* keyword)
{
    return line.find(keyword) != std::string::npos;
}

std::string TrimLeft(const std::string& line)
{
    const size_t first = line.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : line.substr(first);
}

// The numbers after keyword, in the manner of "%s %f %f %f": all of them or none.
bool ScanFloatsAfter(const std::string& line, const char* keyword, float* out, int count)
{
    const size_t at = line.find(keyword);
    if (at == std::string::npos)
        return false;
    const char* text = line.c_str() + at + std::strlen(keyword);
    // Collected here first, so that out changes only once all the numbers are read. Count must not
    // exceed 3.
    float values[3] = {};
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        const float v = std::strtof(text, &end);
        // An unmoved end means that no number stood there. strtof also accepts the words for
        // infinity and NaN, which are refused here.
        if (end == text || !std::isfinite(v) || v > kFloatLimit || v < -kFloatLimit)
            return false;
        values[i] = v;
        text = end;
    }
    for (int i = 0; i < count; ++i)
        out[i] = values[i];
    return true;
}

bool ScanIntsAfter(const std::string& line, const char* keyword, int32_t* out, int count)
{
    const size_t at = line.find(keyword);
    if (at == std::string::npos)
        return false;
    const char* text = line.c_str() + at + std::strlen(keyword);
    // Room for the four numbers of AREA_RECT; count must not exceed it.
    int32_t values[4] = {};
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        // strtoll reports an overflow through errno but does not reset it on success, so an older
        // error would otherwise be taken for one of this number.
        errno = 0;
        const long long v = std::strtoll(text, &end, 10);
        if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
            return false;
        values[i] = static_cast<int32_t>(v);
        text = end;
    }
    for (int i = 0; i < count; ++i)
        out[i] = values[i];
    return true;
}

// "%u": a minus sign wraps as scanf's does.
bool ScanGuidAfter(const std::string& line, const char* keyword, GUID& out)
{
    const size_t at = line.find(keyword);
    if (at == std::string::npos)
        return false;
    const char* text = line.c_str() + at + std::strlen(keyword);
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    // Both spellings of a 32-bit value are accepted: -1 and 4294967295 end up as the same GUID.
    if (end == text || errno == ERANGE || v < INT32_MIN || v > UINT32_MAX)
        return false;
    out = static_cast<GUID>(static_cast<uint32_t>(v));
    return true;
}

// Reads three numbers or leaves out as it was.
bool ScanVectorAfter(const std::string& line, const char* keyword, Vector3& out)
{
    float v[3];
    if (!ScanFloatsAfter(line, keyword, v, 3))
        return false;
    out = Vector3(v[0], v[1], v[2]);
    return true;
}

// The text between the first double quote after keyword and the last one of the line.
bool QuotedAfter(const std::string& line, const char* keyword, std::string& out)
{
    const size_t at = line.find(keyword);
    if (at == std::string::npos)
        return false;
    const size_t open = line.find('"', at + std::strlen(keyword));
    // Searching from the end allows quotes inside the text: "a" "b" yields a" "b. A lone quote
    // makes both positions equal and is refused, while an empty pair gives an empty string.
    const size_t close = line.rfind('"');
    if (open == std::string::npos || close == open)
        return false;
    out = line.substr(open + 1, close - open - 1);
    return true;
}

constexpr int32_t kAreaCellLimit = 65536;

void WarnValue(const CWldFile& file, const char* keyword)
{
    Logger().Warning("%s: %s ohne g\xfcltigen Wert, Zeile \xfc" "bersprungen\n", file.GetName().c_str(), keyword);
}

// Packs three components, each cut to its low 8 bits, so 256 becomes 0. For 255, 128, 0 the result
// is 0x000080FF with redLow and 0xFFFF8000 without it, where the top byte is filled as well.
// Lights use the first order, fog the second.
uint32_t PackRgb(const int32_t (&rgb)[3], bool redLow)
{
    const uint32_t r = static_cast<uint32_t>(rgb[0]) & 0xFF;
    const uint32_t g = static_cast<uint32_t>(rgb[1]) & 0xFF;
    const uint32_t b = static_cast<uint32_t>(rgb[2]) & 0xFF;
    return redLow ? (b << 16) | (g << 8) | r : 0xFF000000u | (r << 16) | (g << 8) | b;
}

} // namespace

// Cuts at the first slash or semicolon; a single slash is enough, and quotes do not shield it, so
// a quoted name cannot contain either character. Without one, find_first_of gives npos and the
// whole line is returned.
std::string CutWldComment(const std::string& line)
{
    return line.substr(0, line.find_first_of("/;"));
}

// Also strips line ends, so a closing brace is recognised whatever line ending follows it.
std::string TrimWldLine(const std::string& line)
{
    const size_t first = line.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const size_t last = line.find_last_not_of(" \t\r\n");
    return line.substr(first, last - first + 1);
}

// The area is reported at its AREA_RECT line, so AREA_NAME has to come before it. The name stays
// in force afterwards, and several rectangles in a row are reported under the same one.
void ReadWldAreaBlock(CWldFile& file, const std::function<void(const std::string&, const SArea&)>& onArea)
{
    std::string name;
    std::string line;
    while (file.ReadLine(line)) {
        line = TrimLeft(line);
        if (TrimWldLine(line) == "}")
            return;
        if (StartsWithText(line, "AREA_NAME")) {
            if (QuotedAfter(line, "AREA_NAME", name))
                MakeLowerUmlaut(name);
            else
                WarnValue(file, "AREA_NAME");
        } else if (StartsWithText(line, "AREA_RECT")) {
            int32_t r[4];
            // Cells of a map, a little beyond its edges at most: sums of values near the
            // integer limits would wrap.
            const auto onMap = [](int32_t v) { return v >= -kAreaCellLimit && v <= kAreaCellLimit; };
            // The range test runs only after a successful scan; until then r holds no values.
            if (ScanIntsAfter(line, "AREA_RECT", r, 4) && std::all_of(std::begin(r), std::end(r), onMap))
                onArea(name, SArea{r[0], r[1], r[2], r[3]});
            else
                WarnValue(file, "AREA_RECT");
        }
    }
}

// One record serves the whole block and is stored at its CAMERA_ROLL line, so name, position and
// target must come earlier. A further camera in the block starts from the values of the one
// before, and a name already in the map is overwritten.
void ReadWldCameraBlock(CWldFile& file, std::map<std::string, SCameraRecord>& cameras)
{
    SCameraRecord record;
    std::string name;
    std::string line;
    while (file.ReadLine(line)) {
        line = TrimLeft(line);
        if (TrimWldLine(line) == "}")
            return;
        if (StartsWithText(line, "CAMERA_NAME")) {
            if (QuotedAfter(line, "CAMERA_NAME", name))
                MakeLowerUmlaut(name);
            else
                WarnValue(file, "CAMERA_NAME");
        } else if (StartsWithText(line, "CAMERA_FROM")) {
            if (!ScanVectorAfter(line, "CAMERA_FROM", record.m_From))
                WarnValue(file, "CAMERA_FROM");
        } else if (StartsWithText(line, "CAMERA_AT")) {
            if (!ScanVectorAfter(line, "CAMERA_AT", record.m_At))
                WarnValue(file, "CAMERA_AT");
        } else if (StartsWithText(line, "CAMERA_ROLL")) {
            if (ScanFloatsAfter(line, "CAMERA_ROLL", &record.m_Roll, 1))
                cameras[name] = record;
            else
                WarnValue(file, "CAMERA_ROLL");
        }
    }
}

// Changes only the fields whose lines are present and readable; the rest of light stays as the
// caller passed it. Keywords count anywhere in the line here, not just at its start.
void ReadWldLightBlock(CWldFile& file, GameLight& light)
{
    std::string line;
    while (file.ReadLine(line)) {
        if (TrimWldLine(line) == "}")
            return;
        if (Contains(line, "LIGHT_POSITION")) {
            if (!ScanVectorAfter(line, "LIGHT_POSITION", light.Pos))
                WarnValue(file, "LIGHT_POSITION");
        } else if (Contains(line, "LIGHT_COLOR")) {
            int32_t rgb[3];
            if (ScanIntsAfter(line, "LIGHT_COLOR", rgb, 3))
                light.Color = PackRgb(rgb, true);
            else
                WarnValue(file, "LIGHT_COLOR");
        } else if (Contains(line, "LIGHT_INTENSITY")) {
            if (!ScanIntsAfter(line, "LIGHT_INTENSITY", &light.Intensity, 1))
                WarnValue(file, "LIGHT_INTENSITY");
        }
    }
}

// Stores the position as a direction of length 1 and the intensity as read.
void ReadWldShadowBlock(CWldFile& file, GameLight& shadowLight)
{
    std::string line;
    while (file.ReadLine(line)) {
        if (TrimWldLine(line) == "}")
            return;
        if (Contains(line, "SHADOW_LIGHT_POSITION")) {
            Vector3 p;
            if (!ScanVectorAfter(line, "SHADOW_LIGHT_POSITION", p)) {
                WarnValue(file, "SHADOW_LIGHT_POSITION");
                continue;
            }
            const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            // 3, 0, 4 has length 5 and becomes 0.6, 0, 0.8. A zero vector would divide by zero,
            // and very large components give an infinite length; both are stored undivided.
            if (length > 0.0f && std::isfinite(length))
                p = Vector3(p.x / length, p.y / length, p.z / length);
            shadowLight.Pos = p;
        } else if (Contains(line, "SHADOW_INTENSITY")) {
            if (!ScanIntsAfter(line, "SHADOW_INTENSITY", &shadowLight.Intensity, 1))
                WarnValue(file, "SHADOW_INTENSITY");
        }
    }
}

// Fields without a readable line keep the values the caller passed in, as in the light block.
void ReadWldFogBlock(CWldFile& file, SFogSettings& fog)
{
    std::string line;
    while (file.ReadLine(line)) {
        if (TrimWldLine(line) == "}")
            return;
        if (Contains(line, "FOG_COLOR")) {
            int32_t rgb[3];
            if (ScanIntsAfter(line, "FOG_COLOR", rgb, 3))
                fog.m_Color = PackRgb(rgb, false);
            else
                WarnValue(file, "FOG_COLOR");
        } else if (Contains(line, "FOG_START")) {
            if (!ScanFloatsAfter(line, "FOG_START", &fog.m_Start, 1))
                WarnValue(file, "FOG_START");
        } else if (Contains(line, "FOG_END")) {
            if (!ScanFloatsAfter(line, "FOG_END", &fog.m_End, 1))
                WarnValue(file, "FOG_END");
        }
    }
}

// Tracks two brace levels: CONFIG_GUID counts at level 1, CONFIG_ENABLE and CONFIG_VALUE at level
// 2. True once the closing brace of the block is read, false if the file ends first. Unusable
// values are ignored without a log line.
bool ReadWldConfigBlock(CWldFile& file, std::map<GUID, int32_t>& configMap)
{
    int32_t level = 0;
    GUID guid = -1;
    bool enabled = false;
    std::string line;
    while (file.ReadLine(line)) {
        line = TrimWldLine(line);
        if (StartsWithText(line, "{")) {
            ++level;
        } else if (StartsWithText(line, "}")) {
            // At level 1 this brace closes the block itself; at level 2 it only leaves the inner
            // part.
            if (level <= 1)
                return true;
            --level;
        } else if (StartsWithText(line, "CONFIG_GUID")) {
            GUID value = -1;
            // An unreadable GUID, or one at the wrong level, becomes -1, which also disables the
            // values that follow it.
            guid = level == 1 && ScanIntsAfter(line, "CONFIG_GUID", &value, 1) ? value : -1;
        } else if (StartsWithText(line, "CONFIG_ENABLE")) {
            // Only the first five characters count: "false" in any case, or no word at all,
            // switches the value off, and any other word switches it on.
            const std::string word = TrimWldLine(line.substr(std::strlen("CONFIG_ENABLE"))).substr(0, 5);
            enabled = level == 2 && guid != -1 && !word.empty() && strcasecmp(word.c_str(), "false") != 0;
        } else if (StartsWithText(line, "CONFIG_VALUE") && level == 2 && guid != -1 && enabled) {
            std::string text;
            int32_t value = 0;
            // The scanner wants a keyword to start behind, so a blank is put in front of the text
            // and used as that keyword: the quoted 250 is scanned as " 250". Values below 1 do not
            // enter the map.
            if (QuotedAfter(line, "CONFIG_VALUE", text) && ScanIntsAfter(" " + text, " ", &value, 1) && value >= 1)
                configMap[guid] = value;
        }
    }
    return false;
}

// Fills a creation request from the OBJ_ lines. Each value read sets its flag, so whoever takes
// the record can tell given values from defaults; without a readable OBJ_GUID, CREATE_VALID is not
// added. Header must be a different string from name, which is cleared before header is examined.
void ReadWldObjectBlock(CWldFile& file, const std::string& header, SLevelObjectRecord& record, std::string& name,
                        const std::function<int32_t(int32_t)>& playerColor, std::map<GUID, int32_t>& configMap)
{
    // Reset before the header test, so that an empty block does not hand back the previous
    // object's data.
    record = SLevelObjectRecord();
    record.m_Request.flags = LEVEL_OBJECT_FLAGS;
    name.clear();
    // The block is already closed on its header line, so reading on would swallow lines of the
    // next one.
    if (Contains(header, "}"))
        return;
    CreateHandleRequest& r = record.m_Request;
    std::string raw;
    while (file.ReadLine(raw)) {
        // Comments go first, so a brace inside one does not end the block.
        const std::string line = CutWldComment(raw);
        // Tested before the keywords: a value on the same line as the brace is not read.
        if (Contains(line, "}"))
            return;
        if (Contains(line, "OBJ_GUID")) {
            if (ScanGuidAfter(line, "OBJ_GUID", r.guid))
                r.flags |= CREATE_VALID;
            else
                WarnValue(file, "OBJ_GUID");
        } else if (Contains(line, "OBJ_POSITION")) {
            if (ScanVectorAfter(line, "OBJ_POSITION", r.position))
                r.flags |= CREATE_HAS_POSITION;
            else
                WarnValue(file, "OBJ_POSITION");
        } else if (Contains(line, "OBJ_SCALE")) {
            if (ScanVectorAfter(line, "OBJ_SCALE", r.scale))
                r.flags |= CREATE_HAS_SCALE;
            else
                WarnValue(file, "OBJ_SCALE");
        } else if (Contains(line, "OBJ_XROT")) {
            if (ScanFloatsAfter(line, "OBJ_XROT", &r.xRot, 1))
                r.flags |= CREATE_HAS_XROT;
            else
                WarnValue(file, "OBJ_XROT");
        } else if (Contains(line, "OBJ_YROT")) {
            if (ScanFloatsAfter(line, "OBJ_YROT", &r.yRot, 1))
                r.flags |= CREATE_HAS_YROT;
            else
                WarnValue(file, "OBJ_YROT");
        } else if (Contains(line, "OBJ_ZROT")) {
            if (ScanFloatsAfter(line, "OBJ_ZROT", &r.zRot, 1))
                r.flags |= CREATE_HAS_ZROT;
            else
                WarnValue(file, "OBJ_ZROT");
        } else if (Contains(line, "OBJ_COLOR")) {
            int32_t player = 0;
            // The colours of the handle lists; another number names none.
            if (!ScanIntsAfter(line, "OBJ_COLOR", &player, 1) || player < 0 || player >= HANDLE_LIST_COUNT) {
                WarnValue(file, "OBJ_COLOR");
                continue;
            }
            // Numbers past the player lists but below HANDLE_LIST_COUNT get a colour without
            // choosing a list.
            if (player >= 0 && player < HANDLE_LIST_PLAYER_COUNT) {
                r.handleList = player;
                r.flags |= CREATE_LIST_CHOSEN;
            }
            // Must hold a callable: an empty std::function throws when called.
            r.color = playerColor(player);
            r.flags |= CREATE_HAS_COLOR;
        } else if (Contains(line, "OBJ_NAME")) {
            if (QuotedAfter(line, "OBJ_NAME", name))
                MakeLowerUmlaut(name);
            else
                WarnValue(file, "OBJ_NAME");
        } else if (Contains(line, "OBJ_STAND_ON")) {
            if (!ScanIntsAfter(line, "OBJ_STAND_ON", &record.m_StandOn, 1))
                WarnValue(file, "OBJ_STAND_ON");
        } else if (Contains(line, "[CONFIG]")) {
            // The configuration reader consumes its own closing brace, so that one does not end
            // the object. False means the file is at its end.
            if (!ReadWldConfigBlock(file, configMap))
                return;
        }
    }
}

// Works like ReadWldObjectBlock, with the name inside the record and no nested configuration.
// Lines may come in any order; a repeated single value replaces the earlier one, while demolition
// levels add up in file order.
void ReadWldPatternBlock(CWldFile& file, const std::string& header, SLevelPatternRecord& record)
{
    record = SLevelPatternRecord();
    if (Contains(header, "}"))
        return;
    std::string raw;
    while (file.ReadLine(raw)) {
        const std::string line = CutWldComment(raw);
        if (Contains(line, "}"))
            return;
        // Longer keywords first: several hold a shorter one.
        if (Contains(line, "PTN_TOWER_DEMOLITION_LEVEL")) {
            if (!ScanIntsAfter(line, "PTN_TOWER_DEMOLITION_LEVEL", &record.m_TowerDemolitionLevel, 1))
                WarnValue(file, "PTN_TOWER_DEMOLITION_LEVEL");
        } else if (Contains(line, "PTN_ENTRANCE_DEMOLITION_LEVEL")) {
            if (!ScanIntsAfter(line, "PTN_ENTRANCE_DEMOLITION_LEVEL", &record.m_EntranceDemolitionLevel, 1))
                WarnValue(file, "PTN_ENTRANCE_DEMOLITION_LEVEL");
        } else if (Contains(line, "PTN_DEMOLITION_LEVEL")) {
            // Scanned before the limit is tested, so an unreadable line beyond the limit is
            // reported as unreadable.
            int32_t level = 0;
            if (!ScanIntsAfter(line, "PTN_DEMOLITION_LEVEL", &level, 1))
                WarnValue(file, "PTN_DEMOLITION_LEVEL");
            else if (record.m_DemolitionLevels.size() >= PATTERN_MAX_DEMOLITION_LEVELS)
                Logger().Warning("%s: mehr als %zu PTN_DEMOLITION_LEVEL, Zeile \xfc" "bersprungen\n",
                                 file.GetName().c_str(), PATTERN_MAX_DEMOLITION_LEVELS);
            else
                record.m_DemolitionLevels.push_back(level);
        } else if (Contains(line, "PTN_TOWER_GUID")) {
            if (!ScanGuidAfter(line, "PTN_TOWER_GUID", record.m_TowerGUID))
                WarnValue(file, "PTN_TOWER_GUID");
        } else if (Contains(line, "PTN_TOWER_TYPE")) {
            if (!ScanIntsAfter(line, "PTN_TOWER_TYPE", &record.m_TowerType, 1))
                WarnValue(file, "PTN_TOWER_TYPE");
        } else if (Contains(line, "PTN_ENTRANCE_GUID")) {
            if (!ScanGuidAfter(line, "PTN_ENTRANCE_GUID", record.m_EntranceGUID))
                WarnValue(file, "PTN_ENTRANCE_GUID");
        } else if (Contains(line, "PTN_ENTRANCE_INDEX")) {
            if (!ScanIntsAfter(line, "PTN_ENTRANCE_INDEX", &record.m_EntranceIndex, 1))
                WarnValue(file, "PTN_ENTRANCE_INDEX");
        } else if (Contains(line, "PTN_UPGRADE_LEVEL")) {
            if (!ScanIntsAfter(line, "PTN_UPGRADE_LEVEL", &record.m_UpgradeLevel, 1))
                WarnValue(file, "PTN_UPGRADE_LEVEL");
        } else if (Contains(line, "PTN_NAME")) {
            if (QuotedAfter(line, "PTN_NAME", record.m_Name))
                MakeLowerUmlaut(record.m_Name);
            else
                WarnValue(file, "PTN_NAME");
        } else if (Contains(line, "PTN_GUID")) {
            // CREATE_VALID is added only for a readable GUID, as with objects.
            if (ScanGuidAfter(line, "PTN_GUID", record.m_GUID))
                record.m_Flags |= CREATE_VALID;
            else
                WarnValue(file, "PTN_GUID");
        } else if (Contains(line, "PTN_POSITION")) {
            if (ScanVectorAfter(line, "PTN_POSITION", record.m_Position))
                record.m_Flags |= CREATE_HAS_POSITION;
            else
                WarnValue(file, "PTN_POSITION");
        } else if (Contains(line, "PTN_YROT")) {
            if (ScanFloatsAfter(line, "PTN_YROT", &record.m_YRot, 1))
                record.m_Flags |= CREATE_HAS_YROT;
            else
                WarnValue(file, "PTN_YROT");
        } else if (Contains(line, "PTN_COLOR")) {
            int32_t player = 0;
            if (!ScanIntsAfter(line, "PTN_COLOR", &player, 1)) {
                WarnValue(file, "PTN_COLOR");
                continue;
            }
            // The number is kept as it stands, even outside the player range, and is not
            // translated through a colour function as OBJ_COLOR is. Only a player number also
            // chooses a list.
            record.m_Color = player;
            if (player >= 0 && player < HANDLE_LIST_PLAYER_COUNT) {
                record.m_Player = player;
                record.m_Flags |= CREATE_LIST_CHOSEN;
            }
        }
    }
}
