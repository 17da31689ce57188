#pragma once
// The pattern engine of a running game: the tile definitions by file name, the placed patterns
// by PID and the tower records by TID, and the generators of both ids. Game objects keep a PID
// or TID and look the pattern or tower up here.
#include "world/Pattern.h"
#include "world/PatternDef.h"
#include "world/PatternEntrance.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CTextArchive;

class CPatternEngine {
public:
    // The definition known under the file name (lower-cased), made when it is not yet known.
    CPatternDef* GetPatternDef(const std::string& fileName);
    // A new placed pattern of the named definition; null for an empty name.
    std::unique_ptr<CPattern> CreatePattern(const std::string& fileName);

    // Registers under a new id; the id is returned.
    int32_t AddPattern(std::unique_ptr<CPattern> pattern);
    int32_t AddTower(std::unique_ptr<CPatternEntrance> tower);
    // Null for 0 or an id without an entry.
    CPattern* FindPattern(int32_t pid) const;
    CPatternEntrance* FindTower(int32_t tid) const;
    size_t GetPatternCount() const { return m_AllPatterns.size(); }
    size_t GetTowerCount() const { return m_AllTowers.size(); }

    // "m_PIDGenerator", "m_TIDGenerator", "m_AllTowers", "m_AllPatterns": the towers first, so
    // that a pattern's load finds its tower.
    bool Serialize(CTextArchive& archive);

private:
    int32_t m_PIDGenerator = 0;
    int32_t m_TIDGenerator = 0;
    std::map<int32_t, std::unique_ptr<CPatternEntrance>> m_AllTowers;
    std::map<int32_t, std::unique_ptr<CPattern>> m_AllPatterns;
    std::map<std::string, std::unique_ptr<CPatternDef>> m_Defs;
};

bool SerializeRecord(CTextArchive& archive, CPatternEngine& engine, int flags);
