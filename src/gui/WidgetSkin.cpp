// The skin members of CWidget: reading .bkg files, drawing the tile lines and the nine-part
// frame, and the pixel-exact hit test.
#include <cstdio>
#include <cstring>

#include "core/EngineFile.h"
#include "core/Logger.h"
#include "gui/2DResourceCache.h"
#include "gui/GuiDraw.h"
#include "gui/IconSet.h"
#include "gui/Widget.h"

namespace {

// The order fixes the slots of ninePatch: piece p has its texture at 2p and its cell at 2p + 1, so
// NP_FILLTILE, number 8, uses 16 and 17. Drawing reads slot 0 as the top left piece.
enum SkinNinePiece { NP_TOPLEFT, NP_TOPRIGHT, NP_BOTTOMLEFT, NP_BOTTOMRIGHT, NP_LEFTMID, NP_RIGHTMID, NP_TOPMID,
                 NP_BOTTOMMID, NP_FILLTILE, NP_COUNT };

struct SkinNineKeyword {
    const char* keyword;
    SkinNinePiece piece;
};

// In the order the keyword table compares them.
constexpr SkinNineKeyword SKIN_NINE_KEYWORDS[] = {
    {"TOPLEFT", NP_TOPLEFT},   {"TOPRIGHT", NP_TOPRIGHT}, {"BOTTOMLEFT", NP_BOTTOMLEFT},
    {"BOTTOMRIGHT", NP_BOTTOMRIGHT}, {"LEFTMID", NP_LEFTMID}, {"RIGHTMID", NP_RIGHTMID},
    {"TOPMID", NP_TOPMID},     {"BOTTOMMID", NP_BOTTOMMID}, {"FILLTILE", NP_FILLTILE},
};

// Readers test the upper half only, so a TILE line with cell -1 also ends up as a line break.
constexpr uint32_t SKIN_TILE_NEWLINE = 0xFFFFFFFFu;

bool SkinLineStarts(const std::string& line, const char* keyword)
{
    return line.compare(0, std::strlen(keyword), keyword) == 0;
}

// The numbers after the keyword and one further character; false when fewer than `count`
// parse (such lines are refused as a whole).
bool SkinNumbersAfter(const std::string& line, const char* keyword, int count, int* out)
{
    const size_t start = std::strlen(keyword) + 1;
    // A bare keyword such as SETSIZE has 7 characters while start is 8, past the terminator.
    if (line.size() < start)
        return false;
    const char* rest = line.c_str() + start;
    switch (count) {
    case 2: return std::sscanf(rest, "%d %d", &out[0], &out[1]) == 2;
    case 4: return std::sscanf(rest, "%d %d %d %d", &out[0], &out[1], &out[2], &out[3]) == 4;
    default: return false;
    }
}

bool SkinTextureValid(const SkinRecord& skin, int index)
{
    return index >= 0 && index < int(skin.textures.size()) && skin.textures[size_t(index)];
}

}  // namespace

// Only a file that does not open gives false, and the present skin then stays as it is; the lines
// themselves are not judged here.
bool CWidget::LoadSkin(const std::string& fileName)
{
    CEngineFile file;
    if (!file.Open(fileName)) {
        Logger().Warning("Konnte Background-Konfiguration nicht laden. Grund: %s\n",
                         ("Datei " + fileName.substr(0, 160) + " nicht gefunden").c_str());
        return false;
    }
    std::string text, line;
    while (file.ReadLine(line)) {
        text += line;
        text += '\n';
    }
    LoadSkinText(text);
    return true;
}

void CWidget::LoadSkinText(const std::string& text)
{
    // Set before the lines are read, because SetClientArea heeds the insets only with this flag
    // on.
    m_HasSkin = true;
    m_Skin = SkinRecord{};
    int fitWidth = 0, fitHeight = 0;
    bool newLine = true;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        ApplySkinLine(line, fitWidth, fitHeight, newLine);
        pos = end + 1;
    }
    // Each load appends a record, yet the first one becomes current again; SelectSkin switches to
    // a later one.
    m_Skins.push_back(m_Skin);
    // The icon sets now belong to the record in the list; the copy below shares them.
    m_Skin = m_Skins.front();
}

