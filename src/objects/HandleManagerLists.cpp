// CHandleManager: creation of objects from a create request, enumeration of the lists, elite
// units and the player-command table that deferred queues replay through.
#include "core/Logger.h"
#include "game/GameEngine.h"
#include "game/GameFeedback.h"
#include "objects/GuidGroups.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleManagerWorld.h"
#include "objects/HandleType.h"
#include "objects/Tournament.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "path/PathPlanner.h"
#include "world/HeightMap.h"
#include "world/Pattern.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {
// Mounted units of the three nations: their old types are made as this one type.
constexpr GUID kReplacementGuid = 8140;
constexpr std::array<GUID, 14> kReplacedGuids = {1020, 1021, 1070, 1090, 1170, 2020, 2021,
                                                 2070, 2090, 2170, 3020, 3021, 3070, 3090};
// A translation names at most a pair, which is never translated again in a well-formed file;
// deeper means a translation that leads back to itself.
constexpr int32_t kMaxTranslationDepth = 4;
// Added to the name of the second object of a translated pair, so that both can be registered
// under names of their own.
constexpr char kMountNameSuffix[] = "pferd";

// Upgrades that go with a translated GUID; a zero fills an unused place.
struct CreationUpgrades {
    GUID guid;
    std::array<GUID, 2> upgrades;
};
constexpr CreationUpgrades kCreationUpgrades[] = {
    {1020, {9026, 0}}, {1021, {9026, 9172}}, {1041, {9173, 0}}, {1081, {9171, 0}},
    {2020, {9426, 0}}, {2021, {9426, 9572}}, {2041, {9573, 0}}, {2081, {9571, 0}},
    {3020, {9826, 0}}, {3021, {9826, 9972}}, {3041, {9973, 0}}, {3081, {9971, 0}},
};
} // namespace

// Gives the upgrades in table order without the zeros: 1021 gives 9026 and 9172, 1020 gives 9026
// alone, and a GUID not listed gives an empty vector.
std::vector<GUID> GetCreationUpgrades(GUID guid)
{
    std::vector<GUID> result;
    for (const CreationUpgrades& entry : kCreationUpgrades)
        if (entry.guid == guid)
            for (GUID upgrade : entry.upgrades)
                if (upgrade != 0)
                    result.push_back(upgrade);
    return result;
}

