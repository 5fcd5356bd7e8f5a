/*
 * Supplies the waypoint test, the stored settings and the step costs that the game adds to the
 * engine's navigation searches. The waypoint test puts an anchor-area limit in front of the
 * engine's own answer. The settings are streamed field by field in a fixed order, so each reader
 * has to mirror its writer. The avoiding search can take its threat from such settings, keeps it
 * as a waypoint id, and looks up the line-of-fire data for each step it prices.
 */
#include "project/talmor/game/independent/ai/talmor_navigation_types.h"

#include "kelto/independent/ai/kelto_ai_lofdata.h"
#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "project/talmor/game/independent/entity/anchorpoint/talmor_servernode_anchorpoint.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"

namespace
{
// The game's own version words: any is read, all fields follow it.
bool ReadAnyVersion(Kelto_Chunk_Stream& rxStream)
{
    // Fewer than four bytes left fails before anything is consumed, which ends the caller's &&
    // chain.
    if (rxStream.GetBytesLeft() < 4)
        return false;
    u32 uVersion = 0;
    rxStream >> uVersion;
    return true;
}

bool ReadBool(Kelto_Chunk_Stream& rxStream, bool& rbValue)
{
    if (rxStream.GetBytesLeft() < 1)
        return false;
    rxStream >> rbValue;
    return true;
}

// Must stay a u32, because ReadAnyVersion takes a u32 back for each one written.
const u32 uWRITTEN_VERSION = 0;
} // namespace

// No instance and an instance that is not valid both come out as null, so callers need a single
// pointer test.
const Kelto_AI_LOFData* Talmor_Navigation::GetLineOfFireData()
{
    const Kelto_AI_LOFData* pxLOF = Kelto_AI_LOFData::GetInstance();
    return pxLOF && pxLOF->IsValid() ? pxLOF : nullptr;
}

// ---------------------------------------------------------------------------
// Waypoint test parameters

bool Talmor_Navigation::WaypointTestParams::IsAnchorRestrictionApplied() const
{
    return m_pxOwnerActor && m_pxOwnerActor->IsPathRestricted() && m_pxAnchorPoint &&
           m_pxAnchorPoint->GetRestrictsPathing();
}

// The anchor test can only reject; a waypoint inside the area still has to pass the engine's test.
bool Talmor_Navigation::WaypointTestParams::IsWaypointValid(const Kelto_AI_NavVertex& rxWaypoint) const
{
    if (IsAnchorRestrictionApplied() && !m_pxAnchorPoint->ContainsPosition(rxWaypoint.GetPosition()))
        return false;
    return Kelto_Navigation::TestParams::IsWaypointValid(rxWaypoint);
}

bool Talmor_Navigation::WaypointTestParams::IsLinkValid(const Kelto_AI_NavConnection& rxConnection) const
{
    if (IsAnchorRestrictionApplied())
    {
        // Only the link's target is held against the area. A target id that yields no waypoint is
        // left to the engine's test.
        const Kelto_AI_NavVertex* pxTarget = Kelto_AI_Navigation_System::GetWaypoint(rxConnection.GetTarget());
        if (pxTarget && !m_pxAnchorPoint->ContainsPosition(pxTarget->GetPosition()))
            return false;
    }
    return Kelto_Navigation::TestParams::IsLinkValid(rxConnection);
}

// The copy points at the same actor and anchor, so both must outlive the use of the clone as well.
Kelto_Navigation::TestParams* Talmor_Navigation::WaypointTestParams::Clone() const
{
    return KELTO_NEW WaypointTestParams(*this);
}

// ---------------------------------------------------------------------------
// Settings objects

bool Talmor_Navigation::ThreatParams::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    // Takes back the two version words that WriteToChunkStream puts before the position.
    return ReadAnyVersion(rxStream) && ReadAnyVersion(rxStream) && m_xThreatPosition.ReadFromChunkStream(rxStream);
}

void Talmor_Navigation::ThreatParams::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << uWRITTEN_VERSION << uWRITTEN_VERSION;
    m_xThreatPosition.WriteToChunkStream(rxStream);
}

bool Talmor_Navigation::LineOfFireSearchParams::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    // Reading stops at the first failure and keeps what was read before it, so a false result can
    // leave the settings partly filled.
    return ReadAnyVersion(rxStream) && Kelto_Navigation::FloodParams::ReadFromChunkStream(rxStream) &&
           ReadBool(rxStream, m_bWantClearLineOfFire);
}

void Talmor_Navigation::LineOfFireSearchParams::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << uWRITTEN_VERSION;
    Kelto_Navigation::FloodParams::WriteToChunkStream(rxStream);
    rxStream << m_bWantClearLineOfFire;
}

bool Talmor_Navigation::DirectedLineOfFireSearchParams::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    // The base block sits whole, with its own version word, between this level's version and the
    // two positions. The version does not select a layout, so an added field would shift all that
    // follows it.
    return ReadAnyVersion(rxStream) && LineOfFireSearchParams::ReadFromChunkStream(rxStream) &&
           m_xFromPosition.ReadFromChunkStream(rxStream) && m_xToPosition.ReadFromChunkStream(rxStream);
}

