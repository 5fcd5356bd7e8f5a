/*
 * Plugs the game's navigation system into the engine, keeps the table from waypoints to
 * environment-hook blueprints, and computes waypoint scores. The creation hook is set during
 * static initialisation; after that the factories turn a kind ID into a game object and pass IDs
 * they do not handle to the engine's versions. The table is filled from a chunk stream or entry by
 * entry, then queried by waypoint ID. The score terms change no state: they check their inputs,
 * read positions or line-of-fire data, and return 0 when a test fails or something they need is
 * absent.
 */
#include "project/talmor/game/independent/ai/talmor_ai_navigation_system.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

#include "kelto/independent/ai/kelto_ai_lofdata.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "project/talmor/game/independent/ai/talmor_navigation_searches.h"

namespace
{
using namespace Talmor_Navigation;

constexpr std::size_t uSLOT_ALIGNMENT = alignof(std::max_align_t);
// A search kind built in CreateSearchFunctor belongs in this list too. The pool's slot size is
// derived from it, and a kind larger than the result stops the build at the assertion in
// BuildGameFunctor.
constexpr std::size_t uLARGEST_GAME_FUNCTOR =
    std::max({sizeof(ScoredWaypointSearch), sizeof(AvoidLineOfFireFunctor), sizeof(ScoredWaypointSearchPair),
              sizeof(PositionSearchFunctor), sizeof(LineOfFireSearchFunctor), sizeof(DirectedLineOfFireSearchFunctor)});

// Constructs the search in memory the caller supplies, so nothing is allocated here and the memory
// must offer room and alignment for T.
template <class T> Kelto_Navigation::NavigationFunctor* BuildGameFunctor(void* pMemory)
{
    static_assert(sizeof(T) <= uLARGEST_GAME_FUNCTOR, "every game search kind fits a slot of the search pool");
    static_assert(alignof(T) <= uSLOT_ALIGNMENT, "a slot is aligned for every game search kind");
    return new (pMemory) T();
}

// The lambda runs once, when this file's statics are initialised. Its call to SetProjectCreateHook
// is what matters; the returned value only gives the constant something to hold.
const bool s_bHookInstalled = [] {
    Kelto_AI_Navigation_System::SetProjectCreateHook(&Talmor_AI_Navigation_System::Create);
    return true;
}();

Kelto_Vector_3 HorizontalOf(const Kelto_Vector_3& v)
{
    return Kelto_Vector_3(v.x, 0.0f, v.z);
}

// The entity's position when it has one.
bool EntityPosition(Kelto_Entity_Server* pxEntity, Kelto_Vector_3& rxPosition)
{
    return pxEntity && pxEntity->GetPosition(rxPosition);
}

// The range check comes first, so GetWaypoint is not asked for an ID at or past the waypoint
// count. The score terms turn the null into a score of 0.
const Kelto_AI_NavVertex* ExistingWaypoint(u16 usWaypointID)
{
    return usWaypointID < Kelto_AI_Navigation_System::GetNumberOfWaypoints()
               ? Kelto_AI_Navigation_System::GetWaypoint(usWaypointID)
               : nullptr;
}

// Within the waypoint's first line-of-fire distance towards the position.
bool IsWithinFirstLineOfFire(const Kelto_Vector_3& xPosition, u16 usWaypointID, const Kelto_AI_NavVertex& rxWaypoint)
{
    const Kelto_AI_LOFData* pxLOF = GetLineOfFireData();
    if (!pxLOF)
        return false;
    // The vector runs from the waypoint to the position because the stored distance is looked up
    // by direction. Squares are compared, which saves a square root: with a stored distance of 10,
    // a position 8 away passes as 64 < 100, and one exactly 10 away does not.
    const Kelto_Vector_3 v = xPosition - rxWaypoint.GetPosition();
    const f32 fDistance = pxLOF->GetFirstSetValue(usWaypointID, v);
    return v.MagnitudeSquared() < fDistance * fDistance;
}
} // namespace

// Rounded up to a whole number of alignment units, so slots laid end to end stay aligned. A
// largest kind of 200 bytes with an alignment of 16 would give 215 / 16 = 13 units, or 208 bytes.
const u32 Talmor_AI_Navigation_System::GAME_FUNCTOR_SIZE =
    static_cast<u32>((uLARGEST_GAME_FUNCTOR + uSLOT_ALIGNMENT - 1) / uSLOT_ALIGNMENT * uSLOT_ALIGNMENT);

