#include "engine/models/Shape.h"
