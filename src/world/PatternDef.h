#pragma once
// A pattern tile definition (".ptn") as far as placed patterns and towers need it: its file
// name, which identifies it in savegames, and per tower type the object definitions a tower
// slot offers.
//
// TODO: the tile file reader (pieces, walk paths, tower slots with their entrances) comes with
// the castle walls; until then a definition holds what is added to it.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A piece, tower or entrance object definition, known by its file name.
struct CPatternObjectDef {
    std::string m_FileName;
};

class CPatternDef {
public:
    explicit CPatternDef(std::string fileName) : m_FileName(std::move(fileName)) {}
    const std::string& GetFileName() const { return m_FileName; }

    void AddTowerObjectDef(int32_t towerType, CPatternObjectDef def);
    // Null when n lies outside the type's list.
    const CPatternObjectDef* GetTowerObjectDef(int32_t towerType, int32_t n) const;

private:
    std::string m_FileName;
    std::map<int32_t, std::vector<CPatternObjectDef>> m_TowerObjects;
};
