/*
 * Converts a level's description to and from two forms: named members of a text archive, and the
 * fixed byte layout of a command record header. In that header the descriptor holds the level
 * block followed by ten words of game rules, and each lobby player has a record of its own.
 * Numbers and name characters are stored low byte first by shifting, so the bytes do not depend on
 * the machine. Writer and readers share one field order, and a change in one needs the same change
 * in the others.
 */
#include "game/LevelInfo.h"

#include "core/Logger.h"
#include "core/TextArchive.h"
#include "objects/CommandRecordHeader.h"

#include <algorithm>
#include <cstring>

std::string LevelInfo::GetPath() const
{
    // The length is bounded by the field, so a path that fills it without a closing zero is not
    // read past its end.
    return std::string(LevelPath, strnlen(LevelPath, sizeof LevelPath));
}

void LevelInfo::SetPath(const std::string& path)
{
    // Clearing the whole field first removes the rest of a longer old path and leaves the closing
    // zero. A path that does not fit is cut to the field size less one.
    std::memset(LevelPath, 0, sizeof LevelPath);
    std::memcpy(LevelPath, path.data(), std::min(path.size(), sizeof LevelPath - 1));
}

bool SerializeRecord(CTextArchive& archive, LevelInfo& info, int flags)
{
    archive.MemberWCharArray("LevelName", info.LevelName, LEVELINFO_NAME_LENGTH, flags);
    archive.MemberFixedArray("LevelPath", info.LevelPath, LEVELINFO_PATH_LENGTH, flags);
    archive.MemberInt("LevelType", info.LevelType, flags);
    archive.MemberInt("LevelCheckSum", info.LevelCheckSum, flags);
    archive.MemberInt("SpielerCount", info.SpielerCount, flags);
    archive.MemberInt("MapSize", info.MapSize, flags);
    archive.MemberInt("TerrainID", info.TerrainID, flags);
    archive.MemberInt("RandomTerrain", info.RandomTerrain, flags);
    archive.MemberInt("RandomLandscape", info.RandomLandscape, flags);
    archive.MemberInt("RandomDaytime", info.RandomDaytime, flags);
    if (archive.IsLoading()) {
        // Readers of the name and path stop at a zero; a file without one must not lead them on.
        info.LevelName[LEVELINFO_NAME_LENGTH - 1] = 0;
        info.LevelPath[LEVELINFO_PATH_LENGTH - 1] = 0;
    }
    return true;
}

namespace {
// Size of the level block and so the offset of the first rule word; the assertions in
// MakeCommandRecordHeader tie it to the field lengths.
constexpr size_t kLevelInfoBytes = 372;
// Name field of a lobby record in 16-bit units (80 bytes): up to 39 characters and a closing zero.
constexpr size_t kLobbyNameUnits = 40;

void PutLevelInfoWord(uint8_t* out, int32_t value)
{
    // Shifting an unsigned copy keeps negative values well defined. 372 (0x174) becomes the bytes
    // 74 01 00 00, and -1 becomes four FF bytes.
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t GetLevelInfoWord(const uint8_t* in)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(in[i]) << (8 * i);
    return static_cast<int32_t>(v);
}
} // namespace

CommandRecordHeader MakeCommandRecordHeader(const RecordedGame& game)
{
    const LevelInfo& level = game.level;
    CommandRecordHeader header;
    uint8_t* out = header.descriptor.data();
    // The whole array is written, including what follows the closing zero; 'A' (0x0041) becomes 41
    // 00.
    for (int32_t i = 0; i < LEVELINFO_NAME_LENGTH; ++i) {
        out[2 * i] = static_cast<uint8_t>(level.LevelName[i]);
        out[2 * i + 1] = static_cast<uint8_t>(level.LevelName[i] >> 8);
    }
    std::memcpy(out + 2 * LEVELINFO_NAME_LENGTH, level.LevelPath, LEVELINFO_PATH_LENGTH);
    const GameDescriptorRules& r = game.rules;
    // This order is the layout: eight level words from byte 340, then ten rule words from byte
    // 372, ending at 412. LevelInfoOfCommandRecordHeader reads the first group and
    // ReadRecordedGame the second.
    const int32_t ints[] = {level.LevelType,    level.LevelCheckSum, level.SpielerCount,   level.MapSize,
                            level.TerrainID,    level.RandomTerrain, level.RandomLandscape, level.RandomDaytime,
                            r.UnitLimit,        r.MapExplored,       r.GameType,            r.LockTeams,
                            r.SaveReplay,       r.Resourcen,         r.TimeLimit,           r.GameSpeed,
                            r.BuildNumber,      r.CheckSumEnabled};
    uint8_t* at = out + 2 * LEVELINFO_NAME_LENGTH + LEVELINFO_PATH_LENGTH;
    for (int32_t value : ints) {
        PutLevelInfoWord(at, value);
        at += 4;
    }
    static_assert(2 * LEVELINFO_NAME_LENGTH + LEVELINFO_PATH_LENGTH + 8 * 4 == kLevelInfoBytes);
    static_assert(kLevelInfoBytes + 10 * 4 == RECORD_DESCRIPTOR_SIZE);
    for (const SLobbyRecord& player : game.lobby) {
        // Starts zeroed, so a short name is followed by the zero at which the reader stops.
        std::array<uint8_t, RECORD_LOBBY_RECORD_SIZE> record{};
        // Stops after 39 units, so a longer name is cut and the last unit stays zero.
        for (size_t i = 0; i + 1 < kLobbyNameUnits && i < player.m_Name.size(); ++i) {
            record[2 * i] = static_cast<uint8_t>(player.m_Name[i]);
            record[2 * i + 1] = static_cast<uint8_t>(player.m_Name[i] >> 8);
        }
        // Seven words from byte 80 to 108. The reader takes the first six and passes over the
        // constant 1.
        const int32_t fields[] = {player.m_Kind, player.m_NetId,    player.m_Nation, player.m_Team,
                                  player.m_Handicap, player.m_Color, 1};
        uint8_t* f = record.data() + 2 * kLobbyNameUnits;
        for (int32_t value : fields) {
            PutLevelInfoWord(f, value);
            f += 4;
        }
        static_assert(2 * kLobbyNameUnits + 7 * 4 == RECORD_LOBBY_RECORD_SIZE);
        header.lobbyRecords.push_back(record);
    }
    return header;
}

