/*
 * Walks a soldier along a route. The movement holds the route's flags and its side-step point, the
 * standard traverser turns the current direction into facing, velocity and one of a few move
 * speeds, and a replaceable world object answers questions about actors, moves, navigation and
 * collision. StartTraversingRoute prepares the state, ApplyMovement uses it while walking and
 * StopTraversingRoute clears it. The side-step point is a node of the refined route itself, so the
 * current point has to leave that node before it is taken out.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/talmor_behaviour_movement.h"

#include <cmath>
#include <cstring>

#include "kelto/independent/ai/kelto_ai_lofdata.h"
#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/physics/kelto_physics_movementquery.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "project/talmor/game/independent/actor/talmor_actor_physicsobjecthandler.h"
#include "project/talmor/game/independent/core/talmor_los.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/decorators/talmor_behaviourparams_btd_modifytraversal.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"
#include "project/vesk/behaviour/vesk_metavalue.h"
#include "kelto/independent/rendering/kelto_font.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include "project/talmor/vesk/core/vesk_project_system.h"

TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_MOVEMENT, Talmor_Behaviour_Movement)

using Kelto_Navigation::PathPointNode;

namespace
{
// ApplyMovement compares these with < and >, so it relies on idle, slow, medium and fast rising in
// that order.
const s32 iSPEED_IDLE = static_cast<s32>(TALMOR_MOVESPEED_IDLE);
const s32 iSPEED_SLOW = static_cast<s32>(TALMOR_MOVESPEED_SLOW);
const s32 iSPEED_MEDIUM = static_cast<s32>(TALMOR_MOVESPEED_MEDIUM);
const s32 iSPEED_FAST = static_cast<s32>(TALMOR_MOVESPEED_FAST);
const Vesk_Brain_FacingRequest s_xSteerRequest(0, 1);
Talmor_MovementWorld s_xServerMovementWorld;
// Never null, because Set replaces null with the server world, so Get can dereference it
// unchecked. The pointer owns nothing: an installed world has to outlive its use here, and all
// movements share it.
Talmor_MovementWorld* s_pxMovementWorld = &s_xServerMovementWorld;

Talmor_Behaviour_Movement* GameMovementOf(Vesk_LinkTraverser& rxTraverser)
{
    // The cast is unchecked, so a traverser that calls this must belong to a
    // Talmor_Behaviour_Movement. A null movement stays null, and ApplyMovement tests for that.
    return static_cast<Talmor_Behaviour_Movement*>(rxTraverser.GetMovement());
}

// The switch of the nearest Modify Traversal decorator above the movement: true without one, or
// when it cannot be read as a bool.
bool ReadTraversalSwitch(Talmor_Behaviour_Movement& rxMovement, u32 uIndex)
{
    Vesk_Project_Brain* pxBrain = rxMovement.GetProjectBrain();
    const Vesk_BehaviourParams* pxParams = pxBrain ? pxBrain->FindModifyTraversalParams(&rxMovement) : nullptr;
    // The type test has to come before the static_cast below, and the index test guards the switch
    // array. ApplyMovement reads switch 0 for the turn on the spot, 1 for the speed limits and 2
    // for the final facing.
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(TALMOR_BT_TYPE_BTD_MODIFY_TRAVERSAL) ||
        uIndex >= Talmor_BehaviourParams_BTD_ModifyTraversal::NUM_SWITCHES)
        return true;
    const Vesk_MetaValue& rxSwitch =
        static_cast<const Talmor_BehaviourParams_BTD_ModifyTraversal*>(pxParams)->m_axSwitches[uIndex];
    Kelto_Any_Type xValue;
    bool bValue = true;
    if (!rxSwitch.GetValue(&rxMovement, xValue, Kelto_Any_Type()) || !xValue.GetValue(bValue))
        return true;
    return bValue;
}
} // namespace

// ---------------------------------------------------------------------------
// The world

Talmor_MovementWorld& Talmor_MovementWorld::Get() { return *s_pxMovementWorld; }

void Talmor_MovementWorld::Set(Talmor_MovementWorld* pxWorld)
{
    s_pxMovementWorld = pxWorld ? pxWorld : &s_xServerMovementWorld;
}

// The hash of this name is what the payload carries to the clients, so changing the string changes
// the move they are asked to play.
u32 Talmor_MovementWorld::GetTurnMoveHash() { return Kelto_GetHashID("Talmor_Move_AITurn"); }

void Talmor_MovementWorld::WriteTurnMovePayload(f32 fAngle, u8* pucPayload)
{
    // SendTurnMove passes an uninitialised stack buffer, so clearing it first makes the bytes that
    // neither the header nor the angle fills go out as zero.
    std::memset(pucPayload, 0, uTURN_MOVE_BYTES);
    Kelto_Message_MoveStart xStart;
    xStart.Clear();
    xStart.SetMoveHash(GetTurnMoveHash());
    xStart.Write(pucPayload);
    // The float's bits are copied into an integer and written lowest byte first, whatever the
    // host's byte order. An angle of 1.0 is 0x3F800000 and lands as 00 00 80 3F at offsets 60 to
    // 63.
    u32 uBits = 0;
    std::memcpy(&uBits, &fAngle, sizeof(uBits));
    for (u32 u = 0; u < 4; ++u)
        pucPayload[uTURN_ANGLE_OFFSET + u] = static_cast<u8>(uBits >> (8 * u));
}

bool Talmor_MovementWorld::GetPlayingMove(u32 uOwnerGuid, u32& ruMoveHash)
{
    // A missing client actor, movement system or current move all mean that no move is playing. In
    // those cases ruMoveHash keeps the caller's value.
    const Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uOwnerGuid);
    const Kelto_Movement_System* pxSystem = pxActor ? pxActor->GetMovementSystem() : nullptr;
    const Kelto_Move* pxMove = pxSystem ? pxSystem->GetCurrentMove() : nullptr;
    if (!pxMove)
        return false;
    ruMoveHash = pxMove->GetHash();
    return true;
}

void Talmor_MovementWorld::SendTurnMove(u32 uOwnerGuid, f32 fAngle)
{
    u8 aucPayload[uTURN_MOVE_BYTES];
    WriteTurnMovePayload(fAngle, aucPayload);
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_MOVE_START, uTURN_MOVE_BYTES, 0, aucPayload);
    if (!pxMessage)
        return;
    pxMessage->SetFromGuid(uOwnerGuid);
    pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
    Kelto_Network::SendMessage(pxMessage, true, true);
}

bool Talmor_MovementWorld::CastUpToStaticWorld(const Kelto_Vector_3& xFrom, f32 fLength, f32& rfDistance)
{
    const Kelto_LOS_InputData xInput(xFrom, Kelto_Vector_3(0.0f, 1.0f, 0.0f), 0, fLength, false, 0);
    Kelto_LOS_Result xResult;
    xResult.Initialise(fLength);
    // Both the query's answer and the world flag are required. On a miss rfDistance is left alone,
    // so callers must look at the return value first.
    if (!Kelto_LOS::QueryStaticWorld(xInput, xResult) || !xResult.m_bHitWorld)
        return false;
    rfDistance = xResult.m_fDistanceToIntersection;
    return true;
}

bool Talmor_MovementWorld::FindActor(u32 uGuid, ActorState* pxState)
{
    Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uGuid);
    if (!pxActor)
        return false;
    // The state is optional: PerFrameUpdate passes null when it only needs to know whether the
    // actor still exists.
    if (pxState)
    {
        pxState->m_xPosition = Kelto_Vector_3(pxActor->GetPosition());
        pxState->m_xOrientation = pxActor->GetOrientation();
        pxState->m_xCollisionBox = pxActor->GetSweptBox();
    }
    return true;
}

void Talmor_MovementWorld::GetCollisionList(Vesk_Project_Brain& rxBrain, std::vector<CollisionEntry>& rxEntries)
{
    // The list is rebuilt on each call, so a caller may reuse one vector without collecting stale
    // bodies.
    rxEntries.clear();
    // The obstacle set's flags are the entry's: the body's flag bit 7, its bit 8, its proxy kind 2.
    for (const Talmor_ObstacleRecord& xRecord : rxBrain.GetObstacleSet().GetNearbyObstacles())
        rxEntries.push_back({xRecord.m_uGuid, xRecord.m_uFlags, xRecord.m_xVelocity, xRecord.m_xBox, xRecord.m_xBounds});
}

bool Talmor_MovementWorld::IsOnNavigation(Vesk_Project_Brain& rxBrain, const Kelto_Vector_3& xPoint)
{
    return Kelto_AI_Navigation_System::IsPositionInAnyWaypoint(xPoint, rxBrain.GetPathSearchParameters());
}

u32 Talmor_MovementWorld::GetClaimedTurretGUID(Vesk_Project_Brain& rxBrain) { return rxBrain.GetRequestedTurretGuid(); }

// ---------------------------------------------------------------------------
// Traversers

void Talmor_StandardLinkTraverser::ClearStuckTime() { RestartStuckTime(); }

void Talmor_StandardLinkTraverser::UpdateStuckDetection(f32 fSeconds)
{
    Vesk_Brain* pxBrain = GetBrain();
    u32 uHash = 0;
    // While a move plays, the timer is restarted instead of advanced. Time spent in the move
    // therefore never counts as being stuck, and counting begins from zero once the move ends.
    if (pxBrain && Talmor_MovementWorld::Get().GetPlayingMove(pxBrain->GetOwnerGUID(), uHash))
    {
        ClearStuckTime();
        return;
    }
    Vesk_LinkTraverser_Standard::UpdateStuckDetection(fSeconds);
}

// Works in three stages: a possible turn on the spot, then facing and velocity, then the move
// speed. Sending a turn, or finding a move already playing, ends the call before any new velocity
// is given.
void Talmor_StandardLinkTraverser::ApplyMovement()
{
    Talmor_Behaviour_Movement* pxMovement = GameMovementOf(*this);
    Vesk_Project_Brain* pxBrain = pxMovement ? pxMovement->GetProjectBrain() : nullptr;
    if (!pxBrain)
        return;
    Talmor_MovementWorld& rxWorld = Talmor_MovementWorld::Get();
    const u32 uOwner = pxBrain->GetOwnerGUID();
    Talmor_ServerEntity_Actor* pxActor = pxBrain->GetServerActor();
    u32 uMoveHash = 0;
    const bool bPlayingMove = rxWorld.GetPlayingMove(uOwner, uMoveHash);

    // A turn begins only from a standstill, with no move playing and none requested. The requested
    // flag survives while the move plays; the first pass without a move then skips this block,
    // steers normally and clears the flag, so the soldier sets off instead of turning again at
    // once.
    if (pxActor && pxActor->GetMoveSpeed() == iSPEED_IDLE && !pxMovement->IsTurnRequested() && !bPlayingMove &&
        ReadTraversalSwitch(*pxMovement, 0))
    {
        Kelto_Matrix_3x3 xActorOrientation = pxActor->GetOrientation();
        Kelto_Vector_3 xForward = xActorOrientation.GetColumn2();
        xForward.Normalise();
        Kelto_Vector_3 xToPoint = GetFollowPoint() - Kelto_Vector_3(pxActor->GetPosition());
        xToPoint.Normalise();
        f32 fCosine = xForward.Dot(xToPoint);
        // Rounding can put the dot product of two unit vectors slightly outside -1 to 1, where
        // acos gives NaN.
        fCosine = fCosine < -1.0f ? -1.0f : (fCosine > 1.0f ? 1.0f : fCosine);
        // A cosine of 0.4 is about 66 degrees. A follow point 90 degrees off the forward axis
        // gives 0 and starts a turn, while one at 45 degrees gives about 0.71 and is simply walked
        // towards.
        if (fCosine < Talmor_Behaviour_Movement::fTURN_COSINE)
        {
            f32 fAngle = std::acos(fCosine);
            const Kelto_Vector_3 xRight = xActorOrientation.GetColumn0();
            // The acos result has no sign, so the side comes from the travel direction. With right
            // at (1,0,0) and a direction of (-1,0,0) the left product is 1 and the right -1, and
            // the angle becomes negative. A tie keeps it positive.
            if (GetDirection().Dot(-xRight) > GetDirection().Dot(xRight))
                fAngle = -fAngle;
            rxWorld.SendTurnMove(uOwner, fAngle);
            pxMovement->SetTurnRequested(true);
            pxActor->SetMoveSpeed(iSPEED_IDLE);
            return;
        }
    }
    if (bPlayingMove)
        return;

    // Taken after the early returns, so that a turn or a playing move does not use up the forced
    // direction of a newly started route.
    const bool bForce = pxMovement->TakeForceNextDirection();
    const Kelto_Vector_3& xDirection = GetDirection();
    const f32 fLength = xDirection.Magnitude();
    // A direction this short has no usable heading, so facing and look direction are left as they
    // were. The velocity is still sent below.
    if (fLength > 0.00001f)
    {
        Kelto_Matrix_3x3 xOrientation;
        xOrientation.SetIdentity();
        pxBrain->GetOrientation(xOrientation);
        const Kelto_Vector_3 xUp = xOrientation.GetColumn1();
        // The double cross product strips the part of the direction that lies along the up axis.
        // For a direction of (3,4,0) and up (0,1,0) it gives (3,0,0); normalised and scaled by the
        // full length 5 it becomes (5,0,0).
        Kelto_Vector_3 xFlat = xUp ^ (xDirection ^ xUp);
        xFlat.Normalise();
        xFlat *= fLength;
        pxBrain->FaceDirection(xFlat, s_xSteerRequest);
        // The look direction keeps the slope that was removed from the body's facing.
        pxBrain->SetLookDirection(xDirection, s_xSteerRequest);
    }
    pxMovement->SetTurnRequested(false);
    pxBrain->SetMovementVelocity(xDirection, Vesk_Brain_FacingRequest(bForce ? 1 : 0, 1));

    const f32 fFraction = pxBrain->GetMovementSpeed(pxMovement);
    // Both limits belong to the medium band: a fraction of 0.04 is slow, 0.05 and 0.95 are medium,
    // and 0.96 is fast.
    s32 iSpeed = fFraction < Talmor_Behaviour_Movement::fSLOW_FRACTION   ? iSPEED_SLOW
                 : fFraction > Talmor_Behaviour_Movement::fFAST_FRACTION ? iSPEED_FAST
                                                                          : iSPEED_MEDIUM;
    Kelto_Vector_3 xOwner(0.0f, 0.0f, 0.0f);
    pxBrain->GetPosition(xOwner, 0);
    const f32 fRemaining = Kelto_Navigation::GetRemainingPathLength(pxMovement->GetCurrentPathPoint(), xOwner);
    // These limits can only lower the speed. With fast chosen, 6 units of path left stay fast, 3
    // units become medium, and 1.5 units become medium and then slow.
    if (ReadTraversalSwitch(*pxMovement, 1))
    {
        if (iSpeed > iSPEED_SLOW && pxActor && pxActor->IsMoveSpeedRestricted())
            iSpeed = iSPEED_SLOW;
        if (iSpeed == iSPEED_FAST && fRemaining < Talmor_Behaviour_Movement::fMEDIUM_DISTANCE)
            iSpeed = iSPEED_MEDIUM;
        if (fRemaining < Talmor_Behaviour_Movement::fSLOW_DISTANCE)
            iSpeed = iSPEED_SLOW;
    }
    // Within the last 2 units the requested facing is sent after the path facing. The velocity is
    // unchanged, so the soldier still moves along the path while turning to the final orientation.
    if (pxMovement->HasFinalOrientation() && fRemaining < Talmor_Behaviour_Movement::fSLOW_DISTANCE &&
        ReadTraversalSwitch(*pxMovement, 2))
    {
        const Kelto_Vector_3 xFinal = pxMovement->GetFinalOrientation().GetColumn2();
        pxBrain->FaceDirection(xFinal, s_xSteerRequest);
        pxBrain->SetLookDirection(xFinal, s_xSteerRequest);
    }
    if (!pxActor)
        return;
    // Tested last so that no choice made above can set an incapacitated soldier walking.
    if (iSpeed > iSPEED_IDLE && pxActor->IsIncapacitated())
        iSpeed = iSPEED_IDLE;
    pxActor->SetMoveSpeed(iSpeed);
}

bool Talmor_EnvHookLinkTraverser::CanTraverse()
{
    Vesk_Behaviour_Movement* pxMovement = GetMovement();
    Vesk_Brain* pxBrain = GetBrain();
    if (!pxMovement || !pxBrain)
        return false;
    const f32 fReach = pxBrain->GetLookAheadDistance();
    f32 fWalked = 0.0f;
    // Tests pairs of neighbouring points, so a path with a single point or none yields false. The
    // length is added after the test, which means the link that crosses the reach is still
    // examined: with a reach of 5 and links 3 long, two links are tested before 6 ends the walk.
    for (PathPointNode* pxPoint = pxMovement->GetCurrentPathPoint(); pxPoint && pxPoint->GetNext();
         pxPoint = pxPoint->GetNext())
    {
        const PathPointNode* pxNext = pxPoint->GetNext();
        const u16 usFrom = pxPoint->GetValue().m_usWaypointID;
        const u16 usTo = pxNext->GetValue().m_usWaypointID;
        if (IsPointUsable(pxPoint) && IsLinkUsable(Kelto_AI_Navigation_System::FindConnection(usFrom, usTo)))
            return true;
        fWalked += (pxNext->GetValue().m_xPosition - pxPoint->GetValue().m_xPosition).Magnitude();
        if (fWalked > fReach)
            break;
    }
    return false;
}

void Talmor_EnvHookLinkTraverser::DebugText(Kelto_Vector_2& rxPosition)
{
    Kelto_Font_System::Printf(rxPosition.x, rxPosition.y, 0.5f, 0xFFFFFFFF, 0x1000, "EnvHook LinkTraverser");
    // Moves the caller's cursor on, so that the next debug text does not print over this line.
    rxPosition.y += 0.5f;
}

// ---------------------------------------------------------------------------
// The movement

Talmor_Behaviour_Movement::Talmor_Behaviour_Movement(Vesk_Project_Brain* pxBrain)
    : Base(TALMOR_BT_TYPE_MOVEMENT, pxBrain), m_pxProjectBrain(pxBrain), m_iTraversalMode(TRAVERSAL_NONE),
      m_bForceNextDirection(true), m_bTurnRequested(false), m_bHasFinalOrientation(false), m_bAvoiding(false),
      m_uObstacleGuid(KELTO_GUID_UNREGISTERED), m_xObstacleCentre(0.0f, 0.0f, 0.0f), m_pxAvoidancePoint(nullptr)
{
    m_xFinalOrientation.SetIdentity();
    InsertLinkTraverserBefore(&m_xStandardLinkTraverser, &m_xEnvHookLinkTraverser);
}

Talmor_Behaviour_Movement::~Talmor_Behaviour_Movement()
{
    m_axDebugBoxes.clear();
    // The hook traverser is a member and is destroyed before the base class is, so it has to leave
    // the base's list here, or the list would keep a pointer to a dead object.
    RemoveLinkTraverser(&m_xEnvHookLinkTraverser);
}

bool Talmor_Behaviour_Movement::TakeForceNextDirection()
{
    const bool bForce = m_bForceNextDirection;
    m_bForceNextDirection = false;
    return bForce;
}

Kelto_Vector_3 Talmor_Behaviour_Movement::SettleDestination(const Kelto_Vector_3& xPoint)
{
    // Starting a little below lets a floor exactly at the requested height be hit. For a point at
    // height 10 the ray runs from 9.9 up to 12.4: a floor at 10 is hit after 0.1 and gives 10
    // again, and a hit after 0.6 gives 10.5. On a miss the original point is returned, not the
    // lowered one.
    const Kelto_Vector_3 xFrom = xPoint - Kelto_Vector_3(0.0f, fSETTLE_DROP, 0.0f);
    f32 fDistance = 0.0f;
    if (!Talmor_MovementWorld::Get().CastUpToStaticWorld(xFrom, fSETTLE_LENGTH, fDistance))
        return xPoint;
    return xFrom + Kelto_Vector_3(0.0f, fDistance, 0.0f);
}

bool Talmor_Behaviour_Movement::FindPathToFacing(const Kelto_Vector_3& xTarget, const Kelto_Matrix_3x3& xOrientation)
{
    const bool bFound = Base::FindPathTo(xTarget);
    // Set only for a path that was found; after a failed search an earlier final orientation
    // remains as it was.
    if (bFound)
        SetFinalOrientation(xOrientation);
    return bFound;
}

u32 Talmor_Behaviour_Movement::AsynchFindPathTo(const Kelto_Vector_3& xTarget)
{
    return Base::AsynchFindPathTo(SettleDestination(xTarget));
}

// Leaves m_pxAvoidancePoint alone, because that node may still be linked into the route. Callers
// have to remove it or forget it themselves.
void Talmor_Behaviour_Movement::ResetAvoidance()
{
    m_bAvoiding = false;
    m_uObstacleGuid = KELTO_GUID_UNREGISTERED;
}

bool Talmor_Behaviour_Movement::StartTraversingRoute()
{
    // The setup below is done whether or not the base could start, and the caller receives just
    // the base's answer. The final orientation is deliberately not among the values reset, since
    // FindPathToFacing may already have set it for this route.
    const bool bStarted = Base::StartTraversingRoute();
    PerFrameUpdate(Kelto_Timers::GetGameFrameTime());
    m_iTraversalMode = TRAVERSAL_FOLLOWING;
    if (m_pxProjectBrain)
        m_pxProjectBrain->SetTurnRate(fFOLLOW_TURN_RATE);
    // The next ApplyMovement that gets as far as steering sends its velocity request with the
    // force value 1.
    m_bForceNextDirection = true;
    ResetAvoidance();
    m_pxAvoidancePoint = nullptr;
    return bStarted;
}

void Talmor_Behaviour_Movement::MoveCurrentPointOffAvoidancePoint()
{
    if (!m_pxAvoidancePoint || GetCurrentPathPoint() != m_pxAvoidancePoint)
        return;
    // Backwards: the movement's forward check of a new current point does not apply.
    SetCurrentPathPoint(nullptr);
    // The previous node is read through the avoidance node, so this has to happen while that node
    // is still linked into the route.
    SetCurrentPathPoint(m_pxAvoidancePoint->GetPrev());
}

bool Talmor_Behaviour_Movement::StopTraversingRoute()
{
    const bool bStopped = Base::StopTraversingRoute();
    if (Talmor_ServerEntity_Actor* pxActor = m_pxProjectBrain ? m_pxProjectBrain->GetServerActor() : nullptr)
        pxActor->SetMoveSpeed(iSPEED_IDLE);
    m_bTurnRequested = false;
    // The facing belongs to one route. If it stayed set, ApplyMovement would turn the soldier
    // towards it near the end of the next one.
    m_bHasFinalOrientation = false;
    m_xFinalOrientation.SetIdentity();
    ResetAvoidance();
    // The side-step node stays in the route here. The current point steps back from it and the
    // pointer is dropped, unlike in RemoveAvoidancePoint, which also unlinks the node.
    if (m_pxAvoidancePoint)
    {
        KELTO_ASSERT(Kelto_Navigation::IsPointInPath(GetRefinedRoute(), m_pxAvoidancePoint),
                     "Avoidance pathpoint isn't actually in the path... this seems worrying.\n");
        MoveCurrentPointOffAvoidancePoint();
        m_pxAvoidancePoint = nullptr;
    }
    if (m_pxProjectBrain)
    {
        m_pxProjectBrain->SetTurnRate(fFOLLOW_TURN_RATE);
        // Telling the owner to stop.
        m_pxProjectBrain->SetMovementVelocity(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Vesk_Brain_FacingRequest());
    }
    m_iTraversalMode = TRAVERSAL_NONE;
    return bStopped;
}

void Talmor_Behaviour_Movement::CheckArrival()
{
    if (!m_pxProjectBrain)
        return;
    Kelto_Vector_3 xOwner(0.0f, 0.0f, 0.0f);
    m_pxProjectBrain->GetPosition(xOwner, 0);
    const f32 fRemaining = Kelto_Navigation::GetRemainingPathLength(GetCurrentPathPoint(), xOwner);
    const PathPointNode* pxLast = GetRefinedRoute().GetTail();
    const Kelto_Vector_3 xEnd = pxLast ? pxLast->GetValue().m_xPosition : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    const f32 fArrival = GetArrivalTolerance();
    // While avoiding, the path can be longer than the ground left to cover because of the
    // side-step, so the straight distance to the end counts as well. With a tolerance of 1, a
    // soldier 0.8 from the end with 3 units of path left has arrived only if he is avoiding, since
    // 1 >= 0.64. Comparing squares saves a square root.
    const bool bArrived =
        fRemaining <= fArrival || (m_bAvoiding && fArrival * fArrival >= (xEnd - xOwner).MagnitudeSquared());
    if (!bArrived)
        return;
    if (m_pxProjectBrain->IsInsideTurningCircle(xEnd))
        m_pxProjectBrain->SetTurnRate(fFOLLOW_TURN_RATE);
    // In hook mode, coming within tolerance of the route's end does not finish the movement.
    if (m_iTraversalMode != TRAVERSAL_HOOK)
        SetArrived();
}

void Talmor_Behaviour_Movement::RemoveAvoidancePoint()
{
    if (!m_pxAvoidancePoint)
        return;
    // Membership is checked before the node is used, because the pointer is kept apart from the
    // route that holds the node. If the node is not in the route, the pointer is just forgotten
    // and nothing is unlinked.
    if (!Kelto_Navigation::IsPointInPath(GetRefinedRoute(), m_pxAvoidancePoint))
    {
        KELTO_ASSERT(false, "Trying to remove avoidance path point, but it's not in the path.\n");
        m_pxAvoidancePoint = nullptr;
        return;
    }
    // The current point must step back first; otherwise the movement would be left standing on a
    // node that is no longer in its route.
    MoveCurrentPointOffAvoidancePoint();
    GetRefinedRoute().RemoveNode(m_pxAvoidancePoint);
    m_pxAvoidancePoint = nullptr;
}

void Talmor_Behaviour_Movement::PerFrameUpdate(f32 fSeconds)
{
    // Once the avoided actor no longer exists the detour has no purpose, so it is removed before
    // the base does its work for the frame. An obstacle without a registered GUID cannot be looked
    // up and is not tested here.
    if (m_bAvoiding && m_pxAvoidancePoint && m_uObstacleGuid != KELTO_GUID_UNREGISTERED &&
        !Talmor_MovementWorld::Get().FindActor(m_uObstacleGuid, nullptr))
    {
        RemoveAvoidancePoint();
        ResetAvoidance();
    }
    Base::PerFrameUpdate(fSeconds);
}

void Talmor_Behaviour_Movement::Update(f32 fSeconds)
{
    // Runs ahead of the base update, so that the base already works with the route as bent around
    // obstacles.
    AvoidCollisions();
    Base::Update(fSeconds);
}

void Talmor_Behaviour_Movement::OnRouteReady()
{
    // The base handles the new route first and the avoidance pass then edits it, so a fresh route
    // does not wait for the next scheduled update to be bent.
    Base::OnRouteReady();
    AvoidCollisions();
}

void Talmor_Behaviour_Movement::DebugRender(Kelto_Vector_2& rxPosition)
{
    Base::DebugRender(rxPosition);
    if (!m_pxProjectBrain || !Vesk_Project_System::IsRenderCollisionAvoidance())
        return;
    Kelto_Vector_3 xOwner(0.0f, 0.0f, 0.0f);
    m_pxProjectBrain->GetPosition(xOwner, 0);
    Kelto_Primitive_Render::AddLineIfEnabled(xOwner, xOwner + m_pxProjectBrain->GetCurrentMovementDirection() * 2.0f,
                                             0xFFFFFFFFu);
    for (const DebugBox& x : m_axDebugBoxes)
    {
        // What is drawn is the box's bounds with an identity rotation, so a rotated box looks
        // larger than it is: a unit cube turned 45 degrees about the vertical shows about 1.41
        // wide.
        Kelto_Bounding_Box xBounds;
        x.m_xBox.GetBounds(xBounds);
        Kelto_Primitive_Render::AddBoundingBoxIfEnabled(xBounds, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f),
                                                    x.m_uColour);
    }
}

// ---------------------------------------------------------------------------
// Saved state

void Talmor_Behaviour_Movement::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The version goes first because the reader peeks at it before choosing a format. A change to
    // the fields below has to be matched in ReadFromChunkStream, uGAME_FIELD_BYTES and the
    // version. The avoidance state is not written here.
    xStream << uCHUNK_VERSION;
    Base::WriteToChunkStream(xStream);
    xStream << m_iTraversalMode;
    xStream << m_bForceNextDirection;
    xStream << m_bTurnRequested;
    xStream << m_bHasFinalOrientation;
    for (int iRow = 0; iRow < 3; ++iRow)
        for (int iColumn = 0; iColumn < 3; ++iColumn)
            xStream << m_xFinalOrientation[iRow][iColumn];
}

bool Talmor_Behaviour_Movement::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Peeking leaves the word in the stream, so the base can read it as its own version. A first
    // word of 3, for example, sends the whole block to the base, and the game's fields keep their
    // present values.
    if (xStream.GetBytesLeft() >= sizeof(u32) && xStream.PeekU32() < uCHUNK_VERSION)
        return Base::ReadFromChunkStream(xStream);
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion != uCHUNK_VERSION)
    {
        (void)Kelto_Chunk_CheckVersion(uVersion, uVersion >= uCHUNK_VERSION, uCHUNK_VERSION);
        KELTO_ASSERTF(false, "Invalid chunk version %d\n", static_cast<int>(uVersion));
        // The brain's save would go on from the middle of this block.
        return false;
    }
    if (!Base::ReadFromChunkStream(xStream))
        return false;
    // The 43 bytes are checked together before the first field is read. A short stream therefore
    // leaves every game field untouched, although the base has already taken in its part.
    if (xStream.GetBytesLeft() < uGAME_FIELD_BYTES)
    {
        KELTO_ASSERT(false, "Talmor_Behaviour_Movement::ReadFromChunkStream - saved state cut short");
        return false;
    }
    // The order and types must mirror WriteToChunkStream exactly, because nothing in the stream
    // marks one field from the next.
    xStream >> m_iTraversalMode;
    xStream >> m_bForceNextDirection;
    xStream >> m_bTurnRequested;
    xStream >> m_bHasFinalOrientation;
    for (int iRow = 0; iRow < 3; ++iRow)
        for (int iColumn = 0; iColumn < 3; ++iColumn)
            xStream >> m_xFinalOrientation[iRow][iColumn];
    return true;
}

// ---------------------------------------------------------------------------
// The world of the side-stepping nodes

bool Talmor_MovementWorld::GetFirstAvoidanceRecord(Vesk_Project_Brain& rxBrain, u32& ruGuid, Kelto_OBB& rxBox)
{
    const Talmor_ObstacleSet::Records& rxPushed = rxBrain.GetObstacleSet().GetPushedObstacles();
    // With nothing pushed the GUID is set to the unregistered value, but rxBox keeps whatever the
    // caller had in it.
    if (rxPushed.empty())
    {
        ruGuid = KELTO_GUID_UNREGISTERED;
        return false;
    }
    ruGuid = rxPushed.front().m_uGuid;
    rxBox = rxPushed.front().m_xBox;
    return true;
}

void Talmor_MovementWorld::RemoveAvoidanceRecord(Vesk_Project_Brain& rxBrain, u32 uGuid)
{
    rxBrain.GetObstacleSet().RemovePushedObstacle(uGuid);
}

bool Talmor_MovementWorld::FindPhysicalObject(u32 uGuid, Kelto_Vector_3& rxPosition)
{
    const Kelto_ServerEntity_PhysicalObject* pxObject = Kelto_ServerEntity_PhysicalObject::FindByGUID(uGuid);
    // On failure the position is not written.
    if (!pxObject)
        return false;
    rxPosition = pxObject->GetPosition();
    return true;
}

bool Talmor_MovementWorld::IsInNearestWaypoint(Vesk_Project_Brain& rxBrain, const Kelto_Vector_3& xPoint)
{
    const Kelto_AI_NavVertex* pxWaypoint =
        Kelto_AI_Navigation_System::GetNearestWaypoint(xPoint, rxBrain.GetPathSearchParameters());
    // A nearest waypoint may be found for a point that lies outside it, so containment is tested
    // separately. Only that one waypoint is considered, whereas IsOnNavigation asks about any.
    return pxWaypoint && pxWaypoint->ContainsPoint(xPoint);
}

bool Talmor_MovementWorld::ClampToNavigation(Vesk_Project_Brain& rxBrain, Kelto_Vector_3& rxPoint)
{
    return Kelto_AI_Navigation_System::ClampToNearestWaypoint(rxPoint, rxBrain.GetPathSearchParameters());
}

Kelto_Vector_3 Talmor_MovementWorld::SweepOwnerBox(Vesk_Project_Brain& rxBrain, const Kelto_Vector_3& xFrom,
                                                   const Kelto_Vector_3& xDisplacement)
{
    // Each lookup may come back empty and the sweep still runs: without a handler no polygon flags
    // are ignored, and without a body the ignored handle is -1.
    const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(rxBrain.GetOwnerGUID());
    const Talmor_Actor_PhysicsObjectHandler* pxHandler = pxActor ? pxActor->GetPhysicsObjectHandler() : nullptr;
    const u16 usIgnoredPolygons = pxHandler ? pxHandler->GetPolygonFlagsToIgnore() : 0;
    const Kelto_Physics_Object* pxBody = pxActor ? pxActor->GetPhysicsObject() : nullptr;
    const Kelto_OBB xBox(Kelto_AVector3(0.5f, 0.5f, 0.5f), Kelto_AVector3(0.0f, 0.0f, 0.0f),
                         Kelto_AMatrix3x3(Kelto_Maths::IdentityMatrix3x3));
    // Single pass, both object grids, actors and the level; not the other dynamic bodies.
    Kelto_Physics_MovementQuery xQuery(Kelto_AVector3(xFrom), Kelto_AVector3(xDisplacement), xBox, 1, usIgnoredPolygons,
                                       true, true, true, true, true, false, 0xFFFFFFFFu, 0xFFFFFFFFu);
    xQuery.SetIgnoreHandle(pxBody ? pxBody->GetHandle() : -1);
    const Kelto_Physics_MovementQueryResult xResult(xQuery);
    // This is a displacement and not an end position, so the caller adds it to xFrom. A step of 2
    // units that is stopped after 0.7 returns a vector 0.7 long.
    return Kelto_Vector_3(xResult.m_xMovement);
}

bool Talmor_MovementWorld::IsLineOfFireBlocked(Vesk_Project_Brain& rxBrain, const Kelto_Vector_3& xFrom,
                                               const Kelto_Vector_3& xTo)
{
    const Kelto_AI_LOFData* pxLOF = Kelto_AI_LOFData::GetInstance();
    // A missing table, like a point without a waypoint below, counts as not blocked. The answer is
    // held per pair of waypoints, so all points sharing the same two nearest waypoints get the
    // same result.
    if (!pxLOF)
        return false;
    const Kelto_Navigation::TestParams& rxParams = rxBrain.GetPathSearchParameters();
    const u16 usFrom = Kelto_AI_Navigation_System::GetNearestWaypointID(xFrom, rxParams);
    const u16 usTo = Kelto_AI_Navigation_System::GetNearestWaypointID(xTo, rxParams);
    return usFrom != KELTO_INVALID_WAYPOINT_ID && usTo != KELTO_INVALID_WAYPOINT_ID &&
           pxLOF->IsLineOfFireBlocked(usFrom, usTo);
}

bool Talmor_MovementWorld::CastSight(Vesk_Project_Brain& rxBrain, const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xTo,
                                     bool& rbHitWorld, f32& rfEntityDistance)
{
    Kelto_Vector_3 xDirection = xTo - xFrom;
    // Normalise scales the vector in place and returns its former length, so the distance between
    // the points has to be taken from this call.
    const f32 fLength = xDirection.Normalise();
    const Kelto_LOS_InputData xInput(xFrom, xDirection, rxBrain.GetOwnerGUID(), fLength, false, 0x8008);
    const Kelto_LOS_Result* pxResult = nullptr;
    {
        // An AI query: entities transparent to the AI are passed over.
        Talmor_LOS_AIQueryScope xAIQuery;
        // The braces end the scope object's life straight after this query, so later casts do not
        // run under the AI rule.
        pxResult = Kelto_LOS::QueryWorldAndEntities(xInput);
    }
    rbHitWorld = pxResult && pxResult->m_bHitWorld;
    // When the world was hit this is the distance to the world, so callers have to look at
    // rbHitWorld before reading it as an entity's distance. Without a result it is the full length
    // of the line.
    rfEntityDistance = pxResult ? pxResult->m_fDistanceToIntersection : fLength;
    return pxResult && (pxResult->m_bHitWorld || pxResult->m_uEntityHit != Kelto_LOS::uNO_ENTITY);
}
