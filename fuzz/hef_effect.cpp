// A handle effect file (".hef", PARTICLEMOVE records) read as an object reads it. Whatever the
// text, reading ends at the end of the data and every record is complete.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "render/effects/HandleEffect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto in = std::make_shared<std::istringstream>(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<ParticleMove> records;
    ReadParticleMoves([in](std::string& line) { return bool(std::getline(*in, line)); }, records);
    for (ParticleMove& record : records)
        (void)ParticleMoveAngles(record);
    return 0;
}
