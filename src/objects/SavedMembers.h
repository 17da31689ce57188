#pragma once
// The members a savegame element must hold for the game to come back whole. The archive skips
// what is missing and keeps construction values, which for the top of a game means an empty
// world that loads "successfully": the roots check their members first and fail the load,
// naming each member that is missing or not of its form.
#include <cstddef>
#include <span>

class CTextArchive;

enum class SavedForm {
    Int,         // a decimal that fits 32 bits (bools too)
    Count,       // such a decimal, never negative
    Float,       // a finite decimal number
    Text,        // a bare value of any text (may be empty)
    Element,     // nested members (may be empty), never a bare value
};

struct SavedMember {
    const char* name;
    SavedForm form;
};

// Loading only: each member of the table under the archive's current element, in its form.
// False, with a log line of owner and member per fault and the load marked failed, otherwise.
bool CheckSavedMembers(CTextArchive& archive, const char* owner, std::span<const SavedMember> members);

// Loading only: whether the archive's current element holds any member of the table. Members a
// later build added together are required only of a savegame that holds any of them: one of an
// earlier build holds none and loads with what the level sets up.
bool HoldsAnySavedMember(CTextArchive& archive, std::span<const SavedMember> members);
