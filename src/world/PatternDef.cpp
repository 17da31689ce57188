/*
 * Reads a pattern's text file into a definition and answers bounds-checked queries on it.
 * ParseText lets CReader fill a fresh CPatternDef line by line and takes it over only if no fault
 * came up, so a half-read file is never seen. CReader picks a handler by the keyword at the start
 * of a line, and handlers of blocks read the following lines themselves. The order in the file
 * matters: the size goes before the passable flags, the static flag before the pieces it applies
 * to, a tower before its entrances. CopyTo gives a copy its own pieces but shares the tower slots
 * and object positions.
 */
#include "world/PatternDef.h"

#include "core/DataLines.h"
#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "world/PatternEngine.h"
#include "world/PatternFileScanner.h"

#include <string_view>

namespace {
// GetWalkPath returns a reference, so a bad index needs an empty path that outlives the call.
const std::vector<Vector3> kNoWalkPath;
} // namespace

// One pass over a file's lines into a fresh definition; the first fault ends it.
class CPatternDef::CReader {
public:
    CReader(CPatternDef& def, const std::string& text) : m_Def(def), m_Lines(text) {}

    // Null when the file was read; else the fault.
    const char* Run()
    {
        std::string line;
        while (!m_Fault && m_Lines.Next(line)) {
            m_Line = m_Lines.LineNumber();
            ReadLine(line);
        }
        return m_Fault;
    }
    // The last line read, which within a block is the faulty line itself and not the keyword line
    // that opened it.
    int32_t FaultLine() const { return m_Line; }

private:
    using Handler = void (CReader::*)(std::string_view line);
    struct Keyword {
        std::string_view word;
        Handler handler;
    };
    void ReadLine(std::string_view line)
    {
        // In the order the files' writer compared them.
        static constexpr Keyword kKeywords[] = {
            {"TYPE", &CReader::Type},           {"SIZE", &CReader::Size},         {"PASSABLE", &CReader::Passable},
            {"GROUNDTEXTURE", &CReader::Ground}, {"WALK_PATH", &CReader::WalkPath}, {"LOADSTATIC", &CReader::Static},
            {"SUBTILE", &CReader::Piece},        {"TOWER", &CReader::Tower},        {"ENTRANCE", &CReader::Entrance},
            {"OBJECTPOSITION", &CReader::ObjectPosition},
        };

        // Matches by prefix, because some keywords run straight into their numbers, as in
        // "TOWER0/1". None of them is the start of another, so the order does not affect the
        // result. Other lines are skipped.
        for (const Keyword& k : kKeywords)
            if (line.starts_with(k.word)) {
                (this->*k.handler)(line);
                return;
            }
    }

    // Keeps the first fault, and returns false so that checks can end in "|| Fail(...)".
    bool Fail(const char* fault)
    {
        if (!m_Fault)
            m_Fault = fault;
        return false;
    }
    // Only a fault the scanner has noted refuses the file; a read that merely returns false ends
    // its chain without one.
    bool Check(const CPatternFileScanner& s) { return !s.HasFault() || Fail("Zahl au\xDF" "erhalb ihres Bereichs"); }
    // A block's next line, read whatever it holds; empty after the end of the file.
    std::string Next()
    {
        std::string line;
        if (m_Lines.Next(line))
            m_Line = m_Lines.LineNumber();
        else
            line.clear();
        return line;
    }
    bool NextVector(size_t from, Vector3& out)
    {
        // The line must live in a local as long as the scanner works on it. from skips the label
        // in front of the numbers.
        const std::string line = Next();
        CPatternFileScanner s(line, from);
        s.Vector(out);
        return Check(s);
    }
    // Lets an empty name pass; FileName adds the stricter check for names that must be given.
    bool Name(std::string_view line, std::string& out)
    {
        out.clear();
        QuotedValue(line, out);
        return out.size() <= PATTERN_NAME_MAX || Fail("Name zu lang");
    }
    bool FileName(std::string_view line, std::string& out)
    {
        return Name(line, out) && (CheckPatternFileName(out) || Fail("Dateiname fehlt oder ist ung\xFC" "ltig"));
    }

