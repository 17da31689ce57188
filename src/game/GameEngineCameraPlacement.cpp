// CGameEngine: where the camera stands (the standard view, centring and moves to points, areas
// and units), the camera test tools, and the questions and orders about map areas that the
// level scripts and the win and loss rules ask. Camera values are presentation floats; none of
// them is read back by the simulation.
#include "game/GameEngine.h"

#include "core/Clock.h"
#include "core/EngineFile.h"
#include "core/File.h"
#include "core/Logger.h"
#include "core/Point3D.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MatchRule.h"
#include "objects/PropertyIds.h"
#include "world/Area.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// The movement view looks straight down: the eye stands at 5000 above a look-at point at -1, so
// their offset is (0, 5001, 0) where the camera takes both values unchanged.
constexpr float kMovementViewHeight = 5000.0f;
constexpr float kMovementViewLookAtHeight = -1.0f;
// Indexed by player number, 0 to 8. CenterCameraOnStartPosition checks its range against these
// nine entries, so the two must change together.
constexpr const char* kStartColours[] = {"yellow", "blue", "green", "red", "purple", "pink", "orange", "cyan", "white"};

Vector3 CameraAdd(const Vector3& a, const Vector3& b) { return Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
Vector3 CameraSub(const Vector3& a, const Vector3& b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }

// Three floats after the keyword at column start; false when they do not parse.
bool ReadCameraTriple(const std::string& line, size_t start, Vector3& out)
{
    // A line that ends exactly at start passes this test and fails in sscanf instead. On a false
    // result out may already hold one or two new values, so callers must not use it then.
    if (line.size() < start)
        return false;
    return std::sscanf(line.c_str() + start, "%f %f %f", &out.x, &out.y, &out.z) == 3;
}

bool WriteCameraText(CFile& file, const std::string& text) { return file.Write(text.data(), uint32_t(text.size())); }

}  // namespace

// ---- the standard view ----

bool CGameEngineCamera::LoadCameraOffset(const std::string& path)
{
    // Only the first line is read, and its keyword may be any word, since it is parsed but not
    // compared. The values go into a local first, so every failure leaves m_CameraOffset as it
    // was.
    CEngineFile file;
    if (!file.Open(path)) {
        Logger().Warning("%s fehlt, die Kamera beh\xE4lt ihren Abstand\n", path.c_str());
        return false;
    }
    std::string line;
    if (!file.ReadLine(line))
        return false;
    char keyword[64] = {};
    Vector3 offset;
    // One infinite or NaN component makes the sum non-finite, so a single isfinite covers all
    // three.
    if (std::sscanf(line.c_str(), "%63s %f %f %f", keyword, &offset.x, &offset.y, &offset.z) != 4 ||
        !std::isfinite(offset.x + offset.y + offset.z)) {
        Logger().Warning("%s: keine Kameraverschiebung in \"%s\"\n", path.c_str(), line.c_str());
        return false;
    }
    m_CameraOffset = offset;
    return true;
}

bool CGameEngineCamera::SaveCameraOffset(const std::string& path)
{
    if (!Game().GetCamera())
        return false;
    // The present view becomes the new standard: eye minus look-at, the same form that ResetCamera
    // and CenterCamera add back to a look-at point.
    const Vector3 offset = CameraSub(Game().GetCamera()->GetEye(), Game().GetCamera()->GetLookAt());
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite))
        return false;
    char line[128];
    std::snprintf(line, sizeof line, "CAMERA_OFFSET %f %f %f\n", offset.x, offset.y, offset.z);
    // The member changes only after the write and the close have both succeeded, so a failed save
    // leaves the old standard offset in force.
    if (!WriteCameraText(file, line) || !file.Close())
        return false;
    m_CameraOffset = offset;
    return true;
}

