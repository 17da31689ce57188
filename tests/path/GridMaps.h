#pragma once
// Hand-drawn and random maps for the plane and search tests, and the flood fill they are
// checked against.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gridmaps {

constexpr uint16_t BLOCKED = 0xFFFF;
constexpr uint16_t FREE = 0;

// Rows of '#' (blocked) and '.' (free) in the top-left corner; the rest of the map is free.
inline std::vector<uint16_t> Draw(int width, int height, const std::vector<std::string>& rows)
{
    std::vector<uint16_t> grid(static_cast<size_t>(width) * height, FREE);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            if (rows[r][c] == '#')
                grid[c + r * width] = BLOCKED;
    return grid;
}

// The test's own generator: fixed seed, the same maps on every machine.
class Lcg
{
public:
    explicit Lcg(uint32_t seed) : m_State(seed) {}
    uint32_t Next()
    {
        m_State = m_State * 1664525u + 1013904223u;
        return m_State >> 8;
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

private:
    uint32_t m_State;
};

inline std::vector<uint16_t> Random(int width, int height, int blockedPercent, Lcg& rng)
{
    std::vector<uint16_t> grid(static_cast<size_t>(width) * height, FREE);
    for (uint16_t& cell : grid)
        if (rng.Below(100) < blockedPercent)
            cell = BLOCKED;
    return grid;
}

// Component number of every free cell by a plain 4-connected breadth-first fill, -1 blocked.
inline std::vector<int> Components(const std::vector<uint16_t>& grid, int width, int height)
{
    std::vector<int> component(grid.size(), -1);
    int next = 0;
    std::vector<int> queue;
    for (int start = 0; start < width * height; ++start) {
        if (grid[start] == BLOCKED || component[start] >= 0)
            continue;
        queue.assign(1, start);
        component[start] = next;
        for (size_t i = 0; i < queue.size(); ++i) {
            const int c = queue[i] % width;
            const int r = queue[i] / width;
            const int around[4][2] = {{c - 1, r}, {c + 1, r}, {c, r - 1}, {c, r + 1}};
            for (const auto& n : around) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= width || n[1] >= height)
                    continue;
                const int index = n[0] + n[1] * width;
                if (grid[index] != BLOCKED && component[index] < 0) {
                    component[index] = next;
                    queue.push_back(index);
                }
            }
        }
        ++next;
    }
    return component;
}

// Empty when the labels split the free cells exactly like the fill, else the first mismatch.
inline std::string CompareWithFill(const std::vector<uint16_t>& labels, int width, int height)
{
    const std::vector<int> component = Components(labels, width, height);
    std::map<int, uint16_t> labelOf;
    std::map<uint16_t, int> componentOf;
    for (int i = 0; i < width * height; ++i) {
        if (labels[i] == BLOCKED)
            continue;
        const std::string where = "cell (" + std::to_string(i % width) + ", " + std::to_string(i / width) + ")";
        if (labels[i] == FREE)
            return where + " unlabelled";
        auto [l, newL] = labelOf.emplace(component[i], labels[i]);
        if (!newL && l->second != labels[i])
            return where + " splits its area: label " + std::to_string(labels[i]) + " vs " + std::to_string(l->second);
        auto [k, newK] = componentOf.emplace(labels[i], component[i]);
        if (!newK && k->second != component[i])
            return where + " shares label " + std::to_string(labels[i]) + " with another area";
    }
    return {};
}

}  // namespace gridmaps
