/*
 * Shows either text fetched from the listeners or credits read from a file and scrolled by the
 * clock. For ordinary text Refresh asks the listeners, LayoutText rebuilds the text manager's
 * default layout and DrawContent draws the part of it under m_View, which GUIMSG_SCROLL_TO moves.
 * Credits are laid out by StartCredits into m_CreditsLayout; after that DrawContent advances them,
 * changes the backgrounds and finally sends an escape to the root.
 */
#include "gui/MenuLabel.h"

#include <algorithm>

#include "core/CodePage.h"
#include "core/EngineFile.h"
#include "core/Logger.h"
#include "gui/2DResourceCache.h"
#include "gui/FontResource.h"
#include "gui/GuiClock.h"
#include "gui/IconSet.h"
#include "gui/MenuSlider.h"
#include "gui/TextManager.h"

namespace {

constexpr int LABEL_SCROLLBAR_WIDTH = 42;
constexpr int LABEL_FADE_MS = 500;
constexpr double LABEL_MIN_CREDITS_MS = 120000.0;
constexpr size_t LABEL_MAX_CREDITS_LINE = 256;
constexpr const char* LABEL_CHANGE_BACKGROUND = "[CHANGEBACKGROUND ";

}  // namespace

CMenuLabel::CMenuLabel(const MenuLabelDesc& desc)
    : CWidget(desc.extent, 1), m_CurrentText(desc.text), m_Desc(desc),
      m_BackgroundRef(&m_CurrentBackground, GuiRefKind::Text)
{
    m_Font = TextManager().GetFont("MenuButton");
    TextManager().ClearLayout(&m_CreditsLayout);
}

CMenuLabel::~CMenuLabel()
{
    TextManager().ClearLayout(&m_CreditsLayout);
    if (m_Desc.flags & MenuLabelDesc::MENULABEL_CREDITS)
        SendBackground(GUIMSG_BACKGROUND_OUT);
    C2DResourceCache::Release(m_Picture);
}

void CMenuLabel::SendBackground(int32_t id)
{
    int32_t block[4] = {id, 2, LABEL_FADE_MS, m_BackgroundRef.Key()};
    GetRoot()->HandleMessage(block);
}

void CMenuLabel::ReadPicture(CWidget& widget, CControlQuery& status)
{
    auto& label = static_cast<CMenuLabel&>(widget);
    if (!(label.m_Desc.flags & MenuLabelDesc::MENULABEL_TGA))
        return;
    const auto* file = static_cast<const std::string*>(status.GetPointer("tga"));
    // Refresh passes this function on as a callback each time it queries the status, so an
    // unchanged name keeps the loaded picture.
    if (!file || *file == label.m_PictureFile)
        return;
    C2DResourceCache::Release(label.m_Picture);
    label.m_PictureFile = *file;
    label.m_Picture = C2DResourceCache::GetIconSet(*file, 256, 256, false);
}

void CMenuLabel::Refresh()
{
    if (!RefreshDue(m_NextRefresh))
        return;
    RefreshTimeoutAndStatus(*this, m_Desc.dialogName, m_Desc.controlName, m_NextRefresh, m_Desc.flags, &ReadPicture);
    if (m_Desc.flags & MenuLabelDesc::MENULABEL_TEXTARRAY) {
        // Cleared first so that entries from the last refresh neither pile up nor outlive a query
        // that got no answer.
        m_TextArray.clear();
        CControlQuery q(m_Desc.dialogName, m_Desc.controlName, CQ_LIST);
        q.SetPointer("array", &m_TextArray);
        NotifyListeners(q.GetMessageBlock());
        return;
    }
    CControlQuery q(m_Desc.dialogName, m_Desc.controlName, CQ_TEXT);
    NotifyListeners(q.GetMessageBlock());
    if (q.Has("text"))
        m_CurrentText = static_cast<const char16_t*>(q.GetPointer("text"));
    int32_t colour = 0;
    if (q.GetInt("color", colour))
        m_Desc.textColor = uint32_t(colour);
}

