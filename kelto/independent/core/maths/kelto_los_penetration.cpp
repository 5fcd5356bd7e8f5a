/*
 * Builds a distance-sorted list of the surfaces a ray passes and cuts it where their stop
 * fractions reach 1. Query collects world hits first, then a client or server walk adds entities
 * through AddHit, and Trim drops what lies behind the cut. Hits stay in the slot where they were
 * written; g_aiSortOrder alone holds their order. The slot at s_iNumHits is kept prepared with the
 * current cut-off as its distance, so the next entity test has to beat it. All of this is
 * file-level state that the next query overwrites.
 */
#include "kelto/independent/core/maths/kelto_los_penetration.h"

#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_materialresponse_system.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/entity/kelto_entity_renderable.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_environment.h"

namespace
{
const int MAX_HITS = Kelto_LOS_Penetration::KELTO_LOS_PENETRATION_MAX_HITS;

Kelto_LOS_Result g_axOutputArray[MAX_HITS];
float g_afStopFraction[MAX_HITS];
int g_aiSortOrder[MAX_HITS];
int s_iNumHits = 0;
// Current cut-off of the ray. It shrinks during the entity walk whenever a new hit makes the
// fractions reach 1 earlier.
float s_fMaxDistance = 0.0f;

bool IsValidIndex(int i) { return i >= 0 && i < MAX_HITS; }

// The client walk's state: the interface, the entity hits still allowed
// (negative: no limit), and whether the walk is over.
struct Kelto_LOS_PenetrationEntityContext
{
    Kelto_LOS_PenetrationInterface* m_pxInterface;
    int m_iAllowed;
    // Cut-off at the start of the walk; it is a copy and does not follow s_fMaxDistance.
    float m_fMaxDistance;
    bool m_bDone;
};

// The ray walk's query object over the renderable BVH.
class PenetrationQuery
{
public:
    explicit PenetrationQuery(Kelto_LOS_PenetrationEntityContext* pxContext) : m_pxContext(pxContext) {}
    bool IsFinished() const { return m_pxContext->m_bDone; }
    float GetMaxDistance() const { return m_pxContext->m_fMaxDistance; }
    // Read live rather than from the context, so the walk sees the cut-off that AddHit has just
    // moved nearer.
    float GetCurrentDistance() const { return s_fMaxDistance; }
    bool IsIgnored(u32 uGuid, Kelto_Entity_Renderable* pxObject) const { return pxObject->GetGuid() == uGuid; }
    // Tests straight into the prepared slot, which AddHit then takes over without copying. The
    // return value tells whether the object was hit; the end of the walk is signalled separately
    // through m_bDone.
    bool TestLeaf(Kelto_Entity_Renderable* pxObject, const Kelto_LOS_InputData& xInput)
    {
        Kelto_LOS_Result& rxSlot = Kelto_LOS_Penetration::GetPreparedSlot();
        if (!pxObject->TestLineOfSight(xInput, rxSlot))
            return false;
        const u16 usClassification = pxObject->GetClassification();
        KELTO_ASSERTF(rxSlot.m_fDistanceToIntersection <= xInput.m_fInitialMaximumRange,
                      "LOSTest for entity class '%s' (%d) is not respecting maximum range. Dist to intersection: "
                      "%3.3f; Max Range: %3.3f.",
                      Kelto_Network::GetEntityClassificationName(usClassification), static_cast<int>(usClassification),
                      static_cast<double>(rxSlot.m_fDistanceToIntersection),
                      static_cast<double>(xInput.m_fInitialMaximumRange));
        if (!Kelto_LOS_Penetration::AddHit(*m_pxContext->m_pxInterface, usClassification))
            m_pxContext->m_bDone = true;
        // A negative allowance fails the first test and is never counted down. An allowance of 2
        // drops to 1, then to 0, and ends the walk with the second hit.
        if (m_pxContext->m_iAllowed > 0 && --m_pxContext->m_iAllowed == 0)
            m_pxContext->m_bDone = true;
        return true;
    }

private:
    Kelto_LOS_PenetrationEntityContext* m_pxContext;
};
} // namespace

