#include "objects/Handle.h"

#include "behaviours/Property.h"
#include "behaviours/PropertyFactory.h"
#include "core/Assert.h"
#include "core/Logger.h"
#include "core/TextArchive.h"
#include "game/GameEngine.h"
#include "game/GameFeedback.h"
#include "game/Player.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleManagerWorld.h"
#include "objects/HandleType.h"
#include "objects/MessageIds.h"
#include "objects/PlayerUpgrades.h"
#include "objects/ProjectCatalog.h"
#include "objects/VisualProxy.h"
#include "world/DiscoveredHandle.h"
#include "world/SectorGrid.h"
#include "world/WorldParticleRecord.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {
// Values that keep a current amount after creation (the others report their maximum).
constexpr int32_t kValuesWithCurrent[] = {VALUE_BUILDTIME, VALUE_HITPOINTS, VALUE_EXTRAENERGY, VALUE_CAPACITY,
                                          VALUE_QUARTER_CAPACITY, VALUE_ENDURANCE, VALUE_MORALE, VALUE_EXPERIENCE,
                                          34, 36, 37};
constexpr int32_t kValuesFilled[] = {VALUE_HITPOINTS, VALUE_EXTRAENERGY, VALUE_ENDURANCE};
// What a pattern or tower object shows: its pattern or tower model, in the towers' pass.
constexpr uint32_t kPatternShowStatus = RENDERPASS_TOWERS;
// Regeneration of extra energy, tenths of a unit per tick.
constexpr int32_t kExtraEnergyRegeneration = 1;
constexpr float kRadToDegrees = 57.295776f;
constexpr int32_t kHandleListForBehavioursMax = 11;
constexpr int32_t kTriggerFlagAttacked = 7;
} // namespace

CHandle::CHandle(CHandleManager* manager, HID hid)
    : m_HID(hid), m_HandleManager(manager), m_BirthTime(manager ? manager->Tick().GetGameTickCounter() : 0),
      m_HandleValues(this)
{
}

CHandle::~CHandle()
{
    // Only the manager destroys an object, and only once it is out of its slot: nothing may find
    // it half gone.
    KORVANTH_ASSERT(!m_HandleManager || m_HandleManager->Registry().Find(m_HID) != this);
    ClearMsgQueue();
    // Running timed upgrades were ended when the manager took the object out of the game.
    RemoveAllLinkedEffects();
    // The remembered image stays in the world until the player sees the place again.
    if (m_DiscoveredHandle && m_RenderHandle)
        m_DiscoveredHandle->TakeRenderHandle(std::move(m_RenderHandle));
    // ---- map grids ----
    if (CSectorGrid* grid = GetSectorGrid())
        grid->RemoveHandle(this);
}

CGameEngine* CHandle::GetGameEngine() const
{
    return m_HandleManager ? m_HandleManager->GetGameEngine() : nullptr;
}

CPlayer* CHandle::GetPlayer() const
{
    CGameEngine* engine = GetGameEngine();
    return engine ? engine->GetPlayer(GetHandleList()) : nullptr;
}

CSectorGrid* CHandle::GetSectorGrid() const
{
    return m_HandleManager ? m_HandleManager->GetSectorGrid() : nullptr;
}

