#include "engine/maths/Vec.h"
// #include "render/Drawn.h"
