#pragma once
// Where the in-game HUD's widgets lie on the screen of a real-program test, read from the game's
// own slot table (data/gifcon/guislots.ini) and the toolbar's skin, so that a new layout of the
// panel moves the tests' clicks and boxes with it. Rectangles are in the 1280 x 1024 design
// space until ToScreen turns them into pixels the way the widgets round them.
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "support/TestPaths.h"

// A box {left, top, right, bottom} as the screenshot helpers take it.
struct HudBox {
    int v[4];
};

struct HudRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    HudRect Moved(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    HudRect Inset(int d) const { return {left + d, top + d, right - d, bottom - d}; }
    HudBox Box() const { return {{left, top, right, bottom}}; }
    // The centre as an input script's "x y".
    std::string Centre() const { return std::to_string((left + right) / 2) + " " + std::to_string((top + bottom) / 2); }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

class HudSlots {
public:
    // The slots of the toolbar panel and its build menu.
    static constexpr int PANEL = 100000;
    static constexpr int BUILD_MENU_PAGE = 100001;
    static constexpr int FIRST_TAB = 100010;
    static constexpr int INFO = 100100;
    static constexpr int VALUES = 100101;
    static constexpr int COMMANDS = 100102;
    static constexpr int BANNER = 100104;
    static constexpr int LIST = 100105;
    static constexpr int ECONOMY = 100106;
    static constexpr int PATTERN = 100107;
    static constexpr int MINIMAP = 100108;
    static constexpr int STATUS = 100109;
    static constexpr int TAX = 100110;
    static constexpr int FIRST_MAP_BUTTON = 100111;
    static constexpr int PORTRAIT = 100119;
    static constexpr int FIRST_BANNER_BUTTON = 100400;
    static constexpr int FIRST_LIST_ENTRY = 100200;
    static constexpr int FIRST_COMMAND = 100300;
    static constexpr int COMMANDS_PER_ROW = 6;

    HudSlots()
    {
        const std::string gifcon = std::string(KORVANTH_SOURCE_DIR) + "/data/gifcon/";
        std::ifstream slots(gifcon + "guislots.ini");
        std::string line;
        while (std::getline(slots, line)) {
            std::istringstream in(line);
            std::string word;
            int id = 0;
            HudRect r;
            if (in >> word && word == "SLOT" && in >> id >> r.left >> r.top >> r.right >> r.bottom)
                m_Slots[id] = r;
        }
        m_Border = ClientBorder(gifcon + "toolbar.bkg");
        m_PageBorder = ClientBorder(gifcon + "panel.bkg");
    }

    bool Ok() const { return m_Slots.count(PANEL) != 0; }
    // A slot as the table has it; the game's own fallback for a missing one.
    HudRect Slot(int id) const
    {
        const auto it = m_Slots.find(id);
        return it == m_Slots.end() ? HudRect{0, 0, 10, 10} : it->second;
    }
    HudRect Panel() const { return Slot(PANEL); }
    HudRect PanelClient() const
    {
        const HudRect p = Panel();
        return {p.left + m_Border.left, p.top + m_Border.top, p.right - m_Border.right, p.bottom - m_Border.bottom};
    }
    // A widget of the panel itself (tabs, map buttons, sections).
    HudRect OnPanel(int slot) const
    {
        const HudRect c = PanelClient();
        return Slot(slot).Moved(c.left, c.top);
    }
    // A widget inside a section of the panel (sections draw no skin: their client is their rect).
    HudRect InSection(int section, int slot) const
    {
        const HudRect s = OnPanel(section);
        return Slot(slot).Moved(s.left, s.top);
    }
    HudRect Tab(int index) const { return OnPanel(FIRST_TAB + index); }
    HudRect Command(int column, int row) const
    {
        return InSection(COMMANDS, FIRST_COMMAND + row * COMMANDS_PER_ROW + column);
    }
    HudRect ListEntry(int index) const { return InSection(LIST, FIRST_LIST_ENTRY + index); }
    // A widget inside a widget of a section (the priority panel's items).
    HudRect InSectionChild(int section, int slot, int child) const
    {
        const HudRect r = InSection(section, slot);
        return Slot(child).Moved(r.left, r.top);
    }
    // A button of the build menu's open page, laid out in a grid of 65 units from (15, 22) in
    // the page's client area; the page fills the frame from its corner.
    HudRect BuildMenuButton(int column, int row) const
    {
        const HudRect page = Slot(BUILD_MENU_PAGE);
        const int x = page.left + m_PageBorder.left + 15 + 65 * column, y = page.top + m_PageBorder.top + 22 + 65 * row;
        return {x, y, x + 56, y + 56};
    }
    // The build menu's frame: the page and a 60-unit strip below it.
    HudRect BuildMenuFrame() const
    {
        HudRect r = Slot(BUILD_MENU_PAGE);
        r.bottom += 60;
        return r;
    }

    // Design units to the pixels of a width x height screen, rounded as the widgets round.
    static HudRect ToScreen(const HudRect& r, int width = 800, int height = 600)
    {
        auto x = [width](int v) { return int((int64_t(v) * width + 640) / 1280); };
        auto y = [height](int v) { return int((int64_t(v) * height + 512) / 1024); };
        return {x(r.left), y(r.top), x(r.right), y(r.bottom)};
    }
    // The square of 2 x half pixels around the minimap's centre (the middle of its section) on a
    // width x height screen.
    HudRect MapSquare(int half, int width = 800, int height = 600) const
    {
        const HudRect s = ToScreen(OnPanel(MINIMAP), width, height);
        const int x = (s.left + s.right) / 2, y = (s.top + s.bottom) / 2;
        return {x - half, y - half, x + half, y + half};
    }
    // The centre of a design rectangle on an 800 x 600 screen, as an input script's "x y".
    static std::string Click(const HudRect& r, int width = 800, int height = 600) { return ToScreen(r, width, height).Centre(); }

private:
    // The CLIENTAREA line of a skin: its border left, top, right and bottom.
    static HudRect ClientBorder(const std::string& skinFile)
    {
        HudRect border;
        std::ifstream skin(skinFile);
        std::string line;
        while (std::getline(skin, line)) {
            std::istringstream in(line);
            std::string word;
            if (in >> word && word == "CLIENTAREA")
                in >> border.left >> border.top >> border.right >> border.bottom;
        }
        return border;
    }

    std::map<int, HudRect> m_Slots;
    HudRect m_Border;
    HudRect m_PageBorder;
};

// The table read once per test program.
inline const HudSlots& Hud()
{
    static const HudSlots slots;
    return slots;
}
