#pragma once
// The pattern engine of a running game: the tile and object definitions, the placed patterns by
// PID, the line tool's temporary patterns by negative PID and the tower records by TID, and the
// generators of the ids. Game objects keep a PID or TID and look the pattern or tower up here;
// nothing holds a pattern across ticks.
//
// Ids: registered PIDs count up from 1, temporary ones down from -3, TIDs up from 1; 0 is none
// and an id is never handed out twice in a game (the generators are saved). Definitions are read
// once and kept until Clear; a saved pattern names its tile file, which is read again on load.
#include "world/Pattern.h"
#include "world/PatternDef.h"
#include "world/PatternEntrance.h"
#include "world/PatternObjectDef.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CTextArchive;

class CPatternEngine {
public:
    CPatternEngine() = default;
    ~CPatternEngine();
    CPatternEngine(const CPatternEngine&) = delete;
    CPatternEngine& operator=(const CPatternEngine&) = delete;

    // Deletes every definition, pattern and tower record; the generators keep their values.
    void Clear();

    // A registered pattern of the tile file (read on first use, shared when static, copied per
    // pattern otherwise); its PID, 0 for an empty name. A file that cannot be read still gives a
    // pattern, on an empty definition.
    int32_t LoadPattern(const std::string& fileName, bool temporary);
    // The same without PID and outside both maps (a savegame's pattern, a remembered one).
    std::unique_ptr<CPattern> LoadUnregisteredPattern(const std::string& fileName);
    // A registered pattern on a new empty definition.
    CPattern* CreatePattern(bool temporary);

    // Null for 0 or an id without an entry; ids below 1 are temporary.
    CPattern* FindPattern(int32_t pid) const;
    CPatternEntrance* FindTower(int32_t tid) const;
    // The registered pattern whose game object the HID names; null for 0 or none.
    CPattern* FindPatternOfHandle(int32_t hid) const;
    bool DeletePattern(int32_t pid);
    int32_t NewPID() { return ++m_PIDGenerator; }
    int32_t NewTemporaryPID() { return --m_TempPIDGenerator; }
    int32_t NewTID() { return ++m_TIDGenerator; }
    // Stores the record under tid, a new TID for tid < 1; a record stored there before is deleted.
    // The TID, 0 for no record.
    int32_t AddTower(std::unique_ptr<CPatternEntrance> tower, int32_t tid = 0);
    bool DeleteTower(int32_t tid);
    size_t GetPatternCount() const { return m_AllPatterns.size(); }
    size_t GetTemporaryPatternCount() const { return m_TempPatterns.size(); }
    size_t GetTowerCount() const { return m_AllTowers.size(); }
    size_t GetPatternDefCount() const { return m_PatternDefs.size(); }

    // An object on a new empty definition.
    std::unique_ptr<CPatternObject> CreateObject();
    // An object on the first definition of that name (exact), null when none is loaded.
    std::unique_ptr<CPatternObject> FindObject(const std::string& name);
    // A new definition read from the file; null (and nothing kept) when it cannot be read.
    const CPatternObjectDef* LoadObjectDef(const std::string& fileName, int32_t shared);
    // An object of the named definition, read on first use; not shared: on a copy of the
    // definition of its own. A file that cannot be read gives an object on an empty definition.
    std::unique_ptr<CPatternObject> GetObject(const std::string& name, bool shared);
    // An object on a deep copy of the object's definition, with its placement.
    std::unique_ptr<CPatternObject> CopyObject(const CPatternObject& object);
    // The object file being read named variants deeper than PATTERN_VARIANT_DEPTH_MAX.
    bool VariantDepthExceeded() const { return m_VariantDepthExceeded; }

    // "m_PIDGenerator", "m_TIDGenerator", "m_AllTowers", "m_AllPatterns": the towers first, so
    // that a pattern's load finds its tower.
    bool Serialize(CTextArchive& archive);

private:
    CPatternDef* FindPatternDef(const std::string& lowerName) const;
    // Enters the pattern under a new PID of the map asked for.
    CPattern* Register(std::unique_ptr<CPattern> pattern, bool temporary);
    std::unique_ptr<CPattern> MakePattern(const std::string& fileName);
    CPatternObjectDef& NewObjectDef();
    bool ParseObjectDef(CPatternObjectDef& def, const std::string& fileName, int32_t shared);

    std::vector<std::unique_ptr<CPatternDef>> m_PatternDefs;
    std::vector<std::unique_ptr<CPatternObjectDef>> m_ObjectDefs;
    // Towers before patterns: a pattern going deletes its tower.
    std::map<int32_t, std::unique_ptr<CPatternEntrance>> m_AllTowers;
    std::map<int32_t, std::unique_ptr<CPattern>> m_AllPatterns;
    std::map<int32_t, std::unique_ptr<CPattern>> m_TempPatterns;
    int32_t m_PIDGenerator = 0;
    int32_t m_TempPIDGenerator = -2;
    int32_t m_TIDGenerator = 0;
    int32_t m_VariantDepth = 0;
    bool m_VariantDepthExceeded = false;
};

bool SerializeRecord(CTextArchive& archive, CPatternEngine& engine, int flags);
