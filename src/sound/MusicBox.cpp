/*
 * Runs the in-game music as a small state machine with three states: off, normal track and attack
 * track. The constructor reads pools and thresholds, SetPool picks a pool, and Tick then switches
 * between the tracks by attack points and replaces a stream shortly before it ends. Normal and
 * attack music each have their own file name and position, so either can go on where it was
 * interrupted. One handle names the current stream, and a position has to be read from it before
 * StopMusic gives it up.
 */
#include "sound/MusicBox.h"

#include <cstring>

#include "core/DataLines.h"
#include "core/Logger.h"
#include "core/TextArchive.h"
#include "sound/SoundManager.h"

namespace {

constexpr int32_t kFadeMs = 2000;
constexpr int32_t kNearEndMs = 1000;
constexpr int32_t kMusicFlags = 6;
constexpr int32_t kResumeFlags = 22;

}  // namespace

CMusicBox::CMusicBox() : CMusicBox(SoundManager()) {}

CMusicBox::CMusicBox(CSoundManager& manager, const std::string& config) : m_Manager(manager)
{
    // A missing table is logged but not fatal: the default attack values stay, though without
    // pools SetPool finds nothing to select.
    if (!LoadConfig(config))
        Logger().Error("konnte %s nicht \xF6" "ffnen\n", config.c_str());
    // Set after loading, so that an ATTACKSTARTTIME from the table counts.
    m_AttackCountdown = m_AttackStartTime;
}

CMusicBox::~CMusicBox() { StopMusic(); }

bool CMusicBox::LoadConfig(const std::string& file)
{
    CDataLines lines("");
    if (!CDataLines::FromFile(file, lines))
        return false;
    ParseConfig(lines);
    return true;
}

void CMusicBox::ParseConfig(CDataLines& lines)
{
    struct Value {
        const char* keyword;
        int32_t CMusicBox::*member;
    };
    static const Value VALUES[] = {
        {"ATTACKSTARTPOINTS ", &CMusicBox::m_AttackStartPoints}, {"ATTACKSTARTTIME ", &CMusicBox::m_AttackStartTime},
        {"ATTACKSTOPPOINTS ", &CMusicBox::m_AttackStopPoints},   {"ATTACKSTOPTIME ", &CMusicBox::m_AttackStopTime},
        {"ATTACKPAUSE ", &CMusicBox::m_AttackPause},             {"ATTACKMAXTIME ", &CMusicBox::m_AttackMaxTime},
    };
    MusicPool* pool = nullptr;
    std::string line;
    while (lines.Next(line)) {
        if (StartsWithText(line, "NATION ")) {
            const int32_t index = AtoiText(std::string_view(line).substr(7));
            // A repeated nation starts again with an empty pool. Map nodes do not move, so
            // m_CurPool stays valid when further pools are added.
            pool = &(m_Pools[index] = MusicPool());
        } else if (line == "/NATION") {
            // The pool stays current: later lines still fill it.
        } else if (StartsWithText(line, "MUSIC ")) {
            if (pool)
                pool->tracks.push_back(line.substr(6));
        } else if (StartsWithText(line, "ATTACK ")) {
            if (pool)
                pool->attackFile = line.substr(7);
        } else {
            // ATTACKPAUSE and the like get this far because the "ATTACK " test needs a space right
            // after the word. Unknown lines are ignored.
            for (const Value& v : VALUES)
                if (StartsWithText(line, v.keyword))
                    this->*v.member = AtoiText(std::string_view(line).substr(strlen(v.keyword)));
        }
    }
}

void CMusicBox::StopMusic()
{
    if (m_CurMusicHandle == -1)
        return;
    // The old stream is left to fade after its handle is dropped, so a new one can start at once
    // and overlap it. With the handle at -1 a second call does nothing.
    m_Manager.FadeOut(m_CurMusicHandle, kFadeMs, true);
    m_CurMusicHandle = -1;
}

// Starts the file at the saved position. The status changes here just when it was off; on the way
// back from an attack the caller sets it.
void CMusicBox::PlayNormalMusic()
{
    StopMusic();
    m_CurMusicHandle = m_Manager.PlayMusicStream(m_CurMusicFilename, kMusicFlags, m_CurMusicPosition, false);
    m_Manager.FadeIn(m_CurMusicHandle, kFadeMs, SOUND_GROUP_MUSIC);
    if (m_Status == STATUS_OFF)
        m_Status = STATUS_NORMAL;
}

void CMusicBox::PlayAttackMusic()
{
    StopMusic();
    m_CurMusicHandle = m_Manager.PlayMusicStream(m_CurAttackMusicFilename, kMusicFlags, m_CurAttackMusicPosition, false);
    m_Manager.FadeIn(m_CurMusicHandle, kFadeMs, SOUND_GROUP_MUSIC);
    if (m_Status == STATUS_OFF)
        m_Status = STATUS_ATTACK;
}

