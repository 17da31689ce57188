// CHandleListDrawing: the drawing passes of the game objects, their markers and the
// screen-point pick.
#include "render/handles/HandleListDrawing.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>

#include "core/Fixed.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/TextureCache.h"
#include "engine/device/TextureEntry.h"
#include "engine/maths/Matrix4.h"
#include "engine/object3d/3DObject.h"
#include "game/GameEngine.h"
#include "game/GameFeedback.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleManagerWorld.h"
#include "objects/HandleManagerFrame.h"
#include "objects/HandleStatus.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PlayerColours.h"
#include "objects/PropertyIds.h"
#include "objects/TargetDefinitions.h"
#include "render/handles/HandleDrawing.h"
#include "render/handles/RenderContext.h"
#include "world/TerrainHeights.h"
#include "world/DiscoveredHandle.h"
#include "world/HeightMap.h"

namespace {

// Either bit makes RenderHandles take the walkers from their separate lists while a status display
// mode is on; a pass with neither bit draws the dynamic list as it is.
constexpr uint32_t kMainPassBits = RENDERPASS_MAIN | RENDERPASS_TOWERS;
constexpr uint32_t kPointerMarkerBits = RENDERPASS_SELECTION | RENDERPASS_WALL_DECAL;
// Integer division by this period gives the blink phase and odd phases are drawn: with a blink
// time of 250 the phase is 0 and nothing shows, with 450 it is 1 and the marker shows, with 700 it
// is 2 and it is gone again.
constexpr int32_t kBlinkPeriodMs = 300;
// The in-game GUI's report of the object under the pointer.
constexpr int32_t GUI_MSG_HOVERED_HANDLE = 41;
constexpr const char* kShowHandleInfoKey = "KD_SHOWHANDLEINFO";
constexpr const char* kMeetingFlagModel = "data/q3d/misc/tools/sammelpunkt/flag.qmo";
constexpr float kMeetingFlagAnimationSpeed = 128.0f;

// Cinema scenes of the level script show no icons over the objects and no hovered object.
bool InCinemaScope(const CGameEngine* game)
{
    // Without a game engine there is no scene to respect, so markers and icons are drawn as in
    // normal play.
    return game && game->IsCinemaScope();
}

// Decides two things that belong together: which static objects PickHandleAt tries before the
// resources, and which hovered objects get no pointer marker.
bool IsFixedBuilding(const CHandle& handle)
{
    return handle.HasProperty(PROPERTY_BUILDING, true) || handle.HasProperty(PROPERTY_PATTERN, true) ||
           handle.HasProperty(PROPERTY_TOWER, true);
}

}  // namespace

// A context without a device, or a device without its D3D device, is accepted: LoadIcons then gets
// null and loads nothing, and the drawing methods test for the device themselves.
CHandleListDrawing::CHandleListDrawing(CHandleManager& handles, CRenderContext* context)
    : m_Handles(handles), m_Context(context)
{
    CRenderDevice* device = context ? context->GetDevice() : nullptr;
    if (device && !device->GetD3DDevice())
        device = nullptr;
    LoadIcons(device);
}

// The textures go back to the cache of the device they were loaded from, so that device has to
// outlive this object.
CHandleListDrawing::~CHandleListDrawing()
{
    ReleaseIcons();
}

// Remembers the device so that ReleaseIcons returns the textures to the same cache. The pointers
// are overwritten without a release, so loading a second time needs ReleaseIcons first.
void CHandleListDrawing::LoadIcons(CRenderDevice* device)
{
    m_IconDevice = device;
    if (!device)
        return;
    CTextureCache& cache = device->GetTextureCache();
    char name[64];
    // File numbers start at 1 and the array at 0: index 0 holds erfahrung01.tga, which
    // GetRankIcon(1) returns.
    for (int32_t i = 0; i < int32_t(std::size(m_RankIcons)); ++i) {
        std::snprintf(name, sizeof(name), "data/icons/erfahrung%02d.tga", i + 1);
        m_RankIcons[i] = cache.GetTexture(name, false, 1, 0);
    }
    // Here file number and index agree, so a control group number can be used directly as the
    // index.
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
    // The loop below indexes both arrays with one counter, so their lengths must match. The
    // position in the table is the task number GetBondSlaveIcon is asked for; tasks 0 and 4 share
    // the stop picture. sizeof is used for the member because it does not evaluate this in a
    // constant expression.
    static_assert(std::size(kBondSlaveIconFiles) == sizeof(m_BondSlaveIcons) / sizeof(m_BondSlaveIcons[0]));
    for (size_t i = 0; i < std::size(m_BondSlaveIcons); ++i)
        m_BondSlaveIcons[i] = cache.GetTexture(kBondSlaveIconFiles[i], false, 1, 0);
    m_HealthBarTexture = cache.GetTexture("data/textures/selektion/balken.bmp", false, 1, 0);
}

