#pragma once
// Queries that the match rules and an object's services send to the walking behaviour; the
// answers the callers rely on:
//   PMSG_PTTOPT_GETGROUPID   the object's unit group id; negative without a group
//   PMSG_PTTOPT_GETGROUPTYPE the kind of the object's unit group (1..3 formations); -1 without one
//   PMSG_PTTOPT_GETCANMOVE   1 for a unit that others give way to in a collision
#include "objects/MessageIds.h"
