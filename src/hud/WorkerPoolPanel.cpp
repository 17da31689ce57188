/*
 * Turns a pointer position inside a triangle into three whole shares, and shares back into a
 * marker position. Mouse events reach UpdateFromPoint in client coordinates; it computes and snaps
 * the shares, and PlaceMarker stores the place that DrawContent draws at. Between button down and
 * button up m_Dragging keeps SetValues from changing the shares. Listeners get the shares as a
 * block on release, and a tooltip block on each mouse move.
 */
#include "hud/WorkerPoolPanel.h"

#include "hud/GuiIconTable.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kCos30 = 0.8660254;
constexpr double kInverseCos30 = 1.1547005434251698;

struct Segment {
    GuiPoint a, b;
};

// The segments cross when their lines do and the crossing, cut to whole units, lies in both
// bounding boxes (borders included).
bool Crosses(const Segment& s, const Segment& t)
{
    const double d1x = s.b.x - s.a.x, d1y = s.b.y - s.a.y;
    const double d2x = t.b.x - t.a.x, d2y = t.b.y - t.a.y;
    const double det = d1x * d2y - d1y * d2x;
    // Parallel lines and segments of no length give 0 here and count as not crossing, which also
    // keeps the division below defined.
    if (det == 0.0)
        return false;
    // u only places the crossing along the line of s; the box tests have to reject a crossing
    // beyond the ends of either segment.
    const double u = ((t.a.x - s.a.x) * d2y - (t.a.y - s.a.y) * d2x) / det;
    const int x = int(s.a.x + u * d1x), y = int(s.a.y + u * d1y);
    auto inBox = [x, y](const Segment& g) {
        return x >= std::min(g.a.x, g.b.x) && x <= std::max(g.a.x, g.b.x) && y >= std::min(g.a.y, g.b.y) &&
               y <= std::max(g.a.y, g.b.y);
    };
    return inBox(s) && inBox(t);
}

}  // namespace

CWorkerPoolPanel::CWorkerPoolPanel(const CGuiIconTable* icons)
    : CWidget(icons ? icons->GetSlotRect(PANEL_SLOT) : GuiRect{0, 0, 10, 10}, 1), m_IconTable(icons)
{
    m_Name = "WorkerPoolPanel";
    LoadSkin(SKIN_FILE);
}

GuiPoint CWorkerPoolPanel::Local(const GuiPoint& pos) const
{
    const GuiPoint origin = GetClientOrigin();
    return GuiPoint{pos.x - origin.x, pos.y - origin.y};
}

bool CWorkerPoolPanel::IsInside(const GuiPoint& p) const
{
    // A ray towards a point far outside crosses one edge from inside, none or two from outside.
    const GuiPoint far{m_CornerLeft.x - 3, -2 * m_CornerLeft.y};
    const Segment ray{p, far};
    const Segment edges[] = {{m_CornerTop, m_CornerLeft}, {m_CornerLeft, m_CornerRight}, {m_CornerRight, m_CornerTop}};
    int crossings = 0;
    for (const Segment& e : edges)
        crossings += Crosses(ray, e) ? 1 : 0;
    return crossings == 1;
}

void CWorkerPoolPanel::UpdateFromPoint(const GuiPoint& p)
{
    if (!IsInside(p))
        return;
    // With the default corners h is 90. The point (64, 65) has dx 51 and dy 45, so first is (45 +
    // 4500) / 90 = 50; the h / 2 rounds to the nearest percent.
    const int32_t h = m_CornerLeft.y - m_CornerTop.y;
    const int32_t dx = p.x - m_CornerLeft.x, dy = m_CornerLeft.y - p.y;
    int32_t first = std::clamp((h / 2 + dy * 100) / h, 0, 100);
    // The distance of p from the left edge, about h at the right corner. For (64, 65) t is 21,
    // second 23 and third 27. The cap at 100 - first keeps third from going negative.
    const int32_t t = int32_t(double(dx) * kCos30 - double(dy) * 0.5);
    int32_t second = std::min(std::max((h / 2 + 100 * t) / h, 0), 100 - first);
    int32_t third = 100 - first - second;
    // Each rule sees what the rules before it left.
    std::array<int32_t, 3> s{first, second, third};
    if (s[0] > 90)
        s = {100, 0, 0};
    if (s[1] > 90)
        s = {0, 100, 0};
    if (s[2] > 90)
        s = {0, 0, 100};
    if (s[0] > 27 && s[1] > 27 && s[2] > 27)
        s = {33, 33, 34};
    if (s[0] > 45 && s[1] > 45)
        s = {50, 50, 0};
    if (s[0] > 45 && s[2] > 45)
        s = {50, 0, 50};
    if (s[1] > 45 && s[2] > 45)
        s = {0, 50, 50};
    m_Shares = s;
    PlaceMarker();
}

