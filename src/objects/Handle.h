#pragma once
// CHandle: one game object (unit, building, tree, resource, wall piece). It holds what every
// object has in common: type, HID, position, status bits, values, and up to 60 behaviours;
// all behaviour-specific logic lives in the behaviours. Messages reach it synchronously
// (SendMessage), through its queue (PostMessage, QueueOrder: filtered, carried out by the tick
// once no behaviour is busy) or handed over (IssueOrder). Only CHandleManager creates and
// deletes objects. Objects and behaviours live in the object arena, so that an object and the
// behaviours it makes lie together in huge pages.
//
// Threads: game thread only.
#include "core/IntList.h"
#include "core/ObjectArena.h"
#include "core/Point3D.h"
#include "core/Serializable.h"
#include "engine/maths/Matrix4.h"
#include "engine/maths/Vector3.h"
#include "objects/CreateHandleRequest.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageQueue.h"
#include "objects/MsgFilter.h"
#include "objects/PlayerCommandIds.h"
#include "objects/PropertyTable.h"
#include "objects/TempUpgradeDefs.h"
#include "objects/VisualProxy.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CGameEngine;
struct CCollisionPair;
class CHandleManager;
class CHandleType;
class CPlayer;
class CProperty;
class CSectorGrid;
class ModelGeometry;
class IModelInstance;
class CDiscoveredHandle;

inline constexpr size_t MSG_QUEUE_MAX = 25;
// The action sound of a unit that came out of its building and of a building just finished.
inline constexpr int32_t ACTION_SOUND_READY = 104;
struct MatchRule;

struct RasterPos {
    int32_t x = 0;
    int32_t y = 0;
};

class alignas(64) CHandle : public CSerializable, public CArenaObject {
public:
    CHandle(CHandleManager* manager, HID hid);
    ~CHandle() override;
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;

    // ---- lifecycle ----
    bool InitFromType(const CreateHandleRequest& request);
    bool CreateProperties(const CHandleType* type, const CreateHandleRequest& request);
    bool SetupRender(bool count, bool count2);
    bool Serialize(CTextArchive& archive) override;

    // ---- record ----
    HID GetHID() const { return m_HID; }
    // Only the manager renames an object (creation, change of list).
    void SetHID(HID hid) { m_HID = hid; }
    GUID GetTypeGUID() const { return m_GUID; }
    int32_t GetHandleList() const { return HIDList(m_HID); }
    const CPoint3D& GetPos() const { return m_Pos; }
    Fixed GetPosX() const { return m_Pos.m_x; }
    Fixed GetPosZ() const { return m_Pos.m_z; }
    Fixed GetColRadius() const { return m_ColRadius; }
    int32_t GetColorID() const { return m_ColorID; }
    // The render handle, when there is one, takes the player colour of the index.
    void SetColorID(int32_t color);
    // Returns the old status word.
    uint32_t SetStatus(uint32_t bits, bool set);
    bool HasStatus(uint32_t bits) const { return (m_Status & bits) != 0; }
    uint32_t GetStatus() const { return m_Status; }
    void SetShowStatus(uint32_t word) { m_ShowStatus = word; }
    void AddShowStatus(uint32_t bits) { m_ShowStatus |= bits; }
    void RemoveShowStatus(uint32_t bits) { m_ShowStatus &= ~bits; }
    void GetLoad(int32_t& amount, int32_t& kind) const;
    void SetLoad(int32_t amount, int32_t kind);
    CHandleValues& GetValues() { return m_HandleValues; }
    int32_t GetConfigValue(GUID guid, uint32_t id) const;
    // The type's sound for an action, without position and only for the local player's own
    // objects (a unit ready, a building finished); sound flags 0 mean the usual 67.
    void PlayLocalActionSound(int32_t action, int32_t soundFlags = 0) const;
    // Sum of the owner player's upgrade percents for this object's type and a value id.
    int32_t GetUpgradeSum(int32_t valueId) const;
    CHandle* GetLinkedHandle() const;
    bool CheckMatchBits(int32_t code) const;
    void SetFireStatus(int32_t percent);
    // Asks the HUD of the owner's player to redraw what flags name, when this object is selected.
    void RefreshHudIfSelected(int32_t flags);
    int32_t GetFireStatus() const { return m_FireStatus / 100; }
    void SetLastAttacker(HID attacker);

    CHandleManager* GetHandleManager() const { return m_HandleManager; }
    CGameEngine* GetGameEngine() const;
    CPlayer* GetPlayer() const;
    CSectorGrid* GetSectorGrid() const;

    // ---- map queries (match rules, distances; used by the sector grid) ----
    // Whether the object passes a match-rule chain for the asking player (negative: its own list).
    bool Match(const MatchRule& rule, int32_t player, int32_t* outPosition) const;
    // Whether the point (null: the object's position) lies where the object ignores others.
    // Inline: asked for both units of every pair the overlap weighs, and most units have none
    // of the bits that could make it true.
    bool IsInIgnoreRegion(const CPoint2D* point = nullptr) const
    {
        constexpr uint32_t kMayIgnore =
            STATUS_ONWALL | STATUS_ISMOUNTEDONBOAT | STATUS_ISMOUNTED | STATUS_QUARTERED | STATUS_IGNOREREGION;
        return (m_Status & kMayIgnore) != 0 && IsInIgnoreRegionAt(point);
    }
    // Files the object again in the sector grid, whose fine cells follow the radius.
    void SetColRadius(Fixed radius);

