/*
 * Finds the members that a loaded object's element lacks by saving the object again into memory
 * and comparing names. Check gathers the element and its behaviour children, and WrittenBy
 * supplies the names to expect, sorted by owner. Those names are kept in m_Learnt across calls, so
 * objects of known kinds cost only a walk over their children. A name not found leads to a second
 * WrittenBy for that very object, and only names it confirms are logged and make Check fail.
 */
#include "objects/HandleManagerSavegameObjects.h"

#include "core/Logger.h"
#include "core/MemFile.h"
#include "core/TextArchive.h"
#include "objects/Handle.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace {
constexpr const char* kOwnMembers = "";
constexpr const char kBehaviourPrefix[] = "PROPID";
// Members of objects and behaviours that later builds added: savegames of the builds before
// lack them and load with their defaults.
constexpr const char* kLaterObjectMembers[] = {"m_Acceleration", "m_Run", "m_Retry", "m_Checkpos", "m_isBusy", "m_FallDown", "m_IsOnWall", "m_FinalTargetHID", "m_RegPatternID", "m_FinalTarget", "m_FindToTarget",
                                               "m_PestPropTime", "m_PestTimers", "m_PestEvents"};

// Compares whole names, so a longer name that merely starts like one in the list does not count. A
// null name gives false.
bool IsLaterObjectMember(const char* name)
{
    return name && std::any_of(std::begin(kLaterObjectMembers), std::end(kLaterObjectMembers),
                               [name](const char* later) { return std::strcmp(name, later) == 0; });
}

bool IsBehaviour(const CTextArchiveNode& node)
{
    // The length leaves out the terminating zero: 6 characters are compared, so "PROPID12"
    // matches. With the zero included, only "PROPID" itself would.
    const char* name = node.GetNameRaw();
    return name && std::strncmp(name, kBehaviourPrefix, sizeof kBehaviourPrefix - 1) == 0;
}

// Passes a null node on as null, so the result of GetRoot needs no test of its own.
const CTextArchiveNode* Child(const CTextArchiveNode* node, const std::string& name)
{
    return node ? node->FindChild(name.c_str(), CTextArchiveNode::HashName(name.c_str())) : nullptr;
}

// The child named (name, hash) at or after next, else anywhere among node's children.
const CTextArchiveNode* ChildFrom(const CTextArchiveNode& node, const CTextArchiveNode* next, const char* name,
                                  uint32_t hash)
{
    for (const CTextArchiveNode* child = next; child; child = child->GetNextSibling())
        if (child->IsNamed(name, hash))
            return child;
    // Reached when the name is not among the later siblings, which lets an element with another
    // member order pass too.
    return node.FindChild(name, hash);
}
} // namespace

void CSavedObjectMembers::Names::Add(const char* name, uint32_t hash)
{
    // A null name is stored as empty text, since a std::string must not be built from null. Both
    // vectors grow together because Check reads them with one index.
    names.emplace_back(name ? name : "");
    hashes.push_back(hash);
}

bool CSavedObjectMembers::Names::Has(const std::string& name) const
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

