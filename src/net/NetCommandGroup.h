#pragma once
// The console group "NET": the network engine's session set-up within reach of the console.
#include "input/CommandGroup.h"

class CNetComEngine;

class CNetCommandGroup : public CCommandGroup {
public:
    CNetCommandGroup(const std::string& name, CNetComEngine* engine);

protected:
    std::string Execute(int32_t commandId) override;

private:
    CNetComEngine* m_Engine;
};
