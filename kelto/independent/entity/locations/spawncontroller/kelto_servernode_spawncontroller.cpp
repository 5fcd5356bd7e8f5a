/*
 * Spawns entities from a list of weighted blueprint types at linked spawn points, limited by a
 * timer, the number in play and the number made in total. Update starts automatic spawns and
 * drains queued requests, while a spawn message can start one directly. Both paths fill a creation
 * record by picking a type and then, unless the message names a point, scoring the links and
 * letting a scheme functor choose one. Both end in SpawnFromCreationData, which records the entity
 * and fires events. Limits, types, links, counters and in-play GUIDs are saved in a versioned
 * chunk; queued requests are not.
 */
#include "kelto/independent/entity/locations/spawncontroller/kelto_servernode_spawncontroller.h"

#include <climits>
#include <cmath>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_sortandsearch.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
const u32 uPROPERTY_KIND_INTEGER = 1;
const u32 uPROPERTY_READ_ONLY = 1;
const u32 uPROPERTY_SETTABLE = 0;
// As a total quota, -1 means unlimited. IsQuotaBlocked tests for it explicitly, and the code that
// works out the remaining spawns replaces it with INT_MAX.
const s32 iNO_LIMIT = -1;
// One saved link is a GUID, a weight and a score, four bytes apiece. The reader multiplies this by
// the link count before allocating, so it must change together with the fields written per link.
const u32 uLINK_BYTES = 12;
// Size of a type record in chunks older than version 3: blueprint hash, blueprint type hash and
// weight, read field by field in ReadSpawnTypes.
const u32 uINLINE_TYPE_BYTES = 12;
// Lower bound for a type record from version 3 on, where the record reads itself. It is used to
// reject impossible counts, not to step through the stream.
const u32 uMIN_TYPE_RECORD_BYTES = 4;
const f32 fMAX_TIME_BETWEEN_SPAWNS = 1e30f;

// Expects fMin <= fMax. ReadFromChunkStream computes its upper bound first so that this holds for
// both of its time limits.
f32 ClampF(f32 f, f32 fMin, f32 fMax) { return f < fMin ? fMin : f > fMax ? fMax : f; }
} // namespace

// ---------------------------------------------------------------------------
// Spawn point choice

f32 Kelto_SpawnPointChecker::AngleBetween(const Kelto_Vector_3& xForward, const Kelto_Vector_3& xDirection)
{
    // Both arguments must be unit length for the dot product to be the cosine of the angle. The
    // result is in radians, from 0 (same direction) to pi (opposite).
    const f32 fDot = xForward.x * xDirection.x + xForward.y * xDirection.y + xForward.z * xDirection.z;
    // Rounding can push the dot product of two unit vectors slightly past 1, for example to
    // 1.0000001, and acos gives NaN outside [-1, 1].
    return std::acos(ClampF(fDot, -1.0f, 1.0f));
}

// Returns null when there is no owner or the owner has no target. CheckCanSpawn treats null as
// nothing to test against and lets the point pass.
Kelto_ServerEntity_PhysicalObject* Kelto_SpawnPointChecker::FindTarget()
{
    return m_pxOwnerController ? m_pxOwnerController->FindSpawnTarget() : nullptr;
}

// Measures the angle between the target's facing direction and the line from the target to the
// point. With bInView the angle must be below fLimit, otherwise above it; an angle exactly equal
// to the limit fails in both modes.
bool Kelto_SpawnPointChecker::CheckViewAngle(Kelto_ServerEntity_PhysicalObject* pxTarget,
                                             Kelto_ServerNode_SpawnPoint* pxPoint, f32 fLimit, bool bInView)
{
    const Kelto_Vector_3 xEye = pxTarget->GetPosition();
    Kelto_Vector_3 xDirection = pxPoint->Kelto_ServerEntity_Node::GetPosition() - xEye;
    const f32 fLength = std::sqrt(xDirection.x * xDirection.x + xDirection.y * xDirection.y + xDirection.z * xDirection.z);
    // Avoids dividing by zero when the point lies exactly on the target. The direction then stays
    // a zero vector, the dot product is 0 and the angle comes out as pi/2.
    if (fLength > 0.0f)
        xDirection = xDirection * (1.0f / fLength);
    const Kelto_Matrix_3x3 xOrientation = pxTarget->GetOrientation();
    const f32 fAngle = AngleBetween(xOrientation.GetColumn2(), xDirection);
    return bInView ? fLimit > fAngle : fAngle > fLimit;
}

// Compares squared lengths, which saves a square root, and accepts both end values. With the
// constructor's limits of 1 and 100, a point 10 units away gives 100, which lies between 1 and
// 10000, and passes.
bool Kelto_SpawnPointChecker::CheckDistance(Kelto_ServerEntity_PhysicalObject* pxTarget,
                                            Kelto_ServerNode_SpawnPoint* pxPoint)
{
    const Kelto_Vector_3 xDelta = pxPoint->Kelto_ServerEntity_Node::GetPosition() - pxTarget->GetPosition();
    const f32 fDistanceSquared = xDelta.x * xDelta.x + xDelta.y * xDelta.y + xDelta.z * xDelta.z;
    const f32 fMin = m_pxOwnerController->GetMinDistance();
    const f32 fMax = m_pxOwnerController->GetMaxDistance();
    return fMin * fMin <= fDistanceSquared && fDistanceSquared <= fMax * fMax;
}

// Casts a ray from the point towards the target and reports whether world geometry blocks it. The
// point counts as hidden when something is hit.
bool Kelto_SpawnPointChecker::CheckHidden(Kelto_ServerEntity_PhysicalObject* pxTarget,
                                          Kelto_ServerNode_SpawnPoint* pxPoint)
{
    const Kelto_Vector_3 xStart = pxPoint->Kelto_ServerEntity_Node::GetPosition();
    const Kelto_Vector_3 xDelta = pxTarget->GetPosition() - xStart;
    const f32 fLength = std::sqrt(xDelta.x * xDelta.x + xDelta.y * xDelta.y + xDelta.z * xDelta.z);
    // Standing on the point: nothing can lie between them.
    if (!(fLength > 0.0f))
        return false;
    // The query takes a unit direction and a separate length. Using the exact distance ends the
    // ray at the target, so geometry behind the target cannot make the point count as hidden.
    const Kelto_LOS_InputData xInput(xStart, xDelta * (1.0f / fLength), Kelto_LOS::uNO_ENTITY, fLength);
    return Kelto_LOS::QueryWorld(xInput)->m_bHitWorld;
}

// Runs the cheap quota and timing tests first, then the tests that need a target, with the ray
// cast last. The controller's flags select the view and distance tests, while the hidden test is
// selected by the spawn point's own flags.
bool Kelto_SpawnPointChecker::CheckCanSpawn(Kelto_ServerNode_SpawnPoint* pxPoint, bool bSkipTargetTests)
{
    if (!m_pxOwnerController)
    {
        KELTO_ASSERT(false, "CheckCanSpawn() - invalid OwnerController. Seems it has not been instantiated properly.");
        return false;
    }
    if (!pxPoint->QuotaAllows(false) || !pxPoint->TimeBetweenSpawnsElapsed())
        return false;
    if (bSkipTargetTests)
        return true;
    Kelto_ServerEntity_PhysicalObject* pxTarget = FindTarget();
    // Without a target the view, distance and hidden tests have nothing to measure, so the point
    // passes. This is the usual result with this controller's own FindSpawnTarget, which returns
    // null.
    if (!pxTarget)
        return true;
    const u32 uFlags = m_pxOwnerController->GetControllerFlags();
    const bool bInView = (uFlags & Kelto_ServerNode_SpawnController::FLAG_TEST_IN_VIEW) != 0;
    const bool bOutOfView = (uFlags & Kelto_ServerNode_SpawnController::FLAG_TEST_OUT_OF_VIEW) != 0;
    // If both view flags are set, bInView is true and the in-view test is the one that runs.
    if ((bInView || bOutOfView) && !CheckViewAngle(pxTarget, pxPoint, fVIEW_ANGLE_LIMIT, bInView))
        return false;
    if ((uFlags & Kelto_ServerNode_SpawnController::FLAG_TEST_DISTANCE) != 0 && !CheckDistance(pxTarget, pxPoint))
        return false;
    if ((pxPoint->GetSpawnPointFlags() & Kelto_ServerNode_SpawnPoint::FLAG_HIDDEN_SPAWN) != 0 &&
        !CheckHidden(pxTarget, pxPoint))
        return false;
    return true;
}