    void Type(std::string_view line)
    {
        CPatternFileScanner s(line, 5);
        s.Int(m_Def.m_Type);
        Check(s);
    }
    void Size(std::string_view line)
    {
        CPatternFileScanner s(line, 5);
        // Read into locals, so m_Columns and m_Rows change only after the check.
        int32_t columns = m_Def.m_Columns, rows = m_Def.m_Rows;
        s.Int(columns) && s.Int(rows);
        if (!Check(s))
            return;
        // Limits the number of cells, not each side. The product is taken in 64 bits, as 70000 *
        // 70000 would overflow an int32_t and could pass.
        if (columns < 0 || rows < 0 || int64_t{columns} * rows > PATTERN_PASSABLE_CELLS) {
            Fail("Grundfl\xE4" "che gr\xF6\xDF" "er als 3 x 3 Felder");
            return;
        }
        m_Def.SetSize(columns, rows);
    }
    void Passable(std::string_view line)
    {
        CPatternFileScanner s(line, 9);
        // Uses the size read so far, and the check in Size keeps this count within m_Passable.
        const int32_t cells = m_Def.m_Columns * m_Def.m_Rows;
        for (int32_t i = 0; i < cells; ++i) {
            int32_t value = 0;
            // With fewer values than cells, the remaining flags keep what they had.
            if (!s.Int(value))
                break;
            m_Def.m_Passable[i] = value != 0 ? 1 : 0;
        }
        Check(s);
    }
    void Ground(std::string_view line)
    {
        std::string name;
        if (!Name(line, name))
            return;
        // An empty name is allowed and leaves the pattern without a ground texture.
        if (!name.empty() && !CheckPatternFileName(name)) {
            Fail("Texturname ung\xFC" "ltig");
            return;
        }
        m_Def.SetGroundTexture(name);
    }
    void WalkPath(std::string_view line)
    {
        CPatternFileScanner s(line);
        int32_t index = 0, count = 0;
        // "WALK_PATH1/4" announces path 1 with 4 points, one on each of the next four lines.
        s.Lit("WALK_PATH") && s.Int(index) && s.Lit("/") && s.Int(count);
        if (!Check(s))
            return;
        if (!m_Def.AllocateWalkPath(index, count)) {
            Fail("Laufweg-Nummer oder Punktzahl ung\xFC" "ltig");
            return;
        }
        // AllocateWalkPath has already sized the path. Points are stored in file order; the number
        // in front of each is read only to get past it.
        for (Vector3& point : m_Def.m_WalkPaths[index]) {
            const std::string pointLine = Next();
            CPatternFileScanner p(pointLine, 5);
            int32_t ignored = 0;
            p.Int(ignored) && p.Vector(point);
            if (!Check(p))
                return;
        }
    }
    void Static(std::string_view line)
    {
        CPatternFileScanner s(line, 11);
        // AddPiece uses this value when a piece is added, so it affects only the pieces further
        // down the file.
        s.Int(m_Def.m_Static);
        Check(s);
    }
    void Piece(std::string_view line)
    {
        std::string name;
        if (!FileName(line, name))
            return;
        if (m_Def.GetPieceCount() >= PATTERN_PIECES_MAX) {
            Fail("zu viele Teile");
            return;
        }
        Vector3 position, rotation;
        // Two argument-free label lines follow the name, position and then rotation; the piece is
        // added once both have been read.
        if (NextVector(9, position) && NextVector(9, rotation))
            m_Def.AddPiece(name).SetTransform(position, rotation);
    }
    void Tower(std::string_view line)
    {
        // "TOWER%d/%d %s" and the object's quoted name on the same line.
        CPatternFileScanner s(line);
        int32_t type = 0, ignored = 0;
        // The number after the slash is ignored: a slot's index is its place among the slots of
        // its type, in file order.
        s.Lit("TOWER") && s.Int(type) && s.Lit("/") && s.Int(ignored) && s.Word();
        std::string name;
        if (!Check(s) || !FileName(line, name))
            return;
        // Must come before AddTowerSlot, which returns null for such a type and is dereferenced
        // below.
        if (type < 0 || type >= PATTERN_TOWER_TYPES) {
            Fail("Turmtyp au\xDF" "er 0 und 1");
            return;
        }
        if (m_Def.GetTowerSlotCount(type) >= PATTERN_TOWER_SLOTS_MAX) {
            Fail("zu viele Turmpl\xE4" "tze");
            return;
        }
        PatternTowerSlot& slot = *m_Def.AddTowerSlot(type, name);
        // Adding a slot may move the older ones in memory. That does no harm here, as m_Slot is
        // set anew after every addition.
        m_Slot = &slot;
        NextVector(9, slot.m_Pos) && NextVector(9, slot.m_Rot) && NextVector(7, slot.m_Ref);
    }
    void Entrance(std::string_view line)
    {
        std::string name;
        if (!FileName(line, name))
            return;
        // An entrance has no tower number of its own and goes to the tower read last.
        if (!m_Slot) {
            Fail("Eingang vor jedem Turm");
            return;
        }
        if (static_cast<int32_t>(m_Slot->m_Entrances.size()) >= PATTERN_ENTRANCES_MAX) {
            Fail("zu viele Eing\xE4" "nge");
            return;
        }
        PatternTowerEntranceItem& entrance = AddEntrance(*m_Slot, name);
        NextVector(9, entrance.m_Pos) && NextVector(9, entrance.m_Rot);
    }
    void ObjectPosition(std::string_view line)
    {
        std::vector<PatternObjectPosition>& positions = m_Def.m_Shared->positions;
        if (static_cast<int32_t>(positions.size()) >= PATTERN_OBJECT_POSITIONS_MAX) {
            Fail("zu viele Objektpositionen");
            return;
        }
        PatternObjectPosition position;
        position.m_Index = static_cast<int32_t>(positions.size());
        // The second name stands on a line of its own, followed by one line each for position and
        // direction.
        if (!Name(line, position.m_Name) || !Name(Next(), position.m_Name2))
            return;
        if (NextVector(9, position.m_Pos) && NextVector(9, position.m_Dir))
            positions.push_back(std::move(position));
    }