// With a full array this falls back to the last slot, which keeps the reference in bounds but
// already holds a hit. Callers must therefore stop testing once AddHit has returned false.
Kelto_LOS_Result& Kelto_LOS_Penetration::GetPreparedSlot()
{
    return g_axOutputArray[s_iNumHits < MAX_HITS ? s_iNumHits : MAX_HITS - 1];
}

int Kelto_LOS_Penetration::GetNumHits() { return s_iNumHits; }

float Kelto_LOS_Penetration::GetMaxDistance() { return s_fMaxDistance; }

// The index is a rank by distance, translated to a slot through g_aiSortOrder. The pointer refers
// to the shared array, so the next query changes what it shows.
const Kelto_LOS_Result* Kelto_LOS_Penetration::GetHit(int i)
{
    if (i < 0 || i >= s_iNumHits || !IsValidIndex(g_aiSortOrder[i]))
    {
        KELTO_ASSERT(0, "Invalid LOS hit index");
        return nullptr;
    }
    return &g_axOutputArray[g_aiSortOrder[i]];
}

float Kelto_LOS_Penetration::GetStopFraction(int i)
{
    if (i < 0 || i >= s_iNumHits || !IsValidIndex(g_aiSortOrder[i]))
        return 0.0f;
    return g_afStopFraction[g_aiSortOrder[i]];
}

// Share stopped by the hits up to and including rank i: 0 before the first hit, and 1 past the
// last one even if the fractions add up to less.
float Kelto_LOS_Penetration::GetCumulativeStop(int i)
{
    if (i < 0)
        return 0.0f;
    if (i >= s_iNumHits)
        return 1.0f;
    float fTotal = 0.0f;
    for (int p = 0; p <= i; ++p)
    {
        const int e = g_aiSortOrder[p];
        if (!IsValidIndex(e))
        {
            KELTO_ASSERT(0, "Invalid LOS sort index");
            continue;
        }
        fTotal += g_afStopFraction[e];
    }
    // Absorbs rounding in the sum: three fractions of 0.33332 give 0.99996, which is returned as
    // 1.
    return fTotal > 0.9999f ? 1.0f : fTotal;
}

bool Kelto_LOS_Penetration::HasHitEntity(u32 uGuid)
{
    for (int i = 0; i < s_iNumHits; ++i)
        if (g_axOutputArray[i].m_uEntityHit == uGuid)
            return true;
    return false;
}

// Lists hits by rank, with the slot in brackets and the running total; the guid is printed for
// entity hits alone.
void Kelto_LOS_Penetration::DebugPrint()
{
    Kelto_DebugPrintf("LOS: NumHits = %d  MaxDistance = %f\n", s_iNumHits, static_cast<double>(s_fMaxDistance));
    float fTotal = 0.0f;
    for (int p = 0; p < s_iNumHits; ++p)
    {
        const int e = g_aiSortOrder[p];
        if (!IsValidIndex(e))
            continue;
        const Kelto_LOS_Result& x = g_axOutputArray[e];
        fTotal += g_afStopFraction[e];
        if (x.m_bHitWorld)
            Kelto_DebugPrintf("%3d: (%d)  dist=%11.6f   stop=%.3f  total=%.3f\n", p, e,
                              static_cast<double>(x.m_fDistanceToIntersection),
                              static_cast<double>(g_afStopFraction[e]), static_cast<double>(fTotal));
        else
            Kelto_DebugPrintf("%3d: (%d)  dist=%11.6f   stop=%.3f  total=%.3f  guid=%u\n", p, e,
                              static_cast<double>(x.m_fDistanceToIntersection),
                              static_cast<double>(g_afStopFraction[e]), static_cast<double>(fTotal), x.m_uEntityHit);
    }
}

// Two consecutive sub-indices share a polygon: 6 and 7 both give polygon 3. A polygon that can't
// be found is looked up with hash 0.
const void* Kelto_LOS_Penetration::GetPolygonMaterial(u32 uSubIndex)
{
    const Kelto_Physics_EnvironmentPolygon* pxPolygon = Kelto_Physics_Environment::GetPolygon(uSubIndex / 2);
    return Kelto_MaterialResponse_System::GetMaterialResponse(pxPolygon ? pxPolygon->m_uMaterialHash : 0, true);
}