void CGameEngineCamera::ResetCamera()
{
    if (!Game().GetCamera() || !Game().GetHandleManager())
        return;
    const float centreX = Game().GetHandleManager()->GetWorldSizeX() * 0.5f;
    const float centreZ = Game().GetHandleManager()->GetWorldSizeZ() * 0.5f;
    // SetMovementView sets this flag before calling here, and it decides which of the two views is
    // built.
    if (m_IsMovementView) {
        Game().GetCamera()->SetLookAt(Vector3(centreX, kMovementViewLookAtHeight, centreZ));
        // Read back after setting, so that the eye stands exactly above the point the camera
        // really holds.
        const Vector3 at = Game().GetCamera()->GetLookAt();
        Game().GetCamera()->SetEye(Vector3(at.x, kMovementViewHeight, at.z));
        // Looking down the y axis, an up vector along y would be parallel to the view and give no
        // orientation; z serves instead. The other branch puts y back when the normal view
        // returns.
        Game().GetCamera()->SetUp(Vector3(0.0f, 0.0f, 1.0f));
        // Kept for CenterCamera and RestoreCameraOffset, which place the eye by it while the
        // movement view is on.
        m_MovementViewOffset = CameraSub(Game().GetCamera()->GetEye(), Game().GetCamera()->GetLookAt());
    } else {
        // The file is read again at each reset, so its values replace an offset given through
        // SetCameraOffset. If it cannot be read, the present offset stays and is used.
        LoadCameraOffset();
        const Vector3 at(centreX, 0.0f, centreZ);
        Game().GetCamera()->SetView(CameraAdd(at, m_CameraOffset), at);
        Game().GetCamera()->SetUp(Vector3(0.0f, 1.0f, 0.0f));
    }
    Game().OnCameraChanged();
}

void CGameEngineCamera::CenterCamera(float x, float z, bool standardOffset)
{
    if (!Game().GetCamera())
        return;
    // Must be taken before the look-at point moves; afterwards the difference would no longer
    // describe the old view.
    const Vector3 offset = CameraSub(Game().GetCamera()->GetEye(), Game().GetCamera()->GetLookAt());
    Game().GetCamera()->SetLookAt(Vector3(x, 0.0f, z));
    const Vector3 at = Game().GetCamera()->GetLookAt();
    if (m_IsMovementView) {
        Game().GetCamera()->SetView(CameraAdd(at, m_MovementViewOffset), at);
        Game().GetCamera()->SetUp(Vector3(0.0f, 0.0f, 1.0f));
    } else {
        // With the default offset (0, 1400, -1400) and a look-at point of (1000, 0, 2000), the eye
        // goes to (1000, 1400, 600). Without standardOffset the distance and angle from before the
        // call are kept.
        Game().GetCamera()->SetView(CameraAdd(at, standardOffset ? m_CameraOffset : offset), at);
        Game().GetCamera()->SetUp(Vector3(0.0f, 1.0f, 0.0f));
    }
    Game().OnCameraChanged();
}

// Shifts the view sideways: the look-at height, the eye's offset and the up vector stay. Unlike
// CenterCamera it updates the camera at once and passes a reported change on through SetNewCamera.
void CGameEngineCamera::MoveCameraTo(float x, float z)
{
    if (!Game().GetCamera())
        return;
    const Vector3 offset = CameraSub(Game().GetCamera()->GetEye(), Game().GetCamera()->GetLookAt());
    Game().GetCamera()->SetLookAt(Vector3(x, Game().GetCamera()->GetLookAt().y, z));
    Game().GetCamera()->SetEye(CameraAdd(Game().GetCamera()->GetLookAt(), offset));
    Game().OnCameraChanged();
    if (Game().GetCamera()->Update())
        Game().SetNewCamera();
}

void CGameEngine::SetCamera(const Vector3& eye, const Vector3& at, bool notify)
{
    if (!m_Camera)
        return;
    m_Camera->SetLookAt(at);
    m_Camera->SetEye(eye);
    if (notify)
        OnCameraChanged();
    // The flag is only ever raised here; an update without a change does not clear one raised
    // earlier.
    if (m_Camera->Update())
        m_IsNewCamera = true;
}

