#pragma once
// The rules of "data\gifcon\Upgrades.ini" that turn a player's applied upgrades and an object's
// state into the 32-bit mask choosing the variant of each of its behaviours.
//
// A rule "bit n = d1 d2 ..." walks its conditions left to right with a truth value that starts
// true: 0 makes it false, 1 true again; 1000 and above need the upgrade in the applied list,
// -1000 and below need it absent; 2..999 need the object to pass the "MY_MM" chain of the target
// definition of that button message, -999..-1 need it not to (a missing definition leaves the
// value as it is). Rules are alternatives: each true rule sets bit n mod 32.
#include "core/Serializable.h"
#include "objects/HID.h"

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

class CDataLines;

struct UpgradeBitDef {
    int32_t BitNr = 0;
    std::vector<int32_t> List;
};

class CUpgradeBits : public CSerializable {
public:
    // Reads the rules from text; lines that are not rules are skipped.
    void LoadText(const std::string& text);
    // False when the file cannot be read (no rules: every mask is 0).
    bool Load(const std::string& path);
    // passesChain (button message) -> 1 passes, 0 fails, -1 no such target definition or object.
    using ChainTest = std::function<int32_t(int32_t buttonMsg)>;
    uint32_t ComputeMask(const std::vector<GUID>& applied, const ChainTest& passesChain) const;
    const std::list<UpgradeBitDef>& GetDefinitions() const { return m_AllBitDefs; }
    // "m_AllBitDefs": each rule as "BitNr" and "List".
    bool Serialize(CTextArchive& archive) override;

private:
    void Parse(CDataLines& lines);

    std::list<UpgradeBitDef> m_AllBitDefs;
};
