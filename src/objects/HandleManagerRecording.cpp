// The manager's side of the command record: the tick services that record the camera and
// replay due commands, and the replay through the executors.
#include "objects/HandleManager.h"

#include "engine/maths/Vector3.h"
#include "game/GameEngine.h"
#include "game/GameServices.h"
#include "objects/CommandRecorder.h"
#include "objects/HandleConsoleSwitches.h"
#include "objects/HandleManagerRecording.h"
#include "objects/HandleManagerTick.h"

#include <optional>

namespace {
void ReplayRecordedCommands(CHandleManager& manager)
{
    // Checked again against the recorded sender: what was refused live is refused here.
    manager.GetRecorder().ReplayRecordedCommands(
        manager.Tick().GetRecordStamp(),
        [&manager](const CMessageBlock& command, int32_t sender) {
            // A marker is replayed where it was written, after the commands recorded before it:
            // the game must be what the recording game was there.
            if (command.Id() == CCommandRecorder::RECORD_COLLISION_SWITCH) {
                manager.GetConsoleSwitches().m_IsCollisionManager = command.Param(0) != 0;
                return;
            }
            if (command.Id() == PCMD_CHECKSUM)
                manager.Tick().SetLastCheckSum(manager.GetGameChecksum());
            manager.Commands().ExecuteCommandFrom(command, sender, true, true);
        });
}
} // namespace

bool CHandleManagerRecording::StartRecording(const std::string& file, int32_t flushMode, const CommandRecordHeader& header)
{
    if (!m_Manager.GetRecorder().StartRecording(file, flushMode, header))
        return false;
    m_Manager.Tick().SetGameTickCounter(0);
    if (m_Manager.GetGameEngine() && m_Manager.GetGameEngine()->IsControlOtherUnits())
        m_Manager.GetRecorder().RecordControlOtherUnits(true, m_Manager.Tick().GetRecordStamp());
    // A record holds the collision switch only where it is off; on is what every game starts with.
    if (!m_Manager.GetConsoleSwitches().m_IsCollisionManager)
        m_Manager.GetRecorder().RecordCollisionSwitch(false, m_Manager.Tick().GetRecordStamp());
    // Each call in which the camera moved records the view, so that a replay shows it.
    m_Manager.Tick().SetTickService(TICKSERVICE_RECORD_CAMERA, [](CHandleManager& manager, int32_t) {
        CGameEngine* game = manager.GetGameEngine();
        IGameCamera* camera = game ? game->GetCamera() : nullptr;
        if (!manager.GetRecorder().IsRecording() || !camera || !game->IsNewCamera())
            return;
        const Vector3 at = camera->GetLookAt();
        const Vector3 eye = camera->GetEye();
        const float lookAt[3] = {at.x, at.y, at.z};
        const float from[3] = {eye.x, eye.y, eye.z};
        manager.Recording().RecordCamera(lookAt, from);
    });
    // Every n-th cycle (n: the game's checksum period) the record notes what the game is at
    // the start of that cycle, before anything of it runs, so that its replay can check itself.
    m_Manager.Tick().SetTickService(TICKSERVICE_RECORD_CHECKSUM, [](CHandleManager& manager, int32_t) {
        CGameEngine* game = manager.GetGameEngine();
        const int32_t period = game ? game->GetCheckSumTime() : 0;
        CHandleManagerTick& tick = manager.Tick();
        if (!manager.GetRecorder().IsRecording() || period <= 0 || tick.GetTicksToGo() != 0 ||
            tick.GetGameTickCounter() % period != 0)
            return;
        tick.SetLastCheckSum(manager.GetGameChecksum());
        manager.GetRecorder().RecordChecksum(tick.GetLastCheckSum(), tick.GetRecordStamp());
    });
    return true;
}

void CHandleManagerRecording::SwitchCollisions(bool on)
{
    bool& switched = m_Manager.GetConsoleSwitches().m_IsCollisionManager;
    if (switched == on)
        return;
    switched = on;
    if (m_Manager.GetRecorder().IsRecording())
        m_Manager.GetRecorder().RecordCollisionSwitch(on, m_Manager.Tick().GetRecordStamp());
}

void CHandleManagerRecording::RecordCommand(const CMessageBlock& command, int32_t sender)
{
    m_Manager.GetRecorder().RecordCommand(command, sender, m_Manager.Tick().GetRecordStamp());
}

void CHandleManagerRecording::RecordCamera(const float lookAt[3], const float eye[3])
{
    m_Manager.GetRecorder().RecordCamera(lookAt, eye, m_Manager.Tick().GetRecordStamp());
}

bool CHandleManagerRecording::StartPlayback(const std::string& file, int64_t offset)
{
    if (!m_Manager.GetRecorder().StartPlayback(file, offset))
        return false;
    // The recorded game had its collisions on until its record says otherwise.
    m_Manager.GetConsoleSwitches().m_IsCollisionManager = true;
    // The recorded commands of a call run before anything else of it.
    m_Manager.Tick().SetTickService(TICKSERVICE_PLAYBACK, [](CHandleManager& manager, int32_t) { ReplayRecordedCommands(manager); });
    m_Manager.Tick().SetGameTickCounter(0);
    return true;
}

bool CHandleManagerRecording::ContinuePlayback(const std::string& file, int64_t offset)
{
    const int32_t counter = m_Manager.Tick().GetGameTickCounter();
    if (!StartPlayback(file, offset))
        return false;
    m_Manager.Tick().SetGameTickCounter(counter);
    m_Manager.GetRecorder().SkipRecordsBefore(m_Manager.Tick().GetRecordStamp());
    if (const std::optional<bool> collisions = m_Manager.GetRecorder().SkippedCollisionSwitch())
        m_Manager.GetConsoleSwitches().m_IsCollisionManager = *collisions;
    return true;
}
