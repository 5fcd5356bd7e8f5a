/*
 * Moves an actor a short way aside, either out of a box that something else is about to sweep or
 * sideways from a target. Active avoidance looks at the brain's first avoidance record each frame,
 * picks a point outside its box and drives a movement child there with path functors borrowed from
 * the brain. Strafe picks its point once in Activate and then follows its movement child through
 * finding and traversing the route. Both own at most one movement child and must destroy it on
 * stop; avoidance must also give its functors back, after the child that uses them is gone.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_sidestep.h"

#include <cstdio>

#include "kelto/independent/rendering/kelto_primitiverender.h"
#include "kelto/independent/ai/kelto_navigation_astar.h"
#include "kelto/independent/ai/kelto_navigation_params.h"
#include "kelto/independent/ai/kelto_navigation_refine.h"
#include "kelto/independent/ai/kelto_navigation_searchkinds.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_sidestep.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/talmor_behaviour_movement.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"

TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTA_ACTIVE_AVOIDANCE, Talmor_Behaviour_BTA_ActiveAvoidance)
TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTA_STRAFE, Talmor_Behaviour_BTA_Strafe)

namespace
{
const Kelto_Vector_3 xSIDESTEP_DOWN(0.0f, -1.0f, 0.0f);
// A squared distance, so navigation may pull a strafe point by less than 0.5 on the ground plane.
// A pull of 0.3 in x and z gives 0.18 and passes; 0.4 in both gives 0.32 and does not.
const f32 fSIDESTEP_PULL_SQUARED = 0.25f;

// Compares exactly, which works because EndAvoidance writes plain zeros to mean that no avoidance
// position is chosen.
bool IsZero(const Kelto_Vector_3& x) { return x.x == 0.0f && x.y == 0.0f && x.z == 0.0f; }

Kelto_Vector_3 AxisOf(const Kelto_OBB& xBox, int i)
{
    const Kelto_AVector3& a = xBox.GetOrientation().m_axColumns[i];
    return Kelto_Vector_3(a.x, a.y, a.z);
}

Kelto_Vector_3 CentreOf(const Kelto_OBB& xBox)
{
    return Kelto_Vector_3(xBox.GetCentre().x, xBox.GetCentre().y, xBox.GetCentre().z);
}

// Projects the offset from the centre onto each box axis and compares it with that half extent. A
// point exactly on a face counts as inside.
bool IsInsideBox(const Kelto_OBB& xBox, const Kelto_Vector_3& xPoint)
{
    const Kelto_Vector_3 xLocal = xPoint - CentreOf(xBox);
    const f32 afHalf[3] = {xBox.GetHalfExtentX(), xBox.GetHalfExtentY(), xBox.GetHalfExtentZ()};
    for (int i = 0; i < 3; ++i)
        if (Kelto_Maths::Abs(xLocal.Dot(AxisOf(xBox, i))) > afHalf[i])
            return false;
    return true;
}

// Where a ray first meets the box's surface, the way out when it starts inside.
bool RayHitsBoxAllowInside(const Kelto_OBB& xBox, const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xDirection,
                           Kelto_Vector_3& rxHit)
{
    const Kelto_Vector_3 xHalf(xBox.GetHalfExtentX(), xBox.GetHalfExtentY(), xBox.GetHalfExtentZ());
    // Tested against the bounding sphere first.
    const Kelto_Vector_3 xToCentre = CentreOf(xBox) - xFrom;
    // Relies on xDirection having length one: only then is the squared distance from the centre to
    // the line the squared offset minus fAlong squared. With half extents of 1 the squared radius
    // is 3, so a line passing 2 from the centre gives 4 and is rejected.
    const f32 fAlong = xToCentre.Dot(xDirection);
    const f32 fRadiusSquared = xHalf.MagnitudeSquared();
    if (xToCentre.MagnitudeSquared() - fAlong * fAlong > fRadiusSquared)
        return false;
    // Each axis narrows the stretch of the ray that lies between its two faces. With half extents
    // of 1 and a start 3 before the centre along an axis, the ray enters at 2 and leaves at 4.
    // From the centre itself it enters at -1 and leaves at 1.
    f32 fEnter = -1e30f;
    f32 fExit = 1e30f;
    for (int i = 0; i < 3; ++i)
    {
        const Kelto_Vector_3 xAxis = AxisOf(xBox, i);
        const f32 fOrigin = -xToCentre.Dot(xAxis);
        const f32 fSpeed = xDirection.Dot(xAxis);
        const f32 fHalf = i == 0 ? xHalf.x : (i == 1 ? xHalf.y : xHalf.z);
        // The ray runs parallel to this pair of faces, so dividing by fSpeed must be avoided. It
        // misses when it starts outside them; otherwise this axis sets no limit.
        if (Kelto_Maths::Abs(fSpeed) < 1e-8f)
        {
            if (Kelto_Maths::Abs(fOrigin) > fHalf)
                return false;
            continue;
        }
        f32 t0 = (-fHalf - fOrigin) / fSpeed;
        f32 t1 = (fHalf - fOrigin) / fSpeed;
        // A ray running against the axis meets the far face first, so the two are put in order
        // before they are merged.
        if (t0 > t1)
        {
            const f32 t = t0;
            t0 = t1;
            t1 = t;
        }
        fEnter = Kelto_Maths::Max(fEnter, t0);
        fExit = Kelto_Maths::Min(fExit, t1);
    }
    // An entry beyond the exit means that the axes share no stretch; a negative exit means that
    // the box lies behind the start.
    if (fEnter > fExit || fExit < 0.0f)
        return false;
    // A negative entry means the start is inside, so the exit is the surface point wanted.
    rxHit = xFrom + xDirection * (fEnter >= 0.0f ? fEnter : fExit);
    return true;
}

const Talmor_BehaviourParams_BTA_Strafe* StrafeParamsOf(const Vesk_BehaviourParams* pxParams)
{
    return pxParams && pxParams->IsBaseOrDerivativeOf(TALMOR_BT_TYPE_BTA_STRAFE)
               ? static_cast<const Talmor_BehaviourParams_BTA_Strafe*>(pxParams)
               : nullptr;
}

// False both when the value cannot be resolved for this node and when it is not a float.
bool ResolveFloat(const Vesk_MetaValue& xValue, Vesk_Behaviour* pxNode, f32& rf)
{
    Kelto_Any_Type x;
    return xValue.GetValue(pxNode, x, Kelto_Any_Type()) && x.GetValue(rf);
}
} // namespace

// ---------------------------------------------------------------------------
// Active avoidance

Talmor_Behaviour_BTA_ActiveAvoidance::Talmor_Behaviour_BTA_ActiveAvoidance(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(TALMOR_BT_TYPE_BTA_ACTIVE_AVOIDANCE, pxBrain), m_pxProjectBrain(pxBrain),
      m_xAvoidancePosition(0.0f, 0.0f, 0.0f), m_pxSearch(nullptr), m_pxRefine(nullptr)
{
}

// EndAvoidance clears both functor pointers, so what a stop has given back is not given back a
// second time here.
Talmor_Behaviour_BTA_ActiveAvoidance::~Talmor_Behaviour_BTA_ActiveAvoidance()
{
    // A node torn down without a stop gives its functors back all the same.
    if (FindChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, false))
        DestroyChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, true, false);
    m_pxProjectBrain->ReleasePathSearch(m_pxSearch);
    m_pxProjectBrain->ReleasePathSearch(m_pxRefine);
}

bool Talmor_Behaviour_BTA_ActiveAvoidance::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTA_ACTIVE_AVOIDANCE || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

// Chooses no position yet; that waits for a frame in which PerFrameUpdate finds an avoidance
// record.
bool Talmor_Behaviour_BTA_ActiveAvoidance::Activate()
{
    const bool bStarted = Vesk_Behaviour_BTA_Base::Activate();
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(TALMOR_BT_TYPE_BTA_ACTIVE_AVOIDANCE))
        return false;
    if (!bStarted)
    {
        SetFailed(true);
        SetFinished(true);
    }
    return bStarted;
}

// Returns to the state of having nothing to avoid, and may be called when nothing is under way.
// The child goes before the functors are released, because it was handed pointers to them. The
// null pointers afterwards keep the destructor from releasing them again.
void Talmor_Behaviour_BTA_ActiveAvoidance::EndAvoidance()
{
    m_xAvoidancePosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    m_pxProjectBrain->SetActivelyAvoiding(false);
    if (FindChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, false))
        DestroyChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, true, false);
    m_pxProjectBrain->ReleasePathSearch(m_pxSearch);
    m_pxProjectBrain->ReleasePathSearch(m_pxRefine);
    m_pxSearch = nullptr;
    m_pxRefine = nullptr;
}

// The movement child is told to stop its asynchronous work while it and the functors still exist;
// EndAvoidance then removes them.
bool Talmor_Behaviour_BTA_ActiveAvoidance::OnStop()
{
    const bool bResult = Vesk_Behaviour_BTA_Base::OnStop();
    if (Vesk_Behaviour* pxChild = FindChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, false))
        static_cast<Vesk_Behaviour_Movement*>(pxChild)->AsynchStopWork();
    EndAvoidance();
    return bResult;
}

// Looks for a point beside the line from the object to the box's centre, just outside the box. It
// writes m_xAvoidancePosition only on success, so after a false result the old value stands.
bool Talmor_Behaviour_BTA_ActiveAvoidance::ComputeAvoidancePosition(const Kelto_OBB& xBox, u32 uObjectGuid)
{
    Talmor_MovementWorld& rxWorld = Talmor_MovementWorld::Get();
    Kelto_Vector_3 xObject(0.0f, 0.0f, 0.0f);
    if (!rxWorld.FindPhysicalObject(uObjectGuid, xObject))
        return false;
    Kelto_Vector_3 xOwner(0.0f, 0.0f, 0.0f);
    m_pxProjectBrain->GetPosition(xOwner, 0);
    const Kelto_Vector_3 xCentre = CentreOf(xBox);
    Kelto_Vector_3 xAlong = xCentre - xObject;
    xAlong.Normalise();
    Kelto_Vector_3 xToOwner = xOwner - xObject;
    xToOwner.Normalise();
    // A horizontal direction at right angles to that line. It is turned round when the owner is
    // not on its side, so the actor leaves by the side it already stands on and does not cross the
    // path.
    Kelto_Vector_3 xSide = xAlong ^ xSIDESTEP_DOWN;
    xSide.y = 0.0f;
    xSide.Normalise();
    if (!(xToOwner.Dot(xSide) > 0.0f))
        xSide = -xSide;
    Kelto_Bounding_Box xLocal;
    m_pxProjectBrain->GetCollisionBounds(xLocal);
    // Half the diagonal of the collision bounds, a margin that holds whichever way the actor
    // faces. Bounds of 2 by 1 by 2 have a diagonal of 3 and give 1.5.
    const f32 fRadius = 0.5f * (xLocal.GetMax() - xLocal.GetMin()).Magnitude();
    const auto TryFrom = [&](const Kelto_Vector_3& xFrom) {
        Kelto_Vector_3 xHit(0.0f, 0.0f, 0.0f);
        if (!RayHitsBoxAllowInside(xBox, xFrom, xSide, xHit))
            return false;
        // The ray may start at the box's centre, but the way out is measured from the owner. With
        // the surface point 2 away and a radius of 1.5, the candidate lies 3.5 from the owner on
        // the line through that point.
        Kelto_Vector_3 xOut = xHit - xOwner;
        const f32 fDistance = xOut.Normalise();
        const Kelto_Vector_3 xCandidate = xOwner + xOut * (fDistance + fRadius);
        // A candidate outside the nearest waypoint is refused.
        if (!rxWorld.IsInNearestWaypoint(*m_pxProjectBrain, xCandidate))
            return false;
        m_xAvoidancePosition = xCandidate;
        return true;
    };
    if (TryFrom(xOwner))
        return true;
    // The second try starts from the box's centre, and only when the owner stands on the object's
    // side of that centre.
    Kelto_Vector_3 xCentreToOwner = xOwner - xCentre;
    xCentreToOwner.Normalise();
    return xAlong.Dot(xCentreToOwner) < 0.0f && TryFrom(xCentre);
}

// Called each frame while avoiding. The first call creates the child, borrows the functors and
// starts the search; later calls find the child and only follow its progress. On false the caller
// runs EndAvoidance, which clears up whatever was created before the failure.
bool Talmor_Behaviour_BTA_ActiveAvoidance::DriveMovement()
{
    Vesk_Behaviour* pxChild = FindChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, false);
    if (!pxChild)
    {
        pxChild = CreateChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, nullptr, true);
        if (!pxChild)
            return false;
        m_pxSearch = m_pxProjectBrain->AcquirePathSearch(uSEARCH_FUNCTOR_KIND);
        if (!m_pxSearch)
            return false;
        Kelto_Vector_3 xOwner(0.0f, 0.0f, 0.0f);
        m_pxProjectBrain->GetPosition(xOwner, 0);
        m_pxSearch->SetTestParams(m_pxProjectBrain->GetPathSearchParameters());
        m_pxSearch->SetArrivalParams(m_pxProjectBrain->GetPathRefineParameters());
        if (m_pxSearch->IsOfType(Kelto_Navigation::FUNCTOR_TYPE_PATH_FIND))
            (void)static_cast<Kelto_Navigation::PathFindFunctor*>(m_pxSearch)->SetStartAndGoal(xOwner, m_xAvoidancePosition);
        // The refine functor is optional: without one, or with one of another type, the search
        // runs with a null in its place. The search functor is required.
        m_pxRefine = m_pxProjectBrain->AcquirePathSearch(uREFINE_FUNCTOR_KIND);
        if (m_pxRefine)
        {
            m_pxRefine->SetTestParams(m_pxProjectBrain->GetPathSearchParameters());
            m_pxRefine->SetArrivalParams(m_pxProjectBrain->GetPathRefineParameters());
        }
        const bool bSearch = m_pxSearch->IsOfType(Kelto_Navigation::FUNCTOR_TYPE_ASTAR);
        const bool bRefine = m_pxRefine && m_pxRefine->IsOfType(Kelto_Navigation::FUNCTOR_TYPE_PATH_REFINE);
        if (!bSearch)
            return false;
        static_cast<Vesk_Behaviour_Movement*>(pxChild)->AsynchFindPath(
            static_cast<Kelto_Navigation::AStarFunctor*>(m_pxSearch),
            bRefine ? static_cast<Kelto_Navigation::PathRefineFunctor*>(m_pxRefine) : nullptr);
    }
    if (pxChild->HasFailed() || !pxChild->IsBaseOrDerivativeOf(VESK_BEHAVIOUR_TYPE_MOVEMENT))
        return false;
    Talmor_Behaviour_Movement& rxMovement = *static_cast<Talmor_Behaviour_Movement*>(pxChild);
    // Once the route is being followed the search status no longer matters, and the child's own
    // end or failure decides. False on arrival too, so that the caller clears up.
    if (rxMovement.GetTraversalMode() == Talmor_Behaviour_Movement::TRAVERSAL_FOLLOWING)
        return !rxMovement.IsFinished() && !rxMovement.HasFailed();
    // A search still running counts as success, so the child is kept for the next frame.
    switch (rxMovement.GetSearchStatus())
    {
    case Kelto_Navigation::STATUS_FAILED: return false;
    case Kelto_Navigation::STATUS_COMPLETE: rxMovement.StartTraversingRoute(); return true;
    default: return true;
    }
}

// Decides afresh each frame whether to end the avoidance, choose a new point or go on with the
// present one. Nothing in this body finishes the action: without a record it ends the current
// avoidance and waits for the next.
void Talmor_Behaviour_BTA_ActiveAvoidance::PerFrameUpdate(f32 fSeconds)
{
    Vesk_Behaviour_BTA_Base::PerFrameUpdate(fSeconds);
    if (IsFinished())
        return;
    const Talmor_ServerEntity_Actor* pxActor = m_pxProjectBrain->GetServerActor();
    if (pxActor && pxActor->IsIncapacitated())
        return;
    Talmor_MovementWorld& rxWorld = Talmor_MovementWorld::Get();
    u32 uGuid = KELTO_GUID_UNREGISTERED;
    Kelto_OBB xBox(0.0f);
    if (!rxWorld.GetFirstAvoidanceRecord(*m_pxProjectBrain, uGuid, xBox) || uGuid == KELTO_GUID_UNREGISTERED)
    {
        EndAvoidance();
        return;
    }
    Kelto_Vector_3 xOwner(0.0f, 0.0f, 0.0f);
    m_pxProjectBrain->GetPosition(xOwner, 0);
    Kelto_Bounding_Box xLocal;
    m_pxProjectBrain->GetCollisionBounds(xLocal);
    // Moves the local collision bounds to the owner's position. The result stays aligned to the
    // world axes and takes no account of the way the actor faces.
    const Kelto_OBB xOwnerBox(Kelto_Bounding_Box(xLocal.MinX + xOwner.x, xLocal.MaxX + xOwner.x, xLocal.MinY + xOwner.y,
                                                 xLocal.MaxY + xOwner.y, xLocal.MinZ + xOwner.z, xLocal.MaxZ + xOwner.z));
    // The actor is clear of the box, so this record is done with. It is removed so that the next
    // frame can take up another one.
    if (!xOwnerBox.Intersects(xBox))
    {
        rxWorld.RemoveAvoidanceRecord(*m_pxProjectBrain, uGuid);
        EndAvoidance();
        return;
    }
    bool bDrive = false;
    // The box now covers the chosen point. The old child is heading there, so it has to go before
    // a new point is computed; DriveMovement then starts a new search.
    if (!IsZero(m_xAvoidancePosition) && IsInsideBox(xBox, m_xAvoidancePosition))
    {
        EndAvoidance();
        bDrive = ComputeAvoidancePosition(xBox, uGuid);
    }
    else if (FindChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, false))
        bDrive = true;
    else
        bDrive = ComputeAvoidancePosition(xBox, uGuid);
    if (!bDrive)
        return;
    // The flag is set before the drive, so that EndAvoidance can take it back if the drive fails
    // or the route is over.
    m_pxProjectBrain->SetActivelyAvoiding(true);
    if (!DriveMovement())
        EndAvoidance();
    Kelto_Bounding_Box xBounds;
    xBox.GetBounds(xBounds);
    Kelto_Primitive_Render::AddBoundingBoxIfEnabled(xBounds, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f),
                                                    0xFFFF0000u);
    Kelto_Primitive_Render::AddCrossIfEnabled(m_xAvoidancePosition, 0xFF00FF00u, 0.25f);
}

bool Talmor_Behaviour_BTA_ActiveAvoidance::GetDebugText(Kelto_String& rsText)
{
    Vesk_Behaviour_BTA_Base::GetDebugText(rsText);
    return true;
}

bool Talmor_Behaviour_BTA_ActiveAvoidance::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<1> xReader(xStream);
    return Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_Behaviour_BTA_ActiveAvoidance") &&
           Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream);
}

// The chosen position and the search are not written, only the version and the base block.
void Talmor_Behaviour_BTA_ActiveAvoidance::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}

// ---------------------------------------------------------------------------
// Strafe

Talmor_Behaviour_BTA_Strafe::Talmor_Behaviour_BTA_Strafe(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(TALMOR_BT_TYPE_BTA_STRAFE, pxBrain), m_pxProjectBrain(pxBrain), m_xTarget(0.0f, 0.0f, 0.0f),
      m_xStrafePosition(0.0f, 0.0f, 0.0f), m_iState(IDLE)
{
    SetNotifyBrainOnFinish(true);
}

bool Talmor_Behaviour_BTA_Strafe::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTA_STRAFE || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

const char* Talmor_Behaviour_BTA_Strafe::GetStateName(s32 iState)
{
    switch (iState)
    {
    case IDLE: return "IDLE";
    case FINDING_ROUTE: return "FINDING_ROUTE";
    case TRAVERSING_ROUTE: return "TRAVERSING_ROUTE";
    default: return "";
    }
}

// Null when there is no movement child or when it is of another type, which keeps the downcast
// valid.
Talmor_Behaviour_Movement* Talmor_Behaviour_BTA_Strafe::GetMovementChild() const
{
    Vesk_Behaviour* pxChild = FindChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, false);
    return pxChild && pxChild->IsBaseOrDerivativeOf(VESK_BEHAVIOUR_TYPE_MOVEMENT)
               ? static_cast<Talmor_Behaviour_Movement*>(pxChild)
               : nullptr;
}

// Tests one direction and writes rxPosition only when the point can be used. The distances are
// resolved on every call; a value that does not resolve refuses the side.
bool Talmor_Behaviour_BTA_Strafe::TrySide(u32 uSide, Kelto_Vector_3& rxPosition)
{
    const Talmor_BehaviourParams_BTA_Strafe* pxParams = StrafeParamsOf(GetParams());
    f32 fDistance = 0.0f;
    f32 fClearance = 0.0f;
    if (!pxParams || !ResolveFloat(pxParams->m_xStrafeDistance, this, fDistance) ||
        !ResolveFloat(pxParams->m_xClearanceDistance, this, fClearance))
        return false;
    Kelto_Vector_3 xOwner(0.0f, 0.0f, 0.0f);
    m_pxProjectBrain->GetPosition(xOwner, 0);
    // The direction is flattened before it is normalised, so a target above or below does not
    // shorten the step on the ground.
    Kelto_Vector_3 xAway = xOwner - m_xTarget;
    xAway.y = 0.0f;
    xAway.Normalise();
    Kelto_Vector_3 xStep = xAway;
    // Quarter turns on the ground plane. With xAway at (0, 0, 1) the right step is (1, 0, 0) and
    // the left step (-1, 0, 0).
    if (uSide == SIDE_RIGHT)
        xStep = Kelto_Vector_3(xAway.z, 0.0f, -xAway.x);
    else if (uSide == SIDE_LEFT)
        xStep = Kelto_Vector_3(-xAway.z, 0.0f, xAway.x);
    Talmor_MovementWorld& rxWorld = Talmor_MovementWorld::Get();
    // The sweep asks for the clearance, but the side passes once the strafe distance is reached.
    // With a distance of 2 and a clearance of 3, a sweep stopped at 2.5 passes and one stopped at
    // 1.5 does not.
    const Kelto_Vector_3 xAchieved = rxWorld.SweepOwnerBox(*m_pxProjectBrain, xOwner, xStep * fClearance);
    if (xAchieved.MagnitudeSquared() < fDistance * fDistance)
        return false;
    const Kelto_Vector_3 xCandidate = xOwner + xStep * fDistance;
    Kelto_Vector_3 xPulled = xCandidate;
    if (!rxWorld.ClampToNavigation(*m_pxProjectBrain, xPulled))
        return false;
    // Only x and z count, so a change in height from the clamp does not refuse the point.
    const f32 fDx = xPulled.x - xCandidate.x;
    const f32 fDz = xPulled.z - xCandidate.z;
    if (fDx * fDx + fDz * fDz >= fSIDESTEP_PULL_SQUARED)
        return false;
    rxPosition = xPulled;
    return true;
}

// A lower score is better: 2 for a blocked line of fire, 1 for a sight line that meets something
// on the way, 0 for a clear one.
s32 Talmor_Behaviour_BTA_Strafe::ScorePosition(const Kelto_Vector_3& xPosition)
{
    Talmor_MovementWorld& rxWorld = Talmor_MovementWorld::Get();
    if (rxWorld.IsLineOfFireBlocked(*m_pxProjectBrain, xPosition, m_xTarget))
        return 2;
    const Kelto_Vector_3 xFrom = xPosition - Kelto_Vector_3(0.0f, 1.0f, 0.0f);
    const f32 fDistance = (m_xTarget - xFrom).Magnitude();
    bool bHitWorld = false;
    f32 fEntity = fDistance;
    if (!rxWorld.CastSight(*m_pxProjectBrain, xFrom, m_xTarget, bHitWorld, fEntity))
        return 0;
    // An entity within 1 of the target does not count as being in the way. At a distance of 10, a
    // hit at 9.5 scores 0 and a hit at 8.5 scores 1.
    return bHitWorld || fEntity + 1.0f < fDistance ? 1 : 0;
}

// Resolves the target once, picks a point and starts the movement child towards it. The target
// must be set before TrySide and ScorePosition run, since both read m_xTarget.
bool Talmor_Behaviour_BTA_Strafe::Activate()
{
    const bool bStarted = Vesk_Behaviour_BTA_Base::Activate();
    m_iState = IDLE;
    const Talmor_BehaviourParams_BTA_Strafe* pxParams = StrafeParamsOf(GetParams());
    if (!bStarted || !pxParams)
        return false;
    Kelto_Any_Type xTarget;
    Kelto_Any_Type xMoveAway;
    bool bMoveAway = false;
    if (!pxParams->m_xTarget.GetValue(this, xTarget, Kelto_Any_Type()) || !xTarget.GetValue(m_xTarget) ||
        !pxParams->m_xMoveAwayFirst.GetValue(this, xMoveAway, Kelto_Any_Type()) || !xMoveAway.GetValue(bMoveAway))
        return false;
    Kelto_Vector_3 xChosen(0.0f, 0.0f, 0.0f);
    // Moving away is tried first if asked for and is taken without scoring. The two sides are
    // tried only when it is not wanted or not possible.
    if (!bMoveAway || !TrySide(SIDE_AWAY, xChosen))
    {
        Kelto_Vector_3 xRight(0.0f, 0.0f, 0.0f);
        Kelto_Vector_3 xLeft(0.0f, 0.0f, 0.0f);
        const bool bRight = TrySide(SIDE_RIGHT, xRight);
        const bool bLeft = TrySide(SIDE_LEFT, xLeft);
        if (!bRight && !bLeft)
            return false;
        if (bRight && bLeft)
        {
            const s32 iRight = ScorePosition(xRight);
            const s32 iLeft = ScorePosition(xLeft);
            // The better score wins, and equal scores are settled by an even random draw.
            if (iRight != iLeft)
                xChosen = iRight < iLeft ? xRight : xLeft;
            else
                xChosen = Kelto_Random::GetFloat() < 0.5f ? xRight : xLeft;
        }
        else
            xChosen = bRight ? xRight : xLeft;
    }
    m_xStrafePosition = xChosen;
    Vesk_Behaviour* pxChild = CreateChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, nullptr, true);
    Talmor_Behaviour_Movement* pxMovement = GetMovementChild();
    bool bOk = false;
    if (pxChild && pxMovement)
    {
        // The search may already be complete on return, in which case the route starts at once and
        // FINDING_ROUTE is skipped. A status that is neither complete nor failed leaves the
        // waiting to PerFrameUpdate.
        const u32 uStatus = pxMovement->AsynchFindPathTo(m_xStrafePosition);
        if (uStatus == Kelto_Navigation::STATUS_COMPLETE)
        {
            bOk = pxMovement->StartTraversingRoute();
            if (bOk)
                m_iState = TRAVERSING_ROUTE;
        }
        else if (uStatus != Kelto_Navigation::STATUS_FAILED)
        {
            m_iState = FINDING_ROUTE;
            bOk = true;
        }
    }
    if (!bOk)
    {
        SetFailed(true);
        SetFinished(true);
    }
    return bOk;
}

// The states run one way, from finding to traversing. Without its movement child the action can
// make no progress, so it ends as failed.
void Talmor_Behaviour_BTA_Strafe::PerFrameUpdate(f32 fSeconds)
{
    Vesk_Behaviour_BTA_Base::PerFrameUpdate(fSeconds);
    Talmor_Behaviour_Movement* pxMovement = GetMovementChild();
    if (!pxMovement)
    {
        SetFailed(true);
        SetFinished(true);
        return;
    }
    if (IsFinished())
        return;
    switch (m_iState)
    {
    case FINDING_ROUTE:
    {
        const u32 uStatus = pxMovement->GetSearchStatus();
        if (uStatus == Kelto_Navigation::STATUS_COMPLETE)
        {
            pxMovement->StartTraversingRoute();
            m_iState = TRAVERSING_ROUTE;
        }
        else if (uStatus == Kelto_Navigation::STATUS_FAILED)
        {
            SetFailed(true);
            SetFinished(true);
        }
        break;
    }
    case TRAVERSING_ROUTE:
        // The failed flag is copied from the child before the action finishes, so it is already
        // right when the finish is set.
        SetFailed(pxMovement->HasFailed());
        if (pxMovement->IsFinished() || pxMovement->HasFailed())
            SetFinished(true);
        break;
    // IDLE belongs to a strafe that has not started, so an update in that state asserts and ends
    // the action as failed.
    default:
        KELTO_ASSERT(false, "PerFrameUpdate() - invalid state IDLE.");
        SetFailed(true);
        SetFinished(true);
        break;
    }
}

// Destroying the child also drops its route; the state goes back to IDLE to match, ahead of the
// base's own stop.
bool Talmor_Behaviour_BTA_Strafe::OnStop()
{
    if (FindChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, false))
        DestroyChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, true, false);
    m_iState = IDLE;
    return Vesk_Behaviour_BTA_Base::OnStop();
}

// Resolves the target again from the parameters, so the text can show a position other than the
// m_xTarget this strafe was started with.
bool Talmor_Behaviour_BTA_Strafe::GetDebugText(Kelto_String& rsText)
{
    const Vesk_BehaviourParams* pxParams = GetParams();
    const char* szName = pxParams ? pxParams->GetName() : "";
    char acText[256];
    const Talmor_BehaviourParams_BTA_Strafe* pxStrafe = StrafeParamsOf(pxParams);
    Kelto_Any_Type xTarget;
    Kelto_Vector_3 xAt(0.0f, 0.0f, 0.0f);
    if (pxStrafe && pxStrafe->m_xTarget.GetValue(this, xTarget, Kelto_Any_Type()) && xTarget.GetValue(xAt))
        std::snprintf(acText, sizeof(acText), "A: %s: %s ( %0.2f, %0.2f, %0.2f )", szName, GetStateName(m_iState),
                      static_cast<double>(xAt.x), static_cast<double>(xAt.y), static_cast<double>(xAt.z));
    else
        std::snprintf(acText, sizeof(acText), "A: %s: %s error resolving target position", szName, GetStateName(m_iState));
    rsText = acText;
    return true;
}

bool Talmor_Behaviour_BTA_Strafe::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<1> xReader(xStream);
    if (!Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_Behaviour_BTA_Strafe") ||
        !Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // Seven values of four bytes follow the base block: two positions of three floats and the
    // state, 28 bytes in all. Checking them together leaves the members untouched when the data is
    // too short.
    if (xStream.GetBytesLeft() < 7 * sizeof(u32))
    {
        KELTO_ASSERT(false, "Talmor_Behaviour_BTA_Strafe::ReadFromChunkStream - saved state cut short");
        return false;
    }
    s32 iState = IDLE;
    xStream >> m_xTarget.x >> m_xTarget.y >> m_xTarget.z;
    xStream >> m_xStrafePosition.x >> m_xStrafePosition.y >> m_xStrafePosition.z;
    xStream >> iState;
    // A stored number outside the known states becomes IDLE, so the switch in PerFrameUpdate never
    // sees an unknown value from the stream.
    m_iState = iState >= IDLE && iState <= TRAVERSING_ROUTE ? iState : IDLE;
    return true;
}

// The order must match ReadFromChunkStream. A value added here also changes the byte count tested
// there.
void Talmor_Behaviour_BTA_Strafe::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
    xStream << m_xTarget.x << m_xTarget.y << m_xTarget.z;
    xStream << m_xStrafePosition.x << m_xStrafePosition.y << m_xStrafePosition.z;
    xStream << m_iState;
}
