/*
 * Brings the sound output up and down, holds the settings and runs the worker that advances
 * playing sounds. SetOutput creates the interface, Init opens it, sizes the channel table and
 * starts the worker, so they must run in that order; Serialize does both after loading settings.
 * From then on WorkerPass updates the channels, empties the release queue and finally updates the
 * ambients. The worker and callers share the table under m_Lock, which must not be held while the
 * worker is being joined or the ambients are being entered.
 */
#include "sound/SoundManager.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "core/Clock.h"
#include "core/Logger.h"
#include "core/TextArchive.h"
#include "sound/PlatformSoundInterface.h"

namespace {
constexpr int32_t kOutputRate = 44100;
constexpr int32_t kWorkerPeriodMs = 10;
// Has to match the size of m_Volumes, since it bounds the index checks and the array that
// Serialize reads and writes.
constexpr int32_t kGroupCount = 3;
constexpr int32_t kVolumeAboveGroups = 1998;
const char* const kNotInitialised = "SoundSystem nicht initalisiert";
}  // namespace

// Built on the first call and destroyed at program exit, where the destructor runs Shutdown.
CSoundManager& SoundManager()
{
    static CSoundManager instance;
    return instance;
}

// Members are built in declaration order, so m_Lock and m_Thread do not exist yet when the ambient
// manager receives this pointer. Its constructor may keep the pointer but must not call back into
// the manager.
CSoundManager::CSoundManager() : m_Ambients(std::make_unique<CAmbientManager>(this)) {}

// Destroying a std::thread that is still joinable ends the program, so the worker has to be joined
// here even if nobody called Shutdown.
CSoundManager::~CSoundManager() { Shutdown(); }

void CSoundManager::Shutdown()
{
    // Join before taking m_Lock: a pass in progress needs that lock to finish, and holding it here
    // would deadlock.
    StopThread();
    m_Ambients->StopAmbients();
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    DropChannelTable();
    m_SampleCache.clear();
    m_Interface.reset();
    m_Initialised = false;
}

// Returns true when the call must be refused, and records the reason on the way. Callers hold
// m_Lock because m_LastError is written.
bool CSoundManager::NotInitialised()
{
    if (m_Initialised)
        return false;
    m_LastError = kNotInitialised;
    return true;
}

// Call with m_Lock held. The queue has to go with the table, as its channel numbers would
// otherwise release sounds of the next table. An empty table is also what tells Init to size a new
// one.
void CSoundManager::DropChannelTable()
{
    m_Channels.clear();
    m_ReleaseQueue.clear();
    m_ChannelCount = 0;
}

bool CSoundManager::SetOutput(int32_t output)
{
    StopThread();
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    DropChannelTable();
    // The samples go with the output.
    m_SampleCache.clear();
    m_Interface.reset();
    m_Initialised = false;
    // A negative value reopens the stored output, which is how Serialize applies the number it has
    // just loaded.
    if (output >= 0)
        m_Output = output;
    auto out = std::make_unique<CPlatformSoundInterface>();
    if (!out->SetOutput(m_Output)) {
        m_LastError = out->GetLastError();
        return false;
    }
    // Stored only after the output was accepted. On failure m_Interface stays null and a following
    // Init reports that there is no interface.
    m_Interface = std::move(out);
    return m_Interface->GetDrivers(m_Drivers);
}

bool CSoundManager::Init(int32_t driver, int32_t hardware)
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        // -1 leaves the wish as it is; 0 or 2 both switch it off.
        if (hardware >= 0)
            m_IsHardwareOn = hardware == 1;
        if (!m_Interface) {
            m_LastError = "No SoundInterface initialized";
            return false;
        }
        if (driver >= 0)
            m_DriverID = driver;
        if (!m_Interface->SetDriver(m_DriverID) ||
            !m_Interface->Init(kOutputRate, m_MaxSoftwareChannels, 0, m_IsHardwareOn)) {
            m_LastError = m_Interface->GetLastError();
            return false;
        }
        m_Interface->GetChannelCounts(m_SoftwareChannels, m_HardwareChannels);
        m_ChannelCount = m_SoftwareChannels + m_HardwareChannels;
        // Set before the worker starts, so its first pass measures from here and not from an old
        // tick.
        m_LastTick = CClock::GetTickCount();
        if (m_Channels.empty())
            m_Channels.resize(size_t(m_ChannelCount));
        m_Initialised = true;
    }
    // Outside the lock scope. The result is ignored: Init succeeds even when no thread could be
    // created.
    StartThread();
    return true;
}

