#pragma once
// The engine's float maths in one include. Rendering, sound and GUI only: the simulation
// never touches these types.
#include "engine/maths/Matrix4.h"
#include "engine/maths/MathsUtil.h"
#include "engine/maths/Quaternion.h"
#include "engine/maths/Vector3.h"
