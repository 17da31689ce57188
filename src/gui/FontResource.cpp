/*
 * Turns a font description into one bitmap font and draws or measures text with it. Create stores
 * the description and calls Load, which picks the texture or text font path by the description's
 * flags and fills the bitmap font that all the drawing and measuring methods share. While that
 * pointer is empty, drawing does nothing and extents are 0 by 0. On device loss a texture font is
 * dropped, and on restore Load rebuilds it from the stored description.
 */
#include "gui/FontResource.h"

#include <cstdio>
#include <filesystem>

#include "core/FsName.h"
#include "core/Logger.h"
#include "core/ResourceArchive.h"
#include "engine/device/RenderDevice.h"
#include "engine/fonts/BitmapFont.h"
#include "gui/GuiDraw.h"
#include "platform/GlyphRasterizer.h"

namespace {

constexpr const char* FONT_FOLDER = "data/fonts";

std::unique_ptr<CGlyphRasterizer> MakeFontRasterizer(const FontDesc& desc, int height)
{
    GlyphFontRequest request;
    request.faceName = desc.face;
    request.height = height;
    // The weight field counts only when its flag is set; otherwise 400, the normal weight, is
    // used.
    request.weight = (desc.flags & FontDesc::FONT_WEIGHT) ? desc.weight : 400;
    request.italic = (desc.flags & FontDesc::FONT_ITALIC) != 0;
    return CGlyphRasterizer::Create(request);
}

}  // namespace

CFontResource::CFontResource() = default;

// Defined here because the header only forward-declares CBitmapFont, and unique_ptr needs the full
// type to delete it.
CFontResource::~CFontResource()
{
    ReleaseTextureFont();
}

bool CFontResource::Create(const FontDesc& desc)
{
    m_Desc = desc;
    // Forces a terminator, since the face is later printed with %s.
    m_Desc.face[sizeof(m_Desc.face) - 1] = 0;
    return Load();
}

int CFontResource::ComputeHeight() const
{
    if (!(m_Desc.flags & FontDesc::FONT_SCALED))
        return m_Desc.height;
    CRenderDevice* device = GuiDevice();
    const int width = device ? device->GetWidth() : m_RefWidth;
    // Scales by screen width and truncates: height 20 at width 1920 gives 30, while height 1 at
    // 1024 gives 0, which Load rejects. The product is 64-bit so that it can't overflow.
    return int((int64_t)width * m_Desc.height / 1280);
}

std::string CFontResource::FontFileName(const FontDesc& desc, int height)
{
    char name[160];
    // Flag bits are masked, not shifted, so italic appears as 2. Arial at height 30 with weight
    // 700 and italic gives data/fonts/Arial_30_700_2_0_0.fnt. Changing this format orphans the
    // files already saved.
    std::snprintf(name, sizeof(name), "%s/%s_%d_%d_%d_%d_%d.fnt", FONT_FOLDER, desc.face, height,
                  (desc.flags & FontDesc::FONT_WEIGHT) ? desc.weight : 0, desc.flags & 0x02, desc.flags & 0x04,
                  desc.flags & 0x08);
    return name;
}

std::string CFontResource::FontFileName() const
{
    return FontFileName(m_Desc, ComputeHeight());
}