// Leaves the pointers and the device null, so a repeated call releases nothing twice.
void CHandleListDrawing::ReleaseIcons()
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
    // Cleared last, because the release lambda reads it for every icon above.
    m_IconDevice = nullptr;
}

// Ranks count from 1: rank 1 reads index 0, while rank 0 and ranks past the array give null, which
// DrawRankIcon takes as nothing to draw.
TextureEntry* CHandleListDrawing::GetRankIcon(int32_t rank) const
{
    return rank >= 1 && rank <= int32_t(std::size(m_RankIcons)) ? m_RankIcons[rank - 1] : nullptr;
}

// The -1 that LocalControlGroup returns for an object in no group ends up as null here, so the
// caller needs no test of its own.
TextureEntry* CHandleListDrawing::GetDigitIcon(int32_t digit) const
{
    return digit >= 0 && digit < int32_t(std::size(m_DigitIcons)) ? m_DigitIcons[digit] : nullptr;
}

// The task is the raw answer of an object to a message, so it is range-checked before it becomes
// an index.
TextureEntry* CHandleListDrawing::GetBondSlaveIcon(int32_t task) const
{
    return task >= 0 && task < int32_t(std::size(m_BondSlaveIcons)) ? m_BondSlaveIcons[task] : nullptr;
}

// With this pass bit DrawHandle calls UpdateFrame on the render handle and returns before any
// drawing; objects whose show status has neither the frame-update nor the shadow bit are passed
// over.
void CHandleListDrawing::RefreshRenderLists()
{
    for (CHandle* handle : m_Handles.Frame().GetDynamicRenderList())
        DrawHandle(*handle, RENDERPASS_FRAME_UPDATE);
    for (CHandle* handle : m_Handles.Frame().GetStaticRenderList())
        DrawHandle(*handle, RENDERPASS_FRAME_UPDATE);
}

// The live objects are updated first, then the snapshots on show get their remembered placement
// again, since a snapshot may share its image with the living object.
void CHandleListDrawing::RefreshRenderedHandles()
{
    RefreshRenderLists();
    for (CDiscoveredHandle* snapshot : m_Handles.World().GetHiddenNow())
        if (snapshot->IsShown())
            snapshot->RefreshPlacement();
}

