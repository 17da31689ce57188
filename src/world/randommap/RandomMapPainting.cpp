// The painting passes: areas grow cell by cell from a start cell along a random frontier, kept
// apart by the area ids and inside a ragged border mask; then heights from the textures.
#include "world/randommap/RandomMapGenerator.h"

#include <algorithm>
#include <cmath>

#include "world/randommap/RandomMap.h"

namespace {

// Marks masked cells in a growth buffer, where 0 is free and other values are claimed. Area ids
// share the buffer as single bytes, so they have to stay within 1 to 254 to be told apart from
// both.
constexpr uint8_t kOutside = 255;
// Indexed by the position of the player area, not by its id.
constexpr const char* kBuildingLotNames[8] = {
    "buildinglotyellow01", "buildinglotblue01", "buildinglotgreen01", "buildinglotred01",
    "buildinglotpurple01", "buildinglotpink01", "buildinglotorange01", "buildinglotcyan01",
};

} // namespace

// The frontier is a list of points in the order they were added, plus a Fenwick tree that counts
// which slots are live. This lets a random live point be found in logarithmic time without moving
// any point. m_Top is the largest power of two within the capacity, where SlotAt starts: capacity
// 10 gives 11 tree entries and m_Top 8.
void CGrowthFrontier::Reset(int32_t capacity)
{
    m_Points.clear();
    m_Points.reserve(static_cast<size_t>(std::max(capacity, 1)));
    m_Tree.assign(static_cast<size_t>(std::max(capacity, 1)) + 1, 0);
    m_Size = 0;
    m_Top = 1;
    while (m_Top * 2 <= capacity)
        m_Top *= 2;
}

// Clearing alone would keep the memory, and each area has a frontier sized for the whole map.
// Append refuses points until the next Reset.
void CGrowthFrontier::Clear()
{
    m_Points.clear();
    m_Points.shrink_to_fit();
    m_Tree.clear();
    m_Tree.shrink_to_fit();
    m_Size = 0;
}

void CGrowthFrontier::Add(int32_t slot, int32_t delta)
{
    // The tree counts from 1, and i & (~i + 1) is the lowest set bit of i. With capacity 10, slot
    // 4 updates the entries 5, 6 and 8; the next would be 16, past the end.
    for (size_t i = static_cast<size_t>(slot) + 1; i < m_Tree.size(); i += i & (~i + 1))
        m_Tree[i] += delta;
}

bool CGrowthFrontier::Append(const GrowthPoint& point)
{
    // Entry 0 of the tree is unused, so exactly as many points fit as the capacity given to Reset.
    // Removed points still count, as their slots are not reused.
    if (m_Points.size() + 1 >= m_Tree.size())
        return false;
    m_Points.push_back(point);
    Add(static_cast<int32_t>(m_Points.size()) - 1, 1);
    ++m_Size;
    return true;
}

int32_t CGrowthFrontier::SlotAt(int32_t k) const
{
    // The smallest slot whose live prefix count exceeds k.
    size_t pos = 0;
    int32_t remaining = k;
    // Goes down by halving steps and skips a block when all its live points come before the wanted
    // one. k must lie in 0..Size() - 1. With capacity 4 and slot 1 removed from four, k = 1 skips
    // the first two slots, which hold one live point, and ends at slot 2, the second live one.
    for (size_t step = static_cast<size_t>(m_Top); step > 0; step >>= 1)
        if (pos + step < m_Tree.size() && m_Tree[pos + step] <= remaining) {
            pos += step;
            remaining -= m_Tree[pos];
        }
    return static_cast<int32_t>(pos);
}

// Only the count drops; the point keeps its place, so the other slot numbers stay valid. The slot
// must be live, as a second removal would spoil the counts.
void CGrowthFrontier::Remove(int32_t slot)
{
    Add(slot, -1);
    --m_Size;
}

// m_Placed is kept, so a later GrowArea would not start the area anew but find an empty frontier
// and return 0.
void CRandomMapGenerator::ClearFrontier(RandomMapArea& area)
{
    area.m_Frontier.Clear();
    area.m_Current = -1;
}

