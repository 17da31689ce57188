/*
 * Describes a level before it is played: it fills a LevelInfo from the level's text file and the
 * .wld beside it, and turns the control's current level into text for the menu pages.
 * FillLevelInfos adds lines of both files into one checksum and takes the player slots in a second
 * pass over the first file. The text methods read the control's m_CurLevel, so that must have been
 * filled before; they turn a stored number into words by adding it to the first text id of a run.
 */
#include "app/MainControl.h"

#include "app/LevelPlayerSlots.h"
#include "app/Settings.h"
#include "core/DataLines.h"
#include "core/Logger.h"
#include "gui/TextManager.h"

#include <climits>
#include <cstdint>

namespace {

// Each line: text 11, the label, text 2, the value, text 6.
constexpr int kLineStartText = 11;
constexpr int kLineMiddleText = 2;
constexpr int kLineEndText = 6;
constexpr int kMapLabel = 15650;
constexpr int kSeedLabel = 15659;
constexpr int kSizeLabel = 15651;
constexpr int kPlayersLabel = 15652;
constexpr int kTerrainLabel = 15671;
constexpr int kLandscapeLabel = 15670;
constexpr int kDaytimeLabel = 15672;
constexpr int kResourcesLabel = 15654;
constexpr int kGameTypeLabel = 15673;
// From here on the ids start runs of texts, and the stored value is the offset: map size 2 shows
// text 15452, a player count of 4 shows 15462.
constexpr int kFirstSizeText = 15450;
constexpr int kFirstPlayerCountText = 15458;
constexpr int kFirstTerrainText = 15470;
constexpr int kFirstLandscapeText = 15490;
constexpr int kFirstDaytimeText = 15500;
constexpr int kFirstResourcesText = 15550;
constexpr int kFirstGameTypeText = 15540;
constexpr const char* kPlayerSectionLine = "[PLAYER]";
constexpr const char* kTerrainWidthKey = "TERRAIN_DIM_X ";
constexpr int32_t kSmallMapTiles = 128;
constexpr int32_t kMediumMapTiles = 256;
constexpr size_t kLevelExtensionChars = 4;
// The text of at most this many units.
constexpr size_t kMaxInfoUnits = 8192;

std::u16string TextOf(int id)
{
    const char16_t* text = TextManager().GetText(id);
    return text ? std::u16string(text) : std::u16string();
}

void AppendLine(std::u16string& out, int label, const std::u16string& value)
{
    out += TextOf(kLineStartText) + TextOf(label) + TextOf(kLineMiddleText) + value + TextOf(kLineEndText);
}

// Numbers from set-up files and savegames: a text id out of the int range shows no text.
std::u16string TextAt(int first, int32_t offset)
{
    // Adding in 64 bits keeps a large offset from overflowing: 15450 + 2147483647 falls outside
    // the int range and gives an empty text.
    const int64_t id = int64_t(first) + offset;
    return id >= 0 && id <= INT32_MAX ? TextOf(int(id)) : std::u16string();
}

}  // namespace

static std::string LevelInfoTrimLeft(const std::string& line)
{
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    return line.substr(i);
}

// The downcast holds because CMainControl derives from this class, and the protected constructor
// keeps other code from creating the part on its own.
CMainControl& CMainControlLevelCatalogue::Main() { return static_cast<CMainControl&>(*this); }
const CMainControl& CMainControlLevelCatalogue::Main() const { return static_cast<const CMainControl&>(*this); }

int32_t CMainControlLevelCatalogue::LineChecksum(const std::string& line)
{
    int32_t sum = 0;
    // The cast through int8_t gives the same sum whether the platform's char is signed or not:
    // byte 0xE4 counts as -28.
    for (char c : line)
        sum += static_cast<int32_t>(static_cast<int8_t>(c));
    return sum;
}

