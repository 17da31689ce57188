/*
 * Turns a module's source text into the bytes of a module file, and packs a list of assembled
 * modules into one database. Assembler::Run walks the source once: Statement declares names and
 * appends code words, so a variable, constant or equ has to stand above its use, while jumps to
 * labels are noted in m_Fixups and patched after the last line. The collected tables then go
 * through Writer, which lays out the chunks one after another. An error stops the run and comes
 * back as false with a message. An Assembler is not reset between runs, so it serves a single
 * source.
 */
#include "KIAssembler.h"

#include "ai/KILimits.h"
#include "ai/KIModuleObject.h"
#include "ai/KINativeTable.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>

namespace {
class Writer {
public:
    // Little-endian whatever the byte order of the host: 0x11223344 goes out as 44 33 22 11.
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // The byte count goes first and no terminator follows, so a reader depends on the count.
    void Text(const std::string& text)
    {
        U32(static_cast<uint32_t>(text.size()));
        data.insert(data.end(), text.begin(), text.end());
    }
    // The tag fills exactly eight bytes: VARMAP is padded with two zeros, CODEDATA has no room for
    // a terminator. The payload size follows, so an empty payload still takes twelve bytes.
    void Chunk(const char* tag, const std::vector<uint8_t>& payload)
    {
        char name[8] = {};
        for (int i = 0; i < 8 && tag[i]; ++i)
            name[i] = tag[i];
        data.insert(data.end(), name, name + 8);
        U32(static_cast<uint32_t>(payload.size()));
        data.insert(data.end(), payload.begin(), payload.end());
    }
    std::vector<uint8_t> data;
};

// The elements of one (kind, table) pair. count is both the number handed out so far and the index
// the next declaration starts at.
struct Slot {
    uint32_t kind;
    uint32_t table;
    int32_t count = 0;
};

// Base 0 lets the prefix choose the radix: 0x1F is 31, 010 is 8 and 10 is ten. The whole text has
// to be used up, so 12ab fails, and value is left untouched on failure.
bool ParseNumber(const std::string& text, int64_t& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (*end != '\0')
        return false;
    value = v;
    return true;
}

// A line of blanks or comment gives an empty list. A carriage return counts as space, so sources
// with Windows line ends read the same.
std::vector<std::string> Tokens(const std::string& line)
{
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
        } else if (line[i] == ';') {
            break;
        } else if (line[i] == '"') {
            // Blanks and semicolons inside quotes are part of the text; without a closing quote
            // the token runs to the end of the line. The opening quote is kept as a mark, which
            // the text statement strips again.
            const size_t close = line.find('"', i + 1);
            const size_t end = close == std::string::npos ? line.size() : close;
            tokens.push_back("\"" + line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            size_t j = i;
            while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j])) && line[j] != ';')
                ++j;
            tokens.push_back(line.substr(i, j - i));
            i = j;
        }
    }
    return tokens;
}

class Assembler {
public:
    bool Run(const std::string& source, const std::string& sourceName, KIAssembledModule& out, std::string& error);

private:
    // Returns false so that a caller can report and leave in one statement.
    bool Fail(const std::string& what)
    {
        m_Error = std::to_string(m_Line) + ": " + what;
        return false;
    }
    bool Declare(uint32_t kind, uint32_t table, const std::string& name, int32_t count);
    bool Reference(const std::string& text, uint32_t& ref);
    bool Statement(const std::vector<std::string>& tokens);
    uint32_t ConstantSlot(int32_t value);

