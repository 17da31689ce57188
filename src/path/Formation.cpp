#include "path/Formation.h"

namespace formation {

// Column of a slot within its row, in spacings: 0, -1, +1, -2, +2.
constexpr int32_t kRowColumns[FORMATION_ROW_WIDTH] = {0, -1, 1, -2, 2};

// Position j of the alternating order 0, -1, +1, -2, +2, ... (or its mirror).
int32_t Alternating(int32_t j, bool leftFirst)
{
    if (j == 0)
        return 0;
    const int32_t step = (j + 1) / 2;
    const bool left = (j % 2 == 1) == leftFirst;
    return left ? -step : step;
}

} // namespace formation

CPoint2D FormationRowOffset(int32_t index, Fixed spacing)
{
    int32_t row, column;
    if (index >= 0) {
        row = index / FORMATION_ROW_WIDTH;
        column = formation::kRowColumns[index % FORMATION_ROW_WIDTH];
    } else {
        const int32_t c = -(index + 1); // slot -k has c = k - 1
        row = -(c / FORMATION_ROW_WIDTH + 1);
        column = formation::kRowColumns[c % FORMATION_ROW_WIDTH];
    }
    return CPoint2D(WrapMul(column, spacing), WrapMul(row, spacing));
}

CPoint2D FormationRingOffset(int32_t index, Fixed spacing)
{
    if (index <= 0)
        return CPoint2D(0, 0);
    // Ring k holds the slots (2k - 1)^2 .. (2k + 1)^2 - 1, 8k of them.
    int32_t k = 1;
    while (k < FORMATION_LAST_RING && index >= (2 * k + 1) * (2 * k + 1))
        ++k;
    const int32_t first = (2 * k - 1) * (2 * k - 1);
    // Slots past the last ring go round it again instead of leaving it.
    int32_t j = (index - first) % (8 * k);
    int32_t x, z;
    const int32_t rowLength = 2 * k + 1;
    if (j < rowLength) {
        x = formation::Alternating(j, true);
        z = -k;
    } else if ((j -= rowLength) < 2 * (2 * k - 1)) {
        x = j % 2 == 0 ? -k : k;
        z = -k + 1 + j / 2;
    } else {
        x = formation::Alternating(j - 2 * (2 * k - 1), false);
        z = k;
    }
    return CPoint2D(WrapMul(x, spacing), WrapMul(z, spacing));
}
