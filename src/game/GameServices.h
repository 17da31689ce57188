#pragma once
// What the running game asks of the presentation side (camera, music, texts, keys) and of the
// network. The simulation includes none of those folders: the application fills these in with
// its camera, music box, text manager, key map and network engine. A headless game (tests,
// benchmarks, the simulation tool) leaves them empty and runs the same: every caller treats a
// missing service as "nothing to do" and a missing network as a game of one machine.
#include "core/Serializable.h"
#include "engine/maths/Vector3.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Vector3;
class CTerrainGround;
class IModelService;
struct GameLight;

// The game camera (CKVTCamera in input/). Owned by the game engine once handed over; what
// drawing asks of it besides (the device's view, the ground, the flight curves) is the
// presentation's own (render/world/DrawnCamera.h).

class IGameCamera : public CSerializable {
public:
    virtual Vector3 GetEye() const = 0;
    virtual Vector3 GetLookAt() const = 0;
    virtual void SetEye(const Vector3& eye) = 0;
    virtual void SetLookAt(const Vector3& at) = 0;
    // Eye and look-at as given, past every limit (level start, stored views).
    virtual void SetView(const Vector3& eye, const Vector3& at)
    {
        SetLookAt(at);
        SetEye(eye);
    }
    // Once per frame; true when the view changed.
    virtual bool Update() = 0;
    // Straight up unless the camera rolls or flies.
    virtual Vector3 GetUp() const;
    // Turn about the view axis (radians).
    virtual float GetRoll() const { return 0.0f; }
    // The level's fog block: colour (0xFFRRGGBB) and distances.
    virtual void SetFog(uint32_t colour, float start, float end)
    {
        (void)colour;
        (void)start;
        (void)end;
    }
    // The same over that many frames in equal steps (colour channel by channel); at once for
    // no steps.
    virtual void FadeFog(int32_t steps, uint32_t colour, float start, float end)
    {
        (void)steps;
        SetFog(colour, start, end);
    }
    // The range the look-at point stays in (world units).
    virtual void SetMapBounds(float maxX, float maxZ)
    {
        (void)maxX;
        (void)maxZ;
    }
    // The player's moves; presentation only, nothing of it reaches the simulation.
    // Pan: sideways and forward in steps of 1 % of the eye distance.
    virtual void Pan(float dx, float dz)
    {
        (void)dx;
        (void)dz;
    }
    virtual void RotateY(float radians) { (void)radians; }
    virtual void Pitch(float radians) { (void)radians; }
    // Key zoom: only the sign counts, positive towards the look-at point.
    virtual void ZoomStep(float amount) { (void)amount; }
    // Wheel zoom: where the eye should go (the camera does not move).
    virtual void Zoom(float amount, Vector3& eyeDestination) { (void)amount, (void)eyeDestination; }
    virtual void SetUp(const Vector3& up) { (void)up; }
    // Ego mode: eye and look-at move together along the view.
    virtual void MoveAlongView(float amount) { (void)amount; }
    // The rotation factor of mouse look ("MOUSESPEED" x 0.001 of the camera set-up).
    virtual float GetMouseSpeedFactor() const { return 1.0f; }
    // Locked: the camera's own limits and moves hold still (the movement view).
    virtual void SetLocked(bool locked) { (void)locked; }
    // A flight through the positions (eye and look-at of each) over ms at an even speed; one
    // position is a straight move from the current view. Type 1 straight, 2 smooth.
    virtual void StartFlight(const std::vector<Vector3>& eyes, const std::vector<Vector3>& ats, int32_t ms, int32_t type)
    {
        (void)eyes, (void)ats, (void)ms, (void)type;
    }
    // A flight along a stored path: each point brings its tangent and which curve's length
    // times the segment that ends at it (CameraKey's modes); type is the splines' key type.
    struct PathPoint {
        Vector3 eye, at, tangent;
        int32_t mode = 0;
    };
    virtual void StartPathFlight(const std::vector<PathPoint>& points, int32_t ms, int32_t type)
    {
        std::vector<Vector3> eyes, ats;
        for (const PathPoint& p : points) {
            eyes.push_back(p.eye);
            ats.push_back(p.at);
        }
        StartFlight(eyes, ats, ms, type);
    }
    // Advances a running flight by ms; the time it still has to run (0: none runs).
    virtual int32_t AdvanceFlight(int32_t ms)
    {
        (void)ms;
        return 0;
    }
    virtual void StopFlight() {}
    // Where the running flight ends; false when none runs.
    virtual bool GetFlightEnd(Vector3& eye, Vector3& at) const
    {
        (void)eye, (void)at;
        return false;
    }
    // The field of view (radians); 0 when the camera has none.
    virtual float GetFov() const { return 0.0f; }
    virtual void SetFov(float fov) { (void)fov; }
    // The look-at point moves along the line of sight onto the ground; the view stays as it is.
    virtual void LookAtTerrain() {}
    // Free flight: no ground following and no limits; turns move the point looked at.
    virtual void SetFreeFly(bool on) { (void)on; }
    virtual bool IsFreeFly() const { return false; }
};