void CMusicBox::SetPool(int32_t index)
{
    // Choosing the running pool again must not restart its track.
    if (index == m_CurPoolIndex && m_Status != STATUS_OFF)
        return;
    auto it = m_Pools.find(index);
    if (it == m_Pools.end()) {
        Logger().Error("es wurde versucht einen falschen Musicpool zu setzen!\n");
        // The current stream and file name are left alone; without a pool TickNormal goes on
        // repeating that file.
        m_CurPoolIndex = -1;
        m_CurPool = nullptr;
        return;
    }
    m_CurPoolIndex = index;
    m_CurPool = &it->second;
    m_CurMusicIndex = 0;
    m_CurAttackMusicFilename = m_CurPool->attackFile;
    m_CurMusicFilename = m_CurPool->tracks.empty() ? std::string() : m_CurPool->tracks.front();
    m_AttackCountdown = m_AttackStartTime;
    m_CurMusicPosition = 0;
    m_CurAttackMusicPosition = 0;
    m_AttackPoints = 0;
    m_CurAttackPauseCounter = 0;
    if (m_Status == STATUS_ATTACK)
        PlayAttackMusic();
    else if (m_Status == STATUS_NORMAL)
        RestartMusic();
}

// Table numbers are one higher, so nation 0 uses the NATION 1 block. The status goes to off after
// SetPool, which may itself start music; StopMusic then fades that out and the pool waits until
// music is started again.
void CMusicBox::SelectNation(int32_t nation)
{
    SetPool(nation + 1);
    m_Status = STATUS_OFF;
    StopMusic();
    m_Cycle = false;
}

void CMusicBox::RestartMusic()
{
    m_Cycle = true;
    StopMusic();
    PlayNormalMusic();
}

// Clearing m_Cycle makes TickNormal repeat this file instead of moving through the pool. While
// off, the stream is started with a last argument of true and Tick leaves it alone. During an
// attack the file is just noted and is heard once TickAttack hands back.
void CMusicBox::PlayMusicFile(const std::string& file)
{
    m_Cycle = false;
    m_CurMusicPosition = 0;
    m_CurMusicFilename = file;
    if (m_Status == STATUS_OFF) {
        StopMusic();
        m_CurMusicHandle = m_Manager.PlayMusicStream(file, kMusicFlags, 0, true);
        m_Manager.FadeIn(m_CurMusicHandle, kFadeMs, SOUND_GROUP_MUSIC);
    } else if (m_Status == STATUS_NORMAL) {
        StopMusic();
        PlayNormalMusic();
    }
}

void CMusicBox::Stop()
{
    StopMusic();
    m_Status = STATUS_OFF;
}

void CMusicBox::SetAttackMusicFile(const std::string& file)
{
    m_CurAttackMusicFilename = file;
    // Starts no stream itself, but from now on Tick runs TickNormal.
    if (m_Status == STATUS_OFF)
        m_Status = STATUS_NORMAL;
}

void CMusicBox::SetAttackStartPoints(int32_t points)
{
    m_AttackStartPoints = points;
    if (m_Status == STATUS_OFF)
        m_Status = STATUS_NORMAL;
}

// Expects no stream to be held, since the handle is overwritten without a fade. Plays from the
// beginning and without a fade-in.
void CMusicBox::ResumeMusic()
{
    m_CurMusicHandle = m_Manager.PlayMusicStream(m_CurMusicFilename, kResumeFlags, 0, m_Status == STATUS_OFF);
}

bool CMusicBox::NearEnd()
{
    // For a track of 180000 ms this turns true at 179000. A track of a second or less counts as
    // near its end from the start.
    return !(m_Manager.GetStreamTime(m_CurMusicHandle) + kNearEndMs < m_Manager.GetSoundLength(m_CurMusicHandle));
}

void CMusicBox::TickNormal(int32_t elapsedMs)
{
    // While the pause runs, attack points are ignored. After it they must stay at the start value
    // or above without a break: 5000 ms at 16 ms a tick takes 313 ticks, and one tick below
    // refills the countdown.
    if (m_CurAttackPauseCounter > 0) {
        m_CurAttackPauseCounter -= elapsedMs;
    } else if (m_AttackPoints < m_AttackStartPoints) {
        m_AttackCountdown = m_AttackStartTime;
    } else {
        m_AttackCountdown -= elapsedMs;
        if (m_AttackCountdown <= 0) {
            m_CurMusicPosition = m_Manager.GetStreamTime(m_CurMusicHandle);
            StopMusic();
            PlayAttackMusic();
            m_Status = STATUS_ATTACK;
            m_AttackCountdown = m_AttackStopTime;
            // Loaded now but counted down in TickNormal alone, so the pause begins when the attack
            // music has ended. With the defaults, the next attack track comes 35 seconds after
            // that at the earliest.
            m_CurAttackPauseCounter = m_AttackPause;
            m_CurAttackMaxCounter = m_AttackMaxTime;
            return;
        }
    }
    if (!NearEnd())
        return;
    m_CurMusicPosition = 0;
    // Three tracks go 0, 1, 2, 0. An empty pool yields an empty file name, and the count check
    // avoids a division by zero.
    if (m_Cycle && m_CurPool) {
        const int32_t count = int32_t(m_CurPool->tracks.size());
        m_CurMusicIndex = count > 0 ? (m_CurMusicIndex + 1) % count : 0;
        m_CurMusicFilename = count > 0 ? m_CurPool->tracks[size_t(m_CurMusicIndex)] : std::string();
    }
    PlayNormalMusic();
}

