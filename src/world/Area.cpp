/*
 * Keeps a list of the handles that lie in a region and pass a match rule. The constructor copies
 * the caller's rule chain and squares a circle's radius once; each UpdateHandle call then tests
 * rule and position and adds or drops that one handle. Loading takes two steps: Serialize empties
 * the list and reads HIDs, and BindLoadedHandles later turns them into pointers, so the count is 0
 * in between.
 */
#include "world/Area.h"

#include "core/Logger.h"
#include "core/TextArchive.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/ManagerRecords.h"
#include "objects/SavegameChecks.h"

#include <algorithm>
#include <cstdio>

CArea::CArea(int32_t shape, const MatchRule& rule, int32_t left, int32_t top, int32_t right, int32_t bottom,
             int32_t player)
    : m_Shape(shape), m_Left(left), m_Top(top), m_Right(right), m_Bottom(bottom), m_Player(player)
{
    // With both bits set the shape is a rectangle and right stays an edge. For a circle of radius
    // 5, m_Right and m_Bottom both become 25.
    if (!(shape & AREA_SHAPE_RECT) && (shape & AREA_SHAPE_CIRCLE)) {
        // Kept squared; the wrap-around of a huge radius is the integer rule every machine shares.
        const int32_t squared = static_cast<int32_t>(static_cast<uint32_t>(right) * static_cast<uint32_t>(right));
        m_Right = m_Bottom = squared;
    }
    CopyChain(rule);
}

void CArea::CopyChain(const MatchRule& rule)
{
    m_Chain.clear();
    // Nodes past MATCH_CHAIN_MAX are dropped, which also ends the walk on a chain that loops back
    // on itself.
    for (const MatchRule* node = &rule; node && static_cast<int32_t>(m_Chain.size()) < MATCH_CHAIN_MAX;
         node = node->m_Next)
        m_Chain.push_back(*node);
    LinkChain();
}

// Must run after every change to m_Chain: growth moves the nodes, and copied nodes still carry the
// caller's links. It also guarantees one node, which UpdateHandle and GetMatchRule need for
// front().
void CArea::LinkChain()
{
    if (m_Chain.empty())
        m_Chain.emplace_back();
    for (size_t i = 0; i < m_Chain.size(); ++i)
        m_Chain[i].m_Next = i + 1 < m_Chain.size() ? &m_Chain[i + 1] : nullptr;
}

bool CArea::Contains(int32_t column, int32_t row) const
{
    if (m_Shape & AREA_SHAPE_RECT)
        return column >= m_Left && column < m_Right && row >= m_Top && row < m_Bottom;
    if (m_Shape & AREA_SHAPE_CIRCLE) {
        // 32-bit arithmetic with wrap-around, as the rule is defined.
        const uint32_t dx = static_cast<uint32_t>(m_Left) - static_cast<uint32_t>(column);
        const uint32_t dz = static_cast<uint32_t>(m_Top) - static_cast<uint32_t>(row);
        // With 25 stored, offsets of 3 and 3 give 18 and are inside; 3 and 4 give 25 and are
        // outside.
        return static_cast<int32_t>(dx * dx + dz * dz) < m_Right;
    }
    return false;
}

CellRect CArea::GetBounds() const
{
    if (m_Shape & AREA_SHAPE_RECT)
        return {m_Left, m_Top, m_Right - 1, m_Bottom - 1};
    if (m_Shape & AREA_SHAPE_CIRCLE) {
        int32_t r = 0;
        // Finds the largest r whose square is below m_Right: 25 gives 4. The limit 0xB504 is
        // 46340, the largest number whose square still fits an int32_t.
        while (r < 0xB504 && (r + 1) * (r + 1) < m_Right)
            ++r;
        return {m_Left - r, m_Top - r, m_Left + r, m_Top + r};
    }
    // Left lies beyond right, so ContainsInclusive is false for every cell.
    return {0, 0, -1, -1};
}

void CArea::UpdateHandle(CHandle* handle)
{
    if (!handle->Match(m_Chain.front(), m_Player, nullptr))
        return;
    const bool inside = Contains(handle->GetRasterPos().x, handle->GetRasterPos().y);
    const auto it = std::find(m_Handles.begin(), m_Handles.end(), handle);
    if (inside && it == m_Handles.end())
        m_Handles.push_back(handle);
    else if (!inside && it != m_Handles.end())
        m_Handles.erase(it);
}

void CArea::RemoveHandle(const CHandle* handle)
{
    const auto it = std::find(m_Handles.begin(), m_Handles.end(), handle);
    if (it != m_Handles.end())
        m_Handles.erase(it);
    if (m_Handles.empty())
        m_Handles.shrink_to_fit();
}

bool CArea::Serialize(CTextArchive& archive)
{
    archive.MemberInt("m_Shape", m_Shape, 0);
    archive.MemberInt("m_Left", m_Left, 0);
    archive.MemberInt("m_Top", m_Top, 0);
    archive.MemberInt("m_Right", m_Right, 0);
    archive.MemberInt("m_Bottom", m_Bottom, 0);
    archive.MemberInt("m_Player", m_Player, 0);
    int32_t rules = static_cast<int32_t>(m_Chain.size());
    archive.MemberInt("m_RuleCount", rules, 0);
    if (archive.IsLoading()) {
        if (rules < 1 || rules > MATCH_CHAIN_MAX) {
            Logger().Warning("CArea: %d Regelglieder gespeichert, erlaubt sind 1 bis %d.\n", rules, MATCH_CHAIN_MAX);
            archive.SetLoadFailed();
            // The load has already failed, but one default rule is still set up and read so that
            // m_Chain is not left empty.
            rules = 1;
        }
        m_Chain.assign(static_cast<size_t>(rules), MatchRule());
    }
    char name[24]; // room for any int the compiler cannot bound
    for (int32_t i = 0; i < rules; ++i) {
        std::snprintf(name, sizeof name, "m_Rule%02d", i);
        archive.Member(name, m_Chain[static_cast<size_t>(i)], 0);
    }
    LinkChain();
    // The questioner is any object, gone since too: only a HID no object of the level can carry
    // is damage.
    if (const CHandleManager* manager = archive.IsLoading() ? archive.GetContext<CHandleManager>() : nullptr)
        for (const MatchRule& rule : m_Chain)
            if (!CheckLoadedHID(*manager, HID_NONE, "m_Areas.QuestionerHID", rule.m_QuestionerHID, SavedKind::Any))
                archive.SetLoadFailed();
    std::vector<int32_t> hids;
    if (!archive.IsLoading())
        for (const CHandle* h : m_Handles)
            hids.push_back(static_cast<int32_t>(h->GetHID()));
    archive.SerializeArray("m_Handles", hids, 0);
    if (archive.IsLoading()) {
        m_Handles.clear();
        m_LoadedHids.assign(hids.begin(), hids.end());
    }
    return true;
}
