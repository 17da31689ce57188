/*
 * Reads bit rules from text and evaluates them against a player's upgrades and an object's state.
 * Load and LoadText both hand their lines to Parse, which appends to the rule list without
 * clearing it, so a second call adds to the earlier rules. ComputeMask changes nothing and can be
 * called at any time; without rules it gives 0.
 */
#include "objects/UpgradeBits.h"

#include "core/DataLines.h"
#include "core/PathFunctions.h"
#include "core/TextArchive.h"

#include <algorithm>

namespace {
constexpr int32_t kCondFalse = 0;
constexpr int32_t kCondTrue = 1;
constexpr int32_t kFirstUpgradeGuid = 1000;
constexpr int32_t kMaskBits = 32;

bool Contains(const std::vector<GUID>& list, int32_t guid)
{
    return std::find(list.begin(), list.end(), guid) != list.end();
}
} // namespace

void CUpgradeBits::LoadText(const std::string& text)
{
    CDataLines lines(text);
    Parse(lines);
}

void CUpgradeBits::Parse(CDataLines& lines)
{
    std::string line;
    while (lines.Next(line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // Lower case lets "Bit" and "BIT" match the prefix test below.
        MakeLowerUmlaut(line);
        if (line.compare(0, 3, "bit") != 0)
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        // The number stands between the three letters and the equals sign: "bit 5 = 1001 -1002"
        // gives 5 here and the list {1001, -1002} below.
        const int32_t bit = AtoiText(TrimText(std::string_view(line).substr(3, eq - 3)));
        if (bit < 0)
            continue;
        UpgradeBitDef def;
        def.BitNr = bit;
        const std::string conditions(TrimText(std::string_view(line).substr(eq + 1)));
        size_t pos = 0;
        while ((pos = conditions.find_first_not_of(DATA_FIELD_SEPARATORS, pos)) != std::string::npos) {
            // After the last field end is npos: substr then takes the rest of the text, and the
            // next search from npos ends the loop.
            const size_t end = conditions.find_first_of(DATA_FIELD_SEPARATORS, pos);
            def.List.push_back(AtoiText(std::string_view(conditions).substr(pos, end - pos)));
            pos = end;
        }
        // A rule without conditions would stay true from the start and set its bit for everyone,
        // so it is dropped.
        if (!def.List.empty())
            m_AllBitDefs.push_back(std::move(def));
    }
}

bool CUpgradeBits::Load(const std::string& path)
{
    CDataLines lines("");
    if (!CDataLines::FromFile(path, lines))
        return false;
    Parse(lines);
    return true;
}

uint32_t CUpgradeBits::ComputeMask(const std::vector<GUID>& applied, const ChainTest& passesChain) const
{
    uint32_t mask = 0;
    // Conditions work strictly in order. With only 1001 applied, "1001 -1002" is true and "1002"
    // false, but "1002 1" is true again, because 1 discards whatever came before it.
    for (const UpgradeBitDef& def : m_AllBitDefs) {
        bool c = true;
        for (int32_t d : def.List) {
            if (d == kCondFalse)
                c = false;
            else if (d == kCondTrue)
                c = true;
            else if (d >= kFirstUpgradeGuid)
                c = c && Contains(applied, d);
            else if (d <= -kFirstUpgradeGuid)
                c = c && !Contains(applied, -d);
            else if (d > 0)
                c = c && passesChain && passesChain(d) == 1;
            else {
                // Without a test function the answer counts as -1, which leaves c alone; the
                // positive condition above turns false in the same case.
                const int32_t passes = passesChain ? passesChain(-d) : -1;
                if (passes >= 0)
                    c = c && passes == 0;
            }
        }
        if (c)
            mask |= 1u << (static_cast<uint32_t>(def.BitNr) % kMaskBits);
    }
    return mask;
}

namespace {
// Lets the archive write a plain rule as an object. It borrows the rule, which must outlive it.
struct BitDefItem : CSerializable {
    UpgradeBitDef* def;
    explicit BitDefItem(UpgradeBitDef* d) : def(d) {}
    bool Serialize(CTextArchive& a) override
    {
        a.MemberInt("BitNr", def->BitNr, 0);
        return a.MemberArray("List", def->List, 0);
    }
};
} // namespace

bool CUpgradeBits::Serialize(CTextArchive& archive)
{
    // Written for dumps only: the rules are read from the data file, never from a savegame.
    if (archive.IsLoading())
        return true;
    int32_t count = static_cast<int32_t>(m_AllBitDefs.size());
    archive.MemberInt("m_AllBitDefsCount", count, 0);
    int32_t i = 0;
    for (UpgradeBitDef& def : m_AllBitDefs) {
        BitDefItem item(&def);
        const std::string name = "m_AllBitDefs" + std::to_string(i++);
        archive.MemberObject(name.c_str(), item, 0);
    }
    return true;
}