    CPatternDef& m_Def;
    CDataLines m_Lines;
    int32_t m_Line = 0;
    const char* m_Fault = nullptr;
    PatternTowerSlot* m_Slot = nullptr;
};

CPatternDef::CPatternDef(CPatternEngine* engine) : m_Engine(engine) {}

bool CPatternDef::Parse(const std::string& fileName)
{
    std::string text;
    if (!CDataLines::ReadTextFile(fileName, text)) {
        // Only the name changes when the file cannot be read; the rest of the definition stays as
        // it was.
        m_FileName = ToLowerUmlaut(fileName);
        Logger().Info("CPatternDef: \"%s\" nicht gefunden.\n", m_FileName.c_str());
        return false;
    }
    return ParseText(fileName, text);
}

bool CPatternDef::ParseText(const std::string& fileName, const std::string& text)
{
    // Read into a fresh definition, so that nothing of a refused file stays.
    CPatternDef read(m_Engine);
    read.m_FileName = ToLowerUmlaut(fileName);
    CReader reader(read, text);
    if (const char* fault = reader.Run()) {
        *this = CPatternDef(m_Engine);
        // The reset above has cleared the name too. It is put back so that the log and later
        // callers can tell which file was refused.
        m_FileName = read.m_FileName;
        Logger().Warning("CPatternDef: \"%s\" Zeile %d: %s, Datei nicht gelesen.\n", m_FileName.c_str(),
                         reader.FaultLine(), fault);
        return false;
    }
    *this = std::move(read);
    return true;
}

// Does no checking: the caller keeps columns * rows within PATTERN_PASSABLE_CELLS.
void CPatternDef::SetSize(int32_t columns, int32_t rows)
{
    m_Columns = columns;
    m_Rows = rows;
}

void CPatternDef::SetGroundTexture(const std::string& name)
{
    m_GroundTextureName = ToLowerUmlaut(name);
}

CPatternObject* CPatternDef::GetPiece(int32_t i) const
{
    return i >= 0 && i < GetPieceCount() ? m_Pieces[static_cast<size_t>(i)].get() : nullptr;
}

