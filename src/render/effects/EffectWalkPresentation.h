#pragma once
// What walking shows: dust at wheel dummies, footprints and step dust, wakes. It stands in
// front of whatever walk presentation was in place (the step sounds) and hands the sounds on.
// Effect ids given back to the walking behaviour are always -1, as without effects: the
// behaviour saves them, and a savegame must not depend on whether effects are shown.
#include "behaviours/locomotion/WalkPresentation.h"

class CEffectWalkPresentation : public IWalkPresentation {
public:
    int32_t AttachDummyEffect(HID unit, const std::string& dummy, const std::string& effectFile) override;
    void StopEffect(HID unit, int32_t effectId) override;
    void PlaceEffect(const Vector3& world, const std::string& effectFile) override;
    void AddFootprint(const Vector3& world, float yaw, int32_t side, int32_t type) override;
    void AddSurfRing(const Vector3& world) override;
    void PlaySound(const std::string& name, const Vector3& world) override;
    void PlayActionSound(int32_t action, int32_t channel, const Vector3& world, GUID type) override;
    void UpdateWheelTracks(HID unit, const std::string& prefix) override;

    IWalkPresentation* m_Next = nullptr;
};

// Puts the effects in front of the current walk presentation; Detach puts that one back.
void AttachEffectPresentation();
void DetachEffectPresentation();
