#pragma once
// The world's effects service for tests that note only some of its calls: every call does
// nothing, and it stands in for the world's service while it lives. Tests derive from it.
#include "engine/maths/Vector3.h"
#include "objects/ObjectEffects.h"

#include <string>

class CNullObjectEffects : public IObjectEffects {
public:
    CNullObjectEffects() { SetObjectEffects(this); }
    ~CNullObjectEffects() override { SetObjectEffects(nullptr); }
    CNullObjectEffects(const CNullObjectEffects&) = delete;
    CNullObjectEffects& operator=(const CNullObjectEffects&) = delete;

    void StartCollapseDust(HID) override {}
    void StartEffectAt(const std::string&, const Vector3&) override {}
    void StartEffectOn(const std::string&, HID, const Vector3&) override {}
    void StartLinkedEffect(const std::string&, HID, int32_t, const Vector3&) override {}
    void StopLinkedEffect(HID, int32_t) override {}
    void StartBloodAt(const Vector3&) override {}
    int32_t StartCarriedEffect(const std::string&, const Vector3&) override { return 0; }
    void MoveCarriedEffect(int32_t, const Vector3&) override {}
    void StopCarriedEffect(int32_t) override {}
};
