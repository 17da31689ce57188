#pragma once
// The program-wide mouse pointer: images by id and colour, shown flag, position.
//
// TODO(hud): "data/gifcon/mousepointer.ini", the images, the hardware cursor, drawing the
// software cursor and the world position under the pointer.
struct PointerPos {
    int x, y;
};

class CMousePointer {
public:
    bool EnsureLoaded();
    void SetPointer(int id, int) { m_Id = id; }
    void ReloadPointer() {}
    void SetColor(int colour) { m_Color = colour < 0 ? 0 : (colour > 2 ? 2 : colour); }
    void Show(bool show) { m_bShown = show; }
    void EnableHardwareCursor(bool enable) { m_bHardware = enable; }
    void DrawSoftwareCursor() {}
    PointerPos GetPosition() const { return m_Pos; }
    void SetPosition(const PointerPos& pos, bool force)
    {
        (void)force;
        m_Pos = pos;
    }
    void SetLocked(bool locked) { m_bLocked = locked; }
    int GetPointer() const { return m_Id; }
    int GetColor() const { return m_Color; }
    bool IsShown() const { return m_bShown; }
    bool IsHardwareCursor() const { return m_bHardware; }

private:
    bool m_bLoaded = false;
    int m_Id = -1;
    int m_Color = 0;
    bool m_bShown = true;
    bool m_bHardware = false;
    bool m_bLocked = false;
    PointerPos m_Pos{0, 0};
};

CMousePointer& MousePointer();