void CGameEngine::GetCamera(Vector3& eye, Vector3& at) const
{
    // Without a camera both outputs stay untouched, so the caller has to give them values
    // beforehand.
    if (!m_Camera)
        return;
    eye = m_Camera->GetEye();
    at = m_Camera->GetLookAt();
}

void CGameEngineCamera::RestoreCameraOffset(int32_t ms)
{
    if (!Game().GetCamera())
        return;
    Game().GetCamera()->SetLookAt(Game().GetCamera()->GetLookAt());
    const Vector3 at = Game().GetCamera()->GetLookAt();
    // The key's look-at point is the present one, so for an idle camera only the eye travels.
    AddCameraKey(CameraAdd(at, m_IsMovementView ? m_MovementViewOffset : m_CameraOffset), at, ms);
}

// ---- flights ----

void CGameEngineCamera::AddCameraKey(const Vector3& eye, const Vector3& at, int32_t ms)
{
    if (!Game().GetCamera())
        return;
    // A move done at once neither stops a running flight nor empties the queue. Whoever wants the
    // new view alone calls StopCameraFlight first, as MoveCameraToPoint does.
    if (Game().IsPaused() || ms < 1) {
        Game().GetCamera()->SetView(eye, at);
        Game().OnCameraChanged();
        return;
    }
    CameraKey key;
    key.from = eye;
    key.at = at;
    key.duration = ms;
    // An idle camera sets out at once, otherwise the key waits its turn. Its speed is worked out
    // when it is taken, from where the camera stands then: 1000 units in 500 ms make 2 units per
    // ms.
    AddCameraKeyRecord(key);
}

void CGameEngineCamera::StartCameraFlight(const std::vector<Vector3>& eyes, const std::vector<Vector3>& ats, int32_t ms,
                                    int32_t type)
{
    if (!Game().GetCamera())
        return;
    Game().GetCamera()->StartFlight(eyes, ats, ms, type);
    // Advancing by 0 ms asks the camera for the time left. If that is 0, the duration below
    // becomes 0 too. A duration other than 0 is what makes AdvanceCameraFlight follow the curve
    // instead of the straight-move speeds.
    m_CameraTime = Game().GetCamera()->AdvanceFlight(0);
    m_CameraMoveDuration = m_CameraTime > 0 ? ms : 0;
    Game().OnCameraChanged();
}

// Ends the flight and drops the queued moves, and gives the camera keys back. A jump set by
// SetNextCamera, a running rotation and the followed object are not touched.
void CGameEngineCamera::StopCameraFlight()
{
    if (Game().GetCamera())
        Game().GetCamera()->StopFlight();
    m_CameraTime = 0;
    m_CameraMoveDuration = 0;
    m_CameraMoveList.clear();
    m_IsCamKeys = true;
}

void CGameEngineCamera::MoveCameraToPoint(int32_t ms, const CPoint3D& point)
{
    if (!Game().GetCamera() || !Game().GetHandleManager())
        return;
    // Must come first: with flight time left, the new move would only queue up behind the old one.
    StopCameraFlight();
    // The point is in fixed-point cells; the tile sizes turn it into world units. The look-at
    // point jumps there at once, and only the eye's way to its offset takes the ms.
    Game().GetCamera()->SetLookAt(Vector3(FixedToFloat(point.m_x) * float(Game().GetHandleManager()->GetTileSize(0)),
                                FixedToFloat(point.m_y) * float(Game().GetHandleManager()->GetTileSize(1)),
                                FixedToFloat(point.m_z) * float(Game().GetHandleManager()->GetTileSize(2))));
    RestoreCameraOffset(ms);
}

