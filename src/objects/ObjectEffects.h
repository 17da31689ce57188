#pragma once
// Effects that objects start themselves and that the world shows but the simulation never
// reads back: the dust cloud of a collapsing building, a named effect at a position. The
// application puts an implementation in place; without one (headless games, tests) nothing
// is shown and the game runs the same.
#include "objects/HID.h"

#include <cstdint>
#include <string>

struct Vector3;

class IObjectEffects {
public:
    virtual ~IObjectEffects() = default;
    // The collapse dust at each hit zone of the object (once per object; more calls are ignored).
    virtual void StartCollapseDust(HID object) = 0;
    // An effect file run on its own at a world position.
    virtual void StartEffectAt(const std::string& effectFile, const Vector3& world) = 0;
    // An effect file riding on an object, at an offset (world units) in the object's turned frame.
    virtual void StartEffectOn(const std::string& effectFile, HID object, const Vector3& offset) = 0;
    // An effect the object carries: the offset (a dummy's place, world units) turns with the
    // object. With an id above 0 the object stops it again by that id; with 0 it runs out by
    // itself. An object that goes leaves what its effects emitted to run out where it stood.
    virtual void StartLinkedEffect(const std::string& effectFile, HID object, int32_t effectId, const Vector3& offset) = 0;
    // Stops the emission; an id the object does not carry is ignored.
    virtual void StopLinkedEffect(HID object, int32_t effectId) = 0;
    // A shot or blow striking a living thing: blood, or the milder mark where the player's text
    // settings leave blood out.
    virtual void StartBloodAt(const Vector3& world) = 0;
    // The cheat that switches between the two.
    virtual void ToggleBloodMode() {}
    // An effect its caller carries along (the flame on a fire arrow): moved by the caller every
    // frame and stopped when the caller ends. 0 when the file cannot be played.
    virtual int32_t StartCarriedEffect(const std::string& effectFile, const Vector3& world) = 0;
    virtual void MoveCarriedEffect(int32_t id, const Vector3& world) = 0;
    virtual void StopCarriedEffect(int32_t id) = 0;
    virtual void ScaleCarriedEffect(int32_t /*id*/, float /*scale*/) {}
};

// Null until the application sets one.
IObjectEffects* GetObjectEffects();
void SetObjectEffects(IObjectEffects* effects);
