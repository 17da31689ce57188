#include "objects/HandleManagerSavegameObjects.h"

#include "core/Logger.h"
#include "core/MemFile.h"
#include "core/TextArchive.h"
#include "objects/Handle.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace {
constexpr const char* kOwnMembers = "";
constexpr const char* kBehaviourPrefix = "PROPID";

std::set<std::string> ChildNames(const CTextArchiveNode& node)
{
    std::set<std::string> names;
    ArchivePosition pos = node.GetFirstChildPosition();
    while (pos)
        names.insert(CTextArchiveNode::GetNextChild(pos)->GetName());
    return names;
}

const CTextArchiveNode* Child(const CTextArchiveNode* node, const std::string& name)
{
    return node ? node->FindChild(name.c_str(), CTextArchiveNode::HashName(name.c_str())) : nullptr;
}
} // namespace

CSavedObjectMembers::Written CSavedObjectMembers::WrittenBy(CHandle& handle)
{
    Written written;
    CMemFile file;
    {
        CTextArchive out;
        out.Attach(&file, false);
        out.MemberObject("h", handle, 0);
    }
    std::string text(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
    CMemFile again(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
    CTextArchive in;
    if (!in.Attach(&again, true))
        return written;
    const CTextArchiveNode* element = Child(in.GetRoot(), "h");
    if (!element)
        return written;
    std::set<std::string>& own = written[kOwnMembers];
    ArchivePosition pos = element->GetFirstChildPosition();
    while (pos) {
        const CTextArchiveNode* child = CTextArchiveNode::GetNextChild(pos);
        const std::string name = child->GetName();
        if (name.rfind(kBehaviourPrefix, 0) == 0)
            written[name] = ChildNames(*child);
        else
            own.insert(name);
    }
    return written;
}

bool CSavedObjectMembers::Check(CTextArchive& archive, CHandle& handle)
{
    const CTextArchiveNode* element = archive.GetCurrent();
    if (!archive.IsLoading() || !element)
        return true;
    // The object's own members and its behaviours'.
    std::vector<std::string> kinds = {kOwnMembers};
    ArchivePosition pos = element->GetFirstChildPosition();
    while (pos) {
        const std::string name = CTextArchiveNode::GetNextChild(pos)->GetName();
        if (name.rfind(kBehaviourPrefix, 0) == 0)
            kinds.push_back(name);
    }
    if (std::any_of(kinds.begin(), kinds.end(), [this](const std::string& kind) { return !m_Learnt.count(kind); }))
        for (auto& [name, members] : WrittenBy(handle))
            m_Learnt.try_emplace(name, std::move(members));
    std::vector<std::pair<std::string, std::string>> lacking;
    for (const std::string& kind : kinds) {
        auto it = m_Learnt.find(kind);
        const CTextArchiveNode* node = kind.empty() ? element : Child(element, kind);
        if (it == m_Learnt.end() || !node)
            continue;
        for (const std::string& member : it->second)
            if (!Child(node, member))
                lacking.emplace_back(kind, member);
    }
    if (lacking.empty())
        return true;
    // One line an owner, naming all it lacks: an empty element lacks every member.
    const Written own = WrittenBy(handle);
    std::map<std::string, std::vector<std::string>> missing;
    for (const auto& [kind, member] : lacking) {
        auto it = own.find(kind);
        if (it != own.end() && it->second.count(member))
            missing[kind].push_back(member);
    }
    for (const auto& [kind, members] : missing) {
        std::string names;
        for (const std::string& member : members)
            names += (names.empty() ? "\"" : ", \"") + member + "\"";
        Logger().Warning("CHandle 0x%08X%s%s: %s %s %s.\n", static_cast<unsigned>(handle.GetHID()),
                         kind.empty() ? "" : " ", kind.c_str(),
                         members.size() == 1 ? "gespeichertes Element" : "gespeicherte Elemente", names.c_str(),
                         members.size() == 1 ? "fehlt" : "fehlen");
    }
    return missing.empty();
}
