// CGameEngine: what the computer players ask of the game beyond the scripts' services, and the
// building-place check that the AI and the console share.
#include "ai/KIControl.h"
#include "ai/KIEngine.h"
#include "core/Fixed.h"
#include "core/Point2D.h"
#include "engine/maths/Matrix4.h"
#include "engine/models/ModelGeometry.h"
#include "engine/models/ModelShape.h"
#include "engine/models/ModelService.h"
#include "game/GameEngine.h"
#include "game/GameServices.h"
#include "game/ProductionQueue.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleType.h"
#include "objects/MatchRule.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PlayerCommandIds.h"
#include "objects/PropertyIds.h"
#include "objects/ToolbarDefs.h"
#include "world/Area.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {
// The walkers' plane: the question is asked for units on foot.
constexpr int32_t kKIReachablePlane = 0;
// The building behaviour's value handed to the placement check.
constexpr uint32_t kBuildingPlacementValue = 40003;
// Lists 0 to 6 are summed; the player list 7 is not among them.
constexpr int32_t kKICountedLists = 7;
} // namespace

// The target id is looked up as a button command, whose match rule says which objects count. An id
// without such a rule gives 0, as does a game without a handle manager.
int32_t CGameEngineKIServices::CountTargetsInRect(int32_t list, int32_t targetId, const CellRect& rect) const
{
    MatchRule rule;
    if (!Game().GetHandleManager() || !Game().GetHandleManager()->Services().GetButtonCommand(targetId, rule))
        return 0;
    std::vector<CHandle*> found;
    Game().GetHandleManager()->Areas().CollectHandlesInArea(rect, rule, found, list);
    // Counted again by owner, so that the result holds only objects of this list whatever the area
    // search returned.
    return static_cast<int32_t>(
        std::count_if(found.begin(), found.end(), [list](const CHandle* h) { return h->GetHandleList() == list; }));
}

int32_t CGameEngineKIServices::CountTargetsInRectAllPlayers(int32_t targetId, const CellRect& rect) const
{
    int32_t sum = 0;
    for (int32_t list = 0; list < kKICountedLists; ++list)
        sum += CountTargetsInRect(list, targetId, rect);
    return sum;
}

bool CGameEngineKIServices::FindNearestReachable(int32_t& x, int32_t& z) const
{
    if (!Game().GetPathPlanner())
        return false;
    // The search works on copies, so the caller's cell stays as it was when nothing is found
    // within the radius.
    int32_t column = x, row = z;
    const CPoint2D start(IntToFixed(x), IntToFixed(z));
    if (!Game().GetPathPlanner()->FindNearestReachable(kKIReachablePlane, start, column, row, KI_REACHABLE_RADIUS))
        return false;
    x = column;
    z = row;
    return true;
}

// The result only says that the object exists, not that the flag changed.
bool CGameEngineKIServices::SetKISelectionFlag(HID hid, int32_t player, bool on) const
{
    CHandle* h = Game().GetHandleManager() ? Game().GetHandleManager()->GetHandle(hid, false) : nullptr;
    if (!h)
        return false;
    h->SetKISelectionFlag(player, on);
    return true;
}

int32_t CGameEngineKIServices::QueryHandleF03(HID hid) const
{
    CHandle* h = Game().GetHandleManager() ? Game().GetHandleManager()->GetHandle(hid, false) : nullptr;
    if (!h)
        return 0;
    // The same message as in QueryHandleProgress; of its two parameters only the first is handed
    // back here.
    CMessageBlock msg = CMessageBlock::WithCount(PMSG_BUILDING_GETMAKEPROGRESS, 2);
    h->SendMessage(msg);
    return msg.Param(0);
}

bool CGameEngineKIServices::QueryHandleProgress(HID hid, int32_t& a, int32_t& b) const
{
    CHandle* h = Game().GetHandleManager() ? Game().GetHandleManager()->GetHandle(hid, false) : nullptr;
    if (!h)
        return false;
    CMessageBlock msg = CMessageBlock::WithCount(PMSG_BUILDING_GETMAKEPROGRESS, 2);
    // Only an answer of 1 counts; otherwise a and b keep the caller's values.
    if (h->SendMessage(msg) != 1)
        return false;
    // The fraction travels as float bits; a value that is no number counts as nothing done.
    const float fraction = std::bit_cast<float>(msg.Param(1));
    a = msg.Param(0);
    // Converted to whole percent, cut towards zero: 0.756 becomes 75. The clamp comes before the
    // cast because turning an oversized float into an integer is undefined, and the result stays
    // between -100 and 100. Infinity and NaN both give 0.
    b = std::isfinite(fraction) ? static_cast<int32_t>(std::clamp(fraction, -1.0f, 1.0f) * 100.0f) : 0;
    return true;
}

