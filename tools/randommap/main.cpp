// korvanth-randommap: generates a random map from a script, a seed and the set-up's options,
// headless, and prints the hash of its level files; with --out it writes them as a level.
// Runs in the game folder: the scripts and the project are read from "data/" below it, the
// models (whose sizes decide the footprints) from the archive "kvt0.qma" beside it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Logger.h"
#include "core/ResourceArchive.h"
#include "engine/models/ModelManager.h"
#include "engine/models/ModelService.h"
#include "world/randommap/RandomMapLevel.h"

namespace {

class StderrLog : public CLogListener {
public:
    void OnLogMessage(const char* text, int, int, int) override { std::fputs(text, stderr); }
};

bool ToInt(const std::string& text, int32_t& out)
{
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != 0 || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

int Usage(const char* problem)
{
    std::fprintf(stderr, "korvanth-randommap: %s\nusage: korvanth-randommap [--script <file>] [--size <0|1|2|cells>] "
                         "[--players <1..8>] [--seed <n>] [--defines <a,b,c>] [--no-objects] [--out <base>]\n",
                 problem);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    RandomMapRequest request;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--no-objects") {
            request.placeObjects = false;
        } else if (!hasValue) {
            return Usage(("unknown option or missing value: " + arg).c_str());
        } else if (arg == "--script") {
            request.script = argv[++i];
        } else if (arg == "--defines") {
            request.defines = argv[++i];
        } else if (arg == "--out") {
            out = argv[++i];
        } else if (arg == "--size" || arg == "--players" || arg == "--seed") {
            int32_t v = 0;
            if (!ToInt(argv[++i], v))
                return Usage(("not a number: " + std::string(argv[i])).c_str());
            (arg == "--size" ? request.size : arg == "--players" ? request.players : request.seed) = v;
        } else {
            return Usage(("unknown option: " + arg).c_str());
        }
    }
    StderrLog log;
    Logger().AddListener(&log);
    Logger().SetOutputFlags(LOGOUT_LISTENERS, 0);
    if (ResourceArchive().Mount("kvt") != CResourceArchive::MOUNT_OK) {
        std::fprintf(stderr, "korvanth-randommap: the demo archive kvt0.qma is missing or damaged in this folder\n");
        return 1;
    }
    CModelManager models;
    CModelManagerService service(&models);
    const RandomMapResult result = GenerateRandomMapLevel(request, &service);
    if (!result.ok)
        return 1;
    if (!out.empty() && !WriteRandomMapLevelFiles(result.files, out)) {
        std::fprintf(stderr, "korvanth-randommap: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%016llx objects %zu\n", static_cast<unsigned long long>(result.hash), result.map->Objects().size());
    Logger().RemoveListener(&log);
    return 0;
}