// Picks a link with probability proportional to its score, so ScoreSpawnPoints must have run
// first. For scores 1, 0 and 3 the total is 4; a draw of 2.5 passes the running sums 1 and 1 and
// stops at 4, giving index 2.
bool Kelto_SpawnPointSchemeFunctor_Weighted::Pick(u32& ruIndex)
{
    if (!m_pxOwnerController)
    {
        KELTO_ASSERT(false, "PickSpawner() - invalid OwnerController. Seems it has not been instantiated properly.");
        return false;
    }
    const u32 uCount = m_pxOwnerController->GetNumSpawnPointLinks();
    const Kelto_SpawnPointLink* pxLinks = m_pxOwnerController->GetSpawnPointLinks();
    f32 fTotalScores = 0.0f;
    for (u32 u = 0; u < uCount; ++u)
        fTotalScores += pxLinks[u].m_fScore;
    // Written as a negated comparison so that a NaN total is refused along with zero and negative
    // totals.
    if (!(fTotalScores > 0.0f))
    {
        KELTO_ASSERT((fTotalScores > 0.0f), "PickSpawner() - No Spawn Points to choose from. We should not have got "
                                            "this far is thats the case.");
        return false;
    }
    const f32 fDraw = Kelto_Random::GetFloatInRange(0.0f, fTotalScores);
    // Adds the scores in the same order as the total above, so the running sum finishes on the
    // value that bounded the draw.
    f32 fSum = 0.0f;
    for (u32 u = 0; u < uCount; ++u)
    {
        fSum += pxLinks[u].m_fScore;
        if (fSum >= fDraw)
        {
            ruIndex = u;
            return true;
        }
    }
    return false;
}

// Sizes the search from the owner's link count at this moment, so the links must be in place
// before this functor is created. Without an owner or links no search is made, and Pick then
// refuses.
Kelto_SpawnPointSchemeFunctor_PrimeSearch::Kelto_SpawnPointSchemeFunctor_PrimeSearch(
    Kelto_ServerNode_SpawnController* pxOwner)
    : Kelto_SpawnPointSchemeFunctor(pxOwner), m_pxPrimeSearch(nullptr)
{
    // Must match the case number in CreateSpawnPointSchemeFunctor, because this ID is what gets
    // saved and later used to recreate the functor.
    m_iSchemeID = 1;
    const u32 uCount = pxOwner ? pxOwner->GetNumSpawnPointLinks() : 0;
    if (uCount > 0)
        m_pxPrimeSearch = KELTO_NEW Kelto_PrimeSearch(static_cast<int>(uCount));
}

Kelto_SpawnPointSchemeFunctor_PrimeSearch::~Kelto_SpawnPointSchemeFunctor_PrimeSearch() { delete m_pxPrimeSearch; }

// Walks the search's index order and takes the first link with a positive score. The position is
// kept between calls, so successive picks move on through the order instead of starting again.
bool Kelto_SpawnPointSchemeFunctor_PrimeSearch::Pick(u32& ruIndex)
{
    if (!m_pxOwnerController)
    {
        KELTO_ASSERT(false, "PickSpawner() - invalid OwnerController. Seems it has not been instantiated properly.");
        return false;
    }
    if (!m_pxPrimeSearch)
    {
        KELTO_ASSERTF(false,
                      "PickSpawner() - invalid m_pxPrimeSearch pointer. Has this controller (GUID:%u) got any "
                      "SpawnPoint links.",
                      m_pxOwnerController->GetGuid());
        return false;
    }
    const u32 uCount = m_pxOwnerController->GetNumSpawnPointLinks();
    const Kelto_SpawnPointLink* pxLinks = m_pxOwnerController->GetSpawnPointLinks();
    // Bounds the work to one attempt per link, so a call ends even when no link has a positive
    // score.
    for (u32 uAttempt = 0; uAttempt < uCount; ++uAttempt)
    {
        // Restarts a finished sequence before asking for the next index, which lets one call run
        // across the end of the sequence.
        if (m_pxPrimeSearch->IsDone())
            m_pxPrimeSearch->Reset();
        const int iIndex = m_pxPrimeSearch->GetNext();
        // The index is checked against the current count because the search keeps the size it was
        // built with, while SetSpawnPointLinks can replace the links without rebuilding it.
        if (iIndex >= 0 && static_cast<u32>(iIndex) < uCount && pxLinks[iIndex].m_fScore > 0.0f)
        {
            ruIndex = static_cast<u32>(iIndex);
            return true;
        }
    }
    return false;
}

