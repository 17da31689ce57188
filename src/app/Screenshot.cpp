/*
 * Reads the picture on screen back from the device and writes it to an image file. WithFrontBuffer
 * owns the surface and lends its locked pixels to a callback; the public functions differ in what
 * that callback does with them. For a numbered screenshot the setting gives the format, the format
 * gives the free file name, and SaveScreenshot writes to it.
 */
#include "app/Screenshot.h"

#include "core/Logger.h"
#include "engine/device/RenderDevice.h"
#include "engine/images/BmpImage.h"
#include "engine/images/JpegImage.h"
#include "engine/images/TgaImage.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// Targa image type of uncompressed true colour.
constexpr int kTgaTrueColour = 2;
// Numbers run from 0, so a folder holds up to 1000 screenshots per extension.
constexpr int kMaxScreenshotNumber = 999;

// Hands the locked front buffer to write; false when it cannot be read back.
template <class Write>
bool WithFrontBuffer(CRenderDevice& device, Write write)
{
    IGfxDevice* d = device.GetD3DDevice();
    const int width = device.GetWidth(), height = device.GetHeight();
    if (!d || width <= 0 || height <= 0)
        return false;
    IGfxSurface* surface = nullptr;
    // GetFrontBuffer delivers 32-bit A8R8G8B8 whatever the display format, so the surface must
    // have it. In memory the bytes lie as blue, green, red, alpha.
    if (GfxFailed(d->CreateImageSurface(uint32_t(width), uint32_t(height), D3DFMT_A8R8G8B8, &surface)) || !surface)
        return false;
    bool ok = false;
    GfxLockedRect locked;
    // The lock is tried only after a successful copy and undone only if it succeeded, while the
    // surface is released either way. The pixels are valid only during the write call.
    if (!GfxFailed(d->GetFrontBuffer(surface)) && !GfxFailed(surface->LockRect(&locked, nullptr, 0))) {
        ok = write(static_cast<const uint8_t*>(locked.pBits), width, height, size_t(locked.Pitch));
        surface->UnlockRect();
    }
    surface->Release();
    return ok;
}

template <class Image, class... SaveArgs>
bool WritePicture(const uint8_t* bgra, int width, int height, size_t pitch, const std::string& path,
                  SaveArgs... saveArgs)
{
    Image image;
    // A failed copy skips the save, so no file is started for it.
    return image.CopyFromPixels(bgra, width, height, pitch) && image.Save(path, saveArgs...);
}

} // namespace

bool ReadShownFrame(CRenderDevice& device, const ShownFrameUser& use)
{
    return WithFrontBuffer(device, use);
}

bool SaveShownFrame(CRenderDevice& device, const std::string& path)
{
    const bool ok = WithFrontBuffer(device, [&](const uint8_t* bgra, int width, int height, size_t pitch) {
        return WritePicture<CBmpImage>(bgra, width, height, pitch, path);
    });
    if (!ok)
        Logger().Error("Bildschirmfoto %s konnte nicht geschrieben werden\n", path.c_str());
    return ok;
}

bool SaveScreenshot(CRenderDevice& device, const std::string& path, EScreenshotFormat format)
{
    const bool ok = WithFrontBuffer(device, [&](const uint8_t* bgra, int width, int height, size_t pitch) {
        // Rows of a width divisible by 4 need no padding in any of the three formats.
        width &= ~3;
        // Only the size shrinks; the pitch still spans the full row. 1366 x 768 becomes 1364 x
        // 768, without the two rightmost columns.
        height &= ~3;
        // A side shorter than 4 pixels has been rounded down to 0.
        if (width == 0 || height == 0)
            return false;
        switch (format) {
        case SCREENSHOT_BMP:
            return WritePicture<CBmpImage>(bgra, width, height, pitch, path);
        case SCREENSHOT_TGA:
            return WritePicture<CTgaImage>(bgra, width, height, pitch, path, kTgaTrueColour);
        default:
            return WritePicture<CJpegImage>(bgra, width, height, pitch, path);
        }
    });
    if (!ok)
        Logger().Error("Bildschirmfoto %s konnte nicht geschrieben werden\n", path.c_str());
    return ok;
}

EScreenshotFormat ScreenshotFormatOfSetting(int setting)
{
    switch (setting) {
    case 1:
        return SCREENSHOT_BMP;
    case 2:
        return SCREENSHOT_TGA;
    default:
        return SCREENSHOT_JPG;
    }
}

const char* ScreenshotExtension(EScreenshotFormat format)
{
    // The default must match the one in SaveScreenshot, or files would get the wrong extension.
    switch (format) {
    case SCREENSHOT_BMP:
        return "bmp";
    case SCREENSHOT_TGA:
        return "tga";
    default:
        return "jpg";
    }
}

std::string NextScreenshotName(const std::string& folder, EScreenshotFormat format)
{
    // Takes the lowest free number, so gaps left by deleted files are filled again. Nothing is
    // reserved: until the file is written, a second call returns the same path.
    for (int number = 0; number <= kMaxScreenshotNumber; ++number) {
        char name[32];
        std::snprintf(name, sizeof(name), "screenshot%04d.%s", number, ScreenshotExtension(format));
        const std::string path = folder + "/" + name;
        std::error_code error;
        // A path that cannot be checked counts as taken. When no number is free, the result is an
        // empty string.
        if (!std::filesystem::exists(path, error) && !error)
            return path;
    }
    return {};
}