bool CSoundManager::LoadDatabase()
{
    // The ambients load before m_Lock is taken, because their own lock must come first.
    m_Ambients->Load("data/sfx/ambients.ini");
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (!m_Database.Load("data/sfx/sounddatabase.dat")) {
        Logger().Error("Error, SoundDatabase konnte nicht ge\xF6" "ffnet werden\n");
        return false;
    }
    if (!LoadOtherEvents("data/sfx/otherevents.ini")) {
        Logger().Error("error, konnte otherevents.ini nicht \xF6" "ffnen\n");
        return false;
    }
    return true;
}

bool CSoundManager::LoadOtherEvents(const std::string& file)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return LoadEventNames(file, m_EventSounds);
}

int32_t CSoundManager::GetEventSoundGUID(const std::string& name) const
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    auto it = m_EventSounds.find(name);
    if (it == m_EventSounds.end()) {
        Logger().Warning("unknown soundevent %s\n", name.c_str());
        return -1;
    }
    return it->second;
}

bool CSoundManager::Serialize(CTextArchive& ar)
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        ar.MemberInt("m_Output", m_Output, 0);
        ar.MemberInt("m_DriverID", m_DriverID, 0);
        ar.MemberBool("m_IsHardwareOn", m_IsHardwareOn, 0);
        ar.MemberBool("m_RevertChannels", m_RevertChannels, 0);
        ar.MemberIntArray("m_Volumes", m_Volumes, kGroupCount, 0);
        // Clamps in both directions, so a file value of 1500 becomes 1000 and -5 becomes 0, and no
        // value outside the range is saved.
        for (int32_t& v : m_Volumes)
            v = std::max(0, std::min(v, 1000));
    }
    if (ar.IsLoading()) {
        // The result is not checked: a missing database does not keep the output from opening, and
        // file sounds need no database.
        LoadDatabase();
        // -1 everywhere means the output, driver and hardware wish just read are used. Init is
        // skipped when SetOutput fails, so m_LastError keeps the first reason.
        const bool up = SetOutput(-1) && Init(-1, -1);
        if (up) {
            Logger().Info("Soundausgabe ge\xF6" "ffnet: %d Software- und %d Hardwarekan\xE4le\n", m_SoftwareChannels,
                          m_HardwareChannels);
        } else if (!m_NoOutputLogged) {
            // Once: the game goes on silent and every play request fails quietly.
            m_NoOutputLogged = true;
            Logger().Warning("Kein Soundger\xE4t (%s), das Spiel l\xE4uft ohne Ton\n", m_LastError.c_str());
        }
    }
    return true;
}

std::string CSoundManager::GetLastErrorText() const
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_LastError;
}

void CSoundManager::LogDrivers() const
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    for (const SoundDriverInfo& d : m_Drivers) {
        Logger().Info("%d: %s\n", d.number, d.name.c_str());
        // The capabilities come as lines of their own.
        size_t start = 0;
        while (start < d.capabilities.size()) {
            size_t end = d.capabilities.find('\n', start);
            if (end == std::string::npos)
                end = d.capabilities.size();
            Logger().Info("%s\n", d.capabilities.substr(start, end - start).c_str());
            // Steps over the newline. For "a\nbc" the pieces are 0..1 and 2..4, then start is 5
            // and the loop ends; a trailing newline adds no blank line.
            start = end + 1;
        }
    }
}

void CSoundManager::GetDriverNames(std::vector<std::u16string>& out) const
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    for (const SoundDriverInfo& d : m_Drivers) {
        std::u16string name;
        // The unsigned type keeps bytes from 0x80 up positive, so 0xE4 becomes U+00E4 and not
        // 0xFFE4. Names are appended; out is not cleared.
        for (unsigned char c : d.name)
            name.push_back(char16_t(c));
        out.push_back(name);
    }
}

void CSoundManager::SetVolume(int group, int volume)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (m_Channels.empty() || group < 0 || group >= kGroupCount)
        return;
    m_Volumes[group] = volume;
    SoundChannelMessage message{SCM_GROUP_VOLUME, 2, {group, volume}};
    for (auto& c : m_Channels)
        if (c)
            c->OnMessage(message);
}

