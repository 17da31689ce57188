#pragma once
// The members a saved object and each of its behaviours must hold. An element that lacks one
// loads with the construction value in its place, so a damaged object would come back whole to
// the eye and wrong in play. What a loaded object writes again is what its element must have
// held: the names are learnt once a behaviour class from the load's own objects, and a name an
// element lacks is confirmed against what that object itself writes (some members are written
// only in some states).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CHandle;
class CTextArchive;

class CSavedObjectMembers {
public:
    // Loading, inside the object's element, once the object has loaded: false, with a log line
    // naming each member the element lacks.
    bool Check(CTextArchive& archive, CHandle& handle);

private:
    // Names in the order they are written, with their hashes: an element of the same build holds
    // them in that order, so a check walks its children once.
    struct Names {
        std::vector<std::string> names;
        std::vector<uint32_t> hashes;
        void Add(const char* name, uint32_t hash);
        bool Has(const std::string& name) const;
    };
    // "" the object's own members, "PROPIDnn" each behaviour's.
    using Written = std::map<std::string, Names>;
    static Written WrittenBy(CHandle& handle);
    Written m_Learnt;
};
