#pragma once
// The multiplayer level lists under "data/levels/multiplayer".
//
// TODO(world): reading "levels%04d.ini" and the lookups by type, path and name.
class CLevelLists {
public:
    CLevelLists() = default;
};