// Applies one line; the first keyword that fits wins and an unknown line does nothing. Position,
// size, defines and stretching go to the widget itself, not to the record, so SelectSkin does not
// bring them back. Lines take effect in file order.
void CWidget::ApplySkinLine(const std::string& line, int& fitWidth, int& fitHeight, bool& newLine)
{
    int v[4] = {0, 0, 0, 0};
    if (SkinLineStarts(line, "ALPHATEST")) {
        m_Skin.alphaTest = true;
        return;
    }
    if (SkinLineStarts(line, "FILE")) {
        char name[200] = {};
        int w = 0, h = 0;
        if (std::sscanf(line.c_str(), "FILE %199s %d %d", name, &w, &h) != 3)
            return;
        // A TILE line names a texture by its place in this list, and a set that was not obtained
        // takes no place.
        if (CIconSet* icons = C2DResourceCache::GetIconSet(name, w, h, true))
            m_Skin.textures.push_back(icons);
        return;
    }
    if (SkinLineStarts(line, "TILE")) {
        if (std::sscanf(line.c_str(), "TILE %d %d", &v[0], &v[1]) != 2)
            return;
        // TILE 1 5 packs to 0x00050001: cell 5 above, texture 1 below.
        m_Skin.tiles.push_back((uint32_t(v[1]) << 16) | (uint32_t(v[0]) & 0xFFFFu));
        if (SkinTextureValid(m_Skin, v[0])) {
            GuiPoint cell = m_Skin.textures[size_t(v[0])]->GetIconSize();
            // Width restarts with each line and height grows by the line's first cell: two lines
            // of two 64 x 32 cells fit 128 x 64.
            if (newLine) {
                fitWidth = cell.x;
                fitHeight += cell.y;
            } else {
                fitWidth += cell.x;
            }
        }
        newLine = false;
        return;
    }
    if (SkinLineStarts(line, "NEWLINE")) {
        m_Skin.tiles.push_back(SKIN_TILE_NEWLINE);
        newLine = true;
        return;
    }
    for (const SkinNineKeyword& k : SKIN_NINE_KEYWORDS) {
        if (!SkinLineStarts(line, k.keyword))
            continue;
        if (!SkinNumbersAfter(line, k.keyword, 2, v))
            return;
        // Pieces no line names keep -1, which SkinTextureValid refuses, so they are skipped when
        // drawn.
        if (m_Skin.ninePatch.empty())
            m_Skin.ninePatch.assign(NP_COUNT * 2, -1);
        m_Skin.ninePatch[size_t(k.piece) * 2] = v[0];
        m_Skin.ninePatch[size_t(k.piece) * 2 + 1] = v[1];
        return;
    }
    if (SkinLineStarts(line, "CLIENTAREA")) {
        if (!SkinNumbersAfter(line, "CLIENTAREA", 4, v))
            return;
        for (int i = 0; i < 4; ++i)
            m_Skin.clientInsets[i] = v[i];
        // Clamps the present area again with the new insets; it can shrink here but not grow.
        SetClientArea(m_ClientRect);
        return;
    }
    if (SkinLineStarts(line, "FITSIZETOBACKGROUND")) {
        // Counts only the TILE lines above this one. The client area becomes the full new size,
        // less the insets if CLIENTAREA came earlier.
        m_Rect.right = m_Rect.left + fitWidth;
        m_Rect.bottom = m_Rect.top + fitHeight;
        SetClientArea(GuiRect{0, 0, fitWidth, fitHeight});
        return;
    }
    if (SkinLineStarts(line, "SETTOPLEFTPOS")) {
        if (SkinNumbersAfter(line, "SETTOPLEFTPOS", 2, v))
            MoveTo(v[0], v[1]);
        return;
    }
    if (SkinLineStarts(line, "SETBOTTOMRIGHTPOS")) {
        // Uses the present size, so the lines that set it must come first: 200 x 100 with 1280
        // 1024 goes to 1080, 924.
        if (SkinNumbersAfter(line, "SETBOTTOMRIGHTPOS", 2, v))
            MoveTo(v[0] - m_Rect.Width(), v[1] - m_Rect.Height());
        return;
    }
    if (SkinLineStarts(line, "SETSIZE")) {
        if (SkinNumbersAfter(line, "SETSIZE", 2, v)) {
            m_Rect.right = m_Rect.left + v[0];
            m_Rect.bottom = m_Rect.top + v[1];
        }
        return;
    }
    if (SkinLineStarts(line, "STRECHTOBG")) {
        m_StretchToBackground = true;
        return;
    }
    if (SkinLineStarts(line, "DEFINE")) {
        char name[200] = {};
        int value = 0;
        if (std::sscanf(line.c_str(), "DEFINE %199s %d", name, &value) == 2)
            m_Defines[name] = value;
        return;
    }
}

