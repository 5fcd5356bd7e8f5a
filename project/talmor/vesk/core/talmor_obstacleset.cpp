/*
 * Rebuilds, on each refresh, a flat list of records for the bodies near a brain's owner, and keeps
 * apart a second list that others push into. RefreshNearby drives the work and asks the derived
 * set for three things: the box to search, the collision mask and the owner's own body handle. The
 * nearby list is thrown away and refilled each time, while pushed records last until they are
 * removed by GUID and only have their boxes renewed. The vehicle's set then walks its fresh nearby
 * list to push a record of itself into the brains of living actors.
 */
#include "project/talmor/vesk/core/talmor_obstacleset.h"

#include <xmmintrin.h>

#include "kelto/independent/physics/kelto_physics_broadphase.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/vesk/core/braintypes/talmor_brain_vehicle.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"

namespace
{
// Below this squared speed a body counts as resting.
const f32 fRESTING_SPEED_SQUARED = 1e-6f;

Kelto_Vector_3 ToVector(const Kelto_AVector3& x) { return Kelto_Vector_3(x.x, x.y, x.z); }

// Sets each field of the record from the body alone. TakeMovingActorsBox may afterwards replace
// the box and bounds, and it reads the GUID and velocity written here, so this has to run first.
void FillFromBody(Talmor_ObstacleRecord& rxRecord, const Kelto_Physics_RigidBodyInstance& xBody)
{
    rxRecord.m_uGuid = xBody.GetOwnerGuid();
    rxRecord.m_uFlags = 0;
    if (xBody.HasFlag(KELTO_RB_ACTOR))
        rxRecord.m_uFlags |= Talmor_ObstacleRecord::FLAG_ACTOR_BODY;
    if (xBody.HasFlag(KELTO_RB_VEHICLE_MOVEMENT))
        rxRecord.m_uFlags |= Talmor_ObstacleRecord::FLAG_VEHICLE_MOVEMENT;
    if (xBody.GetCollisionProxy() == COLLISION_PROXY_SPHERES)
        rxRecord.m_uFlags |= Talmor_ObstacleRecord::FLAG_SPHERES_PROXY;
    rxRecord.m_xVelocity = ToVector(xBody.m_xLinearVelocity);
    rxRecord.m_xBounds = xBody.GetBoundingBox();
    // The body keeps its axes as the rows of its orientation, a box as the columns of its own.
    Kelto_AMatrix3x3 xAxes = xBody.m_xOrientation;
    xAxes.Transpose();
    rxRecord.m_xBox = Kelto_OBB(xBody.GetHalfExtents(), xBody.m_xPosition, xAxes);
}

// The moving actor's own box, which reaches ahead along its motion.
void TakeMovingActorsBox(Talmor_ObstacleRecord& rxRecord)
{
    // The limit is squared to spare a root: 1e-6 stands for a speed of 0.001 per physics step.
    // Anything slower keeps the box of its body.
    if (rxRecord.m_xVelocity.MagnitudeSquared() < fRESTING_SPEED_SQUARED)
        return;
    // The lookup also sorts out bodies that belong to no actor: a moving vehicle's GUID finds none
    // here and its record stays as FillFromBody left it.
    const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(rxRecord.m_uGuid);
    if (!pxActor)
        return;
    rxRecord.m_xBox = pxActor->GetOrientedBox();
    rxRecord.m_xBox.GetBounds(rxRecord.m_xBounds);
}
} // namespace

// ---------------------------------------------------------------------------
// The set

void Talmor_ObstacleSet::Refresh() { RefreshNearby(); }