    // ---- behaviours ----
    bool HasProperty(int32_t id, bool includeDisabled) const { return m_Properties.Has(id, includeDisabled); }
    CProperty* GetProperty(int32_t id) const { return m_Properties.Get(id); }
    std::unique_ptr<CProperty> CreateProperty(int32_t id);
    // Puts a behaviour into slot id in place of the one there (which is deleted); the active
    // list is left as it is. For behaviours that swap a sibling and for test doubles.
    void SetProperty(int32_t id, std::unique_ptr<CProperty> property);
    void ApplyUpgradeBits(uint32_t mask);
    void ReloadPropertyValues();
    void RequestPropertyEnable(int32_t id, bool on) { m_Properties.RequestEnable(id, on); }
    void ApplyPropertyRequests() { m_Properties.ApplyRequests(); }
    bool IsAnyPropertyBusy() const { return m_Properties.IsAnyBusy(); }
    bool AbortAllProperties() { return m_Properties.AbortAll(); }
    const CIntList& GetEnabledProperties() const { return m_Properties.GetEnabledList(); }
    // The tick walks thousands of objects, each on its own lines: asking for the next ones'
    // memory while one ticks hides most of the wait. The record's hot lines (their addresses
    // taken while the object exists; asking for them later reads nothing, so they serve even
    // for an object deleted since), then, once those are in, the behaviours its table lists.
    struct TickLines {
        const void* record;
        const void* values;
        const void* properties;
    };
    TickLines GetTickLines() const { return {this, &m_HandleValues, &m_Properties}; }
    static void PrefetchRecordForTick(const TickLines& lines);
    void PrefetchBehavioursForTick() const { m_Properties.PrefetchTickProperties(); }
    GUID GetPlayerTypeGUID() const;

    // ---- messages and orders ----
    // -1 when no enabled behaviour (or the object itself) takes the id.
    int32_t SendMessage(CMessageBlock& msg);
    int32_t SendMessage(CMessageBlock&& msg) { return SendMessage(msg); }
    bool PostMessage(const CMessageBlock& msg, bool interrupting);
    bool QueueOrder(const COrder& order, bool interrupting);
    bool IssueOrder(const COrder& order);
    // Queued input from outside (AI, scripts, console, network): ids that carry addresses
    // elsewhere are refused with a log line.
    bool PostOutsideMessage(const CMessageBlock& msg, bool interrupting);
    int32_t HandleOwnMessage(CMessageBlock& msg);
    void TraceOrder(const CMessageBlock& msg) const;
    // Carries queued entries out while no enabled behaviour is busy.
    void RunMessageQueue();
    CMsgFilter& GetMessageFilter() { return m_MessageFilter; }
    const CMessageQueue& GetMessageQueue() const { return m_MessageQueue; }
    const std::list<CMessageBlock>& GetMsgQueue() const { return m_MsgQueue; }

    // ---- deferred player commands (DeferredCommands.cpp) ----
    // An entry is {PCMD_MSGQUEUE or PCMD_MSGQUEUE_GROUP, n, inner player command}. Members of a
    // group command step through their shared queue together. False when the queue is full
    // (logged) or the entry is malformed.
    bool AddToMsgQueue(const CMessageBlock& entry);
    void ClearMsgQueue();
    // Starts the next deferred command when every member of its group waits; true when one ran.
    bool RunMsgQueue();
    void RemoveCurrentMsg();
    void NextMsg();
    void ReleaseGroupCommand(const CMessageBlock& entry);
    void RemoveHIDFromGroupCommands(HID hid);
    void StopGroupCommand();
    // The target points (Fixed cells) of the group commands waiting in the queue, in queue order.
    std::vector<CPoint3D> GetGroupCommandTargets() const;
    // Each of those targets marked in the world in the object's colour (presentation only).
    void DrawGroupCommandMarkers();

