// CGameEngine: the level script's scenes: the stored camera positions and moves of the level
// (its camera move file), jumps, queued straight moves, flights along stored moves, the followed
// object, and the cinema mode. Presentation floats only; the simulation never reads them.
#include "game/GameEngine.h"

#include "core/EngineFile.h"
#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "game/GameFeedback.h"
#include "game/GameServices.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleManagerFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Fog show modes of CHandleManager::SetFogShowMode: everything shown, the normal fog.
constexpr int32_t kFogShowEverything = 0;
constexpr int32_t kFogShowNormal = 1;
// The HUD's letterbox bars.
constexpr int32_t kGuiLetterboxBars = 27;
// The in-game GUI's cut-scene switches: {17, on} hides the toolbar, {28, on} shows the status bar.
constexpr int32_t kGuiHideToolbar = 17;
constexpr int32_t kGuiStatusBar = 28;
// Names of moves and positions are one word of at most this many characters.
constexpr size_t kMaxCameraName = 200;

// The camera move file's lines, leading blanks removed and empty lines skipped, read in the
// fixed order of its items. A line that is not the item expected ends the reading.
class CameraMoveLines {
public:
    explicit CameraMoveLines(CEngineFile& file)
    {
        std::string line;
        while (file.ReadLine(line)) {
            const size_t start = line.find_first_not_of(" \t\r\n");
            if (start == std::string::npos)
                continue;
            size_t end = line.find_last_not_of(" \t\r\n");
            m_Lines.push_back(line.substr(start, end - start + 1));
        }
    }
    bool AtEnd() const { return m_Next >= m_Lines.size(); }
    // The value text behind the keyword of the next line; false (nothing taken) otherwise.
    bool Take(const char* keyword, std::string& value)
    {
        if (AtEnd())
            return false;
        const std::string& line = m_Lines[m_Next];
        const size_t n = std::strlen(keyword);
        if (line.compare(0, n, keyword) != 0 || (line.size() > n && line[n] != ' ' && line[n] != '\t'))
            return false;
        value = line.size() > n ? line.substr(n + 1) : std::string();
        ++m_Next;
        m_LastWas = keyword;
        return true;
    }
    bool TakeInt(const char* keyword, int32_t& out)
    {
        std::string value;
        const size_t at = m_Next;
        char rest = 0;
        if (!Take(keyword, value) || std::sscanf(value.c_str(), "%d %c", &out, &rest) != 1) {
            m_Next = at;
            return false;
        }
        return true;
    }
    bool TakeFloats(const char* keyword, float* out, int count)
    {
        std::string value;
        const size_t at = m_Next;
        int got = -1;
        if (Take(keyword, value)) {
            got = count == 1 ? std::sscanf(value.c_str(), "%f", &out[0])
                             : std::sscanf(value.c_str(), "%f %f %f", &out[0], &out[1], &out[2]);
        }
        for (int i = 0; got == count && i < count; ++i)
            if (!std::isfinite(out[i]))
                got = -1;
        if (got != count) {
            m_Next = at;
            return false;
        }
        return true;
    }
    bool TakeName(const char* keyword, std::string& out)
    {
        const size_t at = m_Next;
        if (!Take(keyword, out) || out.empty() || out.size() > kMaxCameraName ||
            out.find_first_of(" \t") != std::string::npos) {
            m_Next = at;
            return false;
        }
        return true;
    }
    // One stored position; the item that was not found, or null. Where an optional line is
    // missing its place is tried as the next item, and a line that is neither is passed over.
    const char* TakeCamera(std::string& name, CameraKey& key)
    {
        float from[3] = {}, at[3] = {}, tangent[3] = {};
        key.mode = CameraKey::MODE_LONGER;
        if (!TakeName("CameraName", name))
            return "CameraName";
        if (!TakeInt("CameraMode", key.mode) && !TakeFloats("CameraFrom", from, 3)) {
            Skip();
            if (!TakeFloats("CameraFrom", from, 3))
                return "CameraFrom";
        } else if (m_LastWas != "CameraFrom" && !TakeFloats("CameraFrom", from, 3)) {
            return "CameraFrom";
        }
        if (!TakeFloats("CameraAt", at, 3))
            return "CameraAt";
        if (!TakeFloats("CameraTangent", tangent, 3) && !TakeFloats("CameraRoll", &key.roll, 1)) {
            Skip();
            if (!TakeFloats("CameraRoll", &key.roll, 1))
                return "CameraRoll";
        } else if (m_LastWas != "CameraRoll" && !TakeFloats("CameraRoll", &key.roll, 1)) {
            return "CameraRoll";
        }
        if (!TakeFloats("CameraFOV", &key.FOV, 1))
            return "CameraFOV";
        key.from = Vector3(from[0], from[1], from[2]);
        key.at = Vector3(at[0], at[1], at[2]);
        key.tangent = Vector3(tangent[0], tangent[1], tangent[2]);
        key.duration = 0;
        return nullptr;
    }
    void Skip()
    {
        if (!AtEnd())
            ++m_Next;
    }
    int32_t LineNumber() const { return int32_t(m_Next) + 1; }
    std::string Current() const { return AtEnd() ? std::string("(Ende)") : m_Lines[m_Next]; }

private:
    std::vector<std::string> m_Lines;
    size_t m_Next = 0;
    std::string m_LastWas;
};


}  // namespace