namespace {
void ApplyCreationUpgrades(CHandleManager& hm, int32_t list, GUID guid)
{
    for (GUID upgrade : GetCreationUpgrades(guid))
        hm.GetUpgrades().ApplyUpgrade(list, upgrade, false);
}

bool IsGroundFreeForTree(const CHandleManager& hm, const Vector3& position)
{
    // Cells far off the map (or no number at all) are as occupied as cells off its edge.
    constexpr float kCellLimit = 1.0e9f;
    // Turns the map position into a cell; with a tile size of 32, x = 100 lies in cell 3. The
    // lower bound of 1 prevents a division by zero.
    const float cx = position.x / static_cast<float>(std::max(1, hm.GetTileSize(0)));
    const float cz = position.z / static_cast<float>(std::max(1, hm.GetTileSize(2)));
    const PathPlanner* planner = hm.World().GetPathPlanner();
    // Written as "not less than" so that a NaN, which fails every comparison, is refused too. The
    // limit must be tested before the casts below, because converting a float beyond the range of
    // int32_t is undefined. Without a planner no ground counts as free.
    if (!planner || !(std::fabs(cx) < kCellLimit) || !(std::fabs(cz) < kCellLimit))
        return false;
    return planner->GetCellCost(static_cast<int32_t>(cx), static_cast<int32_t>(cz), 0) == PATH_COST_FREE;
}

// Picks the list an object goes into, or -1 to refuse it. The type's flags come before the list
// the request names, and are tested in the order tree, resource, neutral, so a type with several
// of them goes by the first.
int32_t ChooseList(const CHandleManager& hm, const CHandleType& type, CreateHandleRequest& request)
{
    const int32_t flags = type.GetValue(TYPE_VALUE_FLAGS);
    if (flags & TYPE_FLAG_TREE) {
        if (!IsGroundFreeForTree(hm, request.position)) {
            Logger().Warning("Konnte Handle nicht erstellen: Untergrund ist bebaut\n");
            return -1;
        }
        return HANDLE_LIST_TREES;
    }
    if (flags & TYPE_FLAG_RESOURCE)
        return HANDLE_LIST_RESOURCES;
    if (flags & TYPE_FLAG_NEUTRAL)
        return HANDLE_LIST_NEUTRAL;
    // An invalid list is treated in two ways: without CREATE_LIST_CHOSEN the request is refused,
    // with it the object goes to list 0. CreateHandle sets that flag itself once a list is found,
    // so a request used again takes the second way.
    if (!(request.flags & CREATE_LIST_CHOSEN)) {
        if (request.handleList < 0 || request.handleList >= HANDLE_LIST_COUNT) {
            Logger().Warning("no valid hl, ignoring create handle\n");
            return -1;
        }
        return request.handleList;
    }
    if (request.handleList < 0 || request.handleList > HANDLE_LIST_NEUTRAL) {
        Logger().Warning("no valid hl, correct hl to player1\n");
        return 0;
    }
    return request.handleList;
}

// Creates what a translation text names: one GUID, or two joined by a plus sign, of which the
// first becomes the rider and the second its mount. Both go through CreateHandle with the same
// request, so the second starts with the list and flags the first one left there.
CHandle* CreateTranslated(CHandleManager& hm, CreateHandleRequest& request, const std::string& name,
                          const std::string& translation)
{
    // The upgrades are looked up under the untranslated GUID, so this must come before the next
    // line overwrites it.
    ApplyCreationUpgrades(hm, request.handleList, request.guid);
    request.guid = AtoiLatin1(translation);
    CHandle* first = hm.CreateHandle(request, name);
    if (!first)
        return nullptr;
    const size_t plus = translation.find('+');
    if (plus != std::string::npos) {
        request.guid = AtoiLatin1(translation, plus + 1);
        // A rider named "Otto" gets a mount named "Ottopferd". An empty name stays empty, because
        // the bare suffix would otherwise be registered as a name.
        CHandle* second = hm.CreateHandle(request, name.empty() ? std::string() : name + kMountNameSuffix);
        if (!second)
            return nullptr; // the first object stays
        // Sent once both objects exist, since the message carries the mount's HID.
        first->SendMessage(CMessageBlock(PMSG_RIDING_MOUNT_DESTREACHED, {second->GetHID()}));
    }
    first->SendMessage(CMessageBlock(PMSG_SIEGEENGINE_DISMANTLE_AT_ONCE, {}));
    return first;
}
} // namespace