    int m_Line = 0;
    std::string m_Error;
    // Maps a name to the packed reference of its first element; Reference adds the element index
    // to it.
    std::map<std::string, uint32_t> m_Names;
    // The same pairs in order of declaration, which is the order the VARMAP chunk is written in.
    std::vector<std::pair<std::string, uint32_t>> m_VarMap;
    std::map<std::pair<uint32_t, uint32_t>, Slot> m_Slots;
    // Reference and initial value of the constant slots, both those named by const and those made
    // by ConstantSlot.
    std::vector<std::pair<uint32_t, int32_t>> m_Constants;
    std::map<std::string, int64_t> m_Equ;
    // Maps a label to the index of the code word that follows it.
    std::map<std::string, int32_t> m_Labels;
    // Jumps waiting for their labels: word index, label, source line.
    struct Fixup {
        size_t word;
        std::string label;
        int line;
    };
    std::vector<Fixup> m_Fixups;
    std::vector<uint32_t> m_Code;
    // Index of the first code word of each instruction statement. As every instruction emits
    // exactly one word, entry n holds n.
    std::vector<int32_t> m_LineStarts;
    KIAssembledModule* m_Out = nullptr;
    bool m_HasModule = false;
};

// Hands out the next count elements of the slot and binds the name to the first one. After "var a
// 3" and "var b", a starts at element 0, b at element 3, and the slot holds 4. Variables and equ
// names are checked together here, so a variable can't take a name an equ already has.
bool Assembler::Declare(uint32_t kind, uint32_t table, const std::string& name, int32_t count)
{
    if (name.empty() || name.size() > KI_VARMAP_NAME_MAX || m_Names.count(name) || m_Equ.count(name))
        return Fail("bad or repeated name " + name);
    if (count < 1)
        return Fail("bad element count");
    Slot& slot = m_Slots[{kind, table}];
    slot.kind = kind;
    slot.table = table;
    // The element index has the low 16 bits of a reference; one more would run into the bits for
    // kind and table.
    if (slot.count + count > 0x10000)
        return Fail("slot full");
    const uint32_t ref = KIMakeRef(kind, table, static_cast<uint32_t>(slot.count));
    slot.count += count;
    m_Names[name] = ref;
    m_VarMap.emplace_back(name, ref);
    return true;
}

// Stores an unnamed constant in the same slot the const statement uses, so both share one run of
// indexes. Each call takes a new element, even for a value stored before. No entry goes to
// m_VarMap, so the disassembler shows it relative to the nearest named constant below, or as a raw
// reference.
uint32_t Assembler::ConstantSlot(int32_t value)
{
    Slot& slot = m_Slots[{0, 1}];
    slot.kind = 0;
    slot.table = 1;
    const uint32_t ref = KIMakeRef(0, 1, static_cast<uint32_t>(slot.count));
    slot.count += 1;
    m_Constants.emplace_back(ref, value);
    return ref;
}

bool Assembler::Reference(const std::string& text, uint32_t& ref)
{
    // The digits after @ are hexadecimal without a prefix, as RefName in the disassembler prints
    // them. The limit is the 28 bits an operand has in a code word.
    if (text.size() > 1 && text[0] == '@') {
        int64_t raw = 0;
        if (!ParseNumber("0x" + text.substr(1), raw) || raw < 0 || raw > 0x0FFFFFFF)
            return Fail("bad raw reference " + text);
        ref = static_cast<uint32_t>(raw);
        return true;
    }
    std::string name = text;
    int64_t element = 0;
    const size_t open = text.find('[');
    if (open != std::string::npos) {
        // The text between the brackets goes through ParseNumber, so a[] fails and a[0x10] means
        // element 16.
        if (text.back() != ']' || !ParseNumber(text.substr(open + 1, text.size() - open - 2), element) || element < 0)
            return Fail("bad element " + text);
        name = text.substr(0, open);
    }
    auto it = m_Names.find(name);
    if (it == m_Names.end())
        return Fail("unknown variable " + name);
    ref = it->second + static_cast<uint32_t>(element);
    return true;
}