bool CHandle::InitFromType(const CreateHandleRequest& request)
{
    m_GUID = m_ShowGUID = m_effectiveGUID = request.guid;
    const CHandleType* type = m_HandleManager ? m_HandleManager->GetTypeCatalog().GetHandleType(m_GUID) : nullptr;
    m_Position = request.position;
    m_Scale = (request.flags & CREATE_HAS_SCALE) ? request.scale : Vector3(1.0f, 1.0f, 1.0f);
    m_XRot = (request.flags & CREATE_HAS_XROT) ? request.xRot : 0.0f;
    m_YRot = (request.flags & CREATE_HAS_YROT) ? request.yRot : 0.0f;
    m_ZRot = (request.flags & CREATE_HAS_ZROT) ? request.zRot : 0.0f;
    const float degrees = m_YRot * kRadToDegrees;
    m_Direction = FixedNormalizeAngle(WrapSub(FloatToFixed(degrees), FIXED_DEGREES_90));
    m_Pos.SetFromWorld(m_Position);
    ShowSimPlacement();
    m_RasterPos = {FixedToInt(m_Pos.m_x), FixedToInt(m_Pos.m_z)};
    InitValues();
    // The project's block flag, before the behaviours: a decoration marks its cell by it.
    if (const CGameEngine* engine = GetGameEngine())
        if (const ProjectObjectEntry* entry = engine->GetProjectCatalog().GetObjectEntry(m_GUID))
            m_ObjectBlockPath = entry->m_BlockPath != 0;
    CreateProperties(type, request);
    SetupRender((request.flags & CREATE_COUNTS_FOR_PLAYER) != 0, (request.flags & CREATE_COUNTS_FOR_PLAYER2) != 0);
    // After the render handle: a building stands on the lowest ground under its model's box.
    PlaceOnGround();
    UpdateWorldMatrix();
    // A building lays out its footprint once its model's box and dummies are known.
    if (HasProperty(PROPERTY_BUILDING, false))
        SendMessage(CMessageBlock(PMSG_BUILDING_LAYOUTFOOTPRINT, {}));
    // ---- map grids ----
    if (CSectorGrid* grid = GetSectorGrid(); grid && grid->IsInitialized())
        grid->AddHandle(this);
    if (m_HandleManager)
        m_HandleManager->World().RegisterDiscovered(this);
    return true;
}

void CHandle::InitValues()
{
    for (int32_t id = VALUE_FIRST; id <= VALUE_LAST; ++id) {
        m_HandleValues.AddModifier(id, GetConfigValue(m_GUID, static_cast<uint32_t>(id)), false, 0);
        m_HandleValues.SetFraction(id, 0);
        const bool keepsCurrent = std::find(std::begin(kValuesWithCurrent), std::end(kValuesWithCurrent), id) !=
                                  std::end(kValuesWithCurrent);
        m_HandleValues.SetHasCur(id, keepsCurrent);
    }
    m_HandleValues.SetCurAdd(VALUE_EXTRAENERGY, kExtraEnergyRegeneration);
    for (int32_t id : kValuesFilled)
        m_HandleValues.Fill(id);
}

bool CHandle::CreateProperties(const CHandleType* type, const CreateHandleRequest& request)
{
    if (request.flags & CREATE_FROM_PATTERN) {
        m_MatchInt = 0;
        // The pattern render handle (made by SetupRender for the pattern GUID) draws in the
        // towers' pass; the wall behaviour may change what is shown.
        SetShowStatus(kPatternShowStatus);
    } else {
        if (type)
            m_MatchInt = static_cast<uint32_t>(type->GetValue(TYPE_VALUE_FLAGS)) & ~0xFFu;
        // A tower object stands for a tower record of the pattern engine; its look is the
        // tower's model, which the project gives its display GUID.
        if (request.flags & CREATE_TOWER) {
            if (!m_HandleManager || !m_HandleManager->Castle().PatternEngine().FindTower(request.towerId))
                return false;
            // Drawn in the towers' pass as the walls are; the tower behaviour may change it.
            SetShowStatus(kPatternShowStatus);
        }
        // The render handle for the display GUID is made by SetupRender, once the behaviours
        // that choose its kind exist.
    }
    SetColorID((request.flags & CREATE_HAS_COLOR) ? request.color
                                                  : (m_HandleManager ? m_HandleManager->Services().GetPlayerColor(GetHandleList()) : 0));
    const int32_t list = std::min(request.handleList, kHandleListForBehavioursMax);
    const bool flag = (request.flags & (CREATE_COUNTS_FOR_PLAYER | CREATE_COUNTS_FOR_PLAYER2)) != 0;
    if (type) {
        for (int32_t id = 0; id < PROPERTY_SLOT_COUNT; ++id) {
            const HandleTypeEntry* entry = type->FindProperty(id, 0xFFFFFFFFu);
            if (!entry || !entry->values)
                continue;
            std::unique_ptr<CProperty> property = CreateProperty(id);
            if (!property)
                continue;
            CProperty* p = property.get();
            m_Properties.Set(id, std::move(property));
            p->StorePropBits(static_cast<int32_t>(entry->mask));
            p->Init(entry->values.get(), list, flag);
            RequestPropertyEnable(id, true);
        }
    }
    ApplyPropertyRequests();
    SendMessage(CMessageBlock(PMSG_PATTERN_SETPID, {request.patternPID, 0}));
    return true;
}

