#pragma once
// The world effect kinds that only show something (surf rings and waves, eagles, fish swarms,
// sapper markers, and the running effects and ground marks that the game itself starts and keeps
// in its savegame). Their state lives in the simulation's list so that a savegame holding them
// loads, ticks and saves again in a headless game exactly as in a drawn one; the presentation
// draws what it reads from them and never changes them. Effects and marks that only the
// presentation starts (step dust, footprints of walkers) live in its own list and are not saved.
#include "engine/maths/Vector3.h"
#include "objects/HID.h"
#include "world/AnimationStateRecord.h"
#include "world/TreadMark.h"
#include "world/WorldParticleList.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

class CHandleManager;
class CTextArchive;

// A decorative effect's model with the file it came from: a savegame read before the game has
// its models names the file, and the effect fetches the model once the models are there.
struct KeptMesh {
    SMeshRef mesh;
    std::string name;
    // Asked for once the game had models: a file that does not load is not asked for again.
    bool tried = false;
    IModelInstance* Get() const { return mesh.Get(); }
    // A model made, or a file named that the drawing can show.
    bool HasModel() const { return mesh.Get() || !name.empty(); }
    // Loads the named model while there is none, once the game has models (nothing without a
    // game or its models); called in the game step, so no drawing is needed for it.
    void Fetch(CHandleManager* owner);
};
bool SerializeRecord(CTextArchive& archive, KeptMesh& kept, int flags);

enum EWorldEffectKind : int32_t {
    WORLD_EFFECT_ARROW = 1,
    WORLD_EFFECT_SURF_RING = 2,
    WORLD_EFFECT_CANNONBALL = 3,
    WORLD_EFFECT_DYNAMITE = 4,
    WORLD_EFFECT_EAGLE = 5,
    WORLD_EFFECT_MM_EXPLOSION = 6,
    WORLD_EFFECT_FISH_SWARM = 7,
    WORLD_EFFECT_FADING_MESH = 8,
    WORLD_EFFECT_EFFECT = 9,
    WORLD_EFFECT_MM_STORM = 10,
    WORLD_EFFECT_SURF_WAVES = 11,
    WORLD_EFFECT_FOOTPRINT = 12,
    WORLD_EFFECT_SAPPER_MARKER = 13,
    WORLD_EFFECT_PEST_CLOUD = 14,
    WORLD_EFFECT_TREAD_MARK = 15,
};

// A running .pef effect as a savegame keeps it: where it stands, what it follows, how it was
// started. The effect's own running state (age, particles) is not kept.
struct EffectParticleMembers {
    Vector3 m_Position;
    float m_Size = 1.0f;
    int32_t m_TimeOut = 0;
    HID m_SourceHID = HID_INVALID;
    HID m_DrainHID = HID_INVALID;
    std::string m_SourceDummyName;
    bool m_SourceDummyIsAnimated = false;
    bool m_DrainDummyIsAnimated = false;
    bool m_IsPosRelative = false;
    Vector3 m_PosRelative;
    float m_YRot = 0.0f;
    float m_DeltaYRot = 0.0f;
    bool m_freezed = false;
    int32_t m_starttime = 0;
    std::string m_effectname;
    bool m_GetYRotFromHID = true;
    bool m_Stopped = false;

    void Serialize(CTextArchive& archive);
};

// A mark on the ground as a savegame keeps it.
struct FootprintMembers {
    Vector3 m_Position[4];
    int32_t m_RenderPos = 1;
    float m_YRot = 0.0f;
    bool m_Visible = false;
    bool m_Stopped = false;
    int32_t m_Lifetime = 0;
    int32_t m_FootprintType = 0;

    // A new mark of the type flags at a source place: one at the place itself, or one (a pair,
    // left and right) shifted a step forward or back.
    static FootprintMembers Make(const Vector3& position, float yaw, bool forward, int32_t type, int32_t lifetime);
    void Serialize(CTextArchive& archive);
};

// Kind 9 as the game keeps it: it lives out its time unless stopped, and goes with the object it
// rides on. The shown world plays the effect while it lives.
class CEffectParticleState : public CWorldParticle {
public:
    explicit CEffectParticleState(CHandleManager* owner) : m_Owner(owner) {}
    int32_t GetType() const override { return WORLD_EFFECT_EFFECT; }
    bool Serialize(CTextArchive& archive) override
    {
        m_Members.Serialize(archive);
        return true;
    }
    bool Tick() override;
    void UpdateFrame(int32_t) override {}
    void Stop() { m_Members.m_Stopped = true; }
    EffectParticleMembers& Members() { return m_Members; }
    const EffectParticleMembers& Members() const { return m_Members; }

private:
    CHandleManager* m_Owner;
    EffectParticleMembers m_Members;
};