// Called with the bits of one pass. Snapshots come first, then static objects, then moving ones;
// only a pass with RENDERPASS_MAIN goes on to the meeting flag and the icons, which keeps them
// from being drawn again by the other passes.
void CHandleListDrawing::RenderHandles(uint32_t flags)
{
    // Before the lists are allocated there is nothing to walk through.
    if (!m_Handles.AreListsAllocated())
        return;
    // The height map view is added to the pass and does not replace the objects.
    if (flags & RENDERPASS_HEIGHTMAP)
        DrawHeightMapView();
    // TODO: the wall tool's pattern previews wait for the pattern engine's placement.
    if (m_Handles.GetFog().GetShowMode() == 0)
        for (CDiscoveredHandle* snapshot : m_Handles.World().GetHiddenNow())
            snapshot->Draw(flags);
    // The console may leave units or walls out; the per-frame update and the debug display
    // still reach them.
    const bool filtered = m_Context && (!m_Context->m_ShowUnits || !m_Context->m_ShowPatterns) &&
                          !(flags & (RENDERPASS_FRAME_UPDATE | RENDERPASS_DIRECTION_LINES));
    // filtered can only be true when m_Context is set, which is why it may be dereferenced here.
    // The snapshots above do not go through this filter.
    auto draw = [&](CHandle& handle, uint32_t bits) {
        if (!filtered || !IsHiddenByConsole(handle, *m_Context))
            DrawHandle(handle, bits);
    };
    for (CHandle* handle : m_Handles.Frame().GetStaticRenderList())
        draw(*handle, flags);
    // In a status display mode the main and tower passes replace the dynamic list by the lists
    // below, so that walkers hidden behind something can be drawn differently from those in plain
    // view.
    if (m_Handles.Frame().GetStatusDisplayMode() != 0 && (flags & kMainPassBits)) {
        for (CHandle* handle : m_Handles.Frame().GetTempRunningRenderList())
            draw(*handle, flags);
        // Hidden parts as a silhouette first, then the unit itself in plain grey.
        for (CHandle* handle : m_Handles.Frame().GetOccludedWalkerList())
            draw(*handle, flags | RENDERPASS_OCCLUDED);
        // A second loop over the same list, so that all silhouettes are down before the first grey
        // unit; one merged loop would put a later unit's silhouette over an earlier unit.
        // DrawHandle lets both extra bits through whatever the show status says.
        for (CHandle* handle : m_Handles.Frame().GetOccludedWalkerList())
            draw(*handle, flags | RENDERPASS_GREY);
        for (CHandle* handle : m_Handles.Frame().GetPlainWalkerList())
            draw(*handle, flags);
    } else {
        for (CHandle* handle : m_Handles.Frame().GetDynamicRenderList())
            draw(*handle, flags);
    }
    if (!(flags & RENDERPASS_MAIN))
        return;
    // The flag belongs to a single selected object of the local player; with two selected, or with
    // another player's object, none is drawn.
    const std::vector<CHandle*>& selected = m_Handles.GetSelection().GetSelected();
    if (selected.size() == 1 && selected.front()->GetHandleList() == m_Handles.GetLocalPlayer()) {
        DrawMeetingFlag(*selected.front());
    }
    // Rank icons go over both lists, but the overhead display only over the dynamic one and only
    // while the info key is held. Without a front end the key counts as not held.
    if (!InCinemaScope(m_Handles.GetGameEngine())) {
        IGameFrontEnd* frontEnd = m_Handles.GetGameEngine() ? m_Handles.GetGameEngine()->GetFrontEnd() : nullptr;
        const bool showInfo = frontEnd && frontEnd->IsKeyHeld(kShowHandleInfoKey);
        for (CHandle* handle : m_Handles.Frame().GetDynamicRenderList()) {
            DrawRankIcon(*handle);
            if (showInfo)
                DrawOverheadDisplay(*handle);
        }
        for (CHandle* handle : m_Handles.Frame().GetStaticRenderList())
            DrawRankIcon(*handle);
    }
    // The icons are drawn with depth test and writes switched off, and that lasts until another
    // state block is applied. This one ends the pass in a known state, also when no icon was
    // drawn.
    if (CRenderDevice* device = m_Context ? m_Context->GetDevice() : nullptr)
        device->ApplyStateBlock("Pattern");
}