// The music box (CMusicBox in sound/). Owned by the game engine once handed over; saved as
// the engine's "m_MusicBox".
class IGameMusic : public CSerializable {
public:
    // Attack points gathered over the last cycle drive the battle music.
    virtual void SetAttackPoints(int32_t points) = 0;
    virtual void Tick(int32_t realMs) = 0;
    // The nation's pool of tracks, played from its start.
    virtual void SelectNation(int32_t nation) = 0;
    virtual void RestartMusic() = 0;
    // A level script's music: a file played in place of the pool's tracks, the battle track and
    // its start points, and the pool by its index (a headless game has none to play).
    virtual void PlayMusicFile(const std::string& file) { (void)file; }
    virtual void SetAttackMusicFile(const std::string& file) { (void)file; }
    virtual void SetAttackStartPoints(int32_t points) { (void)points; }
    virtual void SetPool(int32_t index) { (void)index; }
};

// The lockstep of a network game (CNetComEngine in net/). Not owned.
class IGameNetwork {
public:
    virtual ~IGameNetwork() = default;
    // 1 when the world may advance one step this turn.
    virtual int32_t Tick() = 0;
    virtual bool IsNetworkGame() const = 0;
    virtual bool IsConnected() const = 0;
    // The running checksum of the turn (the tick adds 0 once per step).
    virtual void AddToChecksum(int32_t value) = 0;
    // A player command that every machine runs at the same turn.
    virtual void PostCommand(const std::vector<int32_t>& block) = 0;
    // A network message; to every client when hosting, else to the host.
    virtual void SendToAll(const std::vector<int32_t>& block) = 0;
};

// Lines on the ground the game asks to have drawn in this frame (the direction arrow, ground
// outlines): world points already lifted above the ground, joined in order and back to the
// first. The world's renderer implements it while it draws a frame. Not owned.
class IGroundLines {
public:
    virtual ~IGroundLines() = default;
    virtual void DrawLineLoop(const Vector3* points, int32_t count, uint32_t colour) = 0;
};

// Texts of the text table and the state of the key map. Not owned.
class IGameFrontEnd {
public:
    virtual ~IGameFrontEnd() = default;
    virtual std::u16string GetText(int32_t id) const = 0;
    // Whether the key chord bound to a command name ("KD_SPEEDUP_GAME", ...) is held.
    virtual bool IsKeyHeld(const char* command) const = 0;
    // The mouse in screen pixels and the screen's size, for scrolling at the screen edges.
    virtual void GetMouse(int& x, int& y, int& width, int& height) const
    {
        x = y = 0;
        width = height = 1;
    }
    // -1, 0 or 1 for the wheel turned since the last call.
    virtual int TakeWheelStep() { return 0; }
    // Puts the mouse back (mouse look holds it still while the view turns).
    virtual void SetMousePosition(int x, int y)
    {
        (void)x;
        (void)y;
    }
    // The mouse pointer's shape (mouse look shows its own).
    virtual void SetMousePointer(int shape) { (void)shape; }
    virtual void ShowMousePointer(bool show) { (void)show; }
    // Opens a menu page over the running game ("ingameoptions", "questmenu").
    virtual void OpenGameMenu(const char* page) { (void)page; }
    // Linear vertex fog on the world's passes (the passes are recorded again).
    virtual void EnableFog(bool on) { (void)on; }
    // The screen fades to black (to black) or is uncovered from black over ms.
    virtual void StartScreenFade(int32_t ms, bool toBlack) { (void)ms, (void)toBlack; }
    // Closes a menu page the game opened.
    virtual void CloseGameMenu(const char* page) { (void)page; }
    // Saves the running game under a name as the save page would; false when the program
    // refuses saving now.
    virtual bool RequestSave(const std::u16string& name)
    {
        (void)name;
        return false;
    }
    // A level script's autosave of a campaign level (saved once, under the level's name).
    virtual void RequestAutosave() {}
    // Values level scripts keep in the current player profile; 0 and nothing without one.
    virtual int32_t GetProfileVar(const std::string& key) const
    {
        (void)key;
        return 0;
    }
    virtual void SetProfileVar(const std::string& key, int32_t value) { (void)key, (void)value; }
    // Values the running campaign carries from level to level (a hero's rank and experience
    // under its type), as high and low part; not found and nothing without one.
    virtual bool GetCampaignVar(int key, int32_t& high, int32_t& low, bool skipCurrent) const
    {
        (void)key, (void)high, (void)low, (void)skipCurrent;
        return false;
    }
    virtual void SetCampaignVar(int key, int32_t high, int32_t low) { (void)key, (void)high, (void)low; }
    // The text table's blood switch: where a unit is hit the world shows blood, or the milder
    // mark while it is off. Off, and never switched, without a front end.
    virtual bool IsBloodModeEnabled() const { return false; }
    virtual void ToggleBloodMode() {}
    // A cut scene began (on) or ended: the front end may record it as a video.
    virtual void OnCinemaScope(bool on) { (void)on; }
    // A level loaded as the screen-saver demo asks, each step, for the demo to go on.
    virtual void RequestAutoplay() {}
};