int CSoundManager::GetVolume(int group) const
{
    // Both range checks come before the array access and need no lock, as they read no member.
    if (group >= kGroupCount)
        return kVolumeAboveGroups;
    if (group < 0)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_Volumes[group];
}

void CSoundManager::SetDistanceLimits(float nearDistance, float farDistance)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    // Samples loaded from now on take them; the audible limit is checked at every start.
    m_MinDistance = nearDistance;
    m_MaxDistance = farDistance;
}

bool CSoundManager::SetListener(Vector3& eye, const Vector3& target)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (NotInitialised())
        return false;
    // The listener stands at the target, not at the eye; the eye only gives the direction. A
    // target x of 1280 becomes 10.
    m_ListenerPos = Vector3(target.x / 128.0f, 0.0f, target.z / 128.0f);
    eye.y = 0.0f;
    Vector3 forward(target.x - eye.x, target.y - eye.y, target.z - eye.z);
    const float length = std::sqrt(forward.x * forward.x + forward.y * forward.y + forward.z * forward.z);
    // Eye and target on the same spot give length 0; the fixed direction avoids a division by
    // zero.
    if (length > 0.0f)
        forward = Vector3(forward.x / length, forward.y / length, forward.z / length);
    else
        forward = Vector3(0.0f, 0.0f, 1.0f);
    // With the same forward vector, an inverted up vector reverses the sideways axis and so swaps
    // left and right.
    const Vector3 up(0.0f, m_RevertChannels ? -1.0f : 1.0f, 0.0f);
    const Vector3 velocity;
    m_Interface->SetListener(m_ListenerPos, &velocity, forward, up);
    return true;
}

Vector3 CSoundManager::GetListenerPosition() const
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_ListenerPos;
}

void CSoundManager::GetChannelUsageText(std::string& out, bool empty) const
{
    if (empty) {
        out.clear();
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    int32_t software = 0;
    int32_t hardware = 0;
    for (int32_t i = 0; i < int32_t(m_Channels.size()); ++i)
        if (m_Channels[size_t(i)])
            ++(i < m_SoftwareChannels ? software : hardware);
    char text[96];
    snprintf(text, sizeof(text), "Channels used %d+%d/%d+%d", software, hardware, m_SoftwareChannels,
             m_HardwareChannels);
    out = text;
}

bool CSoundManager::StartThread()
{
    if (!m_ThreadEnabled || m_Thread.joinable())
        return true;
    {
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        if (m_Channels.empty())
            return false;
        // Must be set before the thread exists, or WorkerLoop could see false and return at once.
        m_Running = true;
    }
    try {
        m_Thread = std::thread([this] { WorkerLoop(); });
    } catch (const std::system_error&) {
        m_Running = false;
        Logger().Error("sorry konnte SoundManagerThread nicht initialisieren\n");
        return false;
    }
    return true;
}

void CSoundManager::StopThread()
{
    // Cleared first, as the join waits for WorkerLoop to read it, at most one pass and one sleep
    // later. Calling this again is harmless, since a joined thread is no longer joinable.
    m_Running = false;
    if (m_Thread.joinable())
        m_Thread.join();
}

void CSoundManager::WorkerLoop()
{
    while (m_Running) {
        const uint32_t now = CClock::GetTickCount();
        // The unsigned difference survives a wrap of the tick counter: from 0xFFFFFFFA to 4 it
        // gives 10.
        WorkerPass(int32_t(now - m_LastTick));
        std::this_thread::sleep_for(std::chrono::milliseconds(kWorkerPeriodMs));
    }
}

void CSoundManager::WorkerPass(int32_t elapsedMs)
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        m_LastTick += uint32_t(elapsedMs);
        for (auto& c : m_Channels)
            if (c)
                c->Update(elapsedMs);
        // Released after the pass: a sound's Update must not delete the sound itself.
        std::vector<int32_t> queue;
        // Swapped out so that the loop walks a list nobody appends to; a channel queued meanwhile
        // waits for the next pass. A number queued twice does no harm, as ReleaseChannel ignores
        // an empty entry.
        queue.swap(m_ReleaseQueue);
        for (int32_t channel : queue)
            ReleaseChannel(channel);
        if (m_Interface)
            m_Interface->Update(elapsedMs);
    }
    // Outside m_Lock to keep the lock order. Ambients are paused until SetAmbientsPaused(false) is
    // called.
    if (!m_AmbientsPaused)
        m_Ambients->Update(elapsedMs);
}
