/*
 * Parses text blocks that describe temporary upgrades into a map keyed by GUID, and saves and
 * loads both the definitions and the running entries through a text archive. Both reading methods
 * end in Parse, which fills one working definition line by line and files a copy at END. Get then
 * hands out copies, so a caller cannot change the stored definition through it.
 */
#include "objects/TempUpgradeDefs.h"

#include "core/DataLines.h"
#include "core/TextArchive.h"

#include <algorithm>
#include <cstdlib>

namespace {

// "%X" for the id, then blank-separated "%d" fields; at most ten numbers in all.
void ReadMessage(const std::string& line, size_t from, std::array<int32_t, TEMPUPGRADE_MSG_WORDS>& msg)
{
    msg.fill(0);
    size_t pos = from;
    for (size_t i = 0; i < msg.size() && pos < line.size(); ++i) {
        pos = line.find_first_not_of(' ', pos);
        if (pos == std::string::npos)
            break;
        // find answers npos for the last field, and min turns that into the end of the line.
        const size_t end = std::min(line.find(' ', pos), line.size());
        const std::string field = line.substr(pos, end - pos);
        int value = 0;
        if (i == 0)
            msg[0] = static_cast<int32_t>(std::strtoul(field.c_str(), nullptr, 16));
        else if (ScanInt(field, value))
            msg[i] = value;
        else
            break;
        pos = end;
    }
}

// Gives 0 when the line ends before from.
int32_t ScanFrom(const std::string& line, size_t from)
{
    int value = 0;
    if (from < line.size())
        ScanInt(std::string_view(line).substr(from), value);
    return value;
}
} // namespace

// The names passed here are the keys the archive sees, so they have to stay the same when a field
// is renamed. The result is that of the last member alone.
bool TempUpgradeDef::Serialize(CTextArchive& a)
{
    a.MemberInt("Flags", Flags, 0);
    a.MemberInt("UpgradeGUID", UpgradeGUID, 0);
    a.MemberInt("Time", Time, 0);
    a.SerializeString("EffectName", EffectName, 0);
    a.MemberInt("EffectOffset", EffectOffset, 0);
    a.MemberIntArray("StartMsg", StartMsg.data(), TEMPUPGRADE_MSG_WORDS, 0);
    return a.MemberIntArray("EndMsg", EndMsg.data(), TEMPUPGRADE_MSG_WORDS, 0);
}

bool TempUpgradeEntry::Serialize(CTextArchive& a)
{
    a.MemberInt("Flags", Flags, 0);
    a.MemberInt("UpgradeGUID", UpgradeGUID, 0);
    a.MemberInt("RemainingTime", RemainingTime, 0);
    a.MemberInt("EffectID", EffectID, 0);
    return a.MemberIntArray("EndMsg", EndMsg.data(), TEMPUPGRADE_MSG_WORDS, 0);
}

void CTempUpgradeDefs::ReadText(const std::string& text)
{
    CDataLines lines(text);
    Parse(lines);
}

// Only the GUID and the flags start afresh with a block. Time, effect and messages keep the values
// of the block before, and the flags record which of them this block set.
void CTempUpgradeDefs::Parse(CDataLines& lines)
{
    std::string line;
    TempUpgradeDef def;
    bool started = false; // a definition without its TEMPUPGRADE line is ignored
    while (lines.Next(line)) {
        if (StartsWithText(line, "TEMPUPGRADE ")) {
            def.UpgradeGUID = ScanFrom(line, 12);
            def.Flags = 0;
            started = true;
        } else if (line == "TAKEUPGRADEVALUES") {
            def.Flags |= TEMPUPGRADE_TAKEUPGRADEVALUES;
        } else if (StartsWithText(line, "MSGTICK")) {
            def.Flags |= TEMPUPGRADE_MSGTICK;
            // The tick message goes into EndMsg, the field MSGEND fills too; the flag tells which
            // use is meant.
            ReadMessage(line, 8, def.EndMsg);
        } else if (line == "END") {
            // A second definition of the same GUID replaces the first.
            if (started)
                m_TempUpgradeMap[def.UpgradeGUID] = def;
            started = false;
        } else if (line == "TEMPRADIUSUPGRADE") {
            // The value 0x90 contains the 0x80 of TEMPUPGRADE_TEMPORARY, and the handle list's
            // 0xA0 does too, so a test for either must compare the whole mask, not just look for a
            // nonzero result.
            def.Flags |= TEMPUPGRADE_RADIUS;
        } else if (line == "TEMPHANDLELISTUPGRADE") {
            def.Flags |= TEMPUPGRADE_HANDLELIST;
        } else if (StartsWithText(line, "EFFECT ")) {
            def.EffectOffset = ScanFrom(line, 7);
            // "EFFECT 30 Glow" gives offset 30 and the name Glow; without a second blank the name
            // is empty.
            const size_t blank = line.find(' ', 7);
            def.EffectName = blank == std::string::npos ? std::string() : line.substr(blank + 1);
            def.Flags |= TEMPUPGRADE_EFFECTOFFSET;
        } else if (StartsWithText(line, "MSGSTART ")) {
            ReadMessage(line, 9, def.StartMsg);
            def.Flags |= TEMPUPGRADE_MSGSTART;
        } else if (StartsWithText(line, "MSGEND ")) {
            ReadMessage(line, 7, def.EndMsg);
            def.Flags |= TEMPUPGRADE_MSGEND;
        } else if (StartsWithText(line, "UPGRADETIME ")) {
            def.Time = ScanFrom(line, 12);
            def.Flags |= TEMPUPGRADE_TIME;
        } else if (line == "UPGRADETEMPORARY") {
            def.Flags |= TEMPUPGRADE_TEMPORARY;
        } else if (line == "ENEMYUPGRADE") {
            def.Flags |= TEMPUPGRADE_ENEMY;
        }
    }
}

// Adds to the map without clearing it, so definitions from an earlier read remain unless
// redefined.
bool CTempUpgradeDefs::Read(const std::string& path)
{
    CDataLines lines("");
    if (!CDataLines::FromFile(path, lines))
        return false;
    Parse(lines);
    return true;
}

bool CTempUpgradeDefs::Get(GUID guid, TempUpgradeDef& out) const
{
    auto it = m_TempUpgradeMap.find(guid);
    if (it == m_TempUpgradeMap.end())
        return false;
    out = it->second;
    return true;
}
