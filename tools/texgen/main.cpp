// korvanth-texgen: writes the demo data's textures (Targa or bitmap) from a small description file
// (format in TextureGenerator.h).
//
//   korvanth-texgen <description> <output folder>
#include <cstdio>
#include <fstream>

#include "TextureGenerator.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <description> <output folder>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    return WriteTexturesFromDescription(in, argv[2]) ? 0 : 1;
}
