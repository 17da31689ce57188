// CHandleManager: the drawing passes of the game objects, their markers, the screen-point
// pick and the fog display the renderers read.
#include <algorithm>
#include <cstdio>
#include <iterator>

#include "core/Clock.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/TextureCache.h"
#include "engine/device/TextureEntry.h"
#include "engine/maths/Matrix4.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "objects/TargetDefinitions.h"
#include "render/handles/HandleDrawing.h"
#include "render/handles/RenderContext.h"
#include "world/ByteGrid.h"
#include "world/DiscoveredHandle.h"
#include "world/FogMap.h"

namespace {

constexpr uint32_t kMainPassBits = RENDERPASS_MAIN | RENDERPASS_TOWERS;
constexpr uint32_t kPointerMarkerBits = RENDERPASS_SELECTION | RENDERPASS_WALL_DECAL;
constexpr int32_t kBlinkPeriodMs = 300;
constexpr const char* kShowHandleInfoKey = "KD_SHOWHANDLEINFO";

// Fog display values of a cell.
constexpr uint16_t FOGDISPLAY_VISIBLE = 255;
constexpr uint16_t FOGDISPLAY_DISCOVERED = 128;
constexpr uint16_t FOGDISPLAY_UNKNOWN = 0;

// Fog debug modes of the console: argument -> m_FogShowMode.
constexpr int32_t kFogShowModes[] = {7, 0, 1};
constexpr int32_t kFogShowModeOther = 3;

// Cinema scenes of the level script show no icons over the objects and no hovered object.
bool InCinemaScope(const CGameEngine* game)
{
    return game && game->IsCinemaScope();
}

bool IsFixedBuilding(const CHandle& handle)
{
    return handle.HasProperty(PROPERTY_BUILDING, true) || handle.HasProperty(PROPERTY_PATTERN, true) ||
           handle.HasProperty(PROPERTY_TOWER, true);
}

}  // namespace

void CHandleManager::SetRenderContext(CRenderContext* context)
{
    m_RenderContext = context;
    m_VisualServices = context;
    CRenderDevice* device = context ? context->GetDevice() : nullptr;
    if (device && !device->GetD3DDevice())
        device = nullptr;
    if (device != m_IconDevice) {
        ReleaseIcons();
        LoadIcons(device);
        // The objects hold the bar of the device they were set up with.
        for (const HandleList& list : m_Lists)
            for (const std::unique_ptr<CHandle>& handle : list.handles)
                if (handle)
                    handle->m_HealthBarTexture = m_HealthBarTexture;
    }
}

void CHandleManager::LoadIcons(CRenderDevice* device)
{
    m_IconDevice = device;
    if (!device)
        return;
    CTextureCache& cache = device->GetTextureCache();
    char name[64];
    for (int32_t i = 0; i < int32_t(std::size(m_RankIcons)); ++i) {
        std::snprintf(name, sizeof(name), "data/icons/erfahrung%02d.tga", i + 1);
        m_RankIcons[i] = cache.GetTexture(name, false, 1, 0);
    }
    for (int32_t i = 0; i < int32_t(std::size(m_DigitIcons)); ++i) {
        std::snprintf(name, sizeof(name), "data/icons/zahl_%d.tga", i);
        m_DigitIcons[i] = cache.GetTexture(name, false, 1, 0);
    }
    // Game names: "\xF6" is the archive's and the cache's ö.
    static const char* const kBondSlaveIconFiles[] = {
        "data/icons/leib_stop.tga",   "data/icons/leib_holz.tga",        "data/icons/leib_stein.tga",
        "data/icons/leib_erz.tga",    "data/icons/leib_stop.tga",        "data/icons/leib_l\xF6schen.tga",
        "data/icons/leib_reparieren.tga", "data/icons/leib_bauen.tga",   "data/icons/leib_pech.tga",
    };
    static_assert(std::size(kBondSlaveIconFiles) == sizeof(m_BondSlaveIcons) / sizeof(m_BondSlaveIcons[0]));
    for (size_t i = 0; i < std::size(m_BondSlaveIcons); ++i)
        m_BondSlaveIcons[i] = cache.GetTexture(kBondSlaveIconFiles[i], false, 1, 0);
    m_HealthBarTexture = cache.GetTexture("data/textures/selektion/balken.bmp", false, 1, 0);
}

