// CGameEngine: the developer displays the console switches — the level scripts' state and the
// named areas — as text the HUD draws. They belong to one machine and are never saved.
#include "game/GameEngine.h"
#include "objects/CommandRecorder.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerTick.h"
#include "path/PathPlanner.h"
#include "script/TriggerEngine.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// Layout in screen pixels. An engine's first line starts at y 40 with scroll offset 0, its file
// name stands at x 0, and the three columns stand at fixed x positions to the right of it.
constexpr int32_t kOverlayTop = 40;
constexpr int32_t kEngineGap = 15;
constexpr int32_t kSwitchColumn = 300;
constexpr int32_t kTimerColumn = 450;
constexpr int32_t kVariableColumn = 600;
// The offset runs 0, 20, 40 up to 200; the next step would make 220, which is past the maximum and
// becomes 0.
constexpr int32_t kOffsetStep = 20;
constexpr int32_t kOffsetMax = 200;

// One column: its heading, then a "%10s=%d" line per entry; returns the y below its last line.
int32_t AddColumn(std::vector<CGameEngine::DebugTextLine>& lines, const char* heading,
                  const std::map<std::string, int32_t>& values, int32_t x, int32_t y, int32_t lineHeight)
{
    // The heading takes the row at y itself, so a column without entries is still one line high.
    lines.push_back({heading, x, y});
    y += lineHeight;
    for (const auto& [name, value] : values) {
        char text[160];
        // Names shorter than ten characters are padded on the left so that the equals signs line
        // up. A longer name is kept, and snprintf cuts the whole line at 159 characters.
        std::snprintf(text, sizeof text, "%10s=%d", name.c_str(), value);
        lines.push_back({text, x, y});
        y += lineHeight;
    }
    return y;
}

}  // namespace

// The chosen id is also the on/off state: 0 means hidden. Turning the display on takes the first
// map entry that holds an engine; with none, the id stays 0 and nothing is shown.
void CGameEngineDebugDisplays::ToggleTriggerEngineDisplay()
{
    if (m_TriggerDisplayEngineID != 0) {
        m_TriggerDisplayEngineID = 0;
        return;
    }
    for (const auto& [id, engine] : Game().GetTriggerEngineMap())
        if (engine) {
            m_TriggerDisplayEngineID = id;
            return;
        }
}

void CGameEngineDebugDisplays::ChangeTriggerOffset()
{
    // The offset is kept while the overlay is hidden and applies again when it is next shown.
    m_TriggerDisplayOffset += kOffsetStep;
    if (m_TriggerDisplayOffset > kOffsetMax)
        m_TriggerDisplayOffset = 0;
}

std::vector<CGameEngine::DebugTextLine> CGameEngineDebugDisplays::DumpScriptState(int32_t lineHeight) const
{
    // The chosen id only decides whether there is an overlay. Once it is valid, the engines of the
    // whole map are listed, not just the chosen one.
    std::vector<DebugTextLine> lines;
    if (m_TriggerDisplayEngineID == 0)
        return lines;
    // An engine ended since it was chosen takes the overlay down with it.
    if (!Game().m_TriggerEngineMap.count(m_TriggerDisplayEngineID))
        return lines;
    // Borrowed pointers, used only within this call. The dialogue script's engine lives outside
    // the map and therefore comes last.
    std::vector<CTriggerEngine*> engines;
    for (const auto& [id, engine] : Game().m_TriggerEngineMap)
        if (engine)
            engines.push_back(engine.get());
    if (Game().m_DialogTriggerEngine)
        engines.push_back(Game().m_DialogTriggerEngine.get());
    // The offset scrolls the whole overlay up, for scripts with more lines than the screen.
    int32_t y = kOverlayTop - m_TriggerDisplayOffset;
    for (CTriggerEngine* engine : engines) {
        lines.push_back({engine->GetFileName(), 0, y});
        // The three columns start at the same y and the longest one sets where the next engine
        // begins. With a line height of 12, y 40 and three switches as the longest column, the
        // bottom is 40 + 12 + 36 = 88 and the next engine starts at 103.
        const int32_t bottom = std::max({AddColumn(lines, "Schalter:", engine->GetSwitches(), kSwitchColumn, y, lineHeight),
                                         AddColumn(lines, "ActionTimer:", engine->GetActionTimers(), kTimerColumn, y, lineHeight),
                                         AddColumn(lines, "Variablen:", engine->GetVariables(), kVariableColumn, y, lineHeight)});
        y = bottom + kEngineGap;
    }
    return lines;
}

