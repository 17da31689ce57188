/*
 * Keeps the definitions, patterns and towers of a game and hands out ids and objects. A tile name
 * goes through MakePattern, which finds, reads or copies its definition; Register then gives the
 * pattern its PID and its map. Object names take a similar path through GetObject, with
 * ParseObjectDef bounding nested reads. Patterns, slots and objects rely on plain pointers to
 * definitions, so definitions are only added to the lists until Clear empties them.
 */
#include "world/PatternEngine.h"

#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "core/TextArchive.h"

CPatternEngine::~CPatternEngine()
{
    // Left to themselves the members would go in reverse order of declaration, which frees the
    // object definitions before the tile definitions whose pieces are built on them. Clear gives
    // the right order.
    Clear();
}

void CPatternEngine::Clear()
{
    // Patterns first: each deletes its tower.
    m_TempPatterns.clear();
    m_AllPatterns.clear();
    m_AllTowers.clear();
    // Tile definitions hold pieces made on object definitions, and tower records point at slots
    // inside tile definitions; hence towers, then tiles, then objects. An object still held by a
    // caller must not be used after this.
    m_PatternDefs.clear();
    m_ObjectDefs.clear();
}

CPatternDef* CPatternEngine::FindPatternDef(const std::string& lowerName) const
{
    // Exact comparison, so the caller lowers the name first. The first match wins; copies are
    // appended behind the definition that was read from the file.
    for (const auto& def : m_PatternDefs)
        if (def->GetFileName() == lowerName)
            return def.get();
    return nullptr;
}

std::unique_ptr<CPattern> CPatternEngine::MakePattern(const std::string& fileName)
{
    if (fileName.empty())
        return nullptr;
    const std::string name = ToLowerUmlaut(fileName);
    CPatternDef* def = FindPatternDef(name);
    if (!def) {
        m_PatternDefs.push_back(std::make_unique<CPatternDef>(this));
        def = m_PatternDefs.back().get();
        // The result is not checked: Parse keeps the name even on failure, so the next call finds
        // this entry instead of opening the file again.
        def->Parse(name);
    } else if (def->GetStatic() == 0) {
        // Each pattern of a non-static file owns its definition and so its pieces.
        m_PatternDefs.push_back(std::make_unique<CPatternDef>(this));
        // The list may have moved its storage in the push_back, but def points at the definition
        // itself, which stays where it is. The first pattern of such a file uses the definition
        // that was read, the second and later ones get copies.
        def->CopyTo(*m_PatternDefs.back());
        def = m_PatternDefs.back().get();
    }
    auto pattern = std::make_unique<CPattern>(this, def);
    pattern->BuildPieceStates();
    return pattern;
}

CPattern* CPatternEngine::Register(std::unique_ptr<CPattern> pattern, bool temporary)
{
    CPattern* p = pattern.get();
    if (temporary) {
        // The id is set before the move, and p stays valid after it because only the ownership
        // changes hands. From the starting value -2 the first temporary PID is -3; the first
        // registered one is 1.
        p->m_PID = NewTemporaryPID();
        m_TempPatterns[p->m_PID] = std::move(pattern);
    } else {
        p->m_PID = NewPID();
        m_AllPatterns[p->m_PID] = std::move(pattern);
    }
    return p;
}

int32_t CPatternEngine::LoadPattern(const std::string& fileName, bool temporary)
{
    std::unique_ptr<CPattern> pattern = MakePattern(fileName);
    return pattern ? Register(std::move(pattern), temporary)->m_PID : 0;
}

std::unique_ptr<CPattern> CPatternEngine::LoadUnregisteredPattern(const std::string& fileName)
{
    return MakePattern(fileName);
}

CPattern* CPatternEngine::CreatePattern(bool temporary)
{
    // The definition stays in the list after its pattern is deleted, until Clear.
    m_PatternDefs.push_back(std::make_unique<CPatternDef>(this));
    auto pattern = std::make_unique<CPattern>(this, m_PatternDefs.back().get());
    pattern->BuildPieceStates();
    return Register(std::move(pattern), temporary);
}

CPattern* CPatternEngine::FindPattern(int32_t pid) const
{
    if (pid == 0)
        return nullptr;
    const auto& map = pid < 0 ? m_TempPatterns : m_AllPatterns;
    auto it = map.find(pid);
    return it != map.end() ? it->second.get() : nullptr;
}

CPattern* CPatternEngine::FindPatternOfHandle(int32_t hid) const
{
    if (hid == 0)
        return nullptr;
    // A linear search over the registered patterns only. Should two carry the same HID, the lower
    // PID wins by map order.
    for (const auto& [pid, pattern] : m_AllPatterns)
        if (pattern && pattern->m_HID == hid)
            return pattern.get();
    return nullptr;
}

CPatternEntrance* CPatternEngine::FindTower(int32_t tid) const
{
    auto it = m_AllTowers.find(tid);
    return tid != 0 && it != m_AllTowers.end() ? it->second.get() : nullptr;
}

