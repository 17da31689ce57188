#pragma once
// Ambient sounds: named sets of sounds from data/sfx/ambients.ini, started over rectangles of
// the map, that play by themselves as the listener comes near. Rectangles and distances are in
// sound units (world / 128). The sound worker advances them every 10 ms; they take their own
// lock first and the sound manager's lock after it, never the other way round.
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CDataLines;
class CSoundManager;
class CAmbientArea;

enum EAmbientKind : int32_t {
    AMBIENT_SOUND = 1,
    AMBIENT_3DSOUND = 2,
    AMBIENT_SOUNDLOOP = 4,
};

struct AmbientSoundDef {
    int32_t kind = 0;
    int32_t minDelay = 0;
    int32_t maxDelay = 0;
    std::string file;
};

struct CAmbientDefinition {
    std::vector<AmbientSoundDef> sounds;
};

struct AmbientRect {
    int32_t minX = 0;
    int32_t minZ = 0;
    int32_t maxX = 0;
    int32_t maxZ = 0;
};

class CAmbientSound {
public:
    CAmbientSound(CAmbientArea* area, const AmbientSoundDef& def);
    virtual ~CAmbientSound() = default;
    void Schedule();
    void Update(int32_t elapsedMs);
    void Stop();
    int32_t GetSoundId() const { return m_SoundId; }
    int32_t GetCountdown() const { return m_Countdown; }

private:
    CAmbientArea* m_Area;
    int32_t m_MinDelay;
    int32_t m_MaxDelay;
    int32_t m_Countdown = 0;
    int32_t m_SoundId = -1;
    uint8_t m_Kind;
    std::string m_File;
};

class CAmbientArea {
public:
    CAmbientArea(CSoundManager* manager, const CAmbientDefinition& def, const AmbientRect& rect,
                 std::function<int32_t()> random);
    virtual ~CAmbientArea();
    void Update(int32_t elapsedMs);
    // The listener's distance to the rectangle, the larger of x and z (0 inside).
    void UpdateDistance();

    CSoundManager* GetManager() const { return m_Manager; }
    const AmbientRect& GetRect() const { return m_Rect; }
    int32_t GetDistance() const { return m_Distance; }
    int32_t GetListenerX() const { return m_ListenerX; }
    int32_t GetListenerZ() const { return m_ListenerZ; }
    int32_t Random() const { return m_Random(); }
    const std::vector<std::unique_ptr<CAmbientSound>>& GetSounds() const { return m_Sounds; }

private:
    CSoundManager* m_Manager;
    std::vector<std::unique_ptr<CAmbientSound>> m_Sounds;
    AmbientRect m_Rect;
    int32_t m_ListenerX = 0;
    int32_t m_ListenerZ = 0;
    int32_t m_Distance = 0;
    std::function<int32_t()> m_Random;
};

class CAmbientManager {
public:
    explicit CAmbientManager(CSoundManager* manager) : m_Manager(manager) {}
    ~CAmbientManager();

    bool Load(const std::string& file);
    // False when the lines end inside a definition (the ones before it stay).
    bool Parse(CDataLines& lines);
    bool StartAmbient(const std::string& name, const AmbientRect& rect);
    void StopAmbients();
    void Update(int32_t elapsedMs);

    bool HasDefinition(const std::string& name) const { return m_Definitions.count(name) != 0; }
    size_t GetAreaCount() const;
    // 0..32767; SoundRand unless a test puts another in.
    void SetRandomSource(std::function<int32_t()> random) { m_Random = std::move(random); }
    // Runs f on the areas under the lock (tests).
    void VisitAreas(const std::function<void(const CAmbientArea&)>& f) const;

private:
    CSoundManager* m_Manager;
    std::map<std::string, CAmbientDefinition> m_Definitions;
    std::list<std::unique_ptr<CAmbientArea>> m_Areas;
    mutable std::recursive_mutex m_Lock;
    std::function<int32_t()> m_Random;
};
