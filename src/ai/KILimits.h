#pragma once
// Limits of the AI scripting, the same on every machine of a lockstep game. Modules are outside
// input: a module that hits one of these is stopped with a log line and the game goes on. The
// values are far above what a sensible script needs, and far below what would hurt a frame.
#include <cstdint>
#include <utility>

// Status bits of a module instance ("m_lStatus").
inline constexpr uint32_t KIST_RUNNING = 0x1;
inline constexpr uint32_t KIST_ENDED = 0x4;
inline constexpr uint32_t KIST_WAIT_CHILD = 0x10;

// Child modules called inside one another (KIOP_CALL_MODULE).
inline constexpr int32_t KI_CHILD_DEPTH_MAX = 32;
// Handles of one engine: KIOP_START_MODULE beyond this is refused and stops the caller.
inline constexpr int32_t KI_HANDLES_MAX = 256;
// Values on one module's stack.
inline constexpr int32_t KI_STACK_MAX = 4096;
// Work of one engine in one game step: one per instruction, one per element that an operator
// walks or appends. Steps per tick of the time slices stay far below; loops inside operators
// (lists filled n times, searches over a list) are what this bounds.
inline constexpr int32_t KI_STEPS_PER_TICK_MAX = 200000;
// Run calls of one synchronous run to the end (level start); the module is stopped beyond.
inline constexpr int32_t KI_RUN_TO_END_MAX = 1000000;
// Elements of one engine list, global row or script array grown by the operators.
inline constexpr int32_t KI_LIST_MAX = 65536;

// Packed variable references: index bits 0-15, table bits 16-23, kind bits 24-27.
inline constexpr uint32_t KI_REF_REFERENCE = 0x01000000;
inline constexpr uint32_t KI_REF_ARRAY = 0x02000000;
inline constexpr int32_t KI_TABLES = 10;
inline constexpr int32_t KI_KINDS = 16;
inline constexpr int32_t KI_SLOTS = KI_KINDS * KI_TABLES;
inline uint32_t KIRefIndex(uint32_t ref) { return ref & 0xFFFF; }
inline uint32_t KIRefTable(uint32_t ref) { return (ref >> 16) & 0xFF; }
inline uint32_t KIRefKind(uint32_t ref) { return (ref >> 24) & 0xF; }
inline uint32_t KIMakeRef(uint32_t kind, uint32_t table, uint32_t index)
{
    return ((kind & 0xF) << 24) | ((table & 0xFF) << 16) | (index & 0xFFFF);
}

// An ordered hash map read back from a savegame holds each bucket's keys in the reverse of the
// saved order (every key read goes to the front of its bucket). Reinserting them in that order
// reverses each bucket once more: the loaded map then iterates, and so runs and saves, exactly
// as the saved one did.
template <class M> void KIRestoreSavedOrder(M& map)
{
    M rebuilt(map.bucket_count());
    for (auto& entry : map)
        rebuilt.try_emplace(entry.first, std::move(entry.second));
    map = std::move(rebuilt);
}
