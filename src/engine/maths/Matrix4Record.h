#pragma once
// Saved form of a matrix: the sixteen floats "_11" .. "_44", row by row.
#include "engine/maths/Matrix4.h"

class CTextArchive;

bool SerializeRecord(CTextArchive& archive, Matrix4& matrix, int flags);