void CWorkerPoolPanel::PlaceMarker()
{
    // Reverses the sums of UpdateFromPoint: shares 50, 23 and 27 give y 65 and x 63. The result
    // includes the client origin, so it must be computed again when that origin changes.
    const int32_t h = m_CornerLeft.y - m_CornerTop.y;
    const int32_t y = m_CornerLeft.y - (m_Shares[0] * h + 50) / 100;
    const int32_t x = m_CornerLeft.x +
                      int32_t((double(m_Shares[0]) * h * 0.5 + double(m_Shares[1]) * h + 50.0) * 0.01 * kInverseCos30);
    const GuiPoint origin = GetClientOrigin();
    m_Marker = GuiPoint{x + origin.x - MARKER_SIZE / 2, y + origin.y - MARKER_SIZE / 2};
}

void CWorkerPoolPanel::SetValues(int32_t first, int32_t second, int32_t third)
{
    if (m_Dragging)
        return;
    m_Shares = {first, second, third};
    PlaceMarker();
}

bool CWorkerPoolPanel::OnLButtonDown(const GuiPoint& pos)
{
    m_Dragging = true;
    UpdateFromPoint(Local(pos));
    return true;
}

bool CWorkerPoolPanel::OnLButtonUp(const GuiPoint&)
{
    // Cleared before the listeners run, so that one answering at once with MSG_SET_SHARES is not
    // ignored.
    m_Dragging = false;
    int32_t block[] = {MSG_SHARES, 3, m_Shares[0], m_Shares[1], m_Shares[2]};
    NotifyListeners(block);
    return true;
}

bool CWorkerPoolPanel::OnMouseMove(const GuiPoint& pos)
{
    const GuiPoint p = Local(pos);
    if (IsInside(p)) {
        int32_t block[] = {MSG_TOOLTIP, 2, TOOLTIP_TEXT, 0};
        NotifyListeners(block);
    } else {
        OnMouseLeave();
    }
    // With the button held outside the triangle the last shares stand, as UpdateFromPoint ignores
    // such points.
    if (IsLButtonPressed())
        UpdateFromPoint(p);
    return true;
}

bool CWorkerPoolPanel::OnMouseLeave()
{
    int32_t block[] = {MSG_TOOLTIP_OFF, 1, TOOLTIP_TEXT};
    NotifyListeners(block);
    return true;
}

// Word 0 is the message, word 1 the number of parameters behind it. MSG_GET_SHARES needs four of
// them, because its answer reaches up to block[5].
bool CWorkerPoolPanel::OnMessage(int32_t* block)
{
    if (!block)
        return false;
    if (block[0] == MSG_SET_SHARES && block[1] >= 3) {
        SetValues(block[2], block[3], block[4]);
        return true;
    }
    // The shares go to parameters 1 to 3.
    if (block[0] == MSG_GET_SHARES && block[1] >= 4) {
        block[3] = m_Shares[0];
        block[4] = m_Shares[1];
        block[5] = m_Shares[2];
        return true;
    }
    return false;
}

void CWorkerPoolPanel::DrawContent(const GuiRect& clip)
{
    if (!m_IconTable)
        return;
    const GuiRect marker{m_Marker.x, m_Marker.y, m_Marker.x + MARKER_SIZE, m_Marker.y + MARKER_SIZE};
    m_IconTable->DrawIcon(CGuiIconTable::DrawRecord{MARKER_ICON, DesignToScreenRect(marker), clip,
                                                    CGuiIconTable::MODE_ICON, 0xFFFFFFFFu, 1.0f});
}
