/*
 * Builds and runs a tree of owned rectangles: children hang under a parent, events come in at the
 * root and drawing goes out from it. List order is stacking order, so Render walks the children
 * forwards and DispatchEvent backwards, the topmost first. Focus and capture are flags set along
 * the whole path from a widget to the root, and dispatching follows that path down; what a child
 * refuses falls back to its parent.
 */
#include "gui/Widget.h"

#include <algorithm>

#include "gui/2DResourceCache.h"
#include "gui/MousePointer.h"

namespace {

// The product is taken in 64 bits and the quotient truncated: pixel 961 on a 1920 wide screen with
// a 1280 wide root gives 640, not 641.
int WidgetMulDiv(int value, int mul, int div)
{
    if (div == 0)
        return value;
    return int((int64_t)value * mul / div);
}

}  // namespace

CWidget::CWidget(const GuiRect& rect, int visible) : m_Rect(rect.Normalised()), m_Visible(visible)
{
    m_ClientRect = GuiRect{0, 0, m_Rect.Width(), m_Rect.Height()};
}

CWidget::~CWidget()
{
    DeleteChildren();
    FreeSkins();
    m_PendingDeletes.clear();
    m_Defines.clear();
    m_Listeners.clear();
}

bool CWidget::OnWheelDown(const GuiPoint&)
{
    return false;
}

bool CWidget::OnWheelUp(const GuiPoint&)
{
    return false;
}

void CWidget::DrawBackground(const GuiRect& clip)
{
    DrawSkin(clip);
}

void CWidget::SetVisible(int visible)
{
    m_Visible = visible;
    if (visible == 0 && m_Hovered)
        OnMouseLeave();
}

// ---- tree ----

CWidget* CWidget::AddChild(std::unique_ptr<CWidget> child, CWidget* sibling)
{
    if (!child)
        return nullptr;
    CWidget* raw = child.get();
    // Passing the parent itself as sibling puts the child at the bottom of the stack; a real
    // sibling puts it directly above that one; null or a stranger puts it on top.
    if (sibling == this) {
        m_Children.insert(m_Children.begin(), std::move(child));
    } else {
        auto it = std::find_if(m_Children.begin(), m_Children.end(),
                               [sibling](const std::unique_ptr<CWidget>& c) { return sibling && c.get() == sibling; });
        if (it != m_Children.end())
            m_Children.insert(it + 1, std::move(child));
        else
            m_Children.push_back(std::move(child));
    }
    // Parent, screen size and listeners are in place before OnAttached runs, so a widget can build
    // its own children there. The default name comes last and yields to one set in OnAttached.
    raw->m_Parent = this;
    raw->SetScreenSize(m_ScreenWidth, m_ScreenHeight);
    for (CMessageReceiver* listener : std::vector<CMessageReceiver*>(m_Listeners))
        raw->AddListener(listener);
    raw->OnAttached();
    if (raw->m_Name.empty())
        raw->m_Name = m_Name + "'s Child";
    return raw;
}

void CWidget::MoveChild(CWidget* child, CWidget* sibling)
{
    // Only a child can be moved: the list owns it.
    std::unique_ptr<CWidget> owned = RemoveChild(child);
    if (owned)
        AddChild(std::move(owned), sibling);
}

void CWidget::BringToFront(CWidget* sibling)
{
    if (m_Parent)
        m_Parent->MoveChild(this, sibling);
}

std::unique_ptr<CWidget> CWidget::RemoveChild(CWidget* child)
{
    auto it = std::find_if(m_Children.begin(), m_Children.end(),
                           [child](const std::unique_ptr<CWidget>& c) { return child && c.get() == child; });
    if (it == m_Children.end())
        return nullptr;
    std::unique_ptr<CWidget> owned = std::move(*it);
    m_Children.erase(it);
    owned->m_Parent = nullptr;
    return owned;
}

void CWidget::DeleteChild(CWidget* child)
{
    std::unique_ptr<CWidget> owned = RemoveChild(child);
    owned.reset();
}

void CWidget::DeleteChildren()
{
    // The list is emptied before the first child dies, so a destructor that looks back at its
    // parent finds no half deleted siblings.
    std::vector<std::unique_ptr<CWidget>> children = std::move(m_Children);
    m_Children.clear();
    for (std::unique_ptr<CWidget>& c : children)
        c.reset();
}

void CWidget::DeleteLater(CWidget* child)
{
    m_PendingDeletes.push_back(child);
}

