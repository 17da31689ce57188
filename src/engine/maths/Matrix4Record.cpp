/*
 * Hands each matrix cell to the archive under a one-based name, so the x translation m[3][0] is
 * called "_41".
 */
#include "engine/maths/Matrix4Record.h"

#include "core/TextArchive.h"

#include <cstdio>

bool SerializeRecord(CTextArchive& archive, Matrix4& matrix, int flags)
{
    char name[8];
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            std::snprintf(name, sizeof name, "_%d%d", row + 1, col + 1);
            archive.MemberFloat(name, matrix.m[row][col], flags);
        }
    return true;
}
