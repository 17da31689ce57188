#pragma once
// CRandomMapTypes: the choices the set-up offers for skirmish and multiplayer games, from
// "data/gifcon/randommaptypes.ini": game types, three kinds of random-map options (M: the
// landscape script, L: its land, D: the time of day) and nations. Each choice pairs a display
// name (a text number) with a value; the M, L and D values of the chosen options, joined by
// ",", are the random map's defines.
//
// File: pairs of lines. "MNAME ", "LNAME ", "DNAME ", "GNAME ", "NNAME " set the pending name
// number (atoi of the rest); "MSCRIPT ", "LTYPE ", "DTYPE ", "GTYPE ", "NTYPE " append an entry
// of the pending number and the rest of the line (untrimmed) to their list. A value line before
// any name line pairs with name number 0. Lists hold at most kMaxEntries each; more is refused
// with a log line.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct RandomMapTypeEntry {
    int32_t m_NameId = 0;
    std::string m_Value;
};

class CRandomMapTypes {
public:
    static constexpr int32_t kMaxEntries = 256;
    static constexpr int32_t kGameTypeTextBase = 15540;
    using TextLookup = std::function<std::u16string(int32_t)>;

    CRandomMapTypes() = default;
    virtual ~CRandomMapTypes() = default;

    // False when the file cannot be opened (the lists stay empty).
    bool Load(const std::string& path = "data/gifcon/randommaptypes.ini");
    void LoadText(const std::string& text);

    void GetMapTexts(std::vector<std::u16string>& out, const TextLookup& text) const;
    void GetLTexts(std::vector<std::u16string>& out, const TextLookup& text) const;
    void GetDTexts(std::vector<std::u16string>& out, const TextLookup& text) const;
    void GetGameTypeTexts(std::vector<std::u16string>& out, const TextLookup& text) const;
    std::string GetMapValue(int32_t k) const { return ValueOf(m_MapOptions, k); }
    std::string GetLValue(int32_t k) const { return ValueOf(m_LOptions, k); }
    std::string GetDValue(int32_t k) const { return ValueOf(m_DOptions, k); }
    std::string GetGameTypeValue(int32_t k) const { return ValueOf(m_GameTypes, k); }
    // m_NameId - 15540 of the k-th game type; 0 when k is out of range.
    int32_t GetGameType(int32_t k) const;
    // Index of the first nation whose value equals the tag exactly; -1 (logged) when none.
    int32_t FindNation(const std::string& tag) const;
    // The defines of a random map: the chosen M, L and D values joined by ",".
    std::string Defines(int32_t map, int32_t land, int32_t daytime) const;

    const std::vector<RandomMapTypeEntry>& MapOptions() const { return m_MapOptions; }
    const std::vector<RandomMapTypeEntry>& Nations() const { return m_Nations; }

private:
    static std::string ValueOf(const std::vector<RandomMapTypeEntry>& list, int32_t k);

    std::vector<RandomMapTypeEntry> m_MapOptions;
    std::vector<RandomMapTypeEntry> m_LOptions;
    std::vector<RandomMapTypeEntry> m_DOptions;
    std::vector<RandomMapTypeEntry> m_GameTypes;
    std::vector<RandomMapTypeEntry> m_Nations;
};