CPatternObject& CPatternDef::AddPiece(const std::string& objectName)
{
    std::unique_ptr<CPatternObject> object = m_Engine->GetObject(objectName, m_Static != 0);
    // An object that cannot be had is replaced by an empty one, so the pieces after it keep their
    // indices, which the piece states of CPattern rely on.
    if (!object)
        object = m_Engine->CreateObject();
    m_Pieces.push_back(std::move(object));
    return *m_Pieces.back();
}

bool CPatternDef::IsPassable(int32_t index) const
{
    // The cell limit protects the array and the product the real grid: in a 2 x 2 pattern index 4
    // is refused although the array may reach further.
    return index >= 0 && index < PATTERN_PASSABLE_CELLS && index < m_Columns * m_Rows && m_Passable[index] != 0;
}

const std::vector<Vector3>& CPatternDef::GetWalkPath(int32_t index) const
{
    return index >= 0 && index < PATTERN_WALK_PATHS ? m_WalkPaths[index] : kNoWalkPath;
}

bool CPatternDef::AllocateWalkPath(int32_t index, int32_t count)
{
    if (index < 0 || index >= PATTERN_WALK_PATHS || count > PATTERN_WALK_POINTS_MAX)
        return false;
    // A negative count gives an empty path, and any earlier points of this path are dropped.
    m_WalkPaths[index].assign(static_cast<size_t>(count > 0 ? count : 0), Vector3{});
    return true;
}

int32_t CPatternDef::GetTowerSlotCount(int32_t type) const
{
    return type >= 0 && type < PATTERN_TOWER_TYPES ? static_cast<int32_t>(m_Shared->slots[type].size()) : 0;
}

const PatternTowerSlot* CPatternDef::FindTowerSlot(int32_t type, int32_t index) const
{
    // A bad type counts 0 slots, so this test covers it as well.
    if (index < 0 || index >= GetTowerSlotCount(type))
        return nullptr;
    return &m_Shared->slots[type][static_cast<size_t>(index)];
}

PatternTowerSlot* CPatternDef::AddTowerSlot(int32_t type, const std::string& objectName)
{
    if (type < 0 || type >= PATTERN_TOWER_TYPES)
        return nullptr;
    PatternTowerSlot slot;
    slot.m_ObjectName = ToLowerUmlaut(objectName);
    m_Shared->slots[type].push_back(std::move(slot));
    // Valid until the next slot of the same type is added, as the vector may then move its
    // elements.
    return &m_Shared->slots[type].back();
}

PatternTowerEntranceItem& CPatternDef::AddEntrance(PatternTowerSlot& slot, const std::string& objectName)
{
    slot.m_Entrances.push_back({ToLowerUmlaut(objectName), {}, {}});
    return slot.m_Entrances.back();
}

const PatternObjectPosition* CPatternDef::GetObjectPosition(int32_t i) const
{
    return i >= 0 && i < GetObjectPositionCount() ? &m_Shared->positions[static_cast<size_t>(i)] : nullptr;
}

void CPatternDef::FindObjectPositions(const std::string& text, std::vector<const PatternObjectPosition*>& out) const
{
    // Matches any part of the first name, with case counting, and appends to out without clearing
    // it. The pointers lead into the shared vector.
    for (const PatternObjectPosition& position : m_Shared->positions)
        if (position.m_Name.find(text) != std::string::npos)
            out.push_back(&position);
}

void CPatternDef::CopyTo(CPatternDef& other) const
{
    other.m_Type = m_Type;
    other.m_FileName = m_FileName;
    other.m_Columns = m_Columns;
    other.m_Rows = m_Rows;
    other.SetGroundTexture(m_GroundTextureName);
    other.m_Pieces.clear();
    // Each piece is copied through the engine, so a transform set on a copy's piece leaves the
    // original alone.
    for (const PatternPiece& piece : m_Pieces)
        other.m_Pieces.push_back(m_Engine->CopyObject(*piece));
    other.m_Static = m_Static;
    std::copy(std::begin(m_Passable), std::end(m_Passable), std::begin(other.m_Passable));
    for (int32_t i = 0; i < PATTERN_WALK_PATHS; ++i)
        other.m_WalkPaths[i] = m_WalkPaths[i];
    // Shared, not copied: a slot or entrance added to either definition afterwards shows up in
    // both.
    other.m_Shared = m_Shared;
}
