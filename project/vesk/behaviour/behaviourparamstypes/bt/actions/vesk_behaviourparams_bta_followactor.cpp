/*
 * Loads and saves the target and the two radii of the follow action. Version 1 stores all three as
 * meta values, while version 0 stored a plain GUID and two floats, which are turned into constants
 * on loading. Saving uses the version 1 form, so an old block is converted once it is written
 * again.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_followactor.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

bool Vesk_BehaviourParams_BTA_FollowActor::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_FOLLOW_ACTOR || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTA_FollowActor::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTA_FollowActor", uVersion) ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // Only version 1 takes this path; a further version needs its own place here, or it would be
    // read as the old layout.
    if (uVersion == 1)
        return m_xTarget.ReadFromChunkStream(xStream) && m_xInnerRadius.ReadFromChunkStream(xStream) &&
               m_xOuterRadius.ReadFromChunkStream(xStream);
    u32 uGuid = 0;
    f32 fInner = 0.0f;
    f32 fOuter = 0.0f;
    xStream >> uGuid;
    xStream >> fInner;
    xStream >> fOuter;
    // The old GUID came without a classification, so the fixed one is supplied.
    m_xTarget = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Any_Object(uGuid, uOLD_TARGET_CLASSIFICATION)));
    m_xInnerRadius.SetConstant(fInner);
    m_xOuterRadius.SetConstant(fOuter);
    return true;
}

void Vesk_BehaviourParams_BTA_FollowActor::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    m_xTarget.WriteToChunkStream(xStream);
    m_xInnerRadius.WriteToChunkStream(xStream);
    m_xOuterRadius.WriteToChunkStream(xStream);
}
