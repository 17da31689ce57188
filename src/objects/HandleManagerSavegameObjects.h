#pragma once
// The members a saved object and each of its behaviours must hold. An element that lacks one
// loads with the construction value in its place, so a damaged object would come back whole to
// the eye and wrong in play. What a loaded object writes again is what its element must have
// held: the names are learnt once a behaviour class from the load's own objects, and a name an
// element lacks is confirmed against what that object itself writes (some members are written
// only in some states).
#include <map>
#include <set>
#include <string>

class CHandle;
class CTextArchive;

class CSavedObjectMembers {
public:
    // Loading, inside the object's element, once the object has loaded: false, with a log line
    // naming each member the element lacks.
    bool Check(CTextArchive& archive, CHandle& handle);

private:
    // "" the object's own members, "PROPIDnn" each behaviour's.
    using Written = std::map<std::string, std::set<std::string>>;
    static Written WrittenBy(CHandle& handle);
    Written m_Learnt;
};
