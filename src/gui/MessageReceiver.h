#pragma once
// A listener of widgets: controls report their actions and ask for their state through it.
#include <cstdint>

class CMessageReceiver {
public:
    // -1: not handled; any other value is the answer.
    virtual int OnMessage(int32_t* block)
    {
        (void)block;
        return -1;
    }
    virtual ~CMessageReceiver() = default;
};
