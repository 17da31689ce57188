/*
 * Packs a game descriptor into its fixed-size form and unpacks it; nothing in the bytes names a
 * field, so both functions must keep the same order and widths.
 */
#include "net/GameDescriptor.h"

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"

namespace {
// 80 bytes of level name, 260 of file name, 8 for the next two numbers, 24 of settings and 40 for
// the last ten numbers give 412, the size the reader checks.
constexpr size_t kLevelNameChars = 40;
constexpr size_t kLevelFileBytes = 260;
}  // namespace

std::vector<uint8_t> WriteGameDescriptor(const GameDescriptor& d)
{
    CBinaryWriter w;
    w.Text16(d.levelName, kLevelNameChars);
    w.Text(d.levelFile, kLevelFileBytes);
    w.Int32(d.levelSourceKind);
    w.Int32(d.levelCheck);
    w.Bytes(d.settingsRest.data(), d.settingsRest.size());
    w.Int32(d.unitLimit);
    w.Int32(d.mapExplored);
    w.Int32(d.gameType);
    w.Int32(d.lockTeams);
    w.Int32(d.saveReplay);
    w.Int32(d.resources);
    w.Int32(d.timeLimit);
    w.Int32(d.gameSpeed);
    w.Int32(d.buildNumber);
    w.Int32(d.checkSumEnabled);
    return w.Take();
}

bool ReadGameDescriptor(const uint8_t* data, size_t size, GameDescriptor& out)
{
    if (!data || size < GAME_DESCRIPTOR_SIZE)
        return false;
    CBinaryReader r(data, GAME_DESCRIPTOR_SIZE);
    GameDescriptor d;
    bool ended = false;
    // All 40 units are read even after the end, so that the reader stands at the file name next;
    // the last one is never taken.
    for (size_t i = 0; i < kLevelNameChars; ++i) {
        const char16_t c = char16_t(r.UInt16());
        ended = ended || c == 0;
        if (!ended && i + 1 < kLevelNameChars)
            d.levelName.push_back(c);
    }
    d.levelFile = r.Text(kLevelFileBytes);
    if (d.levelFile.size() >= kLevelFileBytes)
        d.levelFile.resize(kLevelFileBytes - 1);
    d.levelSourceKind = r.Int32();
    d.levelCheck = r.Int32();
    r.Bytes(d.settingsRest.data(), d.settingsRest.size());
    d.unitLimit = r.Int32();
    d.mapExplored = r.Int32();
    d.gameType = r.Int32();
    d.lockTeams = r.Int32();
    d.saveReplay = r.Int32();
    d.resources = r.Int32();
    d.timeLimit = r.Int32();
    d.gameSpeed = r.Int32();
    d.buildNumber = r.Int32();
    d.checkSumEnabled = r.Int32();
    if (!r.Ok())
        return false;
    // Moved only now, so a failed read leaves out untouched.
    out = std::move(d);
    return true;
}
