/*
 * Builds square obstacle maps from a seed, picks solvable start and goal pairs on them, and turns
 * both into text and back. Generate clears the grid and hands it, with one seeded Random, to the
 * drawing routine of the kind. PickScenarios labels the walkable cells through Components, draws
 * pairs that share a label and has OctileShortest measure each. ParseMap and ParseScenarios read
 * what MapText and ScenarioText write and give the first problem found in error. Cell x, y lies at
 * x + y * side throughout.
 */
#include "MapGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <queue>
#include <sstream>
#include <utility>

namespace mapgen {

namespace {

// A linear congruential generator in unsigned 32-bit arithmetic, which wraps alike on every
// machine. Next drops the low eight bits, as they repeat after short periods in such a generator,
// and leaves 24, enough to index 4096 x 4096 cells. The state runs through all draws, so an added
// or moved draw changes everything drawn after it.
class Random
{
public:
    explicit Random(uint32_t seed) : m_State(seed) {}
    uint32_t Next()
    {
        m_State = m_State * 1664525u + 1013904223u;
        return m_State >> 8;
    }
    // n must be above zero, since it is the divisor; the result lies in 0 to n - 1.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

private:
    uint32_t m_State;
};

// Draws into the map's own cells through a reference. Set drops points outside the square, so
// callers may pass shapes that reach over the edge; both corners of a Fill are included.
struct Canvas
{
    int side;
    std::vector<uint8_t>& cells;
    void Set(int x, int y, uint8_t value)
    {
        if (x >= 0 && y >= 0 && x < side && y < side)
            cells[static_cast<size_t>(x + y * side)] = value;
    }
    void Fill(int x0, int y0, int x1, int y1, uint8_t value)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                Set(x, y, value);
    }
};

void RandomObstacles(GridMap& map, int percent, Random& random)
{
    // Overwrites every cell with one draw each, so it has to come before any walls. At 10 percent
    // the draws 0 to 9 of 0 to 99 block.
    for (uint8_t& cell : map.blocked)
        cell = random.Below(100) < percent ? 1 : 0;
}

// Walls every `room` cells; each wall piece between two crossings gets a door with
// probability 3/4 (1/2 on the large maps), so some rooms are reached the long way round. The
// large maps have halls of side / 16 cells with doors of a sixteenth of a hall: a town or a
// castle yard, walled, with gates.
void Rooms(GridMap& map, Random& random)
{
    const int side = map.side;
    const bool large = side >= 512;
    // A side of 256 gives rooms of 8 with doors of 1; a side of 512 gives halls of 32 with doors
    // of 32 / 16 = 2.
    const int room = large ? side / 16 : 8;
    const int door = std::max(1, large ? room / 16 : room / 8);
    const int noDoorIn = large ? 2 : 4;
    Canvas canvas{side, map.blocked};
    for (int line = room - 1; line < side; line += room) {
        canvas.Fill(line, 0, line, side - 1, 1);
        canvas.Fill(0, line, side - 1, line, 1);
    }
    for (int line = room - 1; line < side; line += room)
        for (int piece = 0; piece < side; piece += room) {
            if (random.Below(noDoorIn) != 0) {
                // The range keeps the door off the crossing at the end of the piece: with room 32
                // and door 2 the offset is at most 29, the door ends at 30 and the crossing stands
                // at 31.
                const int at = piece + random.Below(room - door);
                canvas.Fill(line, at, line, at + door - 1, 0);
            }
            if (random.Below(noDoorIn) != 0) {
                const int at = piece + random.Below(room - door);
                canvas.Fill(at, line, at + door - 1, line, 0);
            }
        }
}

// A perfect maze (depth first). Small maps have corridors and walls one cell wide; the large
// ones corridors of side / 64 cells between walls of side / 512, as wide as the streets and
// walls of a town at that scale.
void Maze(GridMap& map, Random& random)
{
    const int side = map.side;
    const bool large = side >= 512;
    // A side of 64 has a pitch of 2 and (64 - 1) / 2 = 31 cells each way; a side of 512 has
    // corridors of 8, walls of 1 and 511 / 9 = 56 cells. What is left over at the right and bottom
    // stays wall. The side must be at least 3, or there is no first cell to start from.
    const int width = large ? side / 64 : 1;
    const int wall = large ? side / 512 : 1;
    const int pitch = width + wall;
    const int cells = (side - wall) / pitch;
    Canvas canvas{side, map.blocked};
    canvas.Fill(0, 0, side - 1, side - 1, 1);
    auto origin = [&](int i) { return wall + i * pitch; };
    std::vector<uint8_t> visited(static_cast<size_t>(cells * cells), 0);
    // An explicit stack, as the way back can grow as long as the number of cells, too deep for
    // recursion on big grids.
    std::vector<std::pair<int, int>> stack{{0, 0}};
    visited[0] = 1;
    canvas.Fill(origin(0), origin(0), origin(0) + width - 1, origin(0) + width - 1, 0);
    static constexpr int STEPS[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    while (!stack.empty()) {
        // Copied, not referenced: the emplace_back below may move the stack's storage.
        const auto [i, j] = stack.back();
        int options[4];
        int count = 0;
        for (int k = 0; k < 4; ++k) {
            const int ni = i + STEPS[k][0], nj = j + STEPS[k][1];
            if (ni >= 0 && nj >= 0 && ni < cells && nj < cells && visited[static_cast<size_t>(ni + nj * cells)] == 0)
                options[count++] = k;
        }
        if (count == 0) {
            stack.pop_back();
            continue;
        }
        const int k = options[random.Below(count)];
        const int ni = i + STEPS[k][0], nj = j + STEPS[k][1];
        visited[static_cast<size_t>(ni + nj * cells)] = 1;
        // Open the new cell and the wall between (the span of both cells covers it).
        const int x0 = std::min(origin(i), origin(ni)), y0 = std::min(origin(j), origin(nj));
        // On a side of 64, cells 0 and 1 start at 1 and 3, so the span 1 to 3 takes in the wall at
        // 2.
        const int x1 = std::max(origin(i), origin(ni)) + width - 1, y1 = std::max(origin(j), origin(nj)) + width - 1;
        canvas.Fill(x0, y0, x1, y1, 0);
        stack.emplace_back(ni, nj);
    }
}

// Scattered obstacles and walled castles: a ring wall two cells thick with corner towers and
// one or two gates, and a keep inside.
void Castles(GridMap& map, Random& random)
{
    const int side = map.side;
    RandomObstacles(map, 5, random);
    Canvas canvas{side, map.blocked};
    // A centre shifts by up to 4, half is at most 21 and the cleared margin is 3, together 28 of
    // the 32 cells to the halfway line, so neighbouring castles cannot overlap.
    constexpr int spacing = 64;
    for (int cy = spacing / 2; cy < side; cy += spacing)
        for (int cx = spacing / 2; cx < side; cx += spacing) {
            const int x = cx + random.Below(9) - 4;
            const int y = cy + random.Below(9) - 4;
            const int half = 12 + random.Below(10);
            canvas.Fill(x - half - 3, y - half - 3, x + half + 3, y + half + 3, 0);  // cleared field
            canvas.Fill(x - half, y - half, x + half, y - half + 1, 1);
            canvas.Fill(x - half, y + half - 1, x + half, y + half, 1);
            canvas.Fill(x - half, y - half, x - half + 1, y + half, 1);
            canvas.Fill(x + half - 1, y - half, x + half, y + half, 1);
            // Bit 0 of corner picks right or left, bit 1 bottom or top. A tower is 4 x 4 and
            // stands one cell out from the ring.
            for (int corner = 0; corner < 4; ++corner) {
                const int tx = (corner & 1) ? x + half - 2 : x - half - 1;
                const int ty = (corner & 2) ? y + half - 2 : y - half - 1;
                canvas.Fill(tx, ty, tx + 3, ty + 3, 1);
            }
            const int gates = 1 + random.Below(2);
            for (int g = 0; g < gates; ++g) {
                const int wall = random.Below(4);
                // Keeps the four-cell gate clear of the towers: with half 12, at runs from -7 to
                // 6, so a gate ends at 9 at the latest and the tower begins at 10. Two gates may
                // fall on the same wall and merge.
                const int at = random.Below(2 * half - 10) - half + 5;
                if (wall == 0)
                    canvas.Fill(x + at, y - half, x + at + 3, y - half + 1, 0);
                else if (wall == 1)
                    canvas.Fill(x + at, y + half - 1, x + at + 3, y + half, 0);
                else if (wall == 2)
                    canvas.Fill(x - half, y + at, x - half + 1, y + at + 3, 0);
                else
                    canvas.Fill(x + half - 1, y + at, x + half, y + at + 3, 0);
            }
            const int keep = half / 3;
            canvas.Fill(x - keep, y - keep, x + keep, y + keep, 1);
        }
}

// 4-connected component of every walkable cell, -1 blocked.
std::vector<int> Components(const GridMap& map)
{
    const int side = map.side;
    std::vector<int> component(map.blocked.size(), -1);
    // Walking four ways is enough to tell what the search can reach: a diagonal step needs both
    // cells beside it walkable, so the same cell is also reached by two straight steps.
    std::vector<int> queue;
    int next = 0;
    for (int start = 0; start < side * side; ++start) {
        if (map.blocked[static_cast<size_t>(start)] != 0 || component[static_cast<size_t>(start)] >= 0)
            continue;
        queue.assign(1, start);
        component[static_cast<size_t>(start)] = next;
        for (size_t i = 0; i < queue.size(); ++i) {
            const int x = queue[i] % side, y = queue[i] / side;
            const int around[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : around) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= side || n[1] >= side)
                    continue;
                const size_t index = static_cast<size_t>(n[0] + n[1] * side);
                // Labelled when queued, not when visited, so a cell enters the queue once.
                if (map.blocked[index] == 0 && component[index] < 0) {
                    component[index] = next;
                    queue.push_back(static_cast<int>(index));
                }
            }
        }
        ++next;
    }
    return component;
}