bool CFontResource::Load()
{
    CRenderDevice* device = GuiDevice();
    const int height = ComputeHeight();
    if (height <= 0 || height > CGlyphRasterizer::MAX_HEIGHT) {
        Logger().Warning("Font %s: ung\xFCltige H\xF6he %d\n", m_Desc.face, height);
        return false;
    }
    if (!IsTextureFont()) {
        if (!device)
            return false;
        std::unique_ptr<CGlyphRasterizer> glyphs = MakeFontRasterizer(m_Desc, height);
        if (!glyphs)
            return false;
        m_BitmapFont = std::make_unique<CBitmapFont>(*device, true);
        if (!m_BitmapFont->CreateFromFont(std::move(glyphs))) {
            m_BitmapFont.reset();
            return false;
        }
        return true;
    }
    if (!device)
        return true; // drawn once a device exists and the font is restored
    m_BitmapFont = std::make_unique<CBitmapFont>(*device, true);
    const std::string name = FontFileName();
    if (m_BitmapFont->Load(name)) {
        Logger().Info("Font %s geladen.\n", m_Desc.face);
        return true;
    }
    if (std::unique_ptr<CGlyphRasterizer> glyphs = MakeFontRasterizer(m_Desc, height)) {
        // Made on first use: the folder may not be there yet.
        const std::string& base = ResourceArchive().GetFolder();
        // With an error code, a failed create doesn't throw; the second Load below decides whether
        // the file is usable.
        std::error_code ec;
        std::filesystem::create_directories(FsNameFromGame((base.empty() ? base : base + "/") + FONT_FOLDER), ec);
        m_BitmapFont->SaveFromFont(std::move(glyphs), name);
    }
    if (m_BitmapFont->Load(name))
        return true;
    Logger().Error("konnte Font %s nicht einladen\n", name.c_str());
    // The earlier rasterizer was moved into SaveFromFont, so the in-memory fallback needs a new
    // one. Load returns true even if this fails too and the pointer ends up empty.
    std::unique_ptr<CGlyphRasterizer> glyphs = MakeFontRasterizer(m_Desc, height);
    if (!glyphs || !m_BitmapFont->CreateFromFont(std::move(glyphs)))
        m_BitmapFont.reset();
    return true;
}

void CFontResource::DrawText(int x, int y, const char* text, uint32_t colour)
{
    if (!m_BitmapFont || !text)
        return;
    CRenderDevice* device = GuiDevice();
    if (!device)
        return;
    GuiApplyStateBlock("Font");
    if (IsTextureFont())
        m_BitmapFont->DrawStringUnclipped(text, x, y, colour, 1.0f, 1.0f);
    else
        DrawTextInRect(GuiRect{x, y, device->GetWidth(), device->GetHeight()}, text, colour);
}

void CFontResource::DrawTextW(int x, int y, const char16_t* text, uint32_t colour)
{
    if (!m_BitmapFont || !text || !GuiDevice())
        return;
    GuiApplyStateBlock("Font");
    m_BitmapFont->DrawStringW(text, x, y, colour, 1.0f, 1.0f);
}

void CFontResource::DrawTextInRect(const GuiRect& rect, const char* text, uint32_t colour)
{
    if (!m_BitmapFont || !text || !*text || !GuiDevice())
        return;
    GuiApplyStateBlock("Font");
    m_BitmapFont->DrawString(text, rect.left, rect.top, rect.right, rect.bottom, colour, 1.0f, 1.0f);
}

GuiPoint CFontResource::GetTextExtent(const char* text) const
{
    if (!m_BitmapFont || !text)
        return GuiPoint{0, 0};
    int w = 0, h = 0;
    m_BitmapFont->MeasureString(text, 1.0f, 1.0f, w, h);
    return GuiPoint{w, h};
}

GuiPoint CFontResource::GetTextExtentW(const char16_t* text) const
{
    if (!m_BitmapFont || !text)
        return GuiPoint{0, 0};
    int w = 0, h = 0;
    m_BitmapFont->MeasureStringW(text, 1.0f, 1.0f, w, h);
    return GuiPoint{w, h};
}

void CFontResource::OnDeviceLost()
{
    if (IsTextureFont())
        ReleaseTextureFont();
}

void CFontResource::OnDeviceRestored()
{
    // Height is computed again here, so a scaled font may use a different glyph file after a
    // change of screen width.
    if (IsTextureFont())
        Load();
}

// Drops the bitmap font of either kind, which the destructor relies on; only the log line depends
// on the kind.
void CFontResource::ReleaseTextureFont()
{
    if (IsTextureFont() && m_BitmapFont)
        Logger().Info("ReleaseTextureFont\n");
    m_BitmapFont.reset();
}
