#pragma once
// Shared pieces of the GUI tests: a headless render device the GUI draws with, a listener
// that answers control queries from a table, a widget that logs its operations, and small
// picture and text-file writers for fixtures.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/RenderPasses.h"
#include "engine/device/RenderDevice.h"
#include "engine/images/TgaImage.h"
#include "gui/2DResourceCache.h"
#include "gui/ControlQuery.h"
#include "gui/GuiClock.h"
#include "gui/TextManager.h"
#include "gui/Widget.h"
#include "platform/NullGraphicsDevice.h"

namespace guitest {

inline std::unique_ptr<CRenderDevice> MakeNullDevice(int width, int height)
{
    NullGfxConfig config;
    config.displayMode = GfxDisplayMode{uint32_t(width), uint32_t(height), 60, D3DFMT_X8R8G8B8};
    config.trace = false;
    auto device = std::make_unique<CRenderDevice>(std::make_unique<CNullGfxSystem>(config));
    if (!device->Init(nullptr, 0, D3DDEVTYPE_HAL, width, height, false, false, true, 1))
        return nullptr;
    CRenderPasses::Define(*device, false);
    return device;
}

// Makes a device the GUI's for the test's lifetime; the cache and the text manager start and
// end empty, and the GUI clock stands at `now` until the test moves it.
class DeviceScope {
public:
    explicit DeviceScope(int width = 1280, int height = 1024) : m_Device(MakeNullDevice(width, height))
    {
        m_Previous = g_pRenderDevice;
        g_pRenderDevice = m_Device.get();
        TextManager().Clear();
        C2DResourceCache::DeleteAll();
        SetGuiTickSource([this] { return now; });
    }
    ~DeviceScope()
    {
        TextManager().Clear();
        C2DResourceCache::DeleteAll();
        g_pRenderDevice = m_Previous;
        SetGuiTickSource(nullptr);
    }
    DeviceScope(const DeviceScope&) = delete;
    DeviceScope& operator=(const DeviceScope&) = delete;
    CRenderDevice& Device() { return *m_Device; }
    uint32_t now = 100000;

private:
    std::unique_ptr<CRenderDevice> m_Device;
    CRenderDevice* m_Previous = nullptr;
};

// A 32-bit Targa of w x h pixels; `pixel` gives 0xAARRGGBB for each.
inline bool WriteTga(const std::string& path, int w, int h, const std::function<uint32_t(int, int)>& pixel)
{
    std::vector<uint8_t> bgra(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = pixel(x, y);
            uint8_t* p = &bgra[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = uint8_t(c);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c >> 16);
            p[3] = uint8_t(c >> 24);
        }
    CTgaImage image;
    return image.CopyFromPixels(bgra.data(), w, h, size_t(w) * 4) && image.Save(path, 2);
}

// The bytes of a UTF-16 little-endian file.
inline std::vector<uint8_t> Utf16Bytes(const std::u16string& text, bool byteOrderMark = true)
{
    std::vector<uint8_t> out;
    if (byteOrderMark)
        out.assign({0xFF, 0xFE});
    for (char16_t c : text) {
        out.push_back(uint8_t(c & 0xFF));
        out.push_back(uint8_t(c >> 8));
    }
    return out;
}

// A listener that logs what reaches it and answers control queries through a handler.
class Listener : public CMessageReceiver {
public:
    struct Seen {
        int32_t id;
        std::string control;
        int32_t request;
        std::vector<int32_t> params;
    };
    using QueryHandler = std::function<int(CControlQuery&)>;
    using BlockHandler = std::function<int(int32_t*)>;

    int OnMessage(int32_t* block) override
    {
        Seen seen{block[0], "", -1, {}};
        if (CControlQuery* q = CControlQuery::FromMessage(block)) {
            seen.control = q->GetControlName();
            seen.request = q->GetRequest();
            int32_t v = 0;
            if (q->GetInt("int", v))
                seen.params.push_back(v);
            if (q->GetInt("key", v))
                seen.params.push_back(v);
            log.push_back(seen);
            return onQuery ? onQuery(*q) : -1;
        }
        for (int i = 0; i < block[1] && i < 8; ++i)
            seen.params.push_back(block[2 + i]);
        log.push_back(seen);
        if (block[0] == GUIMSG_MENU_BUSY)
            return busy;
        return onBlock ? onBlock(block) : -1;
    }
    // Requests of one kind that reached the listener, in order.
    std::vector<Seen> Requests(int32_t request) const
    {
        std::vector<Seen> out;
        for (const Seen& s : log)
            if (s.id == GUIMSG_CONTROL_QUERY && s.request == request)
                out.push_back(s);
        return out;
    }
    std::vector<Seen> Blocks(int32_t id) const
    {
        std::vector<Seen> out;
        for (const Seen& s : log)
            if (s.id == id)
                out.push_back(s);
        return out;
    }

    std::vector<Seen> log;
    QueryHandler onQuery;
    BlockHandler onBlock;
    int busy = 0;
};

}  // namespace guitest