void CGameEngineCamera::MoveCameraToArea(int32_t ms, const std::string& area)
{
    const SArea* rect = Game().FindArea(area);
    if (!rect)
        return;
    CPoint3D point;
    // Both edge cells belong to the area, hence the + 1. Cells 10 to 13 cover 10.0 to 14.0, and
    // (14 + 10) / 2 gives their true middle, 12.0.
    point.m_x = (IntToFixed(rect->right + 1) + IntToFixed(rect->left)) / 2;
    point.m_z = (IntToFixed(rect->top + 1) + IntToFixed(rect->bottom)) / 2;
    point.m_y = Game().GetTerrainHeightAt(point);
    MoveCameraToPoint(ms, point);
}

void CGameEngineCamera::MoveCameraToUnit(int32_t ms, const std::string& unitName)
{
    CHandle* handle = Game().GetHandleManager() ? Game().GetHandleManager()->GetHandle(Game().FindHandleByName(unitName), false) : nullptr;
    if (!handle)
        return;
    CPoint3D point;
    point.m_x = handle->GetPosX();
    point.m_z = handle->GetPosZ();
    // The height comes from the ground below the unit, so x and z have to be set before this call.
    point.m_y = Game().GetTerrainHeightAt(point);
    MoveCameraToPoint(ms, point);
}

void CGameEngineCamera::CenterCameraOnStartPosition(int32_t player)
{
    if (player < 0 || player > 8 || !Game().GetHandleManager())
        return;
    // Both spellings of the area name are tried, for player 0 "start yellow" and then
    // "startyellow".
    const char* colour = kStartColours[player];
    const SArea* area = Game().FindArea(std::string("start ") + colour);
    if (!area)
        area = Game().FindArea(std::string("start") + colour);
    if (area) {
        CenterCamera(float((area->left + area->right) / 2 * Game().GetHandleManager()->GetTileSize(0)),
                     float((area->top + area->bottom) / 2 * Game().GetHandleManager()->GetTileSize(2)), true);
        return;
    }
    // Without a start area the first object in the player's list stands in for it; with an empty
    // list the camera stays where it is.
    if (const CHandle* first = Game().GetHandleManager()->Registry().FirstInList(player))
        CenterCamera(first->GetPosition().x, first->GetPosition().z, true);
}

bool CGameEngineCamera::JumpToLastSignal()
{
    CPoint2D cell;
    if (!Game().GetHandleManager() || !Game().GetHandleManager()->GetEconomy().TakeLastSignal(cell))
        return false;
    // Signals are kept as whole cells.
    CenterCamera(float(cell.m_x * Game().GetHandleManager()->GetTileSize(0)), float(cell.m_z * Game().GetHandleManager()->GetTileSize(2)),
                 false);
    return true;
}

void CGameEngineCamera::SetCameraHID(HID hid)
{
    m_CameraHID = hid;
    m_IsEgoShooterCam = false;
}

void CGameEngineCamera::SetCameraToUnit(const std::string& unitName) { SetCameraHID(Game().FindHandleByName(unitName)); }

void CGameEngineCamera::SetMovementView(bool on)
{
    m_IsMovementView = on;
    // Two switches share the camera's one lock: leaving the movement view must not release a
    // camera that LockCamera still holds. LockCamera makes the same check the other way round.
    if (Game().GetCamera())
        Game().GetCamera()->SetLocked(on || m_IsCameraLocked);
    // The world view reads the flag each frame: the terrain and objects follow it there.
    ResetCamera();
}

void CGameEngineCamera::LockCamera(bool locked)
{
    m_IsCameraLocked = locked;
    // A scroll under way would coast on; the lock stops it where it is.
    m_SideScrollState = m_ForwardScrollState = 0;
    m_SideScrollSpeed = m_ForwardScrollSpeed = 0.0f;
    if (Game().GetCamera())
        Game().GetCamera()->SetLocked(locked || m_IsMovementView);
    // Runs for locking and unlocking alike, so either one takes the view back to the map centre.
    ResetCamera();
}

