#pragma once
// The engine's float maths in one include. Rendering, sound and GUI only: the simulation
// never touches these types.
#include "engine/Matrix4.h"
#include "engine/MathsUtil.h"
#include "engine/Quaternion.h"
#include "engine/Vector3.h"