// For a level alone: rules and lobby are written as a fresh RecordedGame holds them.
CommandRecordHeader MakeCommandRecordHeader(const LevelInfo& level)
{
    RecordedGame game;
    game.level = level;
    return MakeCommandRecordHeader(game);
}

LevelInfo LevelInfoOfCommandRecordHeader(const CommandRecordHeader& header)
{
    LevelInfo level;
    const uint8_t* in = header.descriptor.data();
    for (int32_t i = 0; i < LEVELINFO_NAME_LENGTH; ++i)
        level.LevelName[i] = static_cast<char16_t>(in[2 * i] | in[2 * i + 1] << 8);
    std::memcpy(level.LevelPath, in + 2 * LEVELINFO_NAME_LENGTH, LEVELINFO_PATH_LENGTH);
    // The bytes come from outside, so both texts are closed here even if the header carries no
    // zero.
    level.LevelName[LEVELINFO_NAME_LENGTH - 1] = 0;
    level.LevelPath[LEVELINFO_PATH_LENGTH - 1] = 0;
    int32_t* ints[] = {&level.LevelType, &level.LevelCheckSum, &level.SpielerCount,   &level.MapSize,
                       &level.TerrainID, &level.RandomTerrain, &level.RandomLandscape, &level.RandomDaytime};
    const uint8_t* at = in + 2 * LEVELINFO_NAME_LENGTH + LEVELINFO_PATH_LENGTH;
    for (int32_t* value : ints) {
        *value = GetLevelInfoWord(at);
        at += 4;
    }
    return level;
}

// Everything is read into locals and handed to game after the build check, so a refused header
// leaves game as it was.
bool ReadRecordedGame(const CommandRecordHeader& header, RecordedGame& game)
{
    const uint8_t* in = header.descriptor.data() + kLevelInfoBytes;
    GameDescriptorRules rules;
    int32_t* ints[] = {&rules.UnitLimit,  &rules.MapExplored, &rules.GameType,  &rules.LockTeams,
                       &rules.SaveReplay, &rules.Resourcen,   &rules.TimeLimit, &rules.GameSpeed,
                       &rules.BuildNumber, &rules.CheckSumEnabled};
    for (int32_t* value : ints) {
        *value = GetLevelInfoWord(in);
        in += 4;
    }
    // The default build number of the rules is the one accepted; a header with any other is logged
    // and refused.
    if (rules.BuildNumber != GameDescriptorRules{}.BuildNumber) {
        Logger().Warning("vorhandenes Recordfile ist nicht mehr abtodate!\n");
        return false;
    }
    std::vector<SLobbyRecord> lobby;
    for (const auto& record : header.lobbyRecords) {
        SLobbyRecord player;
        // Ends at the first zero or after 39 units, matching the limit the writer keeps.
        for (size_t i = 0; i + 1 < kLobbyNameUnits; ++i) {
            const char16_t c = static_cast<char16_t>(record[2 * i] | record[2 * i + 1] << 8);
            if (c == 0)
                break;
            player.m_Name.push_back(c);
        }
        const uint8_t* f = record.data() + 2 * kLobbyNameUnits;
        int32_t* fields[] = {&player.m_Kind, &player.m_NetId, &player.m_Nation, &player.m_Team,
                             &player.m_Handicap, &player.m_Color};
        for (int32_t* value : fields) {
            *value = GetLevelInfoWord(f);
            f += 4;
        }
        lobby.push_back(std::move(player));
    }
    // The level block is decoded separately, since the words read above start behind it.
    game.level = LevelInfoOfCommandRecordHeader(header);
    game.rules = rules;
    game.lobby = std::move(lobby);
    return true;
}