bool CHandle::SetupRender(bool count, bool count2)
{
    // The fog snapshot is made by CHandleManager::RegisterDiscovered.
    InitRenderHandle(nullptr);
    if (m_RenderHandle) {
        const CGameEngine* game = GetGameEngine();
        m_RenderHandle->SetNoShadow(game && game->IsInNoShadowArea(m_RasterPos.x, m_RasterPos.y));
    }
    UpdateWorldMatrix();
    InitHitZones();
    InitFireArray();
    if ((count || count2) && GetHandleList() < HANDLE_LIST_PLAYER_COUNT) {
        if (CPlayer* player = GetPlayer()) {
            player->AddResource(RESOURCE_LIVINGSPACE_USED, m_HandleValues.GetCurrent(VALUE_HOUSING));
            player->AddResource(RESOURCE_LIVINGSPACE, m_HandleValues.GetCurrent(VALUE_LIVINGSPACE));
        }
    }
    return true;
}

uint32_t CHandle::SetStatus(uint32_t bits, bool set)
{
    const uint32_t old = m_Status;
    m_Status = set ? (m_Status | bits) : (m_Status & ~bits);
    if (m_Status != old) {
        m_Changed = true;
        if (m_HandleManager)
            m_HandleManager->Services().UpdateActiveTargets();
    }
    return old;
}

void CHandle::GetLoad(int32_t& amount, int32_t& kind) const
{
    amount = m_Load;
    kind = m_LoadType;
}

void CHandle::SetLoad(int32_t amount, int32_t kind)
{
    m_Load = amount;
    m_LoadType = kind;
    m_HandleValues.SetCurrent(VALUE_CAPACITY, amount);
    if (m_HandleManager)
        m_HandleManager->Services().UpdateActiveTargets();
}

int32_t CHandle::GetConfigValue(GUID guid, uint32_t id) const
{
    return m_HandleManager ? m_HandleManager->GetConfigStore().GetConfigValue(GetHandleList(), guid, id) : 0;
}

void CHandle::PlayLocalActionSound(int32_t action, int32_t soundFlags) const
{
    constexpr int32_t kUsualFlags = 67, kNoVariant = -1, kEffectsGroup = 1;
    if (!m_HandleManager || GetHandleList() != m_HandleManager->GetLocalPlayer())
        return;
    m_HandleManager->GetEconomy().Feedback().PlayActionSound(action, soundFlags ? soundFlags : kUsualFlags, m_GUID, kNoVariant,
                                                kEffectsGroup);
}

int32_t CHandle::GetUpgradeSum(int32_t valueId) const
{
    // Straight to the upgrades part: every object's maxima ask it every tick.
    return m_HandleManager ? m_HandleManager->GetUpgrades().GetUpgradeSum(GetHandleList(), m_GUID, valueId) : 0;
}

CHandle* CHandle::GetLinkedHandle() const
{
    if (IsNoHID(m_LinkedHID) || !m_HandleManager)
        return nullptr;
    return m_HandleManager->GetHandle(m_LinkedHID, false);
}

void CHandle::SetFireStatus(int32_t percent)
{
    constexpr uint32_t kBurnable = 0x200000;
    if (!(m_MatchInt & kBurnable))
        return;
    m_FireStatus = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(percent) * 100, 0, 10000));
}

