/*
 * Loads and saves the Timer decorator's duration, turning the plain float of older blocks into a
 * constant meta value.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_timer.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

bool Vesk_BehaviourParams_BTD_Timer::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTD_TIMER || Vesk_BehaviourParams_BTD_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTD_Timer::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTD_Timer", uVersion) ||
        !Vesk_BehaviourParams_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    // Matches version 2 exactly. If uCHUNK_VERSION is raised, this test must be widened, or newer
    // blocks would fall through to the plain float below.
    if (uVersion == 2)
        return m_xDuration.ReadFromChunkStream(xStream);
    if (uVersion == 1)
    {
        // Fields of a timer kind that no longer exists.
        s32 iDropped = 0;
        f32 fDropped = 0.0f;
        // Version 1 puts these two values ahead of the duration, so they must be consumed first;
        // version 0 goes straight to the float.
        xStream >> iDropped;
        xStream >> fDropped;
    }
    f32 fDuration = 0.0f;
    xStream >> fDuration;
    m_xDuration.SetConstant(fDuration);
    return true;
}

void Vesk_BehaviourParams_BTD_Timer::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTD_Base::WriteToChunkStream(xStream);
    m_xDuration.WriteToChunkStream(xStream);
}
