#pragma once
// A named group of console commands with sub-groups, navigated with "cd".
//
// TODO(input): the commands themselves, their parameters and answers.
#include <string>
#include <vector>

class CCommandGroup {
public:
    explicit CCommandGroup(const std::string& name);
    virtual ~CCommandGroup() = default;
    // Registers a sub-group under its lower-cased name; the caller keeps ownership.
    void AddSubGroup(CCommandGroup* group);
    CCommandGroup* FindSubGroup(const std::string& name) const;
    const std::string& GetName() const { return m_Name; }

private:
    std::string m_Name;
    std::vector<CCommandGroup*> m_SubGroups;
};
