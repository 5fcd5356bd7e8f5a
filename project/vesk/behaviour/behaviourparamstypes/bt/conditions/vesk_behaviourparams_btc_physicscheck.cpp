/*
 * Saves and loads the sweep's positions, shape and test flags, and answers type queries for the
 * node. The ignored object came with version 1 and stands at the end of the block, so older blocks
 * share the rest of the layout.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_physicscheck.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

bool Vesk_BehaviourParams_BTC_PhysicsCheck::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_PHYSICS_CHECK || Vesk_BehaviourParams_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTC_PhysicsCheck::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTC_PhysicsCheck", uVersion) ||
        !Vesk_BehaviourParams_BTC_Base::ReadFromChunkStream(xStream) || !m_xFrom.ReadFromChunkStream(xStream) ||
        !m_xTo.ReadFromChunkStream(xStream))
        return false;
    xStream >> m_iShapeSource;
    if (!m_xShapeObject.ReadFromChunkStream(xStream) || !m_xHalfExtent.ReadFromChunkStream(xStream))
        return false;
    // Five bools in a row are told apart by position alone; the writer lists them in the same
    // order.
    xStream >> m_bTestObjectGrid1 >> m_bTestObjectGrid2 >> m_bTestAwakeBodies >> m_bTestEnvironment >>
        m_bTestRestingBodies;
    // Newly loaded data may hold another bad shape source, so TakeShapeSourceReport may report
    // once more.
    m_bShapeSourceReported = false;
    // For version 0 the left side is true, so the read is skipped and the load succeeds; from
    // version 1 the object's own result decides.
    return uVersion < 1 || m_xIgnoreObject.ReadFromChunkStream(xStream);
}

void Vesk_BehaviourParams_BTC_PhysicsCheck::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTC_Base::WriteToChunkStream(xStream);
    m_xFrom.WriteToChunkStream(xStream);
    m_xTo.WriteToChunkStream(xStream);
    xStream << m_iShapeSource;
    m_xShapeObject.WriteToChunkStream(xStream);
    m_xHalfExtent.WriteToChunkStream(xStream);
    xStream << m_bTestObjectGrid1 << m_bTestObjectGrid2 << m_bTestAwakeBodies << m_bTestEnvironment
            << m_bTestRestingBodies;
    m_xIgnoreObject.WriteToChunkStream(xStream);
}
