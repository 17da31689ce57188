#pragma once
// The headless game tool tests start as a process of its own. Whole games of computer players
// take minutes under the sanitizers; their outcome is the same from every build (the
// determinism checks hold that), so CI names its optimised tool in KORVANTH_SIMRUN_TOOL and
// this build's own tool plays them everywhere else.
#include "support/TestPaths.h"

#include <cstdio>
#include <cstdlib>
#include <string>

inline std::string SimRunTool()
{
    const char* chosen = std::getenv("KORVANTH_SIMRUN_TOOL");
    return chosen && *chosen ? std::string(chosen) : std::string(KORVANTH_BINARY_DIR) + "/tools/simrun/korvanth-simrun";
}

// What a shell command prints; its exit status in status (-1 when it could not start).
inline std::string ReadCommand(const std::string& command, int* status)
{
    std::string out;
    *status = -1;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    *status = pclose(pipe);
    return out;
}