void Talmor_Navigation::DirectedLineOfFireSearchParams::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << uWRITTEN_VERSION;
    LineOfFireSearchParams::WriteToChunkStream(rxStream);
    m_xFromPosition.WriteToChunkStream(rxStream);
    m_xToPosition.WriteToChunkStream(rxStream);
}

// ---------------------------------------------------------------------------
// Kind 2001

bool Talmor_Navigation::AvoidLineOfFireFunctor::IsOfType(u32 uTypeID) const
{
    return uTypeID == FUNCTOR_TYPE_AVOID_LINE_OF_FIRE || PathFindFunctor::IsOfType(uTypeID);
}

void Talmor_Navigation::AvoidLineOfFireFunctor::ReadParams(Vesk_Behaviour* pxBehaviour,
                                                          const Kelto_Navigation::FunctorParams& rxParams)
{
    PathFindFunctor::ReadParams(pxBehaviour, rxParams);
    // Settings of another kind still feed the base search but leave the threat as it was. The test
    // also guards the static_cast below.
    if (!rxParams.IsOfType(FUNCTOR_PARAMS_THREAT))
        return;
    Kelto_Vector_3 xThreat;
    if (Kelto_Navigation::ResolveMetaVector(static_cast<const ThreatParams&>(rxParams).m_xThreatPosition, pxBehaviour,
                                            xThreat))
        SetThreatPosition(xThreat);
}

Kelto_Navigation::FunctorParams* Talmor_Navigation::AvoidLineOfFireFunctor::CreateParams() const
{
    return Kelto_Navigation::CreateFunctorParamsOfKind(FUNCTOR_PARAMS_THREAT);
}

void Talmor_Navigation::AvoidLineOfFireFunctor::WriteParams(Kelto_Navigation::FunctorParams& rxParams) const
{
    PathFindFunctor::WriteParams(rxParams);
    if (!rxParams.IsOfType(FUNCTOR_PARAMS_THREAT))
        return;
    // Writes the chosen waypoint's position as a constant, not the position once given to
    // SetThreatPosition. If no waypoint is found, the settings keep the position they had.
    if (const Kelto_AI_NavVertex* pxThreat = Kelto_AI_Navigation_System::GetWaypoint(m_usThreatWaypointID))
        static_cast<ThreatParams&>(rxParams).m_xThreatPosition =
            Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(pxThreat->GetPosition()));
}

bool Talmor_Navigation::AvoidLineOfFireFunctor::SetThreatPosition(const Kelto_Vector_3& xPosition)
{
    // The test params in force now decide which waypoints count; changing them later does not
    // choose the threat again.
    const u16 usNearest = Kelto_AI_Navigation_System::GetNearestWaypointID(xPosition, GetTestParams());
    if (usNearest == KELTO_INVALID_WAYPOINT_ID)
        return false;
    m_usThreatWaypointID = usNearest;
    return true;
}

f32 Talmor_Navigation::AvoidLineOfFireFunctor::CalculateHeuristic(const Kelto_Navigation::SearchData& rxSearchData)
{
    // An estimate of 40 becomes 10, so the cost already paid weighs more in the search.
    return PathFindFunctor::CalculateHeuristic(rxSearchData) * fHEURISTIC_WEIGHT;
}

f32 Talmor_Navigation::AvoidLineOfFireFunctor::CalculateTraversalCost(const Kelto_Navigation::SearchData& rxSearchData)
{
    const f32 fBase = PathFindFunctor::CalculateTraversalCost(rxSearchData);
    const Kelto_AI_LOFData* pxLOFData = GetLineOfFireData();
    if (!pxLOFData)
    {
        // Every step of every such search would report it again.
        static Kelto_ReportLimiter s_xLimiter;
        KELTO_LIMITED_ASSERTF(s_xLimiter, "%s",
                              "CalculateTraversalCost() - path find functor that uses LOF Data but we have none. LOF "
                              "Data needs to be included in Waypoint Generation.");
        return fBase;
    }
    const Kelto_AI_NavVertex* pxThreat = Kelto_AI_Navigation_System::GetWaypoint(m_usThreatWaypointID);
    if (!pxThreat || !rxSearchData.m_pxNextWP)
        return fBase;
    // Points from the next waypoint towards the threat, because the sector is looked up in that
    // waypoint's own data.
    const Kelto_Vector_3 r = pxThreat->GetPosition() - rxSearchData.m_pxNextWP->GetPosition();
    const f32 d = r.Magnitude();
    const u32 uSector = Kelto_AI_LOFData::GetSectorOfDirection(r);
    // Sector distances of 120 and 80 give a radius of 200 * 0.05 = 10. With the threat 6 away,
    // fInside is 4 and the step costs 16 times its base; from 10 away it costs just the base.
    const f32 fRadius = (pxLOFData->GetFirstSetValueBySector(rxSearchData.m_usNextWaypointID, uSector) +
                         pxLOFData->GetSecondSetValueBySector(rxSearchData.m_usNextWaypointID, uSector)) *
                        fEXPOSURE_SCALE;
    if (fRadius > d)
    {
        const f32 fInside = fRadius - d;
        return fBase * fInside * fInside;
    }
    return fBase;
}
