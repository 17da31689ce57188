#pragma once
// What the walking behaviour shows and plays besides its own animation: wheel dust, footprints,
// wakes, surf rings and step sounds. The application puts an implementation in place; without
// one (headless games, tests) nothing is shown, and nothing here ever feeds back into the
// simulation.
// The effects (CEffectWalkPresentation) implement it and hand the sounds on to CWalkSound.
#include "objects/HID.h"

#include <cstdint>
#include <string>

struct Vector3;

class IWalkPresentation {
public:
    virtual ~IWalkPresentation() = default;
    // An effect file run at a dummy of the unit, linked to it; returns the effect id.
    virtual int32_t AttachDummyEffect(HID unit, const std::string& dummy, const std::string& effectFile) = 0;
    virtual void StopEffect(HID unit, int32_t effectId) = 0;
    // An effect that lives on its own at a world position.
    virtual void PlaceEffect(const Vector3& world, const std::string& effectFile) = 0;
    virtual void AddFootprint(const Vector3& world, float yaw, int32_t side, int32_t type) = 0;
    virtual void AddSurfRing(const Vector3& world) = 0;
    virtual void PlaySound(const std::string& name, const Vector3& world) = 0;
    // The action sound of an object type (10 moving, 11 running) on a channel, at a position.
    virtual void PlayActionSound(int32_t action, int32_t channel, const Vector3& world, GUID type) = 0;
    // The tracks of the unit's wheel dummies named by prefix and a two-digit number move on.
    virtual void UpdateWheelTracks(HID unit, const std::string& prefix) { (void)unit, (void)prefix; }
};

// Null until the application sets one.
IWalkPresentation* GetWalkPresentation();
void SetWalkPresentation(IWalkPresentation* presentation);
