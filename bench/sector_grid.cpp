// Sector-grid queries over a 256 x 256 map at 1,000 and 10,000 objects: nearest match, all
// matches within 12 cells, and a 24 x 24 cell rectangle.
#include "objects/Handle.h"
#include "objects/MatchRule.h"
#include "objects/PropertyIds.h"
#include "world/SectorGrid.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {
constexpr int32_t kMapSize = 256;

class Lcg {
public:
    int32_t Next()
    {
        // The state wraps modulo 2^32. The result takes bits 16 to 30, because the low bits of
        // such a generator repeat after short periods.
        m_State = m_State * 214013u + 2531011u;
        return static_cast<int32_t>((m_State >> 16) & 0x7FFF);
    }
    // Joins two 15-bit draws into one 30-bit number, since a single draw ends at 32767 and a map
    // coordinate runs up to 256 * 4096 = 1048576. n must be positive.
    int32_t Below(int32_t n) { return static_cast<int32_t>(((static_cast<uint32_t>(Next()) << 15) | Next()) % n); }

private:
    // The fixed seed gives each Field of the same size the same objects and the same sequence of
    // query points.
    uint32_t m_State = 12345;
};

struct Field {
    explicit Field(int32_t count)
    {
        grid.Init(kMapSize, kMapSize, nullptr, nullptr);
        for (int32_t i = 0; i < count; ++i) {
            const int32_t list = random.Below(HANDLE_LIST_NEUTRAL + 1);
            auto h = std::make_unique<CHandle>(nullptr, MakeHID(i + 1, list, 1));
            h->StorePos(CPoint3D(CPoint2D(random.Below(kMapSize * 4096), random.Below(kMapSize * 4096)), 0));
            // The cell comes from the position just stored, so StorePos has to run first.
            h->SetRasterPos({FixedToInt(h->GetPos().m_x), FixedToInt(h->GetPos().m_z)});
            // Types run from 5101 to 5104 and the rule asks for 5103, so about a quarter of the
            // objects have the wanted type.
            h->SetTypeGUID(5101 + random.Below(4));
            grid.AddHandle(h.get());
            handles.push_back(std::move(h));
        }
        rule.m_Mode = MM_CHECKGUID | MM_ANDALL;
        rule.m_Mode2 = MM2_NOHITPOINTS;
        rule.m_MatchGUID = 5103;
    }
    ~Field()
    {
        // Runs before the members are destroyed, so each handle leaves the grid while it still
        // exists.
        for (auto& h : handles)
            grid.RemoveHandle(h.get());
    }
    CPoint2D Centre() { return CPoint2D(random.Below(kMapSize * 4096), random.Below(kMapSize * 4096)); }

    Lcg random;
    CSectorGrid grid;
    std::vector<std::unique_ptr<CHandle>> handles;
    MatchRule rule;
};

void BM_FindNearest(benchmark::State& state)
{
    Field field(static_cast<int32_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(field.grid.FindNearest(field.Centre(), field.rule, -1, 0, -1));
}

void BM_CollectInRange(benchmark::State& state)
{
    Field field(static_cast<int32_t>(state.range(0)));
    HandlePtrList found;
    for (auto _ : state) {
        found.clear();
        // The radius is fixed point with 4096 to a cell: 12 * 4096 = 49152.
        field.grid.CollectInRange(found, field.Centre(), field.rule, 12 * 4096, 0, false);
        benchmark::DoNotOptimize(found.data());
    }
}

void BM_CollectInRect(benchmark::State& state)
{
    Field field(static_cast<int32_t>(state.range(0)));
    HandlePtrList found;
    for (auto _ : state) {
        found.clear();
        // Corners run from 0 to 231, so the far edge reaches at most 231 + 23 = 254 and stays on
        // the map.
        const int32_t x = field.random.Below(kMapSize - 24), z = field.random.Below(kMapSize - 24);
        field.grid.CollectInRect(CellRect{x, z, x + 23, z + 23}, found, field.rule, 0);
        benchmark::DoNotOptimize(found.data());
    }
}
} // namespace

BENCHMARK(BM_FindNearest)->Arg(1000)->Arg(10000);
BENCHMARK(BM_CollectInRange)->Arg(1000)->Arg(10000);
BENCHMARK(BM_CollectInRect)->Arg(1000)->Arg(10000);