// ---- recording and playback ----

void CGameEngineCamera::StartCameraRecording(int32_t frames)
{
    m_CamRecordFrames = frames;
    // Recording and playback share these two lists, so starting one discards the frames of the
    // other.
    m_CamRecordAt.clear();
    m_CamRecordFrom.clear();
}

void CGameEngineCamera::RecordCameraFrame(const std::string& path)
{
    if (!Game().GetCamera() || m_CamRecordFrames <= 0)
        return;
    --m_CamRecordFrames;
    m_CamRecordAt.push_back(Game().GetCamera()->GetLookAt());
    m_CamRecordFrom.push_back(Game().GetCamera()->GetEye());
    // With 3 frames asked for, the first two calls only store; the third stores and then writes
    // the whole file.
    if (m_CamRecordFrames > 0)
        return;
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite))
        return;
    for (size_t i = 0; i < m_CamRecordAt.size(); ++i) {
        // Each frame goes through the camera again, so the file holds the values the camera makes
        // of it. The last one is the view just recorded, so the camera ends where it was.
        Game().GetCamera()->SetLookAt(m_CamRecordAt[i]);
        Game().GetCamera()->SetEye(m_CamRecordFrom[i]);
        const Vector3 eye = Game().GetCamera()->GetEye();
        const Vector3 at = Game().GetCamera()->GetLookAt();
        char lines[160];
        std::snprintf(lines, sizeof lines, "CAMERA_FROM %f %f %f\nCAMERA_AT %f %f %f\n", eye.x, eye.y, eye.z, at.x,
                      at.y, at.z);
        WriteCameraText(file, lines);
    }
    file.Close();
}

bool CGameEngineCamera::StartCameraPlayback(const std::string& path)
{
    // Cleared before the file is opened, so a failed open leaves nothing to play.
    m_CamPlayFrames = 0;
    m_CamRecordAt.clear();
    m_CamRecordFrom.clear();
    // A file of the working folder, not installation data: read as it is named.
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return false;
    std::string text;
    char buffer[4096];
    for (uint32_t got = 0; (got = file.Read(buffer, sizeof buffer)) > 0;)
        text.append(buffer, got);
    file.Close();
    std::istringstream lines(text);
    std::string line;
    bool haveFrom = false, haveAt = false;
    Vector3 eye, at;
    while (std::getline(lines, line)) {
        // The columns are the keyword's length plus one blank: 11 + 1 here, 9 + 1 for CAMERA_AT.
        if (line.find("CAMERA_FROM") != std::string::npos)
            haveFrom = ReadCameraTriple(line, 12, eye);
        else if (line.find("CAMERA_AT") != std::string::npos)
            haveAt = ReadCameraTriple(line, 10, at);
        // A frame counts once both halves have been read, in either order. Lines with neither
        // keyword are passed over, so a file from SaveCamera plays as a single frame.
        if (haveFrom && haveAt) {
            m_CamRecordAt.push_back(at);
            m_CamRecordFrom.push_back(eye);
            ++m_CamPlayFrames;
            haveFrom = haveAt = false;
        }
    }
    m_CamPlayStart = CClock::GetTickCount();
    return true;
}

void CGameEngineCamera::PlayCameraFrame()
{
    const int32_t k = m_CamPlayFrames;
    const int32_t n = int32_t(m_CamRecordAt.size());
    // k frames are left of n, and the next one is n - k: of 100 frames, k = 100 plays index 0 and
    // k = 1 index 99. Fewer stored frames than k would put the index below zero.
    if (!Game().GetCamera() || k <= 0 || n < k)
        return;
    Game().GetCamera()->SetLookAt(m_CamRecordAt[size_t(n - k)]);
    Game().GetCamera()->SetEye(m_CamRecordFrom[size_t(n - k)]);
    Game().OnCameraChanged();
    if (--m_CamPlayFrames == 0) {
        // 100 frames in 4000 ms give 4 seconds and a rate of 25.00; a playback of no measurable
        // time logs 0 instead of dividing by it.
        const float s = float(CClock::GetTickCount() - m_CamPlayStart) * 0.001f;
        Logger().Info("Berechnete Framerate: %1.2f (%d Frames, %1.2f Sekunden)\n", s > 0.0f ? float(n) / s : 0.0f, n, s);
    }
}

