#pragma once
// The AI module assembler: a text source of ours in, a module file (chunks KIMODULE, HEADER,
// VARIABLE, CONSTDAT, CODEDATA, VARMAP, DEBUGGER) and a database record out.
//
// Source, one statement a line, ";" starts a comment:
//   module <id> <name>          the module id (the file is %08d.mod) and its name
//   text "<description>"        the database text
//   params <n> [codes ...]      parameter count and the signature's parameter codes
//   var <name> [count]          plain variables (kind 0, table 0)
//   array <name> [count]        script arrays (kind 2, table 0)
//   ref <name> [count]          reference variables (kind 1, table 0)
//   const <name> <value>        a named constant in the constant table (kind 0, table 1)
//   equ <name> <value>          an assembler constant for pushc
//   <label>:                    a jump target
// Instructions:
//   push <var>          KIOP_PUSH_VAR        pop <var>|-     KIOP_POP_VAR
//   pushc <value>       KIOP_PUSH_CONST (values outside 0..0x0FFFFFFF become constant slots)
//   popd <var>|-        KIOP_POP_DIRECT      syscall <name>|<number>|<equ name>
//   call <module id>    KIOP_CALL_MODULE     start <module id>  KIOP_START_MODULE
//   jmp|jz|jnz <label>|@<word index>         word <value>  a raw code word
// Variables may be written <name>[<element>]; @<hex> gives a raw packed reference.
#include <cstdint>
#include <string>
#include <vector>

struct KIAssembledModule {
    int32_t id = 0;
    std::string name;
    std::string text;
    std::vector<int32_t> parameterCodes;
    int32_t parameterCount = 0;
    int32_t trailingCode = 0;
    std::vector<uint8_t> file;
};

// False with the first error in error ("<line>: <what>").
bool AssembleModule(const std::string& source, const std::string& sourceName, KIAssembledModule& out,
                    std::string& error);
// The database "MODB" file of the given modules.
std::vector<uint8_t> WriteModuleDatabase(const std::vector<KIAssembledModule>& modules, const std::string& header);

// One instruction a line, in the assembler's own syntax: variables by their VARMAP names,
// system calls by name where one stands for the number, jumps as @<word index>.
class CKIModuleObject;
std::vector<std::string> DisassembleModule(const CKIModuleObject& module);