void CHandleManager::ReleaseIcons()
{
    // One reference per load: the stop icon goes back twice.
    auto release = [this](TextureEntry*& icon) {
        if (icon && m_IconDevice)
            m_IconDevice->GetTextureCache().ReleaseTexture(icon);
        icon = nullptr;
    };
    std::for_each(std::begin(m_RankIcons), std::end(m_RankIcons), release);
    std::for_each(std::begin(m_DigitIcons), std::end(m_DigitIcons), release);
    std::for_each(std::begin(m_BondSlaveIcons), std::end(m_BondSlaveIcons), release);
    release(m_HealthBarTexture);
    m_IconDevice = nullptr;
}

TextureEntry* CHandleManager::GetRankIcon(int32_t rank) const
{
    return rank >= 1 && rank <= int32_t(std::size(m_RankIcons)) ? m_RankIcons[rank - 1] : nullptr;
}

TextureEntry* CHandleManager::GetDigitIcon(int32_t digit) const
{
    return digit >= 0 && digit < int32_t(std::size(m_DigitIcons)) ? m_DigitIcons[digit] : nullptr;
}

TextureEntry* CHandleManager::GetBondSlaveIcon(int32_t task) const
{
    return task >= 0 && task < int32_t(std::size(m_BondSlaveIcons)) ? m_BondSlaveIcons[task] : nullptr;
}

void CHandleManager::RefreshRenderLists()
{
    for (CHandle* handle : m_DynamicRenderList)
        DrawHandle(*handle, RENDERPASS_FRAME_UPDATE);
    for (CHandle* handle : m_StaticRenderList)
        DrawHandle(*handle, RENDERPASS_FRAME_UPDATE);
}

void CHandleManager::RefreshRenderedHandles()
{
    RefreshRenderLists();
    for (CDiscoveredHandle* snapshot : m_HiddenNow)
        if (snapshot->IsShown())
            snapshot->RefreshPlacement();
}

void CHandleManager::RenderHandles(uint32_t flags)
{
    if (!m_ListsAllocated)
        return;
    // TODO: the height-map debug view (0x800) and the wall tool's pattern previews come with
    // the castle planner.
    if (m_FogShowMode == 0)
        for (CDiscoveredHandle* snapshot : m_HiddenNow)
            snapshot->Draw(flags);
    for (CHandle* handle : m_StaticRenderList)
        DrawHandle(*handle, flags);
    if (m_StatusDisplayMode != 0 && (flags & kMainPassBits)) {
        for (CHandle* handle : m_TempRunningRenderList)
            DrawHandle(*handle, flags);
        // Hidden parts as a silhouette first, then the unit itself in plain grey.
        for (CHandle* handle : m_OccludedWalkerList)
            DrawHandle(*handle, flags | RENDERPASS_OCCLUDED);
        for (CHandle* handle : m_OccludedWalkerList)
            DrawHandle(*handle, flags | RENDERPASS_GREY);
        for (CHandle* handle : m_PlainWalkerList)
            DrawHandle(*handle, flags);
    } else {
        for (CHandle* handle : m_DynamicRenderList)
            DrawHandle(*handle, flags);
    }
    if (!(flags & RENDERPASS_MAIN))
        return;
    const std::vector<CHandle*>& selected = m_Selection.GetSelected();
    if (selected.size() == 1 && selected.front()->GetHandleList() == m_LocalPlayer) {
        CMessageBlock msg(PMSG_BUILDING_DRAWMEETINGFLAG, {});
        selected.front()->SendMessage(msg);
    }
    if (!InCinemaScope(m_GameEngine)) {
        IGameFrontEnd* frontEnd = m_GameEngine ? m_GameEngine->GetFrontEnd() : nullptr;
        const bool showInfo = frontEnd && frontEnd->IsKeyHeld(kShowHandleInfoKey);
        for (CHandle* handle : m_DynamicRenderList) {
            DrawRankIcon(*handle);
            if (showInfo)
                DrawOverheadDisplay(*handle);
        }
        for (CHandle* handle : m_StaticRenderList)
            DrawRankIcon(*handle);
    }
    if (CRenderDevice* device = m_RenderContext ? m_RenderContext->GetDevice() : nullptr)
        device->ApplyStateBlock("Pattern");
}

