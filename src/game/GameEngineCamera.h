#pragma once
// CGameEngineCamera: the game engine's camera services (GameEngineCamera.cpp,
// GameEngineCameraPlacement.cpp, GameEngineCameraFlights.cpp): the player's camera control,
// placement, the camera tools and the level's stored camera moves. Presentation floats, never
// read by the simulation; what of it the savegame keeps, the engine's Serialize names.
//
// Threads: main thread only.
#include "game/GameEngineTypes.h"
#include "engine/maths/Vector3.h"
#include "game/GameRecords.h"
#include "objects/HID.h"

#include <list>
#include <map>
#include <string>
#include <vector>

struct CPoint3D;

class CGameEngineCamera : public CGameEnginePart<CGameEngineCamera> {
    friend class CGameEngine;
    friend struct CGameEngineProbe;
    friend class CGameEngineClock;
    friend class CGameEngineCountDowns;
    friend class CGameEngineDebugDisplays;
    friend class CGameEngineDialog;
    friend class CGameEngineFrameState;
    friend class CGameEngineKIServices;
    friend class CGameEngineLevel;
    friend class CGameEngineLighting;
    friend class CGameEngineMarkers;
    friend class CGameEngineQueries;
    friend class CGameEngineQuests;
    friend class CGameEngineTextHooks;
    friend class CGameEngineUnits;

public:
    // ---- camera control by the player (GameEngineCamera.cpp) ----
    struct CameraControlSettings {
        int32_t mouseScroll = 10;
        int32_t keyboardScroll = 10;
        bool enableMouseScroll = true;
        bool enableZoom = true;
        // "LockCamera": mouse look also tilts.
        bool lockCamera = false;
    };
    void SetCameraControlSettings(const CameraControlSettings& settings) { m_CameraControl = settings; }
    // Once per frame: keys, screen edges and the wheel move the camera (presentation only).
    void ControlCamera(int32_t frameMs);
    // The look-at point's range: the map in world units.
    float GetCameraBoundsMaxX() const { return m_CameraBoundsMaxX; }
    float GetCameraBoundsMaxZ() const { return m_CameraBoundsMaxZ; }
    // ---- camera placement, camera tools, area orders and rule queries
    // (GameEngineCameraPlacement.cpp); presentation floats, never read by the simulation ----
    static constexpr const char* CAMERA_OFFSET_FILE = "data/gifcon/camera.ini";
    static constexpr const char* CAMERA_RECORD_FILE = "Test.cam";
    // The standard start view: the map centre seen from the offset of the camera file.
    void ResetCamera();
    bool LoadCameraOffset(const std::string& path = CAMERA_OFFSET_FILE);
    bool SaveCameraOffset(const std::string& path = CAMERA_OFFSET_FILE);
    void CenterCamera(float x, float z, bool standardOffset);
    void MoveCameraTo(float x, float z);
    void RestoreCameraOffset(int32_t ms);
    // A straight camera move to eye and look-at over ms (none while paused: at once).
    void AddCameraKey(const Vector3& eye, const Vector3& at, int32_t ms);
    // A flight through the positions over ms, even speed along the longer curve.
    void StartCameraFlight(const std::vector<Vector3>& eyes, const std::vector<Vector3>& ats, int32_t ms, int32_t type);
    void StopCameraFlight();
    // Once per frame: a running flight moves the camera on.
    void AdvanceCameraFlight(int32_t frameMs);
    // The share of a console rotation that falls into this frame.
    void AdvanceCameraRotation(int32_t frameMs);
    void MoveCameraToPoint(int32_t ms, const CPoint3D& point);
    void MoveCameraToArea(int32_t ms, const std::string& area);
    void MoveCameraToUnit(int32_t ms, const std::string& unitName);
    void CenterCameraOnStartPosition(int32_t player);
    // The view goes to the newest map signal not yet visited; false (camera left) when none is left.
    bool JumpToLastSignal();
    void SetCameraHID(HID hid);
    void SetCameraToUnit(const std::string& unitName);
    void SetMovementView(bool on);
    bool IsMovementView() const { return m_IsMovementView; }
    // A locked view stays where the game put it: the player's key and screen-edge scrolling
    // are refused and the per-frame object lists stand still.
    void LockCamera(bool locked);
    bool IsCameraLocked() const { return m_IsCameraLocked; }
    void StartCameraRecording(int32_t frames);
    void RecordCameraFrame(const std::string& path = CAMERA_RECORD_FILE);
    bool StartCameraPlayback(const std::string& path = CAMERA_RECORD_FILE);
    void PlayCameraFrame();
    // The frame step's share: recording and playback while they run.
    void RunCameraTools();
    // The eye circles the look-at point by the angle (degrees) within the time (ms).
    void SetCameraRotation(int32_t degrees, int32_t ms);
    // The eye glides to the height of the point looked at.
    void SetCamPlanar();
    // The camera as four lines of text; false when the file cannot be written.
    bool SaveCamera(const std::string& path) const;
    // Where the camera stands from the point it looks at; the camera keys' switch; the frames
    // the running camera record has taken.
    void SetCameraOffset(const Vector3& offset) { m_CameraOffset = offset; }
    bool IsCamKeys() const { return m_IsCamKeys; }
    void SetCamKeys(bool on) { m_IsCamKeys = on; }
    int32_t GetCamRecordFrames() const { return m_CamRecordFrames; }
protected:
    Vector3 m_CameraOffset{0.0f, 1400.0f, -1400.0f};
    bool m_IsMovementView = false;
    bool m_IsCameraLocked = false;
    bool m_IsCamKeys = true;
    int32_t m_CamRecordFrames = 0;
    int32_t m_CamPlayFrames = 0;
public:
    // ---- camera flights (GameEngineCameraFlights.cpp) ----
    // The level's stored camera positions and moves (the level file's name with ".cmm"); a
    // missing file leaves none, a faulty one keeps the moves read before the fault (logged).
    bool LoadCameraMoves(const std::string& path);
    // The stored position of that name (any case); a name not stored gives zeros and mode 1.
    CameraKey GetNamedCamera(const std::string& name) const;
    bool HasNamedCamera(const std::string& name) const;
    // The camera jumps there at the next update; a field of view of 0 or less keeps the camera's.
    void SetNextCamera(const Vector3& from, const Vector3& at, float fov);
    // Queues a straight move to the key's view over its duration (0: no move, the next key).
    void AddCameraKeyRecord(const CameraKey& key);
    // The view kept by BackupCamera (the scripts' "save camera"), for a move back to it.
    CameraKey GetBackupCameraKey() const;
    // The first stored move of that name (any case) becomes the one StartCameraMove plays;
    // false, and the selection kept, when no move has the name.
    bool SelectCameraMove(const std::string& name);
    // The selected move's stored duration; 0 without a selection.
    int32_t GetCurCameraMoveTime() const;
    // Flies the selected move over ms (below 1: its stored duration), from a jump to its first
    // position. A preview builds the curves and moves nothing.
    void StartCameraMove(int32_t ms, bool preview);
    // Per frame: a pending jump (which takes the whole update), the rotation, the flight and
    // the queued moves, then the followed object.
    void UpdateCameraFlight(int32_t ms);
    // An idle camera takes the queue's next move (keys of no time are passed over).
    void TakeNextCameraKey();
    // Before saving: the speeds that fly a running flight's time left to its end in a line.
    void StoreFlightAsStraightMove();
    const std::list<CameraKey>& GetCameraMoveList() const { return m_CameraMoveList; }
    const std::vector<CameraPath>& GetCameraPaths() const { return m_CameraPathList; }
    int32_t GetCurCameraMove() const { return m_CurCameraMove; }
    bool AreCameraKeysEnabled() const { return m_IsCamKeys; }

protected:
    CameraControlSettings m_CameraControl;
    int32_t m_SideScrollState = 0;
    int32_t m_ForwardScrollState = 0;
    float m_SideScrollSpeed = 0.0f;
    float m_ForwardScrollSpeed = 0.0f;
    float m_SideScrollFactor = 0.0f;
    float m_ForwardScrollFactor = 0.0f;
    float m_CameraBoundsMaxX = 0.0f;
    float m_CameraBoundsMaxZ = 0.0f;
    Vector3 m_MovementViewOffset{0.0f, 5000.0f, 0.0f};
    uint32_t m_CamPlayStart = 0;
    std::vector<Vector3> m_CamRecordAt;
    std::vector<Vector3> m_CamRecordFrom;
    float m_CamRotWinkelSpeed = 0.0f;
    std::list<CameraKey> m_CameraMoveList;
    std::vector<CameraPath> m_CameraPathList;
    std::map<std::string, CameraKey> m_CameraMap;
    int32_t m_CurCameraMove = -1;
    int32_t m_CameraMoveDuration = 0;
    int32_t m_CameraMoveFrames = 0;
    int32_t m_CamRotCounter = 0;
    Vector3 m_NextAt;
    Vector3 m_NextFrom;
    bool m_IsNextCamSet = false;
    float m_NextFOV = 0.0f;
    Vector3 m_FromSpeed;
    Vector3 m_AtSpeed;
    int32_t m_CameraTime = 0;
    HID m_CameraHID = 0;
    bool m_IsEgoShooterCam = false;
    Vector3 m_BackupFrom;
    Vector3 m_BackupAt;
    int32_t m_LastMouseX = 0;
    int32_t m_LastMouseY = 0;
};