namespace {
constexpr uint32_t kHeightMapTop = 0xFF00FF00;
constexpr uint32_t kHeightMapSide = 0xFF008000;
constexpr uint32_t kTrajectoryColour = 0xFF0000FF;
constexpr int32_t kQuartersPerCell = 4;

// Appends exactly four vertices in triangle-strip order; DrawHeightMapView relies on that when it
// cuts the list into groups of four.
void AddQuad(std::vector<ColouredVertex>& out, const Vector3 (&corners)[4], uint32_t colour)
{
    for (const Vector3& c : corners)
        out.push_back(ColouredVertex{c.x, c.y, c.z, colour, 0, 0, 0});
}

// One cell's box: its top at the cell's height, and a side towards each neighbour reaching
// to the neighbour's height (the border cells' outer sides to their own).
void AddCellBox(const CHeightMap& map, int32_t w, int32_t x, int32_t z, uint32_t top, uint32_t side,
                std::vector<ColouredVertex>& out)
{
    // Clamping keeps the lookup inside the map: the left neighbour of x = 0 is cell 0 itself, so
    // that side gets two equal heights and collapses to nothing. Heights are in cells, hence the
    // same factor w as for x and z.
    const auto heightAt = [&](int32_t cx, int32_t cz) {
        cx = std::clamp(cx, 0, map.GetXSize() - 1);
        cz = std::clamp(cz, 0, map.GetYSize() - 1);
        return FixedToFloat(map.GetHeight(cx, cz)) * float(w);
    };
    const float h = heightAt(x, z);
    const float x0 = float(x * w), x1 = float((x + 1) * w), z0 = float(z * w), z1 = float((z + 1) * w);
    // The corners run in a zigzag, not round the edge, because a strip builds its second triangle
    // from the last three corners; in ring order the two triangles would overlap and leave part of
    // the square open.
    AddQuad(out, {{x0, h, z0}, {x0, h, z1}, {x1, h, z0}, {x1, h, z1}}, top);
    const float left = heightAt(x - 1, z), right = heightAt(x + 1, z);
    const float below = heightAt(x, z - 1), above = heightAt(x, z + 1);
    // A side spans the step between two cells, whichever is higher, so neighbours of different
    // height both produce the shared face.
    AddQuad(out, {{x0, h, z0}, {x0, left, z0}, {x0, h, z1}, {x0, left, z1}}, side);
    AddQuad(out, {{x1, h, z0}, {x1, right, z0}, {x1, h, z1}, {x1, right, z1}}, side);
    AddQuad(out, {{x0, h, z0}, {x0, below, z0}, {x1, h, z0}, {x1, below, z0}}, side);
    AddQuad(out, {{x0, h, z1}, {x0, above, z1}, {x1, h, z1}, {x1, above, z1}}, side);
}
} // namespace

// Needs no device, so the result can be examined on its own. Each cell adds five quads, or 20
// vertices: a map of 2 by 3 cells gives 120, and each trajectory point inside the map adds 20
// more.
void CHandleListDrawing::BuildHeightMapView(const CHeightMap& map, int32_t w, std::vector<ColouredVertex>& out)
{
    out.clear();
    for (int32_t z = 0; z < map.GetYSize(); ++z)
        for (int32_t x = 0; x < map.GetXSize(); ++x)
            AddCellBox(map, w, x, z, kHeightMapTop, kHeightMapSide, out);
    for (const QuarterPoint& p : map.GetLastTrajectory()) {
        // Trajectory points are in quarter cells, so x = 11 lies in cell 2. Points beyond the map
        // are dropped by the test below, as the path may leave it.
        const int32_t x = p.x / kQuartersPerCell, z = p.z / kQuartersPerCell;
        if (x >= 0 && z >= 0 && x < map.GetXSize() && z < map.GetYSize())
            AddCellBox(map, w, x, z, kTrajectoryColour, kTrajectoryColour, out);
    }
}

void CHandleListDrawing::DrawHeightMapView()
{
    CRenderDevice* device = m_Context ? m_Context->GetDevice() : nullptr;
    const CHeightMap* map = m_Handles.World().GetHeightMap();
    if (!device || !map)
        return;
    std::vector<ColouredVertex> vertices;
    // One tile size scales x, z and height alike, so the cells come out square.
    BuildHeightMapView(*map, m_Handles.GetTileSize(0), vertices);
    device->ApplyStateBlock("console");
    Matrix4 identity;
    // The vertices are already in world units, so a transform left by an earlier object would
    // displace them.
    device->SetWorldTransform(Mat4Identity(identity));
    // Textures still bound from earlier drawing would otherwise mix with the plain vertex colours.
    if (IGfxDevice* d = device->GetD3DDevice())
        for (uint32_t stage = 0; stage < 4; ++stage)
            d->SetTexture(stage, nullptr);
    // Each quad is a strip of its own, since joining them would stretch triangles between
    // unrelated boxes. An empty list draws nothing.
    for (size_t i = 0; i + 4 <= vertices.size(); i += 4)
        device->DrawTriangleStrip(&vertices[i], 4);
}