// Descendants flush first, since deleting a child here would take its own queue with it. The queue
// is moved out before use, so deletes queued by a destructor wait for the next call. A widget
// queued twice is not found the second time, as DeleteChild only compares addresses.
void CWidget::FlushDeletes()
{
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->FlushDeletes();
    std::vector<CWidget*> queue = std::move(m_PendingDeletes);
    m_PendingDeletes.clear();
    for (CWidget* w : queue)
        DeleteChild(w);
}

CWidget* CWidget::GetRoot()
{
    CWidget* w = this;
    while (w->m_Parent)
        w = w->m_Parent;
    return w;
}

CWidget* CWidget::GetChild(int index) const
{
    if (index < 0 || index >= int(m_Children.size()))
        return nullptr;
    return m_Children[size_t(index)].get();
}

// ---- geometry ----

void CWidget::SetClientArea(const GuiRect& rect)
{
    // With a skin, its insets bound the area: a 200 x 100 widget with insets 10, 20, 10, 20 allows
    // at most 10, 20 to 190, 80.
    GuiRect limit{0, 0, m_Rect.Width(), m_Rect.Height()};
    if (m_HasSkin) {
        limit.left += m_Skin.clientInsets[0];
        limit.top += m_Skin.clientInsets[1];
        limit.right -= m_Skin.clientInsets[2];
        limit.bottom -= m_Skin.clientInsets[3];
    }
    m_ClientRect = rect.Normalised().Intersect(limit);
}

// Sums the offsets of this widget and its ancestors. It reads m_Rect directly, so a GetRect
// override moves the widget's own absolute rectangle but not its children.
GuiPoint CWidget::GetClientOrigin() const
{
    GuiPoint origin = m_Parent ? m_Parent->GetClientOrigin() : GuiPoint{0, 0};
    return GuiPoint{origin.x + m_Rect.left + m_ClientRect.left, origin.y + m_Rect.top + m_ClientRect.top};
}

GuiRect CWidget::GetAbsoluteRect() const
{
    if (!m_Parent)
        return GetRect();
    GuiPoint o = m_Parent->GetClientOrigin();
    return GetRect().Offset(o.x, o.y);
}

GuiRect CWidget::GetAbsoluteClientRect() const
{
    GuiPoint o = m_Parent ? m_Parent->GetClientOrigin() : GuiPoint{0, 0};
    return m_ClientRect.Offset(m_Rect.left + o.x, m_Rect.top + o.y);
}

// Adding half the divisor rounds to the nearest pixel: x = 101 on a 1920 wide screen is 151.5 and
// becomes 152.
GuiPoint CWidget::DesignToScreenPoint(int x, int y) const
{
    return GuiPoint{int(((int64_t)x * m_ScreenWidth + GUI_DESIGN_WIDTH / 2) / GUI_DESIGN_WIDTH),
                    int(((int64_t)y * m_ScreenHeight + GUI_DESIGN_HEIGHT / 2) / GUI_DESIGN_HEIGHT)};
}

GuiRect CWidget::DesignToScreenRect(const GuiRect& r) const
{
    GuiPoint a = DesignToScreenPoint(r.left, r.top);
    GuiPoint b = DesignToScreenPoint(r.right, r.bottom);
    return GuiRect{a.x, a.y, b.x, b.y};
}

GuiPoint CWidget::ScreenToDesignPoint(int x, int y) const
{
    if (m_ScreenWidth <= 0 || m_ScreenHeight <= 0)
        return GuiPoint{x, y};
    return GuiPoint{int(((int64_t)x * GUI_DESIGN_WIDTH + m_ScreenWidth / 2) / m_ScreenWidth),
                    int(((int64_t)y * GUI_DESIGN_HEIGHT + m_ScreenHeight / 2) / m_ScreenHeight)};
}

GuiRect CWidget::ScreenToDesignRect(const GuiRect& r) const
{
    GuiPoint a = ScreenToDesignPoint(r.left, r.top);
    GuiPoint b = ScreenToDesignPoint(r.right, r.bottom);
    return GuiRect{a.x, a.y, b.x, b.y};
}

// The widget may slide under or away from a resting mouse, so a move event at the pointer's
// position is sent through the whole tree. Handlers can therefore run inside this call.
void CWidget::MoveBy(int dx, int dy)
{
    m_Rect = m_Rect.Offset(dx, dy);
    PointerPos p = MousePointer().GetPosition();
    CGuiEvent move(CGuiEvent::GUIEVENT_MOVE, p.x, p.y);
    GetRoot()->DispatchEvent(&move);
}

void CWidget::MoveTo(int x, int y)
{
    MoveBy(x - m_Rect.left, y - m_Rect.top);
}

