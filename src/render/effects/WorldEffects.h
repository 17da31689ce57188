#pragma once
// Everything the running world shows besides its objects and ground: the effect manager, the
// presentation's world effect objects, the fire and smoke of burning objects, walking effects
// (dust, footprints) and the screen fade. One per world drawing; it reads the game objects and
// never changes them, and its chance comes from the effects' own generator.
#include "render/effects/EffectManager.h"
#include "render/effects/ScreenFade.h"
#include "render/effects/WorldEffectList.h"
#include "objects/HID.h"
#include "objects/ObjectEffects.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CEffectParticle;
class CHandle;
class CHandleManager;
class IGameFrontEnd;
class CRenderDevice;
class CModelManager;
class CTerrain;

inline constexpr const char* EFFECT_FIRE = "data/effects/feuer.pef";
inline constexpr const char* EFFECT_FIRE_PITCH1 = "data/effects/feuer_pech1.pef";
inline constexpr const char* EFFECT_FIRE_PITCH2 = "data/effects/feuer_pech2.pef";
inline constexpr const char* EFFECT_COLLAPSE_DUST = "data/effects/einsturzstaubwolken.pef";
inline constexpr const char* EFFECT_BUILDING_SMOKE = "data/effects/building_smoke.pef";
inline constexpr const char* EFFECT_STEP_DUST = "data/effects/schritt_staub.pef";
inline constexpr const char* EFFECT_HIT_SPARK = "data/effects/treffer_funken.pef";
inline constexpr const char* EFFECT_ARROW_TRAIL = "data/effects/pfeil_spur.pef";
inline constexpr const char* EFFECT_BLOOD = "data/effects/blood.pef";
inline constexpr const char* EFFECT_NO_BLOOD = "data/effects/no_blood.pef";
inline constexpr const char* SELECTION_DECAL_TEXTURE = "data/textures/effects/selektion_ring.tga";

// The strength of the fire at each hit zone for a fire level 0..1000: the fire spreads over
// more zones and grows stronger as the level rises (0 = no fire at that zone).
std::vector<float> FireStrengths(int32_t level, int32_t zoneCount);

class CWorldEffects : public IObjectEffects {
public:
    // "ParticlesQuality": from 2 on objects carry the effects of the level's effect list, and
    // footprints live their full time.
    static void SetParticlesQuality(int32_t quality);

    CWorldEffects(CHandleManager* handles, CTerrain* terrain, CRenderDevice* device, CModelManager* models);
    ~CWorldEffects() override;
    CWorldEffects(const CWorldEffects&) = delete;
    CWorldEffects& operator=(const CWorldEffects&) = delete;

    // Frame time in ms: objects' fires follow their fire state, effects step and follow.
    void Advance(int32_t frameMs);
    // The world effect objects of a pass (EWorldEffectPass).
    void Render(int32_t pass);
    void RenderScreenFade();
    CModelManager* GetModelManager() const { return m_Manager.GetModelManager(); }

    // A named effect standing at a world position (hit sparks, arrow trails, ...); null when the
    // file cannot be played.
    CEffectParticle* PlaceEffect(const std::string& effectFile, const Vector3& world, float rotY = 0.0f);
    // An effect riding on an object at an offset: one in the object's own frame turns with it,
    // one already turned (the world place of a hit zone less the object's) does not.
    CEffectParticle* AttachEffect(const std::string& effectFile, HID object, const Vector3& offset,
                                  bool turnsWithObject = false);
    void AddFootprint(const Vector3& world, float yaw, int32_t side, int32_t type);
    // The surf ring of a unit in water, on the water surface at its place.
    void AddSurfRing(const Vector3& world);
    // The selection mark on the ground under an object (drawn by the object display).
    bool HasSelectionDecal() const;
    void DrawSelectionDecal(const Vector3& centre, float yaw, float radius, uint32_t colour, bool onWater = false);
    // The mark of objects whose type asks for it to outline their footprint.
    void DrawSelectionFootprint(class C3DObject* object, const Vector3& position, float yaw, uint32_t colour);
    // The mark of objects on walls, where there is no ground to follow.
    void DrawSelectionFlat(const Vector3& position, float yaw, float radius, uint32_t colour);