bool Assembler::Statement(const std::vector<std::string>& t)
{
    const std::string& op = t[0];
    // Missing arguments read as an empty string, which ParseNumber rejects, so the statements
    // needn't check the token count first. The string is static because a reference to it is
    // returned.
    auto arg = [&](size_t i) -> const std::string& {
        static const std::string none;
        return i < t.size() ? t[i] : none;
    };
    // An equ name is tried before a literal. Statements that call ParseNumber directly, such as
    // module, params and word, accept literals only.
    auto number = [&](const std::string& text, int64_t& v) {
        if (auto it = m_Equ.find(text); it != m_Equ.end()) {
            v = it->second;
            return true;
        }
        return ParseNumber(text, v);
    };
    if (op == "module") {
        int64_t id = 0;
        if (!ParseNumber(arg(1), id) || id < 0 || id > 99999999 || arg(2).empty())
            return Fail("module <id> <name>");
        m_Out->id = static_cast<int32_t>(id);
        m_Out->name = arg(2);
        m_HasModule = true;
        return true;
    }
    if (op == "text") {
        // Drops the quote mark left by Tokens. Without quotes just the first word is taken.
        m_Out->text = arg(1).empty() ? std::string() : arg(1).substr(arg(1)[0] == '"' ? 1 : 0);
        return true;
    }
    if (op == "params") {
        int64_t n = 0;
        if (!ParseNumber(arg(1), n) || n < 0 || n > 100)
            return Fail("params <n> [codes]");
        m_Out->parameterCount = static_cast<int32_t>(n);
        for (size_t i = 2; i < t.size(); ++i) {
            int64_t code = 0;
            if (!ParseNumber(t[i], code))
                return Fail("bad parameter code");
            m_Out->parameterCodes.push_back(static_cast<int32_t>(code));
        }
        return true;
    }
    if (op == "var" || op == "array" || op == "ref") {
        int64_t count = 1;
        if (t.size() > 2 && !ParseNumber(arg(2), count))
            return Fail("bad count");
        const uint32_t kind = op == "var" ? 0 : op == "ref" ? 1 : 2;
        return Declare(kind, 0, arg(1), static_cast<int32_t>(count));
    }
    if (op == "const") {
        int64_t value = 0;
        if (!number(arg(2), value))
            return Fail("const <name> <value>");
        if (!Declare(0, 1, arg(1), 1))
            return false;
        // Declare has to come first, since it creates the reference looked up here.
        m_Constants.emplace_back(m_Names[arg(1)], static_cast<int32_t>(value));
        return true;
    }
    if (op == "equ") {
        int64_t value = 0;
        if (arg(1).empty() || !ParseNumber(arg(2), value))
            return Fail("equ <name> <value>");
        m_Equ[arg(1)] = value;
        return true;
    }
    // From here on the statement is an instruction, so its start is noted before the word is
    // emitted.
    m_LineStarts.push_back(static_cast<int32_t>(m_Code.size()));
    auto emit = [&](uint32_t opcode, uint32_t operand) { m_Code.push_back(KIMakeWord(opcode, operand)); };
    auto target = [&](uint32_t opcode) {
        const std::string& label = arg(1);
        int64_t index = 0;
        // An @ target is a finished word index and needs no fixup; this is the form the
        // disassembler prints.
        if (label.size() > 1 && label[0] == '@') {
            if (!ParseNumber(label.substr(1), index) || index < 0 || index > 0x0FFFFFFF)
                return Fail("bad jump target " + label);
            emit(opcode, static_cast<uint32_t>(index));
            return true;
        }
        if (label.empty())
            return Fail("jump without target");
        // The index is taken before emit, so it is that of the jump itself. The operand stays 0
        // until Run knows the labels, which allows forward jumps.
        m_Fixups.push_back({m_Code.size(), label, m_Line});
        emit(opcode, 0);
        return true;
    };
    if (op == "push" || op == "pop" || op == "popd") {
        const uint32_t opcode = op == "push" ? KIOP_PUSH_VAR : op == "pop" ? KIOP_POP_VAR : KIOP_POP_DIRECT;
        uint32_t ref = KI_NO_TARGET;
        // Only pop and popd accept "-", which leaves KI_NO_TARGET as the operand.
        if (!(op != "push" && arg(1) == "-") && !Reference(arg(1), ref))
            return false;
        emit(opcode, ref);
        return true;
    }
    if (op == "pushc") {
        int64_t value = 0;
        uint32_t ref = 0;
        if (m_Names.count(arg(1)) && Reference(arg(1), ref)) {
            // A named variable's reference itself.
            emit(KIOP_PUSH_CONST, ref);
            return true;
        }
        // Signed and unsigned 32-bit spellings are both allowed: -1 and 0xFFFFFFFF store the same
        // bits.
        if (!number(arg(1), value) || value < INT32_MIN || value > UINT32_MAX)
            return Fail("pushc <value>");
        // An operand has 28 bits. 0x0FFFFFFF still fits the instruction, while 0x10000000 or -1
        // goes to a constant slot and is pushed as a variable.
        if (value >= 0 && value <= 0x0FFFFFFF) {
            emit(KIOP_PUSH_CONST, static_cast<uint32_t>(value));
        } else {
            emit(KIOP_PUSH_VAR, ConstantSlot(static_cast<int32_t>(static_cast<uint32_t>(value))));
        }
        return true;
    }
    if (op == "syscall") {
        int64_t n = FindSystemCallNumber(arg(1));
        // A system call name wins over an equ of the same name; the equ or number is tried when
        // the lookup gives a negative result.
        if (n < 0 && (!number(arg(1), n) || n < 0 || n > 0x0FFFFFFF))
            return Fail("unknown system call " + arg(1));
        emit(KIOP_SYSCALL, static_cast<uint32_t>(n));
        return true;
    }
    if (op == "call" || op == "start") {
        int64_t id = 0;
        if (!number(arg(1), id) || id < 0 || id > 0x0FFFFFFF)
            return Fail(op + " <module id>");
        emit(op == "call" ? KIOP_CALL_MODULE : KIOP_START_MODULE, static_cast<uint32_t>(id));
        return true;
    }
    if (op == "jmp")
        return target(KIOP_JUMP);
    if (op == "jz")
        return target(KIOP_JUMP_ZERO);
    if (op == "jnz")
        return target(KIOP_JUMP_NOT_ZERO);
    if (op == "word") {
        int64_t value = 0;
        if (!ParseNumber(arg(1), value) || value < 0 || value > UINT32_MAX)
            return Fail("word <value>");
        m_Code.push_back(static_cast<uint32_t>(value));
        return true;
    }
    // No word was emitted, so the start noted above is taken back.
    m_LineStarts.pop_back();
    return Fail("unknown statement " + op);
}

