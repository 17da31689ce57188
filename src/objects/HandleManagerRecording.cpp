// The manager's side of the command record: the stamp of the current call, the tick services
// that record the camera and replay due commands, and the replay through the executors.
#include "objects/HandleManager.h"

#include "engine/maths/Vector3.h"
#include "game/GameEngine.h"
#include "game/GameServices.h"
#include "objects/CommandRecorder.h"

int32_t CHandleManager::GetRecordStamp() const { return CCommandRecorder::MakeStamp(m_Tick.GetTicksToGo(), m_Tick.GetGameTickCounter()); }

bool CHandleManager::IsUnrecordedCommand(const CMessageBlock& command) const
{
    return m_Recorder->IsUnrecordedCommand(command);
}

bool CHandleManager::StartRecording(const std::string& file, int32_t flushMode, const CommandRecordHeader& header)
{
    if (!m_Recorder->StartRecording(file, flushMode, header))
        return false;
    m_Tick.SetGameTickCounter(0);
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
    return true;
}

void CHandleManager::RecordCommand(const CMessageBlock& command, int32_t sender)
{
    m_Recorder->RecordCommand(command, sender, GetRecordStamp());
}

void CHandleManager::RecordCamera(const float lookAt[3], const float eye[3])
{
    m_Recorder->RecordCamera(lookAt, eye, GetRecordStamp());
}

bool CHandleManager::StartPlayback(const std::string& file, int64_t offset)
{
    if (!m_Recorder->StartPlayback(file, offset))
        return false;
    // The recorded commands of a call run before anything else of it.
    m_Tick.SetTickService(TICKSERVICE_PLAYBACK, [](CHandleManager& manager, int32_t) { manager.ReplayRecordedCommands(); });
    m_Tick.SetGameTickCounter(0);
    return true;
}

bool CHandleManager::ContinuePlayback(const std::string& file, int64_t offset)
{
    const int32_t counter = m_Tick.GetGameTickCounter();
    if (!StartPlayback(file, offset))
        return false;
    m_Tick.SetGameTickCounter(counter);
    m_Recorder->SkipRecordsBefore(GetRecordStamp());
    return true;
}

int32_t CHandleManager::ReadRecordedCommand(std::optional<CMessageBlock>& out)
{
    return m_Recorder->ReadRecordedCommand(out);
}

void CHandleManager::ReplayRecordedCommands()
{
    // Checked again against the recorded sender: what was refused live is refused here.
    m_Recorder->ReplayRecordedCommands(GetRecordStamp(), [this](const CMessageBlock& command, int32_t sender) {
        ExecuteCommandFrom(command, sender, true, true);
    });
}
