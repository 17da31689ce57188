/*
 * Cameras that do not override it get a fixed up vector along +y.
 */
#include "game/GameServices.h"

#include "engine/maths/Vector3.h"

Vector3 IGameCamera::GetUp() const
{
    return Vector3(0.0f, 1.0f, 0.0f);
}
