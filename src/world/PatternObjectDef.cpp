/*
 * Reads object definitions from text and answers queries about their named points, in object space
 * for a definition and through the placement matrix for a CPatternObject. ParseText fills a
 * temporary definition block by block and takes it over only when the whole text was accepted.
 * Upgrade and demolition blocks ask the engine for further definitions, which are kept as borrowed
 * pointers. A placed object first picks the definition that its state shows and then transforms
 * that definition's entrances.
 */
#include "world/PatternObjectDef.h"

#include "core/DataLines.h"
#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "world/PatternEngine.h"
#include "world/PatternFileScanner.h"
#include "world/PatternRecords.h"

#include <string_view>

namespace {
// A record's next line: read unconditionally; at the end of the file it is empty.
std::string NextLine(CDataLines& lines)
{
    std::string line;
    if (!lines.Next(line))
        line.clear();
    return line;
}

// Row vector times the upper 3 x 3 part; the translation row is left out because a direction has
// no place. The length is not normalised, so a scaling matrix would change it.
Vector3 TransformDirection(const Vector3& d, const Matrix4& m)
{
    return {d.x * m.m[0][0] + d.y * m.m[1][0] + d.z * m.m[2][0], d.x * m.m[0][1] + d.y * m.m[1][1] + d.z * m.m[2][1],
            d.x * m.m[0][2] + d.y * m.m[1][2] + d.z * m.m[2][2]};
}
} // namespace

// Returns false so that ParseText can leave with it. It logs m_Name, which must therefore be set
// before the first block is read.
bool CPatternObjectDef::Refuse(int32_t line, const char* fault)
{
    Logger().Warning("CPatternObjectDef: \"%s\" Zeile %d: %s, Datei nicht gelesen.\n", m_Name.c_str(), line, fault);
    return false;
}

bool CPatternObjectDef::Parse(const std::string& fileName, int32_t shared)
{
    std::string text;
    if (!CDataLines::ReadTextFile(fileName, text)) {
        m_Name = ToLowerUmlaut(fileName);
        m_SharedModel = shared;
        Logger().Info("CPatternObjectDef: \"%s\" nicht gefunden.\n", m_Name.c_str());
        return false;
    }
    return ParseText(fileName, text, shared);
}