// Kind 12 as the game keeps it (a crater): it lives out its time.
class CFootprintState : public CWorldParticle {
public:
    CFootprintState() = default;
    explicit CFootprintState(const FootprintMembers& members) : m_Members(members) {}
    int32_t GetType() const override { return WORLD_EFFECT_FOOTPRINT; }
    bool Serialize(CTextArchive& archive) override
    {
        m_Members.Serialize(archive);
        return true;
    }
    bool Tick() override;
    void UpdateFrame(int32_t) override {}
    FootprintMembers& Members() { return m_Members; }
    const FootprintMembers& Members() const { return m_Members; }

private:
    FootprintMembers m_Members;
};

// Kind 2: a ring on the water around a wading unit, growing and fading for 16 steps.
// The saved members of CSurfRingParticle.
struct SurfRingState {
    float m_XRot = 0.0f, m_YRot = 0.0f, m_ZRot = 0.0f;
    Vector3 m_Position;
    int32_t m_Type = 0;
    bool m_Stopped = false;
    bool m_Visible = false;
    float m_Scale = 0.8f;
    float m_Transparency = 0.0f;
    float m_rad = 1.5707964f;
};

class CSurfRingParticle : public CWorldParticle {
public:
    CSurfRingParticle() = default;
    CSurfRingParticle(const Vector3& position, float yRot, int32_t type);
    int32_t GetType() const override { return WORLD_EFFECT_SURF_RING; }
    bool Serialize(CTextArchive& archive) override;
    bool Tick() override;
    void UpdateFrame(int32_t) override {}

    SurfRingState& State() { return m_State; }
    const SurfRingState& State() const { return m_State; }

private:
    SurfRingState m_State;
};

// Kinds 5 and 7: a bird circling high above its place, five fish circling below the water.
// Neither ends by itself.
// The saved members of CEagleParticle.
struct EagleState {
    KeptMesh m_EagleMesh;
    float m_XRot = 0.0f, m_YRot = 0.0f, m_ZRot = 0.0f;
    Vector3 m_Position;
    bool m_Visible = false;
    float m_BoundingSphere = 0.0f;
    Vector3 m_Pos;
    float m_Rot = 0.0f;
    float m_xrot = 0.0f, m_zrot = 0.0f;
    int32_t m_radius = 600;
};

// The fog state (for the local player) of the map cell under a world position; 0 without a game.
int32_t FogStateUnder(const CHandleManager* owner, const Vector3& world);

// Neither a bird nor a swarm ever ends; a tick tells whether it is in sight (the fog of war
// over its place), and only one in sight moves. Whether it is on screen is the drawing's
// question, not the game's.
class CEagleParticle : public CWorldParticle {
public:
    explicit CEagleParticle(CHandleManager* owner) : m_Owner(owner) {}
    int32_t GetType() const override { return WORLD_EFFECT_EAGLE; }
    bool Serialize(CTextArchive& archive) override;
    bool Tick() override;
    void UpdateFrame(int32_t frameMs) override;

    EagleState& State() { return m_State; }
    const EagleState& State() const { return m_State; }

private:
    CHandleManager* m_Owner;
    EagleState m_State;
};

inline constexpr int32_t FISH_SWARM_FISHES = 5;

// The saved members of CFishSwarmParticle.
struct FishSwarmState {
    KeptMesh m_FishMesh;
    float m_XRot = 0.0f, m_YRot = 0.0f, m_ZRot = 0.0f;
    Vector3 m_Position;
    bool m_Visible = false;
    int32_t m_numFishes = FISH_SWARM_FISHES;
    float m_BoundingSphere = 0.0f;
    Vector3 m_Pos[FISH_SWARM_FISHES];
    float m_Rot[FISH_SWARM_FISHES] = {};
    float m_xrot[FISH_SWARM_FISHES] = {};
    float m_zrot[FISH_SWARM_FISHES] = {};
    int32_t m_radius[FISH_SWARM_FISHES] = {60, 80, 100, 120, 140};
};

