/*
 * Loads and saves the Play Anim parameters: version, base block, animation ID, wait flag. Loading
 * accepts versions 0 to 2 and overrides flags afterwards, so the result can differ from what was
 * stored.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_playanim.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/debugging/kelto_assert.h"

Vesk_BehaviourParams_BTA_PlayAnim::Vesk_BehaviourParams_BTA_PlayAnim(u32 uParamsType, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTA_Base(uParamsType, uBehaviourType), m_uAnimID(0xFFFFFFFFu), m_bWaitForFinish(true)
{
    SetNotifyBrainOnFinish(true);
}

Vesk_BehaviourParams_BTA_PlayAnim::~Vesk_BehaviourParams_BTA_PlayAnim() {}

bool Vesk_BehaviourParams_BTA_PlayAnim::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_PLAY_ANIM || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTA_PlayAnim::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<0> xReader(xStream);
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_BehaviourParams_BTA_PlayAnim::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        return false;
    }
    // xReader gets the version before its conditional reads below, and the base block must be
    // consumed first because it precedes those fields in the stream.
    if (!xReader.SetVersion(uVersion, uCHUNK_VERSION, 0xFFFFFFFFu) ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    xReader.ReadU32IfVersion(0, m_uAnimID);
    xReader.ReadBoolIfVersion(1, m_bWaitForFinish);
    // The stored flag is still read to keep the stream in step, then replaced: a block holding
    // false loads as true.
    m_bWaitForFinish = true;
    // Versions 0 and 1 get the notification forced on; version 2 keeps what the base read left.
    if (uVersion <= 1)
        SetNotifyBrainOnFinish(true);
    return true;
}

void Vesk_BehaviourParams_BTA_PlayAnim::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    xStream << m_uAnimID << m_bWaitForFinish;
}
