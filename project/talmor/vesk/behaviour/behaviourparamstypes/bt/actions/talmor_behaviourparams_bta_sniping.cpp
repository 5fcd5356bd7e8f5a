/*
 * Registers the four sniping blocks and implements them in two ways. Set At Sniper Point has a
 * value to store, so it brings its own type test, reader and writer. The other three only pass
 * constants to Talmor_BehaviourParams_BTA_FieldlessStep and leave the rest to it.
 */
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_sniping.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

// Each line pairs a node type with a class whose constructor passes on that same constant; the
// pairs have to stay matched.
TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_SET_AT_SNIPER_POINT, Talmor_BehaviourParams_BTA_SetAtSniperPoint)
TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_LEAVE_SNIPER_POINT, Talmor_BehaviourParams_BTA_LeaveSniperPoint)
TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_PASSIVE_SNIPING, Talmor_BehaviourParams_BTA_PassiveSniping)
TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_ALERT_SNIPING, Talmor_BehaviourParams_BTA_AlertSniping)

// ---------------------------------------------------------------- Set At Sniper Point

Talmor_BehaviourParams_BTA_SetAtSniperPoint::Talmor_BehaviourParams_BTA_SetAtSniperPoint(u32, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTA_Base(TALMOR_BT_TYPE_BTA_SET_AT_SNIPER_POINT, uBehaviourType),
      m_xSniperPoint(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type())
{
}

bool Talmor_BehaviourParams_BTA_SetAtSniperPoint::IsBaseOrDerivativeOf(u32 uType) const
{
    // The own type is checked here because this class derives straight from the Vesk base, which
    // is not given it as a separate argument.
    return uType == TALMOR_BT_TYPE_BTA_SET_AT_SNIPER_POINT || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_BehaviourParams_BTA_SetAtSniperPoint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    // Version, base block, sniper point: the first failure ends the chain with false, and a sniper
    // point not yet reached keeps its old value.
    return Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_BehaviourParams_BTA_SetAtSniperPoint") &&
           Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream) && m_xSniperPoint.ReadFromChunkStream(xStream);
}

void Talmor_BehaviourParams_BTA_SetAtSniperPoint::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    // Has to come first, as the reader takes the version before anything else.
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    m_xSniperPoint.WriteToChunkStream(xStream);
}

// With no fields to set, the constructor is the whole class: it replaces the caller's params type
// with its own.
Talmor_BehaviourParams_BTA_LeaveSniperPoint::Talmor_BehaviourParams_BTA_LeaveSniperPoint(u32, u32 uBehaviourType)
    : Talmor_BehaviourParams_BTA_FieldlessStep(TALMOR_BT_TYPE_BTA_LEAVE_SNIPER_POINT, uBehaviourType, "Leave Sniper Point",
                                             "Talmor_BehaviourParams_BTA_LeaveSniperPoint")
{
}

// Differs from its two neighbours in the constants alone, so a copied block needs all three
// changed: type, name and class name.
Talmor_BehaviourParams_BTA_PassiveSniping::Talmor_BehaviourParams_BTA_PassiveSniping(u32, u32 uBehaviourType)
    : Talmor_BehaviourParams_BTA_FieldlessStep(TALMOR_BT_TYPE_BTA_PASSIVE_SNIPING, uBehaviourType, "Passive Sniping",
                                             "Talmor_BehaviourParams_BTA_PassiveSniping")
{
}

// The behaviour type is the one argument taken from the caller.
Talmor_BehaviourParams_BTA_AlertSniping::Talmor_BehaviourParams_BTA_AlertSniping(u32, u32 uBehaviourType)
    : Talmor_BehaviourParams_BTA_FieldlessStep(TALMOR_BT_TYPE_BTA_ALERT_SNIPING, uBehaviourType, "Alert Sniping",
                                             "Talmor_BehaviourParams_BTA_AlertSniping")
{
}
