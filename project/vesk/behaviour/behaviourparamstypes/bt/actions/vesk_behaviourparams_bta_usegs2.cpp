/*
 * Streams the Use GS2 parameters: a version, the base block, the node value and two flags. Reading
 * falls into two groups: versions 0 to 2 are stepped over without setting a field, and from
 * version 3 on the node is read, with flags added by later versions.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_usegs2.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

Vesk_BehaviourParams_BTA_UseGS2::Vesk_BehaviourParams_BTA_UseGS2(u32 uParamsType, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTA_Base(uParamsType, uBehaviourType), m_bRunAsChild(false), m_bTeleportToNode(false)
{
}

Vesk_BehaviourParams_BTA_UseGS2::~Vesk_BehaviourParams_BTA_UseGS2() {}

bool Vesk_BehaviourParams_BTA_UseGS2::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_USE_GS2 || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTA_UseGS2::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTA_UseGS2", uVersion) ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // The first blocks held fields the node no longer has.
    switch (uVersion)
    {
    // The skip must match the stored size exactly, or the next read from the stream starts in the
    // wrong place: 17 bytes for version 1 and 21 for version 2.
    case 0: xStream.SkipBytes(4); return true;
    case 1: xStream.SkipBytes(4 + 4 + 4 + 4 + 1); return true;
    case 2: xStream.SkipBytes(4 + 4 + 4 + 4 + 4 + 1); return true;
    default: break;
    }
    if (!m_xNode.ReadFromChunkStream(xStream))
        return false;
    // A version 3 block holds the node alone, so both flags keep their values.
    if (uVersion >= 4)
        xStream >> m_bRunAsChild;
    if (uVersion >= 5)
        xStream >> m_bTeleportToNode;
    return true;
}

void Vesk_BehaviourParams_BTA_UseGS2::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    m_xNode.WriteToChunkStream(xStream);
    xStream << m_bRunAsChild << m_bTeleportToNode;
}
