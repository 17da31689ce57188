#pragma once
// Reading the message-id lists and the sources for the one rule of message ids: every id has
// one name, declared in its family's list, and no source declares an id of its own.
#include <string>
#include <vector>

// One entry X(name, id, words, traced) of a family list, with the macro it stands in.
struct MessageListEntry {
    std::string family;
    std::string name;
    int id = 0;
    int words = -1;
    int line = 0;
};
std::vector<MessageListEntry> ParseMessageList(const std::string& text);

// Faults of a list: an id with two names, a name listed twice, an id in a family whose
// property byte is not the family's. One line each; empty when the list is sound.
std::vector<std::string> MessageListFaults(const std::vector<MessageListEntry>& entries);

// A constant declared in a source that is a message id: named like one (PMSG_..., MSG_...,
// kMsg...) or sent as one (the first argument of a CMessageBlock).
struct LocalMessageId {
    int line = 0;
    std::string name;
};
std::vector<LocalMessageId> FindLocalMessageIds(const std::string& strippedText);