Kelto_AI_Navigation_System* Talmor_AI_Navigation_System::Create()
{
    (void)s_bHookInstalled;
    return KELTO_NEW Talmor_AI_Navigation_System();
}

Kelto_Navigation::FunctorParams* Talmor_AI_Navigation_System::CreateFunctorParams(u32 uTypeID)
{
    switch (uTypeID)
    {
    case FUNCTOR_PARAMS_THREAT: return KELTO_NEW ThreatParams();
    case FUNCTOR_PARAMS_LINE_OF_FIRE_SEARCH: return KELTO_NEW LineOfFireSearchParams();
    case FUNCTOR_PARAMS_DIRECTED_LINE_OF_FIRE_SEARCH: return KELTO_NEW DirectedLineOfFireSearchParams();
    default: return Kelto_AI_Navigation_System::CreateFunctorParams(uTypeID);
    }
}

void Talmor_AI_Navigation_System::DebugDrawWaypoints(u32, s32, s32)
{
    // No camera looks at the world here, so no waypoint is within its drawing distance.
}

u32 Talmor_AI_Navigation_System::GetSearchFunctorSize() const
{
    // One slot size has to serve engine and game kinds alike, so the larger of the two wins.
    return std::max(Kelto_AI_Navigation_System::GetSearchFunctorSize(), GAME_FUNCTOR_SIZE);
}

Kelto_Navigation::NavigationFunctor* Talmor_AI_Navigation_System::CreateSearchFunctor(u32 uTypeID, void* pMemory)
{
    switch (uTypeID)
    {
    case FUNCTOR_TYPE_SCORED_WAYPOINT_SEARCH: return BuildGameFunctor<ScoredWaypointSearch>(pMemory);
    case FUNCTOR_TYPE_AVOID_LINE_OF_FIRE: return BuildGameFunctor<AvoidLineOfFireFunctor>(pMemory);
    case FUNCTOR_TYPE_SCORED_WAYPOINT_SEARCH_PAIR: return BuildGameFunctor<ScoredWaypointSearchPair>(pMemory);
    case FUNCTOR_TYPE_POSITION_SEARCH: return BuildGameFunctor<PositionSearchFunctor>(pMemory);
    case FUNCTOR_TYPE_LINE_OF_FIRE_SEARCH: return BuildGameFunctor<LineOfFireSearchFunctor>(pMemory);
    case FUNCTOR_TYPE_DIRECTED_LINE_OF_FIRE_SEARCH: return BuildGameFunctor<DirectedLineOfFireSearchFunctor>(pMemory);
    default: return Kelto_AI_Navigation_System::CreateSearchFunctor(uTypeID, pMemory);
    }
}

// ---------------------------------------------------------------------------
// The environment-hook map

Talmor_Navigation::WaypointEnvHookMap::WaypointEnvHookMap() : m_xEntries(LOG2_BINS) {}

Talmor_Navigation::WaypointEnvHookMap::~WaypointEnvHookMap()
{
    WaypointEnvHookMap::Clear();
}

void Talmor_Navigation::WaypointEnvHookMap::Clear()
{
    // The map owns its entries. Their pointers are copied out, the list is emptied, and only then
    // are they deleted, so the list never refers to a freed entry. The inner block ends the
    // iterator before the list changes.
    std::vector<Entry*> apxEntries;
    {
        Kelto_HashedList_It<Entry> xIt(&m_xEntries, false);
        for (; !xIt.IsFinished(); xIt.Next())
            apxEntries.push_back(xIt.GetCurrent());
    }
    m_xEntries.Clear();
    for (Entry* pxEntry : apxEntries)
        delete pxEntry;
}

bool Talmor_Navigation::WaypointEnvHookMap::AddEntry(u16 usWaypointID, u32 uBlueprintHash)
{
    Entry* pxEntry = KELTO_NEW Entry{usWaypointID, uBlueprintHash};
    if (m_xEntries.AddToList(pxEntry, true))
        return true;
    // The list did not take the entry, so it is freed here; the one already stored for the
    // waypoint stays.
    delete pxEntry;
    return false;
}

Kelto_Blueprint* Talmor_Navigation::WaypointEnvHookMap::GetBlueprint(u16 usWaypointID)
{
    const Entry* pxEntry = m_xEntries.FindEntity(usWaypointID, false);
    if (!pxEntry || pxEntry->m_uBlueprintHash == 0)
        return nullptr;
    return Kelto_Blueprint_System::GetBlueprint(BLUEPRINT_TYPE_ENV_HOOK, pxEntry->m_uBlueprintHash);
}

