// Which back end the program draws with.
#include <atomic>

#include "platform/GraphicsDevice.h"
#include "platform/NullGraphicsDevice.h"
#include "platform/OpenGLGraphicsDevice.h"

namespace {
std::atomic<EGfxBackend> s_Backend{EGfxBackend::OpenGL};
} // namespace

void SetGraphicsBackend(EGfxBackend backend) { s_Backend = backend; }

EGfxBackend GetGraphicsBackend() { return s_Backend; }

std::unique_ptr<IGfxSystem> CreateGraphicsSystem()
{
    if (s_Backend == EGfxBackend::Null) {
        // A program that draws nothing keeps no call log: it would grow with every frame.
        NullGfxConfig config;
        config.trace = false;
        return std::make_unique<CNullGfxSystem>(std::move(config));
    }
    return CreateOpenGLGraphicsSystem();
}