CSavedObjectMembers::Written CSavedObjectMembers::WrittenBy(CHandle& handle)
{
    Written written;
    CMemFile file;
    {
        // The inner block ends this archive before the file's data is read, so nothing it writes
        // on closing can be left out.
        CTextArchive out;
        out.Attach(&file, false);
        out.MemberObject("h", handle, 0);
    }
    const std::string text(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
    CMemFile again(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
    CTextArchive in;
    // On failure the map stays empty. Check then learns nothing from it and confirms no name, so a
    // failed rewrite never counts against the object.
    if (!in.Attach(&again, true))
        return written;
    const CTextArchiveNode* element = Child(in.GetRoot(), "h");
    if (!element)
        return written;
    // The reference stays valid while behaviours are added below, as a std::map does not move its
    // entries.
    Names& own = written[kOwnMembers];
    ArchivePosition pos = element->GetFirstChildPosition();
    while (pos) {
        const CTextArchiveNode* child = CTextArchiveNode::GetNextChild(pos);
        if (!IsBehaviour(*child)) {
            // Names left out here are never learnt, so Check never demands them.
            if (!IsLaterObjectMember(child->GetNameRaw()))
                own.Add(child->GetNameRaw(), child->GetNameHash());
            continue;
        }
        // Creates the entry even for a behaviour without members, so that its kind counts as
        // learnt.
        Names& members = written[child->GetName()];
        ArchivePosition member = child->GetFirstChildPosition();
        while (member) {
            const CTextArchiveNode* node = CTextArchiveNode::GetNextChild(member);
            if (!IsLaterObjectMember(node->GetNameRaw()))
                members.Add(node->GetNameRaw(), node->GetNameHash());
        }
    }
    return written;
}

bool CSavedObjectMembers::Check(CTextArchive& archive, CHandle& handle)
{
    // Needs the object's element to be the current one still. When saving, or without an element,
    // there is nothing to check and the result is true.
    const CTextArchiveNode* element = archive.IsLoading() ? archive.GetCurrent() : nullptr;
    if (!element)
        return true;
    // The object's own members and its behaviours'.
    std::vector<std::pair<std::string, const CTextArchiveNode*>> kinds = {{kOwnMembers, element}};
    ArchivePosition pos = element->GetFirstChildPosition();
    while (pos) {
        const CTextArchiveNode* child = CTextArchiveNode::GetNextChild(pos);
        if (IsBehaviour(*child))
            kinds.emplace_back(child->GetName(), child);
    }
    // One unknown kind is enough to write the object again. try_emplace leaves kinds already known
    // as they are, so the first object of a kind sets its list.
    if (std::any_of(kinds.begin(), kinds.end(), [this](const auto& kind) { return !m_Learnt.count(kind.first); }))
        for (auto& [name, members] : WrittenBy(handle))
            m_Learnt.try_emplace(name, std::move(members));
    std::vector<std::pair<std::string, std::string>> lacking;
    for (const auto& [kind, node] : kinds) {
        auto it = m_Learnt.find(kind);
        // A kind this object did not write itself has no list to compare with and is passed over.
        if (it == m_Learnt.end())
            continue;
        const Names& learnt = it->second;
        const CTextArchiveNode* next = node->GetFirstChildPosition();
        for (size_t i = 0; i < learnt.names.size(); ++i) {
            // The search goes on behind the last hit. With A, B, C learnt and A, C saved, A moves
            // next to C, B is not found and leaves next there, and C is found at once.
            const CTextArchiveNode* found = ChildFrom(*node, next, learnt.names[i].c_str(), learnt.hashes[i]);
            if (found)
                next = found->GetNextSibling();
            else
                lacking.emplace_back(kind, learnt.names[i]);
        }
    }
    if (lacking.empty())
        return true;
    // One line an owner, naming all it lacks: an empty element lacks every member.
    const Written own = WrittenBy(handle);
    std::map<std::string, std::vector<std::string>> missing;
    // Drops names learnt from another object that this one does not write in its present state.
    for (const auto& [kind, member] : lacking) {
        auto it = own.find(kind);
        if (it != own.end() && it->second.Has(member))
            missing[kind].push_back(member);
    }
    for (const auto& [kind, members] : missing) {
        std::string names;
        for (const std::string& member : members)
            names += (names.empty() ? "\"" : ", \"") + member + "\"";
        // An object with HID 255 is logged as 0x000000FF. The behaviour name follows only if there
        // is one, and the German wording changes between one name and several.
        Logger().Warning("CHandle 0x%08X%s%s: %s %s %s.\n", static_cast<unsigned>(handle.GetHID()),
                         kind.empty() ? "" : " ", kind.c_str(),
                         members.size() == 1 ? "gespeichertes Element" : "gespeicherte Elemente", names.c_str(),
                         members.size() == 1 ? "fehlt" : "fehlen");
    }
    // Also true when names were lacking but none of them was confirmed.
    return missing.empty();
}