// Blinking objects are handled first, then the rest of the selection, the highlighted object and
// last the one under the pointer.
void CHandleListDrawing::DrawHandleMarkers(uint32_t flags)
{
    if (flags & (RENDERPASS_STATUS_MARKER | kPointerMarkerBits)) {
        // The list holds ids, not pointers, so an object that no longer exists is skipped by the
        // lookup.
        const std::vector<HID>& blinking = m_Handles.GetSelection().GetBlinkList();
        for (HID hid : blinking)
            if (CHandle* handle = m_Handles.GetHandle(hid, false))
                if ((handle->GetBlinkTime() / kBlinkPeriodMs) % 2 == 1)
                    DrawHandleMarker(*handle, flags);
        // A selected object that is also blinking is left to the loop above; drawn here as well,
        // its marker would stay on during the off phase.
        for (CHandle* handle : m_Handles.GetSelection().GetSelected())
            if (std::find(blinking.begin(), blinking.end(), handle->GetHID()) == blinking.end())
                DrawHandleMarker(*handle, flags);
        // The highlighted object gets the pointer's kind of marker, so the status bit is taken
        // out.
        if (CHandle* highlighted = m_Handles.GetSelection().GetHighlightedHandle())
            DrawHandleMarker(*highlighted, flags & ~uint32_t(RENDERPASS_STATUS_MARKER));
    }
    // A cinema scene shows no hovered object.
    if (InCinemaScope(m_Handles.GetGameEngine()))
        return;
    // The pick is made anew in each such pass from the stored pointer position, so the marker
    // follows when objects move under a resting mouse.
    if ((flags & kPointerMarkerBits) && m_PointerOverWorld)
        if (CHandle* hovered = PickHandleAt(m_PointerX, m_PointerY, false))
            if (hovered->IsSelectable() && !hovered->HasStatus(STATUS_DIED | STATUS_QUARTERED) &&
                !IsFixedBuilding(*hovered) && !hovered->HasProperty(PROPERTY_NATUR, true))
                DrawHandleMarker(*hovered, flags & kPointerMarkerBits);
    // Every call tells the in-game GUI what the pointer rests on: the object whose overhead
    // display this pass drew, or 0.
    HID reported = 0;
    // Unlike the marker above, this accepts fixed buildings, so a building under the pointer shows
    // its overhead display and is reported.
    if ((flags & RENDERPASS_STATUS_MARKER) && m_PointerOverWorld)
        if (CHandle* hovered = PickHandleAt(m_PointerX, m_PointerY, false))
            if (hovered->IsSelectable() && !hovered->HasStatus(STATUS_DIED | STATUS_QUARTERED) &&
                !hovered->HasProperty(PROPERTY_NATUR, true)) {
                DrawOverheadDisplay(*hovered);
                reported = hovered->GetHID();
            }
    // Cinema scenes have returned further up, so no report goes out during them.
    m_Handles.GetEconomy().Feedback().SendGuiMessage({GUI_MSG_HOVERED_HANDLE, int32_t(reported)});
}

