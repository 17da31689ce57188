/*
 * Collects the milliseconds of a frame's parts in a ring of rows and draws the rows as stacked
 * columns with a legend. During a frame Mark, Transfer and MarkLoadStep fill the current row;
 * CloseRow then reshapes it for the chosen mode, notes which slots are visible and moves on to the
 * next row. Draw takes the legend from the row closed last, while older columns keep the scaling
 * they were closed with.
 */
#include "app/Profiler.h"

#include <algorithm>
#include <vector>

#include "core/ProfileMarks.h"
#include "engine/device/RenderDevice.h"
#include "gui/FontResource.h"

namespace {

struct SlotInfo {
    const char* name;
    uint32_t colour;
};

// The index is the slot number, so the order must match the Slot enum. A table shorter than
// SLOT_COUNT would still compile and leave null names at its end.
constexpr SlotInfo kSlots[CProfiler::SLOT_COUNT] = {
    {"0: System+NetTick", 0xFFFFFFFF},
    {"1: GUITick", 0xFFFF0000},
    {"2: GameTick", 0xFF00FF00},
    {"3: KI", 0xFFFF00FF},
    {"4: FrameTick", 0xFF808080},
    {"5: Terrain", 0xFFFF8000},
    {"6: RenderHandles", 0xFF0000FF},
    {"7: Render(GUI)", 0xFF00FFFF},
    {"8: Render(Main+Cons)", 0xFF880000},
    {"9: Laden", 0xFFFFFF00},
    {"10: PtToPt", 0xFF880000},
    {"11: PathPlanner", 0xFFFFFF00},
    {"12: BStar", 0xFF00FFFF},
    {"13: FogTime", 0xFF0000FF},
    {"14: FogTimeTransfer", 0xFF3333FF},
    {"15: AttackingSearchTime", 0xFFFF00FF},
    {"16: RenderParticle", 0xFF880000},
    {"17: Selection", 0xFF0000FF},
    {"18: Render+Selection2", 0xFFFF00FF},
    {"19: ParticlePreWater", 0xFFFFFF00},
    {"20: Water", 0xFF00FFFF},
    {"21: ParticleAfterWater", 0xFFFFFFFF},
    {"22: RenderSelection+Cinemascope", 0xFF808080},
    {"23: Fog+Wetter", 0xFF000000},
    {"24: Schatten", 0xFF00FF00},
    {"25: Schatten-PreRender", 0xFF20FF20},
    {"26: DoDiscoveredHandleList", 0xFFA0A0A0},
    {"27: AnimMeshUpdateTime", 0xFF8C8CFF},
    {"28: AnimMeshRenderTime", 0xFF9600C8},
    {"29: Vor Flip", 0xFFFFAAFF},
    {"30: Dauer des Wait f\xFCr Flip", 0xFFFF0000},
    {"31: Laden der Meshes", 0xFF0000FF},
    {"32: Laden der Animationen", 0xFF00FF00},
};

constexpr float kGraphBase = 400.0f;
// Pixels per 1.0 of a scaled value: a share of 0.25 is 50 pixels high, and 10 ms in an even mode
// become 0.1 and so 20 pixels.
constexpr float kGraphScale = 200.0f;
constexpr uint32_t kFrameLineColour = 0xC8FFFFFF;
// Vertices a draw call takes at once: one batch stays well inside the device's scratch buffer.
constexpr size_t kLineBatch = 4096;

bool InMode34Shown(int slot)
{
    return slot == 2 || (slot >= 10 && slot <= 15);
}

void FlushLines(CRenderDevice& device, std::vector<ScreenVertex>& lines)
{
    // A column can add up to 66 vertices to 4094 waiting ones; those 4160 go out as 4096 and 64.
    // The batch size is even, so no line is split between two calls.
    for (size_t first = 0; first < lines.size(); first += kLineBatch) {
        const size_t count = std::min(kLineBatch, lines.size() - first) & ~size_t(1);
        device.DrawScreenLineList(lines.data() + first, uint32_t(count));
    }
    lines.clear();
}

void AddLine(std::vector<ScreenVertex>& lines, float x0, float y0, float x1, float y1, uint32_t colour)
{
    lines.push_back({x0, y0, 0.0f, 1.0f, colour, 0, 0.0f, 0.0f});
    lines.push_back({x1, y1, 0.0f, 1.0f, colour, 0, 0.0f, 0.0f});
}

}  // namespace

