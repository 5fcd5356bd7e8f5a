/*
 * Loads and saves the Turn To parameters as a versioned block: the version number, the base class
 * block, then this class's own fields. Writing puts out the newest layout, while reading branches
 * on the version and leaves any field an older layout lacks as it was, which on a fresh object is
 * the constructor's default. The values carry no names in the stream, so reads must follow the
 * order of the writes.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_turnto.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

Vesk_BehaviourParams_BTA_TurnTo::Vesk_BehaviourParams_BTA_TurnTo(u32 uParamsType, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTA_Base(uParamsType, uBehaviourType),
      m_xTarget(), m_uTargetMarkerHash(0), m_xAngleTolerance(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(3.0f)),
      m_bWaitUntilFacing(true), m_bKeepUpAxis(true)
{
}

Vesk_BehaviourParams_BTA_TurnTo::~Vesk_BehaviourParams_BTA_TurnTo() {}

bool Vesk_BehaviourParams_BTA_TurnTo::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_TURN_TO || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTA_TurnTo::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTA_TurnTo", uVersion) ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    switch (uVersion)
    {
    // The target is two bare hashes here, so they are wrapped as a blackboard variable reference.
    // Assigning an empty value first clears whatever the target held before.
    case 0:
    {
        Kelto_Any_BlackboardVar xReference;
        xStream >> xReference.m_uBlackboardHashID >> xReference.m_uVariableHashID;
        m_xTarget = Vesk_MetaValue();
        m_xTarget.SetValueAny(Kelto_Any_Type(xReference));
        return true;
    }
    // The stored value is read only to move the stream past it; the target keeps its present
    // value.
    case 1:
    {
        Vesk_MetaValue xDropped;
        return xDropped.ReadFromChunkStream(xStream);
    }
    case 2: return m_xTarget.ReadFromChunkStream(xStream);
    case 3: return m_xTarget.ReadFromChunkStream(xStream) && m_xAngleTolerance.ReadFromChunkStream(xStream);
    default:
        if (!m_xTarget.ReadFromChunkStream(xStream))
            return false;
        xStream >> m_uTargetMarkerHash;
        if (!m_xAngleTolerance.ReadFromChunkStream(xStream))
            return false;
        // Version 4 ends at the tolerance, 5 adds this flag and 6 adds the next one too.
        if (uVersion >= 5)
            xStream >> m_bWaitUntilFacing;
        if (uVersion >= 6)
            xStream >> m_bKeepUpAxis;
        return true;
    }
}

void Vesk_BehaviourParams_BTA_TurnTo::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    m_xTarget.WriteToChunkStream(xStream);
    xStream << m_uTargetMarkerHash;
    m_xAngleTolerance.WriteToChunkStream(xStream);
    xStream << m_bWaitUntilFacing << m_bKeepUpAxis;
}