// Adds to whatever the map already holds, so a replacement set needs a Clear first. A stream too
// short for the version or the count gives false without a report.
bool Talmor_Navigation::WaypointEnvHookMap::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    if (rxStream.GetBytesLeft() < 4)
        return false;
    u32 uVersion = 0;
    rxStream >> uVersion;
    if (uVersion != 0)
    {
        KELTO_ASSERT(false, "ReadFromChunkStream() - unhandled chunk version.");
        return false;
    }
    if (rxStream.GetBytesLeft() < 4)
        return false;
    s32 iCount = 0;
    rxStream >> iCount;
    if (iCount <= 0)
        return true;
    const u32 uBytesLeft = rxStream.GetBytesLeft();
    // The product is formed in 64 bits because a damaged count could wrap in 32: 1,000,000,000
    // records need 6,000,000,000 bytes, which would shrink to 1,705,032,704.
    if (static_cast<u64>(iCount) * RECORD_BYTES > uBytesLeft)
    {
        KELTO_ASSERTF(false, "ReadFromChunkStream() - %d environment hooks do not fit the %u bytes left.", iCount,
                      uBytesLeft);
        return false;
    }
    for (s32 i = 0; i < iCount; ++i)
    {
        u16 usWaypointID = 0;
        u32 uBlueprintHash = 0;
        rxStream >> usWaypointID >> uBlueprintHash;
        // The result is ignored on purpose of the loop going on: a record that repeats a waypoint
        // is dropped and the first one stands.
        AddEntry(usWaypointID, uBlueprintHash);
    }
    return true;
}

Talmor_Navigation::WaypointEnvHookMap& Talmor_Navigation::GetWaypointEnvHookMap()
{
    // Built on the first call, so it does not depend on the order in which files initialise their
    // statics.
    static WaypointEnvHookMap s_xMap;
    return s_xMap;
}

// ---------------------------------------------------------------------------
// Score terms

u32 Talmor_Navigation::ScoreProximity(Kelto_Entity_Server* pxEntity, u16 usWaypointID, f32 fRange, f32 fWeight)
{
    const Kelto_AI_NavVertex* pxWaypoint = ExistingWaypoint(usWaypointID);
    Kelto_Vector_3 xPosition;
    // A range of 0 is turned away because it is a divisor below.
    if (!pxWaypoint || !EntityPosition(pxEntity, xPosition) || fRange == 0.0f)
        return 0;
    const f32 d = (xPosition - pxWaypoint->GetPosition()).Magnitude();
    const f32 fScore = (fRange - d / fRange) * 0.5f * fWeight;
    // Converting a negative float to an unsigned integer is undefined, so such a score becomes 0
    // before the cast. The cast drops the fraction.
    return fScore > 0.0f ? static_cast<u32>(fScore) : 0;
}

u32 Talmor_Navigation::ScoreInLineOfFireOf(Kelto_Entity_Server* pxEntity, u16 usWaypointID, u32 uScore)
{
    const Kelto_AI_NavVertex* pxWaypoint = ExistingWaypoint(usWaypointID);
    Kelto_Vector_3 xPosition;
    // EntityPosition fails for a null entity, so it has to stand before the IsActive call.
    if (!pxWaypoint || !EntityPosition(pxEntity, xPosition) || !pxEntity->IsActive())
        return 0;
    return IsWithinFirstLineOfFire(xPosition, usWaypointID, *pxWaypoint) ? uScore : 0;
}

u32 Talmor_Navigation::ScoreBehind(Kelto_Entity_Server* pxA, Kelto_Entity_Server* pxB, u16 usWaypointID, u32 uScore)
{
    const Kelto_AI_NavVertex* pxWaypoint = ExistingWaypoint(usWaypointID);
    Kelto_Vector_3 xA, xB;
    if (!pxWaypoint || !EntityPosition(pxA, xA) || !EntityPosition(pxB, xB) || !pxA->IsActive() || !pxB->IsActive())
        return 0;
    const Kelto_Vector_3& xWaypoint = pxWaypoint->GetPosition();
    // Waypoints more than 3 units above or below B, such as those on another floor, do not count.
    if (std::fabs(xWaypoint.y - xB.y) > 3.0f)
        return 0;
    const Kelto_Vector_3 xToA = xA - xB;
    const Kelto_Vector_3 xToWaypoint = xWaypoint - xB;
    const f32 fToA = xToA.Magnitude();
    const f32 fToWaypoint = xToWaypoint.Magnitude();
    // Both lengths are divisors in the cosine below.
    if (fToA == 0.0f || fToWaypoint == 0.0f)
        return 0;
    // Seen from B, the waypoint must lie within about 45 degrees of the direction to A, as 0.707
    // is roughly the cosine of 45 degrees.
    if (xToA.Dot(xToWaypoint) / (fToA * fToWaypoint) < 0.707f)
        return 0;
    // The waypoint must also be at least 2 units farther from B than A is. With A at 5, a waypoint
    // at 8 scores (5 <= 6) and one at 6 does not (5 <= 4 fails).
    return fToA <= fToWaypoint - 2.0f ? uScore : 0;
}

