#pragma once
// A window with an OpenGL render device of one size and the game's render passes, for the
// tests that judge a drawn picture.
#include <gtest/gtest.h>

#include <memory>

#include "app/RenderPasses.h"
#include "engine/ReferencePicture.h"
#include "engine/device/RenderDevice.h"
#include "engine/maths/Matrix4.h"
#include "platform/MessageBox.h"
#include "platform/OpenGLGraphicsDevice.h"
#include "platform/Window.h"

class PictureWindow {
public:
    PictureWindow() = default;
    PictureWindow(const PictureWindow&) = delete;
    PictureWindow& operator=(const PictureWindow&) = delete;
    ~PictureWindow() { Close(); }

    // False where no window can be opened (no display): the test skips. A window whose device
    // does not start is a failure of the test, and Device() stays null.
    bool Open(int width, int height)
    {
        SetMessageBoxesSuppressed(true);
        if (!m_Window.Create("Korvanth", width, height, false))
            return false;
        auto device = std::make_unique<CRenderDevice>(CreateOpenGLGraphicsSystem());
        if (!device->Init(&m_Window, 0, D3DDEVTYPE_HAL, width, height, false, false, false, 1)) {
            ADD_FAILURE() << "the OpenGL device did not start";
            return true;
        }
        // The game's projection at this size, from near ground to the far camp.
        device->m_AspectFactor = float(height) / float(width);
        device->m_NearPlane = 50.0f;
        device->m_FarPlane = 10000.0f;
        CRenderPasses::Define(*device, false);
        m_Device = std::move(device);
        return true;
    }
    // The device goes before its window.
    void Close()
    {
        m_Device.reset();
        m_Window.Destroy();
    }
    CRenderDevice* Device() const { return m_Device.get(); }
    refpic::Picture ReadBack() const
    {
        refpic::Picture p;
        EXPECT_TRUE(m_Device->GetD3DDevice()->ReadBackBuffer(p.argb, p.width, p.height));
        return p;
    }
    // Where a world point lands on the screen with the camera of the last frame.
    Vector3 ScreenPoint(const Vector3& world) const
    {
        Matrix4 identity;
        Mat4Identity(identity);
        return m_Device->ProjectToScreen(world, identity);
    }

private:
    CPlatformWindow m_Window;
    std::unique_ptr<CRenderDevice> m_Device;
};
