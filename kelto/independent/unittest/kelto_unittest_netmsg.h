#ifndef KELTO_UNITTEST_NETMSG_H
#define KELTO_UNITTEST_NETMSG_H

// The descriptions of the replicated-field built-in tests, for other checks
// of the same structs: the exact one is 296 bytes, the approximated one 80.

#include "kelto/independent/core/kelto_types.h"

class Kelto_NetMsg;

Kelto_NetMsg* Kelto_UnitTest_NetMsg_RegisterExactDescription(u16 usMsgID, u16 usEntityClassification);
Kelto_NetMsg* Kelto_UnitTest_NetMsg_RegisterApproxDescription(u16 usMsgID, u16 usEntityClassification);

#endif
