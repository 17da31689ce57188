#pragma once
// The drawable side of one game object: its 3D representation, world matrix, tint and
// visibility, drawn in the render passes of a frame. A CHandle owns exactly one as its visual
// proxy (objects/VisualProxy.h) and reaches it only through that interface; the mesh render
// handle (CMeshHandle) of most objects, the pattern render handle (CPatternHandle) of
// castle-pattern objects (GUIDs 6000..6999).
//
// Queries (bounds, dummies, animation labels) answer from the model geometry, so a headless
// game gets the same answers as one on screen; without a 3D object they answer zeros, false
// or none.
//
// Threads: main thread only.
#include <cstdint>
#include <string>

#include "engine/maths/Matrix4.h"
#include "engine/maths/Vector3.h"
#include "objects/VisualProxy.h"

class C3DObject;
class CHandle;
class CRenderContext;
struct SShadowCaster;

class CRenderHandle : public IVisualProxy {
public:
    CRenderHandle(CHandle* owner, CRenderContext* context);
    ~CRenderHandle() override = default;
    CRenderHandle(const CRenderHandle&) = delete;
    CRenderHandle& operator=(const CRenderHandle&) = delete;

    void InitShadow(bool suppressTextures) override { (void)suppressTextures; }
    void SetNoShadow(bool on) override { m_NoShadow = on; }
    bool IsNoShadow() const { return m_NoShadow; }
    // The mesh handle holds a static shadow texture only while its object is in view.
    void EnableShadowTexture(bool inView) override { (void)inView; }
    // What another object's shadow texture needs to draw this one with it: world matrix,
    // animated box corners and the object. False without a 3D object.
    virtual bool GetShadowCasterInfo(SShadowCaster& out) { (void)out; return false; }
    void UpdateLevelOfDetail() override {}
    bool LoadLodMeshes(const std::string& meshFile) override { (void)meshFile; return false; }
    bool UpdateShadowVisibility() override { return false; }
    bool IsAlwaysVisible() const override { return false; }

    void SetPackedColor(uint32_t argb) override { (void)argb; }
    void SetFogColor(float brightness) override { m_FogColor = brightness; }
    void SetColor(float r, float g, float b, float alpha) override;
    int32_t StartAnimation(int32_t animation, float speed, bool blend, int32_t startTime) override;
    void SetAlpha(float alpha) override { (void)alpha; }
    void SetBrightness(float brightness) override { (void)brightness; }
    bool ShowSubObject(const std::string& name, bool visible) override;
    void SetMeshName(const std::string& name, bool carryState, bool log) override;
    IModelInstance* GetObject(const std::string* subObject) override { (void)subObject; return nullptr; }
    void SetAnimationSpeed(float speed) override { (void)speed; }
    Matrix4 GetWorldMatrix() const override { return m_World; }
    void SetWorldMatrix(const Matrix4& world) override { m_World = world; }
    void SetAttachment(const std::string& dummy, const std::string& subObject) override;
    void SetOwnsObject(bool owns) override { m_OwnsObject = owns; }
    bool OwnsObject() const { return m_OwnsObject; }

    float GetFogColor() const { return m_FogColor; }
    CHandle* GetOwner() const { return m_pOwner; }
    void SetOwner(CHandle* owner) override { m_pOwner = owner; }
    CRenderContext* GetContext() const { return m_pContext; }

protected:
    CRenderContext* m_pContext;
    CHandle* m_pOwner;
    Matrix4 m_World;
    float m_FogColor = 1.0f;
    float m_renderR = 1.0f;
    float m_renderG = 1.0f;
    float m_renderB = 1.0f;
    bool m_OwnsObject = true;
    bool m_NoShadow = false;
};

// The render handle behind an object's visual proxy; null when it has none or another kind.
CRenderHandle* RenderHandleOf(const CHandle& handle);
