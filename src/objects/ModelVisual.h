#pragma once
// CModelVisual: an object's look in a game that draws nothing (the simulation tool, the
// simulation's tests, a server). It holds the object's model instance and answers the
// simulation's questions — animation starts and labels, bounds, dummies, sub-objects — from the
// model geometry exactly as the mesh render handle does on screen, and saves the same members
// under the same names, so a headless game plays, saves and loads as a drawn one. Everything the
// presentation's passes ask of it is a no-op.
//
// Threads: main thread only.
#include <array>
#include <cstdint>
#include <string>

#include "engine/object3d/ModelRef.h"
#include "objects/VisualProxy.h"

class IModelService;

class CModelVisual final : public IVisualProxy {
public:
    // modelFile empty: the type has no display entry (logged) and the look stays empty.
    CModelVisual(CHandle* owner, IModelService& models, const std::string* modelFile, bool building, bool sharedModel);

    bool Serialize(CTextArchive& archive) override;

    // ---- the simulation's questions and orders ----
    int32_t StartAnimation(int32_t animation, float speed, bool blend, int32_t startTime) override;
    int32_t GetAnimationTimeLabel(int32_t animation, int32_t label) override;
    void SetAnimationSpeed(float speed) override;
    bool GetDummyPosition(const std::string& name, Vector3& out) override;
    Vector3 GetBoundingCenter(Vector3& out, bool animated) override;
    Vector3 GetBoundingHalfExtents(Vector3& out, bool animated) override;
    float GetBoundingRadius(bool animated) override;
    void GetBoundingCorners(Vector3 out[8], bool animated) override;
    bool ShowSubObject(const std::string& name, bool visible) override;
    void SetMeshName(const std::string& name, bool carryState, bool log) override;
    void SetAttachment(const std::string& dummy, const std::string& subObject) override;
    IModelInstance* GetObject(const std::string* subObject) override;
    void SetOwnsObject(bool owns) override;
    void SetWorldMatrix(const Matrix4& world) override { m_World = world; }
    Matrix4 GetWorldMatrix() const override { return m_World; }
    void SetColor(float r, float g, float b, float alpha) override;
    void SetPackedColor(uint32_t argb) override;
    void SetAlpha(float alpha) override { m_Alpha = alpha; }
    void SetBrightness(float brightness) override { m_Brightness = brightness; }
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
    void ReplaceObject(const std::string& name, bool log);
    void EnsureMeshLoaded(bool log);

    CHandle* m_pOwner;
    IModelService& m_Models;
    CModelInstanceRef m_Object;
    Matrix4 m_World;
    uint32_t m_Color = 0xFFFFFFFFu;
    float m_fColorR = 1.0f;
    float m_fColorG = 1.0f;
    float m_fColorB = 1.0f;
    float m_Alpha = 1.0f;
    float m_Brightness = 1.0f;
    float m_FogColor = 1.0f;
    std::array<std::string, 2> m_LODLevels;
    int32_t m_curLOD = 0;
    std::string m_StaticMeshFilename;
    std::string m_MeshFilename;
    bool m_MeshLoaded = false;
};
