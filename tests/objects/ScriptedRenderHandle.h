#pragma once
// A render handle without a model for object tests: answers StartAnimation with the next of
// the given results (the last one repeats), notes every call, and reports one label time.
#include "render/handles/RenderHandle.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

struct AnimationStart {
    int32_t animation;
    float speed;
    bool blend;
    int32_t startTime;
};

class CTextArchive;

class CScriptedRenderHandle : public CRenderHandle {
public:
    CScriptedRenderHandle(CHandle* owner, std::vector<int32_t> results, std::vector<AnimationStart>& calls,
                          int32_t labelTime = 0)
        : CRenderHandle(owner, nullptr), m_Results(std::move(results)), m_Calls(calls), m_LabelTime(labelTime)
    {
    }
    int32_t StartAnimation(int32_t animation, float speed, bool blend, int32_t startTime) override
    {
        m_Calls.push_back({animation, speed, blend, startTime});
        if (m_Results.empty())
            return 0;
        return m_Results[std::min(m_Calls.size(), m_Results.size()) - 1];
    }
    bool Serialize(CTextArchive&) override { return true; }
    void UpdateFrame() override {}
    void Draw(uint32_t) override {}
    Vector3 GetBoundingCenter(Vector3& out, bool) override { return out; }
    Vector3 GetBoundingHalfExtents(Vector3& out, bool) override { return out; }
    float GetBoundingRadius(bool) override { return 0.0f; }
    void GetBoundingCorners(Vector3*, bool) override {}
    bool GetDummyPosition(const std::string&, Vector3&) override { return false; }
    int32_t GetAnimationTimeLabel(int32_t, int32_t) override { return m_LabelTime; }
    bool IntersectRay(const Vector3&, const Vector3&, float&, Vector3&, int32_t) override { return false; }
    bool PickAtScreenPoint(int32_t, int32_t, float&, float&, Vector3&, const Vector3&, int32_t) override
    {
        return false;
    }

private:
    std::vector<int32_t> m_Results;
    std::vector<AnimationStart>& m_Calls;
    int32_t m_LabelTime;
};
