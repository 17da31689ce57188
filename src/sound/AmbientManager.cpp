/*
 * Plays background sounds tied to rectangles of the map, quieter the farther the listener is from
 * them. Parse turns the text table into named definitions; StartAmbient builds an area from one of
 * them, copying its entries into sound objects that point back to the area. Each Update of the
 * manager has every area refresh its distance first and then lets the area's sounds start, stop,
 * rescale or count down against that value. The manager's recursive lock guards the area list, and
 * destroying an area is what stops its sounds.
 */
#include "sound/AmbientManager.h"

#include <algorithm>
#include <cstring>

#include "core/DataLines.h"
#include "core/Logger.h"
#include "sound/SoundDatabase.h"
#include "sound/SoundManager.h"

namespace {

// Beyond this many sound units from its rectangle an ambient is silent.
constexpr int32_t kAmbientRange = 10;
constexpr int32_t kAmbientFlags = 65;
constexpr int32_t kAmbient3DFlags = 576;
constexpr int32_t kEffectsGroup = 1;
constexpr int32_t kSoundRandMax = 32767;

struct AmbientKeyword {
    const char* keyword;
    int32_t kind;
};
// The trailing space is part of the match: it keeps "SOUND " from also taking a SOUNDLOOP line, so
// the order of the entries does not matter.
const AmbientKeyword AMBIENT_KEYWORDS[] = {
    {"3DSOUND ", AMBIENT_3DSOUND},
    {"SOUNDLOOP ", AMBIENT_SOUNDLOOP},
    {"SOUND ", AMBIENT_SOUND},
};

// Falls linearly from 1000 at distance 0 to 0 at the range: 3 units away gives (10 - 3) * 1000 /
// 10 = 700. Callers keep the distance within 0 to 10; a larger one would give a negative scale.
int32_t VolumeScale(int32_t distance) { return (kAmbientRange - distance) * 1000 / kAmbientRange; }

}  // namespace

CAmbientSound::CAmbientSound(CAmbientArea* area, const AmbientSoundDef& def)
    : m_Area(area), m_MinDelay(def.minDelay), m_MaxDelay(def.maxDelay), m_Kind(uint8_t(def.kind)), m_File(def.file)
{
}

// Starts a one-shot at once and sets the wait before the next one. Update calls it when the
// countdown has run out and no sound is held. Loops are started by Update itself, so for them this
// just clears the id.
void CAmbientSound::Schedule()
{
    if (m_Kind == AMBIENT_SOUNDLOOP) {
        m_SoundId = -1;
        return;
    }
    const int32_t distance = m_Area->GetDistance();
    // Out of range the countdown stays spent, so Update tries again on its next call and the sound
    // starts as soon as the listener is near.
    if (distance >= kAmbientRange) {
        m_SoundId = -1;
        return;
    }
    // 64-bit: the data's delays are not trusted to keep the product inside 32 bits.
    const int64_t delay = m_MinDelay + int64_t(m_Area->Random()) * (int64_t(m_MaxDelay) - m_MinDelay) / kSoundRandMax;
    // Seconds become milliseconds: delays 5 and 15 with a random value of 16384 give 5 + 16384 *
    // 10 / 32767 = 10, so 10000 ms.
    m_Countdown = int32_t(std::clamp<int64_t>(delay * 1000, INT32_MIN, INT32_MAX));
    CSoundManager& manager = *m_Area->GetManager();
    if (m_Kind == AMBIENT_3DSOUND) {
        const AmbientRect& r = m_Area->GetRect();
        // Picks a point up to 10 units from the listener on each axis, then pulls it into the
        // rectangle. The min and max calls accept corners in either order, because std::clamp
        // needs its lower bound first.
        const int32_t x = m_Area->GetListenerX() + m_Area->Random() * 20 / kSoundRandMax - 10;
        const int32_t z = m_Area->GetListenerZ() + m_Area->Random() * 20 / kSoundRandMax - 10;
        const float px = float(std::clamp(x, std::min(r.minX, r.maxX), std::max(r.minX, r.maxX)));
        const float pz = float(std::clamp(z, std::min(r.minZ, r.maxZ), std::max(r.minZ, r.maxZ)));
        // No id is kept for a 3D sound, so the countdown alone spaces its repeats and Stop does
        // not reach it.
        manager.PlayFileSound3D(m_File, kAmbient3DFlags, Vector3(px * 128.0f, 0.0f, pz * 128.0f), kEffectsGroup);
    } else if (m_Kind == AMBIENT_SOUND) {
        m_SoundId = manager.PlayFileSound(m_File, kAmbientFlags, kEffectsGroup, false);
        if (m_SoundId != -1)
            manager.SetSoundVolumeScale(m_SoundId, VolumeScale(distance));
    }
}

void CAmbientSound::Update(int32_t elapsedMs)
{
    CSoundManager& manager = *m_Area->GetManager();
    // A finished sound must give up its id here, or the check at the end would never schedule the
    // next one.
    if (m_SoundId != -1 && !manager.IsSoundPlaying(m_SoundId))
        m_SoundId = -1;
    const int32_t distance = m_Area->GetDistance();
    if (m_Kind == AMBIENT_SOUND || m_Kind == AMBIENT_SOUNDLOOP) {
        // At exactly 10 units a playing sound is kept at scale 0; it is stopped beyond that.
        if (m_SoundId != -1 && distance > kAmbientRange) {
            manager.StopSound(m_SoundId);
            m_SoundId = -1;
            return;
        }
        if (m_Kind == AMBIENT_SOUNDLOOP && m_SoundId == -1 && distance <= kAmbientRange)
            m_SoundId = manager.PlayFileSound(m_File, kAmbientFlags, kEffectsGroup, true);
        if (m_SoundId != -1)
            manager.SetSoundVolumeScale(m_SoundId, VolumeScale(distance));
    }
    if (m_Countdown > 0)
        m_Countdown -= elapsedMs;
    // Both conditions must hold, so a held sound that outlasts its delay is not overlapped by its
    // successor.
    if (m_Countdown <= 0 && m_SoundId == -1)
        Schedule();
}

