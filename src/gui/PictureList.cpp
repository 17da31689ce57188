/*
 * Keeps a table from number to picture file and fetches a texture from the current device's cache
 * only when its picture is asked for. Load feeds the file's lines to Parse, which fills the table,
 * and Draw goes through GetTexture. Each entry remembers the device its texture came from, so a
 * change of device leads to a new load.
 */
#include "gui/PictureList.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "core/EngineFile.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/TextureCache.h"
#include "gui/GuiDraw.h"

CPictureList::~CPictureList()
{
    // Textures of a device that is no longer the current one are left alone.
    for (auto& [number, entry] : m_Pictures)
        if (entry.texture && entry.device && entry.device == GuiDevice())
            entry.device->GetTextureCache().UnloadTexture(entry.file);
}

bool CPictureList::Load(const std::string& iniFile)
{
    CEngineFile file;
    if (!file.Open(iniFile))
        return false;
    std::string line;
    std::string text;
    while (file.ReadLine(line)) {
        text += line;
        text += '\n';
    }
    Parse(text);
    return true;
}

// A line "12=guard=faces/a.dds" stores "faces/a.dds" under 12; the middle text is dropped, and any
// further equals sign stays in the file name. Entries add to those already there, and the first
// line for a number wins.
void CPictureList::Parse(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t first = line.find('=');
        if (first == std::string::npos)
            continue;
        const size_t second = line.find('=', first + 1);
        if (second == std::string::npos)
            continue;
        // A line whose text before the first "=" is no number names no picture.
        const std::string head = line.substr(0, first);
        // strtol sets errno on overflow but does not clear it, so an old ERANGE would reject a
        // good number.
        errno = 0;
        char* end = nullptr;
        const long number = std::strtol(head.c_str(), &end, 10);
        if (end == head.c_str() || errno == ERANGE || number < INT32_MIN || number > INT32_MAX)
            continue;
        if (m_Pictures.count(int32_t(number)))
            continue;
        m_Pictures[int32_t(number)].file = line.substr(second + 1);
    }
}

// The pointer stays valid while the list lives, since map nodes do not move and no entry is
// erased.
const std::string* CPictureList::GetFile(int number) const
{
    auto it = m_Pictures.find(number);
    return it == m_Pictures.end() ? nullptr : &it->second.file;
}

TextureEntry* CPictureList::GetTexture(int number)
{
    auto it = m_Pictures.find(number);
    CRenderDevice* device = GuiDevice();
    if (it == m_Pictures.end() || !device)
        return nullptr;
    Entry& e = it->second;
    if (e.texture && e.device == device)
        return e.texture;
    e.device = device;
    e.texture = device->GetTextureCache().GetTexture(e.file, false, 1, 0);
    return e.texture;
}

void CPictureList::Draw(int number, const GuiRect* rect, uint32_t colour)
{
    TextureEntry* texture = rect ? GetTexture(number) : nullptr;
    if (!texture || !texture->texture)
        return;
    GuiApplyStateBlock("billboardalpha");
    GuiQuad q{float(rect->left), float(rect->top), float(rect->right), float(rect->bottom), 0.0f, 0.0f, 1.0f, 1.0f};
    GuiDrawQuad(q, colour, texture->texture);
}