bool CPatternObjectDef::ParseText(const std::string& fileName, const std::string& text, int32_t shared)
{
    m_SharedModel = shared;
    m_Upgrades.clear();
    m_Demolitions.clear();
    m_Name = ToLowerUmlaut(fileName);
    // Read into a fresh definition, so that nothing of a refused file stays.
    CPatternObjectDef read(m_Engine);
    read.m_Name = m_Name;
    read.m_SharedModel = shared;
    CDataLines lines(text);
    std::string line;
    std::string name;
    // Takes the next line from the shared reader, so calls must match the order of the lines in a
    // block. Only a fault gives false: a line that merely stops matching, as "POSITION X:1 Y:2
    // Q:3" does, sets x and y, leaves z as it was and still counts as good.
    const auto point = [&](const char* format, Vector3& out) {
        const std::string next = NextLine(lines);
        // The scanner only views the text, so the line needs a variable that outlives it.
        CPatternFileScanner s(next);
        std::string_view f(format);
        // "POSITION X:%f Y:%f Z:%f" and "DIRECTION ..."
        s.Lit(f) && s.Lit("X:") && s.Float(out.x) && s.Lit(" Y:") && s.Float(out.y) && s.Lit(" Z:") && s.Float(out.z);
        return !s.HasFault();
    };
    while (lines.Next(line)) {
        const int32_t at = lines.LineNumber();
        // A view into line, valid until the loop reads the next header; the lines inside a block
        // are read into strings of their own.
        const std::string_view l(line);
        const bool named = l.starts_with("OBJECT") || l.starts_with("UPGRADE") || l.starts_with("DEMOLITION") ||
                           l.starts_with("HITZONE") || l.starts_with("EFFECTPOSITION") ||
                           l.starts_with("ENTRANCEPOSITION");
        if (!named)
            continue;
        // Without two quotes the name stays as it was, so such a block carries the name left by
        // the block before it.
        QuotedValue(l, name);
        // Tested here for every block, since the names of hit zones, effects and entrances do not
        // pass through CheckPatternFileName.
        if (name.size() > PATTERN_NAME_MAX)
            return Refuse(at, "Name zu lang");
        if (l.starts_with("OBJECT")) {
            // An object may name no model, but CheckPatternFileName refuses an empty name, so that
            // case is let through first.
            if (!name.empty() && !CheckPatternFileName(name))
                return Refuse(at, "Modellname ung\xFC" "ltig");
            read.SetModelFile(name);
        } else if (l.starts_with("UPGRADE") || l.starts_with("DEMOLITION")) {
            if (!CheckPatternFileName(name))
                return Refuse(at, "Dateiname ung\xFC" "ltig");
            // Null when the variant could not be had, which adds nothing and does not refuse this
            // file; only exceeded nesting does. Without an engine, variants are skipped and the
            // other blocks are still read.
            const CPatternObjectDef* variant = m_Engine ? m_Engine->LoadObjectDef(name, shared) : nullptr;
            if (m_Engine && m_Engine->VariantDepthExceeded())
                return Refuse(at, "Varianten zu tief verschachtelt");
            if (variant)
                (l.starts_with("UPGRADE") ? read.m_Upgrades : read.m_Demolitions).push_back(variant);
        } else if (l.starts_with("HITZONE") || l.starts_with("EFFECTPOSITION")) {
            Vector3 position;
            if (!point("POSITION ", position))
                return Refuse(at + 1, "Zahl ung\xFC" "ltig");
            if (l.starts_with("HITZONE"))
                read.AddHitZone(name, position);
            else
                read.AddEffectPosition(name, position);
        } else {
            Vector3 position;
            // Stays the x axis when the DIRECTION line does not parse.
            Vector3 direction{1.0f, 0.0f, 0.0f};
            float size = 0.0f;
            // After a fault in the position the direction line is not read, and the size below
            // takes the wrong line; that does no harm, as the file is refused anyway.
            const bool good = point("POSITION ", position) && point("DIRECTION ", direction);
            const std::string sizeLine = NextLine(lines);
            CPatternFileScanner s(sizeLine);
            s.Lit("SIZE ") && s.Float(size);
            if (!good || s.HasFault())
                return Refuse(at + 1, "Zahl ung\xFC" "ltig");
            read.AddEntrancePosition(name, position, direction, size);
        }
    }
    // The record pointer is replaced, not the records behind it, so definitions that share the old
    // records through an earlier CopyTo keep them.
    read.CopyTo(*this);
    m_Records = std::move(read.m_Records);
    return true;
}

void CPatternObjectDef::SetModelFile(const std::string& name)
{
    m_ModelFile = ToLowerUmlaut(name);
    m_ModelRequested = false;
}

void CPatternObjectDef::AddUpgrade(const std::string& file)
{
    if (const CPatternObjectDef* variant = m_Engine ? m_Engine->LoadObjectDef(file, m_SharedModel) : nullptr)
        m_Upgrades.push_back(variant);
}

void CPatternObjectDef::AddDemolition(const std::string& file)
{
    if (const CPatternObjectDef* variant = m_Engine ? m_Engine->LoadObjectDef(file, m_SharedModel) : nullptr)
        m_Demolitions.push_back(variant);
}

const CPatternObjectDef* CPatternObjectDef::GetUpgrade(int32_t i) const
{
    return i >= 0 && i < GetUpgradeCount() ? m_Upgrades[static_cast<size_t>(i)] : nullptr;
}

const CPatternObjectDef* CPatternObjectDef::GetDemolition(int32_t i) const
{
    return i >= 0 && i < GetDemolitionCount() ? m_Demolitions[static_cast<size_t>(i)] : nullptr;
}

void CPatternObjectDef::AddHitZone(const std::string& name, const Vector3& position)
{
    // Writes into records that CopyTo may have shared, so the new point appears in every
    // definition holding them. The same goes for effects and entrances.
    m_Records->hitZones.push_back({name, position});
}

void CPatternObjectDef::AddEffectPosition(const std::string& name, const Vector3& position)
{
    m_Records->effects.push_back({name, position});
}

void CPatternObjectDef::AddEntrancePosition(const std::string& name, const Vector3& position,
                                            const Vector3& direction, float size)
{
    m_Records->entrances.push_back({name, position, direction, size});
}

bool CPatternObjectDef::GetHitZone(int32_t i, Vector3& position) const
{
    if (i < 0 || i >= GetHitZoneCount())
        return false;
    position = m_Records->hitZones[static_cast<size_t>(i)].m_Pos;
    return true;
}