void CAmbientSound::Stop()
{
    if (m_SoundId != -1 && m_Area->GetManager()->IsSoundPlaying(m_SoundId))
        m_Area->GetManager()->StopSound(m_SoundId);
    m_SoundId = -1;
}

CAmbientArea::CAmbientArea(CSoundManager* manager, const CAmbientDefinition& def, const AmbientRect& rect,
                           std::function<int32_t()> random)
    : m_Manager(manager), m_Rect(rect), m_Random(std::move(random))
{
    // Must come first: Schedule reads the distance and the listener position, and may start sounds
    // right here in the constructor.
    UpdateDistance();
    for (const AmbientSoundDef& d : def.sounds) {
        m_Sounds.push_back(std::make_unique<CAmbientSound>(this, d));
        m_Sounds.back()->Schedule();
    }
}

CAmbientArea::~CAmbientArea()
{
    for (auto& s : m_Sounds)
        s->Stop();
}

void CAmbientArea::UpdateDistance()
{
    const Vector3 listener = m_Manager->GetListenerPosition();
    m_ListenerX = int32_t(listener.x);
    m_ListenerZ = int32_t(listener.z);
    const int32_t x = m_ListenerX;
    const int32_t z = m_ListenerZ;
    // With minX 10 and maxX 20 a listener at x = 4 has dx 6; if dz is 3 the distance is 6, which
    // means a volume scale of 400.
    const int32_t dx = x < m_Rect.minX ? m_Rect.minX - x : x > m_Rect.maxX ? x - m_Rect.maxX : 0;
    const int32_t dz = z < m_Rect.minZ ? m_Rect.minZ - z : z > m_Rect.maxZ ? z - m_Rect.maxZ : 0;
    m_Distance = std::max(dx, dz);
}

void CAmbientArea::Update(int32_t elapsedMs)
{
    UpdateDistance();
    for (auto& s : m_Sounds)
        s->Update(elapsedMs);
}

CAmbientManager::~CAmbientManager() { StopAmbients(); }

bool CAmbientManager::Load(const std::string& file)
{
    CDataLines lines("");
    if (!CDataLines::FromFile(file, lines)) {
        // The literal is split because a hex escape takes in all following hex digits, so "ff"
        // would become part of \xF6.
        Logger().Error("sorry konnte %s nicht zum lesen \xF6" "ffnen\n", file.c_str());
        return false;
    }
    if (!Parse(lines)) {
        Logger().Error("sorry ein Fehler ist beim parsen von %s aufgetreten\n", file.c_str());
        return false;
    }
    return true;
}

bool CAmbientManager::Parse(CDataLines& lines)
{
    std::string line;
    std::string name;
    CAmbientDefinition current;
    bool inside = false;
    while (lines.Next(line)) {
        if (!inside) {
            if (StartsWithText(line, "AMBIENT ")) {
                name = line.substr(8);
                current = CAmbientDefinition();
                inside = true;
            }
            continue;
        }
        if (line == "/AMBIENT") {
            std::lock_guard<std::recursive_mutex> guard(m_Lock);
            // A repeated name replaces the earlier definition. Areas already running hold copies
            // of their entries and do not change.
            m_Definitions[name] = current;
            inside = false;
            continue;
        }
        for (const AmbientKeyword& k : AMBIENT_KEYWORDS) {
            if (!StartsWithText(line, k.keyword))
                continue;
            // "SOUND 5 15 a b.wav" gives delays 5 and 15 and the file "a b.wav": all text after
            // the second space is the name. A line with fewer than two spaces here is skipped.
            const std::string rest = line.substr(strlen(k.keyword));
            const size_t first = rest.find(' ');
            const size_t second = first == std::string::npos ? first : rest.find(' ', first + 1);
            if (second != std::string::npos) {
                AmbientSoundDef def;
                def.kind = k.kind;
                def.minDelay = AtoiText(std::string_view(rest).substr(0, first));
                def.maxDelay = AtoiText(std::string_view(rest).substr(first + 1));
                def.file = rest.substr(second + 1);
                current.sounds.push_back(def);
            }
            break;
        }
    }
    return !inside;
}

bool CAmbientManager::StartAmbient(const std::string& name, const AmbientRect& rect)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    auto def = m_Definitions.find(name);
    if (def == m_Definitions.end()) {
        Logger().Error("sorry ambient %s not found!\n", name.c_str());
        return false;
    }
    // The area gets its own copy, so a later SetRandomSource affects just the areas started after
    // it.
    std::function<int32_t()> random = m_Random ? m_Random : std::function<int32_t()>(SoundRand);
    m_Areas.push_back(std::make_unique<CAmbientArea>(m_Manager, def->second, rect, random));
    return true;
}

void CAmbientManager::StopAmbients()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_Areas.clear();
}

void CAmbientManager::Update(int32_t elapsedMs)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    for (auto& area : m_Areas)
        area->Update(elapsedMs);
}

size_t CAmbientManager::GetAreaCount() const
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_Areas.size();
}

// The recursive lock lets f call back into the manager on this thread, but f must not call
// StopAmbients, which would destroy the list being walked.
void CAmbientManager::VisitAreas(const std::function<void(const CAmbientArea&)>& f) const
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    for (const auto& area : m_Areas)
        f(*area);
}