bool CGameEngineKIServices::GetHandlePosition(HID hid, int32_t& x, int32_t& z) const
{
    const CHandle* h = Game().GetHandleManager() ? Game().GetHandleManager()->GetHandle(hid, false) : nullptr;
    if (!h)
        return false;
    // Written only when the object exists; the fixed-point position becomes whole cells.
    x = FixedToInt(h->GetPosX());
    z = FixedToInt(h->GetPosZ());
    return true;
}

int32_t CGameEngineKIServices::GetQueueLengthOfOwner(HID hid) const
{
    const CHandle* h = Game().GetHandleManager() ? Game().GetHandleManager()->GetHandle(hid, false) : nullptr;
    const int32_t owner = h ? h->GetHandleList() : -1;
    // The owner is used as the index of a queue, so an object outside the player lists, or none at
    // all, gives 0.
    if (owner < 0 || owner >= MAX_PLAYERS)
        return 0;
    // One less than the entries in the owner's queue. The size is made signed first, so an empty
    // queue gives -1 and not a huge number.
    return static_cast<int32_t>(Game().GetHandleManager()->GetEconomy().ProductionQueue().GetQueue(owner).size()) - 1;
}

bool CGameEngineKIServices::CanBuildingOffer(GUID building, int32_t button) const
{
    if (!Game().GetHandleManager())
        return false;
    const CToolbarDefs& toolbars = Game().GetHandleManager()->GetEconomy().Toolbar();
    // A building without a toolbar offers nothing, whatever the button asks for.
    const std::vector<ButtonDef>* buttons = toolbars.GetToolbar(building);
    if (!buttons)
        return false;
    // The kind stands in the button's definition, not in its number.
    if (toolbars.IsButtonOfKind(button, UPGRADE_MSG))
        return std::any_of(buttons->begin(), buttons->end(), [button](const ButtonDef& b) { return b.buttonMsg == button; });
    ButtonDef def;
    if (!toolbars.GetToolbarButton(button, def))
        return false;
    // For buttons that are no upgrades, the first requirement decides, not the toolbar: the
    // building must be the required one itself. A required number that is an upgrade button does
    // not count as a building, even if it equals the id.
    const GUID required = def.required[0];
    if (required == building && !toolbars.IsButtonOfKind(static_cast<int32_t>(required), UPGRADE_MSG))
        return true;
    // The requirement may also be given per nation. It is resolved for each player's nation in
    // turn, and one match is enough, so the answer does not depend on who owns the building.
    for (int32_t p = 0; p < MAX_PLAYERS; ++p)
        if (def.requiredNation[0] != 0 && Game().GetNationGuid(p, def.requiredNation[0]) == building)
            return true;
    return false;
}

int32_t CGameEngineKIServices::GetKIVariable(int32_t player, int32_t index) const
{
    // The player number is checked before it reaches GetEngine. A missing engine and an index
    // outside the list read as 0, just like a variable that holds 0.
    CKIEngine* engine = player >= 0 && player < MAX_PLAYERS && Game().GetKIEngine() ? Game().GetKIEngine()->GetEngine(player) : nullptr;
    if (!engine || index < 0 || static_cast<size_t>(index) >= engine->GetGlobalList().size())
        return 0;
    return engine->GetGlobalList()[static_cast<size_t>(index)];
}

void CGameEngineKIServices::SetKIVariable(int32_t player, int32_t index, int32_t value)
{
    CKIEngine* engine = player >= 0 && player < MAX_PLAYERS && Game().GetKIEngine() ? Game().GetKIEngine()->GetEngine(player) : nullptr;
    // A write outside the list is dropped silently; the list does not grow.
    if (engine && index >= 0 && static_cast<size_t>(index) < engine->GetGlobalList().size())
        engine->GetGlobalList()[static_cast<size_t>(index)] = value;
}

bool CGameEngineKIServices::StartKIModule(int32_t player, int32_t moduleId, const std::vector<int32_t>& params)
{
    // Without computer players in the game this is false and nothing starts.
    return Game().GetKIEngine() && Game().GetKIEngine()->StartModuleWithParams(player, moduleId, params);
}

