/*
 * Reads a keyword-driven layout file into a list of entries, then draws an icon and a text for
 * them from the current player's data. Loading fills the entries, icon set and font; drawing goes
 * through ComposeTexts, which turns entries into coloured strings, and pointer moves go through
 * EntryAt and ResourceNameText to choose a tooltip. Both paths work on the same entry list in
 * design units, and drawing converts to screen units at the last moment. The widget remembers the
 * text id of the open tooltip so that it can close exactly that one.
 */
#include "hud/StatusBar.h"

#include "core/EngineFile.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "gui/2DResourceCache.h"
#include "gui/FontResource.h"
#include "gui/IconSet.h"
#include "gui/TextManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

enum class StatusKey { Size, IconSize, IconFile, Resource, PlayerName, Colour, FontColour };

struct StatusKeyword {
    const char* word;
    StatusKey key;
};
// Tested in this order; a line is known by its first characters alone.
constexpr StatusKeyword kStatusKeywords[] = {
    {"STATUSSIZE", StatusKey::Size},         {"ICONSIZE", StatusKey::IconSize},
    {"ICONFILE", StatusKey::IconFile},       {"RESOURCE", StatusKey::Resource},
    {"PLAYERNAME", StatusKey::PlayerName},   {"STATUSCOLOR", StatusKey::Colour},
    {"STATUSFONTCOLOR", StatusKey::FontColour},
};

// Widens byte by byte. The cast to unsigned char keeps bytes above 0x7F from being sign-extended:
// 0xE9 becomes 0x00E9 and not 0xFFE9.
std::u16string Ascii(const char* text)
{
    std::u16string out;
    for (const char* c = text; *c; ++c)
        out.push_back(char16_t(static_cast<unsigned char>(*c)));
    return out;
}

}  // namespace

CStatusBarElement::CStatusBarElement(CHudElement* parent, const GuiRect* rect, int layer, CGameEngine* engine)
    : CHudElement(parent, rect, layer), m_GameEngine(engine)
{
}

CStatusBarElement::~CStatusBarElement() { ReleaseIcons(); }

// Gives the icon set back to the cache it came from. Clearing the pointer makes a second call do
// nothing, which matters because both a new ICONFILE line and the destructor come through here.
void CStatusBarElement::ReleaseIcons()
{
    if (m_Icons)
        C2DResourceCache::Release(m_Icons);
    m_Icons = nullptr;
}

