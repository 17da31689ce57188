// korvanth-simrun: runs a headless game from a level and a record of commands and prints the
// checksum of every handle list every 20 steps.
#include "SimRun.h"

#include "core/Logger.h"
#include "core/ResourceArchive.h"

#include <cstdio>
#include <iostream>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    SimRunOptions options;
    std::string error;
    if (!ParseSimRunOptions(args, options, error)) {
        std::fprintf(stderr, "korvanth-simrun: %s\n", error.c_str());
        std::fprintf(stderr, "usage: korvanth-simrun --level <name> --steps <n> [--record <file>] "
                             "[--save-at <step> <file>] [--load <savegame>] [--random-commands <seed> <file>]\n");
        return 2;
    }
    ResourceArchive().Mount("kvt");
    CSimRun run;
    if (!run.Start(options)) {
        std::fprintf(stderr, "korvanth-simrun: the game could not be started (see the log)\n");
        return 1;
    }
    return run.Run(std::cout) ? 0 : 1;
}
