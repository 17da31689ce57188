#pragma once
// Message ids of the behaviours and of the object itself: message number * 256 + the property
// id of the receiver (127: the object itself). Every id is declared once, in its family's list
// (objects/MessageIdList.h), with its trace name and its parameter count.
#include "objects/MessageIdList.h"

#include <cstdint>

#define KORVANTH_DECLARE_MESSAGE(name, id, words, traced) inline constexpr int32_t name = id;
KORVANTH_ALL_MESSAGES(KORVANTH_DECLARE_MESSAGE)
#undef KORVANTH_DECLARE_MESSAGE

// Property index of a message id (its low byte) and its message number.
constexpr int32_t MsgPropertyIndex(int32_t id) { return id & 0xFF; }
constexpr int32_t MsgNumber(int32_t id) { return id >> 8; }

// Message ids whose data is a record in memory (a collision pair, a trajectory, a walk-order
// record). No address ever travels in a message word: such data goes by typed calls, and a block
// with one of these ids that comes from outside (AI, scripts, console, network, savegames) is
// refused.
bool IsAddressCarryingMessage(int32_t id);

// The least parameter words the receiver of a listed id reads; -1 for an id whose count varies
// or that is not listed.
int32_t GetMsgParamCount(int32_t id);

// Whether a message that comes from outside may be delivered: no address-carrying id, and at
// least the parameter words its list names.
bool IsOutsideMessageAccepted(int32_t id, int32_t count);

// Debug name of a message id, or the id as "0x%08x" when the trace prints it as a number.
const char* GetMsgName(int32_t id, char (&buffer)[16]);