void Talmor_ObstacleSet::RefreshNearby()
{
    // Only the nearby records go. The pushed ones came from outside and could not be found again
    // by the query below.
    m_axNearby.clear();
    // The box must be current before the query runs, and the own handle must be stored before
    // IsOwnBody is asked in the last loop.
    UpdateQueryBox();
    const u32 uMask = GetCollisionMask();
    m_iOwnHandle = GetOwnBodyHandle();
    Kelto_Physics_BroadphaseResults xResults;
    xResults.Query(m_xQueryBox, true, true, true, true);
    // The records of the bodies found are fetched together before the first is read.
    for (const Kelto_Physics_BroadphaseResultNode* pxNode = xResults.GetFirst(); pxNode; pxNode = pxNode->GetNext())
    {
        const Kelto_Physics_RigidBodyInstance* pxBody = pxNode->GetObject();
        // These are cache hints and change no result. They name the fields the last loop reads, so
        // a field newly read there may deserve a line here.
        _mm_prefetch(reinterpret_cast<const char*>(&pxBody->m_xOrientation), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(&pxBody->m_xPosition), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(&pxBody->m_xLinearVelocity), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(&pxBody->m_uCollisionCategory), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(&pxBody->m_iHandle), _MM_HINT_T0);
    }
    // Their shapes' records once the pointers to them have arrived.
    for (const Kelto_Physics_BroadphaseResultNode* pxNode = xResults.GetFirst(); pxNode; pxNode = pxNode->GetNext())
        _mm_prefetch(reinterpret_cast<const char*>(pxNode->GetObject()->GetDefinition()), _MM_HINT_T0);
    for (const Kelto_Physics_BroadphaseResultNode* pxNode = xResults.GetFirst(); pxNode; pxNode = pxNode->GetNext())
    {
        const Kelto_Physics_RigidBodyInstance* pxBody = pxNode->GetObject();
        // A body stays only if its category shares a bit with the mask: category 4 against mask 6
        // leaves 4 and is kept, category 1 leaves 0 and is passed over. A body of category 0 is
        // dropped whatever the mask.
        if (!(pxBody->m_uCollisionCategory & uMask) || pxBody->HasFlag(KELTO_RB_EXCLUDED_FROM_BROADPHASE_C) ||
            IsOwnBody(pxBody->GetHandle()))
            continue;
        // Filled whole here rather than cleared in place first.
        Talmor_ObstacleRecord xRecord;
        FillFromBody(xRecord, *pxBody);
        TakeMovingActorsBox(xRecord);
        m_axNearby.push_back(xRecord);
    }
    // The bounds follow the box, so that a test of the bounds first never misses the box. A record whose
    // vehicle is gone keeps what it last had.
    for (Talmor_ObstacleRecord& rxPushed : m_axPushed)
        if (const Talmor_ServerEntity_Vehicle* pxVehicle = Talmor_ServerEntity_Vehicle::FindByGUID(rxPushed.m_uGuid))
        {
            // The velocity is not renewed here and remains that of the last push.
            rxPushed.m_xBox = pxVehicle->GetCollisionBox();
            rxPushed.m_xBox.GetBounds(rxPushed.m_xBounds);
        }
}

// Looks the GUID up first, so a vehicle that pushes itself again at each refresh does not pile up
// records. A record stays after the actor has left the vehicle's box, until RemovePushedObstacle
// is called for it.
void Talmor_ObstacleSet::PushObstacle(const Talmor_ObstacleRecord& xRecord)
{
    for (Talmor_ObstacleRecord& rxPushed : m_axPushed)
        if (rxPushed.m_uGuid == xRecord.m_uGuid)
        {
            rxPushed.m_xVelocity = xRecord.m_xVelocity;
            rxPushed.m_xBox = xRecord.m_xBox;
            rxPushed.m_xBounds = xRecord.m_xBounds;
            return;
        }
    m_axPushed.push_back(xRecord);
}

void Talmor_ObstacleSet::RemovePushedObstacle(u32 uGuid)
{
    for (Records::iterator it = m_axPushed.begin(); it != m_axPushed.end(); ++it)
        if (it->m_uGuid == uGuid)
        {
            // Erasing invalidates the iterator, so the loop must end here. One erase is enough
            // because PushObstacle keeps GUIDs unique; an unknown GUID changes nothing.
            m_axPushed.erase(it);
            return;
        }
}

// ---------------------------------------------------------------------------
// An actor's set

void Talmor_ObstacleSet_Actor::Refresh()
{
    // The three overrides below use the brain without a test, so this one guards them all. Without
    // a brain the earlier records stay.
    if (m_pxBrain)
        RefreshNearby();
}

// The box starts as a single point and gets its whole size from fQUERY_REACH, so the actor's own
// size plays no part.
void Talmor_ObstacleSet_Actor::UpdateQueryBox()
{
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    m_pxBrain->GetPosition(xPosition, 0);
    m_xQueryBox = Kelto_Bounding_Box(xPosition);
    m_xQueryBox.Grow(fQUERY_REACH);
}

u32 Talmor_ObstacleSet_Actor::GetCollisionMask()
{
    const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(m_pxBrain->GetOwnerGUID());
    const Kelto_Physics_Object* pxBody = pxActor ? pxActor->GetPhysicsObject() : nullptr;
    // Without an actor or a body all bits are set, and the mask then lets through every category
    // but 0.
    return pxBody ? pxBody->GetCollideWithMask() : 0xFFFFFFFFu;
}

