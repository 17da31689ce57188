#pragma once
// A generated map as the files of a stored level: <base>.lvl (project and players), <base>.wld
// (terrain settings, building lots, start camera, lights, fog, objects), <base>.hlm (one
// 36-byte record per vertex: position, normal, two zero ints, colour GUID -1) and <base>.tlm
// (one texture GUID per cell). The game then starts it as it starts any level; the bytes depend
// only on the generated map, so their hash stands for the map.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CRandomMap;

struct RandomMapLevelFile {
    std::string extension;  // ".lvl", ".wld", ".hlm", ".tlm"
    std::vector<uint8_t> bytes;
};

// players: the players taking part (the level's player blocks), the first of them human.
std::vector<RandomMapLevelFile> BuildRandomMapLevelFiles(const CRandomMap& map, int32_t players,
                                                         const std::string& description);
// Each file goes to a temporary file that replaces the old one once complete; false when a file
// cannot be written.
bool WriteRandomMapLevelFiles(const std::vector<RandomMapLevelFile>& files, const std::string& base);
// FNV-1a (64 bits) over the files in their order.
uint64_t HashRandomMapLevelFiles(const std::vector<RandomMapLevelFile>& files);
