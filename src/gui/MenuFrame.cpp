/*
 * Draws the frame of a menu page with its title bar, tags and chains, and slides the page in and
 * out. Attaching the frame sends its music and background requests to the root widget.
 * BeginTransition either starts a slide with StartMove or reports the end at once; during a slide
 * Update hands the elapsed time to AnimateMove, which moves m_Rect and finally calls NotifyDone.
 * Bit 0 of m_MoveRunning is set for as long as a slide runs.
 */
#include "gui/MenuFrame.h"

#include <cmath>

#include "gui/2DResourceCache.h"
#include "gui/ControlQuery.h"
#include "gui/FontResource.h"
#include "gui/GuiClock.h"
#include "gui/IconSet.h"
#include "gui/TextManager.h"
#include "gui/MousePointer.h"

namespace {

constexpr int ICON_CHAIN_LOW = 0, ICON_CHAIN_HIGH = 1, ICON_BAR_LEFT_OUT = 3, ICON_BAR_LEFT_IN = 4, ICON_BAR_MIDDLE = 5,
              ICON_BAR_RIGHT_IN = 6, ICON_BAR_RIGHT_OUT = 7, ICON_TAG = 8;
constexpr int FRAME_FADE_MS = 500;
constexpr int FRAME_POINTER_NORMAL = 7;

}  // namespace

CMenuFrame::CMenuFrame(const MenuFrameDesc& desc)
    : CWidget(desc.extent, 1), m_Desc(desc), m_Ref(this, GuiRefKind::MenuFrame),
      m_MusicRef(&m_Desc.musicFile, GuiRefKind::Text), m_BackgroundRef(&m_Desc.backgroundName, GuiRefKind::Text)
{
    if (!(m_Desc.flags & MenuFrameDesc::MENUFRAME_NOFRAME))
        LoadSkin(m_Desc.skinFile.empty() ? std::string("data/men\xFC/menuframe.bkg") : m_Desc.skinFile);
    // Either of the two title flags becomes MENUFRAME_TITLEBAR, so the rest of the class tests one
    // flag. This has to come before the icons and the title font are chosen, since both depend on
    // it.
    if (m_Desc.flags & (MenuFrameDesc::MENUFRAME_DRAWTITLEL | MenuFrameDesc::MENUFRAME_DRAWTITLER)) {
        m_Desc.flags &= ~uint32_t(MenuFrameDesc::MENUFRAME_DRAWTITLEL | MenuFrameDesc::MENUFRAME_DRAWTITLER);
        m_Desc.flags |= MenuFrameDesc::MENUFRAME_TITLEBAR;
    }
    if (m_Desc.flags & (MenuFrameDesc::MENUFRAME_TITLEBAR | MenuFrameDesc::MENUFRAME_DRAWCHAINS))
        m_DecorationIcons = C2DResourceCache::GetIconSet("data/men\xFC/zusatz_85x85.tga", 85, 85, false);
    m_LastTick = GuiTickCount();
    if (m_Desc.flags & MenuFrameDesc::MENUFRAME_TITLEBAR)
        m_TitleFont = TextManager().GetFont("MenuTitle");
}

CMenuFrame::~CMenuFrame()
{
    C2DResourceCache::Release(m_DecorationIcons);
}

void CMenuFrame::Refresh()
{
    if (!RefreshDue(m_NextRefresh))
        return;
    RefreshTimeoutAndStatus(*this, m_Desc.dialogName, m_Desc.controlName, m_NextRefresh, m_Desc.flags);
}

void CMenuFrame::OnAttached()
{
    Refresh();
    CWidget* root = GetRoot();
    if (m_Desc.flags & MenuFrameDesc::MENUFRAME_MUSIC) {
        const int32_t loop = (m_Desc.flags & MenuFrameDesc::MENUFRAME_DONOTLOOPMUSIC) ? 0 : 1;
        int32_t block[4] = {GUIMSG_PLAY_MENU_MUSIC, 2, m_MusicRef.Key(), loop};
        root->HandleMessage(block);
    }
    // MENUFRAME_LEVELBACKGROUND is tested first, so it wins when MENUFRAME_DONOTCLEARBACKGROUND is
    // set as well.
    if (m_Desc.flags & MenuFrameDesc::MENUFRAME_LEVELBACKGROUND)
        root->LoadSkin("data/men\xFC/levelbackground.bkg");
    else if (!(m_Desc.flags & MenuFrameDesc::MENUFRAME_DONOTCLEARBACKGROUND))
        root->FreeSkins();
}

void CMenuFrame::SendToRoot(int32_t id, int32_t duration)
{
    int32_t block[4] = {id, 2, duration, m_BackgroundRef.Key()};
    GetRoot()->HandleMessage(block);
}

void CMenuFrame::NotifyDone()
{
    int32_t block[3] = {GUIMSG_FRAME_DONE, 1, m_Ref.Key()};
    NotifyListeners(block);
}