void CHandle::SetLastAttacker(HID attacker)
{
    if (m_HandleManager)
        m_HandleManager->Players().SetTriggerFlag(m_HID, kTriggerFlagAttacked);
    m_NumTicksSinceLastAttack = 0;
    m_LastAttackerHID = attacker;
    SendMessage(CMessageBlock(PMSG_ATTACK_ATTACKHANDLE, {attacker}));
    if (m_HandleManager && m_HandleManager->GetEconomy().IsComputerList(GetHandleList()))
        m_HandleManager->Services().NoteAttackedHandle(m_HID, m_RasterPos.x, m_RasterPos.y);
}

std::unique_ptr<CProperty> CHandle::CreateProperty(int32_t id)
{
    std::unique_ptr<CProperty> property = CreatePropertyObject(id, this);
    if (property)
        property->SetPropertyId(id);
    return property;
}

void CHandle::SetProperty(int32_t id, std::unique_ptr<CProperty> property)
{
    if (property)
        property->SetPropertyId(id);
    m_Properties.Set(id, std::move(property));
}

GUID CHandle::GetPlayerTypeGUID() const
{
    return m_HandleManager ? m_HandleManager->Guids().GetUpgradedBuildingGuid(GetHandleList(), m_GUID) : m_GUID;
}

void CHandle::ApplyUpgradeBits(uint32_t mask)
{
    const GUID g = GetPlayerTypeGUID();
    const CHandleType* type = m_HandleManager ? m_HandleManager->GetTypeCatalog().GetHandleType(g) : nullptr;
    for (int32_t id = 0; id < PROPERTY_SLOT_COUNT; ++id) {
        CProperty* p = GetProperty(id);
        if (!p)
            continue;
        bool on = false;
        if ((static_cast<uint32_t>(p->GetPropBits()) & mask) != 0 && g == m_effectiveGUID) {
            on = true;
        } else if (const HandleTypeEntry* entry = type ? type->FindProperty(id, mask) : nullptr) {
            p->ReadTypeValues(entry->values.get());
            p->StorePropBits(static_cast<int32_t>(entry->mask));
            on = true;
        }
        p->SetEnabled(on);
    }
    m_effectiveGUID = g;
}

void CHandle::ReloadPropertyValues()
{
    const CHandleType* type = m_HandleManager ? m_HandleManager->GetTypeCatalog().GetHandleType(m_GUID) : nullptr;
    if (!type)
        return;
    for (int32_t id = 0; id < PROPERTY_SLOT_COUNT; ++id)
        if (CProperty* p = GetProperty(id))
            if (const HandleTypeEntry* entry = type->FindProperty(id, static_cast<uint32_t>(p->GetPropBits())))
                p->ReadTypeValues(entry->values.get());
}

// ---- savegame ----

