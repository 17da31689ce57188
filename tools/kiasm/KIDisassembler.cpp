/*
 * Turns the code words of a loaded module back into assembler statements, one line a word.
 * DisassembleModule splits a word into opcode and operand, and RefName finds names for variable
 * operands in the module's map. Declarations are not printed, so a listing alone lacks the
 * variables its names refer to.
 */
#include "KIAssembler.h"

#include "ai/KIModuleObject.h"
#include "ai/KINativeTable.h"

#include <cstdio>
#include <map>

namespace {
// The name a reference has in the module's variable map: the variable itself, or an element of
// the variable declared just below it.
std::string RefName(const CKIModuleObject& module, uint32_t ref)
{
    const KIVarMapEntry* best = nullptr;
    for (const KIVarMapEntry& entry : module.GetVarMap()) {
        // The upper half holds kind and table and has to match; the lower half is the element and
        // may not lie above the one sought.
        if ((entry.ref & 0xFFFF0000u) != (ref & 0xFFFF0000u) || (entry.ref & 0xFFFF) > (ref & 0xFFFF))
            continue;
        // The closest start below wins. With a at 0 and b at 3, element 4 comes out as b[1]. The
        // map has no sizes, so an unnamed element above b is shown as part of b as well.
        if (!best || (entry.ref & 0xFFFF) > (best->ref & 0xFFFF))
            best = &entry;
    }
    char text[16];
    if (!best) {
        // The raw form is hexadecimal, which Assembler::Reference reads back.
        std::snprintf(text, sizeof text, "@%X", ref);
        return text;
    }
    if (best->ref == ref)
        return best->name;
    return best->name + "[" + std::to_string(ref - best->ref) + "]";
}
} // namespace

std::vector<std::string> DisassembleModule(const CKIModuleObject& module)
{
    std::vector<std::string> lines;
    for (uint32_t word : module.GetCode().Words()) {
        const uint32_t opcode = word >> 28;
        const uint32_t operand = word & KI_OPERAND_MASK;
        std::string line;
        switch (opcode) {
        case KIOP_PUSH_VAR: line = "push " + RefName(module, operand); break;
        // KI_NO_TARGET is tested before the name lookup, which would otherwise print it as a
        // variable.
        case KIOP_POP_VAR: line = "pop " + (operand == KI_NO_TARGET ? std::string("-") : RefName(module, operand)); break;
        case KIOP_PUSH_CONST: line = "pushc " + std::to_string(operand); break;
        case KIOP_POP_DIRECT: line = "popd " + (operand == KI_NO_TARGET ? std::string("-") : RefName(module, operand)); break;
        case KIOP_SYSCALL: {
            const std::string_view name = SystemCallName(operand);
            line = "syscall " + (name.empty() ? std::to_string(operand) : std::string(name));
            break;
        }
        case KIOP_CALL_MODULE: line = "call " + std::to_string(operand); break;
        case KIOP_START_MODULE: line = "start " + std::to_string(operand); break;
        case KIOP_JUMP: line = "jmp @" + std::to_string(operand); break;
        case KIOP_JUMP_ZERO: line = "jz @" + std::to_string(operand); break;
        case KIOP_JUMP_NOT_ZERO: line = "jnz @" + std::to_string(operand); break;
        // The whole word is printed, opcode included, so the word statement reproduces it exactly.
        default: line = "word " + std::to_string(word); break;
        }
        lines.push_back(line);
    }
    return lines;
}
