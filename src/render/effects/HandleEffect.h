#pragma once
// Handle effects (".hef"): small effect programs attached to a game object by file name. Each
// PARTICLEMOVE record keeps placing effects on a circle or arc around the object, as whole
// rings at a fixed rhythm or one at a time at stepping positions. The presentation runs them
// for the names an object lists; the object itself keeps only the names.
#include "objects/HID.h"
#include "render/effects/EffectKeys.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum EParticleMoveFlag : int32_t {
    PARTICLEMOVE_ARCRANGE = 0x1,
    PARTICLEMOVE_COUNT = 0x2,
    PARTICLEMOVE_HALFVISIONRANGE = 0x10000,
    PARTICLEMOVE_CENTERPOS = 0x20000,
    PARTICLEMOVE_EXTENTRADIUS = 0x40000,
};

struct ParticleMove {
    int32_t Flags = 0;
    int32_t ArcStart = 0, ArcEnd = 0;
    int32_t Count = 0;
    int32_t Wait = 0;
    std::string EffectFile;
    int32_t EffectDuration = 0;
    int32_t Elapsed = 0, TimeCounter = 0;
};

// The records of a file in file order; a record counts once its "/PARTICLEMOVE" line is read.
void ReadParticleMoves(const PefLineSource& nextLine, std::vector<ParticleMove>& out);
// The angle in degrees of index i on the record's arc.
float ParticleMoveAngle(const ParticleMove& record, int32_t i);
// The angles of one whole ring (ring mode), in degrees.
std::vector<float> ParticleMoveAngles(const ParticleMove& record);

class CHandleEffect {
public:
    // Places one effect of the record at the angle (radians) around the owner.
    using Placer = std::function<void(const ParticleMove& record, float angle)>;

    // Opens the file; one that cannot be opened is logged and keeps no records.
    CHandleEffect(const std::string& fileName, HID owner);
    // The same from lines at hand.
    CHandleEffect(const std::string& fileName, HID owner, const PefLineSource& nextLine);

    void Update(int32_t frameMs, const Placer& place);

    const std::string& GetFileName() const { return m_FileName; }
    HID GetOwner() const { return m_Owner; }
    const std::vector<ParticleMove>& GetRecords() const { return m_Records; }

private:
    void Fire(ParticleMove& record, const Placer& place);

    std::string m_FileName;
    std::vector<ParticleMove> m_Records;
    HID m_Owner;
};