void CHandle::SerializeRecordMembers(CTextArchive& a)
{
    a.MemberVector3("m_Position", m_Position, 0);
    a.MemberInt("m_GUID", m_GUID, 0);
    a.MemberInt("m_ShowGUID", m_ShowGUID, 0);
    a.MemberFloat("m_BuildProgress", m_BuildProgress, 0);
    a.MemberVector3("m_Scale", m_Scale, 0);
    a.MemberFloat("m_XRot", m_XRot, 0);
    a.MemberFloat("m_YRot", m_YRot, 0);
    a.MemberFloat("m_ZRot", m_ZRot, 0);
    a.MemberInt("m_MoveMsgHID", m_MoveMsgHID, 0);
    a.MemberInt("m_MoveMsg", m_MoveMsg, 0);
    a.MemberInt("m_RelDirection", m_RelDirection, 0);
    a.MemberInt("m_SpecialTimeCounter", m_SpecialTimeCounter, 0);
    a.MemberBool("m_BlendingEnabled", m_BlendingEnabled, 0);
    a.MemberInt("m_NextEffectID", m_NextEffectID, 0);
    a.MemberFloat("m_DebugRadius", m_DebugRadius, 0);
    a.MemberPoint3D("m_Pos", m_Pos, 0);
    a.MemberBool("m_Selectable", m_Selectable, 0);
    a.MemberBool("m_CollisionDisabled", m_CollisionDisabled, 0);
    a.MemberInt("m_ColRadius", m_ColRadius, 0);
    a.MemberInt("m_ColWarnRadius", m_ColWarnRadius, 0);
    a.MemberInt("m_LastAttackerHID", m_LastAttackerHID, 0);
    a.MemberInt("m_NumTicksSinceLastAttack", m_NumTicksSinceLastAttack, 0);
    a.MemberInt("m_Direction", m_Direction, 0);
    a.MemberDword("m_ShowStatus", m_ShowStatus, 0);
    a.MemberInt("m_lastAnimNr", m_lastAnimNr, 0);
    a.MemberInt("m_newAnimNr", m_newAnimNr, 0);
    a.MemberFloat("m_newAnimSpeed", m_newAnimSpeed, 0);
    a.MemberInt("m_Load", m_Load, 0);
    a.MemberInt("m_LoadType", m_LoadType, 0);
    a.MemberPoint3D("m_IgnorePoint", m_IgnorePoint, 0);
    a.MemberInt("m_IgnoreRadius", m_IgnoreRadius, 0);
    a.MemberInt("m_IgnoreHID", m_IgnoreHID, 0);
    a.MemberBool("m_IsIgnoreRegion", m_IsIgnoreRegion, 0);
    a.MemberInt("m_LinkedHID", m_LinkedHID, 0);
    a.MemberInt("m_ColorID", m_ColorID, 0);
    a.MemberInt("m_TrefferZonenCounter", m_TrefferZonenCounter, 0);
    a.MemberInt("m_YOffset", m_YOffset, 0);
    a.MemberInt("m_KISelectionFlag", m_KISelectionFlag, 0);
    a.MemberIntXY("m_RasterPos", m_RasterPos, 0);
    a.MemberDword("m_MatchInt", m_MatchInt, 0);
    a.MemberObject("m_HandleValues", m_HandleValues, 0);
    a.MemberBool("m_IsClearingUp", m_IsClearingUp, 0);
    a.MemberInt("m_QuarterParent", m_QuarterParent, 0);
    a.MemberObject("m_MessageFilter", m_MessageFilter, 0);
    a.MemberBool("m_ObjectBlockPath", m_ObjectBlockPath, 0);
    a.MemberInt("m_LastExperienceRank", m_LastExperienceRank, 0);
    a.MemberList("m_TempUpgradeList", m_TempUpgradeList, 0);
    SerializeLinkedEffects(a, m_LinkedEffects);
    a.MemberObject("m_MessageQueue", m_MessageQueue, 0);
    a.MemberBool("m_IsVisible", m_IsVisible, 0);
    a.MemberInt("m_ShowCounterUpgrade", m_ShowCounterUpgrade, 0);
    a.MemberBool("m_IsInvulnerable", m_IsInvulnerable, 0);
    a.MemberInt("m_BlinkTime", m_BlinkTime, 0);
    a.MemberInt("m_BannerLeaderHID", m_BannerLeaderHID, 0);
    a.MemberInt("m_BannerFormation", m_BannerFormation, 0);
    a.MemberInt("m_OrderAnimCount", m_OrderAnimCount, 0);
    a.MemberInt("m_VisionConeAngle", m_VisionConeAngle, 0);
    a.MemberInt("m_BannerEffectID", m_BannerEffectID, 0);
    a.MemberInt("m_FireStatus", m_FireStatus, 0);
    a.MemberInt("m_LastFireStatus", m_LastFireStatus, 0);
    a.MemberInt("m_BackDraft_Timeout", m_BackDraft_Timeout, 0);
    a.MemberInt("m_cumulatedFireHitvalue", m_cumulatedFireHitvalue, 0);
}

namespace {
// "PROPID%02d" of every slot, made once: a load asks for each slot of every object.
const char* PropertySlotName(int32_t id)
{
    static const auto names = [] {
        std::array<std::array<char, 16>, PROPERTY_SLOT_COUNT> table{};
        for (int32_t slot = 0; slot < PROPERTY_SLOT_COUNT; ++slot)
            std::snprintf(table[static_cast<size_t>(slot)].data(), 16, "PROPID%02d", slot);
        return table;
    }();
    return names[static_cast<size_t>(id)].data();
}
} // namespace

