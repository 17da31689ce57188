#pragma once
// RIFF WAVE files of 16-bit PCM, written byte by byte (little-endian) so that the same samples
// always give the same file.
#include <cstdint>
#include <string>
#include <vector>

std::vector<uint8_t> MakeWav(const std::vector<int16_t>& interleaved, int32_t rate, int32_t channels);
// Replaces the file only when complete.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);