void CHandleManager::DrawHandleMarkers(uint32_t flags)
{
    if (!(flags & (RENDERPASS_STATUS_MARKER | kPointerMarkerBits)))
        return;
    const std::vector<HID>& blinking = m_Selection.GetBlinkList();
    for (HID hid : blinking)
        if (CHandle* handle = GetHandle(hid, false))
            if ((handle->m_BlinkTime / kBlinkPeriodMs) % 2 == 1)
                DrawHandleMarker(*handle, flags);
    for (CHandle* handle : m_Selection.GetSelected())
        if (std::find(blinking.begin(), blinking.end(), handle->GetHID()) == blinking.end())
            DrawHandleMarker(*handle, flags);
    if (CHandle* highlighted = m_Selection.GetHighlightedHandle())
        DrawHandleMarker(*highlighted, flags & ~uint32_t(RENDERPASS_STATUS_MARKER));
    // A cinema scene shows no hovered object.
    if (InCinemaScope(m_GameEngine))
        return;
    // TODO: the in-game GUI's hover report (message 41) comes with the HUD.
    if ((flags & kPointerMarkerBits) && m_PointerOverWorld)
        if (CHandle* hovered = PickHandleAt(m_PointerX, m_PointerY, false))
            if (hovered->IsSelectable() && !hovered->HasStatus(STATUS_DIED | STATUS_QUARTERED) &&
                !IsFixedBuilding(*hovered) && !hovered->HasProperty(PROPERTY_NATUR, true))
                DrawHandleMarker(*hovered, flags & kPointerMarkerBits);
    if ((flags & RENDERPASS_STATUS_MARKER) && m_PointerOverWorld)
        if (CHandle* hovered = PickHandleAt(m_PointerX, m_PointerY, false))
            if (hovered->IsSelectable() && !hovered->HasStatus(STATUS_DIED | STATUS_QUARTERED) &&
                !hovered->HasProperty(PROPERTY_NATUR, true))
                DrawOverheadDisplay(*hovered);
}

CHandle* CHandleManager::PickHandleAt(int32_t x, int32_t y, bool includeAll)
{
    float best = RENDER_PICK_FAR;
    float bestCentre = RENDER_PICK_FAR;
    // Each pass keeps the nearest of its candidates; the bests carry over to the next pass.
    auto pass = [&](const std::vector<CHandle*>& list, auto&& accepts) -> CHandle* {
        CHandle* found = nullptr;
        for (CHandle* handle : list)
            if (accepts(*handle) && PickHandleTest(*handle, x, y, best, bestCentre))
                found = handle;
        return found;
    };
    auto walking = [](const CHandle& h) { return h.HasProperty(PROPERTY_WALKING, false); };
    if (CHandle* h = pass(m_DynamicRenderList,
                          [&](const CHandle& c) { return walking(c) && !c.HasStatus(STATUS_DIED | STATUS_QUARTERED); }))
        return h;
    if (CHandle* h = pass(m_DynamicRenderList, [&](const CHandle& c) { return walking(c) && c.HasStatus(STATUS_DIED); }))
        return h;
    if (CHandle* h = pass(m_DynamicRenderList, [&](const CHandle& c) { return !walking(c); }))
        return h;
    if (CHandle* h = pass(m_StaticRenderList, [](const CHandle& c) { return IsFixedBuilding(c); }))
        return h;
    return pass(m_StaticRenderList,
                [&](const CHandle& c) { return includeAll || c.HasProperty(PROPERTY_RESOURCE, true); });
}

// The HUD's order target under the mouse: the same groups as the pick, each answering for the
// last object hit in it that a definition of the selection takes.
bool CHandleManager::FindMouseTarget(MouseTarget& result, int32_t x, int32_t y, int32_t player)
{
    result.snapshot = false;
    float best = RENDER_PICK_FAR;
    float bestCentre = RENDER_PICK_FAR;
    // Each group answers for the last object hit in it; the first group with an answer wins.
    auto group = [&](const std::vector<CHandle*>& list, auto&& accepts) {
        bool found = false;
        for (CHandle* handle : list) {
            if (!accepts(*handle) || !PickHandleTest(*handle, x, y, best, bestCentre))
                continue;
            MouseTarget candidate;
            if (m_Targets->TestTargetOnHandle(*handle, candidate, player)) {
                result = candidate;
                found = true;
            } else {
                found = false;
            }
        }
        return found;
    };
    auto walker = [](const CHandle& h) { return h.HasProperty(PROPERTY_WALKING, false); };
    auto building = [](const CHandle& h) { return h.HasProperty(PROPERTY_BUILDING, true); };
    if (group(m_DynamicRenderList, [&](const CHandle& h) { return walker(h) && !h.HasStatus(STATUS_DIED); }) ||
        group(m_DynamicRenderList, [&](const CHandle& h) { return walker(h) && h.HasStatus(STATUS_DIED); }) ||
        group(m_DynamicRenderList, [&](const CHandle& h) { return !walker(h); }) ||
        group(m_StaticRenderList, building) ||
        group(m_StaticRenderList, [&](const CHandle& h) { return !building(h); }))
        return true;
    // TODO(hud): the shown fog snapshots are a seventh group once they can be picked.
    if (m_Targets->GetDefaultTarget(result)) {
        result.kind += MOUSE_TARGET_NO_OBJECT_BIT;
        return true;
    }
    return false;
}