// The default layout is cleared and rebuilt on each call, so callers measure or draw it right
// after. Array entries are joined without a separator, null ones are left out, and room for a
// scroll bar is taken off the width.
void CMenuLabel::LayoutText()
{
    m_TextFormat.m_Flags = 0x46 | ((m_Desc.flags & MenuLabelDesc::MENULABEL_NOLINEBREAK) ? 0x80u : 0u);
    m_TextFormat.m_FontStyle = "MenuButton";
    m_TextFormat.m_Color = m_Desc.textColor;
    TextManager().ClearLayout();
    int width = GetScreenRect().Width();
    if (m_Desc.flags & MenuLabelDesc::MENULABEL_AUTOHSCROLL)
        width -= LABEL_SCROLLBAR_WIDTH;
    if (m_Desc.flags & MenuLabelDesc::MENULABEL_TEXTARRAY) {
        std::u16string joined;
        for (const char16_t* s : m_TextArray)
            if (s)
                joined += s;
        TextManager().FormatText(joined.c_str(), &width, m_TextFormat);
    } else {
        TextManager().FormatText(m_CurrentText, &width, m_TextFormat);
    }
}

void CMenuLabel::OnAttached()
{
    // OnMessage calls this method again for a new list; without the deletion each call could add
    // another slider.
    DeleteChildren();
    if (m_Desc.flags & MenuLabelDesc::MENULABEL_CREDITS) {
        StartCredits();
        return;
    }
    Refresh();
    LayoutText();
    const GuiRect client = GetScreenClientRect();
    m_View = GuiRect{0, 0, client.Width(), client.Height()};
    if (m_Desc.flags & MenuLabelDesc::MENULABEL_AUTOHSCROLL) {
        const int height = TextManager().GetLayoutSize().y;
        const int lineHeight = m_Font ? m_Font->GetTextExtentW(u"D").y : 0;
        if (height >= 1 && lineHeight >= 1) {
            MenuSliderDesc bar;
            bar.flags = MenuSliderDesc::MENUSLIDER_VERTICAL | MenuSliderDesc::MENUSLIDER_SCROLLBAR;
            // One step per text line: a layout 600 high with lines of 20 gives 30. The check above
            // keeps a zero line height out of the division.
            bar.resolution = height / lineHeight;
            bar.extent = GuiRect{m_ClientRect.Width() - LABEL_SCROLLBAR_WIDTH, -32, m_ClientRect.Width(),
                                 m_ClientRect.Height() + 32};
            Add(std::make_unique<CMenuSlider>(bar));
        }
    }
}

bool CMenuLabel::OnWheelUp(const GuiPoint& pos)
{
    for (int i = 0; i < GetChildCount(); ++i)
        if (GetChild(i)->OnWheelUp(pos))
            return true;
    return false;
}

bool CMenuLabel::OnWheelDown(const GuiPoint& pos)
{
    for (int i = 0; i < GetChildCount(); ++i)
        if (GetChild(i)->OnWheelDown(pos))
            return true;
    return false;
}

bool CMenuLabel::OnMessage(int32_t* block)
{
    if (CControlQuery* q = CControlQuery::FromMessage(block)) {
        // A new list needs the whole set-up again, which also puts the view of a text label back
        // at the top; a status message leaves slider and view alone and only resets the refresh
        // time.
        if (q->GetRequest() == CQ_LIST) {
            m_NextRefresh = 1;
            OnAttached();
            return true;
        }
        if (q->GetRequest() == CQ_STATUS) {
            m_NextRefresh = 1;
            return true;
        }
        return false;
    }
    if (block[0] == GUIMSG_SCROLL_TO && block[1] >= 1) {
        const int lineHeight = m_Font ? m_Font->GetTextExtentW(u"O").y : 0;
        const GuiRect client = GetScreenClientRect();
        const int line = std::max(block[2], 0);
        m_View = GuiRect{0, line * lineHeight, client.Width(), client.Height() + line * lineHeight};
        return true;
    }
    return false;
}

