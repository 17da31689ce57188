#pragma once
// Behaviour: a castle wall piece as a game object, bound to its placed pattern by PID. The
// pattern knows the pieces; this adds what a wall does in the game: places on the wall walk
// that units register for, the siege towers and ladders docked to it, the pieces' hit points
// and demolition stages (the owner's hit points are always their sum), the gate, boiling pitch
// and the rising of a new wall out of the ground.
//
// Stages and hit points belong together: a piece above a quarter of its share of the hit
// points is intact; below, its stage follows the hit points left. The stage the pieces show
// follows the simulation's stage one second later (a timer), so a hit's dust comes first.
//
// Everything outside reaches it by message (PMSG_PATTERN_*); it has no orders.
//
// Docking positions are the tile's object positions named "sturmleiter" (kind 0) and
// "belagerungsturm" (kind 1), their direction the turn of the engine docked there.
//
// TODO: the walk-path and effect-point queries ask the pattern render handle's model geometry;
// until it comes, a piece's centre is its placement in the pattern, the nearest walk-path point
// is taken on the tile's walk-path polylines, a damaged piece covers half a cell, and the
// effect-point messages answer as for a pattern without those points. A docking place asked
// for without a point (-1) is measured from the pattern's middle, not from the pointer. Dust, smoke and impact effects come with it too. The player's list of wall pieces,
// the planner's placed cells and the release of connected walls belong to the castle planner.
#include "behaviours/Property.h"
#include "core/Point3D.h"
#include "engine/maths/Vector3.h"
#include "world/PatternRecords.h"

#include <cstdint>
#include <vector>

struct CPattern;
struct PatternObjectPosition;

class CPropertyPattern : public CProperty {
public:
    // Gate leaf of a four-piece gate pattern.
    static constexpr int32_t GATE_LEAF = 3;
    static constexpr int32_t REGISTRATIONS_MAX = 20;
    static constexpr int32_t PITCH_MS = 15000;
    // Match bits: upgrade stage shown, gate closed, intact, a gate.
    static constexpr int32_t UPGRADE_SHOWN = 0x129;
    static constexpr int32_t GATE_CLOSED = 0x229;
    static constexpr int32_t INTACT = 0x429;
    static constexpr int32_t GATE = 0x829;
    static constexpr int32_t OWN_TIMER_GROUP = 128;

    explicit CPropertyPattern(CHandle* owner) : CProperty(owner) {}
    ~CPropertyPattern() override;

    void OnOwnerChange(HID oldHID, HID newHID) override;
    std::string toString() override;
    int32_t HandleMessage(CMessageBlock& msg) override;
    void ApplyUpgrades(const std::vector<GUID>& upgrades) override;
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    void DoGameTick(int32_t ms) override;
    bool SerializeChecksumMembers(CTextArchive& archive) override;
    bool SerializeMembers(CTextArchive& archive) override;

    void SetPID(int32_t pid) { m_PID = pid; }
    int32_t GetPID() const { return m_PID; }
    CPattern* GetPattern() const;
    const std::vector<PatternRegistration>& GetRegistrations() const { return m_Registrations; }
    const std::vector<int32_t>& GetPieceStages() const { return m_PieceStages; }
    bool IsGate() const;
    bool IsClosed() const;
    bool IsIntact() const;
    bool IsLocked() const { return m_locked; }
    int32_t GetPitchTimeout() const { return m_PechTimeout; }

    // World position of a piece's placement in its placed pattern.
    static Vector3 PieceCentre(const CPattern& pattern, int32_t piece);
    // 1 when no piece (but a four-piece gate's leaf when ignoreLeaf) has a stage, or with
    // onlyFullyDemolished none is at its last stage; else -1.
    int32_t IsStanding(bool ignoreLeaf, bool onlyFullyDemolished) const;

private:
    using Handler = int32_t (CPropertyPattern::*)(CMessageBlock&);
    struct MessageRow {
        int32_t id;
        Handler handler;
    };
    static const MessageRow kMessages[];

