// A bitmap font's character table (".fnt", "[CHARINFOS]" lines), a file a translation may ship
// beside its picture. On the null device: the table is read, the picture beside it is absent.
#include "core/Logger.h"
#include "engine/device/RenderDevice.h"
#include "engine/fonts/BitmapFont.h"
#include "harness/TempInput.h"
#include "platform/GraphicsDevice.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Logger().SetOutputFlags(0, ~0u);
    SetGraphicsBackend(EGfxBackend::Null);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = TempInputPath("font.fnt");
    // One device for the whole run, left to the end of the process.
    static CRenderDevice* device = [] {
        auto* made = new CRenderDevice();
        if (!made->Init(nullptr, 0, D3DDEVTYPE_HAL, 320, 240, false, false, true, 2))
            __builtin_trap();
        return made;
    }();
    WriteTempInput(path, data, size);
    CBitmapFont font(*device, size % 2 == 0);
    font.Load(path);
    return 0;
}
