#pragma once
// The random-map choices of "data/gifcon/randommaptypes.ini": map scripts, landscapes,
// times of day, game types and nations.
//
// TODO(world): reading the five lists and the text and name lookups of the set-up menus.
class CRandomMapTypes {
public:
    CRandomMapTypes() = default;
};
