#pragma once
// An object's look without a model for object tests: answers StartAnimation with the next of
// the given results (the last one repeats), notes every call, and reports one label time.
#include "support/TestVisualProxy.h"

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

class CScriptedRenderHandle : public CTestVisualProxy {
public:
    CScriptedRenderHandle(CHandle* owner, std::vector<int32_t> results, std::vector<AnimationStart>& calls,
                          int32_t labelTime = 0)
        : CTestVisualProxy(owner), m_Results(std::move(results)), m_Calls(calls), m_LabelTime(labelTime)
    {
    }
    int32_t StartAnimation(int32_t animation, float speed, bool blend, int32_t startTime) override
    {
        m_Calls.push_back({animation, speed, blend, startTime});
        if (m_Results.empty())
            return 0;
        return m_Results[std::min(m_Calls.size(), m_Results.size()) - 1];
    }
    int32_t GetAnimationTimeLabel(int32_t, int32_t) override { return m_LabelTime; }

private:
    std::vector<int32_t> m_Results;
    std::vector<AnimationStart>& m_Calls;
    int32_t m_LabelTime;
};
