#pragma once
// Where the markup formatter takes the live values of its tags: the running game, the current
// level and the key bindings. The application fills it in; without one (tools, tests, the
// menus before a game) every game tag inserts nothing.
#include <cstdint>
#include <string>

struct CTextFormat;

enum class MarkupTag : int32_t {
    ELITEUNIT, RESOURCES, REQUIREMENTS, UPGRADETARGETS, HEADHUNTERREWARD, FORMATION,
    SELLWOOD, SELLORE, SELLSTONE, BUYWOOD, BUYORE, BUYSTONE, PLAYERNAME, BODYCOUNTER, VARIABLE,
    GUIDCOUNTER, COUNTDOWN, CURLEVELNAME, CURLEVELSIZE, CURLEVELPLAYERS, CURLEVELINFOS, KEYID,
    PLAYERNAMEPLID1, PLAYERNAMEPLID2, WOODPERCENTAGE, STONEPERCENTAGE, OREPERCENTAGE, PECH,
};

class CTextValueSource {
public:
    virtual ~CTextValueSource() = default;
    // True while a game runs: the game tags act only then.
    virtual bool IsGameRunning() const = 0;
    // The text a tag inserts; `args` is what follows the tag name up to the closing bracket.
    // False: nothing is inserted.
    virtual bool ExpandTag(MarkupTag tag, const std::string& args, const CTextFormat& format,
                           std::u16string& insert) = 0;
    // 0 no such task, 1 value set, 2 value clear.
    virtual int GetTaskStatus(int taskId) = 0;
};
