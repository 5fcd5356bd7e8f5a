#ifndef KELTO_UNITTEST_NETMSG_H
#define KELTO_UNITTEST_NETMSG_H

// The descriptions of the replicated-field built-in tests, for other checks
// of the same structs: the exact one is 296 bytes, the approximated one 80.

#include "kelto/independent/core/kelto_types.h"

class Kelto_NetMsg;

static const u32 uKELTO_UNITTEST_NETMSG_EXACT_DATA_SIZE = 296;

Kelto_NetMsg* Kelto_UnitTest_NetMsg_RegisterExactDescription(u16 usMsgID, u16 usEntityClassification);
Kelto_NetMsg* Kelto_UnitTest_NetMsg_RegisterApproxDescription(u16 usMsgID, u16 usEntityClassification);

// A test broadcast from another machine: the test generator's two state words,
// then an exact test struct packed field by field. Reports when the struct
// differs from the one drawn here from the same state; false then.
bool Kelto_UnitTest_NetMsg_CheckReceivedTestData(const u8* pucData, u32 uNumBytes);
// The same comparison without a report, for callers that limit their own.
bool Kelto_UnitTest_NetMsg_MatchesReceivedTestData(const u8* pucData, u32 uNumBytes);
// The exact test struct the generator draws from the two state words, as bytes.
void Kelto_UnitTest_NetMsg_DrawExactData(u32 uFirst, u32 uSecond, u8* pucOut);
// Builds such a payload from the two state words; its byte count, 0 when it does not fit.
u32 Kelto_UnitTest_NetMsg_BuildTestData(u32 uFirst, u32 uSecond, u8* pucOut, u32 uCapacity);

#endif
