/*
 * Builds, identifies, loads and saves the leave-node parameters. A chunk holds the version, the
 * base block and then the link, and the reader takes them in that order.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_leavegs2node.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

// Until a block supplies a link, it is a constant object with the unregistered GUID and
// classification 81.
Vesk_BehaviourParams_BTA_LeaveGS2Node::Vesk_BehaviourParams_BTA_LeaveGS2Node(u32 uParamsType, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTA_Base(uParamsType, uBehaviourType),
      m_xLink(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Object(KELTO_GUID_UNREGISTERED, uGS2_SPLINE_CLASSIFICATION))
{
}

Vesk_BehaviourParams_BTA_LeaveGS2Node::~Vesk_BehaviourParams_BTA_LeaveGS2Node() {}

bool Vesk_BehaviourParams_BTA_LeaveGS2Node::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_LEAVE_GS2_NODE || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTA_LeaveGS2Node::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTA_LeaveGS2Node", uVersion) ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // Version 0 stored no link, so the read ends after the base block and m_xLink keeps its value;
    // version 1 must also read one.
    return uVersion == 0 || m_xLink.ReadFromChunkStream(xStream);
}

void Vesk_BehaviourParams_BTA_LeaveGS2Node::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    m_xLink.WriteToChunkStream(xStream);
}
