/*
 * Gives the Can Hear condition its default values and moves them to and from the tree's chunk
 * stream. The listener and the sound source start as blackboard values, the maximum age and the
 * sound type as constants, and a read then goes through them one after another. Read and write
 * handle the version, the base block and the four values in the same order, which is what ties a
 * value to its field.
 */
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/conditions/talmor_behaviourparams_btc_canhear.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTC_CAN_HEAR, Talmor_BehaviourParams_BTC_CanHear)

namespace
{
// Shared default of the two blackboard values: it gives them an object type while naming no
// registered object.
const Kelto_Any_Object xNO_OBJECT(KELTO_GUID_UNREGISTERED, 2);
}

Talmor_BehaviourParams_BTC_CanHear::Talmor_BehaviourParams_BTC_CanHear(u32, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTC_Base(TALMOR_BT_TYPE_BTC_CAN_HEAR, uBehaviourType),
      m_xListener(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type(xNO_OBJECT)),
      m_xSoundSource(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type(xNO_OBJECT)),
      m_xMaxAge(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(1.0f)),
      m_xSoundType(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Any_Enumeration(0, uSOUND_TYPE_ENUMERATION)))
{
}

bool Talmor_BehaviourParams_BTC_CanHear::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTC_CAN_HEAR || Vesk_BehaviourParams_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_BehaviourParams_BTC_CanHear::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // With uCHUNK_VERSION at 0, a first word of 1 already ends the read, before the base block is
    // touched.
    if (uVersion != uCHUNK_VERSION)
    {
        // The rest of the node's data cannot be found: the tree is discarded.
        KELTO_ASSERTF(false, "Talmor_BehaviourParams_BTC_CanHear::ReadFromChunkStream\nUnknown chunck version ( %d ) being read in",
                      static_cast<int>(uVersion));
        return false;
    }
    // The chain stops at the first part that fails, and the parts read before it are not put back.
    return Vesk_BehaviourParams_BTC_Base::ReadFromChunkStream(xStream) && m_xListener.ReadFromChunkStream(xStream) &&
           m_xSoundSource.ReadFromChunkStream(xStream) && m_xMaxAge.ReadFromChunkStream(xStream) &&
           m_xSoundType.ReadFromChunkStream(xStream);
}

void Talmor_BehaviourParams_BTC_CanHear::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTC_Base::WriteToChunkStream(xStream);
    m_xListener.WriteToChunkStream(xStream);
    m_xSoundSource.WriteToChunkStream(xStream);
    m_xMaxAge.WriteToChunkStream(xStream);
    m_xSoundType.WriteToChunkStream(xStream);
}
