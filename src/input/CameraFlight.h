#pragma once
// CCameraFlight: the camera's flight through stored positions, one spline for the eye and one
// for the look-at point. Every segment gets a share of the flight time in proportion to its
// length on the longer of the two curves, so the camera moves at an even speed. Presentation
// only: floats, never read by the simulation.
#include "engine/maths/Vector3.h"
#include "game/GameServices.h"
#include "render/world/CameraSpline.h"

#include <cstdint>
#include <vector>

class CCameraFlight {
public:
    // False (logged) without a point, with lists of different lengths or a time below 1 ms;
    // the camera then stays where it is.
    bool Start(const std::vector<Vector3>& eyes, const std::vector<Vector3>& ats, int32_t ms, int32_t type);
    // A stored path: every point brings its tangent, and its mode says whose length (the
    // longer curve's, the eye's or the look-at's) times the segment that starts at it.
    bool StartPath(const std::vector<IGameCamera::PathPoint>& points, int32_t ms, int32_t type);
    // Moves the flight on by ms and gives the view at that time; false when no flight runs.
    bool Advance(int32_t ms, Vector3& eye, Vector3& at);
    void Stop() { m_TimeLeft = 0; }
    bool IsRunning() const { return m_TimeLeft > 0; }
    int32_t GetTimeLeft() const { return m_TimeLeft; }
    int32_t GetDuration() const { return m_Duration; }
    const CCameraSpline& GetEyeSpline() const { return m_Eye; }
    const CCameraSpline& GetAtSpline() const { return m_At; }

private:
    bool Build(const std::vector<IGameCamera::PathPoint>& points, int32_t ms, int32_t type);
    void TimeSegments(const std::vector<IGameCamera::PathPoint>& points);

    CCameraSpline m_Eye;
    CCameraSpline m_At;
    int32_t m_Duration = 0;
    int32_t m_TimeLeft = 0;
};
