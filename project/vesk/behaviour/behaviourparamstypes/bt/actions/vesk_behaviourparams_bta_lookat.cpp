/*
 * Loads and saves the Look At parameters, converting older blocks to the current form as they are
 * read. The version and base block come first; what follows depends on the version. Saving writes
 * the newest layout, so an old block is upgraded when it is next written.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_lookat.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

// These defaults matter to loading: versions 0 and 1 store no tolerance and versions below 3 no
// wait flag, so a new object keeps 3.0 and true for them.
Vesk_BehaviourParams_BTA_LookAt::Vesk_BehaviourParams_BTA_LookAt(u32 uParamsType, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTA_Base(uParamsType, uBehaviourType),
      m_xTarget(), m_uTargetMarkerHash(0), m_xAngleTolerance(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(3.0f)),
      m_bWaitUntilFacing(true)
{
}

Vesk_BehaviourParams_BTA_LookAt::~Vesk_BehaviourParams_BTA_LookAt() {}

bool Vesk_BehaviourParams_BTA_LookAt::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_LOOK_AT || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTA_LookAt::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTA_LookAt", uVersion) ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    switch (uVersion)
    {
    case 0:
    {
        // A constant entity, looked at where its marker is.
        u32 uGuid = 0;
        xStream >> uGuid >> m_uTargetMarkerHash;
        m_xTarget = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Object(uGuid, 2));
        // Five more stored bytes are passed over with no member to receive them, so that the
        // stream stands after them for the next read.
        xStream.SkipBytes(4);
        xStream.SkipBytes(1);
        return true;
    }
    case 1:
    {
        if (!m_xTarget.ReadFromChunkStream(xStream))
            return false;
        xStream >> m_uTargetMarkerHash;
        // These blocks named the entity only: its position is the property asked for.
        for (u32 u = 0; u < Vesk_MetaValue::uPATH_LENGTH; ++u)
            if (m_xTarget.GetPropertyHash(u) == 0)
            {
                // The first zero hash marks the free slot: hashes A, 0, B become A, position, 0,
                // because the later slots are cleared. A path with no zero is left as it was.
                m_xTarget.SetPropertyHash(u, uPOSITION_PROPERTY);
                for (u32 v = u + 1; v < Vesk_MetaValue::uPATH_LENGTH; ++v)
                    m_xTarget.SetPropertyHash(v, 0);
                break;
            }
        return true;
    }
    default:
        if (!m_xTarget.ReadFromChunkStream(xStream))
            return false;
        xStream >> m_uTargetMarkerHash;
        if (!m_xAngleTolerance.ReadFromChunkStream(xStream))
            return false;
        // Version 2 ends after the tolerance; reading a flag there would consume data that belongs
        // to what follows.
        if (uVersion >= 3)
            xStream >> m_bWaitUntilFacing;
        return true;
    }
}

void Vesk_BehaviourParams_BTA_LookAt::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    m_xTarget.WriteToChunkStream(xStream);
    xStream << m_uTargetMarkerHash;
    m_xAngleTolerance.WriteToChunkStream(xStream);
    xStream << m_bWaitUntilFacing;
}
