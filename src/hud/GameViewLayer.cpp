/*
 * Turns mouse events into listener notifications and draws the selection band and the order
 * marker. A left press stores the start of the band in design units, moves update its other corner
 * and report the frame, and the release reports the final one; m_Dragging links the three steps.
 * The marker runs separately: a message stores its position and end tick, and each DrawContent
 * derives the current size from the time left. World drawing goes through the two callbacks that
 * the owner sets, and without them that part is skipped.
 */
#include "hud/GameViewLayer.h"

#include "engine/device/RenderDevice.h"
#include "engine/maths/Matrix4.h"
#include "gui/GuiClock.h"
#include "gui/GuiDraw.h"
#include "render/effects/GroundDecal.h"

#include <string>

namespace {
constexpr int32_t kMarkerMessage = 250;
constexpr float kMarkerMaxSize = 32.0f;
// In screen pixels, so the border keeps its thickness at any resolution.
constexpr int kBandBorder = 2;
const char* const kBandStateBlock = "alpharect1";
const char* const kMarkerStateBlock = "Shadow";
}  // namespace

CGameViewLayer::CGameViewLayer(int visible) : CWidget(GuiRect{0, 0, GUI_DESIGN_WIDTH, GUI_DESIGN_HEIGHT}, visible) {}

CGameViewLayer::~CGameViewLayer() = default;

void CGameViewLayer::SetMarker(std::unique_ptr<CGroundDecal> decal)
{
    m_Marker = std::move(decal);
}

int CGameViewLayer::Notify2(int32_t id, const GuiPoint& pos)
{
    // Block layout: id, number of values, then the values. The mouse handlers ignore the
    // listeners' result and always report the event as handled.
    const GuiPoint p = DesignToScreenPoint(pos.x, pos.y);
    int32_t block[] = {id, 2, p.x, p.y};
    return NotifyListeners(block);
}

GuiRect CGameViewLayer::ScreenDragRect() const
{
    // A drag to the left or upwards gives a rectangle with swapped edges; normalising puts them in
    // order for the listeners.
    return DesignToScreenRect(m_DragRect).Normalised();
}

bool CGameViewLayer::OnRButtonDblClk(const GuiPoint& pos)
{
    Notify2(GAMEVIEW_RIGHT_DBLCLK, pos);
    return true;
}

bool CGameViewLayer::OnLButtonDblClk(const GuiPoint& pos)
{
    Notify2(GAMEVIEW_LEFT_DBLCLK, pos);
    return true;
}

bool CGameViewLayer::OnLClick(const GuiPoint& pos)
{
    Notify2(GAMEVIEW_LEFT_CLICK, pos);
    return true;
}

bool CGameViewLayer::OnRClick(const GuiPoint& pos)
{
    Notify2(GAMEVIEW_RIGHT_CLICK, pos);
    return true;
}

bool CGameViewLayer::OnRButtonDown(const GuiPoint& pos)
{
    Notify2(GAMEVIEW_RIGHT_DOWN, pos);
    return true;
}

bool CGameViewLayer::OnLButtonDown(const GuiPoint& pos)
{
    // The band starts empty at the pressed point. The press itself sends no notification; the
    // listeners first hear of it through a move or the release.
    m_DragRect = GuiRect{pos.x, pos.y, pos.x, pos.y};
    m_Dragging = true;
    return true;
}

bool CGameViewLayer::OnRButtonUp(const GuiPoint& pos)
{
    Notify2(GAMEVIEW_RIGHT_UP, pos);
    return true;
}

bool CGameViewLayer::OnLButtonUp(const GuiPoint& pos)
{
    (void)pos;
    // A release whose press began elsewhere (on a HUD widget) frames nothing.
    if (!m_Dragging)
        return true;
    // Cleared before the listeners are called, so IsDragging is already false while they handle
    // the frame.
    m_Dragging = false;
    const GuiRect r = ScreenDragRect();
    int32_t block[] = {GAMEVIEW_LEFT_UP, 4, r.left, r.top, r.right, r.bottom};
    NotifyListeners(block);
    return true;
}

void CGameViewLayer::SetViewInputEnabled(bool enabled)
{
    SetInputEnabled(enabled);
    if (!enabled)
        m_Dragging = false;
}

bool CGameViewLayer::OnMouseMove(const GuiPoint& pos)
{
    // The button state is checked too, so a drag whose release never arrived here stops growing,
    // and its moves are reported as plain pointer moves.
    if (m_Dragging && IsLButtonPressed()) {
        m_DragRect.right = pos.x;
        m_DragRect.bottom = pos.y;
        const GuiRect r = ScreenDragRect();
        int32_t block[] = {GAMEVIEW_DRAG, 4, r.left, r.top, r.right, r.bottom};
        NotifyListeners(block);
        return true;
    }
    Notify2(GAMEVIEW_MOVE, pos);
    return true;
}