// Reads line by line and skips lines that start with no known keyword. The order of lines counts:
// an ICONFILE line is cut with the icon size known at that moment, so ICONSIZE has to stand before
// it. When the file cannot be opened the font stays unset too, and DrawContent then draws no text.
bool CStatusBarElement::LoadConfig(const std::string& path)
{
    CEngineFile file;
    if (!file.Open(path))
        return false;
    std::string line;
    while (file.ReadLine(line)) {
        const StatusKeyword* found = nullptr;
        for (const StatusKeyword& k : kStatusKeywords)
            if (line.compare(0, std::strlen(k.word), k.word) == 0) {
                found = &k;
                break;
            }
        if (!found)
            continue;
        // The value starts one character after the keyword, whatever that character is.
        const size_t start = std::strlen(found->word) + 1;
        // A line that ends with its keyword gives an empty value; the check keeps substr from
        // being called past the end of the line, which would throw.
        const std::string value = line.size() > start ? line.substr(start) : std::string();
        int32_t v[6] = {};
        // The numeric cases take a line only when sscanf reads every number it asks for, so a
        // short line leaves the former settings and the entry list untouched. The size and colour
        // lines are recognised but have no effect here.
        switch (found->key) {
        case StatusKey::Size:
        case StatusKey::Colour: break;
        case StatusKey::IconSize:
            if (std::sscanf(value.c_str(), "%d %d", &v[0], &v[1]) == 2) {
                m_IconWidth = v[0];
                m_IconHeight = v[1];
            }
            break;
        case StatusKey::IconFile:
            ReleaseIcons();
            m_Icons = C2DResourceCache::GetIconSet(value, m_IconWidth, m_IconHeight, false);
            break;
        case StatusKey::Resource:
            if (std::sscanf(value.c_str(), "%d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) == 6)
                m_Entries.push_back({v[0], v[1], v[2], v[3], v[4], v[5]});
            break;
        case StatusKey::PlayerName:
            if (std::sscanf(value.c_str(), "%d %d %d %d", &v[0], &v[1], &v[2], &v[3]) == 4)
                m_Entries.push_back({NAME_KIND, -1, v[0], v[1], v[2], v[3]});
            break;
        // "255 128 0" gives 0xFF0080FF: 255 in the low byte, 128 in the next, 0 above it and full
        // opacity on top.
        case StatusKey::FontColour:
            // The first number lands in the lowest byte.
            if (std::sscanf(value.c_str(), "%d %d %d", &v[0], &v[1], &v[2]) == 3)
                m_FontColor = 0xFF000000u | (uint32_t(v[2]) & 0xFF) << 16 | (uint32_t(v[1]) & 0xFF) << 8 |
                              (uint32_t(v[0]) & 0xFF);
            break;
        }
    }
    m_Font = TextManager().GetFont(FONT_STYLE);
    return true;
}

// Living space has to be tested first, since its kind 5 would also pass the test for ordinary
// resources and then show one number only. The warning colour needs used to exceed available:
// 10/10 keeps the font colour, 11/10 turns red.
std::vector<StatusText> CStatusBarElement::ComposeTexts(const CPlayer& player) const
{
    std::vector<StatusText> out;
    char buffer[32];
    for (const StatusEntry& e : m_Entries) {
        if (e.kind == USED_SPACE) {
            const int32_t used = player.GetResource(USED_SPACE);
            const int32_t available = player.GetResource(AVAILABLE_SPACE);
            std::snprintf(buffer, sizeof buffer, "%d/%d", used, available);
            out.push_back({e.textX, e.textY, Ascii(buffer), available < used ? OVERCROWDED_COLOUR : m_FontColor});
        } else if (e.kind >= 0) {
            std::snprintf(buffer, sizeof buffer, "%d", player.GetResource(e.kind));
            out.push_back({e.textX, e.textY, Ascii(buffer), m_FontColor});
        } else if (e.kind == NAME_KIND) {
            out.push_back({e.textX, e.textY, player.GetName(), m_FontColor});
        }
    }
    return out;
}

// Kinds 0 to 4 map onto consecutive ids, so kind 2 gives 15985. Kind 6, the available space, gets
// -1 like the name, and so has no tooltip of its own.
int32_t CStatusBarElement::ResourceNameText(int32_t kind)
{
    if (kind == USED_SPACE)
        return LIVING_SPACE_TEXT;
    return kind >= 0 && kind < USED_SPACE ? FIRST_NAME_TEXT + kind : -1;
}

// Finds the entry by comparing left edges, so the entries may stand in the file in whatever order.
// With entries starting at 10 and 200, x from 10 to 199 belongs to the first and 200 to 319 to the
// second. Of two entries that match the same point, the earlier one in the list wins.
int32_t CStatusBarElement::EntryAt(int32_t x, int32_t y) const
{
    auto startOf = [](const StatusEntry& e) { return e.icon >= 0 ? std::min(e.iconX, e.textX) : e.textX; };
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        const StatusEntry& e = m_Entries[i];
        if (ResourceNameText(e.kind) < 0)
            continue;
        const int32_t start = startOf(e);
        int32_t end = -1;
        // Looks for the nearest start strictly to the right. Entries without a tooltip, such as
        // the player's name, take part here as well, so a counter's range ends where the name
        // begins.
        for (const StatusEntry& other : m_Entries)
            if (startOf(other) > start && (end < 0 || startOf(other) < end))
                end = startOf(other);
        if (end < 0)
            end = start + LAST_ENTRY_WIDTH;
        // The band reaches one icon height above the upper of icon and text and two below it: with
        // height 16 and top 8, y runs from -8 to 39.
        const int32_t top = std::min(e.iconY, e.textY);
        if (x >= start && x < end && y >= top - m_IconHeight && y < top + 2 * m_IconHeight)
            return int32_t(i);
    }
    return -1;
}

// The widget base carries the rectangle, so the element base gets neither parent nor rectangle.
CStatusBarWidget::CStatusBarWidget(int left, int top, int right, int bottom, CGameEngine* engine)
    : CWidget(GuiRect{left, top, right, bottom}, 1), CStatusBarElement(nullptr, nullptr, 0, engine)
{
    LoadSkin(SKIN_FILE);
    LoadConfig();
}

// Draws nothing without a current player. Icons and texts are independent: a missing icon set
// still leaves the texts, and a missing font still leaves the icons.
void CStatusBarWidget::DrawContent(const GuiRect& clip)
{
    const CPlayer* player = m_GameEngine ? m_GameEngine->GetAktPlayer() : nullptr;
    if (!player)
        return;
    if (m_Icons)
        for (const StatusEntry& e : m_Entries)
            if (e.icon >= 0) {
                const GuiRect dest = DesignToScreenRect(
                    GuiRect{e.iconX, e.iconY, e.iconX + m_IconWidth, e.iconY + m_IconHeight});
                m_Icons->DrawIconPart(dest, &clip, e.icon, 0xFFFFFFFF, 1.0f);
            }
    if (!m_Font)
        return;
    for (const StatusText& t : ComposeTexts(*player)) {
        const GuiPoint p = DesignToScreenPoint(t.x, t.y);
        m_Font->DrawTextW(p.x, p.y, t.text.c_str(), t.colour);
    }
}

// Closes the old tooltip before asking for the new one, because HideTooltip needs the old id and
// then resets it. Moving within one counter keeps the tooltip open, but the show request is sent
// again on each move.
bool CStatusBarWidget::OnMouseMove(const GuiPoint& pos)
{
    const int32_t entry = EntryAt(pos.x, pos.y);
    const int32_t text = entry >= 0 ? ResourceNameText(m_Entries[size_t(entry)].kind) : -1;
    if (text != m_TooltipText)
        HideTooltip();
    if (text >= 0) {
        const StatusEntry& e = m_Entries[size_t(entry)];
        int32_t block[] = {TOOLTIP_SHOW, 5, text, int32_t(TOOLTIP_FLAGS), 0,
                           e.icon >= 0 ? std::min(e.iconX, e.textX) : e.textX, TOOLTIP_TOP};
        m_TooltipText = text;
        NotifyListeners(block);
    }
    return CWidget::OnMouseMove(pos);
}

bool CStatusBarWidget::OnMouseLeave()
{
    HideTooltip();
    return CWidget::OnMouseLeave();
}

void CStatusBarWidget::HideTooltip()
{
    if (m_TooltipText < 0)
        return;
    int32_t block[] = {TOOLTIP_HIDE, 1, m_TooltipText};
    // Reset before the listeners run, so that a nested call finds no open tooltip and sends no
    // second hide message. The block already holds the old id.
    m_TooltipText = -1;
    NotifyListeners(block);
}