// Shortest octile length with the search's moves (no diagonal past a blocked corner).
double OctileShortest(const GridMap& map, int sx, int sy, int gx, int gy, std::vector<double>& g)
{
    const int side = map.side;
    g.assign(map.blocked.size(), -1.0);
    auto free = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < side && y < side && map.blocked[static_cast<size_t>(x + y * side)] == 0;
    };
    // The length with no obstacles: for dx 5 and dy 2 it is 5 + 0.414 * 2 = 5.83. It does not
    // exceed the true rest of the way, which is what makes the first arrival at the goal the
    // shortest.
    auto h = [&](int x, int y) {
        const int dx = std::abs(x - gx), dy = std::abs(y - gy);
        return std::max(dx, dy) + (std::sqrt(2.0) - 1.0) * std::min(dx, dy);
    };
    using Entry = std::pair<double, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    g[static_cast<size_t>(sx + sy * side)] = 0.0;
    open.emplace(h(sx, sy), sx + sy * side);
    std::vector<uint8_t> closed(map.blocked.size(), 0);
    while (!open.empty()) {
        const auto [f, index] = open.top();
        open.pop();
        // A cell is queued again whenever its cost falls; the cheapest entry comes out first and
        // the outdated ones are skipped here.
        if (closed[static_cast<size_t>(index)] != 0)
            continue;
        closed[static_cast<size_t>(index)] = 1;
        const int x = index % side, y = index / side;
        if (x == gx && y == gy)
            return g[static_cast<size_t>(index)];
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if ((dx == 0 && dy == 0) || !free(x + dx, y + dy) || !free(x + dx, y) || !free(x, y + dy))
                    continue;
                const size_t n = static_cast<size_t>((x + dx) + (y + dy) * side);
                const double cost = g[static_cast<size_t>(index)] + ((dx != 0 && dy != 0) ? std::sqrt(2.0) : 1.0);
                if (g[n] < 0.0 || cost < g[n]) {
                    g[n] = cost;
                    open.emplace(cost + h(x + dx, y + dy), static_cast<int>(n));
                }
            }
    }
    return -1.0;
}

