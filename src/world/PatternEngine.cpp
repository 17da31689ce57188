#include "world/PatternEngine.h"

#include "core/Logger.h"
#include "core/TextArchive.h"

#include <algorithm>
#include <cctype>

CPatternDef* CPatternEngine::GetPatternDef(const std::string& fileName)
{
    std::string key = fileName;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto& def = m_Defs[key];
    if (!def)
        def = std::make_unique<CPatternDef>(key);
    return def.get();
}

std::unique_ptr<CPattern> CPatternEngine::CreatePattern(const std::string& fileName)
{
    if (fileName.empty())
        return nullptr;
    return std::make_unique<CPattern>(GetPatternDef(fileName));
}

int32_t CPatternEngine::AddPattern(std::unique_ptr<CPattern> pattern)
{
    const int32_t pid = ++m_PIDGenerator;
    pattern->m_PID = pid;
    m_AllPatterns[pid] = std::move(pattern);
    return pid;
}

int32_t CPatternEngine::AddTower(std::unique_ptr<CPatternEntrance> tower)
{
    const int32_t tid = ++m_TIDGenerator;
    tower->m_TID = tid;
    m_AllTowers[tid] = std::move(tower);
    return tid;
}

CPattern* CPatternEngine::FindPattern(int32_t pid) const
{
    auto it = m_AllPatterns.find(pid);
    return pid != 0 && it != m_AllPatterns.end() ? it->second.get() : nullptr;
}

CPatternEntrance* CPatternEngine::FindTower(int32_t tid) const
{
    auto it = m_AllTowers.find(tid);
    return tid != 0 && it != m_AllTowers.end() ? it->second.get() : nullptr;
}

bool CPatternEngine::Serialize(CTextArchive& a)
{
    // The patterns being read find this engine through the archive.
    CPatternEngine* const previous = a.GetContext<CPatternEngine>();
    a.SetContext(this);
    a.MemberInt("m_PIDGenerator", m_PIDGenerator, 0);
    a.MemberInt("m_TIDGenerator", m_TIDGenerator, 0);
    if (a.IsLoading()) {
        m_AllTowers.clear();
        m_AllPatterns.clear();
    }
    a.MemberMap("m_AllTowers", m_AllTowers, 0);
    a.MemberMap("m_AllPatterns", m_AllPatterns, 0);
    a.SetContext(previous);
    if (!a.IsLoading())
        return true;
    // A loaded id at or above its generator would be handed out a second time.
    bool sane = true;
    for (const auto& [tid, tower] : m_AllTowers)
        sane = sane && tid > 0 && tid <= m_TIDGenerator && (!tower || tower->m_TID == tid);
    for (const auto& [pid, pattern] : m_AllPatterns)
        sane = sane && pid > 0 && pid <= m_PIDGenerator && (!pattern || pattern->m_PID == pid);
    if (!sane) {
        Logger().Warning("CPatternEngine: gespeicherte PID oder TID passt nicht zu ihrem Z\xE4hler.\n");
        a.SetLoadFailed();
        return false;
    }
    return true;
}

bool SerializeRecord(CTextArchive& archive, CPatternEngine& engine, int)
{
    return engine.Serialize(archive);
}
