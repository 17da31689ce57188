// The rule reader on arbitrary text: the part before the first NUL byte is the define list,
// the rest a target definition file. Every chain it keeps is then evaluated against objects of
// two players, so a chain the reader builds can neither loop nor reach outside its nodes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/DataLines.h"
#include "game/GameEngine.h"
#include "objects/DefineList.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/TargetDefinitions.h"

namespace {
constexpr int32_t kMapSize = 16;
constexpr int32_t kTile = 128;

const char* const kTypes = "GUID 5101\nNAME soldier\nVALUEID 100 0 0 196608\nPROPID 0\nVALUEID 10001 0 0 1\n"
                           "PROPID 17\nVALUEID 180001 0 0 1\n"
                           "GUID 5201\nNAME house\nVALUEID 100 0 0 2621440\nPROPID 3\nVALUEID 40001 0 0 3\n";

// A small level with a few objects for the rules to be matched against. The constructor body can
// use both members because they are initialised before it runs.
struct World {
    World()
    {
        const int32_t capacities[HANDLE_LIST_COUNT] = {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
        CHandleManager& hm = *engine.GetHandleManager();
        hm.InitLevel(capacities, kMapSize, kMapSize, kTile, kTile, kTile, "");
        hm.GetTypeCatalog().ReadText(kTypes);
        // Coordinates are in tiles and serve for both x and z: 3.5 becomes 448 units on each axis.
        const struct {
            GUID guid;
            int32_t list;
            float x;
        } objects[] = {{5101, 0, 1.5f}, {5101, 1, 3.5f}, {5201, 1, 8.5f}, {5101, 8, 12.5f}};
        for (const auto& o : objects) {
            CreateHandleRequest request;
            request.flags = CREATE_VALID | CREATE_HAS_POSITION;
            request.guid = o.guid;
            request.handleList = o.list;
            request.position = Vector3(o.x * kTile, 0.0f, o.x * kTile);
            // Creation may yield null. Only real objects are kept, so the matching loop needs no
            // null check.
            if (CHandle* h = hm.CreateHandle(request, ""))
                handles.push_back(h);
        }
    }
    CGameEngine engine;
    std::vector<CHandle*> handles;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first input and shared by all later ones, which saves setting up a level for
    // each.
    static World world;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // "A\0B" gives the defines "A" and the definitions "B". Without a NUL, split is npos and the
    // whole text serves as both.
    const size_t split = text.find('\0');
    CTargetDefinitions targets;
    CDataLines defines(text.substr(0, split));
    // The defines go in first, so that they are in place when the definitions are read.
    targets.GetDefines().ReadLines(defines, "fuzz");
    CDataLines definitions(split == std::string::npos ? text : text.substr(split + 1));
    TargetDefinitionList list;
    targets.ReadDefinitionLines(definitions, "fuzz", list);
    for (const auto& definition : list) {
        // The first object asks every question. front() requires that at least one object was
        // created.
        definition->SetQuestioner(static_cast<int32_t>(world.handles.front()->GetHID()));
        for (const CHandle* h : world.handles)
            for (int32_t player = -1; player <= HANDLE_LIST_RESOURCES; player += 3) {
                h->Match(definition->m_MyRules, player, nullptr);
                h->Match(definition->m_TargetRules, player, nullptr);
            }
    }
    return 0;
}
