#pragma once
// CMultiplayerLevelList: the stored maps offered for multiplayer and skirmish games, from the
// numbered list files "levels0000.ini", "levels0001.ini", ... of "data/levels/multiplayer",
// read without gaps from 0000 and at most 10000 of them.
//
// List file: "NAME " sets the pending name number (atoi of the rest; it carries over into the
// next file), "TYPE " the pending type (empty at the start of every file), "PATH " appends a
// level of the pending number, the rest of the line as path and the pending type. Nothing is
// trimmed; other lines are ignored. A list holds at most kMaxLevels levels; more are refused
// with a log line.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct MultiplayerLevel {
    int32_t m_NameId = 0;
    std::string m_Path;
    std::string m_Type;
};

class CMultiplayerLevelList {
public:
    static constexpr int32_t kMaxLists = 10000;
    static constexpr int32_t kMaxLevels = 4096;
    using TextLookup = std::function<std::u16string(int32_t)>;

    CMultiplayerLevelList() = default;
    virtual ~CMultiplayerLevelList() = default;

    // False (warned) when there is no levels0000.ini.
    bool Load(const std::string& folder = "data/levels/multiplayer");
    // The display name and index of every level of the type, in list order.
    void FindByType(std::vector<std::pair<std::u16string, int32_t>>& result, const std::string& type,
                    const TextLookup& text) const;
    std::string GetPath(int32_t index) const;
    std::u16string GetName(int32_t index, const TextLookup& text) const;
    const std::vector<MultiplayerLevel>& Levels() const { return m_Levels; }

private:
    void ReadList(const std::string& text, int32_t& pendingName);

    std::vector<MultiplayerLevel> m_Levels;
};