void Kelto_LOS_Penetration::GetPolygonNormal(u32 uSubIndex, Kelto_Vector_3& rxNormal)
{
    // Rounds down to the first face of the pair, so 7 becomes 6 and both faces report the same
    // normal.
    const u32 uFace = (uSubIndex / 2) * 2;
    const Kelto_AVector3 v0 = Kelto_Physics_Environment::GetFaceVertex(uFace, 0);
    Kelto_AVector3 xNormal = (Kelto_Physics_Environment::GetFaceVertex(uFace, 1) - v0) ^
                             (Kelto_Physics_Environment::GetFaceVertex(uFace, 2) - v0);
    xNormal.NormaliseReturningMagnitude();
    rxNormal = Kelto_Vector_3(xNormal);
}

void Kelto_LOS_Penetration::CollectWorldHits(const Kelto_LOS_InputData* pxInput,
                                             Kelto_LOS_PenetrationInterface& rxInterface, float& rfTotal)
{
    KELTO_ASSERT(Kelto_Core::IsMainThread(), "Kelto_LOS_Penetration thinks  its only safe for the main thread at present.");
    // Cleared before the null check, so a query without input leaves an empty list and not the
    // previous one.
    s_iNumHits = 0;
    s_fMaxDistance = 0.0f;
    rfTotal = 0.0f;
    const Kelto_LOS_InputData* pxData = pxInput;
    KELTO_ASSERT(pxData, "Null input data pointer");
    if (!pxData)
        return;
    int iMaxWorld = rxInterface.GetMaxWorldHits();
    // A negative world limit means no hits, whereas a negative entity limit means no limit.
    if (iMaxWorld < 0)
        iMaxWorld = 0;
    Kelto_Physics_EnvironmentRayHit axStorage[MAX_HITS];
    Kelto_Physics_EnvironmentRayHits xHits{axStorage, 0, MAX_HITS};
    Kelto_Physics_Environment::RayQueryAll(*pxData, xHits);
    u32 uEntry = 0;
    while (uEntry < xHits.m_uCount && rfTotal < 1.0f)
    {
        // The comparison is with the last stored hit, not the last one read. For 5.000, 5.006 and
        // 5.012 the second is skipped, but the third is 0.012 from the first and counts.
        const Kelto_Physics_EnvironmentRayHit& xEntry = xHits.m_pxHits[uEntry];
        // Coincident hits, such as the shared edge of two triangles, count once.
        if (s_iNumHits > 0 &&
            Kelto_Maths::Abs(xEntry.m_fDistance - g_axOutputArray[s_iNumHits - 1].m_fDistanceToIntersection) <
                COINCIDENT_HIT_DISTANCE)
        {
            ++uEntry;
            continue;
        }
        const u32 uFace = xEntry.m_uFaceID;
        const u16 usFlags = Kelto_Physics_Environment::GetFaceFlags(uFace);
        const void* pxMaterial = GetPolygonMaterial(uFace);
        const float fStop = rxInterface.GetWorldStopFraction(pxMaterial);
        Kelto_LOS_Result& rxSlot = g_axOutputArray[s_iNumHits];
        // Must come before the other writes, because it clears the whole slot.
        rxSlot.Initialise(xEntry.m_fDistance);
        GetPolygonNormal(uFace, rxSlot.m_xNormal);
        // A positive dot product means the normal points along the ray, so a two-sided face hit
        // from behind gets its normal turned towards the ray's start.
        if ((usFlags & Kelto_Physics_Environment::POLYGON_FLAG_TWO_SIDED) &&
            rxSlot.m_xNormal.Dot(pxData->m_xDirection) > 0.0f)
            rxSlot.m_xNormal = -rxSlot.m_xNormal;
        rxSlot.m_bHitWorld = true;
        rxSlot.m_pxMaterial = pxMaterial;
        rxSlot.m_uSurfaceFlags = usFlags;
        const Kelto_Physics_EnvironmentPolygon* pxPolygon = Kelto_Physics_Environment::GetPolygon(uFace / 2);
        rxSlot.m_uMaterialHash = pxPolygon ? pxPolygon->m_uMaterialHash : 0;
        // Slot and rank are equal here, which relies on RayQueryAll delivering hits in ascending
        // distance; AddHit inserts into this order and needs it sorted.
        g_aiSortOrder[s_iNumHits] = s_iNumHits;
        g_afStopFraction[s_iNumHits] = fStop;
        rfTotal += fStop;
        ++s_iNumHits;
        // The eleventh stored hit is made to stop everything, whatever the interface answered. The
        // world thus fills at most 11 of the 12 slots and leaves one for an entity.
        if (s_iNumHits > MAX_WORLD_HITS_BEFORE_STOP)
        {
            g_afStopFraction[s_iNumHits - 1] = 1.0f;
            rfTotal = 1.0f;
        }
        ++uEntry;
    }
    s_iNumHits = Kelto_Maths::Min(s_iNumHits, iMaxWorld);
    if (s_iNumHits > 0)
        s_fMaxDistance = g_axOutputArray[s_iNumHits - 1].m_fDistanceToIntersection;
    // Hits at 4 and 9 that stop 0.3 each total 0.6, so the cut-off becomes the full range instead
    // of 9.
    if (rfTotal < 1.0f)
        s_fMaxDistance = pxData->m_fInitialMaximumRange;
}