// Takes links in list order, skipping those without a positive score and remembering where to
// continue. With three links, m_uNextIndex at 2 and link 2 scored 0, it tries 2, wraps to 0,
// returns 0 if that scores, and leaves 1 for the next call.
bool Kelto_SpawnPointSchemeFunctor_Sequential::Pick(u32& ruIndex)
{
    if (!m_pxOwnerController)
    {
        KELTO_ASSERT(false, "PickSpawner() - invalid OwnerController. Seems it has not been instantiated properly.");
        return false;
    }
    const u32 uCount = m_pxOwnerController->GetNumSpawnPointLinks();
    const Kelto_SpawnPointLink* pxLinks = m_pxOwnerController->GetSpawnPointLinks();
    for (u32 uAttempt = 0; uAttempt < uCount; ++uAttempt)
    {
        // Wrapping before use also covers a link list that has become shorter since the last call.
        // With no links the loop body is not entered, so nothing is indexed.
        if (m_uNextIndex >= uCount)
            m_uNextIndex = 0;
        const u32 uIndex = m_uNextIndex++;
        if (pxLinks[uIndex].m_fScore > 0.0f)
        {
            ruIndex = uIndex;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Controller

Kelto_ServerNode_SpawnController::Kelto_ServerNode_SpawnController(u32 uGuid, u16 usClassification)
    : Kelto_ServerEntity_Node(uGuid, usClassification), m_pxSpawnPointSchemeFunctor(nullptr),
      m_pxSpawnTypeSchemeFunctor(nullptr), m_iMaxInPlay(3), m_iMaxToSpawn(6), m_iSpawnsPerUpdate(1),
      m_uNumSpawnTypes(0), m_uNumSpawnPointLinks(0), m_fMinTimeBetweenSpawns(1.0f), m_fMaxTimeBetweenSpawns(1.0f),
      m_ppxSpawnTypes(nullptr), m_pxSpawnPointLinks(nullptr), m_uControllerFlags(0), m_fMinDistance(1.0f),
      m_fMaxDistance(100.0f), m_fSpawnTimer(0.0f), m_iInPlayCapacity(0), m_iInPlayCount(0), m_iTotalSpawned(0),
      m_iOutOfPlayCount(0), m_puInPlayGuids(nullptr)
{
    SetUpdatesDisabled(false);
    // Both functors exist from construction on, since IsReadyToSpawn refuses to spawn while either
    // is null. Loading a chunk replaces them if it names other schemes.
    m_pxSpawnPointSchemeFunctor = KELTO_NEW Kelto_SpawnPointSchemeFunctor_Weighted(this);
    m_pxSpawnTypeSchemeFunctor = KELTO_NEW Kelto_SpawnTypeSchemeFunctor_Weighted;
    // Registration is what lets FindByGUID and NotifyEntityOutOfPlay reach this controller; the
    // destructor takes it out again.
    GetList().AddToList(this, true);
}

Kelto_ServerNode_SpawnController::~Kelto_ServerNode_SpawnController()
{
    GetList().RemoveFromList(this);
    // PreDestructionShutdown may have released all this already. It leaves null pointers and zero
    // counts behind, so the repeated calls and deletes here do nothing.
    FreePendingSpawns();
    FreeSpawnTypes();
    FreeLinks();
    delete m_pxSpawnPointSchemeFunctor;
    delete m_pxSpawnTypeSchemeFunctor;
    delete[] m_puInPlayGuids;
}

Kelto_Entity_Server* Kelto_ServerNode_SpawnController::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerNode_SpawnController(uGuid, KeltoEntityClass_SpawnController);
}

Kelto_HashedList<Kelto_ServerNode_SpawnController>& Kelto_ServerNode_SpawnController::GetList()
{
    // A function-local static is built on the first call, so the list exists before the first
    // controller registers, whatever the order in which other globals are initialised.
    static Kelto_HashedList<Kelto_ServerNode_SpawnController> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Kelto_ServerNode_SpawnController* Kelto_ServerNode_SpawnController::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

// The queue owns its records. They go back through DestroyEntityCreationData, the counterpart of
// CreateEntityCreationData, so the two must keep matching.
void Kelto_ServerNode_SpawnController::FreePendingSpawns()
{
    for (u32 u = 0; u < m_xPendingSpawns.GetSize(); ++u)
        DestroyEntityCreationData(m_xPendingSpawns[u]);
    m_xPendingSpawns.Clear();
}

// Deletes each entry and then the array. Pointer and count are reset together because loops over
// the types trust the count, and so that a second call does nothing.
void Kelto_ServerNode_SpawnController::FreeSpawnTypes()
{
    for (u32 u = 0; u < m_uNumSpawnTypes; ++u)
        delete m_ppxSpawnTypes[u];
    delete[] m_ppxSpawnTypes;
    m_ppxSpawnTypes = nullptr;
    m_uNumSpawnTypes = 0;
}

void Kelto_ServerNode_SpawnController::FreeLinks()
{
    delete[] m_pxSpawnPointLinks;
    m_pxSpawnPointLinks = nullptr;
    m_uNumSpawnPointLinks = 0;
}

// Discards the existing types and makes uCount new ones through CreateSpawnType. The caller fills
// them in afterwards, as ReadSpawnTypes does.
void Kelto_ServerNode_SpawnController::SetNumSpawnTypes(u32 uCount)
{
    FreeSpawnTypes();
    if (uCount == 0)
        return;
    m_ppxSpawnTypes = KELTO_NEW Kelto_SpawnTypeBlueprintAndWeight*[uCount];
    for (u32 u = 0; u < uCount; ++u)
        m_ppxSpawnTypes[u] = CreateSpawnType();
    // The count is raised only after every slot holds an object, so it does not cover
    // uninitialised pointers.
    m_uNumSpawnTypes = uCount;
}

// Copies the caller's links, so the caller keeps its array. The old links are freed before the
// copy; pxLinks must therefore not point into this controller's own list.
void Kelto_ServerNode_SpawnController::SetSpawnPointLinks(const Kelto_SpawnPointLink* pxLinks, u32 uCount)
{
    FreeLinks();
    if (uCount == 0)
        return;
    m_pxSpawnPointLinks = KELTO_NEW Kelto_SpawnPointLink[uCount];
    for (u32 u = 0; u < uCount; ++u)
        m_pxSpawnPointLinks[u] = pxLinks[u];
    m_uNumSpawnPointLinks = uCount;
}

// Releases what the controller owns before the base class shuts down. Afterwards there are no
// types, links or functors, so IsReadyToSpawn returns false.
void Kelto_ServerNode_SpawnController::PreDestructionShutdown()
{
    FreePendingSpawns();
    FreeSpawnTypes();
    FreeLinks();
    delete m_pxSpawnPointSchemeFunctor;
    m_pxSpawnPointSchemeFunctor = nullptr;
    delete m_pxSpawnTypeSchemeFunctor;
    m_pxSpawnTypeSchemeFunctor = nullptr;
    SetInPlayCapacity(0);
    Kelto_ServerEntity_Node::PreDestructionShutdown();
}

bool Kelto_ServerNode_SpawnController::IsClassification(u16 usClassification)
{
    return usClassification == KeltoEntityClass_SpawnController ||
           Kelto_ServerEntity_Node::IsClassification(usClassification);
}

Kelto_EntityCreationData* Kelto_ServerNode_SpawnController::CreateEntityCreationData()
{
    return KELTO_NEW Kelto_EntityCreationData;
}

void Kelto_ServerNode_SpawnController::DestroyEntityCreationData(Kelto_EntityCreationData* pxData) { delete pxData; }

// Types are deleted with plain delete in FreeSpawnTypes, so whatever is returned here must come
// from a matching single-object allocation.
Kelto_SpawnTypeBlueprintAndWeight* Kelto_ServerNode_SpawnController::CreateSpawnType()
{
    return KELTO_NEW Kelto_SpawnTypeBlueprintAndWeight;
}

Kelto_ServerEntity_PhysicalObject* Kelto_ServerNode_SpawnController::FindSpawnTarget()
{
    // The engine cannot tell players from other objects; the game's controller answers.
    return nullptr;
}

// Keeps the current functor, and any position it holds, when the ID is unchanged. Otherwise the
// new one is built with the current type count, which is why loading reads the types first. If
// creation yields null, automatic spawning stops.
bool Kelto_ServerNode_SpawnController::CreateSpawnTypeSchemeFunctor(s32 iSchemeID)
{
    if (m_pxSpawnTypeSchemeFunctor && m_pxSpawnTypeSchemeFunctor->GetSchemeID() == iSchemeID)
        return true;
    delete m_pxSpawnTypeSchemeFunctor;
    m_pxSpawnTypeSchemeFunctor = Kelto_SpawnTypeSchemeFunctor::Create(iSchemeID, m_uNumSpawnTypes);
    return m_pxSpawnTypeSchemeFunctor != nullptr;
}

// Replaces the point scheme, keeping the current functor and its position if the ID already
// matches. The IDs are stored in chunks, so a number must not be reused for another scheme.
bool Kelto_ServerNode_SpawnController::CreateSpawnPointSchemeFunctor(s32 iSchemeID)
{
    if (m_pxSpawnPointSchemeFunctor && m_pxSpawnPointSchemeFunctor->GetSchemeID() == iSchemeID)
        return true;
    delete m_pxSpawnPointSchemeFunctor;
    // Cleared before the switch so that an unknown ID leaves null, which HaveValidFunctors
    // detects, and not a pointer to the deleted functor.
    m_pxSpawnPointSchemeFunctor = nullptr;
    switch (iSchemeID)
    {
    case 0: m_pxSpawnPointSchemeFunctor = KELTO_NEW Kelto_SpawnPointSchemeFunctor_Weighted(this); break;
    case 1: m_pxSpawnPointSchemeFunctor = KELTO_NEW Kelto_SpawnPointSchemeFunctor_PrimeSearch(this); break;
    case 2: m_pxSpawnPointSchemeFunctor = KELTO_NEW Kelto_SpawnPointSchemeFunctor_Sequential(this); break;
    default: KELTO_ASSERT(false, "Unable to Create SpawnPointScheme Functor"); return false;
    }
    return true;
}

// Falls back to 0 without a functor, the same value WriteToChunkStream saves in that case.
s32 Kelto_ServerNode_SpawnController::GetSpawnTypeSpawnSchemeID() const
{
    if (!m_pxSpawnTypeSchemeFunctor)
    {
        KELTO_ASSERT(false, "GetSpawnTypeSpawnSchemeID() - We do not have a SpawnType Scheme Functor. This should not "
                            "happen");
        return 0;
    }
    return m_pxSpawnTypeSchemeFunctor->GetSchemeID();
}

s32 Kelto_ServerNode_SpawnController::GetSpawnPointSpawnSchemeID() const
{
    if (!m_pxSpawnPointSchemeFunctor)
    {
        KELTO_ASSERT(false, "GetSpawnPointSpawnSchemeID() - We do not have a SpawnPoint Scheme Functor. This should not "
                            "happen");
        return 0;
    }
    return m_pxSpawnPointSchemeFunctor->GetSchemeID();
}

bool Kelto_ServerNode_SpawnController::HaveValidFunctors()
{
    if (m_pxSpawnPointSchemeFunctor && m_pxSpawnTypeSchemeFunctor)
        return true;
    KELTO_ASSERT(false, "HaveValidFunctors() - NULL functor/s. Won't update.");
    return false;
}

// Decides whether Update may start a batch. Room is needed for the whole batch: with 2 spawns per
// update, a maximum of 3 and 2 in play, 2 <= 1 is false and nothing spawns. The 64-bit subtraction
// cannot overflow. HaveValidFunctors comes late in the chain because it asserts, so it runs only
// when the earlier conditions hold.
bool Kelto_ServerNode_SpawnController::IsReadyToSpawn()
{
    return IsActive() && m_uNumSpawnPointLinks > 0 && m_uNumSpawnTypes > 0 && !(m_fSpawnTimer > 0.0f) &&
           HaveValidFunctors() && s64(GetSpawnsPerUpdate()) <= s64(GetMaxInPlay()) - m_iInPlayCount;
}

// The flag lifts only the in-play limit; the total limit applies either way. With a maximum of 6,
// the controller is blocked once 6 have been spawned, while -1 removes the total limit.
bool Kelto_ServerNode_SpawnController::IsQuotaBlocked(bool bIgnoreInPlayQuota)
{
    if (!bIgnoreInPlayQuota && m_iInPlayCount >= GetMaxInPlay())
        return true;
    const s32 iMaxToSpawn = GetMaxToSpawn();
    return iMaxToSpawn != iNO_LIMIT && m_iTotalSpawned >= iMaxToSpawn;
}

// Lets the type scheme choose an entry and resolves its blueprint. A type whose blueprint cannot
// be found counts as a failed pick, so the outputs are usable only when this returns true.
bool Kelto_ServerNode_SpawnController::PickSpawnType(Kelto_Blueprint*& rpxBlueprint, u32& ruTypeHash, u32& ruIndex)
{
    ruIndex = 0;
    if (!m_pxSpawnTypeSchemeFunctor || !m_pxSpawnTypeSchemeFunctor->Pick(m_uNumSpawnTypes, m_ppxSpawnTypes, ruIndex))
        return false;
    const Kelto_SpawnTypeBlueprintAndWeight* pxType = m_ppxSpawnTypes[ruIndex];
    rpxBlueprint = pxType->GetBlueprint();
    ruTypeHash = pxType->m_uBlueprintTypeHash;
    return rpxBlueprint != nullptr;
}

// Gives every link a fresh score: its weight if the point exists, is active, accepts the blueprint
// and passes the checker, otherwise 0. All links are visited even after one passes, because the
// schemes choose among the whole list.
bool Kelto_ServerNode_SpawnController::ScoreSpawnPoints(const Kelto_Blueprint* pxBlueprint)
{
    Kelto_SpawnPointChecker xChecker(this);
    bool bAnyPassed = false;
    for (u32 u = 0; u < m_uNumSpawnPointLinks; ++u)
    {
        Kelto_SpawnPointLink& rxLink = m_pxSpawnPointLinks[u];
        rxLink.m_fScore = 0.0f;
        // Links hold GUIDs and not pointers, so a point that has been destroyed is simply not
        // found and keeps score 0.
        Kelto_ServerNode_SpawnPoint* pxPoint = Kelto_ServerNode_SpawnPoint::FindByGUID(rxLink.m_uSpawnPointGuid);
        if (pxPoint && pxPoint->IsActive() && pxPoint->IsBlueprintAllowed(pxBlueprint) &&
            xChecker.CheckCanSpawn(pxPoint, false))
        {
            rxLink.m_fScore = rxLink.m_fWeight;
            bAnyPassed = true;
        }
    }
    return bAnyPassed;
}

// Scoring must come before Pick, since the schemes read the scores it leaves in the links. If no
// link passes, the short circuit skips Pick, which would otherwise assert in the weighted scheme.
Kelto_ServerNode_SpawnPoint* Kelto_ServerNode_SpawnController::ChooseSpawnPoint(const Kelto_Blueprint* pxBlueprint)
{
    u32 uIndex = 0;
    if (!ScoreSpawnPoints(pxBlueprint) || !m_pxSpawnPointSchemeFunctor || !m_pxSpawnPointSchemeFunctor->Pick(uIndex) ||
        uIndex >= m_uNumSpawnPointLinks)
        return nullptr;
    return Kelto_ServerNode_SpawnPoint::FindByGUID(m_pxSpawnPointLinks[uIndex].m_uSpawnPointGuid);
}

// Fills a record for an automatic spawn. The type is chosen before the point because each point
// may accept or refuse particular blueprints. A false return leaves the record partly filled, and
// the caller still has to destroy it.
bool Kelto_ServerNode_SpawnController::FillEntityCreationData(Kelto_EntityCreationData* pxData)
{
    pxData->m_pxOwnerController = this;
    Kelto_Blueprint* pxBlueprint = nullptr;
    u32 uTypeHash = 0;
    u32 uIndex = 0;
    if (!PickSpawnType(pxBlueprint, uTypeHash, uIndex))
        return false;
    pxData->m_pxBlueprint = pxBlueprint;
    pxData->m_uBlueprintTypeHash = uTypeHash;
    pxData->m_uBlueprintHash = pxBlueprint->GetHashID();
    pxData->m_uBehaviourTreeHash = m_ppxSpawnTypes[uIndex]->m_uBehaviourTreeHash;
    pxData->SetSpawnPoint(ChooseSpawnPoint(pxBlueprint));
    return pxData->m_pxSpawnPoint != nullptr;
}

// Fills a record from a spawn message, using the controller's own choice for a blueprint or point
// the message does not resolve. The caller keeps ownership of the record in every case.
bool Kelto_ServerNode_SpawnController::FillEntityCreationDataFromMsg(Kelto_EntityCreationData* pxData,
                                                                     const Kelto_Message& xMessage)
{
    Kelto_SpawnRequest xRequest;
    xRequest.Read(xMessage);
    pxData->m_pxOwnerController = this;
    pxData->m_uBlueprintTypeHash = xRequest.m_uBlueprintTypeHash;
    pxData->m_uBlueprintHash = xRequest.m_uBlueprintHash;
    pxData->m_pxBlueprint = Kelto_Blueprint_System::GetBlueprint(xRequest.m_uBlueprintTypeHash, xRequest.m_uBlueprintHash);
    // A blueprint that cannot be found from the request's hashes is replaced by one from the type
    // list, and the stored hashes are rewritten to match it.
    if (!pxData->m_pxBlueprint)
    {
        Kelto_Blueprint* pxBlueprint = nullptr;
        u32 uTypeHash = 0;
        u32 uIndex = 0;
        if (!PickSpawnType(pxBlueprint, uTypeHash, uIndex))
        {
            KELTO_ASSERTF(false,
                          "FillEntityCreationDataFromMsg - message didn't supply a blueprint and we failed to pick one "
                          "(controller %u)",
                          GetGuid());
            return false;
        }
        pxData->m_pxBlueprint = pxBlueprint;
        pxData->m_uBlueprintTypeHash = uTypeHash;
        pxData->m_uBlueprintHash = pxBlueprint->GetHashID();
    }
    pxData->m_uBehaviourTreeHash = xRequest.m_uBehaviourTreeHash;
    // A point named by the message skips scoring and the scheme, and IsFree alone decides the
    // result. If it is not free, HandleSpawnMessage drops the request instead of queuing it.
    if (Kelto_ServerNode_SpawnPoint* pxNamed = Kelto_ServerNode_SpawnPoint::FindByGUID(xRequest.m_uSpawnPointGuid))
    {
        pxData->SetSpawnPoint(pxNamed);
        return pxNamed->IsFree();
    }
    pxData->SetSpawnPoint(ChooseSpawnPoint(pxData->m_pxBlueprint));
    if (!pxData->m_pxSpawnPoint)
    {
        KELTO_ASSERTF(false,
                      "FillEntityCreationDataFromMsg - message didn't supply a spawn point and we failed to pick one "
                      "(controller %u)",
                      GetGuid());
        return false;
    }
    return true;
}

// Final step for automatic, queued and message spawns alike. It does not free pxData; the caller
// does. Failure is not returned but can be seen from an unchanged m_iTotalSpawned, which Update
// relies on.
void Kelto_ServerNode_SpawnController::SpawnFromCreationData(Kelto_EntityCreationData* pxData)
{
    if (!pxData || !pxData->m_pxSpawnPoint)
        return;
    // A queued request may outlive the point chosen for it: look the point up again.
    Kelto_ServerNode_SpawnPoint* pxPoint = pxData->m_pxSpawnPoint;
    // A point without a registered GUID cannot be looked up, so its stored pointer is used as it
    // is.
    if (pxData->m_uSpawnPointGuid != KELTO_GUID_UNREGISTERED)
    {
        pxPoint = Kelto_ServerNode_SpawnPoint::FindByGUID(pxData->m_uSpawnPointGuid);
        if (!pxPoint)
        {
            KELTO_ASSERTF(false,
                          "SpawnFromCreationData - the spawn point (GUID:%u) chosen for this request no longer exists; "
                          "the request is dropped (controller %u)",
                          pxData->m_uSpawnPointGuid, GetGuid());
            pxData->m_pxSpawnPoint = nullptr;
            return;
        }
        pxData->m_pxSpawnPoint = pxPoint;
    }
    Kelto_ServerEntity_PhysicalObject* pxObject = pxPoint->Spawn(pxData);
    if (!pxObject)
        return;
    // Counted before the point and the listeners are told, so code reacting to them sees totals
    // that include this entity. The numbered and quota events from AddInPlay therefore fire before
    // EVENT_SPAWNED.
    AddInPlay(pxObject);
    pxPoint->OnEntitySpawned(pxObject, pxData);
    FireEvent(EVENT_SPAWNED);
}

void Kelto_ServerNode_SpawnController::SetInPlayCapacity(s32 iCount)
{
    Kelto_SpawnerUtil::SetInPlayCapacity(m_puInPlayGuids, m_iInPlayCapacity, m_iInPlayCount, iCount);
}

// Records a new entity: raises both counts, restarts the spawn timer with a random delay and
// stores the GUID in the last slot. Message spawns also come through here, so they delay the next
// automatic spawn too.
void Kelto_ServerNode_SpawnController::AddInPlay(Kelto_ServerEntity_PhysicalObject* pxObject)
{
    ++m_iInPlayCount;
    ++m_iTotalSpawned;
    m_fSpawnTimer = Kelto_Random::GetFloatInRange(m_fMinTimeBetweenSpawns, m_fMaxTimeBetweenSpawns);
    // Room is requested for the raised count before the write to index m_iInPlayCount - 1.
    SetInPlayCapacity(m_iInPlayCount);
    m_puInPlayGuids[m_iInPlayCount - 1] = pxObject->GetGuid();
    // The first few spawns each have their own event ID: the third fires EVENT_NTH_SPAWN_BASE + 3.
    // Past the limit no numbered event is sent, which keeps the IDs within their range.
    if (m_iTotalSpawned <= NUMBERED_EVENT_LIMIT)
        FireEvent(static_cast<u16>(EVENT_NTH_SPAWN_BASE + m_iTotalSpawned));
    // The flag makes this event fire once until the spawn counter is reset. An unlimited quota of
    // -1 does not equal a total that counts up from zero.
    if ((m_uControllerFlags & FLAG_QUOTA_REACHED) == 0 && m_iTotalSpawned == GetMaxToSpawn())
    {
        FireEvent(EVENT_QUOTA_REACHED);
        m_uControllerFlags |= FLAG_QUOTA_REACHED;
    }
}

u32 Kelto_ServerNode_SpawnController::GetInPlayGuid(s32 iIndex) const
{
    if (iIndex < 0 || iIndex >= m_iInPlayCount)
    {
        KELTO_ASSERTF(false, "GetInPlayGuid() - iIndex (%d) out of range", iIndex);
        return KELTO_GUID_UNREGISTERED;
    }
    return m_puInPlayGuids[iIndex];
}

// Returns false for a GUID this controller does not list, which is how NotifyEntityOutOfPlay finds
// the owner. The GUID must leave the list first, because the next call tests whether any entity is
// still in play.
bool Kelto_ServerNode_SpawnController::RemoveInPlayGuid(u32 uGuid, bool bKilled)
{
    if (!Kelto_SpawnerUtil::RemoveGuid(m_puInPlayGuids, m_iInPlayCount, uGuid))
        return false;
    HandleEntityGuidOutOfPlay(uGuid, bKilled);
    return true;
}

// Fires the events for an entity that has left play. An inactive controller sends none and does
// not advance m_iOutOfPlayCount, although its GUID has already been removed.
void Kelto_ServerNode_SpawnController::HandleEntityGuidOutOfPlay(u32, bool bKilled)
{
    if (!IsActive())
        return;
    const s32 iMaxToSpawn = GetMaxToSpawn();
    // Taken in 64 bits because the loaded total may be negative, and INT_MAX minus a negative
    // number would overflow 32 bits.
    const s64 lRemaining = s64(iMaxToSpawn == iNO_LIMIT ? INT_MAX : iMaxToSpawn) - m_iTotalSpawned;
    // Exhausted means that no spawns remain and nobody is left in play. With a maximum of 6 and 6
    // spawned, the last departure gives 0 remaining and 0 in play; if it was a kill, the death
    // event goes out before the exhausted one.
    if (lRemaining <= 0 && m_iInPlayCount == 0)
    {
        SetInPlayCapacity(GetMaxInPlay());
        if (bKilled)
            FireEvent(EVENT_ENTITY_DIED);
        FireEvent(EVENT_EXHAUSTED);
        m_uControllerFlags |= FLAG_EXHAUSTED;
    }
    else if (bKilled)
        FireEvent(EVENT_ENTITY_DIED);
    // Counts departures of every kind, while the numbered event is sent only for kills. If two
    // entities leave otherwise and the third is killed, the event sent is base + 3.
    ++m_iOutOfPlayCount;
    if (bKilled && m_iOutOfPlayCount <= NUMBERED_EVENT_LIMIT)
        FireEvent(static_cast<u16>(EVENT_NTH_DEATH_BASE + m_iOutOfPlayCount));
}

// Asks the registered controllers in turn and stops at the first that lists the GUID. False means
// that no controller it visited was tracking the entity.
bool Kelto_ServerNode_SpawnController::NotifyEntityOutOfPlay(u32 uGuid, bool bKilled)
{
    Kelto_HashedList<Kelto_ServerNode_SpawnController>& rxList = GetList();
    for (Kelto_HashedList_It<Kelto_ServerNode_SpawnController> xIt(&rxList, true); !xIt.IsFinished(); xIt.Next())
        if (xIt.GetCurrent()->RemoveInPlayGuid(uGuid, bKilled))
            return true;
    return false;
}

// Runs one frame of automatic spawning. The timer may go below zero while other conditions hold
// the controller back; AddInPlay sets it anew after a successful spawn. It is not tested again
// inside the loop, so a batch appears within one frame.
void Kelto_ServerNode_SpawnController::Update()
{
    Kelto_ServerEntity_Node::Update();
    m_fSpawnTimer -= Kelto_Timers::GetGameFrameTime();
    if (!IsReadyToSpawn())
        return;
    for (s32 iAttempt = 0; iAttempt < GetSpawnsPerUpdate(); ++iAttempt)
    {
        // Tested before every attempt, since each spawn raises the counts. With 5 of 6 spawned and
        // 3 per update, one entity is made and the loop then stops.
        if (IsQuotaBlocked(false))
            break;
        // Queued requests go before automatic spawns, oldest first, and each uses up one attempt
        // whether or not it succeeds.
        if (!m_xPendingSpawns.IsEmpty())
        {
            Kelto_EntityCreationData* pxData = m_xPendingSpawns[0];
            // Removed from the queue before it is used, so the queue no longer holds the record
            // when it is destroyed below.
            m_xPendingSpawns.Erase(0u);
            SpawnFromCreationData(pxData);
            DestroyEntityCreationData(pxData);
            continue;
        }
        // An automatic attempt that spawned nothing would fail the same way again this frame: a level's
        // spawns-per-update of millions must not keep the frame busy that long.
        const s32 iSpawnedBefore = m_iTotalSpawned;
        Kelto_EntityCreationData* pxData = CreateEntityCreationData();
        if (!pxData)
            break;
        if (FillEntityCreationData(pxData))
            SpawnFromCreationData(pxData);
        DestroyEntityCreationData(pxData);
        if (m_iTotalSpawned == iSpawnedBefore)
            break;
    }
}

// ---------------------------------------------------------------------------
// Messages and properties

bool Kelto_ServerNode_SpawnController::HandleMessage(Kelto_Message* pxMessage)
{
    // A null message goes to the base class here, before the switch would read its ID.
    if (!pxMessage)
        return Kelto_ServerEntity_Node::HandleMessage(pxMessage);
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_SPAWN: HandleSpawnMessage(*pxMessage); return true;
    case KELTO_MSG_SPAWNER_DESTROY_SPAWNED:
        // Only sends the destruct messages. Nothing in this loop edits the in-play list; GUIDs
        // leave it through RemoveInPlayGuid.
        for (s32 i = 0; i < m_iInPlayCount; ++i)
        {
            Kelto_Message* pxDestruct = Kelto_Network::AllocateMessage(KELTO_MSG_DESTRUCT, 0, 0);
            // An exhausted message pool (reported there) leaves the rest in play.
            if (!pxDestruct)
                break;
            pxDestruct->SetFromGuid(GetGuid());
            pxDestruct->SetToGuid(m_puInPlayGuids[i]);
            Kelto_Network::SendMessage(pxDestruct, true, true);
        }
        return true;
    case KELTO_MSG_SPAWNER_SET_MAX_IN_PLAY:
    {
        // The message is refused in manual mode but still reported as handled, so it does not go
        // on to the base class.
        if ((m_uControllerFlags & FLAG_MANUAL) != 0)
        {
            KELTO_ASSERT(false, "HandleMessage - cannot handle a 'set max in play' message when in manual mode");
            return true;
        }
        bool bRelative = false;
        s32 iValue = 0;
        // A relative value is added in 64 bits and held to 1..9999. With a maximum of 3 and a
        // change of -5, the sum is -2 and the result is 1. An absolute value is passed on as read.
        if (Kelto_SpawnerUtil::ReadSetMax(*pxMessage, bRelative, iValue))
            SetMaxInPlay(bRelative ? Kelto_SpawnerUtil::ClampS32(s64(GetMaxInPlay()) + iValue, 1, 9999) : iValue);
        return true;
    }
    case KELTO_MSG_SPAWNER_SET_MAX_TO_SPAWN:
    {
        bool bRelative = false;
        s32 iValue = 0;
        if (Kelto_SpawnerUtil::ReadSetMax(*pxMessage, bRelative, iValue))
        {
            SetMaxToSpawn(bRelative ? Kelto_SpawnerUtil::ClampS32(s64(GetMaxToSpawn()) + iValue, -1, 9999) : iValue);
            // A new limit can already be met without another spawn: after 4 spawns, lowering the
            // limit from 6 to 4 must announce the quota now.
            CheckQuotaEvents();
        }
        return true;
    }
    // Starts the total quota afresh while entities in play stay listed and counted. Clearing both
    // flags allows the exhausted and quota events to fire again.
    case KELTO_MSG_SPAWNER_RESET_SPAWN_COUNTER:
        m_iTotalSpawned = 0;
        m_iOutOfPlayCount = 0;
        m_uControllerFlags &= ~u32(FLAG_EXHAUSTED | FLAG_QUOTA_REACHED);
        return true;
    default: return Kelto_ServerEntity_Node::HandleMessage(pxMessage);
    }
}

// Announces limits met by a change of the maximum and not by a spawn or departure. Each event is
// guarded by its flag, so repeated changes do not repeat it until the counter is reset.
void Kelto_ServerNode_SpawnController::CheckQuotaEvents()
{
    const s32 iMaxToSpawn = GetMaxToSpawn();
    if ((m_uControllerFlags & FLAG_EXHAUSTED) == 0)
    {
        const s64 lRemaining = s64(iMaxToSpawn == iNO_LIMIT ? INT_MAX : iMaxToSpawn) - m_iTotalSpawned;
        if (lRemaining <= 0 && m_iInPlayCount == 0)
        {
            FireEvent(EVENT_EXHAUSTED);
            m_uControllerFlags |= FLAG_EXHAUSTED;
        }
    }
    // Uses >= where AddInPlay uses equality, because a new limit can land below the total: 4
    // spawned against a new limit of 2 must still count as reached.
    if ((m_uControllerFlags & FLAG_QUOTA_REACHED) == 0 && iMaxToSpawn != iNO_LIMIT && m_iTotalSpawned >= iMaxToSpawn)
    {
        FireEvent(EVENT_QUOTA_REACHED);
        m_uControllerFlags |= FLAG_QUOTA_REACHED;
    }
}

// Serves a spawn request at once when quotas allow, without waiting for the spawn timer or the
// per-update batch. Inactive controllers refuse unless the request permits it.
void Kelto_ServerNode_SpawnController::HandleSpawnMessage(const Kelto_Message& xMessage)
{
    Kelto_SpawnRequest xRequest;
    if (!xRequest.Read(xMessage))
        return;
    if (!IsActive() && !xRequest.m_bSpawnWhileInactive)
    {
        KELTO_ASSERTF(false, "KELTO_MSG_SPAWN - spawn controller %d is currently inactive", static_cast<int>(GetGuid()));
        return;
    }
    Kelto_EntityCreationData* pxData = CreateEntityCreationData();
    if (!pxData)
    {
        KELTO_ASSERT(false, "KELTO_MSG_SPAWN - could not create EntityCreationData");
        return;
    }
    if (!FillEntityCreationDataFromMsg(pxData, xMessage))
    {
        DestroyEntityCreationData(pxData);
        return;
    }
    // A blocked request is kept for Update to carry out once there is room. The request's flag can
    // lift the in-play limit but not the total one.
    if (IsQuotaBlocked(xRequest.m_bIgnoreMaxInPlay))
    {
        // The queue takes ownership only if both steps succeed. On failure the record still
        // belongs to this method and must be freed here.
        if (!m_xPendingSpawns.Reserve(m_xPendingSpawns.GetSize() + 1) || !m_xPendingSpawns.PushBack(pxData))
            DestroyEntityCreationData(pxData);
        return;
    }
    SpawnFromCreationData(pxData);
    DestroyEntityCreationData(pxData);
}

bool Kelto_ServerNode_SpawnController::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut,
                                                   const Kelto_Any_Type& xArgument)
{
    switch (uPropertyID)
    {
    case PROPERTY_MAX_IN_PLAY: rxOut = Kelto_Any_Type(GetMaxInPlay()); return true;
    case PROPERTY_MAX_TO_SPAWN: rxOut = Kelto_Any_Type(GetMaxToSpawn()); return true;
    case PROPERTY_NUM_IN_PLAY: rxOut = Kelto_Any_Type(m_iInPlayCount); return true;
    case PROPERTY_TOTAL_NUM_SPAWNED: rxOut = Kelto_Any_Type(m_iTotalSpawned); return true;
    default: return Kelto_ServerEntity_Node::GetProperty(uPropertyID, rxOut, xArgument);
    }
}

// Changes the two limits; the counters are not handled here and go to the base call. A value that
// does not convert to an integer changes nothing, yet the property still counts as handled.
bool Kelto_ServerNode_SpawnController::SetProperty(u32 uPropertyID, const Kelto_Any_Type& xValue)
{
    s32 iValue = 0;
    switch (uPropertyID)
    {
    case PROPERTY_MAX_IN_PLAY:
        if (xValue.GetValue(iValue))
            SetMaxInPlay(iValue);
        return true;
    case PROPERTY_MAX_TO_SPAWN:
        if (xValue.GetValue(iValue))
        {
            SetMaxToSpawn(iValue);
            // Same step as in the message path: the new maximum may already be met by earlier
            // spawns.
            CheckQuotaEvents();
        }
        return true;
    default: return Kelto_Entity::SetProperty(uPropertyID, xValue);
    }
}

// Lists the base class's properties first. The values passed are those at the time of the call,
// and the settable or read-only marks match what SetProperty handles in this class.
void Kelto_ServerNode_SpawnController::EnumerateProperties(Kelto_PropertySink& rxSink)
{
    Kelto_ServerEntity_Node::EnumerateProperties(rxSink);
    rxSink.AddProperty(PROPERTY_MAX_IN_PLAY, Kelto_Any_Type(GetMaxInPlay()), uPROPERTY_KIND_INTEGER,
                       uPROPERTY_SETTABLE, "Max In Play",
                       "The max number of entities spawned from this controller allowed in play at a time.");
    rxSink.AddProperty(PROPERTY_MAX_TO_SPAWN, Kelto_Any_Type(GetMaxToSpawn()), uPROPERTY_KIND_INTEGER,
                       uPROPERTY_SETTABLE, "Max To Spawn",
                       "The max number of entities spawned from this controller in total.");
    rxSink.AddProperty(PROPERTY_NUM_IN_PLAY, Kelto_Any_Type(m_iInPlayCount), uPROPERTY_KIND_INTEGER,
                       uPROPERTY_READ_ONLY, "Num In Play", "The number of spawned entities currently in play.");
    rxSink.AddProperty(PROPERTY_TOTAL_NUM_SPAWNED, Kelto_Any_Type(m_iTotalSpawned), uPROPERTY_KIND_INTEGER,
                       uPROPERTY_READ_ONLY, "Total Num Spawned",
                       "The total number of entities this object has spawned.");
}

void Kelto_ServerNode_SpawnController::RenderDebugInfo()
{
    // The console server draws no text or lines: the node's screen position is refreshed and
    // every active linked point's text step runs.
    Kelto_ServerEntity_Node::RenderDebugInfo();
    for (u32 u = 0; u < m_uNumSpawnPointLinks; ++u)
    {
        Kelto_ServerNode_SpawnPoint* pxPoint =
            Kelto_ServerNode_SpawnPoint::FindByGUID(m_pxSpawnPointLinks[u].m_uSpawnPointGuid);
        if (pxPoint && pxPoint->IsActive())
            pxPoint->RenderDebugText(0xFFFFFFFFu);
    }
}

// Visits the registered controllers and skips inactive ones, just as RenderDebugInfo skips
// inactive points.
void Kelto_ServerNode_SpawnController::RenderAllDebugInfo()
{
    Kelto_HashedList<Kelto_ServerNode_SpawnController>& rxList = GetList();
    for (Kelto_HashedList_It<Kelto_ServerNode_SpawnController> xIt(&rxList, true); !xIt.IsFinished(); xIt.Next())
        if (xIt.GetCurrent()->IsActive())
            xIt.GetCurrent()->RenderDebugInfo();
}

// ---------------------------------------------------------------------------
// Chunk

bool Kelto_ServerNode_SpawnController::ReadSpawnTypes(Kelto_Chunk_Stream& xStream, u32 uVersion, u32 uCount)
{
    const u32 uMinBytes = uVersion >= 3 ? uMIN_TYPE_RECORD_BYTES : uINLINE_TYPE_BYTES;
    // Checked before SetNumSpawnTypes allocates that many objects. The product needs 64 bits:
    // 0x40000000 records of 4 bytes make 4294967296, which would wrap to 0 in 32 bits and pass.
    if (u64(uCount) * uMinBytes > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false,
                      "Kelto_ServerNode_SpawnController::ReadFromChunkStream - %u spawn types exceed the %u bytes left",
                      uCount, xStream.GetBytesLeft());
        return false;
    }
    SetNumSpawnTypes(uCount);
    for (u32 u = 0; u < uCount; ++u)
    {
        Kelto_SpawnTypeBlueprintAndWeight* pxType = m_ppxSpawnTypes[u];
        if (uVersion >= 3)
        {
            if (!pxType->ReadFromChunkStream(xStream))
                return false;
        }
        else
        {
            xStream >> pxType->m_uBlueprintHash >> pxType->m_uBlueprintTypeHash >> pxType->m_fWeight;
            // The older layout holds no behaviour tree, so the field is set explicitly.
            pxType->m_uBehaviourTreeHash = 0;
        }
    }
    return true;
}

