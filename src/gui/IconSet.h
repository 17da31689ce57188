#pragma once
// One texture cut into equal cells, numbered row by row; skins, buttons, markup icons and
// HUD panels draw single cells of it, scaled, tinted, partly filled or clipped. Every quad is
// inset by half a texel so that neighbouring cells never bleed in.
#include <cstdint>
#include <string>
#include <vector>

#include "gui/2DResource.h"
#include "gui/GuiTypes.h"

class CRenderDevice;
struct TextureEntry;

class CIconSet : public C2DResource {
public:
    ~CIconSet() override;

    // Stores the arguments; loads at once while the process-wide switch is on.
    bool Init(const std::string& file, int cellWidth, int cellHeight, bool format32);
    // True when the texture is there (loaded now or before).
    bool Load();
    GuiPoint GetIconSize() const { return GuiPoint{m_CellWidth, m_CellHeight}; }
    int GetCellCount() const { return m_CellCount; }
    // Top-left texture coordinates of a cell; (0, 0) for an invalid one.
    void GetCellOrigin(int cell, float& u, float& v) const;
    float GetSpanU() const { return m_SpanU; }
    float GetSpanV() const { return m_SpanV; }
    float GetHalfTexel() const { return m_HalfTexelU; }

    void DrawIcon(const GuiPoint& pos, int cell, uint32_t colour, float scale, float fraction);
    // fraction >= 0 keeps the lower part, < 0 the upper part; rectangles in screen pixels.
    void DrawIconPart(const GuiRect& dest, const GuiRect* clip, int cell, uint32_t colour, float fraction);
    void DrawBillboard(const GuiRect* rect, uint32_t colour);
    // Alpha of texel (x, y) of the top level: 0..15 for 16-bit texels, 0..255 for 32-bit.
    int GetAlpha(int x, int y);

    // The process-wide switch for loading at Init (on from the first game engine).
    static void SetLoadImmediately(bool on);
    static bool GetLoadImmediately();

private:
    TextureEntry* m_Texture = nullptr;
    CRenderDevice* m_Device = nullptr; // the device the texture belongs to
    bool m_LoadFailed = false;         // the last try on m_Device found no usable picture
    std::vector<float> m_CellOrigins; // u, v per cell
    int m_CellWidth = 0;
    int m_CellHeight = 0;
    int m_CellCount = 0;
    float m_SpanU = 0, m_SpanV = 0;
    float m_HalfTexelU = 0, m_HalfTexelV = 0;
    std::string m_File;
    bool m_Format32 = false;
};