void CGameEngineFrameState::SetCinemaScope(bool on)
{
    if (on == m_IsCinemaScope)
        return;
    m_IsCinemaScope = on;
    if (Game().GetHandleManager()) {
        Game().GetHandleManager()->GetSelection().ClearSelection();
        Game().GetHandleManager()->GetSelection().SetHighlightedHandle(nullptr, false);
    }
    if (Game().GetHandleManager()) {
        Game().GetHandleManager()->GetEconomy().Feedback().SendGuiMessage({kGuiHideToolbar, on ? 1 : 0});
        Game().GetHandleManager()->GetEconomy().Feedback().SendGuiMessage({kGuiStatusBar, on ? 0 : 1});
        Game().GetHandleManager()->GetEconomy().Feedback().SendGuiMessage({kGuiLetterboxBars, on ? 1 : 0});
    }
    // The hero portraits and elite slot buttons wait out the scene; the extra button comes back
    // with the next offer.
    if (Game().GetHandleManager()) {
        if (on) {
            Game().GetHandleManager()->Guids().HideSlotButtons();
        } else {
            Game().GetHandleManager()->Guids().ShowHeroPortraits(Game().GetAktPlayerIndex());
            Game().GetHandleManager()->Guids().ShowEliteSlots();
        }
    }
    // A scene of a single-player level hides the pointer; whatever hid it, the scene's end
    // shows it.
    if (Game().GetFrontEnd() && (!on || Game().GetGameType() == GAMETYPE_SINGLE_LEVEL))
        Game().GetFrontEnd()->ShowMousePointer(!on);
    if (Game().GetHandleManager())
        Game().GetHandleManager()->Frame().SetStatusDisplayMode(on ? 0 : m_ShowOccludedSetting);
    // TODO: message 29, which the in-game GUI takes without an effect, is not sent while the
    // feedback hands every message but 17 and 28 to the info texts.
    if (Game().GetFrontEnd())
        Game().GetFrontEnd()->OnCinemaScope(on);
    if (Game().GetWorldView())
        Game().GetWorldView()->SetCinemaScopeDetail(on);
    if (on) {
        if (Game().GetHandleManager())
            Game().GetHandleManager()->GetFog().SetShowMode(kFogShowEverything);
        m_SavedGameSpeed = Game().GetGameSpeed();
        Game().m_GameSpeed = GAME_SPEED_NORMAL;
    } else {
        if (Game().GetHandleManager())
            Game().GetHandleManager()->GetFog().SetShowMode(kFogShowNormal);
        Game().m_GameSpeed = m_SavedGameSpeed;
    }
}

// ---- the level's camera move file ----