// With MENUFRAME_MOVE the frame slides from its extent to targetIn, or from there to targetOut,
// and NotifyDone follows at the end; an unknown kind starts and reports nothing. Without the flag
// NotifyDone runs before this method returns, so a listener must be ready for it during the call.
void CMenuFrame::BeginTransition(int32_t kind)
{
    if (m_Desc.flags & MenuFrameDesc::MENUFRAME_MOVE) {
        if (kind == TRANSITION_IN) {
            SendToRoot(GUIMSG_BACKGROUND_IN, m_Desc.duration * 2);
            StartMove(m_Desc.extent.left, m_Desc.extent.top, m_Desc.targetIn.x, m_Desc.targetIn.y, m_Desc.duration);
        } else if (kind == TRANSITION_OUT) {
            SendToRoot(GUIMSG_BACKGROUND_OUT, m_Desc.duration * 2);
            StartMove(m_Desc.targetIn.x, m_Desc.targetIn.y, m_Desc.targetOut.x, m_Desc.targetOut.y, m_Desc.duration);
        } else {
            return;
        }
        m_MoveKind = kind;
        return;
    }
    if (kind == TRANSITION_IN && (m_Desc.flags & MenuFrameDesc::MENUFRAME_BACKGROUND))
        SendToRoot(GUIMSG_BACKGROUND_IN, FRAME_FADE_MS);
    else if (kind == TRANSITION_OUT)
        SendToRoot(GUIMSG_BACKGROUND_OUT, FRAME_FADE_MS);
    NotifyDone();
}

void CMenuFrame::StartMove(int fromX, int fromY, int toX, int toY, int duration)
{
    m_MoveFrom = GuiPoint{fromX, fromY};
    m_MoveTo = GuiPoint{toX, toY};
    // Restarting the clock keeps the time before the slide out of its first step.
    m_LastTick = GuiTickCount();
    m_Remaining = m_MoveDuration = duration;
    m_MoveRunning |= 1;
}

void CMenuFrame::AnimateMove(int elapsedMs)
{
    m_Remaining -= elapsedMs;
    GuiPoint pos;
    if (m_Remaining > 0 && m_MoveDuration > 0) {
        const float dx = float(m_MoveTo.x - m_MoveFrom.x), dy = float(m_MoveTo.y - m_MoveFrom.y);
        const bool out = m_MoveKind == TRANSITION_OUT;
        float t = float(m_Remaining) / float(m_MoveDuration);
        // On the way out t is the elapsed share and the offset counts from the start; on the way
        // in it is the remaining share and counts back from the target. The factor t * t makes the
        // offset vanish at that end.
        if (out)
            t = 1.0f - t;
        float c = std::cos(2.0f * 3.14159265f * t);
        // The cosine is zero at t = 0.25 and 0.75, so changing its strength there causes no jump.
        // Sliding out with dx = 800, half way through the cosine is -1, weakened to -0.25, and the
        // offset is 800 * -0.25 * 0.25 = -50: a short swing backwards before the frame leaves.
        if ((out && t < 0.75f) || (!out && t > 0.25f))
            c *= 0.25f;
        const int ox = int(dx * c * t * t), oy = int(dy * c * t * t);
        pos = out ? GuiPoint{m_MoveFrom.x + ox, m_MoveFrom.y + oy} : GuiPoint{m_MoveTo.x - ox, m_MoveTo.y - oy};
    } else {
        pos = m_MoveTo;
        m_MoveRunning &= ~1u;
    }
    const int w = m_Rect.Width(), h = m_Rect.Height();
    m_Rect = GuiRect{pos.x, pos.y, pos.x + w, pos.y + h};
    SetClientArea(GuiRect{0, 0, w, h});
    // Reported last, so that a listener finds the frame at its target and IsMoving already false.
    if (!(m_MoveRunning & 1))
        NotifyDone();
}

void CMenuFrame::Update()
{
    if (!(m_MoveRunning & 1))
        return;
    const uint32_t now = GuiTickCount();
    // The unsigned difference stays right when the tick counter wraps around.
    AnimateMove(int(now - m_LastTick));
    m_LastTick = now;
}

bool CMenuFrame::OnMouseMove(const GuiPoint&)
{
    MousePointer().SetPointer(FRAME_POINTER_NORMAL, 0);
    MousePointer().SetColor(0);
    return false;
}

void CMenuFrame::DrawBackground(const GuiRect& clip)
{
    if (m_Desc.flags & MenuFrameDesc::MENUFRAME_DRAWCHAINS)
        DrawChains();
    if (!IsHidden() && !(m_Desc.flags & MenuFrameDesc::MENUFRAME_NOFRAME))
        DrawSkin(clip);
}

void CMenuFrame::DrawContent(const GuiRect&)
{
    Refresh();
    if (IsHidden())
        return;
    if (m_Desc.flags & (MenuFrameDesc::MENUFRAME_TITLEBAR | MenuFrameDesc::MENUFRAME_DRAWCHAINS))
        DrawTags();
    if (m_Desc.flags & MenuFrameDesc::MENUFRAME_TITLEBAR)
        DrawTitleBar();
    if (m_Desc.flags & MenuFrameDesc::MENUFRAME_DRAWCHAINS)
        DrawChains();
}