bool CGameViewLayer::OnMouseLeave()
{
    int32_t block[] = {GAMEVIEW_LEAVE, 0};
    NotifyListeners(block);
    return CWidget::OnMouseLeave();
}

bool CGameViewLayer::OnMessage(int32_t* block)
{
    // The three coordinates are read below, so a block announcing fewer values is refused; extra
    // values are ignored.
    if (!block || block[0] != kMarkerMessage || block[1] < 3)
        return false;
    ShowMarker(float(block[2]), float(block[3]), float(block[4]));
    return true;
}

void CGameViewLayer::ShowMarker(float x, float y, float z)
{
    m_MarkerPos[0] = x;
    m_MarkerPos[1] = y;
    m_MarkerPos[2] = z;
    // A marker that is still running is replaced and its time starts again.
    m_MarkerEnd = GuiTickCount() + MARKER_MS;
}

bool CGameViewLayer::IsMarkerRunning() const
{
    // 0 means that no marker was ever shown. The signed difference stays right when the tick
    // counter wraps: an end of 0x10 seen at 0xFFFFFFF0 still gives 32 ms.
    return m_MarkerEnd != 0 && int32_t(m_MarkerEnd - GuiTickCount()) > 0;
}

float CGameViewLayer::GetMarkerSize() const
{
    if (!IsMarkerRunning())
        return 0.0f;
    const float left = float(int32_t(m_MarkerEnd - GuiTickCount()));
    // Shrinks linearly with the time left: 300 ms give 33, 150 ms give 17.
    return left / float(MARKER_MS) * kMarkerMaxSize + 1.0f;
}

void CGameViewLayer::DrawContent(const GuiRect& clip)
{
    (void)clip;
    // Comes before the marker and the band, so both are drawn over it, and before the early
    // return, so it also runs without a drag.
    if (m_WorldOverlay)
        m_WorldOverlay();
    DrawMarker();
    if (!m_Dragging || !IsLButtonPressed())
        return;
    const GuiPoint origin = GetClientOrigin();
    const GuiRect r = DesignToScreenRect(m_DragRect.Offset(origin.x, origin.y)).Normalised();
    // A press without movement has no area and shows no band.
    if (r.IsEmpty())
        return;
    GuiApplyStateBlock(kBandStateBlock);
    auto quad = [](int left, int top, int right, int bottom) {
        return GuiQuad{float(left), float(top), float(right), float(bottom), 0.0f, 0.0f, 1.0f, 1.0f};
    };
    CGuiQuadRun run;
    // The fill goes first and covers the whole rectangle; the four border strips then lie over it,
    // inside its edges.
    GuiDrawQuad(quad(r.left, r.top, r.right, r.bottom), BAND_FILL, nullptr);
    GuiDrawQuad(quad(r.left, r.top, r.right, r.top + kBandBorder), BAND_BORDER, nullptr);
    GuiDrawQuad(quad(r.left, r.bottom - kBandBorder, r.right, r.bottom), BAND_BORDER, nullptr);
    GuiDrawQuad(quad(r.left, r.top, r.left + kBandBorder, r.bottom), BAND_BORDER, nullptr);
    GuiDrawQuad(quad(r.right - kBandBorder, r.top, r.right, r.bottom), BAND_BORDER, nullptr);
}

void CGameViewLayer::DrawMarker()
{
    const float size = GetMarkerSize();
    if (!m_Marker || !m_WorldDraw || size <= 0.0f)
        return;
    const float x = m_MarkerPos[0], y = m_MarkerPos[1], z = m_MarkerPos[2];
    // The drawing holds this function's locals by reference, so m_WorldDraw must run it before
    // returning and must not store it.
    m_WorldDraw([&](CRenderDevice& device) {
        // The widgets drawn after the layer go on in the state they had.
        const std::string before = device.GetCurrentStateBlock();
        device.ApplyStateBlock(kMarkerStateBlock);
        // A point with a height (a wall top, a ladder) has no ground under it to follow.
        if (y != 0.0f) {
            m_Marker->DrawFlat(x, y, z, 0.0f, size, MARKER_COLOUR);
        } else {
            Matrix4 identity;
            Mat4Identity(identity);
            // Keeps a world transform left by earlier drawing from displacing the decal.
            device.SetWorldTransform(identity);
            m_Marker->Draw(x, y, z, 0.0f, MARKER_COLOUR, size, false);
        }
        if (!before.empty())
            device.ApplyStateBlock(before);
    });
}
