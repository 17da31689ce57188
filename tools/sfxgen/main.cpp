// korvanth-sfxgen <folder>: writes the demo data's sounds and music as WAV files into the
// folder (data/sfx/ of the generated data). The same build always writes the same bytes.
#include <cstdio>
#include <filesystem>

#include "SoundSynth.h"
#include "WavWriter.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: korvanth-sfxgen <output folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const SynthSound& s : SynthesiseAll()) {
        const std::string path = (folder / s.name).string();
        if (!WriteFileAtomically(path, MakeWav(s.samples, s.rate, 1))) {
            fprintf(stderr, "korvanth-sfxgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
