/*
 * Runs one brain animation sequence for as long as the node is active. HandleParams copies the
 * sequence ID and the wait flag out of the parameters, Activate hands the ID to the brain,
 * PerFrameUpdate polls the brain with the same ID and OnStop ends the playback. Parameters have to
 * be handled, or a save read, before activation; until then the ID is still the constructor's
 * 0xFFFFFFFF.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_playanim.h"

#include <cstdio>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_playanim.h"
#include "project/vesk/core/vesk_brain.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTA_PLAY_ANIM, Vesk_Behaviour_BTA_PlayAnim, Vesk_BehaviourParams_BTA_PlayAnim)

bool Vesk_Behaviour_BTA_PlayAnim::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_PLAY_ANIM || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

void Vesk_Behaviour_BTA_PlayAnim::HandleParams(const Vesk_BehaviourParams* pxParams)
{
    Vesk_Behaviour_BTA_Base::HandleParams(pxParams);
    // The kind check is what makes the cast below valid. Null parameters or those of another kind
    // leave the ID and the flag as they were.
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_PLAY_ANIM))
        return;
    const Vesk_BehaviourParams_BTA_PlayAnim* pxAnim = static_cast<const Vesk_BehaviourParams_BTA_PlayAnim*>(pxParams);
    m_uAnimID = pxAnim->m_uAnimID;
    m_bWaitForFinish = pxAnim->m_bWaitForFinish;
}

bool Vesk_Behaviour_BTA_PlayAnim::Activate()
{
    if (!Vesk_Behaviour_BTA_Base::Activate())
        return false;
    // No anchor: the sequence plays where the owner stands.
    GetBrain()->StartAnimSequence(m_uAnimID, true,
                                  Kelto_Vector_3(Vesk_Brain::fNO_ANCHOR, Vesk_Brain::fNO_ANCHOR, Vesk_Brain::fNO_ANCHOR),
                                  Kelto_Maths::IdentityMatrix3x3);
    // Without waiting, the node is finished in the same call that started the sequence, and
    // Activate still returns true.
    if (!m_bWaitForFinish)
        SetFinished(true);
    return true;
}

void Vesk_Behaviour_BTA_PlayAnim::PerFrameUpdate(f32 fSeconds)
{
    Vesk_Behaviour_BTA_Base::PerFrameUpdate(fSeconds);
    SetFinished(GetBrain()->IsAnimSequenceFinished(m_uAnimID));
}

bool Vesk_Behaviour_BTA_PlayAnim::OnStop()
{
    GetBrain()->StopAnimSequence();
    return Vesk_Behaviour_BTA_Base::OnStop();
}

bool Vesk_Behaviour_BTA_PlayAnim::GetDebugText(Kelto_String& rsText)
{
    Vesk_Brain* pxBrain = GetBrain();
    // A running node shows the time left, an inactive one the sequence's full length.
    const f32 fTime = IsActive() ? pxBrain->GetAnimSequenceTimeLeft() : pxBrain->GetAnimSequenceLength(m_uAnimID);
    char acLine[160];
    if (m_bWaitForFinish)
        std::snprintf(acLine, sizeof(acLine), "A: %s: %u, Remaining: %.2fs", GetName(), m_uAnimID,
                      static_cast<double>(fTime));
    else
        std::snprintf(acLine, sizeof(acLine), "A: %s: %u", GetName(), m_uAnimID);
    rsText = acLine;
    return true;
}

bool Vesk_Behaviour_BTA_PlayAnim::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTA_PlayAnim", uVersion) ||
        !Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    xStream >> m_uAnimID;
    return true;
}

void Vesk_Behaviour_BTA_PlayAnim::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Version, base block, ID: ReadFromChunkStream takes them in this order, so a change of layout
    // needs a new version number and a branch there.
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
    xStream << m_uAnimID;
}
