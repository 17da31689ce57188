#pragma once
// An element of a HUD tree: a rectangle on one of the layers 0 (front) to 4 (back), drawn
// before the widget tree and receiving message blocks, never mouse input. The main control
// owns the root (no parent, the full screen, layer 4); an element made with a parent is owned
// by that parent from its construction on, and its owner takes it back with RemoveChild
// before deleting it.
//
// Threads: main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "gui/GuiTypes.h"

class CHudElement {
public:
    CHudElement(CHudElement* parent, const GuiRect* rect, int layer);
    virtual ~CHudElement();
    CHudElement(const CHudElement&) = delete;
    CHudElement& operator=(const CHudElement&) = delete;

    // Subclasses draw themselves here.
    virtual void Render() {}
    virtual bool HandleMessage(int32_t* block)
    {
        (void)block;
        return false;
    }
    // Asked before the children.
    virtual bool PreHandleMessage(int32_t* block)
    {
        (void)block;
        return false;
    }

    // Draws the subtree for one layer: itself, then the children of layers 4 down to 0.
    void Render(int layer);
    bool DispatchMessage(int layer, int32_t* block);
    bool SendToRoot(int32_t* block);
    // Copies this element's rectangle and layer into the child and takes it over.
    void AddChild(CHudElement* child);
    // Unlinks a child and gives it back to the caller; false when it is not a child.
    bool RemoveChild(CHudElement* child);
    void DeleteChildren();
    void SetRect(const GuiRect& rect) { m_Rect = rect; }
    void SetLayer(int layer) { m_Layer = layer; }
    void SetActive(bool active) { m_Active = active; }

    const GuiRect& GetRect() const { return m_Rect; }
    int GetLayer() const { return m_Layer; }
    bool IsActive() const { return m_Active; }
    CHudElement* GetParent() const { return m_Parent; }
    size_t GetChildCount() const { return m_Children.size(); }

protected:
    CHudElement* m_Parent;
    GuiRect m_Rect{0, 0, 0, 0};
    int m_Layer = 0;
    bool m_Active = true;
    std::vector<std::unique_ptr<CHudElement>> m_Children;
};

// Design units of the 1280 x 1024 space to pixels of the render device's screen, truncating.
int ScaleX(int x);
int ScaleY(int y);
GuiPoint ScalePoint(int x, int y);
GuiRect ScaleRect(int left, int top, int right, int bottom);
