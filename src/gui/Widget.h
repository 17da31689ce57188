#pragma once
// Base of the widget tree.
//
// TODO(gui): rectangles, drawing, focus, event routing, message handling and deferred
// deletion of real widgets.
#include <memory>
#include <vector>

struct GuiRect {
    int left, top, right, bottom;
};

class CGuiEvent;

class CWidget {
public:
    CWidget() = default;
    virtual ~CWidget() = default;
    void SetScreenSize(int width, int height)
    {
        m_ScreenWidth = width;
        m_ScreenHeight = height;
    }
    virtual void Render(const GuiRect& clip) { (void)clip; }
    virtual bool DispatchEvent(CGuiEvent* event)
    {
        (void)event;
        return false;
    }
    virtual bool HandleMessage(const int* block)
    {
        (void)block;
        return false;
    }
    void FlushDeletes() {}
    void DeleteChildren() { m_Children.clear(); }
    int GetScreenWidth() const { return m_ScreenWidth; }
    int GetScreenHeight() const { return m_ScreenHeight; }

protected:
    std::vector<std::unique_ptr<CWidget>> m_Children;
    int m_ScreenWidth = 0;
    int m_ScreenHeight = 0;
};

// An input event handed down the widget tree.
class CGuiEvent {
public:
    // Event types.
    enum : int {
        GUIEVENT_NONE = 0,
        GUIEVENT_MOVE = 3,
        GUIEVENT_LEFT_DOWN = 4,
        GUIEVENT_LEFT_UP = 5,
        GUIEVENT_RIGHT_DOWN = 8,
        GUIEVENT_RIGHT_UP = 9,
        GUIEVENT_RIGHT_DBLCLK = 10,
        GUIEVENT_LEFT_DBLCLK = 11,
        GUIEVENT_WHEEL_UP = 13,
        GUIEVENT_WHEEL_DOWN = 14,
    };

    CGuiEvent(int type, int x, int y) : m_Type(type), m_X(x), m_Y(y) {}
    int GetType() const { return m_Type; }
    int GetX() const { return m_X; }
    int GetY() const { return m_Y; }

private:
    int m_Type;
    int m_X;
    int m_Y;
};