bool CHandleManager::IsHandleInScreenRect(CHandle& handle, int32_t left, int32_t top, int32_t right,
                                          int32_t bottom) const
{
    CRenderDevice* device = m_RenderContext ? m_RenderContext->GetDevice() : nullptr;
    if (!device || !handle.m_RenderHandle)
        return false;
    Vector3 centre;
    handle.m_RenderHandle->GetBoundingCenter(centre, false);
    Vec3Add(centre, centre, handle.m_Position);
    Matrix4 identity;
    Mat4Identity(identity);
    const Vector3 p = device->ProjectToScreen(centre, identity);
    // Behind the camera the projection flips; such an object is never inside.
    if (!(p.z > 0.0f && p.z < 1.0f))
        return false;
    return p.x > float(left) && p.x < float(right) && p.y > float(top) && p.y < float(bottom);
}

void CHandleManager::SetPointerPosition(bool overWorld, int32_t x, int32_t y)
{
    m_PointerOverWorld = overWorld;
    m_PointerX = x;
    m_PointerY = y;
}

void CHandleManager::SetFogDebugMode(int32_t mode)
{
    m_FogShowMode = mode >= 0 && mode < int32_t(std::size(kFogShowModes)) ? kFogShowModes[mode] : kFogShowModeOther;
}

void CHandleManager::UpdateFogDisplay(bool immediate)
{
    if (!m_FogMap || !m_FOGVisible || !m_FOGDiscovered || m_FogShowMode != 0)
        return;
    const int32_t p = m_LocalPlayer;
    if (p < 0 || p >= HANDLE_LIST_PLAYER_COUNT)
        return;
    uint8_t mask = 0;
    for (int32_t b = 0; b < HANDLE_LIST_PLAYER_COUNT; ++b)
        if (HasSharedView(p, b))
            mask |= uint8_t(1u << b);
    CByteGrid overlay;
    const CByteGrid& source = FogDisplaySource(p, overlay);
    for (int32_t z = 0; z < m_FogMap->YSize; ++z)
        for (int32_t x = 0; x < m_FogMap->XSize; ++x) {
            const uint16_t value = (source.Get(x, z) & mask)             ? FOGDISPLAY_VISIBLE
                                   : (m_FOGDiscovered->Get(x, z) & mask) ? FOGDISPLAY_DISCOVERED
                                                                         : FOGDISPLAY_UNKNOWN;
            FogCell& cell = m_FogMap->m_Cells[size_t(z) * size_t(m_FogMap->XSize) + size_t(x)];
            cell.m_TargetLevel = value;
            if (immediate)
                cell.m_Level = value;
        }
    // TODO: when immediate and the minimap setting is on, the in-game GUI's minimap redraws its
    // fog rows (twice, the full map height) once the minimap exists.
}

float CHandleManager::GetFogBrightness(int32_t x, int32_t z) const
{
    if (!m_FogMap || x < 0 || z < 0 || x >= m_FogMap->XSize || z >= m_FogMap->YSize)
        return 1.0f;
    // The fog cycle only sets the targets; drawing moves the shown level toward them, so an
    // object that comes into sight brightens instead of staying as dark as unknown ground. The
    // shown level is drawing state, which is why a const reader may move it.
    FogCell& cell = m_FogMap->m_Cells[size_t(z) * size_t(m_FogMap->XSize) + size_t(x)];
    cell.Fade(CClock::GetTickCount());
    return float(cell.m_Level) / 255.0f;
}