void CMenuLabel::StartCredits()
{
    CEngineFile file;
    if (!file.Open(m_Desc.creditsFile)) {
        // The literal is split because \xF6 would otherwise take the following ff as further hex
        // digits.
        Logger().Error("sorry konnte credits %s nicht \xF6" "ffnen\n", m_Desc.creditsFile.c_str());
        return;
    }
    CTextFormat format;
    format.m_Flags = 0x46;
    format.m_FontStyle = "Credits";
    format.m_Color = 0xC8FFFFFF;
    const int width = GetScreenClientRect().Width();
    TextManager().ClearLayout(&m_CreditsLayout);
    m_BackgroundNames.clear();
    m_ChangePositions.clear();
    int g = 0;
    std::string line;
    const size_t prefix = std::char_traits<char>::length(LABEL_CHANGE_BACKGROUND);
    while (file.ReadLine(line)) {
        if (line.compare(0, prefix, LABEL_CHANGE_BACKGROUND) == 0) {
            std::string name = line.substr(prefix);
            // Drops the closing bracket, so "[CHANGEBACKGROUND lake]" leaves "lake". The position
            // stored with the name is the text height laid out so far; the line itself adds no
            // text.
            if (!name.empty())
                name.pop_back();
            m_BackgroundNames.push_back(name);
            m_ChangePositions.push_back(g);
            continue;
        }
        // Credits files are Latin-1 text like every hand-written file.
        std::u16string wide = ToWideString(line.substr(0, LABEL_MAX_CREDITS_LINE));
        if (wide.empty())
            wide = u" [CR]";
        const int before = m_CreditsLayout.m_Height;
        TextManager().FormatText(wide.c_str(), &width, format, &m_CreditsLayout);
        g += m_CreditsLayout.m_Height - before;
    }
    // The answer is read from the third slot; if nothing is written there it stays 0 and the
    // two-minute minimum applies.
    int32_t length[3] = {GUIMSG_MENU_MUSIC_LENGTH, 1, 0};
    GetRoot()->HandleMessage(length);
    const double duration = length[2] >= LABEL_MIN_CREDITS_MS ? double(length[2]) : LABEL_MIN_CREDITS_MS;
    m_ScrollOffset = 0.0;
    m_TotalHeight = g;
    // Pixels per millisecond, so that the text passes in the chosen time: 6000 pixels in 120000 ms
    // give 0.05.
    m_ScrollSpeed = double(g) / duration;
    m_LastTick = GuiTickCount();
    // The square stands for a change far out of reach, 36 million for a height of 6000.
    m_NextChange = double(g) * double(g);
    m_CreditsRunning = true;
    if (!m_BackgroundNames.empty()) {
        // The first background appears at once wherever its line stood, so its position is dropped
        // unread. Both queues were filled in pairs, so there is an entry to remove.
        m_ChangePositions.pop_front();
        m_CurrentBackground = m_BackgroundNames.front();
        m_BackgroundNames.pop_front();
        SendBackground(GUIMSG_BACKGROUND_IN);
        if (!m_ChangePositions.empty()) {
            m_NextChange = m_ChangePositions.front();
            m_ChangePositions.pop_front();
        }
    }
}

void CMenuLabel::DrawContent(const GuiRect& clip)
{
    if (m_Desc.flags & MenuLabelDesc::MENULABEL_CREDITS) {
        if (!m_CreditsRunning)
            return;
        const uint32_t now = GuiTickCount();
        m_ScrollOffset += double(now - m_LastTick) * m_ScrollSpeed;
        m_LastTick = now;
        if (m_ScrollOffset > m_NextChange && !m_BackgroundNames.empty()) {
            // m_BackgroundRef refers to m_CurrentBackground, so the old name must still be in
            // place for the out message and the new one before the in message.
            SendBackground(GUIMSG_BACKGROUND_OUT);
            m_CurrentBackground = m_BackgroundNames.front();
            m_BackgroundNames.pop_front();
            SendBackground(GUIMSG_BACKGROUND_IN);
            if (!m_ChangePositions.empty()) {
                m_NextChange = m_ChangePositions.front();
                m_ChangePositions.pop_front();
            } else {
                m_NextChange = m_TotalHeight * m_TotalHeight;
            }
        }
        const GuiRect client = GetScreenClientRect();
        const int o = int(m_ScrollOffset);
        TextManager().DrawLayoutClipped(client.left - 2, client.top + 2,
                                        GuiRect{client.left, client.top + o, client.right, client.bottom + o}, true,
                                        &m_CreditsLayout);
        if (m_ScrollOffset > m_TotalHeight) {
            int32_t escape[2] = {GUIMSG_ESCAPE, 0};
            GetRoot()->HandleMessage(escape);
            // Squaring the height keeps the next draws from sending the escape again; 6000 becomes
            // 36 million, far beyond the offset.
            m_TotalHeight *= m_TotalHeight;
        }
        return;
    }
    Refresh();
    if (IsHidden())
        return;
    if ((m_Desc.flags & MenuLabelDesc::MENULABEL_TGA) && m_Picture)
        m_Picture->DrawIconPart(GetScreenRect(), nullptr, 0, 0xFFFFFFFF, 1.0f);
    // Laid out again at each draw because the default layout is shared and another label may have
    // replaced it.
    LayoutText();
    if (m_Desc.flags & MenuLabelDesc::MENULABEL_BACKGROUND)
        DrawFilledRect(clip.left, clip.top, clip.right, clip.bottom, m_Desc.backgroundColor);
    const GuiRect client = GetScreenClientRect();
    TextManager().DrawLayoutClipped(client.left, client.top, m_View, false);
}