bool CPatternObjectDef::FindNearestHitZone(const Vector3& point, int32_t& index, Vector3& position,
                                           float& distance) const
{
    bool found = false;
    for (int32_t i = 0; i < GetHitZoneCount(); ++i) {
        const Vector3& zone = m_Records->hitZones[static_cast<size_t>(i)].m_Pos;
        Vector3 d;
        const float length = Vec3Length(Vec3Subtract(d, zone, point));
        // The first zone is taken without looking at distance, which the caller need not have set.
        // The strict comparison keeps the earlier of equals: lengths 5, 3, 3 give index 1. Without
        // zones the outputs stay untouched.
        if (!found || length < distance) {
            found = true;
            index = i;
            position = zone;
            distance = length;
        }
    }
    return found;
}

const PatternObjectPoint* CPatternObjectDef::GetEffectPosition(int32_t i) const
{
    // Points into the vector, so adding another effect position may invalidate it.
    return i >= 0 && i < GetEffectPositionCount() ? &m_Records->effects[static_cast<size_t>(i)] : nullptr;
}

const PatternEntrancePosition* CPatternObjectDef::GetEntrancePosition(int32_t i) const
{
    return i >= 0 && i < GetEntrancePositionCount() ? &m_Records->entrances[static_cast<size_t>(i)] : nullptr;
}

// Leaves the other definition's engine pointer alone. The variant lists are copied and can diverge
// later, while the records stay common to both.
void CPatternObjectDef::CopyTo(CPatternObjectDef& other) const
{
    other.m_Name = m_Name;
    other.m_ModelFile = m_ModelFile;
    other.m_ModelRequested = m_ModelRequested;
    other.m_SharedModel = m_SharedModel;
    other.m_Upgrades = m_Upgrades;
    other.m_Demolitions = m_Demolitions;
    other.m_Records = m_Records;
}

Matrix4 PatternTransformMatrix(const Vector3& position, const Vector3& rotation)
{
    Matrix4 rz, ry, rx, t, zy, zyx, out;
    Mat4RotationZ(rz, rotation.z);
    Mat4RotationY(ry, rotation.y);
    Mat4RotationX(rx, rotation.x);
    Mat4Translation(t, position.x, position.y, position.z);
    // Mat4Multiply(out, a, b) applies b first.
    Mat4Multiply(zy, ry, rz);
    Mat4Multiply(zyx, rx, zy);
    // The translation comes last, so the object turns about its own origin, and that origin lands
    // exactly on position whatever the rotation.
    Mat4Multiply(out, t, zyx);
    return out;
}

// Keeps position, rotation and matrix in step. SetMatrix replaces only the matrix, after which the
// other two still hold the values from here.
void CPatternObject::SetTransform(const Vector3& position, const Vector3& rotation)
{
    m_Pos = position;
    m_Rot = rotation;
    m_Matrix = PatternTransformMatrix(position, rotation);
}

const CPatternObjectDef* CPatternObject::GetShownDef(const PatternSubTileState* state) const
{
    // Tested first, so a state with both variants set shows the demolition. A null state falls
    // through to the object's own definition.
    if (state && state->m_DemolitionDef)
        return state->m_DemolitionDef;
    if (state && state->m_UpgradeDef)
        return state->m_UpgradeDef;
    return m_Def;
}

int32_t CPatternObject::GetEntrancePositionCount(const PatternSubTileState* state) const
{
    const CPatternObjectDef* def = GetShownDef(state);
    return def ? def->GetEntrancePositionCount() : 0;
}

// The index counts within the shown definition, so it is only meaningful with the same state that
// was given to GetEntrancePositionCount.
bool CPatternObject::GetEntrancePosition(const PatternSubTileState* state, int32_t i,
                                         PatternEntrancePosition& out) const
{
    const CPatternObjectDef* def = GetShownDef(state);
    const PatternEntrancePosition* entrance = def ? def->GetEntrancePosition(i) : nullptr;
    if (!entrance)
        return false;
    // Brings over the name and the size, which the matrix does not affect; position and direction
    // are then overwritten.
    out = *entrance;
    Vec3TransformCoord(out.m_Pos, entrance->m_Pos, m_Matrix);
    // Under a matrix that only moves by 10 in x, the position (1, 0, 0) becomes (11, 0, 0) while
    // the direction (1, 0, 0) stays the same.
    out.m_Dir = TransformDirection(entrance->m_Dir, m_Matrix);
    return true;
}
