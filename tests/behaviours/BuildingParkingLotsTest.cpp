// The parking lots a building offers around its footprint grid.
#include "behaviours/buildings/PropertyBuilding.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
using Grid = int8_t[CPropertyBuilding::GRID_SIZE * CPropertyBuilding::GRID_SIZE];

void Cover(Grid& grid, int32_t columns, int32_t rows)
{
    for (int32_t r = 1; r <= rows; ++r)
        for (int32_t c = 1; c <= columns; ++c)
            grid[r * CPropertyBuilding::GRID_SIZE + c] = 1;
}

constexpr Fixed F(double cells) { return static_cast<Fixed>(cells * 4096); }
} // namespace

TEST(BuildingParkingLots, OneCellGivesTwelveLotsInTableOrder)
{
    Grid grid = {};
    Cover(grid, 1, 1);
    std::vector<BuildingParkingLot> lots;
    // Origin (left - 0.5, top - 0.5) of a building at cell (10, 20): the cell's centre is (10.5, 20.5).
    CPropertyBuilding::GenerateParkingLots(grid, F(9.5), F(19.5), lots);
    struct Expected {
        double x, z;
        int32_t dir;
    };
    const Expected expected[12] = {
        {9.875, 19.875, 45}, {11.125, 19.875, 135}, {9.875, 21.125, -45}, {11.125, 21.125, -135},
        {9.875, 20.25, 0},   {10.75, 19.875, 90},   {11.125, 20.75, -180}, {10.25, 21.125, -90},
        {10.25, 19.875, 90}, {11.125, 20.25, -180}, {10.75, 21.125, -90},  {9.875, 20.75, 0},
    };
    ASSERT_EQ(lots.size(), 12u);
    for (size_t i = 0; i < lots.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lots[i].m_x, F(expected[i].x));
        EXPECT_EQ(lots[i].m_z, F(expected[i].z));
        EXPECT_EQ(lots[i].m_Dir, expected[i].dir);
        EXPECT_EQ(lots[i].m_HID, -1);
    }
}

TEST(BuildingParkingLots, CountsFollowTheFootprint)
{
    struct Case {
        const char* name;
        int32_t columns, rows;
        size_t lots;
    };
    // Every outer edge gives two lots, every outer corner one: 2 x perimeter + 4.
    const Case cases[] = {
        {"1 x 1", 1, 1, 12}, {"2 x 1", 2, 1, 16}, {"2 x 2", 2, 2, 20}, {"3 x 2", 3, 2, 24}, {"18 x 18", 18, 18, 148},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid = {};
        Cover(grid, c.columns, c.rows);
        std::vector<BuildingParkingLot> lots;
        CPropertyBuilding::GenerateParkingLots(grid, 0, 0, lots);
        EXPECT_EQ(lots.size(), c.lots);
    }
}

TEST(BuildingParkingLots, AFreeCellInsideTheFootprintGetsLotsAroundIt)
{
    // A 3 x 3 ring: the free middle cell is surrounded; each of its four edges adds the one lot
    // whose diagonal neighbour is not needed.
    Grid grid = {};
    Cover(grid, 3, 3);
    grid[2 * CPropertyBuilding::GRID_SIZE + 2] = 0;
    std::vector<BuildingParkingLot> lots;
    CPropertyBuilding::GenerateParkingLots(grid, 0, 0, lots);
    EXPECT_EQ(lots.size(), 28u + 4u);
}
