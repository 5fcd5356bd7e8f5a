/*
 * Resolves a dialogue event hash from the parameters on activation, hands it to the brain and
 * keeps it in m_uDialogueHash, so that PerFrameUpdate can ask whether that event is still playing.
 * GetDebugText resolves the parameter again instead of using the stored hash, so its text can
 * differ from the line that was started. The hash is not part of the saved block, which holds just
 * the version and the base's data.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_playdialogue.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/sound/kelto_dialogue_data.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_playdialogue.h"
#include "project/vesk/behaviour/vesk_metavalue.h"
#include "project/vesk/core/vesk_brain.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTA_PLAY_DIALOGUE, Vesk_Behaviour_BTA_PlayDialogue, Vesk_BehaviourParams_BTA_PlayDialogue)

bool Vesk_Behaviour_BTA_PlayDialogue::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_PLAY_DIALOGUE || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTA_PlayDialogue::Activate()
{
    if (!Vesk_Behaviour_BTA_Base::Activate())
        return false;
    const Vesk_BehaviourParams* pxBase = GetParams();
    if (!pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_PLAY_DIALOGUE))
        return false;
    const Vesk_BehaviourParams_BTA_PlayDialogue* pxParams = static_cast<const Vesk_BehaviourParams_BTA_PlayDialogue*>(pxBase);
    Kelto_Any_HashID xEvent;
    // The value is resolved with this node as its context. Without a result the node is marked
    // failed and finished before the start is refused.
    if (!pxParams->m_xDialogue.GetValueAs(this, xEvent))
    {
        SetFailed(true);
        SetFinished(true);
        return false;
    }
    // Hash 0 is passed on too: the owner then sends nothing.
    m_uDialogueHash = xEvent.m_uHashID;
    GetBrain()->PlayDialogueEvent(m_uDialogueHash);
    if (!pxParams->m_bWaitForFinish)
        SetFinished(true);
    return true;
}

void Vesk_Behaviour_BTA_PlayDialogue::PerFrameUpdate(f32 fSeconds)
{
    Vesk_Behaviour_BTA_Base::PerFrameUpdate(fSeconds);
    // Hash 0 started nothing, so there is no line to wait for and the node finishes on its first
    // update.
    if (m_uDialogueHash == 0 || !GetBrain()->IsPlayingDialogue(m_uDialogueHash))
        SetFinished(true);
}

bool Vesk_Behaviour_BTA_PlayDialogue::GetDebugText(Kelto_String& rsText)
{
    // Stays null when the parameters are absent, of another kind or give no value; the text is
    // then just the prefix and the node's name.
    const char* szLabel = nullptr;
    const Vesk_BehaviourParams* pxBase = GetParams();
    Kelto_Any_HashID xEvent;
    if (pxBase && pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_PLAY_DIALOGUE) &&
        static_cast<const Vesk_BehaviourParams_BTA_PlayDialogue*>(pxBase)->m_xDialogue.GetValueAs(this, xEvent))
    {
        if (xEvent.m_uHashID == 0)
            szLabel = "*unset*";
        else if (const Kelto_Dialogue_Event* pxEvent = Kelto_Dialogue_Data::FindEvent(xEvent.m_uHashID))
            szLabel = pxEvent->m_xName.GetString();
        else
            szLabel = "NOT FOUND";
    }
    rsText = "A: ";
    rsText += GetName();
    if (szLabel && szLabel[0] != 0)
    {
        rsText += " - ";
        rsText += szLabel;
    }
    return true;
}

bool Vesk_Behaviour_BTA_PlayDialogue::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTA_PlayDialogue", uVersion) ||
        !Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // The first blocks copied the parameters.
    if (uVersion == 0)
    {
        // Version 0 has a metavalue and four more bytes after the base's data. Both are consumed
        // and dropped, or the next read from the stream would start in the middle of this block.
        Vesk_MetaValue xDropped;
        if (!xDropped.ReadFromChunkStream(xStream))
            return false;
        xStream.SkipBytes(4);
    }
    return true;
}

void Vesk_Behaviour_BTA_PlayDialogue::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}