void CMusicBox::TickAttack(int32_t elapsedMs)
{
    int32_t remaining;
    // The stop value lies below the start value by default, so at 50 points a running attack goes
    // on though it would not begin. Above 20 points the maximum time runs and the calm countdown
    // is refilled; at 20 or less the calm countdown runs and the maximum time stands still.
    if (m_AttackPoints > m_AttackStopPoints) {
        m_AttackCountdown = m_AttackStopTime;
        m_CurAttackMaxCounter -= elapsedMs;
        remaining = m_CurAttackMaxCounter;
    } else {
        m_AttackCountdown -= elapsedMs;
        remaining = m_AttackCountdown;
    }
    if (remaining > 0) {
        if (!NearEnd())
            return;
        m_CurAttackMusicPosition = 0;
        PlayAttackMusic();
        return;
    }
    // Read before StopMusic drops the handle; the next attack goes on from here unless SetPool
    // resets it.
    m_CurAttackMusicPosition = m_Manager.GetStreamTime(m_CurMusicHandle);
    StopMusic();
    PlayNormalMusic();
    m_Status = STATUS_NORMAL;
    m_AttackCountdown = m_AttackStartTime;
}

void CMusicBox::Tick(int32_t elapsedMs)
{
    if (m_Status == STATUS_NORMAL)
        TickNormal(elapsedMs);
    else if (m_Status == STATUS_ATTACK)
        TickAttack(elapsedMs);
}

// Attack points, the attack countdown and m_Cycle are not stored. On loading, SetPool resets the
// first two when it finds the pool.
bool CMusicBox::Serialize(CTextArchive& ar)
{
    ar.SerializeString("m_CurMusicFilename", m_CurMusicFilename, 0);
    ar.SerializeString("m_CurAttackMusicFilename", m_CurAttackMusicFilename, 0);
    ar.MemberInt("m_CurMusicHandle", m_CurMusicHandle, 0);
    ar.MemberInt("m_AttackStartPoints", m_AttackStartPoints, 0);
    ar.MemberInt("m_AttackStartTime", m_AttackStartTime, 0);
    ar.MemberInt("m_AttackStopPoints", m_AttackStopPoints, 0);
    ar.MemberInt("m_AttackStopTime", m_AttackStopTime, 0);
    ar.MemberInt("m_AttackPause", m_AttackPause, 0);
    ar.MemberInt("m_AttackMaxTime", m_AttackMaxTime, 0);
    ar.MemberInt("m_CurPoolIndex", m_CurPoolIndex, 0);
    ar.MemberInt("m_CurMusicIndex", m_CurMusicIndex, 0);
    ar.MemberInt("m_CurMusicPosition", m_CurMusicPosition, 0);
    ar.MemberInt("m_CurAttackMusicPosition", m_CurAttackMusicPosition, 0);
    ar.MemberInt("m_CurAttackPauseCounter", m_CurAttackPauseCounter, 0);
    ar.MemberInt("m_CurAttackMaxCounter", m_CurAttackMaxCounter, 0);
    ar.MemberInt("m_Status", m_Status, 0);
    if (ar.IsLoading()) {
        // Tick and SetPool know just these three states, so any other loaded number becomes off.
        if (m_Status < STATUS_OFF || m_Status > STATUS_ATTACK)
            m_Status = STATUS_OFF;
        const int32_t loadedPool = m_CurPoolIndex;
        const int32_t loadedHandle = m_CurMusicHandle;
        // The loaded handle named a stream of the saving run; nothing of it plays here.
        m_CurMusicHandle = -1;
        // Clearing the index first keeps SetPool from taking the loaded pool for the running one
        // and returning early. When the pool exists, SetPool begins it at its first track,
        // replacing the loaded file names and positions.
        m_CurPool = nullptr;
        m_CurPoolIndex = -1;
        SetPool(loadedPool);
        // Without a pool, a file that was playing when the game was saved is started again from
        // its loaded name.
        if (m_CurPoolIndex == -1 && loadedHandle != -1)
            ResumeMusic();
    }
    return true;
}
