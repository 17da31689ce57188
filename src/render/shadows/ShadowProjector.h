#pragma once
// The shadow of one object on the terrain. Blob and ground-plane shadows lay the first texture
// of a small shadow model on the visible terrain cells under the object, turned with its yaw;
// the flat variant is one quad at the object's height (objects on walls). Texture shadows render
// the object (or several, RenderOccluders) from the light into a render target (RenderOccluder)
// and project that texture onto the terrain cells the shadow falls on (RenderReceiver).
//
// Threads: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/device/RenderDevice.h"
#include "engine/object3d/3DObject.h"
#include "engine/object3d/ModelRef.h"
#include "engine/maths/Vector3.h"

class CTerrain;
struct RenderTarget;

// One object of a shadow rendered from several objects: its world matrix, the matrix it was
// last rendered with, its animated box corners (object space) and the object.
struct SShadowCaster {
    Matrix4 m_World;
    Matrix4 m_PreviousWorld;
    Vector3 m_Corners[8];
    C3DObject* m_pObject = nullptr;
};

// Progress of a texture shadow.
enum EShadowTextureState : int32_t {
    SHADOWSTATE_NEVER = 0,     // never rendered
    SHADOWSTATE_RENDERED = 1,  // rendered in this frame
    SHADOWSTATE_UNCHANGED = 2, // texture still valid
};

class CShadowProjector {
public:
    explicit CShadowProjector(CTerrain* terrain) : m_pTerrain(terrain) {}
    virtual ~CShadowProjector();
    CShadowProjector(const CShadowProjector&) = delete;
    CShadowProjector& operator=(const CShadowProjector&) = delete;

    // The model manager's shared instance (not freed here).
    void SetBlobModel(C3DObject* model);
    // A private instance, owned from now on.
    void SetGroundPlaneModel(CModelRef model);
    C3DObject* GetBlobModel() const { return m_pBlob; }
    C3DObject* GetGroundPlaneModel() const { return m_GroundPlane.Get(); }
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

    // The object from the light into surface 0 of the texture; only when something changed,
    // the texture was re-created or force is set.
    void RenderOccluder(CRenderDevice& device, C3DObject* object, RenderTarget* texture, const Matrix4& world,
                        const Vector3& light, bool force);
    // Several objects (a carrier with its rider, a head with its trailing part) into one texture,
    // the light aimed at the box around all of them; only when the light or any object moved,
    // the texture was re-created or force is set. Each caster keeps the matrix rendered.
    void RenderOccluders(CRenderDevice& device, std::vector<SShadowCaster>& casters, RenderTarget* texture,
                         const Vector3& light, bool force);
    // The texture laid on the cells the shadow falls on (camera-space texture coordinates).
    void RenderReceiver(CRenderDevice& device, RenderTarget* texture, uint32_t colour, bool onWater);
    // Whether the shadow's ground footprint is in the view.
    bool UpdateVisibility(CRenderDevice& device, C3DObject* object, const Matrix4& world, const Vector3& light);

    // The camera-space to texture transform of the receiver for the camera view.
    void UpdateReceiverMatrix(const Matrix4& cameraView, int32_t width, int32_t height);
    // The receiver's cells (range and visible flags) as triangles (tests, headless).
    bool BuildReceiverVertices(uint32_t colour, bool onWater, std::vector<ColouredVertex>& out) const;

    int32_t GetState() const { return m_State; }
    void GetCellRange(int32_t& x0, int32_t& z0, int32_t& x1, int32_t& z1) const
    {
        x0 = m_CellX0, z0 = m_CellZ0, x1 = m_CellX1, z1 = m_CellZ1;
    }
    void SetCellRange(int32_t x0, int32_t z0, int32_t x1, int32_t z1)
    {
        m_CellX0 = x0, m_CellZ0 = z0, m_CellX1 = x1, m_CellZ1 = z1;
    }
    const Matrix4& GetTextureMatrix() const { return m_TextureMatrix; }
    const Matrix4& GetLightView() const { return m_LightView; }
    const Matrix4& GetLightProjection() const { return m_LightProjection; }
    const Vector3& GetEye() const { return m_Eye; }
    // World corners of what was rendered last (corner 0 lowest for several casters).
    const Vector3* GetCasterCorners() const { return m_CasterCorners; }
    bool IsFootprintVisible() const { return m_FootprintVisible; }
    const Vector3& GetFootprintCentre() const { return m_FootprintCentre; }
    float GetFootprintRadius() const { return m_FootprintRadius; }

private:
    void ComputeCellRange();
    // Light camera at the centre and projection around the caster corners.
    void AimLight(const RenderTarget& texture, const Vector3& centre);
    // The texture's scene with draw() inside, under the light camera.
    void RenderIntoTexture(CRenderDevice& device, RenderTarget* texture, const std::function<void()>& draw);

    CTerrain* m_pTerrain;
    C3DObject* m_pBlob = nullptr;
    CModelRef m_GroundPlane;
    float m_BlobRadius = 0.0f;
    float m_GroundPlaneRadius = 0.0f;
    std::vector<ColouredVertex> m_Scratch;

    int32_t m_State = SHADOWSTATE_NEVER;
    int32_t m_Generation = 0;  // of the texture last rendered into
    Vector3 m_CasterCorners[8];
    Vector3 m_Eye, m_Target, m_Up{0.0f, 1.0f, 0.0f}, m_Light;
    Matrix4 m_LightView, m_LightProjection;
    Matrix4 m_TextureBias, m_Flattening, m_TextureMatrix;
    Matrix4 m_LastCameraView, m_LastWorld;
    bool m_HasCameraView = false;
    bool m_FootprintVisible = false;
    Vector3 m_FootprintCentre;
    float m_FootprintRadius = 0.0f;
    int32_t m_CellX0 = 0, m_CellZ0 = 0, m_CellX1 = -1, m_CellZ1 = -1;
};