// Ranks the new hit and recomputes the cut-off in one pass. Take world hits at 2 stopping 0.3 and
// at 10 stopping 1, then an entity at 5 stopping 0.8: the order becomes slots 0, 2, 1, the total
// reaches 1.1 at the entity, and the cut-off moves from 10 to 5. The hit at 10 keeps its slot
// until Trim.
bool Kelto_LOS_Penetration::AddHit(Kelto_LOS_PenetrationInterface& rxInterface, u16 usClassification)
{
    if (s_iNumHits >= MAX_HITS)
    {
        KELTO_ASSERT(0, "Error: trying to write past end of LOS penetration arrays");
        return false;
    }
    const int iIndex = s_iNumHits;
    const float fStop = rxInterface.GetEntityStopFraction(g_axOutputArray[iIndex], usClassification);
    g_afStopFraction[iIndex] = fStop;
    // Entered as the last rank first; if no stored hit is farther away, the loop meets it there
    // and adds its fraction like the others.
    g_aiSortOrder[iIndex] = iIndex;
    const float d = g_axOutputArray[iIndex].m_fDistanceToIntersection;
    float fTotal = 0.0f;
    bool bInserted = false;
    for (int i = 0; i <= s_iNumHits; ++i)
    {
        const int e = g_aiSortOrder[i];
        float f = g_axOutputArray[e].m_fDistanceToIntersection;
        // A tie goes behind the hits already stored. Once inserted, the remaining ranks hold the
        // shifted entries and are simply summed.
        if (bInserted || d >= f)
        {
            fTotal += g_afStopFraction[e];
        }
        else
        {
            for (int k = s_iNumHits; k > i; --k)
                g_aiSortOrder[k] = g_aiSortOrder[k - 1];
            g_aiSortOrder[i] = iIndex;
            bInserted = true;
            f = d;
            fTotal += fStop;
        }
        if (fTotal >= 1.0f)
        {
            s_fMaxDistance = f;
            break;
        }
    }
    ++s_iNumHits;
    if (s_iNumHits < MAX_HITS)
    {
        // Gives the next test the new cut-off as its starting distance.
        g_axOutputArray[s_iNumHits].Initialise(s_fMaxDistance);
        return true;
    }
    const int iMaxWorld = rxInterface.GetMaxWorldHits();
    const int iMaxEntity = rxInterface.GetMaxEntityHits();
    // A full array is expected when the limits fit exactly, such as 6 and 6. The default limits of
    // 12 and 12 add up to 24, so filling up is reported, as further hits may have been left out.
    const bool bCantOverflow = iMaxWorld >= 0 && iMaxEntity >= 0 && iMaxWorld + iMaxEntity <= MAX_HITS;
    KELTO_ASSERT(bCantOverflow, "Warning: ran out of space in the LOS array");
    return false;
}

