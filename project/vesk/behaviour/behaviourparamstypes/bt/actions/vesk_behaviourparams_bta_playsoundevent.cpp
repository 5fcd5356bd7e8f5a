/*
 * Loads and saves the Play Sound Event parameters as version, base block, event metavalue and wait
 * flag, with a single layout, version 0.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_playsoundevent.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

// The event metavalue is left default-built; the flag needs an explicit value, as a plain bool
// would otherwise be indeterminate.
Vesk_BehaviourParams_BTA_PlaySoundEvent::Vesk_BehaviourParams_BTA_PlaySoundEvent(u32 uParamsType, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTA_Base(uParamsType, uBehaviourType), m_bWaitForFinish(false)
{
}

Vesk_BehaviourParams_BTA_PlaySoundEvent::~Vesk_BehaviourParams_BTA_PlaySoundEvent() {}

bool Vesk_BehaviourParams_BTA_PlaySoundEvent::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_PLAY_SOUND_EVENT || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTA_PlaySoundEvent::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTA_PlaySoundEvent", uVersion) ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    if (!m_xSoundEvent.ReadFromChunkStream(xStream))
        return false;
    // Reached only once the event was read successfully; after a failure the flag keeps its
    // earlier value.
    xStream >> m_bWaitForFinish;
    return true;
}

void Vesk_BehaviourParams_BTA_PlaySoundEvent::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    m_xSoundEvent.WriteToChunkStream(xStream);
    xStream << m_bWaitForFinish;
}
