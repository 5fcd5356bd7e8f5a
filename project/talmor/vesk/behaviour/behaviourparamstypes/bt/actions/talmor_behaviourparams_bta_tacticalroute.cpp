/*
 * Registers, identifies and streams the blocks for planning a tactical route and for stepping
 * along it. The planning block stores two blackboard positions and a route type after the base
 * block; the stepping block stores the base block only. Each has a single layout, with no branch
 * on the version once it is checked.
 */
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_tacticalroute.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

// A block is found by the constant given here, and its constructor passes that same constant to
// the base in place of the caller's params type.
TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_CREATE_TACTICAL_ROUTE, Talmor_BehaviourParams_BTA_CreateTacticalRoute)
TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_INCREMENT_TACTICAL_ROUTE_INDEX,
                          Talmor_BehaviourParams_BTA_IncrementTacticalRouteIndex)

// ---------------------------------------------------------------- Create Tactical Route

Talmor_BehaviourParams_BTA_CreateTacticalRoute::Talmor_BehaviourParams_BTA_CreateTacticalRoute(u32, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTA_Base(TALMOR_BT_TYPE_BTA_CREATE_TACTICAL_ROUTE, uBehaviourType),
      m_xStartPosition(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type()),
      m_xDestination(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type()), m_iRouteType(0)
{
}

bool Talmor_BehaviourParams_BTA_CreateTacticalRoute::IsBaseOrDerivativeOf(u32 uType) const
{
    // Matches the exact type first, then lets the base answer for the types above it.
    return uType == TALMOR_BT_TYPE_BTA_CREATE_TACTICAL_ROUTE || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_BehaviourParams_BTA_CreateTacticalRoute::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    // Start before destination, as in the writer. The two have the same type, so a changed order
    // on one side would turn the route round without a read failing.
    if (!Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_BehaviourParams_BTA_CreateTacticalRoute") ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream) || !m_xStartPosition.ReadFromChunkStream(xStream) ||
        !m_xDestination.ReadFromChunkStream(xStream))
        return false;
    // Reached only when all the reads above succeed; after a failure the route type keeps its old
    // value, 0 on a new block.
    xStream >> m_iRouteType;
    return true;
}

void Talmor_BehaviourParams_BTA_CreateTacticalRoute::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    // Written even though the reader has one layout, since the reader expects a version at the
    // head of the block.
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    m_xStartPosition.WriteToChunkStream(xStream);
    m_xDestination.WriteToChunkStream(xStream);
    // A plain integer and not a Vesk_MetaValue, so the route type is fixed in the tree data and
    // cannot name a blackboard source.
    xStream << m_iRouteType;
}

// ---------------------------------------------------------------- Increment Tactical Route Index

Talmor_BehaviourParams_BTA_IncrementTacticalRouteIndex::Talmor_BehaviourParams_BTA_IncrementTacticalRouteIndex(
    u32, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTA_Base(TALMOR_BT_TYPE_BTA_INCREMENT_TACTICAL_ROUTE_INDEX, uBehaviourType)
{
}

bool Talmor_BehaviourParams_BTA_IncrementTacticalRouteIndex::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTA_INCREMENT_TACTICAL_ROUTE_INDEX ||
           Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_BehaviourParams_BTA_IncrementTacticalRouteIndex::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    // The version is this class's own and comes on top of whatever the base block stores, so it
    // has to be read even with no fields to follow.
    return Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_BehaviourParams_BTA_IncrementTacticalRouteIndex") &&
           Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream);
}

void Talmor_BehaviourParams_BTA_IncrementTacticalRouteIndex::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    // Nothing comes after the base block. A field added here must also be read, under a higher
    // version.
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
}