void CHandle::SerializeProperties(CTextArchive& a)
{
    for (int32_t id = 0; id < PROPERTY_SLOT_COUNT; ++id) {
        const char* const name = PropertySlotName(id);
        if (!a.IsLoading()) {
            if (CProperty* p = GetProperty(id))
                a.MemberObject(name, *p, 0);
            continue;
        }
        if (!a.HasMember(name))
            continue;
        std::unique_ptr<CProperty> property = CreateProperty(id);
        if (!property) {
            Logger().Warning("CHandle 0x%08X: gespeicherte Property %d ist unbekannt.\n", static_cast<unsigned>(m_HID), id);
            continue;
        }
        a.MemberObject(name, *property, 0);
        m_Properties.Set(id, std::move(property));
    }
}

bool CHandle::Serialize(CTextArchive& a)
{
    SerializeRecordMembers(a);
    if (a.IsLoading()) {
        m_Changed = true;
        ShowSimPlacement();
    }
    SerializeProperties(a);
    a.MemberIntList("m_EnabledProperties", m_Properties.GetEnabledList(), 0);
    m_Properties.SerializeRequests(a);
    a.MemberDword("m_Status", m_Status, 0);
    if (a.IsLoading()) {
        m_Properties.CheckLoadedEnabledList();
        // The render handle's kind follows the loaded behaviours. Living space is already in
        // the saved player resources, and the hit zone counter is saved state of its own.
        const int32_t zoneCounter = m_TrefferZonenCounter;
        SetupRender(false, false);
        m_TrefferZonenCounter = zoneCounter;
        if (m_HandleManager)
            m_HandleManager->World().RegisterDiscovered(this);
    }
    a.MemberStringList("heflist", m_HefList, 0);
    if (a.IsLoading())
        m_MsgQueue.clear();
    a.MemberList("m_MsgQueue", m_MsgQueue, 0);
    a.MemberInt("m_MsgIndex", m_MsgIndex, 0);
    a.MemberBool("m_IsWaiting", m_IsWaiting, 0);
    a.MemberBool("m_MsgDoneOneTime", m_MsgDoneOneTime, 0);
    if (a.IsLoading() && m_MsgQueue.size() > MSG_QUEUE_MAX) {
        // The queue never holds more; a savegame that claims more is damaged.
        Logger().Warning("CHandle 0x%08X: %zu gespeicherte Befehle, nur %zu werden behalten.\n", static_cast<unsigned>(m_HID),
                         m_MsgQueue.size(), MSG_QUEUE_MAX);
        m_MsgQueue.resize(MSG_QUEUE_MAX);
    }
    a.MemberInt("m_effectiveGUID", m_effectiveGUID, 0);
    // Part of the sync state; it stays set while a stopped list keeps the object out of the
    // tick lists. Older savegames lack it.
    a.MemberInt("m_GameTickListIndex", m_GameTickListIndex, -1);
    // Also part of the sync state; a loaded object must not take the time of the load.
    a.MemberInt("m_BirthTime", m_BirthTime, -1);
    if (a.IsLoading() && GetHandleList() < HANDLE_LIST_PLAYER_COUNT && m_HandleManager) {
        const std::vector<GUID> upgrades = m_HandleManager->GetUpgrades().GetPlayerUpgrades(GetHandleList());
        for (int32_t id = 0; id < PROPERTY_SLOT_COUNT; ++id)
            if (CProperty* p = GetProperty(id)) {
                // The saved match bits are the game's: a rule applied again may disagree with
                // them (a garrison stays open while its building is rebuilt).
                const int32_t saved = p->GetMatchInt();
                p->ApplyUpgrades(upgrades);
                p->StoreMatchInt(saved);
            }
    }
    return true;
}

void CHandle::RefreshHudIfSelected(int32_t flags)
{
    CHandleManager* hm = GetHandleManager();
    if (hm && m_IsSelected)
        hm->GetEconomy().RefreshHud(GetHandleList(), flags);
}
