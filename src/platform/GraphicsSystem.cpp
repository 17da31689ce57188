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
    if (s_Backend == EGfxBackend::Null) return std::make_unique<CNullGfxSystem>();
    return CreateOpenGLGraphicsSystem();
}
