#pragma once
// IDrawnCamera: what drawing asks of the game camera beside what the game steers it by
// (IGameCamera, game/GameServices.h). The camera of the program (input/KVTCamera) is both; the
// view finds this side of it by asking the game's camera, so a camera made for a test that
// draws nothing needs none of it.
//
// Threads: main thread only.
class CCameraSpline;
class CRenderDevice;
class CTerrain;

class IDrawnCamera {
public:
    virtual ~IDrawnCamera() = default;
    // Once per frame before drawing: the view, projection, clip planes and fog go to the device;
    // true when the camera moved by itself (gliding after the ground).
    virtual bool Apply(CRenderDevice& device) = 0;
    // The drawn ground the look-at point keeps above.
    virtual void SetTerrain(const CTerrain* terrain) = 0;
    // The eye and look-at curves of the last flight, kept until the next one starts, for the
    // developer's view of them; none for a camera that does not fly.
    virtual void GetFlightCurves(const CCameraSpline*& eye, const CCameraSpline*& at) const = 0;
};