// Makes one object, or the objects of a translation, and returns null on refusal. For an
// untranslated GUID, all the tests come before a slot is filled, so a refusal leaves the registry
// as it was. The request is changed on the way: GUID, list, flags and, for a pattern, position and
// turn hold the values used, which matters to a caller that passes it on.
CHandle* CHandleManager::CreateHandle(CreateHandleRequest& request, const std::string& name)
{
    if (!m_ListsAllocated)
        return nullptr;
    if (request.flags & CREATE_FROM_PATTERN) {
        // A placed pattern's object stands where the pattern lies, of its GUID and turn.
        const CPattern* pattern = m_Castle->PatternEngine().FindPattern(request.patternPID);
        if (!pattern)
            return nullptr;
        request.position = pattern->m_Pos;
        request.guid = pattern->m_GUID;
        request.yRot = pattern->m_Rot.y;
        // The flags are set here because the values were just filled in, so a pattern request
        // passes the tests below even if the caller gave no position.
        request.flags |= CREATE_VALID | CREATE_HAS_POSITION | CREATE_HAS_YROT;
    }
    if (!(request.flags & CREATE_VALID))
        return nullptr;

    // Translation comes before the type lookup, so a translated GUID needs no type of its own.
    const std::string translation = m_GuidGroups.GetTranslation(request.guid);
    if (!translation.empty()) {
        // The depth counts translations nested in each other: four may be open at once and a fifth
        // is refused. Without the limit, a GUID leading back to itself would recurse until the
        // stack is used up.
        if (m_TranslationDepth >= kMaxTranslationDepth) {
            Logger().Warning("Konnte Handle nicht erstellen: GUID %d wird im Kreis \xfc" "bersetzt\n", request.guid);
            return nullptr;
        }
        ++m_TranslationDepth;
        CHandle* result = CreateTranslated(*this, request, name, translation);
        // Lowered again whether or not the creation succeeded; otherwise failed attempts would add
        // up and block later translations.
        --m_TranslationDepth;
        return result;
    }
    // Reached only by a GUID without a translation, so a translation entry for 1020 takes
    // precedence; without one, 1020 becomes 8140.
    if (std::find(kReplacedGuids.begin(), kReplacedGuids.end(), request.guid) != kReplacedGuids.end())
        request.guid = kReplacementGuid;

    const CHandleType* type = GetTypeCatalog().GetHandleType(request.guid);
    if (!type)
        return nullptr;
    const int32_t list = ChooseList(*this, *type, request);
    if (list < 0)
        return nullptr;
    // Written back so that the second object of a pair, made from the same request, starts from
    // the list found here.
    request.handleList = list;
    request.flags |= CREATE_LIST_CHOSEN;
    if (!(request.flags & CREATE_HAS_POSITION))
        return nullptr;
    const float x = request.position.x;
    const float z = request.position.z;
    // The negated test also refuses a NaN. Zero is still on the map, the world size itself is not.
    if (!(x >= 0.0f && x < GetWorldSizeX())) {
        Logger().Warning("Konnte Handle nicht erstellen: init.Pos.x ung\xfc" "ltig (%f)\n", static_cast<double>(x));
        return nullptr;
    }
    if (!(z >= 0.0f && z < GetWorldSizeZ())) {
        Logger().Warning("Konnte Handle nicht erstellen: init.Pos.z ung\xfc" "ltig (%f)\n", static_cast<double>(z));
        return nullptr;
    }
    if ((request.flags & CREATE_TOWER) && !m_Castle->PatternEngine().FindTower(request.towerId)) {
        // An object without its tower model could never be drawn.
        Logger().Warning("Konnte Handle nicht erstellen: Turm %d existiert nicht\n", request.towerId);
        return nullptr;
    }
    // Searched after the tests on type, list and position, and in the list ChooseList settled on,
    // as capacity belongs to the single list.
    const int32_t slot = m_Registry.FindFreeSlot(list);
    if (slot < 0) {
        Logger().Warning("CHandleManager::CreateHandle() Maximal zul\xe4ssige Handleanzahl wird \xfc" "berschritten. (%d)\n",
                         m_Registry.GetCapacity(list));
        return nullptr;
    }
    // The HID comes from the slot's next generation, which Place advances.
    auto owned = std::make_unique<CHandle>(this, HID_NONE);
    // The plain pointer is taken before the move, which leaves the unique_ptr empty; from Place on
    // the registry owns the object.
    CHandle* handle = owned.get();
    const HID hid = m_Registry.Place(list, slot, std::move(owned));
    // Must come before the steps below that use the HID: the name, the temporary running list and
    // the elite slots.
    handle->SetHID(hid);
    m_Registry.AddNew(handle);
    if (!name.empty() && m_GameEngine)
        m_GameEngine->RegisterUnitName(name, hid);
    // Has to run before the counting, the building test and the elite update, which ask the object
    // for its type or properties.
    handle->InitFromType(request);
    if (request.flags & (CREATE_COUNTS_FOR_PLAYER | CREATE_COUNTS_FOR_PLAYER2))
        Guids().AddGuidCount(list, handle->GetTypeGUID(), 1);
    // An object of a running list joins the tick list at once. One of a list that is not running
    // is noted as temporarily running instead, and index -1 marks it as being in no tick list.
    if (m_Registry.IsRunning(list)) {
        Registry().AddToTickList(handle);
    } else {
        m_Registry.AddTempRunning(list, hid);
        handle->SetGameTickListIndex(-1);
    }
    if (m_World->GetHeightMap() && handle->HasProperty(PROPERTY_BUILDING, false))
        m_World->GetHeightMap()->RegisterHandle(*handle, true);
    // Comes last because it finds the object again through its HID and needs its type GUID.
    UpdateEliteUnitUsed(hid, true);
    return handle;
}

