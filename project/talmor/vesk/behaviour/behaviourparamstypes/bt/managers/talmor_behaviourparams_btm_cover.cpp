/*
 * Loads and saves the settings of a manager node: six tree numbers and a cover point whose source
 * is the blackboard by default. Both directions run version, base data, trees, cover point, and
 * must stay in step.
 */
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/managers/talmor_behaviourparams_btm_cover.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTM_COVER, Talmor_BehaviourParams_BTM_Cover)

Talmor_BehaviourParams_BTM_Cover::Talmor_BehaviourParams_BTM_Cover(u32, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTM_Base(TALMOR_BT_TYPE_BTM_COVER, uBehaviourType), m_uEnteringCoverTree(0),
      m_uExitingCoverTree(0), m_uInCoverTree(0), m_uEmergingFromCoverTree(0), m_uReturningToCoverTree(0),
      m_uAtEmergePointTree(0), m_xCoverPoint(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type())
{
}

bool Talmor_BehaviourParams_BTM_Cover::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTM_COVER || Vesk_BehaviourParams_BTM_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_BehaviourParams_BTM_Cover::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    // The || stops at a refused version, so the base data is not read and the trees keep their
    // earlier values.
    if (!Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_BehaviourParams_BTM_Cover") ||
        !Vesk_BehaviourParams_BTM_Base::ReadFromChunkStream(xStream))
        return false;
    // Six u32 values with no tags between them: a swapped pair would still load, but give a phase
    // the wrong tree.
    xStream >> m_uEnteringCoverTree >> m_uExitingCoverTree >> m_uInCoverTree >> m_uEmergingFromCoverTree >>
        m_uReturningToCoverTree >> m_uAtEmergePointTree;
    return m_xCoverPoint.ReadFromChunkStream(xStream);
}

void Talmor_BehaviourParams_BTM_Cover::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTM_Base::WriteToChunkStream(xStream);
    xStream << m_uEnteringCoverTree << m_uExitingCoverTree << m_uInCoverTree << m_uEmergingFromCoverTree
            << m_uReturningToCoverTree << m_uAtEmergePointTree;
    m_xCoverPoint.WriteToChunkStream(xStream);
}
