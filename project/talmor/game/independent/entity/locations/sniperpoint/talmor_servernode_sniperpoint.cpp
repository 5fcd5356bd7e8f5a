/*
 * Works out which of eight sectors around the point have a clear view in each posture, then
 * answers where to look and whether an actor can be seen from here or from a linked point.
 * GenerateAllSectors() fills the table by casting rays, once after a record is read and again
 * after loading. Later queries read the table, and the visibility ones cast a ray of their own as
 * well. Sectors are flat, so height enters through the eye point of the posture. Changes to the
 * masks show up in the table at the next generation.
 */
#include "project/talmor/game/independent/entity/locations/sniperpoint/talmor_servernode_sniperpoint.h"

#include <cmath>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/game/independent/entity/locations/talmor_node_actoraccess.h"

// The server actors answer through Talmor_NodeActorAccess, which Talmor_ServerEntity_Actor::InstallNodeActorAccess()
// installs over Talmor_ServerEntity_Actor::FindByGUID().

namespace
{
const u32 uPROPERTY_KIND = 3;
const u32 uPROPERTY_READ_ONLY = 1;
const u32 uGUID_BYTES = 4;
const float fCOS_45 = 0.70710677f;
// Edges closer than 10 degrees leave no sector worth watching.
const float fNARROWEST_SECTOR_DOT = 0.9848077f;
const s32 iTURN_STEP_DEGREES = 2;
// Steps of 2 from 0 to 44 give 23 tries, all short of the 45 degrees between default edges, so a
// turned edge cannot reach the other one.
const s32 iTURN_LAST_DEGREES = 44;

// Edges A and B of the eight default sectors, (x, z), clockwise from +z.
const float afDEFAULT_EDGES[8][4] = {
    {0.0f, 1.0f, fCOS_45, fCOS_45},    {fCOS_45, fCOS_45, 1.0f, 0.0f},     {1.0f, 0.0f, fCOS_45, -fCOS_45},
    {fCOS_45, -fCOS_45, 0.0f, -1.0f},  {0.0f, -1.0f, -fCOS_45, -fCOS_45},  {-fCOS_45, -fCOS_45, -1.0f, 0.0f},
    {-1.0f, 0.0f, -fCOS_45, fCOS_45},  {-fCOS_45, fCOS_45, 0.0f, 1.0f},
};

float Dot(const Kelto_Vector_3& a, const Kelto_Vector_3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Flattened to the horizontal plane and normalised; false for a vertical or zero direction.
bool Horizontal(const Kelto_Vector_3& xDirection, Kelto_Vector_3& rxOut)
{
    const float fLengthSquared = xDirection.x * xDirection.x + xDirection.z * xDirection.z;
    // Written as a negated comparison so that a length that is not a number is refused along with
    // zero, before the division below.
    if (!(fLengthSquared > 0.0f))
        return false;
    const float fInverse = 1.0f / std::sqrt(fLengthSquared);
    rxOut = Kelto_Vector_3(xDirection.x * fInverse, 0.0f, xDirection.z * fInverse);
    return true;
}

// A positive angle carries +x towards +z: (1, 0) turned by 90 degrees becomes (0, 1). The default
// sectors run the other way, from +z towards +x, so a negative angle moves edge A towards edge B.
Kelto_Vector_3 TurnAboutVertical(const Kelto_Vector_3& xEdge, float fRadians)
{
    const float fCos = std::cos(fRadians);
    const float fSin = std::sin(fRadians);
    return Kelto_Vector_3(xEdge.x * fCos - xEdge.z * fSin, 0.0f, xEdge.z * fCos + xEdge.x * fSin);
}

// The shared answer of a query; the caller reads it before the next one.
const Kelto_LOS_Result& CastRay(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, float fRange,
                                u32 uIgnore)
{
    const Kelto_LOS_InputData xInput(xStart, xDirection, uIgnore, fRange);
    return *Kelto_LOS::QueryWorldAndEntities(xInput);
}

bool SectorRayBlocked(const Kelto_Vector_3& xEye, const Kelto_Vector_3& xEdge)
{
    const Kelto_LOS_Result& rxResult =
        CastRay(xEye, xEdge, Talmor_ServerNode_SniperPoint::SECTOR_RAY_LENGTH, Kelto_LOS::uNO_ENTITY);
    // A hit on the world or on an entity is enough to block the edge.
    return rxResult.m_bHitWorld || rxResult.m_uEntityHit != Kelto_LOS::uNO_ENTITY;
}

// Whether a ray from the eye to the target meets no world and the actor first.
bool SeesActor(const Kelto_Vector_3& xEye, const Kelto_Vector_3& xTarget, u32 uActorGuid, u32 uIgnore)
{
    // Here the direction carries the distance and the range is 1; the sector rays do the reverse
    // and pass a unit edge with a length. The target's own body has to be what the ray hits, so a
    // ray that hits nothing counts as not seeing it.
    const Kelto_LOS_Result& rxResult = CastRay(xEye, xTarget - xEye, 1.0f, uIgnore);
    return !rxResult.m_bHitWorld && rxResult.m_uEntityHit == uActorGuid;
}

u32 IgnoreOf(u32 uGuid)
{
    // GUIDs and the ray query have separate marks for none, so one is turned into the other before
    // it is passed as the entity to ignore.
    return uGuid == KELTO_GUID_UNREGISTERED ? Kelto_LOS::uNO_ENTITY : uGuid;
}
} // namespace

Talmor_ServerNode_SniperPoint::Talmor_ServerNode_SniperPoint(u32 uGuid, u16 usClassification)
    : Kelto_ServerNode_OrientedNode(uGuid, usClassification), m_fScore(DEFAULT_SCORE), m_fExposure(0.0f),
      m_bUseSectorMask(false)
{
    for (bool& b : m_abSectorDisabled)
        b = false;
    for (bool& b : m_abPostureDisabled)
        b = false;
    // This value marks a free slot; the link search, the count and the reader test for it.
    for (u32& u : m_auLinkedSniperPointGuids)
        u = KELTO_GUID_UNREGISTERED;
    GetList().AddToList(this, true);
}

Talmor_ServerNode_SniperPoint::~Talmor_ServerNode_SniperPoint()
{
    // A node refused as a duplicate GUID was never listed.
    if (GetList().FindEntity(GetGuid(), false) == this)
        GetList().RemoveFromList(this);
}

Kelto_Entity_Server* Talmor_ServerNode_SniperPoint::Create(u32 uGuid)
{
    return KELTO_NEW Talmor_ServerNode_SniperPoint(uGuid, TALMOR_ENTITYCLASS_SNIPERPOINT);
}

Kelto_HashedList<Talmor_ServerNode_SniperPoint>& Talmor_ServerNode_SniperPoint::GetList()
{
    static Kelto_HashedList<Talmor_ServerNode_SniperPoint> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Talmor_ServerNode_SniperPoint* Talmor_ServerNode_SniperPoint::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

bool Talmor_ServerNode_SniperPoint::IsClassification(u16 usClassification)
{
    return usClassification == TALMOR_ENTITYCLASS_SNIPERPOINT ||
           Kelto_ServerNode_OrientedNode::IsClassification(usClassification);
}

// After the assertion an unknown posture still yields a usable stance, standing. The reverse
// conversion falls back in the same way.
u32 Talmor_ServerNode_SniperPoint::GetActorStanceEnumFromSniperPointPosture(u32 uPosture)
{
    switch (uPosture)
    {
    case TALMOR_SNIPERPOINT_POSTURE_STANDING: return STANCE_STANDING;
    case TALMOR_SNIPERPOINT_POSTURE_CROUCHING: return STANCE_CROUCHING;
    case TALMOR_SNIPERPOINT_POSTURE_PRONE: return STANCE_PRONE;
    default:
        KELTO_ASSERT(false, "Talmor_ServerNode_SniperPoint::GetActorStanceEnumFromSniperPointPosture - Trying to "
                            "convert from Invalid Sniper Point Posture");
        return STANCE_STANDING;
    }
}

u32 Talmor_ServerNode_SniperPoint::GetSniperPointPostureFromActorStanceEnum(u32 uStance)
{
    switch (uStance)
    {
    case STANCE_CROUCHING: return TALMOR_SNIPERPOINT_POSTURE_CROUCHING;
    case STANCE_PRONE: return TALMOR_SNIPERPOINT_POSTURE_PRONE;
    case STANCE_STANDING: return TALMOR_SNIPERPOINT_POSTURE_STANDING;
    default:
        KELTO_ASSERT(false, "Talmor_ServerNode_SniperPoint::GetSniperPointPostureFromActorStanceEnum - Trying to "
                            "convert from Invalid Actor Stance");
        return TALMOR_SNIPERPOINT_POSTURE_STANDING;
    }
}

float Talmor_ServerNode_SniperPoint::GetEyeHeight(u32 uPosture)
{
    switch (uPosture)
    {
    case TALMOR_SNIPERPOINT_POSTURE_CROUCHING: return 1.3f;
    case TALMOR_SNIPERPOINT_POSTURE_PRONE: return 0.5f;
    // Covers standing and also values that are not a posture, so no caller gets a height of zero.
    default: return 1.6f;
    }
}

// Up is the smaller y: a crouching eye over a position with y 10 is at 8.7.
Kelto_Vector_3 Talmor_ServerNode_SniperPoint::GetEyePoint(u32 uPosture, const Kelto_Vector_3& xPosition) const
{
    // The world's y axis points down.
    return Kelto_Vector_3(xPosition.x, xPosition.y - GetEyeHeight(uPosture), xPosition.z);
}

bool Talmor_ServerNode_SniperPoint::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut,
                                                const Kelto_Any_Type& xArgument)
{
    if (uPropertyID == PROPERTY_START_STANCE)
    {
        const u32 uPosture = GetLowestAvailablePosture();
        // No available posture is an ordinary result, for instance when the facing is blocked, so
        // it is handled here before the conversion, which would assert on it.
        const u32 uStance = uPosture == TALMOR_SNIPERPOINT_NO_POSTURE
                                ? (u32)STANCE_STANDING
                                : GetActorStanceEnumFromSniperPointPosture(uPosture);
        rxOut = Kelto_Any_Enumeration((s32)uStance, ACTOR_STANCE_ENUMERATION);
        return true;
    }
    return Kelto_ServerNode_OrientedNode::GetProperty(uPropertyID, rxOut, xArgument);
}

void Talmor_ServerNode_SniperPoint::EnumerateProperties(Kelto_PropertySink& rxSink)
{
    // The sink gets a fixed value of 0 as the enumeration's entry; the stance worked out from the
    // sectors comes from GetProperty().
    rxSink.AddProperty(PROPERTY_START_STANCE, Kelto_Any_Type(Kelto_Any_Enumeration(0, ACTOR_STANCE_ENUMERATION)),
                       uPROPERTY_KIND, uPROPERTY_READ_ONLY, "Sniper Point Start Stance",
                       "The lowest available stance to enter at initial Sniper Point orientation");
    Kelto_ServerNode_OrientedNode::EnumerateProperties(rxSink);
}

bool Talmor_ServerNode_SniperPoint::IsSectorEnabled(u32 uPosture, u32 uSector) const
{
    // The range tests must stand before the table access. They make an index outside the table
    // read as disabled, so callers need not check first.
    return uPosture < TALMOR_SNIPERPOINT_NUM_POSTURES && uSector < NUM_SECTORS &&
           m_axSectors[uPosture][uSector].m_bEnabled;
}

bool Talmor_ServerNode_SniperPoint::HasEnabledSector(u32 uPosture) const
{
    for (u32 u = 0; u < NUM_SECTORS; ++u)
        if (IsSectorEnabled(uPosture, u))
            return true;
    return false;
}

bool Talmor_ServerNode_SniperPoint::FindSectorContainingDirection(u32 uPosture, const Kelto_Vector_3& xDirection,
                                                                  u32& ruSector) const
{
    Kelto_Vector_3 xFlat;
    // A direction straight up or down has no sector; ruSector is left as the caller set it.
    if (uPosture >= TALMOR_SNIPERPOINT_NUM_POSTURES || !Horizontal(xDirection, xFlat))
        return false;
    for (u32 u = 0; u < NUM_SECTORS; ++u)
    {
        const Talmor_SniperPointSector& rxSector = m_axSectors[uPosture][u];
        // The direction matches when its unsigned angle from edge A is smaller than the angle
        // between the edges. In default sector 0, a direction 30 degrees from +z gives 0.866
        // against 0.707 and matches. The lowest-numbered enabled match wins.
        if (rxSector.m_bEnabled && Dot(rxSector.m_xEdgeA, xFlat) > Dot(rxSector.m_xEdgeA, rxSector.m_xEdgeB))
        {
            ruSector = u;
            return true;
        }
    }
    return false;
}

u32 Talmor_ServerNode_SniperPoint::GetSectorTowardsPosition(u32 uPosture, const Kelto_Vector_3& xPosition) const
{
    u32 uSector = NO_SECTOR;
    // The node's position serves as well as the eye, which is straight above it: the height is
    // dropped when the direction is flattened.
    if (!FindSectorContainingDirection(uPosture, xPosition - m_xPosition, uSector))
        return NO_SECTOR;
    return uSector;
}

bool Talmor_ServerNode_SniperPoint::GetRandomDirectionInSector(u32 uPosture, u32 uSector,
                                                               Kelto_Vector_3& rxDirection) const
{
    if (!IsSectorEnabled(uPosture, uSector))
        return false;
    // An angle between the edges' angles: within one quadrant x and z move monotonically, so
    // each stays between the edges' values.
    const Talmor_SniperPointSector& rxSector = m_axSectors[uPosture][uSector];
    const float fAngleA = std::atan2(rxSector.m_xEdgeA.z, rxSector.m_xEdgeA.x);
    float fSpan = std::atan2(rxSector.m_xEdgeB.z, rxSector.m_xEdgeB.x) - fAngleA;
    // Angles jump at the -x axis. In default sector 5, edge A is at -135 degrees and edge B at
    // 180, a raw span of 315; taking off a full turn leaves the real -45.
    if (fSpan > Kelto_Maths::Pi)
        fSpan -= Kelto_Maths::TwoPi;
    else if (fSpan < -Kelto_Maths::Pi)
        fSpan += Kelto_Maths::TwoPi;
    const float fAngle = fAngleA + Kelto_Random::GetFloat() * fSpan;
    rxDirection = Kelto_Vector_3(std::cos(fAngle), 0.0f, std::sin(fAngle));
    return true;
}

u32 Talmor_ServerNode_SniperPoint::ChooseSector(u32 uPosture, const Kelto_Vector_3& xCurrentDirection) const
{
    u32 uCurrent = NO_SECTOR;
    if (!FindSectorContainingDirection(uPosture, xCurrentDirection, uCurrent))
        uCurrent = NO_SECTOR;
    u32 auEnabled[NUM_SECTORS];
    u32 uNumEnabled = 0;
    for (u32 u = 0; u < NUM_SECTORS; ++u)
        if (IsSectorEnabled(uPosture, u))
            auEnabled[uNumEnabled++] = u;
    if (uNumEnabled == 0)
        return NO_SECTOR;
    // A lone enabled sector is returned however far it is from the current one; the limit on
    // turning applies when there is a choice.
    if (uNumEnabled == 1)
        return auEnabled[0];
    // From sector 1, a pick of 3 is accepted, while a pick of 5 is four away and leaves the
    // marksman in sector 1. Picking the current sector again is possible too.
    const u32 uPicked = auEnabled[Kelto_Random::GetInt(0, (int)uNumEnabled - 1)];
    // A marksman does not swing round further than two sectors at once; indices do not wrap.
    const u32 uApart = uCurrent > uPicked ? uCurrent - uPicked : uPicked - uCurrent;
    return uApart > 2 ? uCurrent : uPicked;
}

bool Talmor_ServerNode_SniperPoint::CanSeeActor(u32 uActorGuid, u32 uIgnoreGuid, u32& ruSector,
                                                u32& ruPosture) const
{
    Talmor_NodeActorAccess* pxActors = Talmor_NodeActorAccess::Get();
    if (!pxActors || !pxActors->ActorExists(uActorGuid))
        return false;
    // Up to this point a false result leaves the outputs as they were; from here on it leaves them
    // at the none values.
    ruSector = NO_SECTOR;
    ruPosture = TALMOR_SNIPERPOINT_NO_POSTURE;
    Kelto_Vector_3 xTarget;
    if (!pxActors->GetTargetPoint(uActorGuid, xTarget))
        return false;
    if ((xTarget - m_xPosition).MagnitudeSquared() > MAX_VIEW_DISTANCE * MAX_VIEW_DISTANCE)
        return false;
    // Prone is tried first and the search ends at the first success, so the marksman exposes
    // himself no more than he has to.
    for (s32 iPosture = TALMOR_SNIPERPOINT_POSTURE_PRONE; iPosture >= 0; --iPosture)
    {
        // The table lookup is cheap and rules out blocked or disabled sectors before a ray is
        // spent on them.
        const u32 uSector = GetSectorTowardsPosition((u32)iPosture, xTarget);
        if (uSector == NO_SECTOR)
            continue;
        if (SeesActor(GetEyePoint((u32)iPosture, m_xPosition), xTarget, uActorGuid, IgnoreOf(uIgnoreGuid)))
        {
            ruSector = uSector;
            ruPosture = (u32)iPosture;
            return true;
        }
    }
    return false;
}

// Searches the links for the one that sees the actor from the highest posture value, prone being
// the top. If the first link sees him crouching and the third prone, the third is returned; on
// equal postures the earlier link stays. Once prone is found, the remaining links leave their
// posture loop at once.
bool Talmor_ServerNode_SniperPoint::FindLinkedSniperPointWithView(u32 uActorGuid, u32& ruLinkedGuid, u32& ruSector,
                                                                  u32& ruPosture) const
{
    Talmor_NodeActorAccess* pxActors = Talmor_NodeActorAccess::Get();
    if (!pxActors || !pxActors->ActorExists(uActorGuid))
        return false;
    ruLinkedGuid = KELTO_GUID_UNREGISTERED;
    ruSector = NO_SECTOR;
    ruPosture = TALMOR_SNIPERPOINT_NO_POSTURE;
    Kelto_Vector_3 xTarget;
    if (!pxActors->GetTargetPoint(uActorGuid, xTarget))
        return false;
    bool bRecorded = false;
    for (u32 uLink = 0; uLink < MAX_LINKED_SNIPER_POINTS; ++uLink)
    {
        const u32 uLinkedGuid = m_auLinkedSniperPointGuids[uLink];
        if (uLinkedGuid == KELTO_GUID_UNREGISTERED)
            continue;
        const Talmor_ServerNode_SniperPoint* pxLinked = FindByGUID(uLinkedGuid);
        // A link may name a point that no longer exists, is inactive or is taken by someone else;
        // such links are passed over.
        if (!pxLinked || !pxLinked->IsActive() || pxLinked->IsOccupied())
            continue;
        // Measured from the linked point, so a target out of range of this node can still be in
        // range of a link.
        if ((xTarget - pxLinked->m_xPosition).MagnitudeSquared() > MAX_VIEW_DISTANCE * MAX_VIEW_DISTANCE)
            continue;
        for (s32 iPosture = TALMOR_SNIPERPOINT_POSTURE_PRONE; iPosture >= 0; --iPosture)
        {
            // A posture no higher than the one found already cannot improve on it.
            if (bRecorded && (u32)iPosture <= ruPosture)
                break;
            const u32 uSector = pxLinked->GetSectorTowardsPosition((u32)iPosture, xTarget);
            if (uSector == NO_SECTOR)
                continue;
            // No entity is left out of this ray, unlike in CanSeeActor(): the linked point was
            // just found to be unoccupied.
            if (SeesActor(pxLinked->GetEyePoint((u32)iPosture, pxLinked->m_xPosition), xTarget, uActorGuid,
                          Kelto_LOS::uNO_ENTITY))
            {
                ruLinkedGuid = uLinkedGuid;
                ruSector = uSector;
                ruPosture = (u32)iPosture;
                bRecorded = true;
                break;
            }
        }
    }
    return bRecorded;
}

float Talmor_ServerNode_SniperPoint::GetScore() const
{
    // Limited on the way out and not in storage: a score of 250 is reported as 100, but the writer
    // saves 250.
    return m_fScore < -100.0f ? -100.0f : (m_fScore > 100.0f ? 100.0f : m_fScore);
}

u32 Talmor_ServerNode_SniperPoint::GetNumLinkedSniperPoints() const
{
    u32 uCount = 0;
    for (u32 uGuid : m_auLinkedSniperPointGuids)
        if (uGuid != KELTO_GUID_UNREGISTERED)
            ++uCount;
    return uCount;
}

u32 Talmor_ServerNode_SniperPoint::GetLinkedSniperPointGuid(u32 uIndex) const
{
    // An index past the end gives the same answer as a free slot, so callers need one test for
    // both.
    return uIndex < MAX_LINKED_SNIPER_POINTS ? m_auLinkedSniperPointGuids[uIndex] : KELTO_GUID_UNREGISTERED;
}

u32 Talmor_ServerNode_SniperPoint::GetLowestAvailablePosture() const
{
    // The third column of the orientation is taken as the facing. If it is vertical, no posture
    // matches and the result is no posture.
    const Kelto_Vector_3 xFacing = GetOrientation().GetColumn2();
    for (s32 iPosture = TALMOR_SNIPERPOINT_POSTURE_PRONE; iPosture >= 0; --iPosture)
    {
        u32 uSector = NO_SECTOR;
        if (FindSectorContainingDirection((u32)iPosture, xFacing, uSector))
            return (u32)iPosture;
    }
    return TALMOR_SNIPERPOINT_NO_POSTURE;
}

void Talmor_ServerNode_SniperPoint::BuildDefaultSectors(u32 uPosture, bool bEnable)
{
    if (uPosture >= TALMOR_SNIPERPOINT_NUM_POSTURES)
        return;
    for (u32 u = 0; u < NUM_SECTORS; ++u)
    {
        Talmor_SniperPointSector& rxSector = m_axSectors[uPosture][u];
        rxSector.m_iSectorID = (s32)u;
        rxSector.m_xEdgeA = Kelto_Vector_3(afDEFAULT_EDGES[u][0], 0.0f, afDEFAULT_EDGES[u][1]);
        rxSector.m_xEdgeB = Kelto_Vector_3(afDEFAULT_EDGES[u][2], 0.0f, afDEFAULT_EDGES[u][3]);
        // The sector mask counts only while m_bUseSectorMask is set, and it applies to the three
        // postures alike.
        rxSector.m_bEnabled = bEnable && (!m_bUseSectorMask || !m_abSectorDisabled[u]);
    }
}

void Talmor_ServerNode_SniperPoint::GenerateSectors(u32 uPosture, const Kelto_Vector_3& xPosition)
{
    if (uPosture >= TALMOR_SNIPERPOINT_NUM_POSTURES)
        return;
    const Kelto_Vector_3 xEye = GetEyePoint(uPosture, xPosition);
    // Going back to the default edges lets the method run again safely in a changed world:
    // otherwise a second run would trim edges that the first had already moved and could not
    // reopen a closed sector.
    BuildDefaultSectors(uPosture, !m_abPostureDisabled[uPosture]);
    for (u32 u = 0; u < NUM_SECTORS; ++u)
    {
        Talmor_SniperPointSector& rxSector = m_axSectors[uPosture][u];
        if (!rxSector.m_bEnabled)
            continue;
        // The two edges stand for the whole sector: both blocked closes it, both clear keeps it
        // whole, and one blocked leads to the trimming below.
        const bool bBlockedA = SectorRayBlocked(xEye, rxSector.m_xEdgeA);
        const bool bBlockedB = SectorRayBlocked(xEye, rxSector.m_xEdgeB);
        if (bBlockedA && bBlockedB)
        {
            rxSector.m_bEnabled = false;
            continue;
        }
        if (!bBlockedA && !bBlockedB)
            continue;
        // Turn the blocked edge towards the other one until it looks past the obstacle.
        Kelto_Vector_3& rxEdge = bBlockedA ? rxSector.m_xEdgeA : rxSector.m_xEdgeB;
        // Negative turns edge A towards B, positive turns B towards A, so the sector can only get
        // narrower.
        const s32 iSign = bBlockedA ? -1 : 1;
        bool bCleared = false;
        for (s32 iDegrees = 0; iDegrees <= iTURN_LAST_DEGREES && !bCleared; iDegrees += iTURN_STEP_DEGREES)
        {
            // Turned from the original edge on each try, because rxEdge is replaced only on
            // success; the angles do not add up.
            const Kelto_Vector_3 xTurned =
                TurnAboutVertical(rxEdge, (float)(iSign * iDegrees) * Kelto_Maths::DegreesToRadians);
            const Kelto_LOS_Result& rxResult =
                CastRay(xEye, xTurned, SECTOR_RAY_LENGTH, Kelto_LOS::uNO_ENTITY);
            // An entity hit passes here although SectorRayBlocked() counts it as blocked, so an
            // edge stopped by an entity alone is accepted at 0 degrees, unturned.
            if (!rxResult.m_bHitWorld || rxResult.m_uEntityHit != Kelto_LOS::uNO_ENTITY)
            {
                rxEdge = xTurned;
                bCleared = true;
            }
        }
        // From a full 45 degrees, a turn of 34 leaves 11 and a dot of 0.982, which is kept; a turn
        // of 36 leaves 9 and 0.988, which closes the sector.
        if (!bCleared || Dot(rxSector.m_xEdgeA, rxSector.m_xEdgeB) > fNARROWEST_SECTOR_DOT)
            rxSector.m_bEnabled = false;
    }
}

// With all sectors enabled this casts 48 edge rays, and up to 23 more for each half-blocked
// sector, so it belongs in loading rather than in a frame's work.
void Talmor_ServerNode_SniperPoint::GenerateAllSectors()
{
    for (u32 uPosture = 0; uPosture < TALMOR_SNIPERPOINT_NUM_POSTURES; ++uPosture)
        GenerateSectors(uPosture, m_xPosition);
}

void Talmor_ServerNode_SniperPoint::PostLoadInitialise()
{
    Kelto_ServerNode_OrientedNode::PostLoadInitialise();
    // Level files may hold the entities before the static world: check the sectors again once
    // everything is in place, which gives what the read gave when the world came first.
    GenerateAllSectors();
}

// Blocks were added to the record as the version rose, and the tests below must keep the order in
// which the writer puts them out. One block read wrongly shifts everything after it.
void Talmor_ServerNode_SniperPoint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    Kelto_ServerNode_OrientedNode::ReadFromChunkStream(xStream);
    if (uVersion > 2)
        xStream >> m_fExposure;
    if (uVersion > 7)
        xStream >> m_fScore;
    // A version 8 record does hold a score: it is read to keep the stream in step and then
    // replaced by the default.
    if (uVersion < 9)
        m_fScore = DEFAULT_SCORE;
    // Version 4 stores one set of eight sectors, which goes to posture 0; later versions store
    // three sets. Record 13 of these lands in posture 1, sector 5.
    const u32 uNumSectorRecords = uVersion == 4 ? NUM_SECTORS : (uVersion > 4 ? NUM_SECTORS * 3 : 0);
    for (u32 u = 0; u < uNumSectorRecords; ++u)
    {
        Talmor_SniperPointSector& rxSector = m_axSectors[u / NUM_SECTORS][u % NUM_SECTORS];
        // These values are overwritten when GenerateAllSectors() rebuilds the table from the
        // defaults, but they still have to be read to reach the fields behind them.
        xStream >> rxSector.m_iSectorID >> rxSector.m_xEdgeA >> rxSector.m_xEdgeB >> rxSector.m_bEnabled;
    }
    if (uVersion > 5)
    {
        xStream >> m_bUseSectorMask;
        for (bool& b : m_abSectorDisabled)
            xStream >> b;
    }
    if (uVersion > 6)
    {
        // Clears links from before, so a shorter list in the record leaves no old ones behind.
        for (u32& u : m_auLinkedSniperPointGuids)
            u = KELTO_GUID_UNREGISTERED;
        s32 iCount = 0;
        xStream >> iCount;
        const u32 uBytesLeft = xStream.GetBytesLeft();
        // Multiplied in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32 bits and pass
        // the test.
        if (iCount < 0 || (u64)iCount * uGUID_BYTES > uBytesLeft)
        {
            // The rest of the record cannot be trusted; the sectors are still checked.
            KELTO_ASSERTF(false, "Talmor_ServerNode_SniperPoint::ReadFromChunkStream - %d linked points but %u bytes left",
                          static_cast<int>(iCount), uBytesLeft);
            GenerateAllSectors();
            return;
        }
        u32 uStored = 0;
        for (s32 i = 0; i < iCount; ++i)
        {
            u32 uGuid = KELTO_GUID_UNREGISTERED;
            // Read even when the slots are full or the entry is empty, because the posture flags
            // follow the list. Empty entries are dropped, which packs the links to the front.
            xStream >> uGuid;
            if (uGuid != KELTO_GUID_UNREGISTERED && uStored < MAX_LINKED_SNIPER_POINTS)
                m_auLinkedSniperPointGuids[uStored++] = uGuid;
        }
    }
    if (uVersion > 9)
    {
        for (bool& b : m_abPostureDisabled)
            xStream >> b;
    }
    // Has to come last, since it depends on the position, the sector mask and the posture flags
    // read above.
    GenerateAllSectors();
}