// Each row and column draws its own depth from 0 to the roughness, which makes the edge ragged.
// With m_MinX = 5 and a roughness of 3, a row loses the columns below 5 to 8. The roughness must
// not be negative, or the range could be 0. The draws come in a fixed order, two per row and two
// per column, so changing the loops changes all that is drawn later.
void CRandomMapGenerator::MaskBorders(std::vector<uint8_t>& buffer, const RandomMapArea& area)
{
    const int32_t w = m_Terrain->Width(), h = m_Terrain->Height();
    const int32_t range = area.m_BorderRoughness + 1;
    auto at = [&](int32_t x, int32_t y) -> uint8_t& { return buffer[static_cast<size_t>(y) * w + x]; };
    for (int32_t y = 0; y < h; ++y) {
        const int32_t r = Rand() % range;
        for (int32_t x = 0; x < w && x < area.m_MinX + r; ++x)
            at(x, y) = kOutside;
    }
    for (int32_t y = 0; y < h; ++y) {
        const int32_t r = Rand() % range;
        // Counts back from m_MaxX, so that column itself is masked even when r is 0.
        for (int32_t x = std::max(area.m_MaxX - r, 0); x < w; ++x)
            at(x, y) = kOutside;
    }
    for (int32_t x = 0; x < w; ++x) {
        const int32_t r = Rand() % range;
        for (int32_t y = std::max(area.m_MaxY - r, 0); y < h; ++y)
            at(x, y) = kOutside;
    }
    for (int32_t x = 0; x < w; ++x) {
        const int32_t r = Rand() % range;
        for (int32_t y = 0; y < h && y < area.m_MinY + r; ++y)
            at(x, y) = kOutside;
    }
}

// Looks through a square of cells around x, y for a foreign id. The distance is drawn anew for
// each call, which roughens the gap: 5 with a roughness of 2 gives 3 to 5. Id 0 is unclaimed land,
// and areas with the same id may touch.
bool CRandomMapGenerator::IsFarFromOtherAreas(int32_t x, int32_t y, const RandomMapArea& area)
{
    const int32_t e = std::max(area.m_AvoidOther - Rand() % (area.m_AvoidRoughness + 1), 0);
    const int32_t w = m_Terrain->Width(), h = m_Terrain->Height();
    for (int32_t yy = std::max(y - e, 0); yy <= std::min(y + e, h - 1); ++yy)
        for (int32_t xx = std::max(x - e, 0); xx <= std::min(x + e, w - 1); ++xx) {
            const int32_t id = m_AreaIds[static_cast<size_t>(yy) * w + xx];
            if (id != 0 && id != area.m_Id)
                return false;
        }
    return true;
}

// Takes a cell for the area and picks the point to grow from next. A clump writes 1 and leaves the
// area ids alone, so terrain patches do not count as foreign land in IsFarFromOtherAreas.
void CRandomMapGenerator::Claim(std::vector<uint8_t>& buffer, int32_t x, int32_t y, RandomMapArea& area, bool clump)
{
    const size_t index = static_cast<size_t>(y) * m_Terrain->Width() + x;
    buffer[index] = clump ? 1 : static_cast<uint8_t>(area.m_Id);
    if (!clump)
        m_AreaIds[index] = area.m_Id;
    GrowthPoint point;
    point.x = x;
    point.y = y;
    point.m_Direction = Rand() % 4;
    point.m_Tries = 0;
    area.m_Frontier.Append(point);
    // Any live point may come next, including the one just added, so the shape grows on all sides
    // instead of in a line. Size() is at least 1 here as long as the frontier has room for the
    // point.
    area.m_Current = area.m_Frontier.SlotAt(Rand() % area.m_Frontier.Size());
    area.m_Placed += 1;
}