const char* CProfiler::SlotName(int slot)
{
    return slot >= 0 && slot < SLOT_COUNT ? kSlots[slot].name : "";
}

uint32_t CProfiler::SlotColour(int slot)
{
    return slot >= 0 && slot < SLOT_COUNT ? kSlots[slot].colour : 0;
}

CProfiler::~CProfiler()
{
    // The sink holds a bare pointer to this object, which must not outlive it. Asking first leaves
    // a sink that belongs to another profiler in place.
    if (HasProfileMarkSink(this))
        SetProfileMarkSink(nullptr, nullptr);
}

void CProfiler::ReceiveGameMarks()
{
    SetProfileMarkSink([](void* profiler, int slot) { static_cast<CProfiler*>(profiler)->Mark(slot); }, this);
}

// Assigns rather than adds: a second mark of a slot in one frame replaces the first. An
// out-of-range slot stores nothing but still restarts the stopwatch, so its interval is not
// charged to the next mark.
void CProfiler::Mark(int slot, float value)
{
    m_Stopwatch.Stop();
    if (slot >= 0 && slot < SLOT_COUNT)
        m_Rows[size_t(m_CurRow)][size_t(slot)] = value == HIDDEN ? float(m_Stopwatch.GetLastMs()) : value;
    m_Stopwatch.Start();
}

void CProfiler::Transfer(int from, int to, float amount)
{
    if (from < 0 || from >= SLOT_COUNT || to < 0 || to >= SLOT_COUNT)
        return;
    auto& row = m_Rows[size_t(m_CurRow)];
    // Capped by what the source holds, so the row's sum is kept: 5 ms with an amount of 8 leaves 0
    // and moves 5.
    const float moved = std::min(row[size_t(from)], amount);
    row[size_t(from)] -= moved;
    row[size_t(to)] += moved;
}

void CProfiler::MarkLoadStep(float modelMs, float animationMs, float stepMs)
{
    // Must come first, because it overwrites slot 9 and the transfers take their parts out of the
    // new value: a step of 30 ms with 12 for models and 8 for animations leaves 10.
    Mark(SLOT_LOADING, stepMs);
    Transfer(SLOT_LOADING, SLOT_LOAD_MESHES, modelMs);
    Transfer(SLOT_LOADING, SLOT_LOAD_ANIMATIONS, animationMs);
}

