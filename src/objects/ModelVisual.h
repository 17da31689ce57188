#pragma once
// CModelVisual: an object's look in a game that draws nothing (the simulation tool, the
// simulation's tests, a server). It holds the object's model instance and answers the
// simulation's questions — animation starts and labels, bounds, dummies, sub-objects — from the
// model geometry, and saves its members, with the mesh render handle's code (TModelLook), so a
// headless game plays, saves and loads as a drawn one. Everything the presentation's passes ask
// of it is a no-op.
//
// Threads: main thread only.
#include <cstdint>
#include <string>

#include "engine/object3d/ModelRef.h"
#include "objects/ModelLook.h"
#include "objects/VisualProxy.h"

class IModelService;

class CModelVisual final : public TModelLook<IVisualProxy> {
public:
    // modelFile empty: the type has no display entry (logged) and the look stays empty.
    CModelVisual(CHandle* owner, IModelService& models, const std::string* modelFile, bool building, bool sharedModel);

    // ---- the simulation's orders (its questions are TModelLook's) ----
    void SetMeshName(const std::string& name, bool carryState, bool log) override;
    void SetAttachment(const std::string& dummy, const std::string& subObject) override;
    void SetOwnsObject(bool owns) override;
    void SetWorldMatrix(const Matrix4& world) override { m_World = world; }
    Matrix4 GetWorldMatrix() const override { return m_World; }
    void SetColor(float r, float g, float b, float alpha) override;
    void SetPackedColor(uint32_t argb) override;
    void SetOwner(CHandle* owner) override { m_pOwner = owner; }

    // ---- the presentation's: nothing to draw ----
    void SetFogColor(float brightness) override { m_FogColor = brightness; }
    void InitShadow(bool) override {}
    void SetNoShadow(bool) override {}
    void EnableShadowTexture(bool) override {}
    void UpdateLevelOfDetail() override {}
    bool LoadLodMeshes(const std::string& meshFile) override;
    bool UpdateShadowVisibility() override { return false; }
    bool IsAlwaysVisible() const override { return false; }
    void UpdateFrame() override {}
    void Draw(uint32_t) override {}
    bool IntersectRay(const Vector3&, const Vector3&, float&, Vector3&, int32_t) override { return false; }
    bool PickAtScreenPoint(int32_t, int32_t, float&, float&, Vector3&, const Vector3&, int32_t) override
    {
        return false;
    }

    // The instance of another model in place of the current one, keeping its animation.
    void SetObject(CModelInstanceRef object, bool carryState);
    const std::string& GetMeshFilename() const { return m_MeshFilename; }
    bool HasObject() const { return m_Object.Get() != nullptr; }
    CHandle* GetOwner() const { return m_pOwner; }

private:
    IModelInstance* Instance() const override { return m_Object.Get(); }
    void ReplaceObject(const std::string& name, bool log) override;
    void EnsureMeshLoaded(bool log) override;

    CHandle* m_pOwner;
    IModelService& m_Models;
    CModelInstanceRef m_Object;
    Matrix4 m_World;
    float m_FogColor = 1.0f;
};
