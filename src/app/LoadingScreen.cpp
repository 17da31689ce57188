/*
 * Reads a line-based description of a loading screen and draws it. Load first releases the earlier
 * pictures and lists, then hands each line to ParseLine, which sets members or the text block Load
 * holds, and at the end fetches the two pictures by the names found. Draw scales the design
 * rectangles on each call from the size passed in, so nothing is stored per resolution. Without a
 * render device the description is still read, but no picture is fetched and nothing is drawn.
 */
#include "app/LoadingScreen.h"

#include "core/EngineFile.h"
#include "core/Logger.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/TextureCache.h"
#include "gui/2DResourceCache.h"
#include "gui/IconSet.h"
#include "gui/TextLayout.h"
#include "gui/TextManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// The progress picture is one cell of this size.
constexpr int kProgressCell = 256;
// A text block's text: font and colour of the block, wrapped at the block's width.
constexpr uint32_t kBlockTextFlags = CTextFormat::TF_FONT | CTextFormat::TF_COLOR | CTextFormat::TF_WRAP;

bool ReadRect(const char* value, int32_t (&rect)[4])
{
    // Parsed into a local first, so a line with fewer than four numbers leaves the caller's
    // rectangle as it was.
    int32_t r[4];
    if (std::sscanf(value, "%d %d %d %d", &r[0], &r[1], &r[2], &r[3]) != 4)
        return false;
    std::copy(r, r + 4, rect);
    return true;
}

void ReadHex(const char* value, uint32_t& out)
{
    unsigned parsed = 0;
    // A value that is not hexadecimal keeps the colour set before.
    if (std::sscanf(value, "%X", &parsed) == 1)
        out = parsed;
}

void DrawQuad(const RectRecord& r, uint32_t colour)
{
    const float l = static_cast<float>(r.left), t = static_cast<float>(r.top);
    const float rr = static_cast<float>(r.right), b = static_cast<float>(r.bottom);
    // The corners run top left, top right, bottom left, bottom right, the order in which a strip
    // of two triangles fills the rectangle.
    ScreenVertex quad[4] = {
        {l, t, 0.0f, 1.0f, colour, 0, 0.0f, 0.0f},
        {rr, t, 0.0f, 1.0f, colour, 0, 1.0f, 0.0f},
        {l, b, 0.0f, 1.0f, colour, 0, 0.0f, 1.0f},
        {rr, b, 0.0f, 1.0f, colour, 0, 1.0f, 1.0f},
    };
    g_pRenderDevice->DrawScreenTriangleStrip(quad, 4);
}
} // namespace

CLoadingScreen::~CLoadingScreen()
{
    Release();
}

void CLoadingScreen::ParseLine(const std::string& raw, LoadingTextBlock& block)
{
    size_t start = raw.find_first_not_of(" \t");
    if (start == std::string::npos)
        return;
    std::string line = raw.substr(start);
    // A carriage return left over from a CR LF line end would keep the whole-line keywords below
    // from matching.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line == "LoadingVertical") {
        m_Vertical = true;
        return;
    }
    if (line == "EndTextBlock") {
        m_TextBlocks.push_back(block);
        return;
    }
    if (line == "StartTextBlock")
        return;
    // Keywords with a value; the value starts right after the keyword and its blank.
    struct Entry {
        const char* keyword;
        std::function<void(CLoadingScreen&, const char*, LoadingTextBlock&)> apply;
    };
    // Static, so the table is built on the first call alone; the lambdas therefore take the screen
    // and the block as arguments and capture nothing.
    static const Entry kTable[] = {
        {"LoadingScreen ", [](CLoadingScreen& s, const char* v, LoadingTextBlock&) { s.m_BackgroundName = v; }},
        {"LoadingTimber ", [](CLoadingScreen& s, const char* v, LoadingTextBlock&) { s.m_ProgressName = v; }},
        {"LoadingRect ", [](CLoadingScreen& s, const char* v, LoadingTextBlock&) { ReadRect(v, s.m_ProgressRect); }},
        {"LoadingColor ", [](CLoadingScreen& s, const char* v, LoadingTextBlock&) { ReadHex(v, s.m_ProgressColour); }},
        {"TextExtent ", [](CLoadingScreen&, const char* v, LoadingTextBlock& b) { ReadRect(v, b.extent); }},
        {"TextGuid ", [](CLoadingScreen&, const char* v, LoadingTextBlock& b) { std::sscanf(v, "%d", &b.textId); }},
        {"TextColor ", [](CLoadingScreen&, const char* v, LoadingTextBlock& b) { ReadHex(v, b.colour); }},
        {"TextFont ", [](CLoadingScreen&, const char* v, LoadingTextBlock& b) { b.font = v; }},
    };
    for (const Entry& e : kTable) {
        const size_t n = std::strlen(e.keyword);
        if (line.compare(0, n, e.keyword) == 0) {
            // The value pointer leads into the local line, so a handler must copy or parse it
            // before it returns, as these do.
            e.apply(*this, line.c_str() + n, block);
            return;
        }
    }
}

