#pragma once
// Our demo sounds, synthesised: every call gives the same samples (own noise generator, no
// clock, no threads).
#include <cstdint>
#include <string>
#include <vector>

struct SynthSound {
    std::string name;  // file name below data/sfx/
    int32_t rate = 22050;
    std::vector<int16_t> samples;  // mono
};

std::vector<SynthSound> SynthesiseAll();
