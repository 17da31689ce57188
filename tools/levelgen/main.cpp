// korvanth-levelgen: writes a level's height map and tile map from its terrain description
// (format in LevelGenerator.h).
//
//   korvanth-levelgen <description> <output base>     writes <output base>.hlm and .tlm, and
//                                                     .tga when the description asks for it
#include <cstdio>
#include <fstream>
#include <string>

#include "LevelGenerator.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <description> <output base>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    LevelTerrainDescription desc;
    std::string error;
    if (!ParseLevelDescription(in, desc, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!WriteLevelTerrainFiles(desc, argv[2])) {
        std::fprintf(stderr, "cannot write %s.hlm / .tlm / .tga\n", argv[2]);
        return 1;
    }
    return 0;
}
