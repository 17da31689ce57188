// Widget skins (.bkg) from data archives and mods: reading, selecting, drawing without a
// device and the alpha hit test.
#include "gui/2DResourceCache.h"
#include "gui/GuiDesktop.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        CGuiDesktop root(nullptr, 1280, 1024, true);
        CWidget* w = root.Add(std::make_unique<CWidget>(GuiRect{100, 100, 300, 200}, 1));
        const std::string text(reinterpret_cast<const char*>(data), size);
        w->LoadSkinText(text);
        w->LoadSkinText(text);
        w->SelectSkin(1);
        w->Render(GuiRect{0, 0, 1280, 1024});
        w->HitTestSkin(GuiPoint{150, 150});
        volatile int32_t d = w->GetDefine("XSIZE");
        (void)d;
        root.OnMouseEvent(CGuiEvent::GUIEVENT_LEFT_DOWN, 150, 150);
        root.OnMouseEvent(CGuiEvent::GUIEVENT_LEFT_UP, 150, 150);
        w->FreeSkins();
    }
    C2DResourceCache::DeleteAll();
    return 0;
}
