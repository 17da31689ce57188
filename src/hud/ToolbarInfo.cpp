/*
 * Draws a label's stored text and a portrait's stored icon at the widget's screen position; each
 * draws nothing while its content is empty or zero.
 */
#include "hud/ToolbarInfo.h"

#include "gui/FontResource.h"
#include "gui/TextManager.h"
#include "hud/GuiIconTable.h"

namespace {
constexpr const char* kFontStyle = "BuildToolBar";
constexpr uint32_t kTextColour = 0xFFFFFFFF;
}  // namespace

void CToolbarLabel::SetTextId(int32_t id)
{
    // Id 0, an id that is not found and an entry without text all clear the label, so the previous
    // text does not stay behind.
    const char16_t* text = nullptr;
    m_Text = id != 0 && TextManager().FindText(id, &text) && text ? std::u16string(text) : std::u16string();
}

void CToolbarLabel::DrawContent(const GuiRect&)
{
    if (m_Text.empty())
        return;
    if (CFontResource* font = TextManager().GetFont(kFontStyle)) {
        const GuiRect r = GetScreenClientRect();
        font->DrawTextW(r.left, r.top, m_Text.c_str(), kTextColour);
    }
}

void CToolbarPortrait::DrawContent(const GuiRect& clip)
{
    if (m_Icon == 0 || !m_IconTable)
        return;
    m_IconTable->DrawIcon({m_Icon, GetScreenClientRect(), clip, CGuiIconTable::MODE_PORTRAIT,
                           0xFFFFFFFF, 1.0f});
}
