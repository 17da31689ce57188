// The minimap's work in one frame on a 256 x 256 map with 2,000 units: a tenth of the fog
// rows refreshed into the back texture (null device) and the object dots collected.
#include "engine/device/RenderDevice.h"
#include "game/GameEngine.h"
#include "hud/Minimap.h"
#include "hud/MinimapDots.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/ProjectCatalog.h"
#include "platform/NullGraphicsDevice.h"
#include "render/terrain/Terrain.h"
#include "render/world/GameView.h"
#include "render/world/GameWorldView.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {
// Builds one populated level in memory and times the minimap's work on it. MinimapLevel sets up
// terrain, texture colours, unit types, units, a null graphics device and finally the minimap,
// which is given all of these. One benchmark runs a frame's share of fog plus the dot collection,
// the other a complete refresh. Each builds its own level before its loop, so setup is not timed.
constexpr int32_t kTile = 128;
constexpr int32_t kMapSize = 256;
constexpr int32_t kUnits = 2000;
constexpr GUID kSoldier = 5101;
constexpr int32_t kCapacities[HANDLE_LIST_COUNT] = {3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 300, 6000, 5000};

struct MinimapLevel {
    MinimapLevel()
    {
        AttachGameWorldView(engine, nullptr);
        CTerrain& terrain = *CGameView(engine).GetTerrain();
        terrain.SetDimensions(kMapSize, kMapSize, kTile, kTile, 64, 1);
        // Every tile gets the GUID that the catalogue text below defines, so the whole map
        // resolves to a single texture entry.
        for (int z = 0; z < kMapSize; ++z)
            for (int x = 0; x < kMapSize; ++x)
                terrain.GetTile(x, z)->m_TextureGUID = 7001;
        engine.GetProjectCatalog().LoadText("TEX_NAME \"Gras\"\nTEX_GUID 7001\nTEX_MAP_COLOR 3381555\n");
        std::ifstream in(std::string(KORVANTH_SOURCE_DIR) + "/data/gifcon/property.ini", std::ios::binary);
        const std::string types((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        hm().InitLevel(kCapacities, kMapSize, kMapSize, kTile, kTile, kTile, "");
        hm().GetTypeCatalog().ReadText(types);
        for (int32_t i = 0; i < kUnits; ++i) {
            CreateHandleRequest request;
            request.flags = CREATE_VALID | CREATE_HAS_POSITION;
            request.guid = kSoldier;
            request.handleList = i % HANDLE_LIST_PLAYER_COUNT;
            // Positions are world units, not tiles, and wrap at 256 * 128 = 32768. Unit 1000 gets
            // x = 37000 % 32768 = 4232 and z = 91000 % 32768 = 25464. As 37 is odd and the range a
            // power of two, no two units share an x.
            request.position = Vector3(float((i * 37) % (kMapSize * kTile)), 0.0f, float((i * 91) % (kMapSize * kTile)));
            hm().CreateHandle(request, "");
        }
        hm().SetLocalPlayer(0);
        hm().GetFog().SetShowMode(7);
        NullGfxConfig config;
        config.trace = false;
        device = std::make_unique<CRenderDevice>(std::make_unique<CNullGfxSystem>(config));
        device->Init(nullptr, 0, D3DDEVTYPE_HAL, 640, 480, false, false, true, 1);
        map = std::make_unique<CMinimap>(device.get(), terrain, &engine.GetProjectCatalog(), hm());
    }
    CHandleManager& hm() { return *engine.GetHandleManager(); }
    // Declaration order matters: members are destroyed in reverse, so the minimap goes before the
    // device and the engine whose objects it was given.
    CGameEngine engine;
    std::unique_ptr<CRenderDevice> device;
    std::unique_ptr<CMinimap> map;
};

void BM_MinimapFrame(benchmark::State& state)
{
    MinimapLevel level;
    for (auto _ : state) {
        // Integer division: at a tenth per frame, 256 rows give 25, so ten frames ask for 250
        // rows.
        level.map->UpdateFog(nullptr, kMapSize / CMinimap::REFRESH_PARTS);
        benchmark::DoNotOptimize(CollectMinimapDots(level.hm()));
    }
    // One item is one frame, so the reported items per second read as frames per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MinimapFrame)->Unit(benchmark::kMillisecond);

void BM_MinimapWholeRefresh(benchmark::State& state)
{
    MinimapLevel level;
    for (auto _ : state)
        level.map->RefreshAll();
}
BENCHMARK(BM_MinimapWholeRefresh)->Unit(benchmark::kMillisecond);
} // namespace
