// korvanth-simrun: runs a headless game from a level and a record of commands and prints the
// checksum of every handle list every 20 steps; or, with --compare-load, runs a game and the
// game loaded from its savegame side by side and names where they first differ.
#include "SimRun.h"

#include "core/Logger.h"
#include "core/ResourceArchive.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    SimRunOptions options;
    std::string error;
    if (!ParseSimRunOptions(args, options, error)) {
        std::fprintf(stderr, "korvanth-simrun: %s\n", error.c_str());
        std::fprintf(stderr, "usage: korvanth-simrun --level <name> --steps <n> [--record <file>] "
                             "[--save-at <step> <file>] [--load <savegame>] [--random-commands <seed> <file>] "
                             "[--compare-load <step>]\n");
        return 2;
    }
    ResourceArchive().Mount("kvt");
    if (options.compareLoad >= 0) {
        // The savegame lies beside the record, one per process, so that runs in one folder
        // do not share it.
        const std::string saveFile = "compare-load-" + std::to_string(getpid()) + ".sav";
        const int result = CSimRun::RunCompareLoad(options, saveFile, std::cout);
        std::remove(saveFile.c_str());
        if (result == 2)
            std::fprintf(stderr, "korvanth-simrun: the game could not be started or saved (see the log)\n");
        return result;
    }
    CSimRun run;
    if (!run.Start(options)) {
        std::fprintf(stderr, "korvanth-simrun: the game could not be started (see the log)\n");
        return 1;
    }
    return run.Run(std::cout) ? 0 : 1;
}
