#pragma once
// CHandleScriptSettings: the values a level script hands the handle manager to keep for the
// game objects — two plain settings and a table of five-int entries. Level scripts set them;
// they are kept across a savegame and start afresh with each level.
//
// Threads: game thread only.
#include <array>
#include <cstdint>

class CTextArchive;

class CHandleScriptSettings {
public:
    static constexpr int32_t kInitialSetting1 = 8;
    static constexpr int32_t kInitialSetting2 = 4;
    static constexpr int32_t kTableEntries = 32;
    static constexpr int32_t kEntryValues = 5;
    using Entry = std::array<int32_t, kEntryValues>;

    int32_t GetSetting1() const { return m_Setting1; }
    int32_t GetSetting2() const { return m_Setting2; }
    void SetSetting1(int32_t value) { m_Setting1 = value; }
    void SetSetting2(int32_t value) { m_Setting2 = value; }

    // False, and nothing changed, for an index outside the table (scripts are outside input).
    bool SetTableEntry(int32_t index, const Entry& values);
    // Zeros for an index outside the table.
    Entry GetTableEntry(int32_t index) const;

    void Reset();
    // "m_TriggerSetting1", "m_TriggerSetting2", "m_HandleTable"; older savegames lack them and
    // keep the initial values.
    void Serialize(CTextArchive& archive);

private:
    int32_t m_Setting1 = kInitialSetting1;
    int32_t m_Setting2 = kInitialSetting2;
    std::array<Entry, kTableEntries> m_Table{};
};
