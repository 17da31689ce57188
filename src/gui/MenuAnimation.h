#pragma once
// The scrolling background behind the menu pages: full-screen texture layers, each sliding
// sideways at its own speed and tinted with its own colour, read from a menuanim.ini.
#include <cstdint>
#include <string>
#include <vector>

#include "gui/GuiTypes.h"

class CRenderDevice;
struct TextureEntry;

class CMenuAnimation {
public:
    struct Layer {
        int32_t level = 0;
        std::string file;
        TextureEntry* texture = nullptr;
        float scrollSpeed = 0.0f; // texture widths per second
        float scrollPosition = 0.0f;
        uint32_t colour = 0;
    };

    virtual ~CMenuAnimation();
    bool Load(const std::string& file);
    // Parses the lines of the file; textures are loaded as each block closes.
    void Parse(const std::vector<std::string>& lines);
    // Advances and draws every layer over the rectangle (screen pixels).
    bool Draw(const GuiRect& rect, float elapsedMs);
    const std::vector<Layer>& GetLayers() const { return m_Layers; }

private:
    std::vector<Layer> m_Layers;
    CRenderDevice* m_Device = nullptr;
};