    // ---- binding, registrations, docking (PropertyPattern.cpp) ----
    int32_t OnSetPIDMsg(CMessageBlock& msg);
    void OnSetPID(int32_t pid, bool loading);
    int32_t OnRegister(CMessageBlock& msg);
    int32_t OnGetRegPos(CMessageBlock& msg);
    int32_t OnUnregister(CMessageBlock& msg);
    int32_t ReleaseAll(CMessageBlock& msg);
    int32_t OnGetRise(CMessageBlock& msg);
    int32_t OnGetPID(CMessageBlock& msg);
    int32_t OnHasEntrance(CMessageBlock& msg);
    int32_t OnAddDocked(CMessageBlock& msg);
    int32_t OnRemoveDocked(CMessageBlock& msg);
    int32_t OnGetWalkHeight(CMessageBlock& msg);
    int32_t OnGetSidePos(CMessageBlock& msg);
    int32_t OnTowerGone(CMessageBlock& msg);
    int32_t OnGetTowerHID(CMessageBlock& msg);

    // ---- docking positions (PropertyPatternDocking.cpp) ----
    int32_t OnFindDockPos(CMessageBlock& msg);
    int32_t OnGetDockPos(CMessageBlock& msg);
    // The pattern's docking positions for an engine kind, in definition order.
    std::vector<const PatternObjectPosition*> DockPositions(int32_t kind) const;
    bool DockMapPos(int32_t kind, int32_t number, Fixed& x, Fixed& z, Fixed& direction) const;
    int32_t OnGetExit(CMessageBlock& msg);
    bool IsRegPosFree(HID hid, int32_t timelabel, const CPoint2D& p, Fixed radius) const;
    bool NearestWalkPoint(const CPoint2D& p, CPoint2D& nearest) const;
    bool HasEntrance() const;
    void Retry(HID hid) const;

    // ---- damage and demolition (PropertyPatternDamage.cpp) ----
    int32_t OnHit(CMessageBlock& msg);
    int32_t OnUpdateDamage(CMessageBlock& msg);
    int32_t OnResetPieceHitpoints(CMessageBlock& msg);
    int32_t OnApplyPieceStage(CMessageBlock& msg);
    int32_t OnGetPieceStage(CMessageBlock& msg);
    int32_t OnSetPieceStage(CMessageBlock& msg);
    int32_t OnIsStanding(CMessageBlock& msg);
    int32_t OnSpreadDamage(CMessageBlock& msg);
    int32_t OnUpdatePathCells(CMessageBlock& msg);
    void UpdateDamage();
    void RestoreStagesFromHitpoints();
    int32_t ResetPieceHitpoints(int32_t piece);
    int32_t Share() const;
    void SetPieceStage(CPattern& pattern, int32_t piece, int32_t stage);
    int32_t GetPieceStage(const CPattern& pattern, int32_t piece) const;
    // At its last demolition stage, or, for a piece without stages, out of hit points.
    bool IsPieceRazed(CPattern& pattern, int32_t piece) const;
    void SpreadDamage(int32_t piece, int32_t stage);
    void UpdatePathCells(bool standing, bool grid);
    int32_t SetUpgradeStage(int32_t stage);
    int32_t NearestPiece(const CPattern& pattern, const Vector3& point) const;

    // ---- gate, pitch, rise (PropertyPatternGate.cpp) ----
    int32_t OnGateOpen(CMessageBlock& msg);
    int32_t OnGateClose(CMessageBlock& msg);
    int32_t OnGate(CMessageBlock& msg, bool close);
    int32_t OnPourPitch(CMessageBlock& msg);
    int32_t OnRise(CMessageBlock& msg);
    void UpdateGateCells();
    void HitWithPitch();
    CPoint3D GetPitchPosition() const;

    int32_t m_PID = 0;
    std::vector<PatternRegistration> m_Registrations;
    int32_t m_Rise = -1;
    std::vector<int32_t> m_towerHIDs;
    int32_t m_Hitpoints = 0;
    bool m_locked = false;
    int32_t m_PechTimeout = 0;
    // Not saved: built from the pattern on binding, which a load repeats.
    std::vector<int32_t> m_PieceStages;
    // Set by a load: the upgrade stage read is the game's, and the player's upgrades applied
    // again right after it must not raise it (a piece built before them never took them).
    bool m_StageLoaded = false;
};
