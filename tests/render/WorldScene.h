#pragma once
// A small world drawn by the drawing tests and the frame benchmark: a 16 x 16 terrain with a
// hill and a river, two ground textures, a house, a tree and soldiers of our model writer,
// as real game objects of the demo types, seen from a fixed camera.
//
// No GoogleTest here: the benchmark builds the same scene.
#include "support/FileBytes.h"
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ModelDescription.h"
#include "app/RenderPasses.h"
#include "core/ValueArray.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/TextureEntry.h"
#include "engine/maths/KeyTrack.h"
#include "engine/models/ModelManager.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerFrame.h"
#include "platform/NullGraphicsDevice.h"
#include "render/handles/HandleListDrawing.h"
#include "render/handles/HandleView.h"
#include "render/handles/RenderContext.h"
#include "render/shadows/RenderTexturePool.h"
#include "render/terrain/Terrain.h"
#include "render/world/WorldRender.h"
#include "support/TestPaths.h"

namespace worldscene {

// A null device of the given size with the game's camera planes and render passes, as the
// drawing tests use it.
inline std::unique_ptr<CRenderDevice> MakeNullDevice(int width, int height)
{
    NullGfxConfig config;
    config.displayMode = GfxDisplayMode{uint32_t(width), uint32_t(height), 60, D3DFMT_X8R8G8B8};
    auto device = std::make_unique<CRenderDevice>(std::make_unique<CNullGfxSystem>(config));
    if (!device->Init(nullptr, 0, D3DDEVTYPE_HAL, width, height, false, false, true, 1))
        return nullptr;
    device->m_AspectFactor = float(height) / float(width);
    device->m_NearPlane = 50.0f;
    device->m_FarPlane = 10000.0f;
    CRenderPasses::Define(*device, false);
    return device;
}

inline constexpr GUID GUID_SOLDIER = 5101;
inline constexpr GUID GUID_HOUSE = 5201;
inline constexpr GUID GUID_TREE = 5301;
inline constexpr int32_t kMapTiles = 16;
// World units are centimetres, as in every level: a tile is a metre square.
inline constexpr float kUnit = 100.0f;
inline constexpr int32_t kTileSize = 100;
inline constexpr int32_t kChunkTiles = 8;
inline constexpr int32_t kBowAnimation = 200;
inline constexpr int32_t kGrass = 1, kSand = 2, kWater = 3;
inline constexpr uint32_t kShown = 3;  // main pass and frame update

// The ground's height: a hill in the far left corner, a river across z 6..8 below the water.
inline float Height(int x, int z)
{
    if (z >= 6 && z <= 8 && x > 0 && x < kMapTiles)
        return -0.6f * kUnit;
    const float dx = float(x - 3), dz = float(z - 13);
    const float d = std::sqrt(dx * dx + dz * dz);
    return d < 4.0f ? (4.0f - d) * 0.6f * kUnit : 0.0f;
}

// A scene position given in tiles, in world units.
inline Vector3 At(float x, float y, float z)
{
    return Vector3(x * kUnit, y * kUnit, z * kUnit);
}

// Two ground textures made on the device, handed to the terrain like the catalogue does.
class CSceneCatalog : public ITerrainCatalog {
public:
    explicit CSceneCatalog(CRenderDevice* device)
    {
        Make(device, m_Grass, 0xFF3C8C28u, 0xFF4CA034u);
        Make(device, m_Sand, 0xFFC8B478u, 0xFFB4A064u);
        Make(device, m_Water, 0xFF2050A0u, 0xFF3060B0u);
    }
    ~CSceneCatalog() override
    {
        for (TextureEntry* e : {&m_Grass, &m_Sand, &m_Water})
            if (e->texture)
                e->texture->Release();
    }
    bool GetColorDiffuse(int32_t, uint32_t&) const override { return false; }
    TextureEntry* LoadTexture(int32_t guid) override
    {
        return guid == kGrass ? &m_Grass : guid == kSand ? &m_Sand : guid == kWater ? &m_Water : nullptr;
    }
    void ReleaseTexture(TextureEntry*) override {}
    int32_t GetTextureGroup(int32_t guid) const override { return guid; }

private:
    static void Make(CRenderDevice* device, TextureEntry& entry, uint32_t a, uint32_t b)
    {
        if (!device || !device->GetD3DDevice())
            return;
        IGfxTexture* texture = nullptr;
        if (GfxFailed(device->CreateTexture(texture, 4, 4, 1, D3DFMT_A8R8G8B8)))
            return;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                device->SetTexel(texture, x, y, 0, (x + y) % 2 ? a : b);
        entry.texture = texture;
        entry.format = D3DFMT_A8R8G8B8;
    }
    TextureEntry m_Grass;
    TextureEntry m_Sand;
    TextureEntry m_Water;
};

inline std::string ModelDescription(const std::string& folder)
{
    // Sizes in metres, written in world units.
    std::ostringstream d;
    auto n = [](float metres) { return std::to_string(metres * kUnit); };
    auto t = [&](const char* name) { return " " + folder + "/" + name + ".tga\n"; };
    d << "MODEL haus.qmo\nMATERIAL Wand 0.85 0.7 0.5" << t("wand") << "MATERIAL Dach 0.7 0.25 0.15" << t("dach")
      << "BOX Wand 0 0 " << n(1.25f) << " 0 " << n(4) << " " << n(2.5f) << " " << n(3) << "\n"
      << "BOX Dach 1 0 " << n(2.8f) << " 0 " << n(4.6f) << " " << n(0.6f) << " " << n(3.6f) << "\n"
      << "MODEL soldat.qmo\nMATERIAL Rock 0.3 0.4 0.9" << t("rock") << "ARM Koerper 0 " << n(1.8f) << " " << n(0.35f) << " 8 7\n"
      << "ANIMATION " << folder << "/soldat_gruss.anm 200 0.35 0.5 24\n"
      << "MODEL baum.qmo\nMATERIAL Rinde 0.5 0.35 0.2" << t("rinde") << "MATERIAL Laub 0.25 0.6 0.2" << t("laub")
      << "CYLINDER Stamm 0 0 0 0 " << n(0.3f) << " " << n(3) << " 8\n"
      << "CYLINDER Krone 1 0 " << n(2.5f) << " 0 " << n(1.8f) << " " << n(2.2f) << " 10\n"
      // Blob shadows: a flat plate whose texture is the shadow.
      << "MODEL schatten.qmo\nMATERIAL Schatten 1 1 1" << t("schatten") << "BOX Platte 0 0 0 0 " << n(1.2f) << " "
      << n(0.02f) << " " << n(1.2f) << "\n"
      << "MODEL schatten_baum.qmo\nMATERIAL Schatten 1 1 1" << t("schatten") << "BOX Platte 0 0 0 0 " << n(3.8f)
      << " " << n(0.02f) << " " << n(3.8f) << "\n";
    return d.str();
}

// The model textures: 8 x 8 two-tone checks as 24-bit Targa files.
inline bool WriteModelTextures(const std::string& folder)
{
    const struct {
        const char* name;
        uint32_t a, b;
    } textures[] = {{"wand", 0xD8B888u, 0xC8A878u}, {"dach", 0xA84030u, 0x983828u}, {"rock", 0x3050D0u, 0x2848C0u},
                    {"rinde", 0x705030u, 0x604020u}, {"laub", 0x40A030u, 0x309028u}};
    for (const auto& t : textures) {
        std::vector<uint8_t> file(18, 0);
        file[2] = 2;
        file[12] = 8, file[14] = 8, file[16] = 24;
        for (int i = 0; i < 64; ++i) {
            const uint32_t c = ((i % 8) + (i / 8)) % 2 ? t.a : t.b;
            file.push_back(uint8_t(c)), file.push_back(uint8_t(c >> 8)), file.push_back(uint8_t(c >> 16));
        }
        std::ofstream out(folder + "/" + t.name + ".tga", std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        if (!out)
            return false;
    }
    // The blob: black, dark in the middle, fading out to a clear rim (32-bit with alpha).
    constexpr int kBlob = 32;
    std::vector<uint8_t> blob(18, 0);
    blob[2] = 2;
    blob[12] = kBlob, blob[14] = kBlob, blob[16] = 32, blob[17] = 8;
    for (int y = 0; y < kBlob; ++y)
        for (int x = 0; x < kBlob; ++x) {
            const float dx = (float(x) + 0.5f) / kBlob * 2.0f - 1.0f, dy = (float(y) + 0.5f) / kBlob * 2.0f - 1.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float a = r >= 1.0f ? 0.0f : (1.0f - r * r);
            blob.insert(blob.end(), {0, 0, 0, uint8_t(a * 200.0f)});
        }
    std::ofstream out(folder + "/schatten.tga", std::ios::binary);
    out.write(reinterpret_cast<const char*>(blob.data()), std::streamsize(blob.size()));
    return bool(out);
}

inline std::string ReadSourceFile(const std::string& name)
{
    return ReadWholeFile(std::string(KORVANTH_SOURCE_DIR) + "/" + name);
}

// The demo types without the idle units' standing behaviour. The scene poses its figures by its
// own clock and shows models and effects, not behaviours; standing starts an animation of its
// own when a unit is made, and the scene's soldiers were then not drawn at all.
inline std::string DemoTypesWithoutStanding()
{
    std::string text = ReadSourceFile("data/gifcon/property.ini");
    const std::string standing = "PROPID 2\nVALUEID 30001 0 0 6\n";
    for (size_t at = text.find(standing); at != std::string::npos; at = text.find(standing, at))
        text.erase(at, standing.size());
    return text;
}

// The program-wide animation clock as a scene found it, given back when the scene goes: the
// scene steps a clock of its own, and a test run after it in the same process would start its
// animations at that clock's time.
class AnimationClockKeeper {
public:
    AnimationClockKeeper() : m_RealTime(IsRealTimeAnimation())
    {
        SetRealTimeAnimation(false);
        m_Clock = GetAnimationTime();
    }
    ~AnimationClockKeeper()
    {
        SetAnimationClock(m_Clock);
        SetRealTimeAnimation(m_RealTime);
    }
    AnimationClockKeeper(const AnimationClockKeeper&) = delete;
    AnimationClockKeeper& operator=(const AnimationClockKeeper&) = delete;

private:
    bool m_RealTime;
    uint32_t m_Clock = 0;
};

class CWorldScene {
public:
    // device may be null (headless: nothing is drawn, queries still answer).
    explicit CWorldScene(CRenderDevice* device)
        : m_Folder("render_scene_" + std::to_string(::getpid())), m_Device(device), m_Models(device),
          m_Context(&m_Models, device), m_Catalog(device), m_Terrain(true)
    {
        std::filesystem::create_directories(m_Folder);
        std::istringstream in(ModelDescription(m_Folder));
        m_Ready = WriteModelsFromDescription(in, m_Folder) && WriteModelTextures(m_Folder);
        if (device && device->GetD3DDevice()) {
            // The skinning shaders are found from the data root, as the game runs.
            const std::filesystem::path here = std::filesystem::current_path();
            std::filesystem::current_path(KORVANTH_SOURCE_DIR);
            m_Ready = m_Models.CreateShaders() && m_Ready;
            std::filesystem::current_path(here);
        }
        SetRealTimeAnimation(false);
        SetAnimationClock(0);
        BuildTerrain();
        BuildObjects();
        m_World = std::make_unique<CWorldRender>(&m_Terrain, &Handles(), &m_Context);
        m_World->SetObjectLight(m_Sun);
        SetCamera(At(8.0f, 11.0f, -5.0f), At(8.0f, 0.0f, 7.0f));
    }
    ~CWorldScene()
    {
        m_World.reset();
        m_Engine.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }
    CWorldScene(const CWorldScene&) = delete;
    CWorldScene& operator=(const CWorldScene&) = delete;

    bool Ready() const { return m_Ready; }
    CHandleManager& Handles() { return *m_Engine->GetHandleManager(); }
    CGameEngine& Engine() { return *m_Engine; }
    CWorldRender& World() { return *m_World; }
    CTerrain& Terrain() { return m_Terrain; }
    void SetCamera(const Vector3& eye, const Vector3& at)
    {
        m_World->SetCamera(eye, at);
        m_Engine->OnCameraChanged();
    }

    // A new object of a demo type standing at (x, z) in tiles.
    CHandle* Place(GUID guid, int32_t list, float x, float z)
    {
        CreateHandleRequest request;
        request.flags = CREATE_VALID | CREATE_HAS_POSITION;
        request.guid = guid;
        request.handleList = list;
        request.position = At(x, 0.0f, z);
        CHandle* handle = Handles().CreateHandle(request, "");
        if (handle)
            handle->SetShowStatus(kShown);
        return handle;
    }
    // Soldiers placed from now on draw this model (a game path, found in the mounted archive)
    // in place of the scene's own; it must play the bow animation too.
    void UseSoldierModel(const std::string& model)
    {
        SRenderObjectEntry e;
        e.m_ModelFile = model;
        e.m_ShadowFile = m_Folder + "/schatten.qmo";
        m_Context.SetObjectEntry(GUID_SOLDIER, e);
    }
    // Soldiers in rows on the near bank, every one bowing from another point of the animation.
    void AddSoldiers(int count)
    {
        for (int i = 0; i < count; ++i) {
            const float x = 1.0f + float(i % 28) * 0.5f;
            const float z = 0.5f + float((i / 28) % 8) * 0.6f;
            if (CHandle* s = Place(GUID_SOLDIER, i % 8, x, z))
                if (IVisualProxy* r = s->GetRenderHandle())
                    r->StartAnimation(kBowAnimation, 128.0f, false, (i * 97) % 3000);
        }
    }
    // One frame: the per-frame update, then the world in a scene of its own.
    void DrawFrame(uint32_t animationMs, uint32_t clear = 0xFF203040u)
    {
        SetAnimationClock(animationMs);
        // As the game's frame: the lists are rebuilt only for a camera that changed.
        Handles().Frame().FrameUpdate(0);
        m_Engine->ClearNewCamera();
        if (!m_Device || !m_Device->GetD3DDevice()) {
            CHandleView(Handles()).RefreshRenderLists();
            return;
        }
        IGfxDevice* d = m_Device->GetD3DDevice();
        // The shadow textures render into targets of their own: the back buffer is kept.
        IGfxSurface* target = nullptr;
        IGfxSurface* depth = nullptr;
        d->GetRenderTarget(&target);
        d->GetDepthStencilSurface(&depth);
        if (CRenderTexturePool* pool = m_Context.GetRenderTextures())
            pool->ResetFrame();
        CHandleView(Handles()).RefreshRenderLists();
        d->SetRenderTarget(target, depth);
        if (target)
            target->Release();
        if (depth)
            depth->Release();
        d->BeginScene();
        m_Device->Clear(clear, 1.0f);
        m_World->Render(*m_Device);
        d->EndScene();
        m_Device->Present();
    }

    CHandle* m_House = nullptr;
    CHandle* m_Tree = nullptr;
    CHandle* m_Soldier = nullptr;

private:
    void BuildTerrain()
    {
        m_Terrain.SetCatalog(&m_Catalog);
        m_Terrain.SetDimensions(kMapTiles, kMapTiles, kTileSize, kTileSize, kChunkTiles, 2);
        for (int z = 0; z <= kMapTiles; ++z)
            for (int x = 0; x <= kMapTiles; ++x)
                m_Terrain.GetVertex(x, z)->m_Position.y = Height(x, z);
        for (int z = 0; z < kMapTiles; ++z)
            for (int x = 0; x < kMapTiles; ++x) {
                m_Terrain.ComputeTileNormals(x, z);
                STerrainTile* tile = m_Terrain.GetTile(x, z);
                tile->m_TextureGUID = (z >= 5 && z <= 9) ? kSand : kGrass;
                tile->m_pTexture = m_Catalog.LoadTexture(tile->m_TextureGUID);
            }
        STerrainWater& water = m_Terrain.Water();
        water.m_Level = -0.15f * kUnit;
        water.m_MaxDepth = int32_t(0.5f * kUnit);
        water.m_UseTexture = 1;
        water.m_TextureTiling = 4;
        m_Terrain.SetWaterTextures(m_Catalog.LoadTexture(kWater), m_Catalog.LoadTexture(kWater));
        water.m_MinAlpha = 60;
        water.m_MaxAlpha = 200;
        m_Terrain.GetLight().Pos = Vector3(-0.5f, 1.0f, -0.3f);
        SWorldLight sun;
        sun.m_Position = Vector3(-0.4f, 1.0f, -0.7f);
        sun.m_Intensity = 65;
        m_Sun = sun;
        m_Terrain.GetLight().Intensity = 70;
        m_Terrain.ComputeVertexLighting();
        m_Terrain.UpdateFogColours(nullptr, 0, 0, 0, kMapTiles, kMapTiles);
        m_Terrain.ComputeWaterAlpha();
        m_Terrain.UpdateWorldMatrix();
        m_Terrain.BuildChunks(m_Device);
    }
    void BuildObjects()
    {
        m_Engine = std::make_unique<CGameEngine>();
        const int32_t capacities[HANDLE_LIST_COUNT] = {2000, 2000, 2000, 2000, 2000, 2000, 2000, 2000, 30, 60, 50};
        CHandleManager& hm = Handles();
        hm.InitLevel(capacities, kMapTiles, kMapTiles, kTileSize, kTileSize, kTileSize, "");
        hm.GetTypeCatalog().ReadText(DemoTypesWithoutStanding());
        // The sector grid: the frame update finds the objects in view there.
        hm.InitWorldGrids(kMapTiles, kMapTiles, nullptr);
        AttachHandleDrawing(hm, &m_Context);
        // Blob shadows for units and trees; the house would take a shadow texture.
        m_Context.SetTerrain(&m_Terrain);
        m_Context.m_ShadowQuality = 2;
        m_Context.m_ShadowLight = Vector3(-0.35f, 0.85f, -0.4f);
        Vec3Normalize(m_Context.m_ShadowLight, m_Context.m_ShadowLight);
        m_Context.m_ShadowIntensity = 140;
        // No fog of war in this scene: every player's objects are shown in full.
        hm.GetFog().SetDebugShowMode(0);
        auto entry = [&](GUID guid, const char* model, const char* shadow) {
            SRenderObjectEntry e;
            e.m_ModelFile = m_Folder + "/" + model;
            e.m_ShadowFile = m_Folder + "/" + shadow;
            m_Context.SetObjectEntry(guid, e);
        };
        entry(GUID_SOLDIER, "soldat.qmo", "schatten.qmo");
        entry(GUID_HOUSE, "haus.qmo", "schatten_baum.qmo");
        entry(GUID_TREE, "baum.qmo", "schatten_baum.qmo");
        m_House = Place(GUID_HOUSE, 0, 10.5f, 11.5f);
        m_Tree = Place(GUID_TREE, 9, 14.0f, 12.5f);
        m_Soldier = Place(GUID_SOLDIER, 1, 6.5f, 9.5f);
        if (m_Soldier && m_Soldier->GetRenderHandle())
            m_Soldier->GetRenderHandle()->StartAnimation(kBowAnimation, 128.0f, false, 0);
    }

    AnimationClockKeeper m_ClockKeeper;
    std::string m_Folder;
    CRenderDevice* m_Device;
    CModelManager m_Models;
    CRenderContext m_Context;
    CSceneCatalog m_Catalog;
    CTerrain m_Terrain;
    std::unique_ptr<CGameEngine> m_Engine;
    std::unique_ptr<CWorldRender> m_World;
    SWorldLight m_Sun;
    bool m_Ready = false;
};

}  // namespace worldscene