class CFishSwarmParticle : public CWorldParticle {
public:
    static constexpr int32_t FISHES = FISH_SWARM_FISHES;
    explicit CFishSwarmParticle(CHandleManager* owner) : m_Owner(owner) {}
    int32_t GetType() const override { return WORLD_EFFECT_FISH_SWARM; }
    bool Serialize(CTextArchive& archive) override;
    bool Tick() override;
    void UpdateFrame(int32_t frameMs) override;

    FishSwarmState& State() { return m_State; }
    const FishSwarmState& State() const { return m_State; }

private:
    CHandleManager* m_Owner;
    FishSwarmState m_State;
};

// Kind 11: waves rolling onto a coast. Only savegames make them; they never end.
// The saved members of CSurfWavesParticle.
struct SurfWavesState {
    bool m_Visible = true;
    int32_t m_numWaves = 0;
    int32_t m_WaveType = 0;
    int32_t m_Guid = 0;
    KeptMesh m_SurfMesh;
    float m_XRot = 0.0f, m_YRot = 0.0f, m_ZRot = 0.0f;
    Vector3 m_Position;
    float m_BoundingSphere = 0.0f;
    Vector3 m_CenterPos;
    float m_Transparency[2] = {};
    float m_rad[2] = {};
    float m_rad2[2] = {};
    Vector3 m_Pos[2];
    Vector3 m_Scale[2];
    Vector3 m_Direction;
};

class CSurfWavesParticle : public CWorldParticle {
public:
    explicit CSurfWavesParticle(CHandleManager* owner) : m_Owner(owner) {}
    int32_t GetType() const override { return WORLD_EFFECT_SURF_WAVES; }
    bool Serialize(CTextArchive& archive) override;
    bool Tick() override;
    void UpdateFrame(int32_t frameMs) override;

    SurfWavesState& State() { return m_State; }
    const SurfWavesState& State() const { return m_State; }

private:
    CHandleManager* m_Owner;
    SurfWavesState m_State;
};

// Kind 13: a mark on the course of a sap, seen by the sapper's player while it is underground.
// The saved members of CSapperMarkerParticle.
struct SapperMarkerState {
    float m_YRot = 0.0f;
    Vector3 m_Pos;
    bool m_Visible = false;
    int32_t m_PlayerID = 0;
    int32_t m_HID = 0;
};

class CSapperMarkerParticle : public CWorldParticle {
public:
    // The sapping behaviour's match bit of a sapper underground.
    static constexpr int32_t UNDERGROUND_CODE = 0x134;
    explicit CSapperMarkerParticle(CHandleManager* owner) : m_Owner(owner) {}
    CSapperMarkerParticle(CHandleManager* owner, HID sapper, int32_t player, const Vector3& position, float yaw);
    int32_t GetType() const override { return WORLD_EFFECT_SAPPER_MARKER; }
    bool Serialize(CTextArchive& archive) override;
    bool Tick() override;
    void UpdateFrame(int32_t) override {}

    SapperMarkerState& State() { return m_State; }
    const SapperMarkerState& State() const { return m_State; }

private:
    CHandleManager* m_Owner;
    SapperMarkerState m_State;
};

// A wheel's track as a savegame keeps it. Its points are stamped with the game clock.
struct TreadMarkMembers {
    int32_t LIFETIME = 20000;
    bool m_DeleteWhenEmpty = false;
    Vector3 m_MinVector, m_MaxVector;
    std::list<TreadMark> m_TreadMarkList;

    // Drops the points that are older than LIFETIME at the game time now (oldest first).
    void DropOld(int32_t now);
    void Serialize(CTextArchive& archive);
};

// Kind 15 as the game keeps it. The tracks vehicles leave while they drive live in the
// presentation only; a kept track has nobody feeding it any more, so it ages on the game clock
// and ends once fewer than two points are left. The shown world draws a copy.
class CTreadMarkState : public CWorldParticle {
public:
    explicit CTreadMarkState(CHandleManager* owner) : m_Owner(owner) {}
    int32_t GetType() const override { return WORLD_EFFECT_TREAD_MARK; }
    bool Serialize(CTextArchive& archive) override
    {
        m_Members.Serialize(archive);
        return true;
    }
    bool Tick() override;
    void UpdateFrame(int32_t) override {}
    // The game clock in ms (0 without a game).
    int32_t Now() const;
    TreadMarkMembers& Members() { return m_Members; }
    const TreadMarkMembers& Members() const { return m_Members; }

private:
    CHandleManager* m_Owner;
    TreadMarkMembers m_Members;
};