    // ---- position, orientation, geometry (HandlePosition.cpp) ----
    // m_Pos is the simulation position in Fixed cells, m_Position its world position,
    // m_RasterPos the whole cell clamped to the map.
    //
    // Two placements: the simulation's (m_Position and the three rotations: saved, written by
    // the game step only) and the shown one, which the frame update moves between steps (the
    // interpolated walk, the ground's height and tilt, a tree's sway, a sinking ruin) and which
    // is drawn. Every write of the simulation's placement sets the shown one too; frame code
    // writes only the shown one, so that a savegame never depends on how many frames were drawn.
    void SetWorldPosition(const Vector3& world, bool onGround);
    // The partner's answer for a carrier, else false (the sector grid's answer once it files
    // objects).
    bool SetPosition(const CPoint3D& cells, bool onGround, bool noGridUpdate);
    void PlaceOnGround();
    Vector3 GetWorldPos(const CPoint3D& cells) const;
    // Returns the new direction + 90 degrees.
    Fixed SetDirection(Fixed degrees);
    void SetRelDirection(Fixed degrees);
    Fixed GetAbsoluteDirection() const;
    void UpdateSectorGrid();
    // Scale x RotationY x RotationZ x RotationX x Translation of the shown placement, row
    // vectors; no scale when m_Scale.x is exactly 1.
    Matrix4 BuildWorldMatrix() const;
    void UpdateWorldMatrix();
    const Matrix4& GetWorldMatrix() const { return m_WorldMatrix; }
    // Cells, never negative; buildings, walls and towers measure from their outline.
    Fixed GetDistanceToPos(const CPoint2D& point);
    Fixed GetDistanceToHandle(CHandle& other);
    // The model geometry whose bounds and dummies the object uses; not owned.
    void SetGeometry(const ModelGeometry* geometry) { m_Geometry = geometry; }
    const ModelGeometry* GetGeometry() const { return m_Geometry; }
    // Map cells under the model's bounding box (inclusive); false without geometry.
    bool GetCellRect(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const;
    // A dummy's position turned by the object's direction and shifted by m_Pos, in cells.
    bool GetDummyMapPos(const std::string& name, Fixed& x, Fixed& z, Fixed& y) const;
    bool GetDummyPoint(const std::string& name, CPoint3D& point) const;
    // ---- grid, ground and screen services of the object (HandleGridServices.cpp) ----
    // Aligns the object to the cell grid and marks what it covers, as mode says: 1000 and 1001
    // move it to its cell's corner or centre; 1 to the centre and marks its cell; 2 to the
    // corner and marks the four cells around it; 3 marks its cell where it stands; 10 marks the
    // cells under the model's "blocking01" box where it stands (none without the box). A mark sets
    // the building grid cell and/or the path cells of plane mask kind (blocked unless value is
    // 0). Any mode then flushes the planner and puts the object on the ground.
    void SnapToGrid(int32_t mode, int32_t kind, bool setBuildingGrid, bool setPathCells, int32_t value);
    // The cells (x, z) whose centres lie inside the model's bounding box turned by direction
    // around position; none without geometry.
    void GetFootprintCells(std::vector<std::pair<int32_t, int32_t>>& cells, Fixed direction,
                           const CPoint2D& position) const;
    // Degrees the ground rises along the object's facing (0 on level ground).
    Fixed GetGroundTilt() const;
    // World height of the top of the model's bounds where the object stands.
    float GetTopHeight() const;
    // Whether the object's bounding-box centre shows strictly inside the screen rectangle.
    bool IsInScreenRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Whether the object's building may stand where the object stands now: the manager's
    // placement check with its model, turn, building match bits and list.
    bool CheckPlacement();
    // The same check; when it passes the object is set down there again (on the ground).
    bool PlaceAsBuilding();

    // ==== match rules, quarters, owner change, statistics, experience ====
    // (HandleMatch.cpp, HandleServices.cpp, HandleExperience.cpp)
    const CHandleValues& GetValues() const { return m_HandleValues; }
    // The code-made one-node rule: some of the code's match bits are set in the behaviour its
    // low byte names (0xFF: the object's own m_MatchInt); false for dead objects unless
    // includeDead, for quartered ones and for objects without hit points outside lists 9, 10.
    bool CheckMatchBits(int32_t code, uint32_t mode2, bool includeDead) const;
    void SetMatchBits(int32_t code);
    void ClearMatchBits(int32_t code);
    // id 0: the object's own m_MatchInt; otherwise that of behaviour id.
    uint32_t GetMatchInt(int32_t id) const;
    // That of behaviour id (walking's at 0); 0 without the behaviour.
    uint32_t GetPropertyMatchInt(int32_t id) const;
    // Whether a player hostile to the owner has the object's cell cleared up.
    bool IsSeenByEnemy() const;
    // The building the object sits in while QUARTERED, else null; the raw form ignores the status.
    CHandle* GetQuarterParent() const;
    CHandle* GetQuarterParentRaw() const;
    // Region of a map cell on a path plane (0xFFFF none); a negative plane asks the walking
    // behaviour for the object's own plane, a negative x or z means the object's cell.
    int32_t GetPathRegion(int32_t plane, int32_t x, int32_t z) const;
    // Length of the ground path the object would walk to the point on its own planes (Fixed
    // map units, from its position along the waypoints to the point); NO_PATH_LENGTH when none.
    static constexpr Fixed NO_PATH_LENGTH = 10000000;
    Fixed GetPathLength(const CPoint2D& target);
    // Its list stopped or started (a scripted scene); flag: only this object, temporarily.
    // (HandleListHooks.cpp)
    void OnListStopped(bool flag);
    void OnListStarted(bool flag);

    // Quarters (HandleQuarters.cpp).
    void EnterQuarter(CHandle& building);
    // False when no free place was found (the object stays at the exit) or it sits on a boat.
    bool LeaveQuarter();
    // A square spiral of steps of two collision radii around the object, up to range cells.
    // ignore: an object the spot may overlap (the ship the object steps off).
    bool FindFreeSpotAround(Fixed range, CPoint2D& out, const CHandle* ignore = nullptr);

    // Owner change and player statistics (HandleOwner.cpp).
    void OnHandleListChanged(HID oldHid, HID newHid);
    void AddToPlayerStats(uint32_t allowedBits, uint32_t forcedBits);
    void RemoveFromPlayerStats();
    void AddGuidCount(int32_t delta);
    void AddMakingGuidCount(GUID guid, int32_t delta);
    void AddShowCounterUpgrade(int32_t delta);
    HID GetLastAttackerHID() const { return m_LastAttackerHID; }
    // The last attacker for 124 ticks after its attack, then HID_INVALID.
    HID GetRecentAttackerHID() const;
    void SetKISelectionFlag(int32_t player, bool on);
    bool HasKISelectionFlag(int32_t player) const;
    void ClearKISelectionFlags() { m_KISelectionFlag = 0; }
    bool IsClearingUp() const { return m_IsClearingUp; }
    void SetClearingUp(bool flag) { m_IsClearingUp = flag; }
    void SetIgnoreRegion(Fixed x, Fixed z, Fixed radius);
    void SetIgnoreHID(HID hid);
    const RasterPos& GetRasterPos() const { return m_RasterPos; }
    void SetRasterPos(const RasterPos& cell) { m_RasterPos = cell; }
    // Members of one unit group keep half the usual distance.
    Fixed GetCollisionDistance(CHandle& other);
    // Which of two colliding units gives way: 3 the other, 0 this one, 1 or 2 when equal
    // (2: the other has the smaller HID).
    int32_t CompareCollisionPriority(CHandle& other);
    void MarkTriggerFlag();

    // Experience (HandleExperience.cpp): ranks 1..8, heroes beyond the normal limit.
    bool IsHero() const;
    void AddExperience(int32_t amount);
    void PromoteToRank(int32_t rank, bool showEffect);
    void SetExperienceRank(int32_t rank, bool showEffect);
    void RemoveExperienceModifiers(int32_t rank);
    int32_t GetExperienceRank() const { return m_LastExperienceRank; }
    // ==== end of match rules, quarters, owner change, statistics, experience ====
    // ---- collision pairs ----
    // Gives the pair to the walking behaviour (enabled or not) to resolve; without one the
    // object takes no part and the other unit finishes the pair.
    void HandCollisionPair(CCollisionPair& pair);

    // ---- collision tests of walking units (HandleCollisionTests.cpp) ----
    // Whether the two units will overlap at the hard overlap cost along their pending steps:
    // with ownStepsOnly this unit's steps against the other where it stands, else both units'
    // steps tick by tick. Without pending steps on either side: whether they overlap now.
    bool CheckCollision(CHandle& other, bool ownStepsOnly);
    // Whether the two units still meet at the end points of their step lists (with
    // ownStepsOnly: this unit's end point against the other where it stands).
    bool CheckStepEndCollision(CHandle& other, bool ownStepsOnly);
    // Whether the two units' next points (the first pending step, or where a unit stands)
    // overlap at the hard cost; false while either still searches its path. With
    // ignoreOtherPath the other is taken where it stands.
    bool WillCollide(CHandle& other, bool ignoreOtherPath);

    // ---- effects the object carries ----
    // Links an effect file to the object at an offset (a dummy's place, turned with the
    // object) for lifetimeMs (-1: until stopped); returns its id. Ids never come back within
    // one object. The record is part of the game; the world shows the effect when it runs.
    int32_t AddLinkedEffect(const std::string& effectFile, const Vector3& offset, int32_t lifetimeMs);
    bool HasLinkedEffect(int32_t id) const { return m_LinkedEffects.count(id) != 0; }
    // Stops the effect and forgets the id; an id the object does not carry is ignored.
    void StopLinkedEffect(int32_t id);
    void RemoveAllLinkedEffects();
    // An effect that runs out by itself: shown on the object, with no record kept, since the
    // game never stops or reads it.
    void ShowEffect(const std::string& effectFile, const Vector3& offset = Vector3());

    // ---- banner marks ----
    // Replaces the banner effect.
    void ShowBannerEffect(const char* effectFile);
    void RemoveBannerEffect();
    const std::string& GetBannerEffectFile() const { return m_BannerEffectFile; }

    // ---- read by behaviours, the presentation and the load checks; set through these ----
    bool IsChanged() const { return m_Changed; }
    void SetChanged(bool changed) { m_Changed = changed; }
    int32_t GetShowCounterUpgrade() const { return m_ShowCounterUpgrade; }
    // The world effects start and step a record per name.
    const std::list<std::string>& GetHefList() const { return m_HefList; }
    // Handle effects by file name: the shown world starts one for each entry and steps it every
    // frame while it is listed. Removing takes every entry of exactly that name.
    void AddHEF(const std::string& file) { m_HefList.push_back(file); }
    void RemoveHEF(const std::string& file) { m_HefList.remove(file); }
    HID GetMoveMsgHID() const { return m_MoveMsgHID; }
    // Chance for the animation a behaviour chooses (0..32767): the effects' formula (x * 214013
    // + 2531011, bits 16..30) on the object and the game time, draw 0, 1, ... The choice is
    // saved, so it must not come from a generator the frames draw from; this one is the same on
    // every machine, in a replay and after a load, and is never the game's own chance.
    int32_t GetAnimationChance(uint32_t draw = 0) const;
    // The animation a behaviour asks for; the tick starts it (step 5).
    void RequestAnimation(int32_t number, float speed)
    {
        m_newAnimNr = number;
        m_newAnimSpeed = speed;
        m_NewAnimTimeIndex = 0;
        m_NewAnimFlag = true;
    }
    void SetRequestedAnimationTime(int32_t timeIndex) { m_NewAnimTimeIndex = timeIndex; }
    int32_t GetRequestedAnimation() const { return m_newAnimNr; }
    bool IsInvulnerable() const { return m_IsInvulnerable; }
    void SetInvulnerable(bool on) { m_IsInvulnerable = on; }
    HID GetQuarterParentHID() const { return m_QuarterParent; }
    void SetQuarterParentHID(HID building) { m_QuarterParent = building; }
    bool IsObjectBlockPath() const { return m_ObjectBlockPath; }
    int32_t GetBlinkTime() const { return m_BlinkTime; }
    void SetBlinkTime(int32_t ms) { m_BlinkTime = ms; }
    // The view sector's angle in degrees; -1 none.
    int32_t GetVisionConeAngle() const { return m_VisionConeAngle; }
    void SetVisionConeAngle(int32_t degrees) { m_VisionConeAngle = degrees; }
    // Bit n: computer player n has the object selected.
    int32_t GetKISelectionFlags() const { return m_KISelectionFlag; }
    // The fire status in hundredths of a percent, as the match rules and attack reports weigh it.
    int32_t GetFireStatusHundredths() const { return m_FireStatus; }

    // Rotation in radians and scale; the build progress 0..1 shows a site or a tent half up, a
    // carcass half eaten. The getters answer the shown rotation; the setters are the game
    // step's and set both placements, the SetShown* setters are the frame's.
    float GetXRot() const { return m_Shown.xRot; }
    void SetXRot(float radians) { m_XRot = m_Shown.xRot = radians; }
    float GetYRot() const { return m_Shown.yRot; }
    void SetYRot(float radians) { m_YRot = m_Shown.yRot = radians; }
    float GetZRot() const { return m_Shown.zRot; }
    void SetZRot(float radians) { m_ZRot = m_Shown.zRot = radians; }
    void SetShownXRot(float radians) { m_Shown.xRot = radians; }
    void SetShownYRot(float radians) { m_Shown.yRot = radians; }
    void SetShownZRot(float radians) { m_Shown.zRot = radians; }
    const Vector3& GetScale() const { return m_Scale; }
    void SetScale(const Vector3& scale) { m_Scale = scale; }
    float GetBuildProgress() const { return m_BuildProgress; }
    void SetBuildProgress(float progress) { m_BuildProgress = progress; }
    // The facing as stored and the turn relative to it (SetDirection, SetRelDirection).
    Fixed GetDirection() const { return m_Direction; }
    Fixed GetRelDirection() const { return m_RelDirection; }
    // Set by the frame update's view test for this frame.
    bool IsVisible() const { return m_IsVisible; }
    void SetVisible(bool visible) { m_IsVisible = visible; }
    // The fog snapshot of the object (owned by the manager), which shares the render handle.
    CDiscoveredHandle* GetDiscoveredHandle() const { return m_DiscoveredHandle; }
    void SetDiscoveredHandle(CDiscoveredHandle* snapshot) { m_DiscoveredHandle = snapshot; }
    // The type as created (GetTypeGUID reads it).
    void SetTypeGUID(GUID guid) { m_GUID = guid; }
    // The flag IsSelectable weighs with the object's status.
    bool GetSelectable() const { return m_Selectable; }
    void SetSelectable(bool selectable) { m_Selectable = selectable; }
    bool IsSelected() const { return m_IsSelected; }
    void SetSelected(bool selected) { m_IsSelected = selected; }
    // Set without refiling the object in the sector grid (SetColRadius refiles).
    Fixed GetColWarnRadius() const { return m_ColWarnRadius; }
    void SetColWarnRadius(Fixed radius) { m_ColWarnRadius = radius; }
    // The display bits as set, before GetShowStatusFor weighs the player's view.
    uint32_t GetShowStatusWord() const { return m_ShowStatus; }
    // The object carried, carrying or linked (GetLinkedHandle finds it).
    HID GetLinkedHID() const { return m_LinkedHID; }
    void SetLinkedHID(HID hid) { m_LinkedHID = hid; }
    // Fixed height units the object is drawn below its place (a diver under the surface).
    int32_t GetYOffset() const { return m_YOffset; }
    void SetYOffset(int32_t offset) { m_YOffset = offset; }
    // The object's own match word (GetMatchInt(0) reads it).
    void SetMatchInt(uint32_t word) { m_MatchInt = word; }
    // The handle registry's place of the object in its game-tick list.
    int32_t GetGameTickListIndex() const { return m_GameTickListIndex; }
    void SetGameTickListIndex(int32_t index) { m_GameTickListIndex = index; }
    HID GetBannerLeaderHID() const { return m_BannerLeaderHID; }
    void SetBannerLeaderHID(HID leader) { m_BannerLeaderHID = leader; }
    int32_t GetBannerFormation() const { return m_BannerFormation; }
    void SetBannerFormation(int32_t formation) { m_BannerFormation = formation; }

    // The shown world position, where the object is drawn this frame.
    const Vector3& GetPosition() const { return m_Shown.position; }
    // The simulation's world position (SetWorldPosition and SetPosition keep it with m_Pos):
    // what the game step reads, the same on every machine whatever it draws.
    const Vector3& GetSimPosition() const { return m_Position; }
    HID GetIgnoreHID() const { return m_IgnoreHID; }
    // The Store* setters only store: no refiling in the sector grid (SetColRadius), no cleared
    // ignore region (SetIgnoreHID), no ground or drawn matrix (SetPosition, SetWorldPosition).
    // StorePosition sets both placements; StoreShownPosition is the frame's, the simulation's
    // position stays.
    void StorePosition(const Vector3& world) { m_Position = m_Shown.position = world; }
    void StoreShownPosition(const Vector3& world) { m_Shown.position = world; }
    void StorePos(const CPoint3D& cells) { m_Pos = cells; }
    void StoreColRadius(Fixed radius) { m_ColRadius = radius; }
    void StoreIgnoreHID(HID hid) { m_IgnoreHID = hid; }

private:
    // ---- members (element names of the savegame) ----
    Vector3 m_Position;
    CPoint3D m_Pos;
    Fixed m_ColRadius = 0;
    HID m_IgnoreHID = HID_INVALID;

public:

    // ---- upgrades of one object: upgrade modifiers and temporary upgrades (HandleTempUpgrades.cpp) ----
    // The value changes of an upgrade as modifiers keyed by its GUID (percent for 13..37,
    // absolute for 38).
    void AddUpgradeModifiers(GUID upgrade);
    void RemoveUpgradeModifiers(GUID upgrade);
    // False when an entry of that upgrade already runs on the object.
    bool AddTempUpgrade(const TempUpgradeDef& def);
    bool HasTempUpgrade(GUID upgrade) const;
    // Once per object tick: tick messages, count-down, the end of entries of a dying object.
    void UpdateTempUpgrades();
    // Ends every temporary upgrade, as the object's deletion does.
    void EndAllTempUpgrades();
    void RemoveTempUpgrade(GUID upgrade);
    // ---- object display: visual proxy, hit zones (HandleDisplay.cpp) ----
    // Drawing and picking are the presentation's (render/handles/HandleDrawing.h).
    void InitRenderHandle(IModelInstance* object);
    // A mesh render handle for the type; an object given is not owned by the handle. With
    // swap set and a handle present, only the 3D object is replaced (the animation stays).
    void CreateRenderHandle(GUID guid, IModelInstance* object, bool swap);
    IVisualProxy* GetRenderHandle() const { return m_RenderHandle.get(); }
    // A visual proxy made elsewhere replaces the object's own (tests, tools).
    void SetRenderHandle(std::unique_ptr<IVisualProxy> handle);
    GUID GetDisplayGUID();
    bool IsSelectable() const;
    // A walker must stand in the local player's sight; buildings, trees, walls and towers need
    // a fog snapshot on a cell the player has discovered.
    bool IsShownToLocalPlayer() const;
    // Display bits a player (negative: the local player) is to see of the object.
    uint32_t GetShowStatusFor(int32_t player, bool force) const;
    uint32_t GetShowStatus() const { return GetShowStatusFor(-1, true); }
    // Hit zones from the model's "tzone" dummies, in model space and rest pose.
    void InitHitZones();
    void InitFireArray();
    // The zone an attacker at a map point aims at: the next of the nearer half, round robin
    // (-1: none, out is then the model's centre). Map points in cells, turned in fixed point.
    int32_t GetHitZonePos(const CPoint2D& attacker, CPoint3D& out);
    // Where hit zone n stands on the map (cells); the object's position for a zone it lacks.
    bool GetHitZoneByIndex(int32_t zone, CPoint3D& out) const;
    // The same for drawing, in world units.
    Vector3 GetHitZoneWorldPos(int32_t zone) const;
    int32_t GetHitZoneCount() const { return int32_t(m_HitZones.size()); }
    // Animation helpers forwarded to the render handle; 0 or false without one.
    int32_t GetAnimationLabelTime(int32_t animation, int32_t label);
    bool GetDummyPosition(const std::string& name, Vector3& out);
    // Whether the view ray through a screen point hits the object nearer than best, and where;
    // best and bestCentre carry the nearest hit over the objects of one pick.
    bool PickTest(int32_t x, int32_t y, float& best, float& bestCentre, Vector3& hit);
    int32_t PlaySpecialAnimation(int32_t animation, int32_t seconds);
    void StopSpecialAnimation();

    // ---- tick, frame update, fire and camera shake (HandleTick.cpp, HandleTickFire.cpp) ----
    // One object tick (the manager passes 100 ms): message queue, deferred commands, timers,
    // behaviours, animation start, values, fire, camera shake, linked effects, links.
    bool DoGameTick(int32_t ms);
    // Once per drawn frame: the behaviours' frame step and the drawn matrix.
    bool FrameTick(int32_t ms);
    void DoFireTick();
    // Asks for an animation: the tick starts it (step 5), or at once with startNow when it is not
    // the running one; 0 when that immediate start failed. forceRestart starts it again even when
    // it runs.
    int32_t SetAnimation(int32_t number, float speed, bool forceRestart, bool startNow, bool flag);
    int32_t SetAnimationAt(int32_t number, int32_t timeIndex, float speed, bool forceRestart, bool startNow, bool flag);
    // A new type: the values are those of the new GUID.
    void SetGUID(GUID guid);
    // Step 5 of the tick: the animation a behaviour asked for starts on the render handle.
    void StartRequestedAnimation();
    // Display only: the requested animation to the render handle when it runs another.
    void ShowRequestedAnimation();
    // A unit whose hit points ran out dies, a building collapses (once: the death sets DIED).
    void UpdateCollapseDust();
    void StartCameraShake(int32_t durationMs, int32_t strength, int32_t intervalTicks);
    void DoCameraShake();
    // What StartCameraShake set, counted down by the tick; not saved.
    struct CameraShake {
        int32_t time = 0;
        int32_t strength = 0;
        int32_t interval = 0;
    };
    const CameraShake& GetCameraShake() const { return m_Shake; }
    // The fire record: the status last reported, the back-draft count-down (-1: none) and the
    // fire damage not yet taken as whole hit points.
    int32_t GetLastFireStatus() const { return m_LastFireStatus; }
    int32_t GetBackDraftTimeout() const { return m_BackDraft_Timeout; }
    int32_t GetCumulatedFireHitValue() const { return m_cumulatedFireHitvalue; }

    // ---- sync state, checksum and debug dump (HandleChecksum.cpp) ----
    // The synchronised state in a fixed order: the record's members, then "PROPID%02d" with each
    // behaviour's checksum members. Render data, effects and queues are not part of it.
    bool SerializeForChecksum(CTextArchive& archive);
    // The weighted byte sum of the sync state as SerializeForChecksum writes it.
    int32_t ComputeChecksum();
    // The object's state to the log (info level, tagged with its HID); above level 0 also its
    // behaviours, temporary upgrades and values.
    void DumpDebugInfo(int32_t level);

    // ---- small services of the record under the names their callers use (HandleRecordServices.cpp) ----
    // World position moved by offset (world units); the drawn matrix follows.
    void MoveWorldPosition(const Vector3& offset);
    // The simulation position taken again from the world position.
    void SyncPosFromWorld();
    // The point through the visual's world matrix; the point itself without a visual.
    Vector3 TransformPointByModel(const Vector3& point) const;
    // Half the model's bounds in cells; a walker that may not climb stands 0.75 high, a wall
    // piece 3. Zero without a model.
    Vector3 GetExtentInCells() const;
    bool GetDummyMapPoint(const std::string& name, CPoint3D& point) const;
    // A crew, an object on a wall or a walker in an obstacle stands on blocked cells.
    bool IgnoresBlockedCells();
    // Whether the toolbar button is an upgrade button.
    bool IsToolbarButtonKind3(int32_t buttonMsg) const;

private:
    // Tests reach the state through this probe (tests/support/HandleProbe.h), never callers.
    friend struct CHandleProbe;
    // The object's own message table (OwnMessages.cpp).
    friend class COwnMessages;

    // ---- what every object's tick and the collision tests read, together in the first cache
    // lines behind the position (the object is cache-line aligned): thousands of walkers a step
    // touch little else of the record ----
    uint32_t m_Status = 0;
    HID m_HID;
    CHandleManager* m_HandleManager;
    uint32_t m_MatchInt = 0;
    uint32_t m_ShowStatus = 0;
    Fixed m_Direction = -819200;
    int32_t m_OrderAnimCount = 0;
    int32_t m_BlinkTime = 0;
    int32_t m_SpecialTimeCounter = 0;
    HID m_QuarterParent = HID_NONE;
    HID m_LastAttackerHID = HID_INVALID;
    int32_t m_NumTicksSinceLastAttack = INT32_MAX;
    int32_t m_lastAnimNr = -1;
    int32_t m_newAnimNr = -1;
    int32_t m_FireStatus = 0;
    int32_t m_LastFireStatus = 0;
    bool m_IsInvulnerable = false;
    CameraShake m_Shake; // not saved: a shake starts anew
    CMessageQueue m_MessageQueue;
    // Deferred player commands, at most MSG_QUEUE_MAX entries.
    std::list<CMessageBlock> m_MsgQueue;
    // Effect id -> remaining ms (-1 unlimited); the effects themselves live in the world.
    std::map<int32_t, int32_t> m_LinkedEffects;
    std::list<TempUpgradeEntry> m_TempUpgradeList;

    // ---- saved record members callers reach through the accessors above ----
    float m_BuildProgress = 0.0f;
    Vector3 m_Scale{1.0f, 1.0f, 1.0f};
    bool m_IsVisible = false;
    float m_XRot = 0.0f;
    float m_YRot = 0.0f;
    float m_ZRot = 0.0f;
    // The shown placement (not saved; see above).
    struct ShownPlacement {
        Vector3 position;
        float xRot = 0.0f;
        float yRot = 0.0f;
        float zRot = 0.0f;
    } m_Shown;
    // The shown placement back on the simulation's, after the step or a load set it.
    void ShowSimPlacement() { m_Shown = {m_Position, m_XRot, m_YRot, m_ZRot}; }
    Fixed m_RelDirection = 0;
    CDiscoveredHandle* m_DiscoveredHandle = nullptr;
    GUID m_GUID = 0;
    bool m_Selectable = true;
    bool m_IsSelected = false;
    Fixed m_ColWarnRadius = 0;
    HID m_LinkedHID = HID_INVALID;
    int32_t m_GameTickListIndex = -1;
    HID m_BannerLeaderHID = HID_NONE;
    int32_t m_BannerFormation = 0;
    RasterPos m_RasterPos;
    std::unique_ptr<IVisualProxy> m_RenderHandle;

    // ---- saved record members only the object and its own message table set ----
    bool m_IsWaiting = false;
    int32_t m_KISelectionFlag = 0;
    bool m_Changed = true;
    int32_t m_ShowCounterUpgrade = 0;
    std::list<std::string> m_HefList; // the world effects start and step a record per name
    HID m_MoveMsgHID = HID_NONE;
    int32_t m_MoveMsg = 0;
    bool m_BlendingEnabled = true;
    float m_newAnimSpeed = 0.0f;
    int32_t m_NewAnimTimeIndex = 0;
    bool m_NewAnimFlag = false;
    // m_lastAnimNr is the animation the step last handed on, whatever the display answered;
    // this one (not saved) is the animation the render handle took, -2 when it must start
    // again. The tick and the frame hand the requested animation on while they differ.
    int32_t m_ShownAnimNr = -1;
    bool m_IsClearingUp = false;
    bool m_ObjectBlockPath = false;
    int32_t m_LastExperienceRank = 0;
    int32_t m_BannerEffectID = 0;
    int32_t m_VisionConeAngle = -1;

    bool IsInIgnoreRegionAt(const CPoint2D* point) const;
    // Only the object itself reads these; the savegame keeps the names.
    int32_t m_BirthTime = 0;
    int32_t m_ColorID = 0;
    int32_t m_Load = 0;
    int32_t m_BackDraft_Timeout = -1;
    int32_t m_cumulatedFireHitvalue = 0;
    bool m_MsgDoneOneTime = false;
    int32_t m_MsgIndex = 0;
    GUID m_ShowGUID = 0;
    int32_t m_NextEffectID = 0;
    float m_DebugRadius = -1.0f;
    bool m_CollisionDisabled = false;
    int32_t m_LoadType = -1;
    CPoint3D m_IgnorePoint;
    Fixed m_IgnoreRadius = 0;
    bool m_IsIgnoreRegion = false;
    int32_t m_TrefferZonenCounter = 0;
    int32_t m_YOffset = 0;
    GUID m_effectiveGUID = 0;
    // Not saved: the hit zones come again from the model, the shake starts anew.
    std::vector<Vector3> m_HitZones;
    std::vector<int32_t> m_FireArray;
    Vector3 m_ShakeOffset;
    int32_t m_ShakeCounter = 0;

    void EndTempUpgrade(const TempUpgradeEntry& entry);
    // ---- player statistics ----
    bool CountsForPlayerStats() const;
    void InitValues();
    void SerializeRecordMembers(CTextArchive& archive);
    void SerializeProperties(CTextArchive& archive);
    bool AcceptsQueued(int32_t id) const { return m_MessageFilter.Accepts(id); }

    alignas(64) CHandleValues m_HandleValues;
    CMsgFilter m_MessageFilter;
    alignas(64) CPropertyTable m_Properties;
    const ModelGeometry* m_Geometry = nullptr;
    Matrix4 m_WorldMatrix;

    // Members of a group entry other than this object that still exist, in slot order of the
    // entry.
    std::vector<CHandle*> OtherGroupMembers(const CMessageBlock& entry) const;
    bool WaitsForNothing() const;
    // Steps 1 to 4 of SetPosition.
    bool PlaceAt(const CPoint3D& cells, bool onGround, bool noGridUpdate);
    // The outline point nearest to point of a building, wall piece or tower; false for others.
    bool GetOutlinePoint(CPoint2D& point);

    // Not saved: the effect is made again when the banner is.
    std::string m_BannerEffectFile;
};