void CWidget::SelectSkin(int n)
{
    if (n >= 0 && n < int(m_Skins.size()))
        m_Skin = m_Skins[size_t(n)];
}

// Only the records in the list give back references. m_Skin holds copies of the same pointers, so
// releasing through it too would drop them twice; it is reset because its icon sets may be gone.
void CWidget::FreeSkins()
{
    for (SkinRecord& skin : m_Skins)
        for (CIconSet* icons : skin.textures)
            C2DResourceCache::Release(icons);
    m_Skins.clear();
    m_Skin = SkinRecord{};
    m_HasSkin = false;
}

int32_t CWidget::GetDefine(const std::string& name) const
{
    auto it = m_Defines.find(name);
    return it == m_Defines.end() ? 0 : it->second;
}

void CWidget::DrawSkinIcon(const GuiRect& dest, const GuiRect& clip, int texture, int cell, uint32_t colour)
{
    if (!m_HasSkin || !SkinTextureValid(m_Skin, texture))
        return;
    m_Skin.textures[size_t(texture)]->DrawIconPart(dest, &clip, cell, colour, 1.0f);
}

void CWidget::DrawSkin(const GuiRect& clip)
{
    if (!m_HasSkin || m_Skin.textures.empty())
        return;
    const SkinRecord& skin = m_Skin;
    const uint32_t white = 0xFFFFFFFFu;
    // Every piece is an icon part of few textures: runs of one texture are one draw.
    CGuiQuadRun run;
    // Pass 1: tile lines.
    int x = 0, y = 0, lineHeight = 0;
    const GuiRect screen = GetScreenRect();
    for (uint32_t tile : skin.tiles) {
        if ((tile >> 16) == 0xFFFFu) {
            y += lineHeight;
            x = 0;
            continue;
        }
        const int texture = int(tile & 0xFFFFu);
        if (!SkinTextureValid(skin, texture))
            continue;
        CIconSet* icons = skin.textures[size_t(texture)];
        GuiPoint cell = icons->GetIconSize();
        GuiPoint s = DesignToScreenPoint(cell.x, cell.y);
        GuiRect r = screen;
        // Stretching draws the tile over the whole widget; otherwise tiles sit side by side in
        // pixels, each advancing by its rounded size.
        if (!m_StretchToBackground)
            r = GuiRect{screen.left + x, screen.top + y, screen.left + x + s.x, screen.top + y + s.y};
        icons->DrawIconPart(r, &clip, int(tile >> 16), white, 1.0f);
        x += r.Width();
        lineHeight = s.y;
    }
    // Pass 2: the nine-part frame, laid out in design units.
    if (skin.ninePatch.size() != size_t(NP_COUNT) * 2 || !SkinTextureValid(skin, skin.ninePatch[0]))
        return;
    // The top left piece sets the cell size for all nine, so without it no frame is drawn.
    const GuiPoint size = skin.textures[size_t(skin.ninePatch[0])]->GetIconSize();
    const int w = size.x, h = size.y;
    // A zero step would keep the loops below from ending.
    if (w <= 0 || h <= 0)
        return;
    const GuiRect a = GetAbsoluteRect();
    const int L = a.left, T = a.top, R = a.right, B = a.bottom;
    // Inner edges, kept from crossing. With 40 wide cells and L = 0, a widget 100 wide has its
    // middle from 40 to 60; one 60 wide has IL = IR = 40, no middle, and a right corner cut to its
    // right 20 units.
    const int IT = T + h, IB = std::max(B - h, IT), IL = L + w, IR = std::max(R - w, IL);
    // Here rect places a whole cell and region cuts it, so overhanging cells are clipped, not
    // squeezed.
    auto piece = [&](SkinNinePiece p, const GuiRect& rect, const GuiRect& region) {
        const int texture = skin.ninePatch[size_t(p) * 2];
        if (!SkinTextureValid(skin, texture))
            return;
        const GuiRect screenClip = DesignToScreenRect(region);
        skin.textures[size_t(texture)]->DrawIconPart(DesignToScreenRect(rect), &screenClip,
                                                     skin.ninePatch[size_t(p) * 2 + 1], white, 1.0f);
    };
    piece(NP_BOTTOMLEFT, GuiRect{L, B - h, L + w, B}, GuiRect{L, IB, IL, B});
    piece(NP_BOTTOMRIGHT, GuiRect{R - w, B - h, R, B}, GuiRect{IR, IB, R, B});
    piece(NP_TOPLEFT, GuiRect{L, T, L + w, T + h}, GuiRect{L, T, IL, IT});
    piece(NP_TOPRIGHT, GuiRect{R - w, T, R, T + h}, GuiRect{IR, T, R, IT});
    const GuiRect centre{IL, IT, IR, IB};
    // With IL = 40, IR = 140 and w = 40, cells start at 40, 80 and 120, and the last is cut at
    // 140.
    if (!centre.IsEmpty())
        for (int yy = IT; yy < IB; yy += h)
            for (int xx = IL; xx < IR; xx += w)
                piece(NP_FILLTILE, GuiRect{xx, yy, xx + w, yy + h}, centre);
    for (int yy = IT; yy < IB; yy += h)
        piece(NP_LEFTMID, GuiRect{L, yy, L + w, yy + h}, GuiRect{L, IT, IL, IB});
    for (int yy = IT; yy < IB; yy += h)
        piece(NP_RIGHTMID, GuiRect{R - w, yy, R, yy + h}, GuiRect{IR, IT, R, IB});
    for (int xx = IL; xx < IR; xx += w)
        piece(NP_TOPMID, GuiRect{xx, T, xx + w, T + h}, GuiRect{IL, T, IR, IT});
    for (int xx = IL; xx < IR; xx += w)
        piece(NP_BOTTOMMID, GuiRect{xx, B - h, xx + w, B}, GuiRect{IL, IB, IR, B});
}

