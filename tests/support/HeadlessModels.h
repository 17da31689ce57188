#pragma once
// The models of a test's game that draws nothing: read without a device, made before the game
// (declare it first) and gone after it, as the simulation tool holds them.
#include "engine/models/ModelManager.h"
#include "engine/models/ModelService.h"

struct HeadlessModels {
    CModelManager manager;
    CModelManagerService service{&manager};
};