bool CGameEngineCamera::LoadCameraMoves(const std::string& path)
{
    m_CameraPathList.clear();
    m_CameraMap.clear();
    m_CurCameraMove = -1;
    CEngineFile file;
    if (!file.Open(path))
        return false;
    CameraMoveLines lines(file);
    const char* expected = nullptr;
    while (!lines.AtEnd() && !expected) {
        CameraPath move;
        int32_t count = 0;
        if (!lines.TakeName("Name", move.Name))
            expected = "Name";
        else if (!lines.TakeInt("AccTime", move.AccTime))
            expected = "AccTime";
        else if (!lines.TakeInt("BreakTime", move.BreakTime))
            expected = "BreakTime";
        else if (!lines.TakeInt("Duration", move.Duration))
            expected = "Duration";
        else if (!lines.TakeInt("MoveType", move.MoveType))
            expected = "MoveType";
        else if (!lines.TakeInt("CameraCount", count) || count < 0)
            expected = "CameraCount";
        for (int32_t i = 0; i < count && !expected; ++i) {
            std::string name;
            CameraKey key;
            expected = lines.TakeCamera(name, key);
            if (expected)
                break;
            MakeLowerUmlaut(name);
            m_CameraMap[name] = key;
            move.cameraNames.push_back(name);
        }
        if (!expected)
            m_CameraPathList.push_back(std::move(move));
    }
    if (expected) {
        Logger().Warning("%s: Zeile %d \"%s\" ist kein %s, %d Kamerafahrten gelesen\n", path.c_str(), lines.LineNumber(),
                         lines.Current().c_str(), expected, int(m_CameraPathList.size()));
        return false;
    }
    return true;
}

CameraKey CGameEngineCamera::GetNamedCamera(const std::string& name) const
{
    const auto it = m_CameraMap.find(ToLowerUmlaut(name));
    return it == m_CameraMap.end() ? CameraKey{} : it->second;
}

bool CGameEngineCamera::HasNamedCamera(const std::string& name) const
{
    return m_CameraMap.count(ToLowerUmlaut(name)) != 0;
}

void CGameEngineCamera::SetNextCamera(const Vector3& from, const Vector3& at, float fov)
{
    m_NextFrom = from;
    m_NextAt = at;
    // A position without a field of view of its own keeps the camera's.
    m_NextFOV = fov > 0.0f || !Game().GetCamera() ? fov : Game().GetCamera()->GetFov();
    m_IsNextCamSet = true;
}

CameraKey CGameEngineCamera::GetBackupCameraKey() const
{
    CameraKey key;
    key.from = m_BackupFrom;
    key.at = m_BackupAt;
    return key;
}

bool CGameEngineCamera::SelectCameraMove(const std::string& name)
{
    const std::string wanted = ToLowerUmlaut(name);
    for (size_t i = 0; i < m_CameraPathList.size(); ++i) {
        if (ToLowerUmlaut(m_CameraPathList[i].Name) == wanted) {
            m_CurCameraMove = int32_t(i);
            return true;
        }
    }
    return false;
}

int32_t CGameEngineCamera::GetCurCameraMoveTime() const
{
    if (m_CurCameraMove < 0 || size_t(m_CurCameraMove) >= m_CameraPathList.size())
        return 0;
    return m_CameraPathList[size_t(m_CurCameraMove)].Duration;
}

void CGameEngineCamera::StartCameraMove(int32_t ms, bool preview)
{
    if (m_CurCameraMove < 0 || size_t(m_CurCameraMove) >= m_CameraPathList.size())
        return;
    const CameraPath& move = m_CameraPathList[size_t(m_CurCameraMove)];
    if (move.cameraNames.empty())
        return;
    std::vector<IGameCamera::PathPoint> points;
    for (const std::string& name : move.cameraNames) {
        const CameraKey key = GetNamedCamera(name);
        points.push_back({key.from, key.at, key.tangent, key.mode});
    }
    m_CameraMoveFrames = 0;
    if (preview) {
        m_IsCamKeys = true;
        return;
    }
    const CameraKey first = GetNamedCamera(move.cameraNames.front());
    SetNextCamera(first.from, first.at, first.FOV);
    const int32_t time = ms >= 1 ? ms : move.Duration;
    if (!Game().GetCamera() || time < 1)
        return;
    Game().GetCamera()->StopFlight();
    Game().GetCamera()->StartPathFlight(points, time, move.MoveType);
    m_CameraMoveDuration = time;
    m_CameraTime = time;
    m_IsCamKeys = false;
    Logger().Info("Kamerafahrt %s: %d Positionen in %d ms\n", move.Name.c_str(), int(points.size()), time);
}

// ---- queued moves and the per-frame update ----

void CGameEngineCamera::AddCameraKeyRecord(const CameraKey& key)
{
    m_CameraMoveList.push_back(key);
    // An idle camera sets out at once; a jump still waiting is where the move starts from, so
    // the update takes the key after it.
    if (m_CameraTime < 1 && !m_IsNextCamSet)
        TakeNextCameraKey();
}

