/*
 * Keeps a tree of owned HUD elements, draws it back to front and offers messages to it front to
 * back. A parent calls into its children once per layer, and a child reacts to its own layer
 * number alone. The scale functions at the end turn design units into screen pixels.
 */
#include "hud/HudElement.h"

#include <algorithm>

#include "engine/device/RenderDevice.h"

CHudElement::CHudElement(CHudElement* parent, const GuiRect* rect, int layer) : m_Parent(parent)
{
    // AddChild first copies the parent's rectangle and layer in. The lines below then replace the
    // layer, and the rectangle too unless rect is null.
    if (m_Parent)
        m_Parent->AddChild(this);
    if (rect)
        m_Rect = *rect;
    m_Active = true;
    m_Layer = layer;
}

CHudElement::~CHudElement()
{
    DeleteChildren();
}

void CHudElement::AddChild(CHudElement* child)
{
    if (!child)
        return;
    child->SetRect(m_Rect);
    child->SetLayer(m_Layer);
    m_Children.emplace_back(child);
}

bool CHudElement::RemoveChild(CHudElement* child)
{
    auto it = std::find_if(m_Children.begin(), m_Children.end(),
                           [child](const std::unique_ptr<CHudElement>& c) { return c.get() == child; });
    if (it == m_Children.end())
        return false;
    (void)it->release(); // the caller owns it again
    m_Children.erase(it);
    return true;
}

void CHudElement::DeleteChildren()
{
    // The list is emptied before the first child dies, so a child's destructor that looks at this
    // element finds no half-deleted children.
    std::vector<std::unique_ptr<CHudElement>> children = std::move(m_Children);
    m_Children.clear();
    for (std::unique_ptr<CHudElement>& c : children)
        c.reset();
}

void CHudElement::Render(int layer)
{
    if (!m_Active || layer != m_Layer)
        return;
    Render();
    // Children on a layer outside 0 to 4 are not drawn; within a layer, later children cover
    // earlier ones.
    for (int n = 4; n >= 0; --n)
        for (size_t i = 0; i < m_Children.size(); ++i)
            m_Children[i]->Render(n);
}

bool CHudElement::DispatchMessage(int layer, int32_t* block)
{
    if (layer != m_Layer)
        return false;
    if (PreHandleMessage(block))
        return true;
    // An inactive element shuts out its children but is still asked itself, before and after this
    // loop.
    if (m_Active)
        for (int n = 0; n <= 4; ++n)
            for (size_t i = 0; i < m_Children.size(); ++i)
                if (m_Children[i] && m_Children[i]->DispatchMessage(n, block))
                    return true;
    return HandleMessage(block);
}

bool CHudElement::SendToRoot(int32_t* block)
{
    CHudElement* root = this;
    while (root->m_Parent)
        root = root->m_Parent;
    return root->DispatchMessage(root->m_Layer, block);
}

namespace {

GuiPoint HudScreenSize()
{
    if (g_pRenderDevice && g_pRenderDevice->GetWidth() > 0)
        return GuiPoint{g_pRenderDevice->GetWidth(), g_pRenderDevice->GetHeight()};
    return GuiPoint{GUI_DESIGN_WIDTH, GUI_DESIGN_HEIGHT};
}

}  // namespace

int ScaleX(int x)
{
    // The product is formed in 64 bits to avoid overflow. On a screen 1920 wide, 640 becomes 640 *
    // 1920 / 1280 = 960.
    return int((int64_t)x * HudScreenSize().x / GUI_DESIGN_WIDTH);
}

int ScaleY(int y)
{
    return int((int64_t)y * HudScreenSize().y / GUI_DESIGN_HEIGHT);
}

GuiPoint ScalePoint(int x, int y)
{
    return GuiPoint{ScaleX(x), ScaleY(y)};
}

GuiRect ScaleRect(int left, int top, int right, int bottom)
{
    // Edges are scaled, not sizes, so rectangles that share an edge still share it after
    // truncation.
    return GuiRect{ScaleX(left), ScaleY(top), ScaleX(right), ScaleY(bottom)};
}
