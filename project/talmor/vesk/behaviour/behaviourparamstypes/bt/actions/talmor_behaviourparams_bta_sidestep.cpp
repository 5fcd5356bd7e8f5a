/*
 * Registers, identifies and streams the Active Avoidance and Strafe blocks. Active Avoidance
 * stores just a version and the base block. Strafe adds four blackboard values and supports an
 * older, shorter layout, so its reader branches on the version while its writer puts out the
 * newest form.
 */
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_sidestep.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_ACTIVE_AVOIDANCE, Talmor_BehaviourParams_BTA_ActiveAvoidance)
TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_STRAFE, Talmor_BehaviourParams_BTA_Strafe)

Talmor_BehaviourParams_BTA_ActiveAvoidance::Talmor_BehaviourParams_BTA_ActiveAvoidance(u32, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTA_Base(TALMOR_BT_TYPE_BTA_ACTIVE_AVOIDANCE, uBehaviourType)
{
}

bool Talmor_BehaviourParams_BTA_ActiveAvoidance::IsBaseOrDerivativeOf(u32 uType) const
{
    // True for the block's own type and for whatever the base accepts, so asking about a more
    // general type succeeds too.
    return uType == TALMOR_BT_TYPE_BTA_ACTIVE_AVOIDANCE || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_BehaviourParams_BTA_ActiveAvoidance::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<1> xReader(xStream);
    // && keeps the order: the base block is read only once the version has been accepted.
    return Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_BehaviourParams_BTA_ActiveAvoidance") &&
           Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream);
}

void Talmor_BehaviourParams_BTA_ActiveAvoidance::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
}

Talmor_BehaviourParams_BTA_Strafe::Talmor_BehaviourParams_BTA_Strafe(u32, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTA_Base(TALMOR_BT_TYPE_BTA_STRAFE, uBehaviourType),
      m_xTarget(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type(Kelto_Vector_3(0.0f, 0.0f, 0.0f))),
      m_xStrafeDistance(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type(0.0f)),
      m_xClearanceDistance(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type(0.0f)),
      m_xMoveAwayFirst(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type(false))
{
    // Made in the body, after the base is constructed, so a new Strafe block has this set before
    // anything is read. Active Avoidance makes no such call.
    SetNotifyBrainOnFinish(true);
}

bool Talmor_BehaviourParams_BTA_Strafe::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTA_STRAFE || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_BehaviourParams_BTA_Strafe::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<1> xReader(xStream);
    // The target is in both layouts, so it is read before the version is looked at.
    if (!Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_BehaviourParams_BTA_Strafe") ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream) || !m_xTarget.ReadFromChunkStream(xStream))
        return false;
    // Version 1 data ends with the target, and reading on would take bytes that belong to whatever
    // follows. The other three members keep what they had: on a new block, blackboard sources
    // holding 0.0, 0.0 and false.
    if (xReader.GetVersion() < 2)
        return true;
    // Both distances have the same type, so swapping them here but not in the writer would
    // exchange them without any read failing.
    return m_xStrafeDistance.ReadFromChunkStream(xStream) && m_xClearanceDistance.ReadFromChunkStream(xStream) &&
           m_xMoveAwayFirst.ReadFromChunkStream(xStream);
}

void Talmor_BehaviourParams_BTA_Strafe::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    // The current version, not the one loaded: a block read from version 1 is saved as version 2
    // with all four values.
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    m_xTarget.WriteToChunkStream(xStream);
    m_xStrafeDistance.WriteToChunkStream(xStream);
    m_xClearanceDistance.WriteToChunkStream(xStream);
    m_xMoveAwayFirst.WriteToChunkStream(xStream);
}
