#pragma once
// Info messages for the local player's objects when they are hit (the object's attack report).
#include "objects/HID.h"

class CHandle;

void ReportAttack(CHandle& handle, HID attacker);