void CMenuFrame::DrawTags()
{
    if (!m_DecorationIcons)
        return;
    const GuiPoint size = m_DecorationIcons->GetIconSize();
    const int iw = size.x, ih = size.y;
    const GuiRect r = GetRect();
    const GuiRect screen = DesignToScreenRect(GuiRect{0, 0, GUI_DESIGN_WIDTH, GUI_DESIGN_HEIGHT});
    for (int centre : {r.left + 50, r.right - 50}) {
        // The tag is ih wide and iw high and stands on the frame's top edge. For centre 150, top
        // 200 and an 85 by 85 icon it covers x 108 to 193 and y 115 to 200.
        const GuiRect tag{centre - ih / 2, r.top - iw, centre - ih / 2 + ih, r.top};
        m_DecorationIcons->DrawIconPart(DesignToScreenRect(tag), &screen, ICON_TAG, 0xFFFFFFFF, 1.0f);
    }
}

void CMenuFrame::DrawTitleBar()
{
    if (!m_DecorationIcons)
        return;
    const int ih = m_DecorationIcons->GetIconSize().y;
    if (ih <= 0)
        return;
    const GuiRect r = GetRect();
    const int left = r.left + 10, right = r.right - 10, top = r.top - 15 - ih, bottom = r.top - 15;
    const int n = (right - left) / ih;
    const uint32_t white = 0xFFFFFFFF;
    // A frame from x = 100 to 700 gives a bar from 110 to 690, so with ih = 85 n is 6 and k runs
    // from 1 to 4. The clip, 278 to 522, lets the middle pieces overlap the inner end pieces by 2
    // units only.
    if (n - 1 > 1) {
        const GuiRect clip = DesignToScreenRect(GuiRect{left + 2 * ih - 2, top, right - 2 * ih + 2, bottom});
        for (int k = 1; k <= n - 2; ++k)
            m_DecorationIcons->DrawIconPart(DesignToScreenRect(GuiRect{left + k * ih, top, left + (k + 1) * ih, bottom}),
                                            &clip, ICON_BAR_MIDDLE, white, 1.0f);
    }
    auto piece = [&](int x, int icon) {
        m_DecorationIcons->DrawIconPart(DesignToScreenRect(GuiRect{x, top, x + ih, bottom}), nullptr, icon, white, 1.0f);
    };
    piece(left, ICON_BAR_LEFT_OUT);
    piece(left + ih, ICON_BAR_LEFT_IN);
    piece(right - 2 * ih, ICON_BAR_RIGHT_IN);
    piece(right - ih, ICON_BAR_RIGHT_OUT);
    if (m_TitleFont && m_Desc.title) {
        const GuiPoint px = m_TitleFont->GetTextExtentW(m_Desc.title);
        // The font measures in screen pixels but the bar is in design units, so the size is
        // converted before centring and the position converted back.
        const GuiPoint text = ScreenToDesignPoint(px.x, px.y);
        const GuiPoint at = DesignToScreenPoint(left + ((right - left) - text.x) / 2, top + (ih - text.y) / 2 - 5);
        m_TitleFont->DrawTextW(at.x, at.y, m_Desc.title, m_Desc.titleColor);
    }
}

void CMenuFrame::DrawChains()
{
    if (!m_DecorationIcons)
        return;
    const GuiPoint size = m_DecorationIcons->GetIconSize();
    const int iw = size.x, ih = size.y;
    // The loop below steps up by iw and would not end with a step of zero.
    if (iw <= 0)
        return;
    const GuiRect r = GetRect();
    int xl = r.left - ih / 2 + 50, xr = r.right - ih / 2 - 50;
    // The two icons are stacked half a tile apart. With top 200, iw 85 and no title bar,
    // ICON_CHAIN_HIGH is drawn at y = 73 and -12, ICON_CHAIN_LOW at 115, 30 and -55; a column
    // stops once a tile would end above y = 0.
    int y1 = r.top - (3 * iw) / 2, y0 = r.top - iw;
    if (m_Desc.flags & MenuFrameDesc::MENUFRAME_TITLEBAR) {
        xl += 25;
        xr -= 25;
        y1 -= 30;
        y0 -= 30;
    }
    const GuiRect screen = DesignToScreenRect(GuiRect{0, 0, GUI_DESIGN_WIDTH, GUI_DESIGN_HEIGHT});
    for (int icon : {ICON_CHAIN_HIGH, ICON_CHAIN_LOW}) {
        for (int y = icon == ICON_CHAIN_HIGH ? y1 : y0; y + iw >= 0; y -= iw)
            for (int x : {xl, xr})
                m_DecorationIcons->DrawIconPart(DesignToScreenRect(GuiRect{x, y, x + ih, y + iw}), &screen, icon,
                                                0xFFFFFFFF, 1.0f);
    }
}