bool Assembler::Run(const std::string& source, const std::string& sourceName, KIAssembledModule& out,
                    std::string& error)
{
    m_Out = &out;
    std::istringstream in(source);
    std::string line;
    while (std::getline(in, line)) {
        ++m_Line;
        std::vector<std::string> tokens = Tokens(line);
        // Several labels may stand before a statement, or alone on a line. They get the index of
        // the next word to be emitted, which at the end of the source is one past the last word.
        while (!tokens.empty() && tokens[0].size() > 1 && tokens[0].back() == ':') {
            const std::string label = tokens[0].substr(0, tokens[0].size() - 1);
            if (m_Labels.count(label)) {
                error = std::to_string(m_Line) + ": repeated label " + label;
                return false;
            }
            m_Labels[label] = static_cast<int32_t>(m_Code.size());
            tokens.erase(tokens.begin());
        }
        if (!tokens.empty() && !Statement(tokens)) {
            error = m_Error;
            return false;
        }
    }
    if (!m_HasModule) {
        error = "no module statement";
        return false;
    }
    // Labels are complete only now. The error names the line of the jump, not the last line read.
    for (const Fixup& fixup : m_Fixups) {
        auto it = m_Labels.find(fixup.label);
        if (it == m_Labels.end()) {
            error = std::to_string(fixup.line) + ": unknown label " + fixup.label;
            return false;
        }
        // Keeps the opcode in the top four bits and replaces the zero operand with the word index.
        m_Code[fixup.word] = (m_Code[fixup.word] & 0xF0000000u) | static_cast<uint32_t>(it->second);
    }
    // Without explicit codes each parameter gets code 0, so "params 2" gives the signature "name(
    // 0 0 ) 0".
    if (out.parameterCodes.empty())
        out.parameterCodes.assign(static_cast<size_t>(out.parameterCount), 0);
    std::string signature = out.name + "( ";
    for (int32_t code : out.parameterCodes)
        signature += std::to_string(code) + " ";
    signature += ") " + std::to_string(out.trailingCode);

    Writer file;
    file.Chunk("KIMODULE", {});
    Writer header;
    header.U32(1);
    file.Chunk("HEADER", header.data);
    Writer variables;
    variables.U32(static_cast<uint32_t>(m_Slots.size()));
    // One record a slot: the reference of element 0 and the total count over its declarations. The
    // map keeps the records sorted by kind, then table.
    for (const auto& [key, slot] : m_Slots) {
        variables.U32(KIMakeRef(slot.kind, slot.table, 0));
        variables.U32(static_cast<uint32_t>(slot.count));
    }
    file.Chunk("VARIABLE", variables.data);
    Writer constants;
    constants.U32(static_cast<uint32_t>(m_Constants.size()));
    for (const auto& [ref, value] : m_Constants) {
        constants.U32(ref);
        constants.U32(static_cast<uint32_t>(value));
    }
    file.Chunk("CONSTDAT", constants.data);
    Writer code;
    for (uint32_t word : m_Code)
        code.U32(word);
    file.Chunk("CODEDATA", code.data);
    Writer varMap;
    varMap.U32(static_cast<uint32_t>(m_VarMap.size()));
    for (const auto& [name, ref] : m_VarMap) {
        varMap.Text(name);
        varMap.U32(ref);
    }
    file.Chunk("VARMAP", varMap.data);
    Writer debugger;
    const std::string path = "ki\\" + sourceName;
    if (path.size() > KI_DEBUGGER_TEXT_MAX || signature.size() > KI_DEBUGGER_TEXT_MAX) {
        error = "source name or signature too long";
        return false;
    }
    debugger.Text(path);
    debugger.U32(static_cast<uint32_t>(out.parameterCount));
    debugger.Text(signature);
    debugger.U32(static_cast<uint32_t>(m_LineStarts.size()));
    for (int32_t start : m_LineStarts)
        debugger.U32(static_cast<uint32_t>(start));
    file.Chunk("DEBUGGER", debugger.data);
    // Set last, so file stays empty after a failed run, though id, name or text may already be
    // filled in.
    out.file = std::move(file.data);
    return true;
}
} // namespace

bool AssembleModule(const std::string& source, const std::string& sourceName, KIAssembledModule& out,
                    std::string& error)
{
    out = KIAssembledModule{};
    Assembler assembler;
    return assembler.Run(source, sourceName, out, error);
}

// Unlike the module file this has no chunks: the fields follow one another, so their order and the
// counts before the lists are the whole format. The header, names and texts are cut to 99 bytes,
// shorter ones are written as they are.
std::vector<uint8_t> WriteModuleDatabase(const std::vector<KIAssembledModule>& modules, const std::string& header)
{
    Writer db;
    db.data.insert(db.data.end(), {'M', 'O', 'D', 'B'});
    db.U32(1);
    db.Text(header.substr(0, 99));
    db.U32(static_cast<uint32_t>(modules.size()));
    for (const KIAssembledModule& module : modules) {
        db.Text(module.name.substr(0, 99));
        db.Text(module.text.substr(0, 99));
        db.U32(static_cast<uint32_t>(module.parameterCodes.size()));
        for (int32_t code : module.parameterCodes)
            db.U32(static_cast<uint32_t>(code));
        db.U32(static_cast<uint32_t>(module.trailingCode));
        db.U32(static_cast<uint32_t>(module.id));
    }
    return db.data;
}