bool CPatternEngine::DeletePattern(int32_t pid)
{
    if (pid == 0)
        return false;
    auto& map = pid < 1 ? m_TempPatterns : m_AllPatterns;
    auto it = map.find(pid);
    if (it == map.end())
        return false;
    // Out of the map before it goes, so that its tower's deletion finds a consistent engine.
    std::unique_ptr<CPattern> gone = std::move(it->second);
    map.erase(it);
    return true;
}

int32_t CPatternEngine::AddTower(std::unique_ptr<CPatternEntrance> tower, int32_t tid)
{
    if (!tower)
        return 0;
    if (tid < 1)
        tid = NewTID();
    else if (tid >= m_TIDGenerator)
        m_TIDGenerator = tid + 1;
    tower->m_TID = tid;
    m_AllTowers[tid] = std::move(tower);
    return tid;
}

bool CPatternEngine::DeleteTower(int32_t tid)
{
    if (tid == 0)
        return false;
    return m_AllTowers.erase(tid) > 0;
}

CPatternObjectDef& CPatternEngine::NewObjectDef()
{
    m_ObjectDefs.push_back(std::make_unique<CPatternObjectDef>(this));
    return *m_ObjectDefs.back();
}

bool CPatternEngine::ParseObjectDef(CPatternObjectDef& def, const std::string& fileName, int32_t shared)
{
    // Depth 0 means an outermost read, so the flag is reset only here. A nested read that hits the
    // limit sets it, and it stays readable after the outer read returns.
    if (m_VariantDepth == 0)
        m_VariantDepthExceeded = false;
    if (m_VariantDepth >= PATTERN_VARIANT_DEPTH_MAX) {
        m_VariantDepthExceeded = true;
        return false;
    }
    ++m_VariantDepth;
    const bool read = def.Parse(fileName, shared);
    --m_VariantDepth;
    return read;
}

std::unique_ptr<CPatternObject> CPatternEngine::CreateObject()
{
    return std::make_unique<CPatternObject>(this, &NewObjectDef());
}

std::unique_ptr<CPatternObject> CPatternEngine::FindObject(const std::string& name)
{
    for (const auto& def : m_ObjectDefs)
        if (def->GetName() == name)
            return std::make_unique<CPatternObject>(this, def.get());
    return nullptr;
}

const CPatternObjectDef* CPatternEngine::LoadObjectDef(const std::string& fileName, int32_t shared)
{
    auto def = std::make_unique<CPatternObjectDef>(this);
    if (!ParseObjectDef(*def, fileName, shared))
        return nullptr;
    // Listed only after a successful read. Definitions entered by nested reads therefore stand
    // before it.
    m_ObjectDefs.push_back(std::move(def));
    return m_ObjectDefs.back().get();
}

std::unique_ptr<CPatternObject> CPatternEngine::CopyObject(const CPatternObject& object)
{
    CPatternObjectDef& def = NewObjectDef();
    // An object without a definition still gives a copy, on an empty one.
    if (object.GetDef())
        object.GetDef()->CopyTo(def);
    auto copy = std::make_unique<CPatternObject>(this, &def);
    copy->SetTransform(object.GetPosition(), object.GetRotation());
    return copy;
}

std::unique_ptr<CPatternObject> CPatternEngine::GetObject(const std::string& name, bool shared)
{
    if (name.empty())
        return nullptr;
    const std::string lower = ToLowerUmlaut(name);
    if (std::unique_ptr<CPatternObject> found = FindObject(lower))
        return shared ? std::move(found) : CopyObject(*found);
    CPatternObjectDef& def = NewObjectDef();
    // The definition is already listed while it is read and stays there if reading fails, so the
    // caller always gets an object for a name that is not empty.
    ParseObjectDef(def, lower, shared ? 1 : 0);
    return std::make_unique<CPatternObject>(this, &def);
}

bool CPatternEngine::Serialize(CTextArchive& a)
{
    // The patterns being read find this engine through the archive.
    CPatternEngine* const previous = a.GetContext<CPatternEngine>();
    a.SetContext(this);
    a.MemberInt("m_PIDGenerator", m_PIDGenerator, 0);
    a.MemberInt("m_TIDGenerator", m_TIDGenerator, 0);
    if (a.IsLoading()) {
        // Patterns go before towers, as in Clear. Temporary patterns are neither saved nor dropped
        // here.
        m_AllPatterns.clear();
        m_AllTowers.clear();
    }
    a.MemberMap("m_AllTowers", m_AllTowers, 0);
    a.MemberMap("m_AllPatterns", m_AllPatterns, 0);
    a.SetContext(previous);
    if (!a.IsLoading())
        return true;
    // A loaded id at or above its generator would be handed out a second time.
    bool sane = true;
    // An id equal to its generator passes, because the generator is raised before its value is
    // handed out: with the generator at 5, id 5 was the last given and 6 comes next, while a
    // stored id 6 fails. The key must also match the id in the record; a null record is judged by
    // its key alone.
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
