/*
 * Takes a sound event hash from the parameters when the node starts, gives it to the brain and
 * remembers it, so that PerFrameUpdate can poll for the end of that event. If the value can't be
 * resolved, Activate returns false and marks nothing, so the return value is the caller's only
 * sign from this class. GetDebugText works from the parameters and not from the remembered hash,
 * and that hash is not saved.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_playsoundevent.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/sound/kelto_soundevent.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_playsoundevent.h"
#include "project/vesk/behaviour/vesk_metavalue.h"
#include "project/vesk/core/vesk_brain.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTA_PLAY_SOUND_EVENT, Vesk_Behaviour_BTA_PlaySoundEvent, Vesk_BehaviourParams_BTA_PlaySoundEvent)

bool Vesk_Behaviour_BTA_PlaySoundEvent::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_PLAY_SOUND_EVENT || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTA_PlaySoundEvent::Activate()
{
    if (!Vesk_Behaviour_BTA_Base::Activate())
        return false;
    const Vesk_BehaviourParams* pxBase = GetParams();
    // GetParams returns the general parameter type, so the kind is checked before the cast.
    if (!pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_PLAY_SOUND_EVENT))
        return false;
    const Vesk_BehaviourParams_BTA_PlaySoundEvent* pxParams = static_cast<const Vesk_BehaviourParams_BTA_PlaySoundEvent*>(pxBase);
    Kelto_Any_HashID xEvent;
    if (!pxParams->m_xSoundEvent.GetValueAs(this, xEvent))
    {
        // The state bits stay as they are: the start only refuses.
        return false;
    }
    // Hash 0 is passed on too: the owner then sends nothing.
    m_uSoundEventHash = xEvent.m_uHashID;
    GetBrain()->PlaySoundEvent(m_uSoundEventHash);
    // A node that doesn't wait finishes within its own activation, and the sound goes on without
    // it.
    if (!pxParams->m_bWaitForFinish)
        SetFinished(true);
    return true;
}

void Vesk_Behaviour_BTA_PlaySoundEvent::PerFrameUpdate(f32 fSeconds)
{
    Vesk_Behaviour_BTA_Base::PerFrameUpdate(fSeconds);
    // With hash 0 no event was started, so the node ends here at once instead of asking the brain
    // about it.
    if (m_uSoundEventHash == 0 || !GetBrain()->IsPlayingSoundEvent(m_uSoundEventHash))
        SetFinished(true);
}

bool Vesk_Behaviour_BTA_PlaySoundEvent::GetDebugText(Kelto_String& rsText)
{
    // The label names the event when the params give a hash.
    const char* szLabel = nullptr;
    const Vesk_BehaviourParams* pxBase = GetParams();
    Kelto_Any_HashID xEvent;
    if (pxBase && pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_PLAY_SOUND_EVENT) &&
        static_cast<const Vesk_BehaviourParams_BTA_PlaySoundEvent*>(pxBase)->m_xSoundEvent.GetValueAs(this, xEvent))
    {
        // Tested before the lookup, so that an event nobody chose reads differently from a hash
        // that matches no known event.
        if (xEvent.m_uHashID == 0)
            szLabel = "*unset*";
        else if (const Kelto_SoundEvent* pxEvent = Kelto_SoundEvent_System::FindEvent(xEvent.m_uHashID))
            szLabel = pxEvent->GetName();
        else
            szLabel = "NOT FOUND";
    }
    rsText = "A: ";
    rsText += GetName();
    // An event with an empty name is treated like no label, which avoids a line ending in a bare
    // separator.
    if (szLabel && szLabel[0])
    {
        rsText += " - ";
        rsText += szLabel;
    }
    return true;
}

bool Vesk_Behaviour_BTA_PlaySoundEvent::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    // The version has to be read first, as it stands before the base's block. Version 0 has no
    // data of its own after that block, so nothing more is read.
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTA_PlaySoundEvent", uVersion) ||
        !Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    return true;
}

void Vesk_Behaviour_BTA_PlaySoundEvent::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}
