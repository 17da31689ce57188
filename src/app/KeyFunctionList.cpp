/*
 * Turns the ids of a key map into display rows and rebinds the row picked. Build fills two
 * parallel vectors, ids and texts, and clears the selection, so Select must follow before Assign
 * does anything. Select and Assign both refill the key buffer from the map through ShowKeysOf, so
 * it shows what the map holds and not what was typed.
 */
#include "app/KeyFunctionList.h"

#include "core/Logger.h"
#include "gui/KeyChord.h"
#include "input/KeyMap.h"

#include <algorithm>
#include <list>

namespace {
constexpr int32_t kKeyTextBase = 40000;
constexpr int32_t kKeyTextEnd = 50000;
// Key ids above this are numbered in the list (bindings beyond the named functions).
constexpr int32_t kLastNamedKeyId = 100;

std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }
} // namespace

void CKeyFunctionList::Build(const CKeyMap& keys, const TextLookup& texts)
{
    std::list<int32_t> ids;
    keys.GetKeyIds(ids);
    m_KeyIds.assign(ids.begin(), ids.end());
    m_Texts.clear();
    for (int32_t id : m_KeyIds) {
        std::u16string text;
        // The bound keeps 40000 + id below 50000: id 12 asks for text 40012, while id 10000 goes
        // straight to the lookup under its own number.
        if (id >= 0 && id < kKeyTextEnd - kKeyTextBase)
            text = texts(kKeyTextBase + id);
        if (text.empty())
            text = texts(id);
        if (text.empty()) {
            Logger().Error("error text does not exist\n");
            text = u"error";
        }
        if (id > kLastNamedKeyId)
            text += Widen(" [KEYID " + std::to_string(id) + "]");
        m_Texts.push_back(std::move(text));
    }
    m_SelectedKeyId = -1;
    m_Name.fill(0);
    m_Key.fill(0);
}

void CKeyFunctionList::Select(int index, CKeyMap& keys)
{
    if (index < 0 || static_cast<size_t>(index) >= m_KeyIds.size())
        return;
    m_SelectedKeyId = m_KeyIds[static_cast<size_t>(index)];
    keys.SelectKeyContext(m_SelectedKeyId);
    ShowKeysOf(m_SelectedKeyId, keys);
    Fill(m_Name, m_Texts[static_cast<size_t>(index)]);
}

bool CKeyFunctionList::Assign(const CKeyChord& chord, CKeyMap& keys)
{
    if (m_SelectedKeyId < 0)
        return false;
    const std::string text = chord.GetText();
    if (!keys.IsChordFree(text, false)) {
        ShowKeysOf(m_SelectedKeyId, keys);
        return false;
    }
    keys.SetKeyText(m_SelectedKeyId, text);
    ShowKeysOf(m_SelectedKeyId, keys);
    return true;
}

void CKeyFunctionList::ShowKeysOf(int32_t keyId, const CKeyMap& keys)
{
    std::string text;
    // A function without a key text empties the buffer.
    Fill(m_Key, keys.GetKeyText(keyId, text) ? CKeyChord(text).GetDisplayText() : std::u16string());
}

void CKeyFunctionList::Fill(std::array<char16_t, BUFFER_SIZE>& buffer, const std::u16string& text)
{
    buffer.fill(0);
    // At most 39 characters are copied, so a zero left by the fill ends the text.
    std::copy_n(text.begin(), std::min<size_t>(text.size(), BUFFER_SIZE - 1), buffer.begin());
}