void CGameEngineCamera::TakeNextCameraKey()
{
    while (Game().GetCamera() && m_CameraTime < 1 && !m_CameraMoveList.empty()) {
        const CameraKey key = m_CameraMoveList.front();
        m_CameraMoveList.pop_front();
        // A key of no time sets no speeds: the camera stays and the next key is taken.
        m_CameraTime = std::max(key.duration, 0);
        if (key.duration <= 0)
            continue;
        // Straight and even: the speeds are saved, so a loaded game flies the rest the same way.
        const float ms = float(key.duration);
        const Vector3 eye = Game().GetCamera()->GetEye(), at = Game().GetCamera()->GetLookAt();
        m_FromSpeed = Vector3((key.from.x - eye.x) / ms, (key.from.y - eye.y) / ms, (key.from.z - eye.z) / ms);
        m_AtSpeed = Vector3((key.at.x - at.x) / ms, (key.at.y - at.y) / ms, (key.at.z - at.z) / ms);
    }
}

void CGameEngineCamera::StoreFlightAsStraightMove()
{
    // The splines are not saved: the time left of a flight runs out as a straight move to where
    // the flight would have ended.
    Vector3 endEye, endAt;
    if (!Game().GetCamera() || m_CameraMoveDuration == 0 || m_CameraTime < 1 || !Game().GetCamera()->GetFlightEnd(endEye, endAt))
        return;
    const float ms = float(m_CameraTime);
    const Vector3 eye = Game().GetCamera()->GetEye(), at = Game().GetCamera()->GetLookAt();
    m_FromSpeed = Vector3((endEye.x - eye.x) / ms, (endEye.y - eye.y) / ms, (endEye.z - eye.z) / ms);
    m_AtSpeed = Vector3((endAt.x - at.x) / ms, (endAt.y - at.y) / ms, (endAt.z - at.z) / ms);
}

void CGameEngineCamera::UpdateCameraFlight(int32_t ms)
{
    if (!Game().GetCamera())
        return;
    if (m_IsNextCamSet) {
        // A jump takes the whole update; what else runs goes on at the next one.
        m_IsNextCamSet = false;
        Game().GetCamera()->SetView(m_NextFrom, m_NextAt);
        Game().OnCameraChanged();
        Game().GetCamera()->SetFov(m_NextFOV);
        Game().GetCamera()->Update();
        return;
    }
    AdvanceCameraRotation(ms);
    AdvanceCameraFlight(ms);
    if (IsNoHID(m_CameraHID))
        return;
    // Following: the view turns to the object; the eye keeps its place within the limits.
    CHandle* followed = Game().GetHandleManager() ? Game().GetHandleManager()->GetHandle(m_CameraHID, false) : nullptr;
    if (!followed) {
        m_CameraHID = HID_NONE;
        return;
    }
    // The object is drawn where its frame update puts it between two steps; the view follows that.
    followed->FrameTick(std::max(ms, 0));
    Game().SetCamera(Game().GetCamera()->GetEye(), followed->GetPosition(), true);
}

void CGameEngineCamera::AdvanceCameraFlight(int32_t ms)
{
    if (!Game().GetCamera())
        return;
    int32_t dt = std::max(ms, 0);
    while (dt > 0 && (m_CameraTime > 0 || !m_CameraMoveList.empty())) {
        if (m_CameraTime < 1) {
            m_CameraTime = 0;
            TakeNextCameraKey();
            continue;
        }
        const int32_t step = std::min(dt, m_CameraTime);
        dt -= step;
        if (m_CameraMoveDuration != 0) {
            m_CameraTime = Game().GetCamera()->AdvanceFlight(step);
            ++m_CameraMoveFrames;
        } else {
            const float t = float(step);
            const Vector3 eye = Game().GetCamera()->GetEye(), at = Game().GetCamera()->GetLookAt();
            Game().GetCamera()->SetView(Vector3(eye.x + m_FromSpeed.x * t, eye.y + m_FromSpeed.y * t, eye.z + m_FromSpeed.z * t),
                              Vector3(at.x + m_AtSpeed.x * t, at.y + m_AtSpeed.y * t, at.z + m_AtSpeed.z * t));
            m_CameraTime -= step;
        }
        Game().OnCameraChanged();
        if (m_CameraTime < 1 && m_CameraMoveDuration != 0) {
            // The stored move has been flown; the player steers again around the ground ahead.
            m_CameraMoveDuration = 0;
            m_CameraTime = 0;
            m_CameraMoveList.clear();
            m_IsCamKeys = true;
            Game().GetCamera()->LookAtTerrain();
        }
    }
}
