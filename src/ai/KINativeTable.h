#pragma once
// The native-call table: for every system-call number that runs a native, the message the native
// sends, the block's slot count and the native's stack effect. The numbers are part of the
// compiled module format; the table is also what the assembler names system calls by.
#include <cstdint>
#include <string_view>

enum class KINativeKind : uint8_t {
    Plain,         // pushes slot 0 when it pushes
    PushSlot1,     // pushes slot 1 instead of slot 0
    ArrayPart,     // passes count elements of a script array after its other arguments
    ArrayAll,      // one block per array element; 1 when every answer is not 0
    ArrayAny,      // one block per array element; 1 when any answer is not 0
    ArrayAllPairs, // the two-block array test
    FillsArray,    // stores the answers in a script array
    Distance,
    Sleep,
    GetOwnPlayer,
    ArrayRemoveAt,
    ArrayInsertAt,
};

struct KINativeEntry {
    uint32_t first;
    uint32_t last;
    int32_t message;
    // Slots after {id, n}; for ArrayPart the slots besides the elements.
    int32_t slots;
    int32_t pops;
    int32_t pushes;
    // Script variables written after the call through popped references.
    int32_t variables;
    KINativeKind kind;
};

// The entry of a system-call number, or null.
const KINativeEntry* FindNative(uint32_t number);
// Every entry, by ascending number.
const KINativeEntry* NativeTable(size_t& count);

// Names of system calls for the assembler and disassembler: the operators and the natives'
// messages. A name stands for the lowest number that carries it.
struct KISystemCallName {
    uint32_t number;
    std::string_view name;
};
// The number of a name, or -1.
int64_t FindSystemCallNumber(std::string_view name);
// The name that stands for exactly this number (empty when none does).
std::string_view SystemCallName(uint32_t number);
// The name of a native's message id (empty when none).
std::string_view MessageName(int32_t message);
