// korvanth-texgen: writes the demo data's textures (Targa or bitmap) from a small description file
// (format in TextureGenerator.h), or the UTF-16 text table from its UTF-8 source.
//
//   korvanth-texgen <description> <output folder>
//   korvanth-texgen --text <source> <output file>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "TextureGenerator.h"

int main(int argc, char** argv)
{
    const bool text = argc == 4 && std::strcmp(argv[1], "--text") == 0;
    if (argc != 3 && !text) {
        std::fprintf(stderr, "usage: %s <description> <output folder>\n       %s --text <source> <output file>\n",
                     argv[0], argv[0]);
        return 2;
    }
    const char* source = text ? argv[2] : argv[1];
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot open %s\n", source);
        return 1;
    }
    if (text)
        return WriteTextTable(in, argv[3]) ? 0 : 1;
    return WriteTexturesFromDescription(in, argv[2]) ? 0 : 1;
}
