#pragma once
// HID: the 32-bit name of a game object. Bits 0-10 generation, 11-15 handle list, 16-31 slot.
// Objects refer to each other only by HID; a HID stays valid until its object is deleted or
// moves to another list. 0 and -1 name no object.
#include <cstdint>

using HID = int32_t;
using GUID = int32_t;

inline constexpr HID HID_NONE = 0;
inline constexpr HID HID_INVALID = -1;

inline constexpr int32_t HID_GENERATION_BITS = 11;
inline constexpr int32_t HID_GENERATION_MASK = 0x7FF;
inline constexpr int32_t HID_LIST_SHIFT = 11;
inline constexpr int32_t HID_LIST_MASK = 0x1F;
inline constexpr int32_t HID_SLOT_SHIFT = 16;

// Handle lists: 0..7 the players, then neutral objects, trees and resources.
inline constexpr int32_t HANDLE_LIST_PLAYER_COUNT = 8;
inline constexpr int32_t HANDLE_LIST_NEUTRAL = 8;
inline constexpr int32_t HANDLE_LIST_TREES = 9;
inline constexpr int32_t HANDLE_LIST_RESOURCES = 10;
inline constexpr int32_t HANDLE_LIST_COUNT = 11;

constexpr HID MakeHID(int32_t slot, int32_t list, int32_t generation)
{
    return static_cast<HID>((static_cast<uint32_t>(slot) << HID_SLOT_SHIFT) |
                            (static_cast<uint32_t>(list & HID_LIST_MASK) << HID_LIST_SHIFT) |
                            static_cast<uint32_t>(generation & HID_GENERATION_MASK));
}
constexpr int32_t HIDGeneration(HID hid) { return hid & HID_GENERATION_MASK; }
constexpr int32_t HIDList(HID hid) { return (hid >> HID_LIST_SHIFT) & HID_LIST_MASK; }
constexpr int32_t HIDSlot(HID hid) { return static_cast<int32_t>(static_cast<uint32_t>(hid) >> HID_SLOT_SHIFT); }
constexpr bool IsNoHID(HID hid) { return hid == HID_NONE || hid == HID_INVALID; }