u32 Talmor_Navigation::ScoreInRangeOf(Kelto_Entity_Server* pxEntity, u16 usWaypointID, f32 fMin, f32 fMax, u32 uScore)
{
    const Kelto_AI_NavVertex* pxWaypoint = ExistingWaypoint(usWaypointID);
    Kelto_Vector_3 xPosition;
    if (!pxWaypoint || !EntityPosition(pxEntity, xPosition) || !pxEntity->IsActive())
        return 0;
    const Kelto_Vector_3 v = xPosition - pxWaypoint->GetPosition();
    if (std::fabs(v.y) > 3.0f)
        return 0;
    const f32 d2 = v.MagnitudeSquared();
    // Both ends of the range count: for 5 to 10, an entity exactly 10 away passes as 25 <= 100 <=
    // 100.
    return fMin * fMin <= d2 && d2 <= fMax * fMax ? uScore : 0;
}

u32 Talmor_Navigation::ScorePositionInLineOfFire(const Kelto_Vector_3& xPosition, u16 usWaypointID, u32 uScore)
{
    const Kelto_AI_NavVertex* pxWaypoint = ExistingWaypoint(usWaypointID);
    if (!pxWaypoint)
        return 0;
    return IsWithinFirstLineOfFire(xPosition, usWaypointID, *pxWaypoint) ? uScore : 0;
}

u32 Talmor_Navigation::ScoreOpenness(u16 usWaypointID, f32 fMinimumPercent, u32 uBaseScore)
{
    const Kelto_AI_LOFData* pxLOF = GetLineOfFireData();
    if (!ExistingWaypoint(usWaypointID) || !pxLOF)
        return 0;
    f32 fSum = 0.0f;
    // Each sector adds at most 50, so one very long view cannot make up for several closed ones.
    for (u32 uSector = 0; uSector < Kelto_AI_LOFData::NUM_SECTORS; ++uSector)
        fSum += std::min(pxLOF->GetSecondSetValueBySector(usWaypointID, uSector), 50.0f);
    const f32 fOpenness = 100.0f / 400.0f * fSum;
    // The openness itself is part of the score. A sum of 200 gives 50, so with a minimum of 40 and
    // a base of 10 the result is 60.
    return fOpenness >= fMinimumPercent ? uBaseScore + static_cast<u32>(fOpenness) : 0;
}

u32 Talmor_Navigation::ScoreInHorizontalRange(const Kelto_Vector_3& xPosition, u16 usWaypointID, f32 fMin, f32 fMax,
                                              u32 uScore)
{
    const Kelto_AI_NavVertex* pxWaypoint = ExistingWaypoint(usWaypointID);
    if (!pxWaypoint)
        return 0;
    // Height is removed before measuring, so a waypoint directly above or below the position is at
    // distance 0. ScoreInRangeOf, by contrast, measures in three dimensions and limits the height
    // difference.
    const f32 d2 = HorizontalOf(xPosition - pxWaypoint->GetPosition()).MagnitudeSquared();
    return fMin * fMin <= d2 && d2 <= fMax * fMax ? uScore : 0;
}

u32 Talmor_Navigation::ScoreLineOfFireBlocked(u16 usWaypointA, u16 usWaypointB, u32 uScore)
{
    const Kelto_AI_LOFData* pxLOF = GetLineOfFireData();
    // B is passed first and A second, as ConsiderWaypoint passes the visited waypoint before the
    // start. Missing line-of-fire data gives 0, the same answer as a clear line.
    return pxLOF && pxLOF->IsLineOfFireBlocked(usWaypointB, usWaypointA) ? uScore : 0;
}