// Claims one cell and returns 1, or returns 0 once no point is left to grow from. A point gets
// four tries in its whole life, one per direction, and m_Tries lasts from call to call. A
// neighbour refused by a test with a random distance is therefore not tried again from the same
// point.
template <typename Test>
int CRandomMapGenerator::GrowStep(std::vector<uint8_t>& buffer, RandomMapArea& area, bool clump, Test test)
{
    const int32_t w = m_Terrain->Width(), h = m_Terrain->Height();
    while (!area.m_Frontier.Empty() && area.m_Current >= 0) {
        GrowthPoint& p = area.m_Frontier.Slot(area.m_Current);
        while (p.m_Tries < 4) {
            int32_t x = p.x, y = p.y;
            // At the map's edge the clamp yields the point itself, whose buffer entry is no longer
            // 0, so the try simply fails.
            switch (p.m_Direction) {
            case 0: x = std::max(x - 1, 0); break;
            case 1: x = std::min(x + 1, w - 1); break;
            case 2: y = std::min(y + 1, h - 1); break;
            default: y = std::max(y - 1, 0); break;
            }
            p.m_Tries += 1;
            // Moves on before the test, so a later visit to this point continues with the next
            // direction.
            p.m_Direction = (p.m_Direction + 1) % 4;
            if (buffer[static_cast<size_t>(y) * w + x] == 0 && test(x, y)) {
                Claim(buffer, x, y, area, clump);
                return 1;
            }
        }
        area.m_Frontier.Remove(area.m_Current);
        // After a dead end the oldest live point takes over, without a random draw; -1 ends the
        // growth.
        area.m_Current = area.m_Frontier.Empty() ? -1 : area.m_Frontier.SlotAt(0);
    }
    return 0;
}

int CRandomMapGenerator::GrowArea(std::vector<uint8_t>& buffer, RandomMapArea& area)
{
    // The first call only claims the centre, checking neither mask nor distance, so every area has
    // at least that cell.
    if (area.m_Placed <= 0) {
        // Each cell is claimed at most once, so this capacity cannot run out.
        area.m_Frontier.Reset(m_Terrain->Width() * m_Terrain->Height() + 1);
        Claim(buffer, area.m_CentreX, area.m_CentreY, area, false);
        return 1;
    }
    return GrowStep(buffer, area, false, [&](int32_t x, int32_t y) { return IsFarFromOtherAreas(x, y, area); });
}

int32_t CRandomMapGenerator::GrowClump(std::vector<uint8_t>& buffer, int32_t x, int32_t y, RandomMapArea& area)
{
    area.m_Placed = 0;
    area.m_Frontier.Reset(m_Terrain->Width() * m_Terrain->Height() + 1);
    Claim(buffer, x, y, area, true);
    // The tiles are shared out evenly, rounded down: 100 tiles in 3 clumps aim at 33 each. The
    // start cell counts, so a clump has at least one cell even with a target of 0.
    const int32_t target = area.m_NumClumps > 0 ? area.m_NumTiles / area.m_NumClumps : 0;
    while (area.m_Placed < target &&
           GrowStep(buffer, area, true, [&](int32_t cx, int32_t cy) { return IsTerrainCellAllowed(cx, cy, area); }) != 0) {
    }
    return area.m_Placed;
}

// A cell passes when it keeps clear of the player centres, if the area asks for that, and when the
// whole square around it shows the required texture. The distance is random for each call, so the
// same cell can pass once and fail the next time.
bool CRandomMapGenerator::IsTerrainCellAllowed(int32_t x, int32_t y, const RandomMapArea& area)
{
    if (area.m_AvoidPlayerAreas)
        for (const RandomMapArea& q : m_PlayerAreas)
            if (FixedToInt(FixedLength2D(IntToFixed(x - q.m_CentreX), IntToFixed(y - q.m_CentreY))) < q.m_MinSize)
                return false;
    const int32_t e = std::max(area.m_AvoidOther - Rand() % (area.m_AvoidRoughness + 1), 0);
    // The texture to put onto wins over the one to replace; with neither, only cells not yet
    // painted qualify.
    const int32_t required = !area.m_PutOnto.empty()   ? GetTextureId(area.m_PutOnto)
                             : !area.m_Replace.empty() ? GetTextureId(area.m_Replace)
                                                       : RANDOM_MAP_NO_TEXTURE;
    const int32_t w = m_Terrain->Width(), h = m_Terrain->Height();
    for (int32_t yy = std::max(y - e, 0); yy <= std::min(y + e, h - 1); ++yy)
        for (int32_t xx = std::max(x - e, 0); xx <= std::min(x + e, w - 1); ++xx)
            if (m_Terrain->Texture(xx, yy) != required)
                return false;
    return true;
}

