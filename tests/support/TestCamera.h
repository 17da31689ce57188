#pragma once
// A game camera for simulation tests: it keeps the eye and the look-at as given, with no limits
// and no drawing, so a test sees exactly where the game put the view.
#include "engine/maths/Vector3.h"
#include "game/GameServices.h"

class TestCamera : public IGameCamera {
public:
    Vector3 GetEye() const override { return eye; }
    Vector3 GetLookAt() const override { return at; }
    void SetEye(const Vector3& e) override { eye = e; }
    void SetLookAt(const Vector3& a) override { at = a; }
    bool Update() override { return false; }
    bool Serialize(CTextArchive&) override { return true; }
    Vector3 eye{0, 0, 0};
    Vector3 at{0, 0, 0};
};
