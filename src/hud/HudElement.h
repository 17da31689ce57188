#pragma once
// An element of the HUD tree: a rectangle on one of the layers 0 to 4 with children.
//
// TODO(hud): drawing and message dispatch of real elements.
#include <memory>
#include <vector>

#include "gui/Widget.h"

class CHudElement {
public:
    CHudElement(CHudElement* parent, const GuiRect* rect, int layer);
    virtual ~CHudElement() = default;
    void Render(int layer) { (void)layer; }
    bool SendToRoot(const int* block)
    {
        (void)block;
        return false;
    }
    bool RemoveChild(CHudElement* child);
    const GuiRect& GetRect() const { return m_Rect; }
    int GetLayer() const { return m_Layer; }

private:
    CHudElement* m_pParent;
    GuiRect m_Rect;
    int m_Layer;
    std::vector<CHudElement*> m_Children;
};
