// korvanth-simrun: runs a headless game from a level and a record of commands and prints the
// checksum of every handle list every 20 steps; or, with --compare-load, runs a game and the
// game loaded from its savegame side by side and names where they first differ.
#include "SimRun.h"

#include "core/Logger.h"
#include "core/ResourceArchive.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace {
constexpr const char* kLogToStderr = "--log-stderr";

// The log lines on standard error, for runs whose folder should hold nothing but their output.
class StderrLog : public CLogListener {
public:
    void OnLogMessage(const char* text, int, int, int) override { std::fputs(text, stderr); }
};
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    const auto logOption = std::find(args.begin(), args.end(), kLogToStderr);
    const bool logToStderr = logOption != args.end();
    if (logToStderr)
        args.erase(logOption);
    SimRunOptions options;
    std::string error;
    if (!ParseSimRunOptions(args, options, error)) {
        std::fprintf(stderr, "korvanth-simrun: %s\n", error.c_str());
        std::fprintf(stderr, "usage: korvanth-simrun --level <name> --steps <n> [--record <file>] "
                             "[--save-at <step> <file>] [--load <savegame>] [--random-commands <seed> <file>] "
                             "[--compare-load <step>] [--ai <players>] [--handicap <list>] [--seed <n>] "
                             "[--random-map <seed text> <size> <players> <t,l,d>] [--log-stderr]\n");
        return 2;
    }
    StderrLog stderrLog;
    if (logToStderr) {
        Logger().AddListener(&stderrLog);
        Logger().SetOutputFlags(LOGOUT_LISTENERS, 0);
    } else {
        Logger().SetOutputFlags(LOGOUT_FILE | LOGOUT_NOFLUSH, 0);
    }
    // Without the demo archive the level would be another game (its models and their sizes are
    // in it), with checksums that compare with nothing.
    if (ResourceArchive().Mount("kvt") != CResourceArchive::MOUNT_OK) {
        std::fprintf(stderr, "korvanth-simrun: the demo archive kvt0.qma is missing or damaged in this folder\n");
        return 1;
    }
    if (options.compareLoad >= 0) {
        // The savegame lies beside the record, one per process, so that runs in one folder
        // do not share it.
        const std::string saveFile = "compare-load-" + std::to_string(getpid()) + ".sav";
        const int result = CSimRun::RunCompareLoads(options, saveFile, std::cout);
        std::remove(saveFile.c_str());
        if (result == 2)
            std::fprintf(stderr, "korvanth-simrun: the game could not be started or saved (see the log)\n");
        Logger().RemoveListener(&stderrLog);
        return result;
    }
    CSimRun run;
    const bool started = run.Start(options);
    const std::string logFile = Logger().GetLogFileName();
    if (!started) {
        std::fprintf(stderr, "korvanth-simrun: the game could not be started (see %s)\n",
                     logToStderr ? "the lines above" : logFile.empty() ? "the log" : logFile.c_str());
        Logger().RemoveListener(&stderrLog);
        return 1;
    }
    const bool ran = run.Run(std::cout);
    Logger().RemoveListener(&stderrLog);
    return ran ? 0 : 1;
}
