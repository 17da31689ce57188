#pragma once
// Rectangles and points of the GUI: four 32-bit ints, half-open (left and top inside, right
// and bottom outside), as the Win32 rectangle functions treat them.
#include <algorithm>
#include <cstdint>

struct GuiRect {
    int left, top, right, bottom;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    GuiRect Offset(int dx, int dy) const { return GuiRect{left + dx, top + dy, right + dx, bottom + dy}; }
    // Left above right and top above bottom.
    GuiRect Normalised() const
    {
        return GuiRect{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    }
    // The empty rectangle (0, 0, 0, 0) when the two do not overlap, as IntersectRect gives.
    GuiRect Intersect(const GuiRect& o) const
    {
        GuiRect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
        return r.IsEmpty() ? GuiRect{0, 0, 0, 0} : r;
    }
    bool operator==(const GuiRect&) const = default;
};

struct GuiPoint {
    int x, y;
    bool operator==(const GuiPoint&) const = default;
};

// The design space every widget and HUD position is given in.
constexpr int GUI_DESIGN_WIDTH = 1280;
constexpr int GUI_DESIGN_HEIGHT = 1024;