void CGameEngineDebugDisplays::SetRenderAreas(int32_t mode)
{
    // Modes other than 0, 1 and -1 leave the switch as it is.
    if (mode == 0 || mode == 1)
        m_IsRenderAreas = mode == 1;
    else if (mode == -1)
        m_IsRenderAreas = !m_IsRenderAreas;
}

std::vector<CGameEngine::AreaLabel> CGameEngineDebugDisplays::GetAreaLabels() const
{
    std::vector<AreaLabel> labels;
    if (!m_IsRenderAreas || !Game().GetHandleManager())
        return labels;
    // Areas and heights are in cells; the tile size of each axis turns them into world units.
    const float cellX = float(Game().GetHandleManager()->GetTileSize(0));
    const float cellY = float(Game().GetHandleManager()->GetTileSize(1));
    const float cellZ = float(Game().GetHandleManager()->GetTileSize(2));
    for (const auto& [name, area] : Game().GetAreas()) {
        CPoint3D centre;
        // The edges are added and turned to fixed point before halving, which keeps half cells:
        // edges 3 and 6 give 4.5, not 4.
        centre.m_x = IntToFixed(area.left + area.right) / 2;
        centre.m_z = IntToFixed(area.top + area.bottom) / 2;
        // The height is looked up at the centre, so x and z must be set first.
        const Fixed ground = Game().GetTerrainHeightAt(centre);
        labels.push_back({name, Vector3(FixedToFloat(centre.m_x) * cellX, FixedToFloat(ground) * cellY,
                                        FixedToFloat(centre.m_z) * cellZ)});
    }
    return labels;
}

void CGameEngineKIServices::SetShowRaster(int32_t mode)
{
    // An unknown mode keeps the current display. Mode 1 shows the paths with raster mode 1, mode 2
    // with raster mode 0; mode 0 hides them and puts the raster mode back to 1.
    if (mode < 0 || mode > 2)
        return;
    m_IsRenderPath = mode != 0;
    m_RasterMode = mode == 2 ? 0 : 1;
}

int32_t CGameEngineKIServices::GetPathRegion(int32_t plane, int32_t x, int32_t z) const
{
    if (!Game().GetPathPlanner())
        return 0;
    // The planner answers blocked for a plane or cell it does not have.
    const uint16_t region = Game().GetPathPlanner()->GetRegionId(plane, x, z);
    // Blocked cells, unknown cells and a game without a planner all come out as 0, so callers
    // cannot tell them apart.
    return region == PATH_CELL_BLOCKED ? 0 : int32_t(region);
}

bool CGameEngineKIServices::IsMarkedCell(int32_t x, int32_t z) const
{
    return std::find(m_MarkedCells.begin(), m_MarkedCells.end(), std::pair<int32_t, int32_t>(x, z)) != m_MarkedCells.end();
}

void CGameEngineKIServices::SetControlOtherUnits(bool on)
{
    m_IsControlOtherUnits = on;
    CHandleManager* handles = Game().GetHandleManager();
    // While a recording runs, the switch is written to it with the current record stamp, even when
    // the value did not change.
    if (handles && handles->GetRecorder().IsRecording())
        handles->GetRecorder().RecordControlOtherUnits(on, handles->Tick().GetRecordStamp());
}
