/*
 * Turns the owner's health into a percentage and holds it against thresholds kept in the node.
 * HandleParams copies those thresholds from the parameters and the chunk methods save and restore
 * them, so DoTest and GetDebugText work from the members alone. A change to the parameters is
 * therefore seen only after they are handed over again.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_healthcheck.h"

#include <cstdio>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_healthcheck.h"
#include "project/vesk/core/vesk_brain.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTC_HEALTH_CHECK, Vesk_Behaviour_BTC_HealthCheck, Vesk_BehaviourParams_BTC_HealthCheck)

bool Vesk_Behaviour_BTC_HealthCheck::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_HEALTH_CHECK || Vesk_Behaviour_BTC_Base::IsBaseOrDerivativeOf(uType);
}

void Vesk_Behaviour_BTC_HealthCheck::HandleParams(const Vesk_BehaviourParams* pxParams)
{
    Vesk_Behaviour_BTC_Base::HandleParams(pxParams);
    // Null or foreign parameters leave the earlier thresholds in place, including those restored
    // from a chunk.
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTC_HEALTH_CHECK))
        return;
    const Vesk_BehaviourParams_BTC_HealthCheck* pxHealth = static_cast<const Vesk_BehaviourParams_BTC_HealthCheck*>(pxParams);
    m_iComparison = pxHealth->m_iComparison;
    m_fPercent = pxHealth->m_fPercent;
    m_fUpperPercent = pxHealth->m_fUpperPercent;
}

bool Vesk_Behaviour_BTC_HealthCheck::DoTest(s32)
{
    // The owner is looked up afresh at each test, so no pointer to it is held between tests.
    Kelto_ServerEntity_PhysicalObject* pxOwner =
        Kelto_ServerEntity_PhysicalObject::FindByGUID(GetBrain() ? GetBrain()->GetOwnerGUID() : KELTO_GUID_UNREGISTERED);
    if (!pxOwner)
        return false;
    const f32 fMax = pxOwner->GetMaxHealth();
    // Keeps the division below away from a zero or negative maximum.
    if (fMax <= 0.0f)
        return false;
    // Health 30 of a maximum 120 gives 25, on the same 0 to 100 scale as the thresholds.
    const f32 fPercent = pxOwner->GetHealth() / fMax * 100.0f;
    switch (m_iComparison)
    {
    case VESK_RANGE_LOWER_THAN:
        return fPercent < m_fPercent;
    case VESK_RANGE_BETWEEN:
        // Both ends are excluded: between 25 and 50, a value of exactly 25 fails and 30 passes.
        // The order matters too, as a lower bound above the upper one lets nothing through.
        return m_fPercent < fPercent && fPercent < m_fUpperPercent;
    case VESK_RANGE_HIGHER_THAN:
        return fPercent > m_fPercent;
    default:
        return false;
    }
}

bool Vesk_Behaviour_BTC_HealthCheck::GetDebugText(Kelto_String& rsText)
{
    char acLine[96];
    switch (m_iComparison)
    {
    case VESK_RANGE_LOWER_THAN:
        std::snprintf(acLine, sizeof(acLine), " (< %0.2f)", m_fPercent);
        break;
    case VESK_RANGE_BETWEEN:
        std::snprintf(acLine, sizeof(acLine), " (%0.2f <-> %0.2f)", m_fPercent, m_fUpperPercent);
        break;
    case VESK_RANGE_HIGHER_THAN:
        std::snprintf(acLine, sizeof(acLine), " (> %0.2f)", m_fPercent);
        break;
    default:
        // Leaves before rsText is touched, so a node with no comparison adds no text.
        return false;
    }
    Vesk_Behaviour_BTC_Base::GetDebugText(rsText);
    rsText += acLine;
    return true;
}

bool Vesk_Behaviour_BTC_HealthCheck::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTC_HealthCheck", uVersion) ||
        !Vesk_Behaviour_BTC_Base::ReadFromChunkStream(xStream))
        return false;
    // These follow the base block in the order they are written; changing one side alone would put
    // values into the wrong members.
    xStream >> m_iComparison >> m_fPercent >> m_fUpperPercent;
    return true;
}

void Vesk_Behaviour_BTC_HealthCheck::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTC_Base::WriteToChunkStream(xStream);
    xStream << m_iComparison << m_fPercent << m_fUpperPercent;
}
