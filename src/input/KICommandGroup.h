#pragma once
// The console group "KI" below "Game": starts computer players' modules, pauses the AI and
// lists templates, engines and running modules.
#include "input/CommandGroup.h"

#include <vector>

class CKIControl;

class CKICommandGroup : public CCommandGroup {
public:
    CKICommandGroup(const std::string& name, CKIControl* control);

    // "1,2,3" as {3, 1, 2, 3}: the count, then the numbers; "" as {0}.
    static std::vector<int32_t> ParseModuleParams(const std::string& text);

protected:
    std::string Execute(int32_t commandId) override;

private:
    std::string ListRunningModules(int32_t player) const;

    CKIControl* m_Control;
};
