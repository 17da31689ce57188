#pragma once
// The shadow of one object on the terrain. Blob and ground-plane shadows lay the first texture
// of a small shadow model on the visible terrain cells under the object, turned with its yaw;
// the flat variant is one quad at the object's height (objects on walls).
//
// TODO: static and dynamic shadow textures (the object rendered from the light into a render
// target and projected onto the cells) come with the render-target pool of the running game.
//
// Threads: main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/device/RenderDevice.h"
#include "engine/object3d/3DObject.h"
#include "engine/maths/Vector3.h"

class CTerrain;

class CShadowProjector {
public:
    explicit CShadowProjector(CTerrain* terrain) : m_pTerrain(terrain) {}
    virtual ~CShadowProjector();
    CShadowProjector(const CShadowProjector&) = delete;
    CShadowProjector& operator=(const CShadowProjector&) = delete;

    // The model manager's shared instance (not freed here).
    void SetBlobModel(C3DObject* model);
    // A private instance, owned from now on.
    void SetGroundPlaneModel(std::unique_ptr<C3DObject> model);
    C3DObject* GetBlobModel() const { return m_pBlob; }
    C3DObject* GetGroundPlaneModel() const { return m_GroundPlane.get(); }
    float GetBlobRadius() const { return m_BlobRadius; }
    float GetGroundPlaneRadius() const { return m_GroundPlaneRadius; }

    // All cells in one draw: nothing without a model, a texture, a terrain or a visible cell.
    void DrawBlob(CRenderDevice& device, const Vector3& p, float yaw, uint32_t colour);
    // False when the ground-plane model has no texture.
    bool DrawGroundPlane(CRenderDevice& device, const Vector3& p, float yaw);
    void DrawFlat(CRenderDevice& device, const Vector3& p, float yaw);

    // The triangles DrawBlob / DrawGroundPlane would hand to the device (tests, headless).
    // keepShown: each corner keeps the terrain's shown colour instead of the given colour.
    bool BuildCellVertices(C3DObject* model, const Vector3& p, float yaw, uint32_t colour, bool keepShown,
                           std::vector<ColouredVertex>& out) const;

private:
    CTerrain* m_pTerrain;
    C3DObject* m_pBlob = nullptr;
    std::unique_ptr<C3DObject> m_GroundPlane;
    float m_BlobRadius = 0.0f;
    float m_GroundPlaneRadius = 0.0f;
    std::vector<ColouredVertex> m_Scratch;
};
