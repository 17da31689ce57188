// Command records are outside input (harness/RecordPlayback.h).
#include "harness/RecordPlayback.h"

#include <unistd.h>

// Plays each input as a record, under a path with the process id so parallel runs stay apart.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/korvanth-fuzz-record-" + std::to_string(getpid()) + ".rec";
    fuzzharness::PlayRecord(data, size, path);
    return 0;
}