// Works in design units, unlike DrawSkin's tile pass. No skin hits everywhere; a skin without
// tiles hits nowhere, as the nine-part frame is not looked at.
bool CWidget::HitTestSkin(const GuiPoint& pos)
{
    if (!m_HasSkin)
        return true;
    if (m_Skin.textures.empty() || m_Skin.tiles.empty())
        return false;
    const GuiRect a = GetAbsoluteRect();
    const int px = pos.x - a.left, py = pos.y - a.top;
    int x = 0, y = 0;
    bool newLine = false;
    for (uint32_t tile : m_Skin.tiles) {
        if ((tile >> 16) == 0xFFFFu) {
            x = 0;
            newLine = true;
            continue;
        }
        const int texture = int(tile & 0xFFFFu);
        if (!SkinTextureValid(m_Skin, texture))
            continue;
        CIconSet* icons = m_Skin.textures[size_t(texture)];
        GuiPoint cell = icons->GetIconSize();
        // The step down waits for the next line's first valid tile and uses that cell's height.
        if (newLine) {
            y += cell.y;
            newLine = false;
        }
        GuiRect r{x, y, x + cell.x, y + cell.y};
        x += cell.x;
        // The first tile under the point decides: at 70, 10 with 64 x 64 cells the second is asked
        // for its pixel 6, 10, and alpha 0 is a miss.
        if (r.Contains(px, py))
            return icons->GetAlpha(px - r.left, py - r.top) != 0;
    }
    return false;
}

void DrawFilledRect(int left, int top, int right, int bottom, uint32_t colour)
{
    // Draws nothing if the state block cannot be applied.
    if (!GuiApplyStateBlock("console"))
        return;
    GuiDrawQuad(GuiQuad{float(left), float(top), float(right), float(bottom), 0, 0, 0, 0}, colour, nullptr);
}