bool CGameEngineKIServices::RunKIModuleToEnd(int32_t player, int32_t moduleId, const std::vector<int32_t>& params)
{
    return Game().GetKIEngine() && Game().GetKIEngine()->RunModuleToEnd(player, moduleId, params);
}

void CGameEngineKIServices::DeleteKIEngine(int32_t player)
{
    if (Game().GetKIEngine())
        Game().GetKIEngine()->DeleteEngine(player);
}

// Fills the box and geometry the placement check needs. On false, out may be partly filled and
// must not be used.
bool CGameEngineKIServices::LoadBuildingFootprint(GUID guid, BuildingFootprint& out)
{
    if (!Game().GetHandleManager())
        return false;
    const CHandleType* type = Game().GetHandleManager()->GetTypeCatalog().GetHandleType(guid);
    // Only types with the building property have a footprint; other ids end here.
    const HandleTypeEntry* building = type ? type->FindProperty(PROPERTY_BUILDING, 0xFFFFFFFFu) : nullptr;
    const ProjectObjectEntry* entry = Game().FindObjectType(guid);
    if (!building || !entry)
        return false;
    // The property's own values come first; the type's general value is used only when the
    // property has none.
    out.spacing = building->values ? building->values->GetInt(kBuildingPlacementValue)
                                   : type->GetValue(kBuildingPlacementValue);
    // A headless game measures with its own model manager: the same files give the same
    // footprint with or without a window.
    IModelService& models = Game().GetWorldView() ? *Game().GetWorldView()->GetModels() : Game().GetModels();
    if (entry->m_FileName.empty())
        return false;
    out.model = models.CreateObject(entry->m_FileName, Game().m_ModelMipShift, Game().m_ModelTextureLevels);
    // The geometry is taken from the model instance, which is kept in out beside it.
    out.geometry = out.model && out.model->GetModel() ? out.model->GetModel()->GetGeometry() : nullptr;
    if (!out.geometry)
        return false;
    const Vector3 centre = out.model->GetBoundingCenter(false);
    const Vector3 half = out.model->GetBoundingHalfExtents(false);
    // The box is centre minus and plus half extents: centre 2 with half 5 gives -3 to 7.
    out.low = Vector3(centre.x - half.x, centre.y - half.y, centre.z - half.z);
    out.high = Vector3(centre.x + half.x, centre.y + half.y, centre.z + half.z);
    // An instance whose bounds were never computed (no frame drawn yet) measures with the
    // model file's own box.
    if (half.x <= 0.0f || half.z <= 0.0f) {
        // Corners 0 and 7 of the file's box serve as its low and high ends.
        out.low = out.geometry->m_Bounds.m_Corners[0];
        out.high = out.geometry->m_Bounds.m_Corners[7];
    }
    Vector3 dummy[8];
    // A model with a box of this name uses that box instead of its visible bounds, whichever of
    // the two sources above gave them.
    if (out.model->GetDummyBox("blocking01", dummy)) {
        // Starting from a real corner instead of 0 keeps the origin out of the box. The minimum
        // and maximum are taken over all eight, so the order of the corners does not matter.
        out.low = out.high = dummy[0];
        for (const Vector3& c : dummy) {
            out.low = Vector3(std::min(out.low.x, c.x), std::min(out.low.y, c.y), std::min(out.low.z, c.z));
            out.high = Vector3(std::max(out.high.x, c.x), std::max(out.high.y, c.y), std::max(out.high.z, c.z));
        }
    }
    return true;
}

void CGameEngineKIServices::SnapCornerToCell(Vector3& position, const Vector3& corner) const
{
    const float tileX = static_cast<float>(Game().GetHandleManager()->GetTileSize(0));
    const float tileZ = static_cast<float>(Game().GetHandleManager()->GetTileSize(2));
    // Where the corner stands in the world when the building is at this position.
    const float cornerX = position.x + corner.x, cornerZ = position.z + corner.z;
    // The building moves back by the corner's distance past its cell boundary. With tiles of 10,
    // position 47 and corner -12, the corner is at 35 and its cell starts at 30, so the position
    // becomes 42. Using floor keeps the direction the same for negative coordinates.
    position.x -= cornerX - std::floor(cornerX / tileX) * tileX;
    position.z -= cornerZ - std::floor(cornerZ / tileZ) * tileZ;
}