void Kelto_LOS_Penetration::WalkClientEntities(const Kelto_LOS_InputData& xInput,
                                               Kelto_LOS_PenetrationInterface& rxInterface, int iAllowed)
{
    // An allowance of 0 starts the walk already finished.
    Kelto_LOS_PenetrationEntityContext xContext{&rxInterface, iAllowed, s_fMaxDistance, iAllowed == 0};
    PenetrationQuery xQuery(&xContext);
    Kelto_Entity_Renderable::GetRawRenderableBVH().RayQuery(xInput, xQuery);
}

// Tests the registered objects one by one, in registry order, so AddHit has to do the sorting.
void Kelto_LOS_Penetration::WalkServerPhysicalObjects(const Kelto_LOS_InputData& xInput,
                                                      Kelto_LOS_PenetrationInterface& rxInterface, int iAllowed)
{
    Kelto_LOS_PenetrationEntityContext xContext{&rxInterface, iAllowed, s_fMaxDistance, iAllowed == 0};
    Kelto_HashedList_It<Kelto_ServerEntity_PhysicalObject> xIt(Kelto_ServerEntity_PhysicalObject::GetRegistry(), true);
    for (; !xIt.IsFinished() && !xContext.m_bDone; xIt.Next())
    {
        Kelto_ServerEntity_PhysicalObject* pxObject = xIt.GetCurrent();
        if (!pxObject->IsActive() || pxObject->GetGuid() == xInput.m_uEntityToIgnore)
            continue;
        // Fetched anew for each object, because every added hit moves the prepared slot on.
        Kelto_LOS_Result& rxSlot = GetPreparedSlot();
        if (!pxObject->TestLineOfSight(xInput, rxSlot))
            continue;
        if (!AddHit(rxInterface, pxObject->GetClassification()))
            xContext.m_bDone = true;
        if (xContext.m_iAllowed > 0 && --xContext.m_iAllowed == 0)
            xContext.m_bDone = true;
    }
}

// Shortens the count and moves no slots, so kept hits must be read through g_aiSortOrder. If the
// total stays below 1, all hits remain.
void Kelto_LOS_Penetration::Trim()
{
    float fTotal = 0.0f;
    float fPrevDistance = 0.0f;
    for (int p = 0; p < s_iNumHits; ++p)
    {
        const int e = g_aiSortOrder[p];
        if (!IsValidIndex(e))
            continue;
        const float fThisDistance = g_axOutputArray[e].m_fDistanceToIntersection;
        KELTO_ASSERT(s_fMaxDistance >= fThisDistance, "Error: bad max distance in LOS");
        if (p > 0)
            KELTO_ASSERT(fPrevDistance <= fThisDistance, "Error: badly sorted LOS array");
        fPrevDistance = fThisDistance;
        fTotal += g_afStopFraction[e];
        if (fTotal >= 1.0f)
        {
            s_iNumHits = p + 1;
            // Exact equality holds because AddHit took the cut-off from this same stored distance,
            // adding the same fractions in the same order.
            KELTO_ASSERT(s_fMaxDistance == fThisDistance, "Error: wrong max distance in LOS");
            s_fMaxDistance = fThisDistance;
            return;
        }
    }
}

void Kelto_LOS_Penetration::Query(const Kelto_LOS_InputData* pxInput, Kelto_LOS_PenetrationInterface& rxInterface)
{
    float fTotal = 0.0f;
    CollectWorldHits(pxInput, rxInterface, fTotal);
    if (!pxInput)
        return;
    (void)fTotal;
    // Has to precede the slot preparation below, which would otherwise write past the end of the
    // array.
    if (s_iNumHits >= MAX_HITS)
    {
        KELTO_ASSERT(0, "Error ran out of space in the LOS array");
        return;
    }
    // Entities are searched up to the cut-off: the last world hit when the world
    // stops the ray, else the whole range.
    g_axOutputArray[s_iNumHits].Initialise(s_fMaxDistance);
    const int iAllowed = rxInterface.GetMaxEntityHits();
    if (Kelto_Network::IsClient())
        WalkClientEntities(*pxInput, rxInterface, iAllowed);
    else
        WalkServerPhysicalObjects(*pxInput, rxInterface, iAllowed);
    // Runs after the walk, since hits pushed behind the cut-off are still in the list until then.
    Trim();
}