// The order of the passes is a priority that outweighs distance: living walkers, dead walkers,
// other dynamic objects, fixed buildings, then resources. The first pass with a hit ends the
// search, so a walker standing behind a building is picked before the building. With includeAll
// the last pass takes any static object, though PickHandleTest still refuses what is not shown to
// the player.
CHandle* CHandleListDrawing::PickHandleAt(int32_t x, int32_t y, bool includeAll)
{
    float best = RENDER_PICK_FAR;
    float bestCentre = RENDER_PICK_FAR;
    // Each pass keeps the nearest of its candidates; the bests carry over to the next pass.
    auto pass = [&](const std::vector<CHandle*>& list, auto&& accepts) -> CHandle* {
        CHandle* found = nullptr;
        // found is overwritten without comparing distances: the pick gets both bests by reference
        // and is relied on to accept only a candidate that beats them.
        for (CHandle* handle : list)
            if (accepts(*handle) && PickHandleTest(*handle, x, y, best, bestCentre))
                found = handle;
        return found;
    };
    auto walking = [](const CHandle& h) { return h.HasProperty(PROPERTY_WALKING, false); };
    if (CHandle* h = pass(m_Handles.Frame().GetDynamicRenderList(),
                          [&](const CHandle& c) { return walking(c) && !c.HasStatus(STATUS_DIED | STATUS_QUARTERED); }))
        return h;
    if (CHandle* h = pass(m_Handles.Frame().GetDynamicRenderList(), [&](const CHandle& c) { return walking(c) && c.HasStatus(STATUS_DIED); }))
        return h;
    if (CHandle* h = pass(m_Handles.Frame().GetDynamicRenderList(), [&](const CHandle& c) { return !walking(c); }))
        return h;
    if (CHandle* h = pass(m_Handles.Frame().GetStaticRenderList(), [](const CHandle& c) { return IsFixedBuilding(c); }))
        return h;
    return pass(m_Handles.Frame().GetStaticRenderList(),
                [&](const CHandle& c) { return includeAll || c.HasProperty(PROPERTY_RESOURCE, true); });
}

// The HUD's order target under the mouse: the same groups as the pick, each answering for the
// last object hit in it that a definition of the selection takes.
bool CHandleListDrawing::FindMouseTarget(MouseTarget& result, int32_t x, int32_t y, int32_t player)
{
    // Cleared at the start because the default target at the end is filled into the caller's own
    // object; an accepted candidate replaces result as a whole.
    result.snapshot = false;
    float best = RENDER_PICK_FAR;
    float bestCentre = RENDER_PICK_FAR;
    // Each group answers for the last object hit in it; the first group with an answer wins.
    auto group = [&](const std::vector<CHandle*>& list, auto&& accepts) {
        bool found = false;
        for (CHandle* handle : list) {
            if (!accepts(*handle) || !PickHandleTest(*handle, x, y, best, bestCentre))
                continue;
            // A fresh candidate for each hit, so that a refused test cannot leave half-filled
            // values in result.
            MouseTarget candidate;
            if (m_Handles.GetTargets().TestTargetOnHandle(*handle, candidate, player)) {
                result = candidate;
                found = true;
            } else {
                // A later hit that no definition takes cancels the earlier answer. If A is hit and
                // accepted, and then B is hit in front of it and refused, the group has no answer
                // and the search moves on to the next group.
                found = false;
            }
        }
        return found;
    };
    auto walker = [](const CHandle& h) { return h.HasProperty(PROPERTY_WALKING, false); };
    auto building = [](const CHandle& h) { return h.HasProperty(PROPERTY_BUILDING, true); };
    // The || chain stops at the first group that answers, so its order is the priority. Only the
    // building property counts for the fourth group; pattern pieces and towers without it fall
    // into the fifth, together with the resources.
    if (group(m_Handles.Frame().GetDynamicRenderList(), [&](const CHandle& h) { return walker(h) && !h.HasStatus(STATUS_DIED); }) ||
        group(m_Handles.Frame().GetDynamicRenderList(), [&](const CHandle& h) { return walker(h) && h.HasStatus(STATUS_DIED); }) ||
        group(m_Handles.Frame().GetDynamicRenderList(), [&](const CHandle& h) { return !walker(h); }) ||
        group(m_Handles.Frame().GetStaticRenderList(), building) ||
        group(m_Handles.Frame().GetStaticRenderList(), [&](const CHandle& h) { return !building(h); }))
        return true;
    // Last, what the player only remembers: the fog snapshots shown in this frame, answering
    // with the object each one names.
    if (m_Handles.GetFog().GetShowMode() == 0) {
        bool found = false;
        for (CDiscoveredHandle* snapshot : m_Handles.World().GetHiddenNow()) {
            if (!snapshot->IsShown() || !PickSnapshotTest(*snapshot, x, y, best, bestCentre))
                continue;
            MouseTarget candidate;
            // Same rule as in the groups: the last snapshot hit decides, and a refusal cancels an
            // earlier answer.
            found = m_Handles.GetTargets().TestTargetOnSnapshot(*snapshot, candidate, player);
            if (found)
                result = candidate;
        }
        if (found)
            return true;
    }
    // Nothing under the mouse answered, so the selection's default target is used, if it has one.
    // The added bit lets the caller tell this from a target with an object.
    if (m_Handles.GetTargets().GetDefaultTarget(result)) {
        result.kind += MOUSE_TARGET_NO_OBJECT_BIT;
        return true;
    }
    return false;
}

