#pragma once
// Definitions of temporary upgrades of single objects, read from "data/gifcon/tempupgrades.ini":
// which values change, which effect is shown, which messages go out at the start, on every
// tick and at the end, and for how long.
#include "core/Serializable.h"
#include "objects/HID.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>

class CDataLines;

enum ETempUpgradeFlags : int32_t {
    TEMPUPGRADE_EFFECT = 0x1,
    TEMPUPGRADE_MSGSTART = 0x2,
    TEMPUPGRADE_MSGEND = 0x4,
    TEMPUPGRADE_TAKEUPGRADEVALUES = 0x8,
    TEMPUPGRADE_RADIUS = 0x90,
    TEMPUPGRADE_HANDLELIST = 0xA0,
    TEMPUPGRADE_EFFECTOFFSET = 0x41,
    TEMPUPGRADE_TEMPORARY = 0x80,
    TEMPUPGRADE_TIME = 0x100,
    TEMPUPGRADE_ENEMY = 0x200,
    TEMPUPGRADE_MSGTICK = 0x400,
};

inline constexpr int32_t TEMPUPGRADE_MSG_WORDS = 10;

struct TempUpgradeDef : CSerializable {
    int32_t Flags = 0;
    GUID UpgradeGUID = 0;
    int32_t Time = 0;
    std::string EffectName;
    int32_t EffectOffset = 0;
    std::array<int32_t, TEMPUPGRADE_MSG_WORDS> StartMsg{};
    std::array<int32_t, TEMPUPGRADE_MSG_WORDS> EndMsg{};
    bool Serialize(CTextArchive& archive) override;
};

// A temporary upgrade running on one object.
struct TempUpgradeEntry : CSerializable {
    int32_t Flags = 0;
    GUID UpgradeGUID = 0;
    int32_t RemainingTime = 0;
    int32_t EffectID = 0;
    std::array<int32_t, TEMPUPGRADE_MSG_WORDS> EndMsg{};
    bool Serialize(CTextArchive& archive) override;
};

class CTempUpgradeDefs {
public:
    void ReadText(const std::string& text);
    // False when the file cannot be opened.
    bool Read(const std::string& path);
    bool Get(GUID guid, TempUpgradeDef& out) const;
    std::map<GUID, TempUpgradeDef>& GetMap() { return m_TempUpgradeMap; }

private:
    void Parse(CDataLines& lines);

    std::map<GUID, TempUpgradeDef> m_TempUpgradeMap;
};
