#pragma once
// CPropertyEvokeAnimal: a summoner calls an animal of a type onto the map beside it, paid with
// extra energy that stays bound while the animal lives. While the spell runs the caster plays
// its summoning animation and a beam runs from its hand to where the animal will arrive.
#include "behaviours/Property.h"
#include "core/Point3D.h"

#include <string>

class CPropertyEvokeAnimal : public CProperty {
public:
    // The spawn search gives up after this many rings around the caster: a caster in a region
    // without a free spot would otherwise search past the map for ever.
    static constexpr int32_t SPAWN_RINGS_MAX = 12;

    explicit CPropertyEvokeAnimal(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    std::string toString() override { return "CPropertyEvokeAnimal"; }
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool OnOrder(const COrder& order) override;
    bool Abort() override;
    void DoGameTick(int32_t ms) override;
    bool SerializeMembers(CTextArchive& archive) override;
    bool SerializeChecksumMembers(CTextArchive&) override { return true; }

    int32_t GetUsedExtraEnergy() const { return m_UsedExtraEnergy; }
    const CPoint3D& GetSpawnPos() const { return m_SpawnPos; }
    // The spot beside the caster where an animal arrives; false when no ring up to
    // SPAWN_RINGS_MAX holds one.
    bool FindSpawnPos(CPoint3D& spot);

private:
    int32_t Evoke(int32_t variant, GUID animal);
    int32_t Evoked();

    int32_t m_EvokeAnim = 0;
    int32_t m_AnimType = 0;
    CPoint3D m_SpawnPos;
    std::string m_EffectName;
    std::string m_DummyName;
    int32_t m_EffectID = -1;
    int32_t m_ExtraEnergy = 0;
    int32_t m_SpellGuid = 0;
    int32_t m_UsedExtraEnergy = 0;
};