// Strips the carriage return of files with CRLF line ends, which would otherwise make each map row
// one character too long.
bool ReadLine(std::istringstream& in, std::string& line)
{
    if (!std::getline(in, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

}  // namespace

const std::vector<MapKind>& AllKinds()
{
    // A new kind needs an entry here, a name in KindName and a case in Generate.
    static const std::vector<MapKind> kinds = {MapKind::Open,  MapKind::Random10, MapKind::Random20, MapKind::Random30,
                                               MapKind::Rooms, MapKind::Maze,     MapKind::Castles};
    return kinds;
}

const char* KindName(MapKind kind)
{
    switch (kind) {
    case MapKind::Open: return "open";
    case MapKind::Random10: return "random10";
    case MapKind::Random20: return "random20";
    case MapKind::Random30: return "random30";
    case MapKind::Rooms: return "rooms";
    case MapKind::Maze: return "maze";
    case MapKind::Castles: return "castles";
    }
    return "?";
}

GridMap Generate(MapKind kind, int side, uint32_t seed)
{
    GridMap map;
    map.name = std::string(KindName(kind)) + "-" + std::to_string(side);
    map.side = side;
    map.blocked.assign(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
    // The numeric value of the kind goes into the seed, so reordering MapKind changes the maps.
    // The multiplication spreads that small number over the 32 bits, so that it does not just mix
    // with the low bits of the side.
    Random random(seed ^ (static_cast<uint32_t>(kind) * 2654435761u) ^ static_cast<uint32_t>(side));
    switch (kind) {
    case MapKind::Open: break;
    case MapKind::Random10: RandomObstacles(map, 10, random); break;
    case MapKind::Random20: RandomObstacles(map, 20, random); break;
    case MapKind::Random30: RandomObstacles(map, 30, random); break;
    case MapKind::Rooms: Rooms(map, random); break;
    case MapKind::Maze: Maze(map, random); break;
    case MapKind::Castles: Castles(map, random); break;
    }
    return map;
}

std::vector<Scenario> PickScenarios(const GridMap& map, int count, uint32_t seed)
{
    const std::vector<int> component = Components(map);
    std::vector<int> walkable;
    for (size_t i = 0; i < component.size(); ++i)
        if (component[i] >= 0)
            walkable.push_back(static_cast<int>(i));
    std::vector<Scenario> scenarios;
    // Two different cells are needed for a pair, and Below must not be called with zero.
    if (walkable.size() < 2)
        return scenarios;
    Random random(seed);
    std::vector<double> g;
    const int side = map.side;
    // The cap ends the loop on maps split into many small areas, where most pairs fail. The result
    // can then be shorter than count, so callers must go by its size.
    for (int attempt = 0; static_cast<int>(scenarios.size()) < count && attempt < count * 100; ++attempt) {
        const int a = walkable[static_cast<size_t>(random.Below(static_cast<int>(walkable.size())))];
        const int b = walkable[static_cast<size_t>(random.Below(static_cast<int>(walkable.size())))];
        if (a == b || component[static_cast<size_t>(a)] != component[static_cast<size_t>(b)])
            continue;
        Scenario s{a % side, a / side, b % side, b / side, 0.0};
        s.optimal = OctileShortest(map, s.startX, s.startY, s.goalX, s.goalY, g);
        scenarios.push_back(s);
    }
    return scenarios;
}

std::string MapText(const GridMap& map)
{
    std::string text = "type octile\nheight " + std::to_string(map.side) + "\nwidth " + std::to_string(map.side) +
                       "\nmap\n";
    for (int y = 0; y < map.side; ++y) {
        for (int x = 0; x < map.side; ++x)
            text += map.blocked[static_cast<size_t>(x + y * map.side)] != 0 ? '@' : '.';
        text += '\n';
    }
    return text;
}

std::string ScenarioText(const GridMap& map, const std::string& mapFile, const std::vector<Scenario>& scenarios)
{
    std::string text = "version 1\n";
    char line[512];
    for (const Scenario& s : scenarios) {
        // The first field is the length divided by 4 and cut off: 9.65685425 gives bucket 2. The
        // map file name must hold no blanks, because ParseScenarios reads it as one field.
        std::snprintf(line, sizeof line, "%d\t%s\t%d\t%d\t%d\t%d\t%d\t%d\t%.8f\n", static_cast<int>(s.optimal / 4.0),
                      mapFile.c_str(), map.side, map.side, s.startX, s.startY, s.goalX, s.goalY, s.optimal);
        text += line;
    }
    return text;
}

bool ParseMap(const std::string& text, const std::string& name, GridMap& map, std::string& error)
{
    std::istringstream in(text);
    std::string line;
    int height = -1, width = -1;
    bool octile = false;
    // Header lines may come in any order and unknown keys are skipped. A size that is not a number
    // is read as 0 and a missing one stays -1, so the size check below refuses both.
    while (ReadLine(in, line) && line != "map") {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        if (key == "type") {
            std::string type;
            fields >> type;
            octile = type == "octile";
        } else if (key == "height") {
            fields >> height;
        } else if (key == "width") {
            fields >> width;
        }
    }
    if (line != "map" || !octile) {
        error = "no octile header";
        return false;
    }
    if (height <= 0 || width <= 0 || height != width || width > 4096) {
        error = "unsupported size " + std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    // The map is untouched up to here. A bad row further down leaves it partly filled, so a caller
    // must not use it after false.
    map.name = name;
    map.side = width;
    map.blocked.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 1);
    for (int y = 0; y < height; ++y) {
        if (!ReadLine(in, line) || static_cast<int>(line.size()) != width) {
            error = "row " + std::to_string(y) + " missing or of the wrong length";
            return false;
        }
        for (int x = 0; x < width; ++x) {
            const char c = line[static_cast<size_t>(x)];
            if (c != '.' && c != 'G' && c != 'S' && c != '@' && c != 'O' && c != 'T' && c != 'W') {
                error = "unknown terrain '" + std::string(1, c) + "' in row " + std::to_string(y);
                return false;
            }
            map.blocked[static_cast<size_t>(x + y * width)] = (c == '.' || c == 'G' || c == 'S') ? 0 : 1;
        }
    }
    return true;
}

bool ParseScenarios(const std::string& text, int side, std::vector<Scenario>& scenarios, std::string& error)
{
    std::istringstream in(text);
    std::string line;
    // rfind with position 0 tests only the start of the line; the version number itself is not
    // compared.
    if (!ReadLine(in, line) || line.rfind("version", 0) != 0) {
        error = "no version line";
        return false;
    }
    // Cleared only once the first line is accepted; on a later error the scenarios read so far
    // remain.
    scenarios.clear();
    while (ReadLine(in, line)) {
        if (line.empty())
            continue;
        std::istringstream fields(line);
        int bucket = 0, width = 0, height = 0;
        std::string file;
        Scenario s;
        // Bucket and file are read only to get to the fields behind them. The sizes must equal
        // side, and the points must lie within the map, though whether they are walkable is not
        // checked.
        if (!(fields >> bucket >> file >> width >> height >> s.startX >> s.startY >> s.goalX >> s.goalY >> s.optimal)) {
            error = "bad scenario line: " + line;
            return false;
        }
        auto inside = [&](int v) { return v >= 0 && v < side; };
        if (width != side || height != side || !inside(s.startX) || !inside(s.startY) || !inside(s.goalX) ||
            !inside(s.goalY)) {
            error = "scenario outside the map: " + line;
            return false;
        }
        scenarios.push_back(s);
    }
    return true;
}

}  // namespace mapgen
