#pragma once
// Base of every menu control and HUD widget: one retained tree, rooted at the GUI desktop,
// laid out in the 1280 x 1024 design space and scaled to the screen when drawn.
//
// Rectangles are design units relative to the parent's client area; events arrive in screen
// pixels and are converted while they are dispatched (truncating), drawing converts with
// rounding. A widget owns its children and its skins, never its listeners.
//
// Use: build the tree with AddChild; once per input the main control dispatches one
// CGuiEvent from the root and then calls FlushDeletes; each frame it calls Render on the
// root. A widget that must go away from inside one of its own handlers is queued with its
// parent's DeleteLater, so that no widget dies while one of its operations runs.
//
// Threads: main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/GuiEvent.h"
#include "gui/GuiTypes.h"
#include "gui/MessageReceiver.h"

class CIconSet;

// GUI message ids the base class and the tree answer.
enum GuiMessageId : int32_t {
    GUIMSG_QUERY_VISIBLE = 20,
    GUIMSG_SET_VISIBLE = 21,
    GUIMSG_ESCAPE = 382,
    GUIMSG_RETURN = 383,
};

// One loaded .bkg file.
struct SkinRecord {
    std::vector<CIconSet*> textures;     // one reference each in the resource cache
    std::vector<uint32_t> tiles;         // cell << 16 | texture index; upper half 0xFFFF = line break
    std::vector<int32_t> ninePatch;      // 18 values or empty: (texture, cell) of the nine pieces
    int32_t clientInsets[4] = {0, 0, 0, 0};
    bool alphaTest = false;
};

class CWidget {
public:
    CWidget(const GuiRect& rect, int visible);
    virtual ~CWidget();
    CWidget(const CWidget&) = delete;
    CWidget& operator=(const CWidget&) = delete;

    // Virtual operations; positions are design units in root coordinates.
    virtual bool OnWheelDown(const GuiPoint& pos);
    virtual bool OnWheelUp(const GuiPoint& pos);
    virtual void OnAttached() {}
    virtual void Update() {}
    virtual bool OnRButtonDblClk(const GuiPoint&) { return !m_Disabled; }
    virtual bool OnMButtonDblClk(const GuiPoint&) { return !m_Disabled; }
    virtual bool OnLButtonDblClk(const GuiPoint&) { return !m_Disabled; }
    virtual bool OnLClick(const GuiPoint&) { return !m_Disabled; }
    virtual bool OnMClick(const GuiPoint&) { return !m_Disabled; }
    virtual bool OnRClick(const GuiPoint&) { return !m_Disabled; }
    virtual bool OnRButtonDown(const GuiPoint&) { return !m_Disabled; }
    virtual bool OnMButtonDown(const GuiPoint&) { return !m_Disabled; }
    virtual bool OnLButtonDown(const GuiPoint&) { return !m_Disabled; }
    virtual bool OnRButtonUp(const GuiPoint&) { return !m_Disabled; }
    virtual bool OnMButtonUp(const GuiPoint&) { return !m_Disabled; }
    virtual bool OnLButtonUp(const GuiPoint&) { return !m_Disabled; }
    virtual bool OnMouseEnter() { return !m_Disabled; }
    virtual bool OnMouseLeave() { return !m_Disabled; }
    virtual bool OnMouseMove(const GuiPoint&) { return !m_Disabled; }
    virtual bool OnMessage(int32_t* block)
    {
        (void)block;
        return false;
    }
    virtual void DrawContent(const GuiRect& clip) { (void)clip; }
    virtual void DrawBackground(const GuiRect& clip);
    // `character` is the typed character of the key (UTF-16), 0 when the key typed none.
    virtual bool OnKey(const CKeyChord* chord, char16_t character)
    {
        (void)chord;
        (void)character;
        return false;
    }
    virtual int IsVisible() const { return m_Visible; }
    virtual void SetVisible(int visible);
    virtual GuiRect GetRect() const { return m_Rect; }

    // Tree.
    CWidget* AddChild(std::unique_ptr<CWidget> child, CWidget* sibling = nullptr);
    template <class T>
    T* Add(std::unique_ptr<T> child, CWidget* sibling = nullptr)
    {
        T* raw = child.get();
        AddChild(std::move(child), sibling);
        return raw;
    }
    void MoveChild(CWidget* child, CWidget* sibling);
    void BringToFront(CWidget* sibling = nullptr);
    // Unlinks without deleting; the caller takes the child (null when it is not a child).
    std::unique_ptr<CWidget> RemoveChild(CWidget* child);
    void DeleteChild(CWidget* child);
    void DeleteChildren();
    void DeleteLater(CWidget* child);
    void FlushDeletes();
    CWidget* GetRoot();
    CWidget* GetParent() const { return m_Parent; }
    int GetChildCount() const { return int(m_Children.size()); }
    CWidget* GetChild(int index) const;
    void SetParent(CWidget* parent) { m_Parent = parent; }