    // Walking effects attached to dummies of a unit; all of that unit's are stopped at once.
    void AttachUnitEffect(HID unit, const std::string& dummy, const std::string& effectFile);
    void StopUnitEffects(HID unit);
    // One track per wheel dummy (prefix and a two-digit number) of the unit: the dummy's place
    // is added where the ground takes marks, the track breaks where it does not.
    void UpdateWheelTracks(HID unit, const std::string& prefix);
    // The tracks of the unit, by dummy number; null where the unit has none.
    std::vector<class CTreadMarkParticle*> GetWheelTracks(HID unit) const;

    // The dust clouds of a collapsing building at its hit zones (at its position without any).
    // A building at no hit points starts them by itself.
    void StartCollapseDust(HID object) override;
    void StartEffectAt(const std::string& effectFile, const Vector3& world) override { PlaceEffect(effectFile, world); }
    void StartEffectOn(const std::string& effectFile, HID object, const Vector3& offset) override
    {
        AttachEffect(effectFile, object, offset, true);
    }
    void StartBloodAt(const Vector3& world) override;
    // The game's front end keeps the switch (the text manager's, which its localisation file
    // sets at the start); without one there is no blood and the switch stays off.
    void ToggleBloodMode() override;
    int32_t StartCarriedEffect(const std::string& effectFile, const Vector3& world) override;
    void MoveCarriedEffect(int32_t id, const Vector3& world) override;
    void StopCarriedEffect(int32_t id) override;
    void ScaleCarriedEffect(int32_t id, float scale) override;
    void StartLinkedEffect(const std::string& effectFile, HID object, int32_t effectId, const Vector3& offset) override;
    void StopLinkedEffect(HID object, int32_t effectId) override;
    // The running effect an object carries under that id; null when there is none.
    CEffectParticle* GetLinkedEffect(HID object, int32_t effectId) const;
    // Effects linked to game objects now (the developer overlay's count).
    size_t GetLinkedCount() const { return m_Linked.size(); }
    // The collapse dust running at the object, in zone order.
    std::vector<CEffectParticle*> GetCollapseDust(HID object) const;

    CEffectManager& GetManager() { return m_Manager; }
    CWorldEffectList& GetList() { return m_List; }
    CScreenFade& GetScreenFade() { return m_ScreenFade; }
    CTerrain* GetTerrain() const { return m_Terrain; }
    CRenderDevice* GetDevice() const { return m_Device; }
    // The fires burning at the object's hit zones, in zone order (null: no fire there).
    std::vector<CEffectParticle*> GetFires(HID object) const;

private:
    IGameFrontEnd* GetFrontEnd() const;
    // The effects of the level's effect list on the numbered dummies of a newly seen object.
    void AttachDummyEffects(CHandle& object);
    // Fires follow the objects' fire state, handle effects the objects' lists of names.
    void UpdateObjects(int32_t frameMs);
    void UpdateHandleEffects(CHandle& object, int32_t frameMs);
    void PlaceAround(CHandle& object, const struct ParticleMove& record, float angle);
    void SetHitZoneFire(CHandle& object, size_t zone, float strength);

    CHandleManager* m_Handles;
    CTerrain* m_Terrain;
    CRenderDevice* m_Device;
    CEffectManager m_Manager;
    CWorldEffectList m_List;
    CScreenFade m_ScreenFade;
    std::unique_ptr<class CGroundDecal> m_SelectionDecal;
    // Ids in m_List of the fire at each hit zone of a burning object (0: none).
    std::map<HID, std::vector<int32_t>> m_Fires;
    std::map<HID, std::vector<int32_t>> m_UnitEffects;
    // Ids in m_List of the effects objects carry, by object and the object's own effect id.
    std::map<std::pair<HID, int32_t>, int32_t> m_Linked;
    std::map<HID, std::vector<std::unique_ptr<class CHandleEffect>>> m_HandleEffects;
    std::map<HID, std::vector<int32_t>> m_Tracks;
    std::map<HID, std::vector<int32_t>> m_CollapseDust;
    // The running effects and ground marks the game keeps in its own list are shown by copies
    // here (the game's object, its kind, the copy's id in m_List).
    struct Shown {
        const class CWorldParticle* Game;
        int32_t Type;
        int32_t Id;
    };
    void ShowGameEffects();
    std::vector<Shown> m_Shown;
    // Objects whose dummy effects were attached.
    std::map<HID, const CHandle*> m_Dressed;
};

// The running world's effects; null while no world is drawn.
CWorldEffects* GetWorldEffects();
