#include "world/Pattern.h"

#include "core/Logger.h"
#include "core/TextArchive.h"
#include "world/LoadedPatternHids.h"
#include "world/PatternEngine.h"

#include <cstdio>

bool CPattern::SetNumSubTiles(int32_t count)
{
    if (count < 0 || count > SUBTILES_MAX)
        return false;
    m_NumSubTiles = count;
    m_SubTiles.resize(static_cast<size_t>(count));
    return true;
}

PatternSubTileState* CPattern::GetSubTile(int32_t i)
{
    if (i < 0 || i >= static_cast<int32_t>(m_SubTiles.size()))
        return nullptr;
    return &m_SubTiles[static_cast<size_t>(i)];
}

void CPattern::SetUpgradeStage(int32_t stage)
{
    for (PatternSubTileState& piece : m_SubTiles)
        piece.m_nUpgrade = stage;
}

namespace {
// False when the pattern's reading stops; result is then the record's answer.
bool LoadPatternTower(CTextArchive& a, CPattern& pattern, CPatternEngine& engine, int flags, bool& result)
{
    result = false;
    CPatternEntrance* tower = engine.FindTower(pattern.m_TID);
    if (!tower) {
        // The tower record would be used as if it were there.
        Logger().Warning("CPattern: Muster %d nennt den fehlenden Turm %d.\n", pattern.m_PID, pattern.m_TID);
        a.SetLoadFailed();
        return false;
    }
    const CPatternObjectDef* def =
        pattern.GetDef() ? pattern.GetDef()->GetTowerObjectDef(tower->m_Type, pattern.m_nTower) : nullptr;
    if (!def) {
        result = a.MissingMember(flags);
        return false;
    }
    tower->SetObjectDef(def);
    tower->SetEntrance(tower->m_EntranceIndex, tower->m_EntranceHID);
    int32_t demolition = tower->GetObjectDemolitionStage();
    a.MemberInt("TowerDemolition", demolition, flags);
    tower->SetObjectDemolitionStage(demolition);
    return true;
}
} // namespace

bool SerializeRecord(CTextArchive& a, std::unique_ptr<CPattern>& pattern, int flags)
{
    const bool loading = a.IsLoading();
    CPatternEngine* engine = a.GetContext<CPatternEngine>();
    std::string fileName;
    if (loading) {
        a.SerializeString("PatternFileName", fileName, flags);
        if (engine)
            pattern = engine->CreatePattern(fileName);
        if (!pattern)
            return a.MissingMember(flags);
    } else {
        if (!pattern)
            return true;
        if (pattern->GetDef())
            fileName = pattern->GetDef()->GetFileName();
        a.SerializeString("PatternFileName", fileName, flags);
    }
    CPattern& p = *pattern;
    a.MemberInt("m_PID", p.m_PID, flags);
    a.MemberInt("m_col", p.m_col, flags);
    a.MemberInt("m_row", p.m_row, flags);
    a.MemberVector3("m_Rot", p.m_Rot, flags);
    a.MemberVector3("m_Pos", p.m_Pos, flags);
    a.MemberInt("m_GUID", p.m_GUID, flags);
    a.MemberInt("m_HID", p.m_HID, flags);
    if (loading)
        if (LoadedPatternHids* loaded = a.GetContext<LoadedPatternHids>())
            loaded->hids.emplace_back("m_AllPatterns.m_HID", p.m_HID);
    a.MemberInt("m_Nation", p.m_Nation, flags);
    a.MemberInt("m_TID", p.m_TID, flags);
    a.MemberInt("m_nTower", p.m_nTower, flags);
    int32_t pieces = p.m_NumSubTiles;
    a.MemberInt("m_NumSubTiles", pieces, flags);
    if (loading && !p.SetNumSubTiles(pieces)) {
        Logger().Warning("CPattern: Muster %d mit %d Teilen (h\xF6" "chstens %d).\n", p.m_PID, pieces,
                         CPattern::SUBTILES_MAX);
        a.SetLoadFailed();
        return false;
    }
    a.MemberMap("m_ObjectPosData", p.m_ObjectPosData, flags);
    a.MemberIntArray("m_Neighbours", p.m_Neighbours, CPattern::NEIGHBOUR_COUNT, flags);
    if (p.m_TID != 0) {
        if (loading) {
            bool result = false;
            if (!LoadPatternTower(a, p, *engine, flags, result))
                return result;
        } else {
            CPatternEntrance* tower = engine ? engine->FindTower(p.m_TID) : nullptr;
            int32_t demolition = tower ? tower->GetObjectDemolitionStage() : -1;
            a.MemberInt("TowerDemolition", demolition, flags);
        }
    }
    char name[32];
    for (int32_t i = 0; i < p.m_NumSubTiles; ++i) {
        std::snprintf(name, sizeof name, "SubTileInfo%d", i);
        a.Member(name, *p.GetSubTile(i), flags);
    }
    if (loading && p.m_NumSubTiles > 0)
        p.SetUpgradeStage(p.GetSubTile(0)->m_nUpgrade);
    return true;
}
