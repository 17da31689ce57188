#include "objects/HandleManager.h"

#include "core/File.h"
#include "core/Logger.h"
#include "core/MessageBlock.h"
#include "engine/maths/Vector3.h"
#include "game/GameEngine.h"
#include "game/GameServices.h"
#include "objects/CommandRecordHeader.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int32_t kRecordCamera = 0x50000026;
constexpr int32_t kCameraWords = 6;
constexpr int32_t kStampPhaseShift = 24;
constexpr int32_t kStampCycleMask = 0xFFFFFF;

bool WriteWords(CFile& file, const int32_t* words, size_t count)
{
    std::vector<uint8_t> bytes(count * 4);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t w = static_cast<uint32_t>(words[i]);
        bytes[i * 4] = static_cast<uint8_t>(w);
        bytes[i * 4 + 1] = static_cast<uint8_t>(w >> 8);
        bytes[i * 4 + 2] = static_cast<uint8_t>(w >> 16);
        bytes[i * 4 + 3] = static_cast<uint8_t>(w >> 24);
    }
    return file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool ReadWord(CFile& file, int32_t& word)
{
    uint8_t b[4];
    if (file.Read(b, sizeof b) != sizeof b)
        return false;
    word = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    return true;
}

int32_t FloatBits(float value)
{
    int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
} // namespace

int32_t CHandleManager::GetRecordStamp() const
{
    return static_cast<int32_t>((static_cast<uint32_t>(m_TicksToGo) << kStampPhaseShift) |
                                (static_cast<uint32_t>(m_GameTickCounter) & kStampCycleMask));
}

bool CHandleManager::IsUnrecordedCommand(const CMessageBlock& command) const
{
    return std::find(m_UnrecordedCommands.begin(), m_UnrecordedCommands.end(), command.Id()) !=
           m_UnrecordedCommands.end();
}