bool CMainControlLevelCatalogue::FillLevelInfos(const std::string& path, LevelInfo& out, bool registerPlayers)
{
    Logger().Info("filllevelinfos %s\n", path.c_str());
    out.SetPath(path);
    out.LevelType = LEVELTYPE_FILE;
    std::string text;
    if (!CDataLines::ReadTextFile(path, text))
        return false;
    out.SpielerCount = 0;
    out.LevelCheckSum = 0;
    // The player sections do not count for the checksum: their nations and colours may differ
    // between machines that play the same level.
    CDataLines lines(text);
    std::string line;
    bool inSection = false;
    while (lines.Next(line)) {
        if (inSection) {
            if (LevelInfoTrimLeft(line) == "}")
                inSection = false;
            continue;
        }
        // The section's header line is still summed, because the test for it follows the addition;
        // the lines after it, up to and including the closing brace, are not.
        out.LevelCheckSum += LineChecksum(line);
        if (LevelInfoTrimLeft(line).rfind(kPlayerSectionLine, 0) == 0)
            inSection = true;
    }
    // The first reader has run to its end, so the slots are read from the start of the same text
    // with a new one.
    CDataLines sections(text);
    const std::vector<LobbyPlayerRecord> slots = ReadLevelPlayerSlots(sections);
    out.SpielerCount = static_cast<int32_t>(slots.size());
    // This happens before the .wld is opened, so the lobby keeps the new slots even when the call
    // then returns false.
    if (registerPlayers)
        Main().m_LobbyRecords = slots;

    if (path.size() < kLevelExtensionChars)
        return false;
    const std::string wld = path.substr(0, path.size() - kLevelExtensionChars) + ".wld";
    std::string world;
    if (!CDataLines::ReadTextFile(wld, world))
        return false;
    out.TerrainID = 0;
    CDataLines worldLines(world);
    while (worldLines.Next(line)) {
        out.LevelCheckSum += LineChecksum(line);
        const std::string trimmed = LevelInfoTrimLeft(line);
        if (trimmed.rfind(kTerrainWidthKey, 0) != 0)
            continue;
        int width = 0;
        ScanInt(trimmed.substr(std::char_traits<char>::length(kTerrainWidthKey)), width);
        // A width of 128 gives 1, 256 gives 2 and any other width 0, which GetCurLevelSize shows
        // as texts 15451, 15452 and 15450. Without a width line MapSize keeps the value it came
        // with.
        out.MapSize = width == kSmallMapTiles ? 1 : width == kMediumMapTiles ? 2 : 0;
    }
    return true;
}

std::u16string CMainControlLevelCatalogue::GetCurLevelSize() const
{
    return TextAt(kFirstSizeText, Main().m_CurLevel.MapSize);
}

std::u16string CMainControlLevelCatalogue::GetCurLevelPlayers() const
{
    return TextAt(kFirstPlayerCountText, Main().m_CurLevel.SpielerCount);
}

std::u16string CMainControlLevelCatalogue::BuildCurLevelInfos() const
{
    const LevelInfo& level = Main().m_CurLevel;
    const bool random = level.LevelType == LEVELTYPE_RANDOM;
    std::u16string name;
    // LevelName is a zero-terminated buffer, so the copy ends at the first zero unit.
    for (char16_t c : level.LevelName) {
        if (c == 0)
            break;
        name += c;
    }
    std::u16string out;
    AppendLine(out, random ? kSeedLabel : kMapLabel, name);
    AppendLine(out, kSizeLabel, TextAt(kFirstSizeText, level.MapSize));
    AppendLine(out, kPlayersLabel, TextAt(kFirstPlayerCountText, level.SpielerCount));
    if (random) {
        AppendLine(out, kTerrainLabel, TextAt(kFirstTerrainText, level.RandomTerrain));
        AppendLine(out, kLandscapeLabel, TextAt(kFirstLandscapeText, level.RandomLandscape));
        AppendLine(out, kDaytimeLabel, TextAt(kFirstDaytimeText, level.RandomDaytime));
    }
    AppendLine(out, kResourcesLabel, TextAt(kFirstResourcesText, g_pSettings ? g_pSettings->Resourcen : 0));
    AppendLine(out, kGameTypeLabel, TextAt(kFirstGameTypeText, Main().m_DescriptorGameType));
    // The cut counts units, not lines, so a very long level name can cost the last lines or part
    // of one.
    if (out.size() > kMaxInfoUnits)
        out.resize(kMaxInfoUnits);
    return out;
}