// IGameWorldView: the running game as the player sees it. The presentation side makes it
// (render/world/GameWorldView) and hands it to the game engine, which owns it from then on; the
// game calls it at the points of a frame and of a level start where drawing has its share.
// Everything behind it is display: world passes, render context, sky, lights, weather on the
// ground, water animation; the presentation reaches the drawn parts through its own view
// (render/world/GameView.h), so nothing here names a class of the renderer. The simulation reads nothing back from it, so a game without one
// (tests, the simulation tool, a server) plays the same steps and draws nothing.
class IGameWorldView {
public:
    virtual ~IGameWorldView() = default;

    // The game's ground, made anew (start, a refused level, another quality): the drawn
    // terrain, which the view draws from now on and gives its textures.
    virtual std::unique_ptr<CTerrainGround> MakeTerrain(bool layered) = 0;
    // Once the level's ground is read: lighting, fog colours and chunks of the drawn terrain.
    virtual void PrepareTerrain() = 0;
    // The ground's light changed (a loaded game): lighting and fog colours anew.
    virtual void RelightTerrain() = 0;
    // The models the game's objects are drawn with (the program's, else the view's own).
    virtual IModelService* GetModels() = 0;
    // The level's camera follows the drawn ground (a headless game has none to follow).
    virtual void FollowGround(IGameCamera& camera) = 0;
    // Once the level stands: terrain chunks, sky box, light.
    virtual void PrepareWorldDrawing() = 0;
    virtual void SetShadowQuality(int32_t quality) = 0;
    virtual void RenderShadowTexture(const GameLight& light) = 0;
    virtual void RenderSimpleShadows(const GameLight& light) = 0;
    // The objects' per-frame update pass over this frame's lists.
    virtual void UpdateHandleFrameLists() = 0;
    // Display flag 3 of the render mask.
    virtual bool AreAnimationsShown() const = 0;
    virtual bool StartThunderbolt(uint32_t animationTime) = 0;
    // The ground's water: one step per full 25 ms of real time; the frame's game time.
    virtual void StepTerrainWater() = 0;
    virtual void SetTerrainFrameTime(int32_t frameMs) = 0;
    // The world's weather flag, and the ground's weather when terrainKind is 0 (snow) or 1
    // (rain); other kinds leave the ground's as it is.
    virtual void SetWeather(int32_t terrainKind, bool on) = 0;
    // A named light pair of the light file: the objects' light (written to light) and the
    // ground's; false for an unknown name.
    virtual bool SetLight(const std::string& name, GameLight& light) = 0;
    virtual void SetObjectLight(const GameLight& light) = 0;
    // Cut scenes draw every model at its near stage up to any distance (unless the quality
    // settings hold the distant stage); off gives back the level of detail drawn before.
    virtual void SetCinemaScopeDetail(bool on) = 0;
    // The render targets lent to the render handles: how many the long-lived pools and the
    // per-frame pools hold, all sizes together (none drawn: 0 and 0).
    virtual void GetTexturePoolSizes(int32_t& statics, int32_t& frames) const = 0;
};