void Talmor_ServerNode_SniperPoint::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    const u32 uVersion = CURRENT_GAME_VERSION;
    xStream << uVersion;
    Kelto_ServerNode_OrientedNode::WriteToChunkStream(xStream);
    // From here on the blocks are written without conditions, so the version in front must be
    // above 9 for the reader to take them all.
    xStream << m_fExposure << m_fScore;
    for (u32 uPosture = 0; uPosture < TALMOR_SNIPERPOINT_NUM_POSTURES; ++uPosture)
    {
        for (u32 u = 0; u < NUM_SECTORS; ++u)
        {
            const Talmor_SniperPointSector& rxSector = m_axSectors[uPosture][u];
            xStream << rxSector.m_iSectorID << rxSector.m_xEdgeA << rxSector.m_xEdgeB << rxSector.m_bEnabled;
        }
    }
    xStream << m_bUseSectorMask;
    for (bool b : m_abSectorDisabled)
        xStream << b;
    // The count is the number of slots, not of links: free slots are written too, and the reader
    // drops them.
    const s32 iCount = (s32)MAX_LINKED_SNIPER_POINTS;
    xStream << iCount;
    for (u32 uGuid : m_auLinkedSniperPointGuids)
        xStream << uGuid;
    for (bool b : m_abPostureDisabled)
        xStream << b;
}
