#pragma once
// A font of the GUI, drawing 8-bit (Windows-1252) and UTF-16 text. Both kinds draw through
// the engine's bitmap font: a texture font keeps its glyph sheet in data/fonts/ (made from
// the TrueType font on first use, read back on later runs), a text font builds its glyphs in
// memory at creation. UTF-16 text shows the characters of Windows-1252's Latin-1 range.
#include <cstdint>
#include <memory>
#include <string>

#include "gui/2DResource.h"
#include "gui/GuiTypes.h"

class CBitmapFont;

// The font description the text manager hands to the cache.
struct FontDesc {
    enum : int32_t {
        FONT_SCALED = 0x01,    // height given for a screen width of 1280
        FONT_ITALIC = 0x02,
        FONT_UNDERLINE = 0x04,
        FONT_STRIKEOUT = 0x08,
        FONT_WEIGHT = 0x10,    // use the weight field
        FONT_TEXTURE = 0x20,   // texture font (glyph file on disk)
    };
    int32_t flags = 0;
    int32_t height = 0;
    int32_t weight = 0;
    char face[32] = {};
};

class CFontResource : public C2DResource {
public:
    CFontResource();
    ~CFontResource() override;

    bool Create(const FontDesc& desc);
    bool Load();
    void DrawText(int x, int y, const char* text, uint32_t colour);
    void DrawTextW(int x, int y, const char16_t* text, uint32_t colour);
    void DrawTextInRect(const GuiRect& rect, const char* text, uint32_t colour);
    GuiPoint GetTextExtent(const char* text) const;
    GuiPoint GetTextExtentW(const char16_t* text) const;
    void OnDeviceLost() override;
    void OnDeviceRestored() override;
    void ReleaseTextureFont();

    const FontDesc& GetDesc() const { return m_Desc; }
    bool IsTextureFont() const { return (m_Desc.flags & FontDesc::FONT_TEXTURE) != 0; }
    // Height in pixels after scaling, and the glyph file name of a texture font.
    int ComputeHeight() const;
    std::string FontFileName() const;
    static std::string FontFileName(const FontDesc& desc, int height);

private:
    std::unique_ptr<CBitmapFont> m_BitmapFont;
    int m_RefWidth = 1280;
    int m_RefHeight = 1024;
    FontDesc m_Desc;
};
