#pragma once
// The bindable key functions as the controls page shows them: one text per key id of the key
// map, the function being edited, its name and key texts, and the rebinding of that function
// to a new key combination.
//
// Threads: main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CKeyChord;
class CKeyMap;

class CKeyFunctionList {
public:
    static constexpr int BUFFER_SIZE = 40;
    // The text of a table id; empty when the table has none.
    using TextLookup = std::function<std::u16string(int32_t id)>;

    // One entry per key id of the map, in its order: the text 40000 + id where there is one
    // (below 50000), else the text id itself; ids above 100 show their number after the text.
    // Both buffers are emptied.
    void Build(const CKeyMap& keys, const TextLookup& texts);
    const std::vector<std::u16string>& GetTexts() const { return m_Texts; }
    // The entry becomes the function being edited: the key map takes its binding context and the
    // buffers its name and current keys. Ignored outside the list.
    void Select(int index, CKeyMap& keys);
    int32_t GetSelectedKeyId() const { return m_SelectedKeyId; }
    // Binds the chord to the function being edited when no active binding uses it; otherwise the
    // key buffer shows the function's keys again and the result is false.
    bool Assign(const CKeyChord& chord, CKeyMap& keys);
    char16_t* GetNameBuffer() { return m_Name.data(); }
    char16_t* GetKeyBuffer() { return m_Key.data(); }

private:
    void ShowKeysOf(int32_t keyId, const CKeyMap& keys);
    static void Fill(std::array<char16_t, BUFFER_SIZE>& buffer, const std::u16string& text);

    std::vector<int32_t> m_KeyIds;
    std::vector<std::u16string> m_Texts;
    int32_t m_SelectedKeyId = -1;
    std::array<char16_t, BUFFER_SIZE> m_Name{};
    std::array<char16_t, BUFFER_SIZE> m_Key{};
};
