/*
 * Registers, identifies and streams the Set Fidget Override block. A new block holds -1 until a
 * load replaces it. Loading and saving both go through version, base block and override in that
 * order.
 */
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_setfidgetoverride.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_SET_FIDGET_OVERRIDE, Talmor_BehaviourParams_BTA_SetFidgetOverride)

Talmor_BehaviourParams_BTA_SetFidgetOverride::Talmor_BehaviourParams_BTA_SetFidgetOverride(u32, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTA_Base(TALMOR_BT_TYPE_BTA_SET_FIDGET_OVERRIDE, uBehaviourType), m_iFidgetOverride(-1)
{
}

bool Talmor_BehaviourParams_BTA_SetFidgetOverride::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTA_SET_FIDGET_OVERRIDE || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_BehaviourParams_BTA_SetFidgetOverride::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<1> xReader(xStream);
    // The version has to leave the stream before the base block, since it was written first; ||
    // stops at the first read that fails.
    if (!Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_BehaviourParams_BTA_SetFidgetOverride") ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // Depends on the version xReader took above, so it cannot move ahead of that check.
    xReader.ReadS32IfVersion(1, m_iFidgetOverride);
    return true;
}

void Talmor_BehaviourParams_BTA_SetFidgetOverride::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    // -1 is written like any other value, so "none" survives a save and load.
    xStream << m_iFidgetOverride;
}