// Tests one point, the projected centre of the bounds, so an object counts as inside even if much
// of it sticks out. The borders are exclusive: between left 10 and right 20, x = 15 is inside and
// x = 10 is not, and a rectangle without width or height contains nothing.
bool CHandleListDrawing::IsHandleInScreenRect(CHandle& handle, int32_t left, int32_t top, int32_t right,
                                          int32_t bottom) const
{
    CRenderDevice* device = m_Context ? m_Context->GetDevice() : nullptr;
    if (!device || !handle.GetRenderHandle())
        return false;
    Vector3 centre;
    handle.GetRenderHandle()->GetBoundingCenter(centre, false);
    Vec3Add(centre, centre, handle.GetPosition());
    // The centre has just been moved to world space, so the projection gets an identity world
    // matrix; the object's own transform would apply its position twice.
    Matrix4 identity;
    Mat4Identity(identity);
    const Vector3 p = device->ProjectToScreen(centre, identity);
    // Behind the camera the projection flips; such an object is never inside.
    if (!(p.z > 0.0f && p.z < 1.0f))
        return false;
    return p.x > float(left) && p.x < float(right) && p.y > float(top) && p.y < float(bottom);
}


// Only stores the position; picking waits for the next DrawHandleMarkers. With overWorld false
// both picks there are skipped, and the coordinates do not matter.
void CHandleListDrawing::SetPointerPosition(bool overWorld, int32_t x, int32_t y)
{
    m_PointerOverWorld = overWorld;
    m_PointerX = x;
    m_PointerY = y;
}

// Replaces the drawing of the manager, for instance when the context changes. With a null context
// an empty drawing is handed over, after which HandleListDrawingOf and RenderContextOf return null
// and the draw functions do nothing.
void AttachHandleDrawing(CHandleManager& handles, CRenderContext* context)
{
    std::unique_ptr<CHandleListDrawing> drawing;
    if (context) {
        drawing = std::make_unique<CHandleListDrawing>(handles, context);
        // The pointer position is copied while the previous drawing still exists, so that hovering
        // goes on without waiting for the next mouse movement.
        if (const CHandleListDrawing* before = HandleListDrawingOf(handles))
            drawing->SetPointerPosition(before->IsPointerOverWorld(), before->GetPointerX(), before->GetPointerY());
    }
    handles.Visuals().SetVisualServices(context);
    handles.Visuals().SetHandleDrawing(std::move(drawing));
}

// Null both when no drawing is attached and when the attached one is of another type, so callers
// have to test the result.
CHandleListDrawing* HandleListDrawingOf(const CHandleManager& handles)
{
    return dynamic_cast<CHandleListDrawing*>(handles.Visuals().GetHandleDrawing());
}

// The context is reached through the attached drawing, so without a drawing there is no context
// either.
CRenderContext* RenderContextOf(const CHandleManager& handles)
{
    const CHandleListDrawing* drawing = HandleListDrawingOf(handles);
    return drawing ? drawing->GetContext() : nullptr;
}

// Also hands the device back through its parameter. A model is only returned when the device
// exists, so callers need to test just the model before using both.
C3DObject* CHandleListDrawing::FlagModel(CRenderDevice*& device)
{
    device = m_Context ? m_Context->GetDevice() : nullptr;
    if (!device || !device->GetD3DDevice())
        return nullptr;
    if (!m_MeetingFlagLoaded) {
        // Set before the load, so a missing file costs one attempt and not one per frame. Without
        // a device the method has returned already and the attempt is not used up.
        m_MeetingFlagLoaded = true;
        m_MeetingFlag = m_Context->LoadModel(kMeetingFlagModel, true);
        if (m_MeetingFlag)
            m_MeetingFlag->StartAnimation(0, kMeetingFlagAnimationSpeed, false, 0);
    }
    return m_MeetingFlag.Get();
}