HID CHandleManager::GetFirstHIDOfList(int32_t list) const
{
    const CHandle* handle = Registry().FirstInList(list);
    // HID_NONE for an empty list, which ends loops such as the one in ShowHeroPortraits before
    // their first step.
    return handle ? handle->GetHID() : HID_NONE;
}

void CHandleManagerCommands::SetCommandExecutor(int32_t commandId, CommandExecutor executor)
{
    // A second executor for the same id replaces the first.
    m_CommandExecutors[commandId] = std::move(executor);
}

bool CHandleManagerCommands::ExecuteCommand(const CMessageBlock& command, bool direct, bool record)
{
    // The game's own commands; commands of players come through ExecuteCommandFrom.
    return ExecuteCommandFrom(command, COMMAND_SENDER_GAME, direct, record);
}

// Does nothing for a HID without an object or for a type the tournament does not know as elite.
// Because the type is read from the object, a call with used = false must come while the object
// can still be found.
void CHandleManager::UpdateEliteUnitUsed(HID hid, bool used)
{
    const CHandle* handle = GetHandle(hid, false);
    const int32_t index = handle ? m_Tournament->EliteIndex(handle->GetTypeGUID()) : -1;
    if (index < 0)
        return;
    const int32_t list = HIDList(hid);
    // Elite units on the neutral list or those after it count as unused for the tournament, even
    // when used is true.
    m_Tournament->SetEliteUnitUsed(index, used && list < HANDLE_LIST_NEUTRAL);
    // The buttons are redrawn only if the player records report success and the slot belongs to
    // the local player.
    if (!m_Players.SetEliteSlotUsed(list, hid, used))
        return;
    if (list == m_LocalPlayer)
        Guids().ShowEliteSlots();
}

namespace {
// The in-game GUI's slot buttons: {61, 3, index, HID, show}; it ignores those past its four.
// {60, 1, show} is its extra button.
constexpr int32_t kGuiEliteExtraButton = 60, kGuiEliteSlotButton = 61, kEliteSlotButtons = 4;

void ClearEliteSlotButtons(IGameFeedback& feedback)
{
    for (int32_t i = 0; i < kEliteSlotButtons; ++i)
        feedback.SendToolbarMessage({kGuiEliteSlotButton, 3, i, 0, 0});
}
}  // namespace

void CHandleManagerGuids::HideSlotButtons()
{
    ClearEliteSlotButtons(m_Manager.GetEconomy().Feedback());
    m_Manager.GetEconomy().Feedback().SendToolbarMessage({kGuiEliteExtraButton, 1, 0});
}

void CHandleManagerGuids::ShowEliteSlots()
{
    if (m_Manager.GetGameEngine() && m_Manager.GetGameEngine()->IsCinemaScope())
        return;
    // Cleared first, as the loop sends nothing for buttons it does not fill, and an elite unit
    // that is gone would otherwise stay on show.
    ClearEliteSlotButtons(m_Manager.GetEconomy().Feedback());
    // Counts the objects found, not the slots, so the buttons fill without gaps: if the second of
    // three slots has no object, the third appears on button 1.
    int32_t n = 0;
    for (HID hid : m_Manager.Players().GetEliteSlots(m_Manager.GetLocalPlayer()))
        if (m_Manager.GetHandle(hid, false))
            m_Manager.GetEconomy().Feedback().SendToolbarMessage({kGuiEliteSlotButton, 3, n++, int32_t(hid), 1});
}