// Each test may draw a random number, so going row by row instead of column by column would give
// another map.
void CRandomMapGenerator::MarkAllowedCells(std::vector<uint8_t>& buffer, const RandomMapArea& area)
{
    const int32_t w = m_Terrain->Width(), h = m_Terrain->Height();
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y) {
            uint8_t& b = buffer[static_cast<size_t>(y) * w + x];
            if (b == 0 && IsTerrainCellAllowed(x, y, area))
                b = 1;
        }
}

// Takes area ids and the 1 of clumps alike, so all areas sharing the buffer get this one texture.
// The buffer must have one entry per terrain cell.
void CRandomMapGenerator::PaintMarked(const std::vector<uint8_t>& buffer, const std::string& textureName)
{
    const int32_t id = GetTextureId(textureName);
    std::vector<int32_t>& textures = m_Terrain->Textures();
    for (size_t i = 0; i < buffer.size(); ++i)
        if (buffer[i] != 0 && buffer[i] != kOutside)
            textures[i] = id;
}

// Sweeps half a circle in steps of one degree and fills a row between its left and right edge; the
// sine at a + 180 is the negative of that at a. With radius 10, 90 degrees fills the centre row
// from cx - 10 to cx + 10, and 0 degrees only the cell at cy + 10. Parts beyond the map are
// clamped onto its border.
void CRandomMapGenerator::PaintDisc(int32_t cx, int32_t cy, int32_t radius, const std::string& textureName)
{
    const int32_t id = GetTextureId(textureName);
    const int32_t w = m_Terrain->Width(), h = m_Terrain->Height();
    for (int32_t a = 0; a <= 180; ++a) {
        const int32_t xl = std::clamp(FixedToInt(FixedMul(IntToFixed(radius), FixedSin(IntToFixed(a + 180)))) + cx, 0, w - 1);
        const int32_t xr = std::clamp(FixedToInt(FixedMul(IntToFixed(radius), FixedSin(IntToFixed(a)))) + cx, 0, w - 1);
        const int32_t y = std::clamp(FixedToInt(FixedMul(IntToFixed(radius), FixedCos(IntToFixed(a)))) + cy, 0, h - 1);
        for (int32_t x = xl; x <= xr; ++x)
            m_Terrain->Texture(x, y) = id;
    }
}

// The same sweep as PaintDisc, but only cells showing ontoId change, so overlapping discs do no
// harm and other textures stay.
void CRandomMapGenerator::PaintDiscOver(int32_t cx, int32_t cy, int32_t radius, int32_t textureId, int32_t ontoId)
{
    const int32_t w = m_Terrain->Width(), h = m_Terrain->Height();
    for (int32_t a = 0; a <= 180; ++a) {
        const int32_t xl = std::clamp(FixedToInt(FixedMul(IntToFixed(radius), FixedSin(IntToFixed(a + 180)))) + cx, 0, w - 1);
        const int32_t xr = std::clamp(FixedToInt(FixedMul(IntToFixed(radius), FixedSin(IntToFixed(a)))) + cx, 0, w - 1);
        const int32_t y = std::clamp(FixedToInt(FixedMul(IntToFixed(radius), FixedCos(IntToFixed(a)))) + cy, 0, h - 1);
        for (int32_t x = xl; x <= xr; ++x)
            if (m_Terrain->Texture(x, y) == ontoId)
                m_Terrain->Texture(x, y) = textureId;
    }
}

