/*
 * Records shown frames into a motion JPEG file. Start fixes the picture size from the device and
 * opens the file, AddFrame reads one frame back, packs it, encodes it and appends it, and Stop
 * closes the file; the destructor calls Stop if it is still open. AddFrame relies on the size and
 * device that Start stored.
 */
#include "app/AviRecorder.h"

#include <vector>

#include "app/Screenshot.h"
#include "core/Logger.h"
#include "engine/device/RenderDevice.h"
#include "engine/images/JpegEncoder.h"
#include "platform/MessageBox.h"

CAviRecorder::~CAviRecorder()
{
    if (m_File.IsOpen())
        Stop();
}

bool CAviRecorder::Start(const std::string& path, int framesPerSecond, int frameCount, CRenderDevice& device)
{
    PixelFormatInfo info;
    GetPixelFormatInfo(device.GetBackBufferFormat(), info);
    if (info.bits != 16 && info.bits != 32) {
        ShowMessageBox(m_Window, "AVI kann nur im 16 und 32 Bit Modus erstellt werden!", "", MB_OK);
        return false;
    }
    // Sides of multiples of 4, as the window grab has them.
    m_Width = device.GetWidth() & ~3;
    m_Height = device.GetHeight() & ~3;
    // A side under 4 has been rounded down to 0 by now, while 1366 has become 1364.
    if (m_Width <= 0 || m_Height <= 0)
        return false;
    m_Device = &device;
    return m_File.Open(path, m_Width, m_Height, framesPerSecond, frameCount, EAviCompression::MJPEG);
}

bool CAviRecorder::AddFrame(int frameIndex)
{
    // No gaps and no repeats: the index must equal the file's own frame count.
    if (!m_Device || !m_File.IsOpen() || frameIndex != m_File.GetFrameCount())
        return false;
    std::vector<uint8_t> bgr(size_t(m_Width) * size_t(m_Height) * 3);
    const bool read = ReadShownFrame(*m_Device, [&](const uint8_t* bgra, int width, int height, size_t pitch) {
        // The copy below reads m_Width by m_Height pixels, so a smaller picture would be read past
        // its end; a larger one is cropped.
        if (width < m_Width || height < m_Height)
            return false;
        for (int y = 0; y < m_Height; ++y) {
            // Source rows lie pitch bytes apart, which may be more than width * 4; the target rows
            // are packed without padding.
            const uint8_t* from = bgra + size_t(y) * pitch;
            uint8_t* to = bgr.data() + size_t(y) * size_t(m_Width) * 3;
            for (int x = 0; x < m_Width; ++x, from += 4, to += 3) {
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
            }
        }
        return true;
    });
    if (!read)
        return false;
    JpegEncoder encoder;
    JpegEncoder::Output picture;
    if (!encoder.Encode(bgr.data(), m_Width, m_Height, picture) || picture.Failed())
        return false;
    return m_File.WriteFrame(picture.Data(), picture.Size());
}

bool CAviRecorder::Stop()
{
    if (!m_File.IsOpen())
        return false;
    const int frames = m_File.GetFrameCount();
    const bool ok = m_File.Close();
    Logger().Info("AVI geschlossen: %d Bilder %dx%d\n", frames, m_Width, m_Height);
    return ok;
}