void CWidget::SetScreenSize(int width, int height)
{
    m_ScreenWidth = width;
    m_ScreenHeight = height;
    for (std::unique_ptr<CWidget>& c : m_Children)
        c->SetScreenSize(width, height);
}

// ---- events ----

bool CWidget::DispatchEvent(CGuiEvent* event)
{
    if (!event || !IsVisible() || !m_InputEnabled)
        return false;
    const int type = event->GetType();
    const bool key = type == CGuiEvent::GUIEVENT_KEY;
    GuiRect rootRect = GetRoot()->GetRect();
    GuiPoint pos{WidgetMulDiv(event->GetX(), rootRect.Width(), m_ScreenWidth),
                 WidgetMulDiv(event->GetY(), rootRect.Height(), m_ScreenHeight)};

    // Handlers may add children while we walk, never delete them (deletion is deferred).
    std::vector<CWidget*> children;
    children.reserve(m_Children.size());
    for (std::unique_ptr<CWidget>& c : m_Children)
        children.push_back(c.get());
    const GuiRect client = GetAbsoluteClientRect();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        CWidget* child = *it;
        bool offer;
        if (key) {
            offer = child->m_Focus;
        } else {
            GuiRect r = child->GetAbsoluteRect().Intersect(client);
            // A release follows the capture path alone, so a child that merely lies under the
            // pointer does not get it. While this widget is captured, children off the path are
            // passed over even when the pointer is on them.
            if (type == CGuiEvent::GUIEVENT_LEFT_UP)
                offer = m_Captured && child->m_Captured;
            else if (m_Captured)
                offer = child->m_Captured;
            else
                offer = r.Contains(pos.x, pos.y) || child->m_Captured;
        }
        if (offer && child->DispatchEvent(event))
            return true;
    }
    if (key)
        return m_Focus ? OnKey(event->GetKeyChord(), event->GetCharacter()) : false;
    return DispatchToSelf(event, pos);
}

bool CWidget::DispatchToSelf(CGuiEvent* event, const GuiPoint& pos)
{
    if (!m_MouseEnabled)
        return false;
    const int type = event->GetType();
    // A see-through pixel lets the event fall to what lies behind, but the release that ends a
    // capture must arrive anywhere.
    if (m_HasSkin && m_Skin.alphaTest && !(type == CGuiEvent::GUIEVENT_LEFT_UP && m_Captured)) {
        if (!HitTestSkin(pos))
            return false;
    }
    const GuiRect abs = GetAbsoluteRect();
    const bool inside = abs.Contains(pos.x, pos.y);
    // ClearHover on the root takes the hover from its former owner. It also drops pressed flags,
    // so the left one is restored from the capture: press, drag out, drag back and release inside
    // still counts as a click.
    if (!m_Hovered && inside) {
        GetRoot()->ClearHover();
        m_Hovered = true;
        OnMouseEnter();
        m_LButtonPressed = m_Captured;
    }
    if (m_Hovered && m_Captured && !inside) {
        m_Hovered = false;
        OnMouseLeave();
    }
    switch (type) {
    case CGuiEvent::GUIEVENT_MOVE:
        return OnMouseMove(pos);
    case CGuiEvent::GUIEVENT_LEFT_DOWN:
        m_LButtonPressed = true;
        CaptureMouse();
        return OnLButtonDown(pos);
    case CGuiEvent::GUIEVENT_LEFT_UP:
        // The click comes first, while the capture is still held, and its result is ignored.
        // Members are touched afterwards, so a click handler must use DeleteLater to remove this
        // widget.
        if (m_LButtonPressed && inside)
            OnLClick(pos);
        m_LButtonPressed = false;
        // Released from the root, as clearing only this subtree would leave the ancestors' flags
        // set and keep the mouse from their other children.
        GetRoot()->ReleaseCapture();
        return OnLButtonUp(pos);
    case CGuiEvent::GUIEVENT_MIDDLE_DOWN:
        m_MButtonPressed = true;
        return OnMButtonDown(pos);
    case CGuiEvent::GUIEVENT_MIDDLE_UP:
        if (m_MButtonPressed) {
            m_MButtonPressed = false;
            if (inside)
                OnMClick(pos);
        }
        return OnMButtonUp(pos);
    case CGuiEvent::GUIEVENT_RIGHT_DOWN:
        m_RButtonPressed = true;
        return OnRButtonDown(pos);
    case CGuiEvent::GUIEVENT_RIGHT_UP:
        if (m_RButtonPressed && inside)
            OnRClick(pos);
        m_RButtonPressed = false;
        return OnRButtonUp(pos);
    case CGuiEvent::GUIEVENT_RIGHT_DBLCLK:
        return OnRButtonDblClk(pos);
    case CGuiEvent::GUIEVENT_LEFT_DBLCLK:
        return OnLButtonDblClk(pos);
    case CGuiEvent::GUIEVENT_MIDDLE_DBLCLK:
        return OnMButtonDblClk(pos);
    case CGuiEvent::GUIEVENT_WHEEL_UP:
        return OnWheelUp(pos);
    case CGuiEvent::GUIEVENT_WHEEL_DOWN:
        return OnWheelDown(pos);
    default:
        return false;
    }
}