// Restores the controller, reading fields in exactly the order WriteToChunkStream writes them,
// with extra branches for older versions. The version and base data are read even if the version
// is unknown; the controller's own fields then keep their values.
void Kelto_ServerNode_SpawnController::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    InitialiseFromChunkStream(xStream);
    if (uVersion > CURRENT_CHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Kelto_ServerNode_SpawnController::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
    }
    else
    {
        u32 uNumTypes = 0;
        xStream >> m_iMaxInPlay >> m_iMaxToSpawn >> m_iSpawnsPerUpdate >> m_fMinTimeBetweenSpawns >>
            m_fMaxTimeBetweenSpawns >> uNumTypes;
        // The minimum's range is bounded by the maximum as it will end up: a negative or huge maximum
        // would otherwise leave the minimum outside [0, 1e30] and above the maximum.
        const f32 fMaxBound = ClampF(m_fMaxTimeBetweenSpawns, 0.0f, fMAX_TIME_BETWEEN_SPAWNS);
        // For a stored minimum of 5 and maximum of -3, the bound is 0, so the minimum becomes 0
        // and the next line raises the maximum to 0. AddInPlay thus gets an ordered range.
        m_fMinTimeBetweenSpawns = ClampF(m_fMinTimeBetweenSpawns, 0.0f, fMaxBound);
        m_fMaxTimeBetweenSpawns = ClampF(m_fMaxTimeBetweenSpawns, m_fMinTimeBetweenSpawns, fMAX_TIME_BETWEEN_SPAWNS);
        bool bRead = ReadSpawnTypes(xStream, uVersion, uNumTypes);
        if (bRead)
        {
            s32 iTypeScheme = 0;
            u32 uNumLinks = 0;
            xStream >> iTypeScheme;
            CreateSpawnTypeSchemeFunctor(iTypeScheme);
            xStream >> uNumLinks;
            // Tested before the old links are freed and new ones allocated, so a refused count
            // leaves the existing links alone. The product is 64-bit for the same reason as in
            // ReadSpawnTypes.
            if (u64(uNumLinks) * uLINK_BYTES > xStream.GetBytesLeft())
            {
                KELTO_ASSERTF(false,
                              "Kelto_ServerNode_SpawnController::ReadFromChunkStream - %u links exceed the %u bytes left",
                              uNumLinks, xStream.GetBytesLeft());
                bRead = false;
            }
            else
            {
                FreeLinks();
                if (uNumLinks > 0)
                {
                    m_pxSpawnPointLinks = KELTO_NEW Kelto_SpawnPointLink[uNumLinks];
                    m_uNumSpawnPointLinks = uNumLinks;
                    for (u32 u = 0; u < uNumLinks; ++u)
                    {
                        Kelto_SpawnPointLink& rxLink = m_pxSpawnPointLinks[u];
                        // The stored score has to be read to stay in step with the layout, but
                        // ChooseSpawnPoint recalculates it before a scheme uses it.
                        xStream >> rxLink.m_uSpawnPointGuid >> rxLink.m_fWeight >> rxLink.m_fScore;
                    }
                }
            }
        }
        if (bRead)
        {
            s32 iPointScheme = 0;
            xStream >> iPointScheme;
            // Must follow the links, because the prime search scheme takes its size from the link
            // count when it is created.
            CreateSpawnPointSchemeFunctor(iPointScheme);
            xStream >> m_fMaxDistance >> m_fMinDistance >> m_uControllerFlags >> m_fSpawnTimer;
            // The value is present in these older chunks and has to be consumed, but it is
            // discarded, so the controller may spawn at its next update.
            if (uVersion <= 4)
                m_fSpawnTimer = 0.0f;
            s32 iInPlay = 0;
            // Version 0 stores neither count, version 1 stores the counts without GUIDs, and from
            // version 2 on the GUIDs follow.
            if (uVersion >= 1)
                xStream >> iInPlay >> m_iTotalSpawned;
            if (uVersion >= 6)
                xStream >> m_iOutOfPlayCount;
            // These two versions hold one more integer ahead of the GUIDs. Leaving it unread would
            // shift every GUID by four bytes.
            if (uVersion == 2 || uVersion == 3)
            {
                s32 iDiscarded = 0;
                xStream >> iDiscarded;
            }
            // A negative count reads none; more GUIDs than bytes left is refused.
            if (iInPlay < 0)
                iInPlay = 0;
            if (uVersion >= 2 && u64(iInPlay) * 4u > xStream.GetBytesLeft())
            {
                KELTO_ASSERTF(false,
                              "Kelto_ServerNode_SpawnController::ReadFromChunkStream - %d in-play GUIDs exceed the %u "
                              "bytes left",
                              iInPlay, xStream.GetBytesLeft());
                iInPlay = 0;
            }
            else if (uVersion >= 2)
            {
                m_iInPlayCount = iInPlay;
                // Room for all the GUIDs is requested before the loop writes into the array.
                SetInPlayCapacity(m_iInPlayCount);
                for (s32 i = 0; i < m_iInPlayCount; ++i)
                    xStream >> m_puInPlayGuids[i];
            }
            else
            {
                // The oldest layout counts entities it does not list: they could never be told out of play
                // again and would hold the in-play quota for good, so they are not counted.
                m_iInPlayCount = 0;
            }
        }
    }
    // A manual controller has no automatic updates, so it spawns in response to messages. Queued
    // requests are drained by Update and thus depend on updates as well.
    if ((m_uControllerFlags & FLAG_MANUAL) != 0)
        SetUpdatesDisabled(true);
}

