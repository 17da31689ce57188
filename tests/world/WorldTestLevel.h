#pragma once
// A running level of any size on the demo object types, for the world tests and benchmarks.
#include "support/TypeDefaults.h"
#include "core/ValueArray.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MatchRule.h"

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include "support/TestPaths.h"

namespace world_test {

// A rule every object passes.
inline MatchRule MatchAnything()
{
    MatchRule rule;
    rule.m_Mode = MM_ANDALL;
    return rule;
}

inline constexpr GUID GUID_SOLDIER = 5101;
inline constexpr GUID GUID_WORKER = 5102;
inline constexpr GUID GUID_HOUSE = 5201;
inline constexpr GUID GUID_TREE = 5301;
inline constexpr GUID GUID_GOLD = 5401;
inline constexpr int32_t kTile = 128;
// World units of a quarter cell: positions on quarter cells make equal distances common.
inline constexpr float kQuarterWorld = kTile / 4.0f;

// The game's own generator formula (x * 214013 + 2531011, bits 16..30).
class TestRandom {
public:
    explicit TestRandom(uint32_t seed) : m_State(seed) {}
    int32_t Next()
    {
        m_State = m_State * 214013u + 2531011u;
        return static_cast<int32_t>((m_State >> 16) & 0x7FFF);
    }
    // 0 .. n-1, from two draws so that large ranges are covered.
    int32_t Below(int32_t n) { return static_cast<int32_t>(((static_cast<uint32_t>(Next()) << 15) | Next()) % n); }

private:
    uint32_t m_State;
};

inline std::string ReadDemoFile(const std::string& name)
{
    std::ifstream in(std::string(KORVANTH_SOURCE_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class WorldTestLevel {
public:
    explicit WorldTestLevel(int32_t size, int32_t perList = 2000)
    {
        int32_t capacities[HANDLE_LIST_COUNT];
        for (int32_t& c : capacities)
            c = perList;
        hm().InitLevel(capacities, size, size, kTile, kTile, kTile, "");
        hm().GetTypeCatalog().ReadText(ReadDemoFile("data/gifcon/property.ini"));
        SetDefaults(GUID_SOLDIER, {{14, 120}, {18, 40}});
        SetDefaults(GUID_WORKER, {{14, 60}, {18, 20}});
        SetDefaults(GUID_HOUSE, {{14, 800}});
        SetDefaults(GUID_TREE, {{14, 50}});
        SetDefaults(GUID_GOLD, {{14, 1000}});
    }
    CHandleManager& hm() { return *engine.GetHandleManager(); }

    void SetDefaults(GUID guid, std::initializer_list<std::pair<int32_t, int32_t>> values)
    {
        SetTypeDefaults(hm(), guid, values);
    }

    // A new object at world position (x, z).
    CHandle* CreateAt(GUID guid, int32_t list, float x, float z, uint32_t extraFlags = 0)
    {
        CreateHandleRequest request;
        request.flags = CREATE_VALID | CREATE_HAS_POSITION | extraFlags;
        request.guid = guid;
        request.handleList = list;
        request.position = Vector3(x, 0.0f, z);
        return hm().CreateHandle(request, "");
    }
    // A new object in the middle of cell (cx, cz).
    // A building made with CREATE_COUNTS_FOR_PLAYER stands finished instead of as a site.
    CHandle* CreateInCell(GUID guid, int32_t list, int32_t cx, int32_t cz, uint32_t extraFlags = 0)
    {
        return CreateAt(guid, list, (static_cast<float>(cx) + 0.5f) * kTile, (static_cast<float>(cz) + 0.5f) * kTile,
                        extraFlags);
    }

    CGameEngine engine;
};

} // namespace world_test
