/*
 * Loads and saves the Teleport To parameters: version, base block, position, orientation, flag.
 * Only version 6 blocks fill these members; earlier ones load successfully with the base part
 * alone.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_teleportto.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

// The flag starts false, so a block older than version 6 loaded into a new object asks for no
// orientation.
Vesk_BehaviourParams_BTA_TeleportTo::Vesk_BehaviourParams_BTA_TeleportTo(u32 uParamsType, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTA_Base(uParamsType, uBehaviourType), m_bUseOrientation(false)
{
}

Vesk_BehaviourParams_BTA_TeleportTo::~Vesk_BehaviourParams_BTA_TeleportTo() {}

bool Vesk_BehaviourParams_BTA_TeleportTo::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_TELEPORT_TO || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTA_TeleportTo::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTA_TeleportTo", uVersion) ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // Blocks before version 6 held no target: the defaults stay, which resolve to nothing.
    if (uVersion < 6)
        return true;
    if (!m_xPosition.ReadFromChunkStream(xStream) || !m_xOrientation.ReadFromChunkStream(xStream))
        return false;
    xStream >> m_bUseOrientation;
    return true;
}

void Vesk_BehaviourParams_BTA_TeleportTo::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    m_xPosition.WriteToChunkStream(xStream);
    // Written whether or not m_bUseOrientation is set, because the reader takes it unconditionally
    // from version 6; leaving it out would shift the flag.
    m_xOrientation.WriteToChunkStream(xStream);
    xStream << m_bUseOrientation;
}
