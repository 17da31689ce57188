#pragma once
// What a player starts with besides the level's own objects: the resource configuration
// ("data/gifcon/resourcenconfig.ini": start resources and per-object resource values for each of
// the four resource levels) and the default start objects ("data/gifcon/defaultobjects.ini": per
// game type and nation, placed at a player's start marker). Both files are outside input: a
// value index, a nation or a game type out of range is refused with a log line.
#include "objects/HID.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CDataLines;

inline constexpr int32_t START_OBJECT_GAME_TYPES = 7;
inline constexpr int32_t START_OBJECT_NATIONS = 3;
inline constexpr int32_t RESOURCE_LEVELS = 4;

// One record of the resource configuration.
struct ResourceConfigRecord {
    int32_t configGuid = 0;
    std::array<int32_t, RESOURCE_LEVELS> values{};
};

// One default object: its type and its offset from the start marker in cells.
struct DefaultObjectEntry {
    GUID guid = 0;
    int32_t column = 0;
    int32_t row = 0;
};

class CStartObjects {
public:
    // Empty tables when the file cannot be opened ("konnte %s nicht öffnen").
    void ReadResourceConfig(const std::string& file);
    void ParseResourceConfig(CDataLines& lines);
    // The record of an object type; null when it has none.
    const ResourceConfigRecord* FindResourceConfig(GUID guid) const;
    // Every record in file order (the start resources).
    const std::vector<ResourceConfigRecord>& ResourceConfigList() const { return m_ResourceConfigList; }

    // Nation names go through the drop-down list of nations; false on a parsing error (the
    // tables then hold what was read before it).
    using NationOf = std::function<int32_t(std::string& name)>;
    bool LoadDefaultsUnits(const std::string& file, const NationOf& nationOf);
    bool ParseDefaultsUnits(CDataLines& lines, const NationOf& nationOf);
    // Empty for a game type or nation out of range.
    const std::vector<DefaultObjectEntry>& DefaultObjects(int32_t gameType, int32_t nation) const;
    const std::vector<DefaultObjectEntry>& SupplyGroup(int32_t supply, int32_t nation) const;

private:
    std::map<GUID, ResourceConfigRecord> m_ResourceConfig;
    std::vector<ResourceConfigRecord> m_ResourceConfigList;
    std::array<std::vector<DefaultObjectEntry>, START_OBJECT_GAME_TYPES * START_OBJECT_NATIONS> m_DefaultObjects;
    std::array<std::vector<DefaultObjectEntry>, START_OBJECT_NATIONS> m_SupplyGroups;
};
