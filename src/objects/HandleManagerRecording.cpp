// The manager's side of the command record: the tick services that record the camera and
// replay due commands, and the replay through the executors.
#include "objects/HandleManager.h"

#include "engine/maths/Vector3.h"
#include "game/GameEngine.h"
#include "game/GameServices.h"
#include "objects/CommandRecorder.h"
#include "objects/HandleManagerTick.h"

namespace {
void ReplayRecordedCommands(CHandleManager& manager)
{
    // Checked again against the recorded sender: what was refused live is refused here.
    manager.GetRecorder().ReplayRecordedCommands(
        manager.Tick().GetRecordStamp(),
        [&manager](const CMessageBlock& command, int32_t sender) {
            // A marker is replayed where it was written, after the commands recorded before it:
            // the game must be what the recording game was there.
            if (command.Id() == PCMD_CHECKSUM)
                manager.Tick().SetLastCheckSum(manager.GetGameChecksum());
            manager.ExecuteCommandFrom(command, sender, true, true);
        });
}
} // namespace

bool CHandleManager::StartRecording(const std::string& file, int32_t flushMode, const CommandRecordHeader& header)
{
    if (!m_Recorder->StartRecording(file, flushMode, header))
        return false;
    m_Tick.SetGameTickCounter(0);
    if (m_GameEngine && m_GameEngine->IsControlOtherUnits())
        m_Recorder->RecordControlOtherUnits(true, m_Tick.GetRecordStamp());
    // Each call in which the camera moved records the view, so that a replay shows it.
    m_Tick.SetTickService(TICKSERVICE_RECORD_CAMERA, [](CHandleManager& manager, int32_t) {
        CGameEngine* game = manager.GetGameEngine();
        IGameCamera* camera = game ? game->GetCamera() : nullptr;
        if (!manager.GetRecorder().IsRecording() || !camera || !game->IsNewCamera())
            return;
        const Vector3 at = camera->GetLookAt();
        const Vector3 eye = camera->GetEye();
        const float lookAt[3] = {at.x, at.y, at.z};
        const float from[3] = {eye.x, eye.y, eye.z};
        manager.RecordCamera(lookAt, from);
    });
    // Every n-th cycle (n: the game's checksum period) the record notes what the game is at
    // the start of that cycle, before anything of it runs, so that its replay can check itself.
    m_Tick.SetTickService(TICKSERVICE_RECORD_CHECKSUM, [](CHandleManager& manager, int32_t) {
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

void CHandleManager::RecordCommand(const CMessageBlock& command, int32_t sender)
{
    m_Recorder->RecordCommand(command, sender, m_Tick.GetRecordStamp());
}

void CHandleManager::RecordCamera(const float lookAt[3], const float eye[3])
{
    m_Recorder->RecordCamera(lookAt, eye, m_Tick.GetRecordStamp());
}

bool CHandleManager::StartPlayback(const std::string& file, int64_t offset)
{
    if (!m_Recorder->StartPlayback(file, offset))
        return false;
    // The recorded commands of a call run before anything else of it.
    m_Tick.SetTickService(TICKSERVICE_PLAYBACK, [](CHandleManager& manager, int32_t) { ReplayRecordedCommands(manager); });
    m_Tick.SetGameTickCounter(0);
    return true;
}

bool CHandleManager::ContinuePlayback(const std::string& file, int64_t offset)
{
    const int32_t counter = m_Tick.GetGameTickCounter();
    if (!StartPlayback(file, offset))
        return false;
    m_Tick.SetGameTickCounter(counter);
    m_Recorder->SkipRecordsBefore(m_Tick.GetRecordStamp());
    return true;
}