void CGameEngineCamera::RunCameraTools()
{
    // Neither counter moves while the screen saver runs, so a recording or playback goes on
    // afterwards where it stopped.
    if (Game().IsScreenSaverActive())
        return;
    if (m_CamRecordFrames > 0)
        RecordCameraFrame();
    if (m_CamPlayFrames > 0)
        PlayCameraFrame();
}

// ---- areas and rule queries ----

void CGameEngineUnits::RemoveUnitsInArea(int32_t player, int32_t targetId, const std::string& area)
{
    MatchRule rule;
    const SArea* rect = Game().FindArea(area);
    if (!Game().GetHandleManager() || !rect || !Game().GetHandleManager()->Services().GetButtonCommand(targetId, rule))
        return;
    std::vector<CHandle*> found;
    // The handles are gathered first and killed afterwards, so the search is finished before the
    // first object goes.
    Game().GetHandleManager()->Areas().CollectHandlesInArea(CellRect{rect->left, rect->top, rect->right, rect->bottom}, rule, found, player);
    for (CHandle* handle : found)
        Game().GetHandleManager()->KillHandle(handle->GetHID());
}

void CGameEngineUnits::StopUnitsInArea(const std::string& area)
{
    const SArea* rect = Game().FindArea(area);
    if (!Game().GetHandleManager() || !rect)
        return;
    // The rule asks for the walking property, so standing units are not collected. Those found
    // have all their properties aborted, not just the walking.
    MatchRule rule = MatchRule::MakeCleared();
    rule.m_Mode = MM_CHECKPROPERTY;
    rule.m_PropertyId = PROPERTY_WALKING;
    std::vector<CHandle*> found;
    Game().GetHandleManager()->Areas().CollectHandlesInArea(CellRect{rect->left, rect->top, rect->right, rect->bottom}, rule, found, 0);
    for (CHandle* handle : found)
        handle->AbortAllProperties();
}

bool CGameEngineUnits::AreUnitsInArea(const std::string& unitName, const std::string& area, bool all) const
{
    const SArea* rect = Game().FindArea(area);
    if (!rect || !Game().GetHandleManager())
        return false;
    int32_t inside = 0;
    for (HID hid : FindHandlesByName(unitName)) {
        const CHandle* handle = Game().GetHandleManager()->GetHandle(hid, false);
        // A name whose object is gone counts neither as inside nor as outside.
        if (!handle)
            continue;
        const RasterPos& cell = handle->GetRasterPos();
        // Edge cells count as inside, and top is the smaller y. With two of three units inside,
        // the answer is true, but false when all are asked for.
        if (cell.x >= rect->left && cell.x <= rect->right && cell.y >= rect->top && cell.y <= rect->bottom)
            ++inside;
        else if (all)
            return false;
    }
    // With all set this still needs one unit inside, so a name without any existing unit gives
    // false.
    return inside > 0;
}

int32_t CGameEngineUnits::CountUnits(int32_t player, int32_t targetId) const
{
    MatchRule rule;
    if (!Game().GetHandleManager() || !Game().GetHandleManager()->Services().GetButtonCommand(targetId, rule))
        return 0;
    rule.m_Mode2 |= MM2_DONOTIGNOREQUARTEREDUNITS;
    return Game().GetHandleManager()->Areas().CountMatchingHandles(player, rule);
}

int32_t CGameEngineUnits::GetPlayerResource(int32_t player, int32_t resource) const
{
    const CPlayer* record = player >= 0 && player < 8 ? Game().GetPlayer(player) : nullptr;
    return record ? record->GetResource(resource) : 0;
}

