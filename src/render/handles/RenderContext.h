#pragma once
// What the render handles need of the running game: the model manager that gives them their
// 3D objects, the render device (none in a headless game), the camera of the frame, the level
// of detail settings, the object entries of the display types and the developer switches.
//
// Headless games (tests, the simulation tool, a server) fill in the model manager and the
// entries only; every query of a render handle then answers from the model geometry alone,
// the same as on screen. Camera, device and detail settings only ever steer drawing: nothing
// the simulation reads is computed from them.
//
// Threads: main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/maths/Matrix4.h"
#include "engine/maths/Vector3.h"
#include "engine/object3d/ModelRef.h"
#include "objects/VisualProxy.h"

class C3DObject;
class CModelManager;
class CRenderDevice;
class CRenderTexturePool;
class CShadowProjector;
class CTerrain;

// The display entry of an object type, as the project catalogue lists it.
struct SRenderObjectEntry {
    std::string m_ModelFile;        // OBJ_GAME_FILENAME when given, else OBJ_FILENAME
    std::string m_ScaffoldFile;     // OBJ_SCAFFOLD_FILENAME
    std::string m_SelectionFile;    // OBJ_SELECTION_FILENAME
    float m_SelectionRadius = 0.0f; // OBJ_SELECTION_RADIUS
    int32_t m_SelectionUseBBox = 0; // OBJ_SELECTION_USE_BBOX
    int32_t m_OnWater = 0;          // OBJ_ONWATER
    std::string m_ShadowFile;       // OBJ_SHADOW_FILENAME
    std::string m_GroundPlaneFile;  // OBJ_GROUNDPLANE_FILENAME
};

// The render context is also what makes the objects' looks (mesh render handles) and what
// tells the simulation the camera's view.
class CRenderContext : public IVisualServices {
public:
    CRenderContext(CModelManager* models, CRenderDevice* device);
    ~CRenderContext() override;
    CRenderContext(const CRenderContext&) = delete;
    CRenderContext& operator=(const CRenderContext&) = delete;

    CModelManager* GetModelManager() const { return m_pModels; }
    // None in a headless game.
    CRenderDevice* GetDevice() const { return m_pDevice; }
    void SetDevice(CRenderDevice* device);

    // A private instance of the model, null when it cannot be loaded (yet).
    CModelRef LoadModel(const std::string& name, bool log) const;
    // The shared instance of the model (owned by the model manager), null when missing.
    C3DObject* LoadSharedModel(const std::string& name) const;
    // Whether a model file can be found (archives or loose files).
    bool ModelFileExists(const std::string& name) const;

    // The ground shadows are laid on (none: no shadow projectors are made).
    void SetTerrain(CTerrain* terrain) { m_pTerrain = terrain; }
    CTerrain* GetTerrain() const { return m_pTerrain; }
    // A blob shadow around the model's shared instance, a ground-plane shadow around a
    // private one; none when the model is missing or there is no terrain.
    std::unique_ptr<CShadowProjector> CreateBlobShadow(const std::string& model) const;
    std::unique_ptr<CShadowProjector> CreateGroundPlaneShadow(const std::string& model) const;
    // The render targets of the shadow textures; none without a device.
    CRenderTexturePool* GetRenderTextures();
    // The level's shadow light (a unit vector towards the light) and the darkness of shadow
    // textures (0..255).
    Vector3 m_ShadowLight{0.0f, 1.0f, 0.0f};
    int32_t m_ShadowIntensity = 128;

    // Display entries by type GUID; null for a type without one. Entries not set here are
    // asked of the lookup (the level's project catalogue) once and kept.
    void SetObjectEntry(int32_t guid, const SRenderObjectEntry& entry) { m_Entries[guid] = entry; }
    using EntryLookup = std::function<bool(int32_t guid, SRenderObjectEntry& out)>;
    void SetEntryLookup(EntryLookup lookup) { m_EntryLookup = std::move(lookup); }
    const SRenderObjectEntry* FindObjectEntry(int32_t guid);

    // ---- IVisualServices (RenderContext.cpp) ----
    std::unique_ptr<IVisualProxy> CreateVisual(CHandle& owner, int32_t guid, IModelInstance* object, bool building,
                                               bool sharedModel) override;
    bool SwapVisual(IVisualProxy& current, CHandle& owner, int32_t guid, bool building, bool sharedModel) override;
    std::unique_ptr<IVisualProxy> CreateModelVisual(CHandle& owner, const std::string& model) override;
    std::unique_ptr<IVisualProxy> CreatePatternVisual(CHandle& owner) override;
    EViewCells GetViewCells(int32_t tileX, int32_t tileZ, float low, float high, int32_t& left, int32_t& top,
                            int32_t& right, int32_t& bottom) const override;
    bool IsInView(CHandle& handle) override;
    bool IsHiddenBehind(CHandle& handle, const std::vector<CHandle*>& objects) override;

    // The camera of the frame: eye, the point looked at, the view matrix.
    void SetCamera(const Vector3& eye, const Vector3& at, const Matrix4& view);
    bool HasCamera() const { return m_HasCamera; }
    const Vector3& GetCameraEye() const { return m_CameraEye; }
    const Vector3& GetCameraAt() const { return m_CameraAt; }
    const Matrix4& GetViewMatrix() const { return m_View; }

    // Level of detail: the game's level (0 near models, 1 the "lod_" models) and the camera
    // distance beyond which level 1 is used; animation skipping of distant objects.
    int32_t m_LodLevel = 0;
    int32_t m_LodDistance = 1000000;
    // The quality settings draw the distant stage always, cut scenes included.
    bool m_LodLevelFixed = false;
    int32_t m_SkipFrames = 0;
    int32_t m_SkipThreshold = 100;
    // Console switches: objects drawn at all, attack debug texts, units and pattern objects
    // (wall pieces and towers) drawn.
    bool m_DrawObjects = true;
    bool m_ShowAttackDebug = false;
    bool m_ShowUnits = true;
    bool m_ShowPatterns = true;
    // The debug texts the objects asked for in this frame's passes, at world points; the HUD
    // writes them over the picture. Emptied when a world frame starts.
    struct SDebugText {
        Vector3 m_Position;
        std::string m_Text;
    };
    std::vector<SDebugText> m_DebugTexts;
    // The console's switch of the models' attached sub-objects.
    bool m_ShowAttachments = true;
    // The settings' "ShadowQuality": 0 none, 1 blobs, 2 and 3 texture shadows for buildings.
    int32_t m_ShadowQuality = 0;

private:
    CModelManager* m_pModels;
    CRenderDevice* m_pDevice;
    CTerrain* m_pTerrain = nullptr;
    std::unique_ptr<CRenderTexturePool> m_RenderTextures;
    std::map<int32_t, SRenderObjectEntry> m_Entries;
    EntryLookup m_EntryLookup;
    Vector3 m_CameraEye;
    Vector3 m_CameraAt;
    Matrix4 m_View;
    bool m_HasCamera = false;
};