bool CWidget::HandleMessage(int32_t* block)
{
    if (!block)
        return false;
    std::vector<CWidget*> children;
    children.reserve(m_Children.size());
    for (std::unique_ptr<CWidget>& c : m_Children)
        children.push_back(c.get());
    for (CWidget* child : children)
        if (child->HandleMessage(block))
            return true;
    if (OnMessage(block))
        return true;
    if (block[0] == GUIMSG_QUERY_VISIBLE && block[1] >= 1) {
        block[2] = IsVisible();
        return true;
    }
    if (block[0] == GUIMSG_SET_VISIBLE && block[1] >= 1) {
        SetVisible(block[2]);
        return true;
    }
    return false;
}

// An answer of -1 passes the block on to the next listener; any other value ends the round. The
// copy keeps the walk valid if a listener adds or removes listeners meanwhile.
int CWidget::NotifyListeners(int32_t* block)
{
    for (CMessageReceiver* listener : std::vector<CMessageReceiver*>(m_Listeners)) {
        if (!listener)
            continue;
        int answer = listener->OnMessage(block);
        if (answer != -1)
            return answer;
    }
    return -1;
}

// Reaches the widgets below now; AddChild hands the list to later ones. Entries are not checked
// for duplicates, and RemoveListener takes out one per widget, so the calls must pair up.
void CWidget::AddListener(CMessageReceiver* receiver)
{
    m_Listeners.push_back(receiver);
    for (std::unique_ptr<CWidget>& c : m_Children)
        c->AddListener(receiver);
}

void CWidget::RemoveListener(CMessageReceiver* receiver)
{
    auto it = std::find(m_Listeners.begin(), m_Listeners.end(), receiver);
    if (it != m_Listeners.end())
        m_Listeners.erase(it);
    for (std::unique_ptr<CWidget>& c : m_Children)
        c->RemoveListener(receiver);
}

void CWidget::ClearFocusTree()
{
    m_Focus = false;
    for (std::unique_ptr<CWidget>& c : m_Children)
        c->ClearFocusTree();
}

void CWidget::ClearCaptureTree()
{
    m_Captured = false;
    for (std::unique_ptr<CWidget>& c : m_Children)
        c->ClearCaptureTree();
}

void CWidget::SetKeyboardFocus()
{
    GetRoot()->ClearFocusTree();
    for (CWidget* w = this; w; w = w->m_Parent)
        w->m_Focus = true;
}

// Clears this subtree alone. Ancestors keep their flag, so keys then end at the nearest of them
// that has it.
void CWidget::ClearKeyboardFocus()
{
    ClearFocusTree();
}

void CWidget::CaptureMouse()
{
    GetRoot()->ClearCaptureTree();
    for (CWidget* w = this; w; w = w->m_Parent)
        w->m_Captured = true;
}

void CWidget::ReleaseCapture()
{
    ClearCaptureTree();
}

void CWidget::ClearHover()
{
    if (m_Hovered) {
        m_Hovered = false;
        OnMouseLeave();
        m_LButtonPressed = m_MButtonPressed = m_RButtonPressed = false;
    }
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->ClearHover();
}

// ---- drawing ----

void CWidget::Render(const GuiRect& clip)
{
    // Update runs before the visibility test, so a hidden widget can show itself; its children are
    // not updated while it stays hidden.
    Update();
    if (m_Visible == 0)
        return;
    GuiRect r = GetAbsoluteRect().Intersect(clip);
    if (r.IsEmpty())
        return;
    GuiRect s = DesignToScreenRect(r);
    DrawBackground(s);
    DrawContent(s);
    if (m_Children.empty())
        return;
    GuiRect c = GetAbsoluteClientRect().Intersect(r);
    for (size_t i = 0; i < m_Children.size(); ++i) {
        CWidget* child = m_Children[i].get();
        child->Render(child->GetAbsoluteRect().Intersect(c));
    }
}
