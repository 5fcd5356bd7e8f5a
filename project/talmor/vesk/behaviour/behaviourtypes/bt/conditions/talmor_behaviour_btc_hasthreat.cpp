/*
 * Reports a threat whenever the project brain has current threat knowledge, and reads no
 * parameters to do so. The test goes through the virtual GetProjectBrain, so a derived class can
 * supply another brain; the result is used unchecked and must not be null.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/conditions/talmor_behaviour_btc_hasthreat.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"

TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTC_HAS_THREAT, Talmor_Behaviour_BTC_HasThreat)

Talmor_Behaviour_BTC_HasThreat::Talmor_Behaviour_BTC_HasThreat(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTC_HasThreat(TALMOR_BT_TYPE_BTC_HAS_THREAT, pxBrain), m_pxProjectBrain(pxBrain)
{
}

bool Talmor_Behaviour_BTC_HasThreat::DoTest(s32)
{
    // Without a knowledge system nothing is known, so nothing threatens.
    return GetProjectBrain()->GetCurrentThreatKnowledge() != nullptr;
}

bool Talmor_Behaviour_BTC_HasThreat::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    // The base reads its block only after the version word has been accepted, matching the order
    // in which it is written.
    return Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_Behaviour_BTC_HasThreat") &&
           Vesk_Behaviour_BTC_HasThreat::ReadFromChunkStream(xStream);
}

void Talmor_Behaviour_BTC_HasThreat::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTC_HasThreat::WriteToChunkStream(xStream);
}