bool CGameEngineKIServices::SnapBuildingPosition(GUID guid, Vector3& position, float angle)
{
    BuildingFootprint footprint;
    if (!LoadBuildingFootprint(guid, footprint))
        return false;
    Matrix4 rotation;
    Mat4RotationY(rotation, angle);
    Vector3 corner;
    // The box's low corner is turned with the building before snapping, so it is that turned
    // corner which lands on a cell boundary. The box itself is not measured anew.
    Vec3TransformCoord(corner, footprint.low, rotation);
    SnapCornerToCell(position, corner);
    return true;
}

bool CGameEngineKIServices::FindBuildingPlace(int32_t& x, int32_t& z, GUID guid, int32_t list, int32_t plane, int32_t region)
{
    BuildingFootprint footprint;
    if (!LoadBuildingFootprint(guid, footprint))
        return false;
    const float tileX = static_cast<float>(Game().GetHandleManager()->GetTileSize(0));
    const float tileZ = static_cast<float>(Game().GetHandleManager()->GetTileSize(2));
    // Cells become world units, with height 0. With tiles of 10 and a low corner of -12, cell 5
    // starts as 50; the corner at 38 moves to 30, the position to 42, and the cell handed back is
    // 4. Callers must therefore go on with the returned cell, not the one they asked for.
    Vector3 position(static_cast<float>(x) * tileX, 0.0f, static_cast<float>(z) * tileZ);
    // The footprint's minimum corner goes onto a cell boundary.
    SnapCornerToCell(position, footprint.low);
    // Checked unrotated, with angle 0, and after snapping, so the place tested is the snapped one.
    // On refusal x and z are still the caller's.
    if (!Game().GetHandleManager()->Costs().CheckBuildingPlacement(footprint.geometry, footprint.low, footprint.high, position, 0.0f,
                                                 footprint.spacing, list, plane, region))
        return false;
    // Whole cells: the callers hand them on as cells.
    x = FixedToInt(FloatToFixed(position.x / tileX));
    z = FixedToInt(FloatToFixed(position.z / tileZ));
    return true;
}

bool CGameEngineKIServices::BuildBuildingByName(const std::string& unitName, GUID guid, int32_t x, int32_t z)
{
    const HID builderHid = Game().FindHandleByName(unitName);
    const CHandle* builder = Game().GetHandleManager() ? Game().GetHandleManager()->GetHandle(builderHid, false) : nullptr;
    if (!builder)
        return false;
    // The owner is read from the builder's id; the place is checked and the command carried out
    // for that player.
    const int32_t list = HIDList(builderHid);
    // This may change x and z, and the command below is built from the changed cells. Plane and
    // region are passed as -1.
    if (!FindBuildingPlace(x, z, guid, list, -1, -1))
        return false;
    // Formed from whole cells, so a snapped position of 42 with tiles of 10 is sent as 40.
    const float wx = static_cast<float>(x) * static_cast<float>(Game().GetHandleManager()->GetTileSize(0));
    const float wz = static_cast<float>(z) * static_cast<float>(Game().GetHandleManager()->GetTileSize(2));
    // Seven integers in a fixed order that both branches share. The two coordinates travel as
    // float bits, not as converted numbers, so their fractions survive.
    const std::vector<int32_t> params = {static_cast<int32_t>(guid), 0, std::bit_cast<int32_t>(wx), 0,
                                         std::bit_cast<int32_t>(wz), 1, static_cast<int32_t>(builderHid)};
    if (Game().GetNetwork()) {
        // A posted command carries its id and parameter count in front: nine integers in all. In a
        // network game it goes only to the network here and is not executed directly.
        std::vector<int32_t> block = {PCMD_PLACE_BUILDING, static_cast<int32_t>(params.size())};
        block.insert(block.end(), params.begin(), params.end());
        Game().GetNetwork()->PostCommand(block);
    } else {
        CMessageBlock block = CMessageBlock::WithCount(PCMD_PLACE_BUILDING, static_cast<int32_t>(params.size()));
        for (size_t i = 0; i < params.size(); ++i)
            block.SetParam(static_cast<int32_t>(i), params[i]);
        // The builder's player places: the executor checks it as for a human's click.
        Game().GetHandleManager()->Commands().ExecuteCommandFrom(block, list, true, true);
    }
    // True means that the command was sent or handed to the executor; the executor's own outcome
    // is not looked at.
    return true;
}
