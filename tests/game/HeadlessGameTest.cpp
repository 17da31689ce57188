// A headless game of a few hundred demo objects over 10,000 steps, driven through the frame
// driver by an injected clock. A director, drawing from the game's own numbers, kills, creates,
// hands over, switches behaviours, lays timers and sets houses alight, so the set of ticking
// objects keeps changing. The trace of which behaviour of which object ticked in which step must
// be the same in two runs and in every build: its hash is kept in tests/data/game.
#include "objects/ObjectTestWorld.h"

#include "game/GameEngine.h"
#include "objects/HandleManager.h"
#include "objects/MessageIds.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include "support/TestLabels.h"
#include "support/TestPaths.h"
#include "support/HandleProbe.h"

namespace {

constexpr int32_t kSteps = 10000;
constexpr int32_t kGamePlayers = 4;
constexpr int32_t kUnitsPerType = 25;
constexpr int32_t kHousesPerPlayer = 8;
constexpr int32_t kTrees = 50;
constexpr int32_t kGoldList = 10;
constexpr int32_t kSlotsPerPlayer = 100;
constexpr int32_t kTimerGroup = 7;
constexpr const char* kGoldenFile = "/game/headless_trace.txt";

// FNV-1a over 32-bit words.
class TraceHash {
public:
    void Add(int32_t word)
    {
        for (int shift = 0; shift < 32; shift += 8) {
            m_Hash ^= (static_cast<uint32_t>(word) >> shift) & 0xFFu;
            m_Hash *= 0x100000001B3ull;
        }
    }
    uint64_t Value() const { return m_Hash; }

private:
    uint64_t m_Hash = 0xCBF29CE484222325ull;
};

struct TraceResult {
    uint64_t hash = 0;
    int64_t ticks = 0;
    int32_t objects = 0;
    int32_t randomIndex = 0;
    std::string Text() const
    {
        char text[128];
        std::snprintf(text, sizeof text, "hash %016" PRIx64 " ticks %" PRId64 " objects %d random %d\n", hash, ticks,
                      objects, randomIndex);
        return text;
    }
};

class HeadlessGame {
public:
    HeadlessGame()
    {
        int32_t cell = 0;
        const auto place = [&](GUID guid, int32_t list) {
            const int32_t c = cell++;
            return world.Create(guid, list, 2 + (c * 7) % 60, 2 + (c * 3) % 60);
        };
        for (int32_t p = 0; p < kGamePlayers; ++p) {
            for (int32_t i = 0; i < kUnitsPerType; ++i) {
                place(GUID_SOLDIER, p);
                place(GUID_WORKER, p);
            }
            for (int32_t i = 0; i < kHousesPerPlayer; ++i)
                place(GUID_HOUSE, p);
        }
        for (int32_t i = 0; i < kTrees; ++i)
            place(GUID_TREE, HANDLE_LIST_TREES);
        for (int32_t i = 0; i < kGoldList; ++i)
            place(GUID_GOLD, HANDLE_LIST_RESOURCES);
        hm().Tick().SetTickTrace([this](HID hid, int32_t property) {
            m_Hash.Add(m_Step);
            m_Hash.Add(hid);
            m_Hash.Add(property);
            ++m_Ticks;
        });
        engine().SetClock([this] { return m_Now; });
        engine().InitTimeCounters();
    }
    CGameEngine& engine() { return world.engine; }
    CHandleManager& hm() { return world.hm(); }
    int32_t Count() { return hm().Registry().GetCount(-1); }

    TraceResult Run(int32_t steps)
    {
        for (m_Step = 1; m_Step <= steps; ++m_Step) {
            m_Now += GAME_STEP_MS;
            engine().Tick();
            Direct();
        }
        TraceResult result;
        for (int32_t list = 0; list < HANDLE_LIST_COUNT; ++list)
            for (int32_t slot = 0; slot < hm().Registry().GetCapacity(list); ++slot)
                if (CHandle* h = hm().Registry().InSlot(list, slot)) {
                    m_Hash.Add(h->GetHID());
                    m_Hash.Add(HandleProbe(*h).m_FireStatus);
                    m_Hash.Add(h->GetValues().GetCurrent(VALUE_HITPOINTS));
                }
        result.hash = m_Hash.Value();
        result.ticks = m_Ticks;
        result.objects = Count();
        result.randomIndex = engine().GetRandomIndex();
        return result;
    }

private:
    // One of the players' objects, by a random slot; null when the slot is free.
    CHandle* Pick(int32_t r) { return hm().Registry().InSlot(r % kGamePlayers, (r / kGamePlayers) % kSlotsPerPlayer); }

