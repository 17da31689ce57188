// Entry point: hands over to the application object.
#include <cstdlib>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "platform/GraphicsDevice.h"
#include "platform/MessageBox.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    CGameApp app;
    // Automated runs end by themselves after a number of passes; nobody is there to
    // answer a message box.
    if (const char* limit = getenv("KORVANTH_FRAME_LIMIT")) {
        app.SetFrameLimit((uint32_t)strtoul(limit, nullptr, 10));
        SetMessageBoxesSuppressed(true);
    }
    if (const char* script = getenv("KORVANTH_INPUT_SCRIPT")) {
        app.SetInputScript(script);
        SetMessageBoxesSuppressed(true);
    }
    // Tests of the real program: those that look at no picture draw nothing ("null"), those
    // that look only at the script's screenshots draw only those frames ("shots"); paced time
    // gives each pass a fixed game time and runs as fast as the machine goes.
    if (const char* graphics = getenv("KORVANTH_GRAPHICS"); graphics && std::string(graphics) == "null")
        SetGraphicsBackend(EGfxBackend::Null);
    if (const char* drawn = getenv("KORVANTH_DRAWN"); drawn && std::string(drawn) == "shots")
        app.SetDrawnOnlyForScreenshots(true);
    if (const char* pass = getenv("KORVANTH_PASS_MS"))
        app.SetPassLength(atoi(pass));
    if (!app.InitInstance(args))
        return app.GetExitCode();
    return app.Run();
}