// A single model serves all flags, so place and colour are set anew before each drawing. The
// caller passes the colour parts in the range 0 to 1.
void CHandleListDrawing::DrawFlagAt(CRenderDevice& device, C3DObject& flag, const Vector3& at, float r, float g,
                                    float b)
{
    Matrix4 world;
    Mat4Translation(world, at.x, at.y, at.z);
    device.SetWorldTransform(world);
    device.ApplyStateBlock("Objects");
    flag.SetWorldMatrix(world);
    flag.SetEffectMaterialColor(r, g, b);
    flag.UpdateAndRender(1.0f, false);
    Matrix4 identity;
    Mat4Identity(identity);
    // What follows, such as the icons, works in world coordinates, so the flag's translation must
    // not stay set.
    device.SetWorldTransform(identity);
}

// The object answers by writing into the message block: parameters 0 to 2 are the place in
// fixed-point map cells, parameter 3 the id of an object to follow. That one starts as -1, so an
// answer that leaves it alone means a fixed place. A result of -1 means there is no flag to draw.
void CHandleListDrawing::DrawMeetingFlag(CHandle& building)
{
    CMessageBlock ask(PMSG_BUILDING_DRAWMEETINGFLAG, {0, 0, 0, -1});
    if (building.SendMessage(ask) == -1)
        return;
    CRenderDevice* device = nullptr;
    C3DObject* flag = FlagModel(device);
    if (!flag)
        return;
    // Cells become world units by the tile size of their axis: 2.5 cells at a tile size of 100
    // give 250. This place also stands when the followed object no longer exists.
    Vector3 at(FixedToFloat(ask.Param(0)) * float(m_Handles.GetTileSize(0)),
               FixedToFloat(ask.Param(1)) * float(m_Handles.GetTileSize(1)),
               FixedToFloat(ask.Param(2)) * float(m_Handles.GetTileSize(2)));
    // Following an object, the flag stands on top of it.
    if (CHandle* target = ask.Param(3) != -1 ? m_Handles.GetHandle(ask.Param(3), false) : nullptr) {
        at = target->GetPosition();
        if (IVisualProxy* visual = target->GetRenderHandle()) {
            Vector3 centre, half;
            visual->GetBoundingCenter(centre, false);
            visual->GetBoundingHalfExtents(half, false);
            // centre.y + half.y is the top of the bounds above the object's position, and twice
            // that is added: a centre at 30 with a half height of 30 raises the flag by 120.
            at.y += 2.0f * (centre.y + half.y);
        }
    }
    // The colour is packed with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7;
    // dividing by 255 brings each to the range 0 to 1, so 0x80 becomes about 0.5.
    const uint32_t colour = PlayerColourOfIndex(building.GetColorID());
    DrawFlagAt(*device, *flag, at, float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
               float(colour & 0xFF) / 255.0f);
}

// Draws the meeting flag's model at a map point. The height stored in the point is not used; the
// flag is set on the ground, or at height 0 while there is no terrain.
void CHandleListDrawing::DrawMarkerModel(const CPoint3D& point, int32_t colorIndex)
{
    CRenderDevice* device = nullptr;
    C3DObject* flag = FlagModel(device);
    if (!flag)
        return;
    const float x = FixedToFloat(point.m_x) * float(m_Handles.GetTileSize(0));
    const float z = FixedToFloat(point.m_z) * float(m_Handles.GetTileSize(2));
    const CGameEngine* engine = m_Handles.GetGameEngine();
    const ITerrainGround* ground = engine ? engine->GetTerrainGround() : nullptr;
    const float y = ground ? ground->GetGroundHeight(x, 0.0f, z) : 0.0f;
    // These parts are passed on as they are, without the unpacking that the player colour needs in
    // DrawMeetingFlag.
    const MarkerColour tint = MarkerColourOfIndex(colorIndex);
    DrawFlagAt(*device, *flag, Vector3(x, y, z), tint.r, tint.g, tint.b);
}