bool CGameEngineUnits::HasUnitTriggerFlag(int32_t player, int32_t targetId, int32_t bit) const
{
    MatchRule rule;
    if (!Game().GetHandleManager() || !Game().GetHandleManager()->Services().GetButtonCommand(targetId, rule))
        return false;
    // Only the first match is asked for its flag; the flags of further matching objects play no
    // part.
    const CHandle* first = Game().GetHandleManager()->Areas().FindFirstMatchingHandle(rule, player);
    return first && Game().GetHandleManager()->Players().HasTriggerFlag(first->GetHID(), bit);
}

// ---- camera commands of the console and the level scripts ----

namespace {
constexpr int32_t kPlanarGlideMs = 250;
constexpr float kCameraPi = 3.14159265358979f;
}  // namespace

void CGameEngineCamera::SetCameraRotation(int32_t degrees, int32_t ms)
{
    // No time, no turn: a rotation of 0 ms would divide by nothing.
    if (ms <= 0) {
        // This also ends a rotation already under way.
        m_CamRotCounter = 0;
        m_CamRotWinkelSpeed = 0.0f;
        return;
    }
    m_CamRotCounter = ms;
    // Radians per millisecond: 90 degrees in 1000 ms give about 0.00157, which adds up to 1.57, a
    // quarter turn. A new call replaces what was left of the old rotation.
    m_CamRotWinkelSpeed = float(degrees) * kCameraPi / (float(ms) * 180.0f);
}

void CGameEngineCamera::AdvanceCameraRotation(int32_t frameMs)
{
    if (!Game().GetCamera() || m_CamRotCounter <= 0 || frameMs <= 0)
        return;
    // The last step is cut to the time left: with 10 ms to go, a 16 ms frame turns for 10, so the
    // total angle does not depend on the frame rate.
    const int32_t ms = std::min(frameMs, m_CamRotCounter);
    m_CamRotCounter -= ms;
    const float angle = m_CamRotWinkelSpeed * float(ms);
    const Vector3 at = Game().GetCamera()->GetLookAt();
    const Vector3 offset = CameraSub(Game().GetCamera()->GetEye(), at);
    const float c = std::cos(angle), s = std::sin(angle);
    // A turn about the vertical axis, which keeps height and distance. A quarter turn takes the
    // offset (0, 1400, -1400) to (1400, 1400, 0).
    const Vector3 turned(offset.x * c - offset.z * s, offset.y, offset.x * s + offset.z * c);
    Game().GetCamera()->SetView(Vector3(at.x + turned.x, at.y + turned.y, at.z + turned.z), at);
    Game().OnCameraChanged();
}

void CGameEngineCamera::SetCamPlanar()
{
    if (!Game().GetCamera())
        return;
    const Vector3 at = Game().GetCamera()->GetLookAt();
    const Vector3 eye = Game().GetCamera()->GetEye();
    // Only the eye's height changes: from 1400 down to a look-at height of 0 it sinks 5.6 units
    // per ms. Through AddCameraKey, a paused game gets the new view at once.
    AddCameraKey(Vector3(eye.x, at.y, eye.z), at, kPlanarGlideMs);
}

bool CGameEngineCamera::SaveCamera(const std::string& path) const
{
    if (!Game().GetCamera())
        return false;
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite))
        return false;
    const Vector3 eye = Game().GetCamera()->GetEye();
    const Vector3 at = Game().GetCamera()->GetLookAt();
    char text[256];
    std::snprintf(text, sizeof text, "[CAMEARA]\nCAMERA_FROM %f %f %f\nCAMERA_AT %f %f %f\nCAMERA_ROLL %f\n", eye.x,
                  eye.y, eye.z, at.x, at.y, at.z, Game().GetCamera()->GetRoll());
    return WriteCameraText(file, text) && file.Close();
}
