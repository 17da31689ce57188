/*
 * Implements the visual interface with two pieces of state, a world matrix and an owner pointer,
 * which are handed back as last set. Other setters do nothing, so a value given to them cannot be
 * read back. Queries return fixed answers and leave their output arguments as the caller passed
 * them. No call has to come before another.
 */
#pragma once
// The look of an object for simulation tests that need no model: every question answers zeros,
// false or none, as an object whose model is missing does, and orders are kept or dropped.
// Tests override the answers they script. Device-free: it is the simulation's interface alone.
#include <cstdint>
#include <string>

#include "engine/maths/Matrix4.h"
#include "engine/maths/Vector3.h"
#include "objects/VisualProxy.h"

class CTestVisualProxy : public IVisualProxy {
public:
    // The matrix starts as identity so that GetWorldMatrix has a defined answer before the first
    // SetWorldMatrix.
    explicit CTestVisualProxy(CHandle* owner) : m_pOwner(owner) { Mat4Identity(m_World); }

    bool Serialize(CTextArchive&) override { return true; }

    int32_t StartAnimation(int32_t, float, bool, int32_t) override { return 0; }
    int32_t GetAnimationTimeLabel(int32_t, int32_t) override { return 0; }
    void SetAnimationSpeed(float) override {}
    bool GetDummyPosition(const std::string&, Vector3&) override { return false; }
    // Returns the caller's own vector unchanged: passing in (1, 2, 3) gives (1, 2, 3) back, so a
    // caller wanting zeros must pass zeros.
    Vector3 GetBoundingCenter(Vector3& out, bool) override { return out; }
    Vector3 GetBoundingHalfExtents(Vector3& out, bool) override { return out; }
    float GetBoundingRadius(bool) override { return 0.0f; }
    // Writes no corners; the array keeps what the caller put there.
    void GetBoundingCorners(Vector3*, bool) override {}
    bool ShowSubObject(const std::string&, bool) override { return false; }
    void SetMeshName(const std::string&, bool, bool) override {}
    void SetAttachment(const std::string&, const std::string&) override {}
    IModelInstance* GetObject(const std::string*) override { return nullptr; }
    void SetOwnsObject(bool) override {}
    void SetWorldMatrix(const Matrix4& world) override { m_World = world; }
    Matrix4 GetWorldMatrix() const override { return m_World; }
    void SetColor(float, float, float, float) override {}
    void SetPackedColor(uint32_t) override {}
    void SetAlpha(float) override {}
    void SetBrightness(float) override {}
    void SetOwner(CHandle* owner) override { m_pOwner = owner; }
    CHandle* GetOwner() const { return m_pOwner; }

    void SetFogColor(float) override {}
    void InitShadow(bool) override {}
    void SetNoShadow(bool) override {}
    void EnableShadowTexture(bool) override {}
    void UpdateLevelOfDetail() override {}
    bool LoadLodMeshes(const std::string&) override { return false; }
    bool UpdateShadowVisibility() override { return false; }
    bool IsAlwaysVisible() const override { return false; }
    void UpdateFrame() override {}
    void Draw(uint32_t) override {}
    // On this false the distance and hit point stay unset, so callers must test the result first.
    bool IntersectRay(const Vector3&, const Vector3&, float&, Vector3&, int32_t) override { return false; }
    bool PickAtScreenPoint(int32_t, int32_t, float&, float&, Vector3&, const Vector3&, int32_t) override
    {
        return false;
    }

private:
    // Not owned: this class never deletes it.
    CHandle* m_pOwner;
    Matrix4 m_World;
};
