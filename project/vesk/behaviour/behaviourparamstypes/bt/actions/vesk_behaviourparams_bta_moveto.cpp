/*
 * Loads and saves the Move To parameters, bringing block versions 0 to 4 to one set of four
 * metavalues. The version and base block come first; after them the older layouts are shorter and
 * leave values out. Saving writes the version 4 layout.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_moveto.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

// Versions 0 and 1 store no arrival range and versions below 3 no minimum radius, so a new object
// keeps 0.2 and 0.0 for them.
Vesk_BehaviourParams_BTA_MoveTo::Vesk_BehaviourParams_BTA_MoveTo(u32 uParamsType, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTA_Base(uParamsType, uBehaviourType),
      m_xMinRandomRadius(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(0.0f)),
      m_xMaxRandomRadius(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(0.0f)),
      m_xArrivalRange(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(0.2f))
{
    SetNotifyBrainOnFinish(true);
}

bool Vesk_BehaviourParams_BTA_MoveTo::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_MOVE_TO || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTA_MoveTo::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTA_MoveTo", uVersion) ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // Older trees always told the brain when the walk ended.
    if (uVersion < 4)
        SetNotifyBrainOnFinish(true);
    // Versions 3 and 4 share this layout and differ only in the forced notification above. The
    // order must match WriteToChunkStream.
    if (uVersion >= 3)
        return m_xPosition.ReadFromChunkStream(xStream) && m_xMinRandomRadius.ReadFromChunkStream(xStream) &&
               m_xMaxRandomRadius.ReadFromChunkStream(xStream) && m_xArrivalRange.ReadFromChunkStream(xStream);
    // Version 1 holds position and maximum radius; version 2 adds the arrival range, so for
    // version 1 the last test succeeds without reading.
    if (uVersion >= 1)
        return m_xPosition.ReadFromChunkStream(xStream) && m_xMaxRandomRadius.ReadFromChunkStream(xStream) &&
               (uVersion < 2 || m_xArrivalRange.ReadFromChunkStream(xStream));
    // The first blocks named a blackboard variable and a fixed radius.
    Kelto_Any_BlackboardVar xReference;
    xStream >> xReference.m_uBlackboardHashID;
    xStream >> xReference.m_uVariableHashID;
    // The position is replaced by a fresh metavalue before the reference goes in, so no state of
    // an earlier value carries over.
    m_xPosition = Vesk_MetaValue();
    m_xPosition.SetValueAny(Kelto_Any_Type(xReference));
    f32 fMaxRadius = 0.0f;
    xStream >> fMaxRadius;
    m_xMaxRandomRadius.SetConstant(fMaxRadius);
    return true;
}

void Vesk_BehaviourParams_BTA_MoveTo::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    m_xPosition.WriteToChunkStream(xStream);
    m_xMinRandomRadius.WriteToChunkStream(xStream);
    m_xMaxRandomRadius.WriteToChunkStream(xStream);
    m_xArrivalRange.WriteToChunkStream(xStream);
}
