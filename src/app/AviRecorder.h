#pragma once
// An AVI recording of the frames the player sees: each frame is read back from the device after
// it was shown, encoded as a JPEG picture (MJPG, which common players and tools read) and
// appended to the file. The main control makes a recorder when recording starts and deletes it
// when it stops. Main thread only.
#include <memory>
#include <string>

#include "platform/AviFile.h"

class CPlatformWindow;
class CRenderDevice;

class CAviRecorder {
public:
    explicit CAviRecorder(CPlatformWindow* window) : m_Window(window) {}
    virtual ~CAviRecorder();

    // False when the render target's colour depth is neither 16 nor 32 bits (with the message
    // box), or the file cannot be made.
    bool Start(const std::string& path, int framesPerSecond, int frameCount, CRenderDevice& device);
    // The frame shown last, as frame number frameIndex (from 0).
    bool AddFrame(int frameIndex);
    // Closes the file with the frames written so far.
    bool Stop();

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }

private:
    CPlatformWindow* m_Window;
    CRenderDevice* m_Device = nullptr;
    CAviFile m_File;
    int m_Width = 0, m_Height = 0;
};