// Mind the order of the parameters: the end row comes second and the start row last. Both ends are
// exclusive.
void CRandomMapGenerator::PaintRect(int32_t x1, int32_t yEnd, int32_t xEnd, int32_t y1, const std::string& textureName)
{
    const int32_t w = m_Terrain->Width(), h = m_Terrain->Height();
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    if (xEnd >= w)
        xEnd = w - 1;
    if (yEnd >= h)
        yEnd = h - 1;
    const int32_t id = GetTextureId(textureName);
    for (int32_t y = y1; y < yEnd; ++y)
        for (int32_t x = x1; x < xEnd; ++x)
            m_Terrain->Texture(x, y) = id;
}

void CRandomMapGenerator::PaintLandAreas()
{
    const size_t cells = static_cast<size_t>(m_Terrain->Width()) * m_Terrain->Height();
    for (RandomMapArea& area : m_LandAreas) {
        area.m_CentreX = std::clamp((area.m_MaxX + area.m_MinX) / 2, 0, m_Terrain->Width() - 1);
        area.m_CentreY = std::clamp((area.m_MaxY + area.m_MinY) / 2, 0, m_Terrain->Height() - 1);
        // A shared land takes the id of a random player, from 1 to m_Players, and may then touch
        // areas with that id.
        if (area.m_SharePlayerLands)
            area.m_Id = Rand() % std::max(m_Players, 1) + 1;
        else if (area.m_Id == 0)
            area.m_Id = 1;
        // Each land has a fresh buffer with its own mask; what keeps lands apart is m_AreaIds,
        // which outlasts the buffer.
        std::vector<uint8_t> buffer(cells, 0);
        MaskBorders(buffer, area);
        int32_t total = 0, n = 0;
        // Ends at the wanted size or when the area cannot grow any more. The centre is claimed
        // even when no tiles are asked for.
        do {
            n = GrowArea(buffer, area);
            total += n;
        } while (total < area.m_NumTiles && n != 0);
        PaintMarked(buffer, area.m_Texture);
        ClearFrontier(area);
        StepProgress();
    }
}

void CRandomMapGenerator::PaintPlayerAreas()
{
    if (m_PlayerAreas.empty())
        return;
    // The players stand on an ellipse, starting at a random angle. The step is a whole number of
    // degrees: 7 players stand 51 apart, which leaves 54 between the last and the first.
    Fixed angle = IntToFixed(Rand() % 361);
    const Fixed step = IntToFixed(360 / std::max(m_Players, 1));
    int32_t k = 1;
    for (RandomMapArea& area : m_PlayerAreas) {
        // The half axes are shortened by m_MinSize so that the disc painted later fits the bounds.
        // Bounds of 0 to 128 with a minimum of 12 give 52, so the centres lie between 12 and 116.
        const int32_t rx = (area.m_MaxX - area.m_MinX) / 2 - area.m_MinSize;
        const int32_t ry = (area.m_MaxY - area.m_MinY) / 2 - area.m_MinSize;
        // A minSize beyond half the bounds would put the centre off the map.
        area.m_CentreX = std::clamp(FixedToInt(FixedMul(IntToFixed(rx), FixedSin(angle))) + (area.m_MaxX + area.m_MinX) / 2,
                                    0, m_Terrain->Width() - 1);
        area.m_CentreY = std::clamp(FixedToInt(FixedMul(IntToFixed(ry), FixedCos(angle))) + (area.m_MaxY + area.m_MinY) / 2,
                                    0, m_Terrain->Height() - 1);
        if (area.m_SharePlayerLands) {
            area.m_Id = Rand() % std::max(m_Players, 1) + k;
        } else if (area.m_Id == 0) {
            area.m_Id = k;
            k += 1;
        }
        angle = WrapAdd(angle, step);
    }
    std::vector<uint8_t> buffer(static_cast<size_t>(m_Terrain->Width()) * m_Terrain->Height(), 0);
    // All players grow in one buffer, under the mask of the last area; its m_NumTiles is the total
    // for all of them together.
    MaskBorders(buffer, m_PlayerAreas.back());
    int32_t total = 0, sum = 0;
    // Each round gives every area one cell, so they grow at the same pace: 4 areas reach 1000
    // tiles after 250 rounds. An area that is stuck adds 0 while the others go on.
    do {
        sum = 0;
        for (RandomMapArea& area : m_PlayerAreas)
            sum += GrowArea(buffer, area);
        total += sum;
    } while (total < m_PlayerAreas.back().m_NumTiles && sum != 0);
    for (RandomMapArea& area : m_PlayerAreas) {
        // The disc ignores the mask and the other areas, so the land around the centre is there
        // even where growth was cut short.
        PaintDisc(area.m_CentreX, area.m_CentreY, area.m_MinSize, area.m_Texture);
        ClearFrontier(area);
        StepProgress();
    }
    // Comes after the discs, so grown cells end up with the last area's texture, also inside them.
    PaintMarked(buffer, m_PlayerAreas.back().m_Texture);
}