bool CLoadingScreen::Load(const std::string& path)
{
    Release();
    // Release leaves colour and direction alone, so they are reset here; a file that names neither
    // gets a white bar growing to the right.
    m_ProgressColour = kWhite;
    m_Vertical = false;
    CEngineFile file;
    if (!file.Open(path))
        return false;
    LoadingTextBlock block;
    std::string line;
    while (file.ReadLine(line))
        ParseLine(line, block);
    if (g_pRenderDevice) {
        CTextureCache& cache = g_pRenderDevice->GetTextureCache();
        if (!m_BackgroundName.empty())
            m_Background = cache.GetTextureWithFormat(m_BackgroundName, D3DFMT_A8R8G8B8, false, 1, 0);
        if (!m_ProgressName.empty())
            m_Progress = C2DResourceCache::GetIconSet(m_ProgressName, kProgressCell, kProgressCell, true);
    }
    return true;
}

void CLoadingScreen::Release()
{
    if (g_pRenderDevice) {
        CTextureCache& cache = g_pRenderDevice->GetTextureCache();
        if (m_Background)
            cache.ReleaseTexture(m_Background);
    }
    if (m_Progress)
        C2DResourceCache::Release(m_Progress);
    // With the pointers null a second Release, such as the destructor's after an explicit call,
    // gives nothing back twice.
    m_Background = nullptr;
    m_Progress = nullptr;
    m_BackgroundName.clear();
    m_ProgressName.clear();
    m_TextBlocks.clear();
}

RectRecord CLoadingScreen::ScaleToScreen(const int32_t extent[4], int width, int height)
{
    // The product is taken in 64 bits before the division. On a 1920 x 1080 screen x 640 becomes
    // 640 * 1920 / 1280 = 960 and y 512 becomes 540.
    auto sx = [&](int32_t x) { return static_cast<int32_t>(static_cast<int64_t>(x) * width / DESIGN_WIDTH); };
    auto sy = [&](int32_t y) { return static_cast<int32_t>(static_cast<int64_t>(y) * height / DESIGN_HEIGHT); };
    return {sx(extent[0]), sy(extent[1]), sx(extent[2]), sy(extent[3])};
}

RectRecord CLoadingScreen::GetProgressRect(int width, int height) const
{
    RectRecord r = ScaleToScreen(m_ProgressRect, width, height);
    const int64_t p = std::clamp(m_Percent, 0, 100);
    // A vertical bar grows upwards from its bottom: top 100 and bottom 300 at 25 percent give top
    // 250. A horizontal one grows to the right: left 100 and right 500 at 25 percent give right
    // 200.
    if (m_Vertical)
        r.top = static_cast<int32_t>(r.bottom - (static_cast<int64_t>(r.bottom) - r.top) * p / 100);
    else
        r.right = static_cast<int32_t>(r.left + p * (static_cast<int64_t>(r.right) - r.left) / 100);
    return r;
}

void CLoadingScreen::Draw(int width, int height, bool debugBlocks) const
{
    if (!g_pRenderDevice)
        return;
    IGfxDevice* device = g_pRenderDevice->GetD3DDevice();
    g_pRenderDevice->ApplyStateBlock("Map");
    if (m_Background && device) {
        device->SetTexture(0, m_Background->texture);
        DrawQuad({0, 0, width, height}, kWhite);
    }
    if (device)
        device->SetTexture(0, nullptr);
    if (m_Progress) {
        const RectRecord r = GetProgressRect(width, height);
        // At 0 percent the rectangle has no width or no height and is skipped.
        if (r.right > r.left && r.bottom > r.top)
            m_Progress->DrawIconPart(GuiRect{r.left, r.top, r.right, r.bottom}, nullptr, 0, m_ProgressColour, 1.0f);
    }
    for (const LoadingTextBlock& block : m_TextBlocks) {
        const RectRecord r = ScaleToScreen(block.extent, width, height);
        if (debugBlocks) {
            DrawQuad(r, kBlack);
            // Inset by one pixel on each side, the white quad leaves a black frame one pixel wide.
            DrawQuad({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kWhite);
        }
        CTextLayout layout;
        CTextFormat format;
        format.m_Flags = kBlockTextFlags;
        format.m_FontStyle = block.font;
        format.m_Color = block.colour;
        const int blockWidth = r.right - r.left;
        // The width is the scaled one, so lines wrap to the block's size on the actual screen.
        TextManager().FormatTextById(block.textId, &blockWidth, format, &layout);
        TextManager().DrawLayout(GuiPoint{r.left, r.top}, false, &layout);
        TextManager().ClearLayout(&layout);
    }
}