    // Geometry (design units unless named otherwise).
    GuiRect GetClientArea() const { return m_ClientRect; }
    void SetClientArea(const GuiRect& rect);
    GuiPoint GetClientOrigin() const;
    GuiRect GetAbsoluteRect() const;
    GuiRect GetAbsoluteClientRect() const;
    GuiRect GetScreenRect() const { return DesignToScreenRect(GetAbsoluteRect()); }
    GuiRect GetScreenClientRect() const { return DesignToScreenRect(GetAbsoluteClientRect()); }
    GuiRect DesignToScreenRect(const GuiRect& r) const;
    GuiPoint DesignToScreenPoint(int x, int y) const;
    GuiRect ScreenToDesignRect(const GuiRect& r) const;
    GuiPoint ScreenToDesignPoint(int x, int y) const;
    void MoveBy(int dx, int dy);
    void MoveTo(int x, int y);
    // Resizes without touching the client area: the caller sets that for the new size.
    void SetRect(const GuiRect& rect) { m_Rect = rect; }
    void SetScreenSize(int width, int height);
    int GetScreenWidth() const { return m_ScreenWidth; }
    int GetScreenHeight() const { return m_ScreenHeight; }

    // Events and messages.
    bool DispatchEvent(CGuiEvent* event);
    bool HandleMessage(int32_t* block);
    int NotifyListeners(int32_t* block);
    void AddListener(CMessageReceiver* receiver);
    void RemoveListener(CMessageReceiver* receiver);

    // Focus, capture, hover.
    void SetKeyboardFocus();
    void ClearKeyboardFocus();
    bool HasFocus() const { return m_Focus; }
    void CaptureMouse();
    void ReleaseCapture();
    bool IsCaptured() const { return m_Captured; }
    void ClearHover();
    bool IsHovered() const { return m_Hovered; }
    bool IsLButtonPressed() const { return m_LButtonPressed; }

    void Render(const GuiRect& clip);

    // Skins (.bkg), in WidgetSkin.cpp.
    bool LoadSkin(const std::string& file);
    // The same from the text of a .bkg file (lines separated by LF or CR LF).
    void LoadSkinText(const std::string& text);
    void SelectSkin(int n);
    int GetSkinCount() const { return int(m_Skins.size()); }
    void FreeSkins();
    int32_t GetDefine(const std::string& name) const;
    void DrawSkinIcon(const GuiRect& dest, const GuiRect& clip, int texture, int cell, uint32_t colour);
    bool HitTestSkin(const GuiPoint& pos);
    bool HasSkin() const { return m_HasSkin; }
    const SkinRecord& GetCurrentSkin() const { return m_Skin; }

    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    void SetInputEnabled(bool enabled) { m_InputEnabled = enabled; }
    bool IsInputEnabled() const { return m_InputEnabled; }
    void SetMouseEnabled(bool enabled) { m_MouseEnabled = enabled; }
    void SetDisabled(bool disabled) { m_Disabled = disabled; }

protected:
    // The default skin drawing (tile lines, then the nine-part frame).
    void DrawSkin(const GuiRect& clip);
    // Narrows or moves the rectangle for a while (controls that draw part of their skin).
    void SetRectRaw(const GuiRect& rect) { m_Rect = rect; }

    std::string m_Name;
    std::vector<CWidget*> m_PendingDeletes;
    std::vector<std::unique_ptr<CWidget>> m_Children;
    CWidget* m_Parent = nullptr;
    GuiRect m_Rect;
    GuiRect m_ClientRect;
    int m_Visible;
    bool m_Captured = false;
    bool m_Focus = false;
    bool m_Hovered = false;
    bool m_LButtonPressed = false;
    bool m_MButtonPressed = false;
    bool m_RButtonPressed = false;
    int m_ScreenWidth = GUI_DESIGN_WIDTH;
    int m_ScreenHeight = GUI_DESIGN_HEIGHT;
    bool m_InputEnabled = true;
    bool m_MouseEnabled = true;
    std::vector<CMessageReceiver*> m_Listeners;
    std::vector<SkinRecord> m_Skins;
    SkinRecord m_Skin;
    bool m_HasSkin = false;
    bool m_StretchToBackground = false;
    std::map<std::string, int32_t> m_Defines;
    bool m_Disabled = false;

private:
    bool DispatchToSelf(CGuiEvent* event, const GuiPoint& pos);
    void ApplySkinLine(const std::string& line, int& fitWidth, int& fitHeight, bool& newLine);
    void ClearFocusTree();
    void ClearCaptureTree();
};

// A plain quad in one colour, screen pixels, through the state block "console".
void DrawFilledRect(int left, int top, int right, int bottom, uint32_t colour);