// Only fills what no earlier pass painted. A terrain area that names no texture to put onto or
// replace needs unpainted cells, so it finds none once these are filled.
void CRandomMapGenerator::FillBaseTexture()
{
    const int32_t id = GetTextureId(m_BaseTexture);
    for (int32_t& t : m_Terrain->Textures())
        if (t == RANDOM_MAP_NO_TEXTURE)
            t = id;
}

void CRandomMapGenerator::ConnectPlayers()
{
    const size_t n = m_PlayerAreas.size();
    for (const RandomMapConnection& c : m_Connections) {
        const int32_t t = GetTextureId(c.m_Texture), o = GetTextureId(c.m_PutOnto);
        for (size_t k = 0; k < n; ++k) {
            const RandomMapArea& from = m_PlayerAreas[k];
            // The modulo closes the ring: the last player is joined to the first.
            const RandomMapArea& to = m_PlayerAreas[(k + 1) % n];
            const int32_t dx = to.m_CentreX - from.m_CentreX, dy = to.m_CentreY - from.m_CentreY;
            // One step per cell on the longer axis, so the disc centres leave no gap. For dx = 40
            // and dy = 10 there are 40 steps of 1 and 0.25.
            const int32_t steps = std::max(std::abs(dx), std::abs(dy));
            const Fixed sx = FixedDiv(IntToFixed(dx), IntToFixed(steps)), sy = FixedDiv(IntToFixed(dy), IntToFixed(steps));
            Fixed px = IntToFixed(from.m_CentreX), py = IntToFixed(from.m_CentreY);
            // Runs to steps inclusive, so that a disc is also painted at the far centre.
            for (int32_t i = 0; i <= steps; ++i) {
                PaintDiscOver(FixedToInt(px), FixedToInt(py), c.m_Radius, t, o);
                px = WrapAdd(px, sx);
                py = WrapAdd(py, sy);
            }
        }
    }
}

void CRandomMapGenerator::PaintTerrainAreas()
{
    std::vector<uint8_t> buffer(static_cast<size_t>(m_Terrain->Width()) * m_Terrain->Height(), 0);
    for (RandomMapArea& area : m_TerrainAreas) {
        // An area with a texture to replace covers every allowed cell within its mask; the clump
        // count and tile number play no part.
        if (!area.m_Replace.empty()) {
            std::fill(buffer.begin(), buffer.end(), 0);
            MaskBorders(buffer, area);
            // All cells are marked before any is painted. Painting at once would change the
            // neighbours that the following tests look at.
            MarkAllowedCells(buffer, area);
            PaintMarked(buffer, area.m_Texture);
        } else if (area.m_MaxX > area.m_MinX && area.m_MaxY > area.m_MinY) {
            // Bounds without width or height give no centre to draw: such an area is skipped.
            for (int32_t clump = 0; clump < area.m_NumClumps; ++clump) {
                int32_t tested = 0;
                bool usable = false;
                for (;;) {
                    // The lower bound is included and the upper one not: 10 to 20 gives 10 to 19.
                    area.m_CentreX = Rand() % (area.m_MaxX - area.m_MinX) + area.m_MinX;
                    area.m_CentreY = Rand() % (area.m_MaxY - area.m_MinY) + area.m_MinY;
                    if (tested > 100)
                        break;  // the 102nd centre is drawn and the clump given up
                    ++tested;
                    if (IsTerrainCellAllowed(area.m_CentreX, area.m_CentreY, area)) {
                        // An allowed centre counts only within the first 99 draws; one found on
                        // draw 100 or 101 ends the search and the clump is skipped.
                        usable = tested <= 99;
                        break;
                    }
                }
                if (!usable)
                    continue;
                // Claims of the clump before would otherwise block this one. What it painted still
                // counts through the texture test.
                std::fill(buffer.begin(), buffer.end(), 0);
                MaskBorders(buffer, area);
                const int32_t n = GrowClump(buffer, area.m_CentreX, area.m_CentreY, area);
                // A clump that stayed too small is dropped: so far it exists only in the buffer,
                // and the terrain is unchanged.
                if (n >= area.m_MinSize)
                    PaintMarked(buffer, area.m_Texture);
                ClearFrontier(area);
            }
        }
        StepProgress();
    }
}