void CProfiler::CloseRow(int mode, const GameTimes* gameTimes)
{
    auto& row = m_Rows[size_t(m_CurRow)];
    float frameMs = 0;
    for (float value : row)
        frameMs += std::max(value, 0.0f);
    m_LastFrameMs = frameMs;
    if (gameTimes)
        m_BStarTime += gameTimes->pathSearch;

    // Slots 16 to 25, 27 and 28 are folded into slot 6 and then hidden together with 10 to 15.
    // Slot 26 stays on its own.
    if (mode < 3) {
        for (int slot = 16; slot <= 28; ++slot)
            if (slot <= 25 || slot >= 27)
                row[SLOT_RENDER_HANDLES] += row[size_t(slot)];
        for (int slot = 10; slot <= 28; ++slot)
            if (slot <= 25 || slot >= 27)
                row[size_t(slot)] = HIDDEN;
    } else if (mode <= 4) {
        // Each transfer is capped by what its source still holds, so the order decides who goes
        // short. They must run before the hiding below, which overwrites slot 8, the source of the
        // path searches' time.
        if (gameTimes) {
            Transfer(SLOT_GAMETICK, SLOT_PTTOPT, gameTimes->ptToPt);
            Transfer(SLOT_GAMETICK, SLOT_PATHPLANNER, gameTimes->pathPlanner);
            Transfer(SLOT_GAMETICK, SLOT_FOG, gameTimes->fog);
            Transfer(SLOT_GAMETICK, SLOT_FOG_TRANSFER, gameTimes->fogTransfer);
            Transfer(SLOT_GAMETICK, SLOT_ATTACK_SEARCH, gameTimes->attackSearch);
            Transfer(SLOT_RENDER_MAIN, SLOT_BSTAR, gameTimes->pathSearch);
            Transfer(SLOT_GAMETICK, SLOT_PATHPLANNER, gameTimes->planeRebuild);
        }
        for (int slot = 0; slot < SLOT_COUNT; ++slot)
            if (!InMode34Shown(slot))
                row[size_t(slot)] = HIDDEN;
    } else {
        for (int slot = 0; slot < SLOT_COUNT; ++slot)
            if (slot <= 15 || slot == 26 || slot == 31 || slot == 32)
                row[size_t(slot)] = HIDDEN;
    }

    float sum = 0;
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        m_SlotVisible[size_t(slot)] = row[size_t(slot)] != HIDDEN;
        if (m_SlotVisible[size_t(slot)])
            sum += row[size_t(slot)];
    }
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        if (!m_SlotVisible[size_t(slot)])
            continue;
        // Odd modes turn the row into shares of the visible sum, even modes count 100 ms as 1.0.
        // Hidden slots are skipped, because scaling would change the -1 that marks them.
        if (mode % 2 != 0) {
            if (sum > 0)
                row[size_t(slot)] /= sum;
        } else {
            row[size_t(slot)] *= 0.01f;
        }
    }
    m_CurRow = (m_CurRow + 1) % ROW_COUNT;
    m_Rows[size_t(m_CurRow)].fill(0.0f);
}

void CProfiler::Draw(CRenderDevice& device, CFontResource* font, int refreshRate) const
{
    IGfxDevice* d = device.GetD3DDevice();
    if (!d)
        return;
    device.ApplyStateBlock("3dicons-linear");
    // The pass sets no texture itself, so one left bound would be multiplied into the lines.
    d->SetTexture(0, nullptr);
    std::vector<ScreenVertex> lines;
    lines.reserve(kLineBatch);
    for (int column = 0; column < ROW_COUNT; ++column) {
        // Oldest first: the row after the one being filled.
        const auto& row = m_Rows[size_t((m_CurRow + 1 + column) % ROW_COUNT)];
        float y = kGraphBase;
        for (int slot = 0; slot < SLOT_COUNT; ++slot) {
            const float value = row[size_t(slot)];
            if (value == HIDDEN || value <= 0.0f)
                continue;
            const float top = y - value * kGraphScale;
            AddLine(lines, float(column), y, float(column), top, kSlots[slot].colour);
            y = top;
        }
        if (lines.size() >= kLineBatch)
            FlushLines(device, lines);
    }
    if (refreshRate > 0) {
        // One refresh lasts 1000 / rate ms, at the even modes' 2 pixels per ms: at 100 Hz the
        // lines stand 20 pixels apart, from y 400 up to 20.
        const float step = 2000.0f / float(refreshRate);
        const int marks = int(kGraphBase / step);
        for (int m = 0; m < marks; ++m) {
            const float y = kGraphBase - float(m) * step;
            AddLine(lines, 0.0f, y, float(ROW_COUNT), y, kFrameLineColour);
        }
    }
    FlushLines(device, lines);
    if (!font)
        return;
    int y = 10;
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        if (!m_SlotVisible[size_t(slot)])
            continue;
        // The black copy, one pixel left and down, is a shadow and has to be drawn before the
        // coloured text.
        font->DrawText(9, y + 1, kSlots[slot].name, 0xFF000000);
        font->DrawText(10, y, kSlots[slot].name, kSlots[slot].colour);
        y += font->GetTextExtent(kSlots[slot].name).y;
    }
}