bool CHandleManager::StartRecording(const std::string& file, int32_t flushMode, const CommandRecordHeader& header)
{
    auto out = std::make_unique<CFile>();
    if (!out->Open(file, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) {
        Logger().Warning("CHandleManager: Aufzeichnung \"%s\" kann nicht angelegt werden.\n", file.c_str());
        return false;
    }
    if (!header.Write(*out)) {
        out->Abort();
        Logger().Warning("CHandleManager: Aufzeichnung \"%s\" kann nicht geschrieben werden.\n", file.c_str());
        return false;
    }
    // The header is on disk at once: a record is readable however the game ends.
    out->Flush();
    StopRecording();
    m_RecordFile = std::move(out);
    m_RecordFlushMode = flushMode;
    m_IsRecording = true;
    m_GameTickCounter = 0;
    // Each call in which the camera moved records the view, so that a replay shows it.
    SetTickService(TICKSERVICE_RECORD_CAMERA, [](CHandleManager& manager, int32_t) {
        CGameEngine* game = manager.GetGameEngine();
        IGameCamera* camera = game ? game->GetCamera() : nullptr;
        if (!manager.IsRecording() || !camera || !game->IsNewCamera())
            return;
        const Vector3 at = camera->GetLookAt();
        const Vector3 eye = camera->GetEye();
        const float lookAt[3] = {at.x, at.y, at.z};
        const float from[3] = {eye.x, eye.y, eye.z};
        manager.RecordCamera(lookAt, from);
    });
    return true;
}

void CHandleManager::StopRecording()
{
    if (m_RecordFile && !m_RecordFile->Close())
        Logger().Warning("CHandleManager: Aufzeichnung \"%s\" unvollst\xE4ndig.\n", m_RecordFile->GetFilePath().c_str());
    m_RecordFile.reset();
    m_IsRecording = false;
}

void CHandleManager::RecordCommand(const CMessageBlock& command)
{
    if (!m_IsRecording || !m_RecordFile || IsUnrecordedCommand(command))
        return;
    const int32_t stamp = GetRecordStamp();
    bool ok = WriteWords(*m_RecordFile, &stamp, 1);
    ok = WriteWords(*m_RecordFile, command.Words(), command.Size()) && ok;
    if (m_RecordFlushMode == 1)
        ok = m_RecordFile->Flush() && ok;
    if (!ok) {
        // The record would miss commands from here on; a replay of it would go its own way.
        Logger().Warning("CHandleManager: Aufzeichnung \"%s\" abgebrochen, Schreibfehler.\n",
                         m_RecordFile->GetFilePath().c_str());
        StopRecording();
    }
}

void CHandleManager::RecordCamera(const float lookAt[3], const float eye[3])
{
    RecordCommand(CMessageBlock(kRecordCamera, {FloatBits(lookAt[0]), FloatBits(lookAt[1]), FloatBits(lookAt[2]),
                                                FloatBits(eye[0]), FloatBits(eye[1]), FloatBits(eye[2])}));
    static_assert(kCameraWords == 6);
}

bool CHandleManager::StartPlayback(const std::string& file, int64_t offset)
{
    auto in = std::make_unique<CFile>();
    if (!in->Open(file, CFile::modeRead | CFile::typeBinary)) {
        Logger().Warning("CHandleManager: Aufzeichnung \"%s\" kann nicht ge\xF6" "ffnet werden.\n", file.c_str());
        return false;
    }
    if (offset < 0 || in->Seek(offset, CFile::begin) != offset) {
        Logger().Warning("CHandleManager: Aufzeichnung \"%s\" hat keine Position %lld.\n", file.c_str(),
                         static_cast<long long>(offset));
        return false;
    }
    m_PlaybackFile = std::move(in);
    m_IsPlayingBack = true;
    // The recorded commands of a call run before anything else of it.
    SetTickService(TICKSERVICE_PLAYBACK, [](CHandleManager& manager, int32_t) { manager.ReplayRecordedCommands(); });
    m_NextRecordedStamp = ReadRecordedCommand(m_NextRecordedCommand);
    m_GameTickCounter = 0;
    return true;
}

bool CHandleManager::ContinuePlayback(const std::string& file, int64_t offset)
{
    const int32_t counter = m_GameTickCounter;
    if (!StartPlayback(file, offset))
        return false;
    m_GameTickCounter = counter;
    // Stamps order by cycle first, then by the phase within the cycle.
    const auto order = [](int32_t stamp) {
        return (static_cast<int64_t>(stamp & kStampCycleMask) << 8) | ((stamp >> kStampPhaseShift) & 0xFF);
    };
    const int64_t now = order(GetRecordStamp());
    while (m_IsPlayingBack && m_NextRecordedCommand && order(m_NextRecordedStamp) < now)
        m_NextRecordedStamp = ReadRecordedCommand(m_NextRecordedCommand);
    return true;
}

int32_t CHandleManager::ReadRecordedCommand(std::optional<CMessageBlock>& out)
{
    out.reset();
    if (!m_PlaybackFile)
        return 0;
    int32_t stamp = 0;
    int32_t id = 0;
    int32_t count = 0;
    const bool haveStamp = ReadWord(*m_PlaybackFile, stamp);
    bool whole = haveStamp && ReadWord(*m_PlaybackFile, id) && ReadWord(*m_PlaybackFile, count) && count >= 0 &&
                 count <= MESSAGE_MAX_PARAMS;
    CMessageBlock block;
    if (whole) {
        block = CMessageBlock::WithCount(id, count);
        for (int32_t i = 0; i < count && whole; ++i)
            whole = ReadWord(*m_PlaybackFile, block.Words()[2 + i]);
    }
    if (!whole) {
        if (haveStamp)
            Logger().Warning("CHandleManager: Aufzeichnung \"%s\" endet mit einem unvollst\xE4ndigen Befehl.\n",
                             m_PlaybackFile->GetFilePath().c_str());
        m_PlaybackFile->Close();
        m_PlaybackFile.reset();
        m_IsPlayingBack = false;
        return 0;
    }
    out = std::move(block);
    return stamp;
}

void CHandleManager::ReplayRecordedCommands()
{
    while (m_IsPlayingBack && m_NextRecordedCommand && m_NextRecordedStamp == GetRecordStamp()) {
        const CMessageBlock command = std::move(*m_NextRecordedCommand);
        if (!IsUnrecordedCommand(command))
            ExecuteCommand(command, true, true);
        m_NextRecordedStamp = ReadRecordedCommand(m_NextRecordedCommand);
    }
}
