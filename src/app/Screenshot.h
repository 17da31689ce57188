#pragma once
// The frame on screen written to a picture file, read back from the device's front buffer, so
// the file shows exactly what the player saw after the last Present.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class CRenderDevice;

// Picture formats of the player's screenshots (the setting "ScreenshotFormat" chooses one).
enum EScreenshotFormat : int {
    SCREENSHOT_BMP = 0,
    SCREENSHOT_TGA = 1,
    SCREENSHOT_JPG = 2,
};

// The frame shown last, as BGRA rows from the top, handed to use while the copy is locked;
// false when it cannot be read back, else use's answer.
using ShownFrameUser = std::function<bool(const uint8_t* bgra, int width, int height, size_t pitch)>;
bool ReadShownFrame(CRenderDevice& device, const ShownFrameUser& use);

// The whole frame as a 24-bit BMP (test scripts compare these).
bool SaveShownFrame(CRenderDevice& device, const std::string& path);

// The frame cut to multiples of 4 pixels in the given format; false when nothing was written.
bool SaveScreenshot(CRenderDevice& device, const std::string& path, EScreenshotFormat format);

// "ScreenshotFormat" 1 is BMP, 2 Targa, any other value JPEG.
EScreenshotFormat ScreenshotFormatOfSetting(int setting);
const char* ScreenshotExtension(EScreenshotFormat format);

// The first "screenshot%04d.<ext>" of 0 to 999 in folder that does not exist yet; empty when
// all of them do, so an old screenshot is never overwritten.
std::string NextScreenshotName(const std::string& folder, EScreenshotFormat format);
