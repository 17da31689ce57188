// Entry point: hands over to the application object.
#include <cstdlib>
#include <string>
#include <vector>

#include "app/GameApp.h"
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
    if (!app.InitInstance(args))
        return app.GetExitCode();
    return app.Run();
}