void CRandomMapGenerator::PlaceBuildingLots()
{
    // A size below 2 halves to 0, so no lots are made at all.
    if (m_BuildinglotXSize < 2 || m_BuildinglotYSize < 2)
        return;
    for (size_t k = 0; k < m_PlayerAreas.size(); ++k) {
        const RandomMapArea& area = m_PlayerAreas[k];
        RandomMapBuildingLot lot;
        lot.name = k < 8 ? kBuildingLotNames[k] : "";
        // The halves are rounded down and the corners inclusive: around centre 20, the sizes 4 and
        // 5 both give 18 to 22. The corners are stored uncut and may lie off the map.
        lot.x1 = area.m_CentreX - m_BuildinglotXSize / 2;
        lot.x2 = area.m_CentreX + m_BuildinglotXSize / 2;
        lot.y1 = area.m_CentreY - m_BuildinglotYSize / 2;
        lot.y2 = area.m_CentreY + m_BuildinglotYSize / 2;
        m_BuildingLots.push_back(lot);
        // PaintRect leaves out its end row and column, hence the + 1 for the inclusive corners.
        PaintRect(lot.x1, lot.y2 + 1, lot.x2 + 1, lot.y1, m_BuildinglotTexture);
    }
}

// Each cell sets its four corners, and a shared vertex keeps the height written last. In this loop
// order that is the height of the cell with the vertex's own x and y, if its texture is known.
// Cells with an unknown texture set nothing.
void CRandomMapGenerator::ApplyTextureHeights()
{
    const int32_t w = m_Terrain->Width(), h = m_Terrain->Height();
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y)
            if (const RandomMapTexture* texture = FindTexture(m_Terrain->Texture(x, y))) {
                m_Terrain->SetVertexHeight(x, y, texture->m_Height);
                m_Terrain->SetVertexHeight(x + 1, y, texture->m_Height);
                m_Terrain->SetVertexHeight(x, y + 1, texture->m_Height);
                m_Terrain->SetVertexHeight(x + 1, y + 1, texture->m_Height);
            }
}

// Works in place, so a vertex already sees the new heights of its neighbours at i - 1 and j - 1,
// and the loop order shapes the result. At the rim it reads one step outside the grid, like
// HeightMap.
void CRandomMapGenerator::Smooth(int32_t passes)
{
    const int32_t vw = m_Terrain->VertexWidth(), vh = m_Terrain->VertexHeight();
    for (int32_t pass = 0; pass < passes; ++pass)
        for (int32_t i = 0; i < vw; ++i)
            for (int32_t j = 0; j < vh; ++j) {
                const float h = m_Terrain->VertexHeightAt(i, j);
                const float sum = m_Terrain->VertexHeightAt(i - 1, j) + m_Terrain->VertexHeightAt(i + 1, j) +
                                  m_Terrain->VertexHeightAt(i, j + 1) + m_Terrain->VertexHeightAt(i, j - 1);
                const float avg = (sum + h) * 0.2f;
                // Small differences stay as they are. A vertex at 10 among four at 0 drops to 2,
                // while one at 1 among four at 0.9 averages 0.92 and keeps its height.
                if (std::fabs(h - avg) > 0.2f)
                    m_Terrain->SetVertexHeight(i, j, avg);
            }
}
