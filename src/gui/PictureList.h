#pragma once
// Numbered whole pictures listed in an ini file ("number=text=file" lines), such as the
// dialog portraits; each picture is loaded on first use and drawn stretched over a rectangle.
#include <cstdint>
#include <map>
#include <string>

#include "gui/2DResource.h"
#include "gui/GuiTypes.h"

class CRenderDevice;
struct TextureEntry;

class CPictureList : public C2DResource {
public:
    ~CPictureList() override;
    bool Load(const std::string& iniFile);
    // Parses the text of a list; lines that do not fit are skipped.
    void Parse(const std::string& text);
    // Loads the picture on its first request; a failed load is tried again next time.
    TextureEntry* GetTexture(int number);
    void Draw(int number, const GuiRect* rect, uint32_t colour);
    size_t GetCount() const { return m_Pictures.size(); }
    const std::string* GetFile(int number) const;

private:
    struct Entry {
        std::string file;
        TextureEntry* texture = nullptr;
        CRenderDevice* device = nullptr;
    };
    std::map<int32_t, Entry> m_Pictures;
};