// Writes the current layout. Any change to the fields or their order needs a new version number
// and a matching branch in ReadFromChunkStream.
void Kelto_ServerNode_SpawnController::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << CURRENT_CHUNK_VERSION;
    Kelto_ServerEntity_Node::WriteToChunkStream(xStream);
    xStream << m_iMaxInPlay << m_iMaxToSpawn << m_iSpawnsPerUpdate << m_fMinTimeBetweenSpawns << m_fMaxTimeBetweenSpawns
            << m_uNumSpawnTypes;
    for (u32 u = 0; u < m_uNumSpawnTypes; ++u)
        m_ppxSpawnTypes[u]->WriteToChunkStream(xStream);
    // A missing functor is saved as scheme 0, so loading still has an ID from which to create one.
    xStream << (m_pxSpawnTypeSchemeFunctor ? m_pxSpawnTypeSchemeFunctor->GetSchemeID() : 0) << m_uNumSpawnPointLinks;
    for (u32 u = 0; u < m_uNumSpawnPointLinks; ++u)
    {
        const Kelto_SpawnPointLink& rxLink = m_pxSpawnPointLinks[u];
        xStream << rxLink.m_uSpawnPointGuid << rxLink.m_fWeight << rxLink.m_fScore;
    }
    xStream << (m_pxSpawnPointSchemeFunctor ? m_pxSpawnPointSchemeFunctor->GetSchemeID() : 0) << m_fMaxDistance
            << m_fMinDistance << m_uControllerFlags << m_fSpawnTimer << m_iInPlayCount << m_iTotalSpawned
            << m_iOutOfPlayCount;
    // The GUIDs come last and without a count of their own; the reader uses the in-play count
    // written above.
    for (s32 i = 0; i < m_iInPlayCount; ++i)
        xStream << m_puInPlayGuids[i];
}