s32 Talmor_ObstacleSet_Actor::GetOwnBodyHandle()
{
    const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(m_pxBrain->GetOwnerGUID());
    const Kelto_Physics_Object* pxBody = pxActor ? pxActor->GetPhysicsObject() : nullptr;
    return pxBody ? pxBody->GetHandle() : -1;
}

// ---------------------------------------------------------------------------
// A vehicle's set

void Talmor_ObstacleSet_Vehicle::Refresh()
{
    if (!m_pxBrain)
        return;
    const Talmor_ServerEntity_Vehicle* pxVehicle = m_pxBrain->GetOwnerVehicle();
    // Leaving here skips the clearing too, so the nearby records remain those of the last refresh
    // that ran.
    if (!pxVehicle || pxVehicle->GetMovementMode() != Talmor_ServerEntity_Vehicle::MOVEMENT_MODE_LONG_BOX || !pxVehicle->GetPhysicsObject())
        return;
    RefreshNearby();
    // Has to follow RefreshNearby, whose records it walks.
    PushIntoActorsAhead();
}

// Starts from the vehicle's collision bounds rather than a point, so the reach is added to the
// vehicle's own extent. The position comes last because the bounds are taken about the origin.
void Talmor_ObstacleSet_Vehicle::UpdateQueryBox()
{
    Kelto_Bounding_Box xLocal(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    m_pxBrain->GetCollisionBounds(xLocal);
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    m_pxBrain->GetPosition(xPosition, 0);
    xLocal.Grow(fQUERY_REACH);
    xLocal += xPosition;
    m_xQueryBox = xLocal;
}

u32 Talmor_ObstacleSet_Vehicle::GetCollisionMask()
{
    const Talmor_ServerEntity_Vehicle* pxVehicle = Talmor_ServerEntity_Vehicle::FindByGUID(m_pxBrain->GetOwnerGUID());
    const Kelto_Physics_Object* pxBody = pxVehicle ? pxVehicle->GetPhysicsObject() : nullptr;
    return pxBody ? pxBody->GetCollideWithMask() : 0xFFFFFFFFu;
}

s32 Talmor_ObstacleSet_Vehicle::GetOwnBodyHandle()
{
    const Talmor_ServerEntity_Vehicle* pxVehicle = Talmor_ServerEntity_Vehicle::FindByGUID(m_pxBrain->GetOwnerGUID());
    const Kelto_Physics_Object* pxBody = pxVehicle ? pxVehicle->GetPhysicsObject() : nullptr;
    // IsOwnBody never matches -1, so without a body nothing is taken for the vehicle itself.
    return pxBody ? pxBody->GetHandle() : -1;
}

void Talmor_ObstacleSet_Vehicle::PushIntoActorsAhead()
{
    const Talmor_ServerEntity_Vehicle* pxVehicle = Talmor_ServerEntity_Vehicle::FindByGUID(m_pxBrain->GetOwnerGUID());
    if (!pxVehicle)
        return;
    // Built once and handed to each actor found, with the box and bounds taken from the same
    // source as the renewal in RefreshNearby.
    Talmor_ObstacleRecord xSelf;
    xSelf.m_uGuid = m_pxBrain->GetOwnerGUID();
    xSelf.m_uFlags = Talmor_ObstacleRecord::FLAG_VEHICLE_MOVEMENT;
    m_pxBrain->GetPhysicsVelocity(xSelf.m_xVelocity);
    xSelf.m_xBox = pxVehicle->GetCollisionBox();
    xSelf.m_xBox.GetBounds(xSelf.m_xBounds);
    for (const Talmor_ObstacleRecord& xNearby : m_axNearby)
    {
        // The cheap test of bounds comes first, the turned box second. A box 2 wide and 10 long,
        // turned by 45 degrees, has bounds about 8.5 square; an actor in an empty corner of these
        // passes the first test and fails the second.
        if (!xNearby.m_xBounds.Intersects(xSelf.m_xBounds) || !Kelto_OBB(xNearby.m_xBounds).Intersects(xSelf.m_xBox))
            continue;
        Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(xNearby.m_uGuid);
        if (!pxActor || !pxActor->IsAlive())
            continue;
        if (Vesk_Project_Brain* pxBrain = pxActor->GetProjectBrain())
            pxBrain->PushObstacle(xSelf);
    }
}
