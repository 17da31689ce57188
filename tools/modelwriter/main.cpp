// korvanth-modelwriter: writes models (.qmo), their animations and text configurations
// from a small description file (format in ModelDescription.h).
//
//   korvanth-modelwriter <description> <output folder>
#include <cstdio>
#include <fstream>

#include "ModelDescription.h"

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
    return WriteModelsFromDescription(in, argv[2]) ? 0 : 1;
}
