// World size of one map cell along x, y and z: what a world coordinate is
// divided by to become a Fixed map coordinate. Program-wide; 1 on every axis
// until a level is prepared.
#pragma once

#include <cstdint>

struct WorldCellSizes {
    int32_t x = 1;
    int32_t y = 1;
    int32_t z = 1;
};

const WorldCellSizes& GetWorldCellSizes();

// A level's sizes come from CHandleManager::InitLevel; tests set their own.
void SetWorldCellSizes(int32_t x, int32_t y, int32_t z);
