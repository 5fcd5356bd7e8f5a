/*
 * Streams the Use Guard Zone parameters, whose single value is a meta value in version 1 and a
 * bare GUID before that. Loading turns the older form into the newer, so saving needs just one
 * layout.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_useguardzone.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

bool Vesk_BehaviourParams_BTA_UseGuardZone::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_USE_GUARD_ZONE || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTA_UseGuardZone::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTA_UseGuardZone", uVersion) ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    if (uVersion == 1)
        return m_xGuardZone.ReadFromChunkStream(xStream);
    // Only the GUID is stored here, so the classification 57 is supplied to build an object, which
    // then becomes a constant meta value.
    u32 uGuid = 0;
    xStream >> uGuid;
    m_xGuardZone =
        Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Any_Object(uGuid, uGUARD_ZONE_CLASSIFICATION)));
    return true;
}

void Vesk_BehaviourParams_BTA_UseGuardZone::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    m_xGuardZone.WriteToChunkStream(xStream);
}
