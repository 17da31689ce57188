#include "hud/HudElement.h"

#include <algorithm>

CHudElement::CHudElement(CHudElement* parent, const GuiRect* rect, int layer)
    : m_pParent(parent), m_Rect(rect ? *rect : GuiRect{0, 0, 0, 0}), m_Layer(layer)
{
    if (m_pParent)
        m_pParent->m_Children.push_back(this);
}

bool CHudElement::RemoveChild(CHudElement* child)
{
    auto it = std::find(m_Children.begin(), m_Children.end(), child);
    if (it == m_Children.end())
        return false;
    m_Children.erase(it);
    return true;
}