    void Direct()
    {
        if (m_Step % 7 == 0) {
            const int32_t r = engine().NextRandom();
            if (CHandle* h = Pick(r))
                Act(*h, engine().NextRandom());
        }
        if (m_Step % 13 == 0) {
            const int32_t r = engine().NextRandom();
            world.Create(r % 2 ? GUID_SOLDIER : GUID_WORKER, r % kGamePlayers, r % 60 + 2, (r / 60) % 60 + 2);
        }
        if (m_Step % 50 == 0) {
            // The worn out die.
            for (int32_t list = 0; list < kGamePlayers; ++list)
                for (int32_t slot = 0; slot < kSlotsPerPlayer; ++slot)
                    if (CHandle* h = hm().Registry().InSlot(list, slot))
                        if (h->GetValues().GetCurrent(VALUE_HITPOINTS) <= 0)
                            hm().KillHandle(h->GetHID());
        }
    }

    void Act(CHandle& h, int32_t r)
    {
        const CIntList& enabled = h.GetEnabledProperties();
        switch (r % 6) {
        case 0:
            hm().KillHandle(h.GetHID());
            break;
        case 1:
            hm().ChangeHandleList(h.GetHID(), (h.GetHandleList() + 1 + r % 3) % kGamePlayers);
            break;
        case 2:
            // Switches the last enabled behaviour off, or the walking one back on.
            if (!enabled.IsEmpty() && r % 2)
                h.RequestPropertyEnable(*std::prev(enabled.end()), false);
            else
                h.RequestPropertyEnable(PROPERTY_WALKING, true);
            break;
        case 3:
            h.SetFireStatus(60 + r % 40);
            break;
        case 4:
            if (!enabled.IsEmpty())
                if (CProperty* p = h.GetProperty(*enabled.begin()))
                    p->AddTimer(100 + r % 1000, CMessageBlock(PMSG_HANDLE_ADDHITPOINTSPERCENT, {-(1 + r % 10)}), r % 3 == 0,
                                kTimerGroup);
            break;
        default:
            HandleProbe(h).m_SpecialTimeCounter = 100 * (r % 8);
            break;
        }
    }

    ObjectTestWorld world;
    TraceHash m_Hash;
    int64_t m_Ticks = 0;
    int32_t m_Step = 0;
    int32_t m_Now = 1000;
};

std::string ReadGolden()
{
    std::ifstream in(std::string(KORVANTH_TEST_DATA) + kGoldenFile);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

KORVANTH_LONG_TEST(HeadlessGame, TraceIsTheSameInEveryRunAndBuild);
TEST(HeadlessGame, TraceIsTheSameInEveryRunAndBuild)
{
    HeadlessGame first;
    const int32_t start = first.Count();
    ASSERT_GE(start, 250);
    const TraceResult a = first.Run(kSteps);
    HeadlessGame second;
    const TraceResult b = second.Run(kSteps);
    EXPECT_EQ(a.Text(), b.Text());
    // The game did happen: objects ticked every cycle, the director and the fires drew numbers.
    EXPECT_GT(a.ticks, static_cast<int64_t>(start) * kSteps / 2);
    EXPECT_NE(a.objects, start);
    EXPECT_EQ(first.engine().GetTimeElapsed(), kSteps * GAME_STEP_MS);
    EXPECT_EQ(first.hm().Tick().GetGameTickCounter(), kSteps / 2);
    // Written by a GCC build, compared by every other build; a change of the simulation that
    // changes the trace on purpose writes the new line into the file.
    EXPECT_EQ(a.Text(), ReadGolden()) << "computed: " << a.Text();
}

} // namespace
