#pragma once
// Our own grid maps for the search benchmark and the property tests: open ground, random
// obstacles, rooms with doors, mazes and castle walls, written and read in the common grid-map
// text format ("type octile", "height", "width", "map", then one line per row, '.' walkable,
// '@' blocked) with scenario files beside them ("version 1", then per line: bucket, map file,
// width, height, start x, start y, goal x, goal y, shortest octile length).
#include <cstdint>
#include <string>
#include <vector>

namespace mapgen {

enum class MapKind { Open, Random10, Random20, Random30, Rooms, Maze, Castles };

struct GridMap
{
    std::string name;  // "maze-256"
    int side = 0;
    std::vector<uint8_t> blocked;  // row by row, 1 blocked
};

struct Scenario
{
    int startX = 0, startY = 0, goalX = 0, goalY = 0;
    double optimal = 0.0;
};

// Every kind in benchmark order, and the name used in the map's file name.
const std::vector<MapKind>& AllKinds();
const char* KindName(MapKind kind);

// The same map for the same kind, side and seed on every machine.
GridMap Generate(MapKind kind, int side, uint32_t seed);

// Start/goal pairs joined by a 4-connected walkable area (the planes' notion of a region),
// start != goal, with the shortest octile length (diagonals not past a blocked corner).
std::vector<Scenario> PickScenarios(const GridMap& map, int count, uint32_t seed);

std::string MapText(const GridMap& map);
std::string ScenarioText(const GridMap& map, const std::string& mapFile, const std::vector<Scenario>& scenarios);
// False with a reason for text that is not a square map of the format.
bool ParseMap(const std::string& text, const std::string& name, GridMap& map, std::string& error);
bool ParseScenarios(const std::string& text, int side, std::vector<Scenario>& scenarios, std::string& error);

}  // namespace mapgen
