/*
 * Turns shader assembly text, one line at a time, into the text of an ARB vertex program.
 * TranslateVs11 makes a new Translator for each call, so nothing carries over between shaders. Run
 * cleans each line and gives it to Instruction, which reads the operands through ParseDest and
 * ParseSource and appends finished statements to m_Body. Parsing also notes which temporaries,
 * inputs and helper registers occur, and because ARB wants its declarations before their use,
 * Assemble writes the whole program only after the last line. The first failure stops the run,
 * leaving program empty and the message prefixed with the line number.
 */
#include "platform/Vs11Translator.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <vector>

#include "platform/GraphicsDevice.h"

namespace {

// Assemble declares one array element more than this, because c[96] holds the pixel-centre offset.
// Shader text cannot name that element directly: ParseSource and Def reject indices from 96 up.
constexpr int kConstants = 96;
constexpr int kTemps = 12;
constexpr int kInputs = 16;

std::string Trim(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

std::string LowerAscii(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Splits at commas outside brackets. Empty operands are kept, so "r0,,r1" gives three and "r0,"
// gives two; text of blanks alone gives none. Instruction relies on this when it compares the
// operand count.
std::vector<std::string> SplitOperands(const std::string& text)
{
    std::vector<std::string> out;
    std::string current;
    int depth = 0;
    for (char c : text) {
        if (c == '[')
            ++depth;
        if (c == ']')
            --depth;
        if (c == ',' && depth == 0) {
            out.push_back(Trim(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!Trim(current).empty() || !out.empty())
        out.push_back(Trim(current));
    return out;
}

// Accepts a whole decimal number with an optional sign and leaves value alone on failure. Text
// without digits fails too, since strtol then leaves end at the start, on a character that is not
// the terminator. The range limit also catches overflow, which strtol reports as an extreme value.
bool ParseInt(const std::string& s, int& value)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (*end != '\0' || v < -100000 || v > 100000)
        return false;
    value = int(v);
    return true;
}

// Checks letters and length only. Repeats and any order pass, as a swizzle needs; ParseDest adds
// the stricter order rule for write masks.
bool ValidComponents(const std::string& s, size_t maxLength)
{
    if (s.empty() || s.size() > maxLength)
        return false;
    for (char c : s)
        if (c != 'x' && c != 'y' && c != 'z' && c != 'w')
            return false;
    return true;
}

class Translator {
public:
    // Keeps a reference to the map, not a copy, so the caller's map has to outlive the translator.
    Translator(const std::map<uint32_t, uint32_t>& inputTypes) : m_InputTypes(inputTypes) {}

    bool Run(const std::string& source, std::string& program, std::string& error)
    {
        std::istringstream in(source);
        std::string raw;
        bool versionSeen = false;
        while (std::getline(in, raw)) {
            // Counted before blank and comment lines are skipped, so that messages give the line
            // of the source text.
            ++m_Line;
            std::string line = raw;
            const size_t semicolon = line.find(';');
            if (semicolon != std::string::npos)
                line.erase(semicolon);
            const size_t slashes = line.find("//");
            if (slashes != std::string::npos)
                line.erase(slashes);
            // From here on everything is lower case, so the parsers compare only with names such
            // as "opos" and "a0".
            line = LowerAscii(Trim(line));
            if (line.empty())
                continue;
            // The first line with any content has to be the version; only the lines after it are
            // treated as instructions.
            if (!versionSeen) {
                if (line != "vs.1.1" && line != "vs.1.0" && line != "vs_1_1") {
                    error = Where() + "Version vs.1.1 erwartet";
                    return false;
                }
                versionSeen = true;
                continue;
            }
            if (!Instruction(line)) {
                error = Where() + m_Error;
                return false;
            }
        }
        if (!versionSeen) {
            error = "Shader ohne Version";
            return false;
        }
        // Assemble ends each program by reading OPOS, so a shader that never names oPos as a
        // destination is refused here.
        if (!m_PositionWritten) {
            error = "Shader schreibt oPos nicht";
            return false;
        }
        program = Assemble();
        return true;
    }

private:
    std::string Where() const { return "Zeile " + std::to_string(m_Line) + ": "; }
    bool Fail(const std::string& message)
    {
        m_Error = message;
        return false;
    }

    // One parsed operand. ParseSource always expands the swizzle to four letters, and Text and
    // Scalar depend on that: they index letters 0 and 3 without checking.
    struct Source {
        bool negate = false;
        std::string base;     // ARB register text without swizzle, e.g. "R1", "c[A0.x + 16]"
        std::string swizzle;  // four letters
        bool relative = false;
        int index = -1;       // constant index when not relative
        int relativeOffset = 0;
        bool isConstant = false;
        std::string Text() const
        {
            // ARB takes a swizzle of one letter or of four. Four equal letters therefore shrink to
            // one, and the identity is left out: a negated R1 with "yyyy" becomes "-R1.y", and
            // with "xyzw" just "-R1".
            const bool replicate = swizzle.find_first_not_of(swizzle[0]) == std::string::npos;
            return (negate ? "-" : "") + base +
                   (swizzle == "xyzw" ? "" : "." + (replicate ? swizzle.substr(0, 1) : swizzle));
        }
        // Picks the fourth letter. A source written ".x" was expanded to "xxxx" and gives x, while
        // one without a swizzle gives w.
        std::string Scalar() const { return (negate ? "-" : "") + base + "." + swizzle.substr(3, 1); }
        // The same source with a constant index moved by k (matrix rows).
        Source Row(int k) const
        {
            // Only the register text changes; sign and swizzle stay. For c4 and k = 2 the result
            // is "c[6]", for c[a0.x + 16] it is "c[A0.x + 18]".
            Source s = *this;
            if (relative)
                s.base = "c[A0.x + " + std::to_string(relativeOffset + k) + "]";
            else if (isConstant)
                s.base = "c[" + std::to_string(index + k) + "]";
            return s;
        }
    };

    struct Dest {
        std::string base;
        std::string mask;  // letters in order, "" = all
        bool address = false;
        bool temp = false;
        int tempIndex = -1;
        std::string With(const std::string& m) const { return base + (m.empty() || m == "xyzw" ? "" : "." + m); }
    };

    bool ParseDest(const std::string& text, Dest& d)
    {
        std::string reg = text, mask;
        const size_t dot = text.find('.');
        if (dot != std::string::npos) {
            reg = text.substr(0, dot);
            mask = text.substr(dot + 1);
            if (!ValidComponents(mask, 4))
                return Fail("Schreibmaske " + mask);
            const std::string order = "xyzw";
            // last is one past the position of the previous letter, so each letter must come later
            // in "xyzw" than the one before. "xz" passes with positions 0 and 2; "zx" fails
            // because 0 + 1 <= 3, and "xx" because 1 <= 1.
            size_t last = 0;
            for (char c : mask) {
                const size_t at = order.find(c);
                if (at + 1 <= last)
                    return Fail("Schreibmaske " + mask);
                last = at + 1;
            }
        }
        d.mask = mask;
        int n = 0;
        if (reg == "a0") {
            d.address = true;
            d.base = "A0";
            return true;
        }
        // The position goes into a temporary first, because Assemble still has to read it back to
        // add the pixel-centre offset, and a result register cannot be read.
        if (reg == "opos") {
            d.base = "OPOS";
            m_PositionWritten = true;
            return true;
        }
        if (reg == "od0") return d.base = "result.color.primary", true;
        if (reg == "od1") return d.base = "result.color.secondary", true;
        // Fog and point size are single values that ARB takes from x, so the mask is forced to x
        // whatever the shader wrote. The comma expressions fill in the fields and then return
        // true.
        if (reg == "ofog") return d.base = "result.fogcoord", d.mask = "x", true;
        if (reg == "opts") return d.base = "result.pointsize", d.mask = "x", true;
        if (reg.size() >= 3 && reg.compare(0, 2, "ot") == 0 && ParseInt(reg.substr(2), n) && n >= 0 && n < 8)
            return d.base = "result.texcoord[" + std::to_string(n) + "]", true;
        if (reg.size() >= 2 && reg[0] == 'r' && ParseInt(reg.substr(1), n) && n >= 0 && n < kTemps) {
            d.base = "R" + std::to_string(n);
            d.temp = true;
            d.tempIndex = n;
            // Noting the register here, and in ParseSource, is what makes Assemble declare it.
            m_Temps.insert(n);
            return true;
        }
        return Fail("Zielregister " + reg);
    }

    bool ParseSource(std::string text, Source& s)
    {
        if (!text.empty() && text[0] == '-') {
            s.negate = true;
            text = Trim(text.substr(1));
        }
        std::string reg = text, swizzle;
        // The search for the swizzle's dot starts at the closing bracket, since "c[a0.x + 3].y"
        // has an earlier dot inside the index.
        const size_t close = text.find(']');
        const size_t dot = text.find('.', close == std::string::npos ? 0 : close);
        if (dot != std::string::npos) {
            reg = Trim(text.substr(0, dot));
            swizzle = text.substr(dot + 1);
            if (!ValidComponents(swizzle, 4))
                return Fail("Swizzle " + swizzle);
        }
        if (swizzle.empty())
            swizzle = "xyzw";
        // A short swizzle repeats its last letter: "xy" becomes "xyyy". A single letter is left
        // for the next step, which copies it four times.
        while (swizzle.size() > 1 && swizzle.size() < 4)
            swizzle += swizzle.back();
        if (swizzle.size() == 1)
            swizzle = std::string(4, swizzle[0]);
        s.swizzle = swizzle;

        int n = 0;
        if (reg.size() >= 2 && reg[0] == 'r' && ParseInt(reg.substr(1), n) && n >= 0 && n < kTemps) {
            s.base = "R" + std::to_string(n);
            m_Temps.insert(n);
            return true;
        }
        if (reg.size() >= 2 && reg[0] == 'v' && ParseInt(reg.substr(1), n) && n >= 0 && n < kInputs) {
            m_Inputs.insert(n);
            s.base = "V" + std::to_string(n);
            return true;
        }
        if (reg.size() >= 2 && reg[0] == 'c') {
            s.isConstant = true;
            std::string inner = reg.substr(1);
            if (inner.front() == '[') {
                if (inner.back() != ']')
                    return Fail("Konstante " + reg);
                inner = Trim(inner.substr(1, inner.size() - 2));
                std::string compact;
                for (char c : inner)
                    if (!std::isspace(static_cast<unsigned char>(c)))
                        compact += c;
                // Removes the address register and reads what is left as the offset. "a0.x+16"
                // leaves "+16" and "16+a0.x" leaves "16+", both giving 16; "a0.x-3" gives -3, and
                // a bare "a0.x" gives 0.
                const size_t at = compact.find("a0.x");
                if (at != std::string::npos) {
                    std::string rest = compact.substr(0, at) + compact.substr(at + 4);
                    // "+n", "n+" or nothing around a0.x
                    int offset = 0;
                    if (!rest.empty()) {
                        if (rest.back() == '+')
                            rest.pop_back();
                        if (!rest.empty() && rest.front() == '+')
                            rest.erase(0, 1);
                        if (!ParseInt(rest, offset))
                            return Fail("Konstante " + reg);
                    }
                    // ARB vertex programs allow only -64 to 63 as the offset to an address
                    // register.
                    if (offset < -64 || offset > 63)
                        return Fail("Versatz " + std::to_string(offset) + " zu gross");
                    s.relative = true;
                    s.relativeOffset = offset;
                    s.base = "c[A0.x + " + std::to_string(offset) + "]";
                    m_UsesAddress = true;
                    return true;
                }
                if (!ParseInt(compact, n))
                    return Fail("Konstante " + reg);
            } else if (!ParseInt(inner, n)) {
                return Fail("Konstante " + reg);
            }
            if (n < 0 || n >= kConstants)
                return Fail("Konstante c" + std::to_string(n) + " ausserhalb c0..c95");
            s.index = n;
            // A constant counts as defined only once its def line has been read, so def has to
            // come before the instructions that use it. Other constants read the env array.
            s.base = m_Defined.count(n) ? "D" + std::to_string(n) : "c[" + std::to_string(n) + "]";
            return true;
        }
        return Fail("Quellregister " + reg);
    }

    // Turns a def line into a named literal parameter, D followed by the index, which ParseSource
    // then uses in place of the env constant.
    bool Def(const std::vector<std::string>& ops)
    {
        if (ops.size() != 5)
            return Fail("def braucht ein Register und vier Werte");
        int n = 0;
        if (ops[0].size() < 2 || ops[0][0] != 'c' || !ParseInt(ops[0].substr(1), n) || n < 0 || n >= kConstants)
            return Fail("def " + ops[0]);
        std::string values;
        for (int i = 1; i < 5; ++i) {
            char* end = nullptr;
            const float f = std::strtof(ops[size_t(i)].c_str(), &end);
            if (end == ops[size_t(i)].c_str() || *end != '\0')
                return Fail("def Wert " + ops[size_t(i)]);
            char buf[48];
            // Nine significant digits are enough to get the same float back: 0.1 is written as
            // 0.100000001.
            std::snprintf(buf, sizeof buf, "%.9g", double(f));
            values += (i > 1 ? ", " : "") + std::string(buf);
        }
        m_Defined.insert(n);
        m_Params += "PARAM D" + std::to_string(n) + " = {" + values + "};\n";
        return true;
    }

    void Emit(const std::string& text) { m_Body += text + ";\n"; }

    bool Instruction(const std::string& line)
    {
        const size_t space = line.find_first_of(" \t");
        const std::string op = line.substr(0, space);
        const std::vector<std::string> ops =
            space == std::string::npos ? std::vector<std::string>() : SplitOperands(line.substr(space + 1));
        if (op == "def")
            return Def(ops);
        if (op == "nop")
            return true;

        // A negative sources value marks a matrix macro and gives its number of rows, so -3 stands
        // for three dot products. scalar selects Source::Scalar, which reads one lane, over
        // Source::Text.
        struct Info {
            const char* name;
            const char* arb;
            int sources;
            bool scalar;
        };
        static const Info table[] = {
            {"mov", "MOV", 1, false}, {"add", "ADD", 2, false}, {"sub", "SUB", 2, false},  {"mul", "MUL", 2, false},
            {"mad", "MAD", 3, false}, {"dp3", "DP3", 2, false}, {"dp4", "DP4", 2, false},  {"rcp", "RCP", 1, true},
            {"rsq", "RSQ", 1, true},  {"min", "MIN", 2, false}, {"max", "MAX", 2, false},  {"slt", "SLT", 2, false},
            {"sge", "SGE", 2, false}, {"exp", "EX2", 1, true},  {"expp", "EXP", 1, true},  {"log", "LG2", 1, true},
            {"logp", "LOG", 1, true}, {"lit", "LIT", 1, false}, {"dst", "DST", 2, false},  {"frc", "FRC", 1, false},
            {"m4x4", "DP4", -4, false}, {"m4x3", "DP4", -3, false}, {"m3x4", "DP3", -4, false},
            {"m3x3", "DP3", -3, false}, {"m3x2", "DP3", -2, false},
        };
        const Info* info = nullptr;
        for (const Info& i : table)
            if (op == i.name)
                info = &i;
        if (!info)
            return Fail("unbekannter Befehl " + op);
        // Destination plus sources: four operands for mad, two for mov. A macro always has three:
        // destination, vector and the first matrix row.
        const size_t expected = info->sources < 0 ? 3 : size_t(info->sources) + 1;
        if (ops.size() != expected)
            return Fail(op + " braucht " + std::to_string(expected) + " Operanden");
        Dest d;
        if (!ParseDest(ops[0], d))
            return false;
        std::vector<Source> src(ops.size() - 1);
        for (size_t i = 1; i < ops.size(); ++i)
            if (!ParseSource(ops[i], src[i - 1]))
                return false;

        // ARL loads a single value, and since the target is a0.x it has to be the source's first
        // lane, not the fourth that Scalar picks. The code cuts the two characters of Scalar's
        // suffix and appends the first swizzle letter, so "mov a0.x, c4" gives "ARL A0.x, c[4].x".
        if (d.address) {
            if (op != "mov" || (d.mask != "" && d.mask != "x"))
                return Fail("a0.x wird nur mit mov gesetzt");
            Emit("ARL A0.x, " + src[0].Scalar().substr(0, src[0].Scalar().size() - 2) + "." + src[0].swizzle.substr(0, 1));
            m_UsesAddress = true;
            return true;
        }

        if (info->sources < 0) {
            // Matrix macros: one dot product per row into the masked lanes.
            if (src[1].negate || !src[1].isConstant)
                return Fail(op + " erwartet eine Konstante als Matrix");
            const int rows = -info->sources;
            const std::string lanes = "xyzw";
            // When the destination is also the vector, writing its x lane would spoil the input of
            // the next row. The rows are then collected in MT and copied at the end.
            const bool alias = d.temp && src[0].base == d.base;
            const std::string target = alias ? "MT" : d.base;
            if (alias)
                m_UsesScratch = true;
            std::string written;
            for (int k = 0; k < rows; ++k) {
                const char lane = lanes[size_t(k)];
                // A masked-out lane skips its row but not the row's number: with mask "yw", y
                // still uses row 1 and w row 3.
                if (!d.mask.empty() && d.mask.find(lane) == std::string::npos)
                    continue;
                Emit(std::string(info->arb) + " " + target + "." + lane + ", " + src[0].Text() + ", " +
                     src[1].Row(k).Text());
                written += lane;
            }
            // Copies only the lanes that were computed, so the others keep their values: "m4x3 r0,
            // r0, c4" ends with "MOV R0.xyz, MT".
            if (alias && !written.empty())
                Emit("MOV " + d.With(written) + ", MT");
            return true;
        }

        // The ordinary case is one statement for each instruction: "mad r0.xyz, r1, c2, -r3.x"
        // becomes "MAD R0.xyz, R1, c[2], -R3.x".
        std::string text = std::string(info->arb) + " " + d.With(d.mask);
        for (const Source& s : src)
            text += ", " + (info->scalar ? s.Scalar() : s.Text());
        Emit(text);
        return true;
    }

    std::string Assemble() const
    {
        std::string p = "!!ARBvp1.0\n";
        // Relative addressing works only on a parameter array, so the env registers are bound as
        // one array c, with the offset register as its last element.
        p += "PARAM c[" + std::to_string(kConstants + 1) + "] = { program.env[0.." + std::to_string(kConstants) + "] };\n";
        p += m_Params;
        if (m_UsesAddress)
            p += "ADDRESS A0;\n";
        p += "TEMP OPOS;\n";
        if (m_UsesScratch)
            p += "TEMP MT;\n";
        for (int t : m_Temps)
            p += "TEMP R" + std::to_string(t) + ";\n";
        std::string swizzles;
        for (int v : m_Inputs) {
            auto it = m_InputTypes.find(uint32_t(v));
            const std::string attrib = "vertex.attrib[" + std::to_string(v) + "]";
            // A colour input needs its lanes reordered, so it becomes a temporary filled by a MOV.
            // Other inputs are plain names for their attribute and cost no instruction.
            if (it != m_InputTypes.end() && it->second == D3DVSDT_D3DCOLOR) {
                p += "TEMP V" + std::to_string(v) + ";\n";
                swizzles += "MOV V" + std::to_string(v) + ", " + attrib + ".zyxw;\n";
            } else {
                p += "ATTRIB V" + std::to_string(v) + " = " + attrib + ";\n";
            }
        }
        // The reordering has to stand after the declarations and before the shader's own
        // statements, which already read the V registers.
        p += swizzles;
        p += m_Body;
        // Direct3D's pixel centres, as the fixed-function path does with its projection.
        p += "MAD result.position.xy, OPOS.w, c[" + std::to_string(VS11_OFFSET_REGISTER) + "], OPOS;\n";
        // Only x and y are shifted, by the offset times w, so that the later division by w leaves
        // a constant shift. With x = 1, w = 2 and offset 0.01, x becomes 1.02, which divides to
        // 0.51 and not 0.5.
        p += "MOV result.position.zw, OPOS;\n";
        p += "END\n";
        return p;
    }

    const std::map<uint32_t, uint32_t>& m_InputTypes;
    int m_Line = 0;
    std::string m_Error;
    std::string m_Params;
    std::string m_Body;
    // Sets, because a register may occur many times but must be declared once.
    std::set<int> m_Temps;
    std::set<int> m_Inputs;
    std::set<int> m_Defined;
    bool m_UsesAddress = false;
    bool m_UsesScratch = false;
    bool m_PositionWritten = false;
};

}  // namespace

bool TranslateVs11(const std::string& source, const std::map<uint32_t, uint32_t>& inputTypes, std::string& program,
                   std::string& error)
{
    program.clear();
    error.clear();
    return Translator(inputTypes).Run(source, program, error);
}
