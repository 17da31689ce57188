/*
 * Draws film bars at the top and bottom of the screen together with fading portraits and texts.
 * The configuration file supplies the bar size, the textures and the dialog areas; messages then
 * switch the bars and fill numbered slots, and Render advances the fades by the time since the
 * last frame and draws what is visible. Portraits depend on the bars being shown, while texts are
 * drawn without them too. A slot is freed by its own fade-out, when FadeStep clears its flags.
 */
#include "hud/CinemascopeElement.h"

#include "core/EngineFile.h"
#include "core/Logger.h"
#include "gui/2DResourceCache.h"
#include "gui/GuiClock.h"
#include "gui/GuiDraw.h"
#include "gui/IconSet.h"
#include "gui/PictureList.h"
#include "gui/TextManager.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

constexpr uint32_t kBarColour = 0xFF000000u;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr int32_t kInfoTextTop = 50;
constexpr int32_t kInfoTextLeft = 15;
constexpr int32_t kInfoTextBottom = 256;
constexpr const char* kDialogFont = "DialogText";
constexpr const char* kInfoFont = "ShowInfoText";

// strtol clamped to int32 (the file is outside input).
int32_t ToInt(const std::string& text)
{
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // Text without a number gives 0, which LoadBarTexture rejects as a size; 3000000000 becomes
    // 2147483647.
    return int32_t(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

// The keywords end in a blank, so a keyword without a value does not match. With "BARSIZE " the
// line "BARSIZE 80" leaves "80" in rest; without a match rest is unchanged.
bool StartsWith(const std::string& line, const char* keyword, std::string& rest)
{
    const size_t n = std::char_traits<char>::length(keyword);
    if (line.compare(0, n, keyword) != 0)
        return false;
    rest = line.substr(n);
    return true;
}

// "w h file": single blanks between the parts, the file name is the rest of the line.
CIconSet* LoadBarTexture(const std::string& rest, CIconSet* previous)
{
    const size_t first = rest.find(' ');
    const size_t second = first == std::string::npos ? std::string::npos : rest.find(' ', first + 1);
    if (second == std::string::npos)
        return previous;
    const int32_t w = ToInt(rest.substr(0, first));
    const int32_t h = ToInt(rest.substr(first + 1, second - first - 1));
    // A malformed line keeps the previous texture, which is released only once the new line has
    // proved usable. For "64 32 a b.tga" the size is 64 by 32 and the file name "a b.tga".
    if (w <= 0 || h <= 0)
        return previous;
    if (previous)
        C2DResourceCache::Release(previous);
    return C2DResourceCache::GetIconSet(rest.substr(second + 1), w, h, false);
}

// Reads up to two numbers and leaves a value alone when its number is missing: "12 34" sets both,
// "12" only a, and text without a number neither.
void Scan2(const std::string& rest, int32_t& a, int32_t& b)
{
    int x = a, y = b;
    if (std::sscanf(rest.c_str(), "%d %d", &x, &y) >= 1)
        a = x;
    // The skipped number is not counted by sscanf, so a result of 1 means that the second number
    // was there.
    if (std::sscanf(rest.c_str(), "%*d %d", &y) == 1)
        b = y;
}

// Replaces the top byte of the colour: 0xFF102030 with alpha 0x80 becomes 0x80102030. The alpha
// must not exceed 255, which FadeStep ensures.
uint32_t WithAlpha(uint32_t colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | (alpha << 24); }

}  // namespace

CCinemascopeElement::CCinemascopeElement(CHudElement* parent, const GuiRect* rect, int layer)
    : CHudElement(parent, rect, layer)
{
    m_Portraits = C2DResourceCache::GetPictureList(PORTRAITS_FILE);
    m_PortraitFrames = C2DResourceCache::GetPictureList(FRAMES_FILE);
    LoadConfig(CONFIG_FILE);
    // Taken after loading, so the first frame does not count the loading time as fade time.
    m_LastTime = GuiTickCount();
}

CCinemascopeElement::~CCinemascopeElement()
{
    for (C2DResource* r : {static_cast<C2DResource*>(m_BarTextureTop), static_cast<C2DResource*>(m_BarTextureDown),
                           static_cast<C2DResource*>(m_Portraits), static_cast<C2DResource*>(m_PortraitFrames)})
        if (r)
            C2DResourceCache::Release(r);
}

void CCinemascopeElement::ClearConfig()
{
    // The loop runs over the addresses of the members so that it can null them. Otherwise
    // ParseConfig would pass a released texture on as the previous one and it would be released
    // twice.
    for (CIconSet** icons : {&m_BarTextureTop, &m_BarTextureDown}) {
        if (*icons)
            C2DResourceCache::Release(*icons);
        *icons = nullptr;
    }
    m_BarSize = 0;
    m_DialogAreas.clear();
}

void CCinemascopeElement::LoadConfig(const std::string& file)
{
    // Clearing comes first, so a file that cannot be opened leaves no bars and no areas, and
    // drawing falls back to its default positions.
    ClearConfig();
    CEngineFile in;
    if (!in.Open(file)) {
        Logger().Error("konnte %s nicht lesen\n", file.c_str());
        return;
    }
    std::string text;
    std::string line;
    while (in.ReadLine(line)) {
        text += line;
        text += '\n';
    }
    ParseConfig(text);
}

void CCinemascopeElement::ParseConfig(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    // One record is filled across the whole file: a block keeps what the previous one set.
    DialogArea area;
    // A block without a DIALOGAREA line is stored under the last id read, or 0 if there was none.
    int32_t areaId = 0;
    while (std::getline(in, line)) {
        // getline cuts at the line feed only. A carriage return left behind would become part of
        // file and font names and keep "/DIALOGAREA" from matching.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t start = line.find_first_not_of(" \t");
        line = start == std::string::npos ? std::string() : line.substr(start);
        std::string rest;
        if (StartsWith(line, "BARSIZE ", rest)) {
            m_BarSize = ToInt(rest);
        } else if (StartsWith(line, "BARTEXTURETOP ", rest)) {
            m_BarTextureTop = LoadBarTexture(rest, m_BarTextureTop);
        } else if (StartsWith(line, "BARTEXTUREDOWN ", rest)) {
            m_BarTextureDown = LoadBarTexture(rest, m_BarTextureDown);
        } else if (StartsWith(line, "DIALOGAREA ", rest)) {
            areaId = ToInt(rest);
        } else if (StartsWith(line, "PORTRAITPOS ", rest)) {
            Scan2(rest, area.portraitX, area.portraitY);
        } else if (StartsWith(line, "PORTRAITSIZE ", rest)) {
            Scan2(rest, area.portraitWidth, area.portraitHeight);
        } else if (StartsWith(line, "TEXTPOS ", rest)) {
            Scan2(rest, area.textX, area.textY);
        } else if (StartsWith(line, "TEXTSIZE ", rest)) {
            Scan2(rest, area.textWidth, area.textHeight);
        } else if (StartsWith(line, "TEXTFONT ", rest)) {
            area.font = rest;
        } else if (StartsWith(line, "TEXTCOLOR ", rest)) {
            unsigned int colour = area.colour;
            if (std::sscanf(rest.c_str(), "%X", &colour) == 1)
                area.colour = colour;
        } else if (line == "/DIALOGAREA") {
            // An area comes into being only at its closing line, and a repeated id replaces the
            // earlier area. Values of a block that is never closed still carry over to the next
            // one.
            m_DialogAreas[areaId] = area;
        }
    }
}

bool CCinemascopeElement::PreHandleMessage(int32_t* block)
{
    if (!block)
        return false;
    // Parameters start at block[1] here, with no count before them, so the sender must supply as
    // many as the message needs: five for MSG_SHOW_PORTRAIT.
    switch (block[0]) {
    case MSG_BARS:
        // The bars jump between nothing and their full size. Portraits are dropped on either
        // change, whereas text slots keep running.
        m_BarHeight = block[1] != 0 ? m_BarSize : 0;
        for (PortraitSlot& slot : m_PortraitSlots)
            slot.flags = 0;
        return true;
    case MSG_SHOW_PORTRAIT:
        ShowPortrait(block[1], block[2], uint32_t(block[3]), block[4], uint32_t(block[5]));
        return true;
    case MSG_HIDE_PORTRAIT:
        HidePortrait(block[1]);
        return true;
    case MSG_SHOW_TEXT:
        ShowText(block[1], block[2], uint32_t(block[3]));
        return true;
    case MSG_HIDE_TEXT:
        HideText(block[1]);
        return true;
    default:
        return false;
    }
}

void CCinemascopeElement::ShowPortrait(int32_t i, int32_t frame, uint32_t frameColour, int32_t portrait,
                                       uint32_t portraitColour)
{
    if (i < 0 || i >= PORTRAIT_SLOTS)
        return;
    PortraitSlot& slot = m_PortraitSlots[i];
    slot.frame = frame;
    slot.frameColour = frameColour;
    slot.portrait = portrait;
    slot.portraitColour = portraitColour;
    slot.area = 0;
    // Using an occupied slot replaces its content and starts the fade-in again from 0.
    slot.flags = SLOT_VISIBLE | SLOT_FADING;
    slot.alpha = 0.0f;
    slot.step = FADE_STEP;
    slot.remaining = FADE_MS;
}

void CCinemascopeElement::HidePortrait(int32_t i)
{
    if (i < 0 || i >= PORTRAIT_SLOTS)
        return;
    PortraitSlot& slot = m_PortraitSlots[i];
    slot.flags = SLOT_VISIBLE | SLOT_REMOVE;
    slot.alpha = 255.0f;
    slot.step = -FADE_STEP;
    slot.remaining = FADE_MS;
}

void CCinemascopeElement::ShowText(int32_t i, int32_t text, uint32_t colour)
{
    if (i < 0 || i >= TEXT_SLOTS)
        return;
    TextSlot& slot = m_TextSlots[i];
    slot.text = text;
    slot.colour = colour;
    slot.area = 0;
    slot.flags = SLOT_VISIBLE | SLOT_FADING;
    slot.alpha = 0.0f;
    slot.step = FADE_STEP;
    slot.remaining = FADE_MS;
}

void CCinemascopeElement::HideText(int32_t i)
{
    if (i < 0 || i >= TEXT_SLOTS)
        return;
    TextSlot& slot = m_TextSlots[i];
    // SLOT_VISIBLE is kept as it was, so hiding an empty slot runs out its time without drawing
    // anything.
    slot.flags = (slot.flags & ~SLOT_FADING) | SLOT_REMOVE;
    slot.alpha = 255.0f;
    slot.step = -FADE_STEP;
    slot.remaining = FADE_MS;
}

// Moves a fade on by the elapsed milliseconds and returns the alpha for this frame. The running
// value may overshoot, and only the result is clamped: 300 gives 255 and -40 gives 0. When the
// time is up, a slot marked for removal loses all its flags and thus disappears, while a fade-in
// just stops and stays visible.
template <class Slot>
uint32_t CCinemascopeElement::FadeStep(Slot& slot, int32_t elapsed)
{
    slot.alpha += float(elapsed) * slot.step;
    const uint32_t a = uint32_t(std::clamp(int32_t(slot.alpha), 0, 255));
    slot.remaining -= elapsed;
    if (slot.remaining <= 0) {
        if (slot.flags & SLOT_REMOVE)
            slot.flags = 0;
        else
            slot.flags &= ~SLOT_FADING;
    }
    return a;
}

GuiRect CCinemascopeElement::GetPortraitRect() const
{
    // Portraits use area 0. Without it they fall back to a square of the bar size in the top left
    // corner.
    auto it = m_DialogAreas.find(0);
    if (it == m_DialogAreas.end())
        return GuiRect{0, 0, m_BarSize, m_BarSize};
    const DialogArea& a = it->second;
    return ScaleRect(a.portraitX, a.portraitY, a.portraitX + a.portraitWidth, a.portraitY + a.portraitHeight);
}

void CCinemascopeElement::DrawBarTexture(CIconSet* icons, int y)
{
    if (!icons || !icons->Load())
        return;
    const GuiPoint size = icons->GetIconSize();
    // Also guards the division below.
    if (size.x <= 0)
        return;
    // The row is made of whole icons: a screen width of 1024 and icons of 256 give four, at 0,
    // 256, 512 and 768.
    const int count = ScaleX(GUI_DESIGN_WIDTH) / size.x;
    for (int i = 0; i < count; ++i)
        icons->DrawIcon(GuiPoint{i * size.x, y}, 0, kOpaqueWhite, 1.0f, 1.0f);
}

void CCinemascopeElement::DrawText(int i, const TextSlot& slot)
{
    const int screenWidth = ScaleX(GUI_DESIGN_WIDTH);
    const int screenHeight = ScaleY(GUI_DESIGN_HEIGHT);
    CTextFormat format;
    format.m_Flags = CTextFormat::TF_FONT | CTextFormat::TF_COLOR | CTextFormat::TF_WRAP;
    format.m_Color = slot.colour;
    CTextManager& texts = TextManager();
    // The text manager holds one shared layout, so what the previous text left there has to go
    // first.
    texts.ClearLayout();
    if (i < 2) {
        format.m_FontStyle = kDialogFont;
        // By default a dialog text keeps a bar size of margin on both sides, so 800 pixels with a
        // bar of 100 leave 600. A configured area overrides position, width and font.
        int width = screenWidth - 2 * m_BarSize;
        GuiPoint origin{m_BarSize, i == 0 ? 0 : screenHeight - m_BarSize};
        auto it = m_DialogAreas.find(slot.area);
        if (it != m_DialogAreas.end()) {
            origin = ScalePoint(it->second.textX, it->second.textY);
            width = ScalePoint(it->second.textWidth, it->second.textHeight).x;
            format.m_FontStyle = it->second.font;
        }
        texts.FormatTextById(slot.text, &width, format);
        texts.DrawLayout(origin, false);
        return;
    }
    format.m_FontStyle = kInfoFont;
    const int width = screenWidth / 2;
    texts.FormatTextById(slot.text, &width, format);
    // The height is known only after formatting, and the lower texts need it to be placed from the
    // bottom up.
    const int height = texts.GetLayoutSize().y;
    // Slots 2 and 3 stand on the left and the others in the right half; slots 2 and 4 are at the
    // top and the others at the bottom.
    const int left = i == 2 || i == 3 ? ScaleX(kInfoTextLeft) + m_InfoTextMargin : screenWidth / 2;
    const int top = i == 2 || i == 4 ? kInfoTextTop : screenHeight - height - ScaleY(kInfoTextBottom);
    texts.DrawLayout(GuiPoint{left, top}, true);
}

void CCinemascopeElement::Render()
{
    const uint32_t now = GuiTickCount();
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it
    // is 32.
    const int32_t elapsed = int32_t(now - m_LastTime);
    // Updated even while no bars are shown, so a portrait fade does not jump by the whole pause
    // when they return.
    m_LastTime = now;
    if (m_BarHeight != 0) {
        GuiApplyStateBlock("alpharect1");
        for (const GuiRect& r : {ScaleRect(0, 0, GUI_DESIGN_WIDTH, m_BarHeight),
                                 ScaleRect(0, GUI_DESIGN_HEIGHT - m_BarHeight, GUI_DESIGN_WIDTH, GUI_DESIGN_HEIGHT)})
            GuiDrawQuad(GuiQuad{float(r.left), float(r.top), float(r.right), float(r.bottom), 0, 0, 0, 0}, kBarColour,
                        nullptr);
        DrawBarTexture(m_BarTextureTop, ScaleRect(0, m_BarSize, GUI_DESIGN_WIDTH, 0).top);
        // The lower texture ends where the lower bar begins, so its icon height is subtracted.
        // That needs the icon set before DrawBarTexture makes its own null check.
        if (m_BarTextureDown)
            DrawBarTexture(m_BarTextureDown, ScaleRect(0, GUI_DESIGN_HEIGHT - m_BarSize, GUI_DESIGN_WIDTH, 0).top -
                                                 m_BarTextureDown->GetIconSize().y);
        for (PortraitSlot& slot : m_PortraitSlots) {
            if (slot.flags & (SLOT_FADING | SLOT_REMOVE)) {
                const uint32_t a = FadeStep(slot, elapsed);
                slot.frameColour = WithAlpha(slot.frameColour, a);
                slot.portraitColour = WithAlpha(slot.portraitColour, a);
            }
            // Tested after FadeStep, which may just have cleared the flags, so a portrait whose
            // fade-out ends in this frame is no longer drawn.
            if (!(slot.flags & SLOT_VISIBLE))
                continue;
            const GuiRect rect = GetPortraitRect();
            if (m_PortraitFrames)
                m_PortraitFrames->Draw(slot.frame, &rect, slot.frameColour);
            if (m_Portraits)
                m_Portraits->Draw(slot.portrait, &rect, slot.portraitColour);
        }
    }
    for (int i = 0; i < TEXT_SLOTS; ++i) {
        TextSlot& slot = m_TextSlots[i];
        // Only a running fade rewrites the alpha; afterwards the colour keeps the alpha of the
        // last fade frame.
        if (slot.flags & (SLOT_FADING | SLOT_REMOVE))
            slot.colour = WithAlpha(slot.colour, FadeStep(slot, elapsed));
        if (slot.flags & SLOT_VISIBLE)
            DrawText(i, slot);
    }
}
