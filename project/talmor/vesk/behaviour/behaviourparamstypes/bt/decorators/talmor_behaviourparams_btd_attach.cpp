/*
 * Streams the Attach decorator's parent and marker behind a version word and the decorator base
 * block, and registers the class under its node type. Both start as blackboard values, one holding
 * a default object and the other a default hash, which gives them their types before a read.
 */
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/decorators/talmor_behaviourparams_btd_attach.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTD_ATTACH, Talmor_BehaviourParams_BTD_Attach)

Talmor_BehaviourParams_BTD_Attach::Talmor_BehaviourParams_BTD_Attach(u32, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTD_Base(TALMOR_BT_TYPE_BTD_ATTACH, uBehaviourType),
      m_xParent(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type(Kelto_Any_Object())),
      m_xMarker(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type(Kelto_Any_HashID()))
{
}

bool Talmor_BehaviourParams_BTD_Attach::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTD_ATTACH || Vesk_BehaviourParams_BTD_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_BehaviourParams_BTD_Attach::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    // The version has to be taken first, as it stands ahead of the base block; if it is refused,
    // the || skips the base read.
    if (!Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_BehaviourParams_BTD_Attach") ||
        !Vesk_BehaviourParams_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    return m_xParent.ReadFromChunkStream(xStream) && m_xMarker.ReadFromChunkStream(xStream);
}

void Talmor_BehaviourParams_BTD_Attach::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTD_Base::WriteToChunkStream(xStream);
    // Parent before marker, as in the read.
    m_xParent.WriteToChunkStream(xStream);
    m_xMarker.WriteToChunkStream(xStream);
}
