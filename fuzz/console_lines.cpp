// Lines a peer sends to the console over the network, after the token: call parsing of every
// parameter type, "cd" paths, completion and over-long lines.
#include "app/ConsoleSocket.h"
#include "input/CommandGroup.h"
#include "input/Console.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

class FuzzCommands : public CCommandGroup {
public:
    explicit FuzzCommands(const std::string& name) : CCommandGroup(name)
    {
        AddCommand("mix", 3);
        AddParam("i", PARAM_INT);
        AddParam("f", PARAM_FLOAT);
        AddParam("s", PARAM_STRING);
        AddCommand("plain", 0);
    }

protected:
    std::string Execute(int32_t id) override
    {
        int32_t i = 0;
        float f = 0;
        std::string s;
        GetIntParam(0, i);
        GetFloatParam(1, f);
        GetStringParam(2, s);
        return std::to_string(id) + s;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CConsole console;
    console.Init(640, 240);
    auto root = std::make_unique<FuzzCommands>("");
    root->AddSubGroup(std::make_unique<FuzzCommands>("sub"));
    console.SetRootGroup(root.get());
    CConsoleSession session(console, "token");
    bool close = false;
    session.Feed("token\n", "fuzz", close);
    const std::string text(reinterpret_cast<const char*>(data), size);
    session.Feed(text, "fuzz", close);
    // The same text as a Tab completion of the typed line.
    std::string path = "/" + text.substr(0, 256), listing;
    root->Complete(path, listing);
    root->ResolvePath(path);
    return 0;
}
