#pragma once
// Effects that objects start themselves and that the world shows but the simulation never
// reads back: the dust cloud of a collapsing building, a named effect at a position. The
// application puts an implementation in place; without one (headless games, tests) nothing
// is shown and the game runs the same.
#include "objects/HID.h"

#include <string>

struct Vector3;

class IObjectEffects {
public:
    virtual ~IObjectEffects() = default;
    // The collapse dust at each hit zone of the object (once per object; more calls are ignored).
    virtual void StartCollapseDust(HID object) = 0;
    // An effect file run on its own at a world position.
    virtual void StartEffectAt(const std::string& effectFile, const Vector3& world) = 0;
};

// Null until the application sets one.
IObjectEffects* GetObjectEffects();
void SetObjectEffects(IObjectEffects* effects);
