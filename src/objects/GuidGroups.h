#pragma once
// CGuidGroups: the per-player bookkeeping by object type (GUID) that rules, build menus,
// triggers and the HUD ask about: how many objects of a GUID a player has, has in production
// and has lost, which GUIDs form a named group (a group counts as the sum of its members,
// nested groups included), which GUIDs are heroes, and which GUID a creation request is
// translated into. Part of CHandleManager; game thread only.
#include "objects/HID.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CTextArchive;

inline constexpr int32_t GUID_COUNTER_LISTS = 9;

// Upgrades a player receives when an object of a translated GUID is created.
std::vector<GUID> GetCreationUpgrades(GUID guid);

class CGuidGroups {
public:
    // "data/gifcon/guidgroups.ini", "data/gifcon/heroes.ini", "data/gifcon/Translate.ini";
    // false when the file cannot be opened.
    bool ReadGuidGroups(const std::string& path);
    bool ReadHeroes(const std::string& path);
    bool ReadTranslateIni(const std::string& path);
    // The same from text already in memory (tests, archives).
    void ParseGuidGroups(const std::string& text);
    void ParseHeroes(const std::string& text);
    void ParseTranslate(const std::string& text);
    // A new level reads its groups afresh.
    void ClearGroupDefinitions() { m_GuidGroups.clear(); }

    int32_t GetHeroIndex(GUID guid) const;
    bool IsGroup(GUID guid) const { return m_GuidGroups.count(guid) != 0; }
    // Empty when the GUID is not translated.
    std::string GetTranslation(GUID guid) const;

    // Lists outside 0..7 are ignored (adders) or give 0 (getters).
    void AddGuidCount(int32_t list, GUID guid, int32_t delta);
    int32_t GetGuidCount(int32_t list, GUID guid) const;
    void AddMakingGuidCount(int32_t list, GUID guid, int32_t delta);
    int32_t GetMakingGuidCount(int32_t list, GUID guid) const;
    void AddBodyCount(int32_t list, GUID guid, int32_t delta);
    int32_t GetBodyCount(int32_t list, GUID guid) const;

    // ---- savegame (GuidGroupsSavegame.cpp) ----
    // "m_GuidCounter" and "m_MakingGuidCounter"; "m_BODYCounter" comes later in the manager.
    void SerializeCounters(CTextArchive& archive);
    void SerializeBodyCounters(CTextArchive& archive);

private:
    using CounterMap = std::map<GUID, int32_t>;
    static void Add(CounterMap* maps, int32_t list, GUID guid, int32_t delta);
    // Group members are summed; depth guards against a group that names itself.
    int32_t Sum(const CounterMap* maps, int32_t list, GUID guid, int32_t depth) const;

    std::map<GUID, std::vector<GUID>> m_GuidGroups;
    std::vector<GUID> m_HeroGuids;
    std::map<GUID, std::string> m_TranslateMap;
    CounterMap m_GuidCounter[GUID_COUNTER_LISTS];
    CounterMap m_MakingGuidCounter[GUID_COUNTER_LISTS];
    CounterMap m_BODYCounter[HANDLE_LIST_PLAYER_COUNT];
};

// atoi: leading blanks, an optional sign, digits; 0 when there are none. Clamped to 32 bits.
int32_t AtoiLatin1(const std::string& text, size_t from = 0);
