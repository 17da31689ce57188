/*
 * Reads layer blocks from a text file and draws them as tinted, sideways-scrolling quads. Load
 * collects the lines and hands them to Parse, which builds one Layer at a time and asks the
 * current device's texture cache for its image. Draw then moves each layer on and paints it in
 * file order, so later blocks cover earlier ones. m_Device remembers which device supplied the
 * textures; both Draw and the destructor compare it with the current one before touching them.
 */
#include "gui/MenuAnimation.h"

#include <cstdio>

#include "core/EngineFile.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/TextureCache.h"
#include "gui/GuiDraw.h"

namespace {

// The text between the first and the last double quote.
std::string MenuAnimQuotedText(const std::string& line)
{
    const size_t first = line.find('"');
    const size_t last = line.rfind('"');
    // A line with no quote, or with a single one (first equals last), gives an empty name, and
    // Parse then requests no texture for that layer.
    if (first == std::string::npos || last == first)
        return std::string();
    return line.substr(first + 1, last - first - 1);
}

}  // namespace

CMenuAnimation::~CMenuAnimation()
{
    // The textures belong to the cache of the device that loaded them, so they are given back only
    // while that device is still the current one.
    if (m_Device && m_Device == GuiDevice())
        for (const Layer& layer : m_Layers)
            if (layer.texture)
                m_Device->GetTextureCache().UnloadTexture(layer.file);
}

bool CMenuAnimation::Load(const std::string& fileName)
{
    CEngineFile file;
    if (!file.Open(fileName))
        return false;
    std::vector<std::string> lines;
    std::string line;
    while (file.ReadLine(line))
        lines.push_back(line);
    Parse(lines);
    return true;
}

// Layers are appended to those already held. A block still open when the lines run out is dropped,
// because only its closing brace stores it.
void CMenuAnimation::Parse(const std::vector<std::string>& lines)
{
    bool inBlock = false;
    Layer layer;
    char word[64];
    for (std::string line : lines) {
        if (!inBlock) {
            const size_t semicolon = line.find(';');
            if (semicolon != std::string::npos)
                line.resize(semicolon);
            if (line.find("[LAYER]") != std::string::npos) {
                inBlock = true;
                layer = Layer{};
            }
            continue;
        }
        // The brace has to be the whole line; with blanks around it the block stays open.
        if (line == "}") {
            m_Device = GuiDevice();
            if (m_Device && !layer.file.empty())
                layer.texture = m_Device->GetTextureCache().GetTextureWithFormat(
                    layer.file, D3DFMT_A8R8G8B8, TextureCompressionSwitch.load(), 1, 0);
            m_Layers.push_back(layer);
            inBlock = false;
            continue;
        }
        int i[4];
        float f = 0.0f;
        if (line.find("LEVEL") != std::string::npos) {
            if (std::sscanf(line.c_str(), "%63s %i", word, &i[0]) == 2)
                layer.level = i[0];
        } else if (line.find("FILENAME") != std::string::npos) {
            layer.file = MenuAnimQuotedText(line);
        } else if (line.find("SCROLLSPEED") != std::string::npos) {
            if (std::sscanf(line.c_str(), "%63s %f", word, &f) == 2)
                layer.scrollSpeed = f;
        } else if (line.find("COLOR") != std::string::npos) {
            // The numbers are alpha, red, green and blue: "COLOR 128 255 0 0" becomes 0x80FF0000.
            // A line with fewer than four numbers leaves the colour as it was.
            if (std::sscanf(line.c_str(), "%63s %i %i %i %i", word, &i[0], &i[1], &i[2], &i[3]) == 5)
                layer.colour = (uint32_t(i[0]) << 24) | ((uint32_t(i[1]) & 255) << 16) |
                               ((uint32_t(i[2]) & 255) << 8) | (uint32_t(i[3]) & 255);
        }
    }
}

bool CMenuAnimation::Draw(const GuiRect& rect, float elapsedMs)
{
    CRenderDevice* device = GuiDevice();
    if (device && device->GetD3DDevice()) {
        // Wrapping is needed because the scroll offset takes u beyond 1.
        device->GetD3DDevice()->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
        device->GetD3DDevice()->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    }
    const float dt = elapsedMs * 0.001f;
    for (Layer& layer : m_Layers) {
        // At speed 0.2, a 500 ms frame adds 0.1, so from a position of 0 the quad spans u 0.1 to
        // 1.1.
        layer.scrollPosition += dt * layer.scrollSpeed;
        const bool ours = layer.texture && device == m_Device;
        GuiQuad q{float(rect.left), float(rect.top), float(rect.right), float(rect.bottom), layer.scrollPosition, 0.0f,
                  layer.scrollPosition + 1.0f, 1.0f};
        GuiDrawQuad(q, layer.colour, ours ? layer.texture->texture : nullptr);
    }
    return true;
}
