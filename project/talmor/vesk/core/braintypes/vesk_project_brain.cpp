/*
 * Runs an AI soldier's brain on top of the framework brain. Behaviours ask for a facing, a
 * movement direction, a turret or a rescue, mostly by writing desired values. The per-frame update
 * then refreshes the client actor and knowledge, lets the framework run, turns the facing, commits
 * the movement and drops turret or rescue requests that no longer hold. Knowledge and obstacles
 * are also refreshed from two schedulers, and tuning comes from blueprints in two stages. The
 * server and client actors are looked up by GUID and may be missing, so code that uses them tests
 * for null.
 */
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"

#include <cmath>

#include "kelto/independent/blackboard/kelto_blackboard.h"
#include "kelto/independent/blackboard/kelto_blackboard_system.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_callback.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_scheduler.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/rendering/kelto_font.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include "kelto/independent/rendering/kelto_fonttext.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/anchorpoint/talmor_servernode_anchorpoint.h"
#include "project/talmor/game/independent/entity/locations/coverpoint/talmor_servernode_coverpointnode.h"
#include "project/talmor/game/independent/entity/locations/sniperpoint/talmor_servernode_sniperpoint.h"
#include "project/talmor/game/independent/entity/locations/tacticalnode/talmor_serverentity_tacticalnode.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_serverentity_turret.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brainactorview.h"
#include "project/talmor/vesk/core/vesk_project_system.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_movement.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system_actor.h"
#include "project/vesk/behaviour/vesk_behaviour.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"
#include "project/vesk/core/vesk_brainowner.h"
#include "project/vesk/core/vesk_system.h"

// One copy shared by all brains: whenever ApplyTuning runs on any of them, the values are read
// again for everyone.
Vesk_Project_Brain::FriendlyFireTuning Vesk_Project_Brain::s_xFriendlyFire;

namespace
{
const u32 uNO_GUID = KELTO_GUID_UNREGISTERED;
// The records the two messages carry; level data sends them with any size.
const u32 uTARGETING_PRIORITY_SIZE = 16;
// Four bytes of state plus one flag byte. The targeting record's 16 comes about the same way: its
// last u32 is read at offset 12 and ends at 16.
const u32 uALERT_STATE_SIZE = 5;
const u32 uTARGETING_KIND_SPECIFIC = 0;
const u32 uTARGETING_KIND_CLEAR = 1;
const u32 uTARGET_FORM_GUID = 1;
const u32 uPROPERTY_POSITION = 0x02A6AF24;
// The sounds that count as shots heard: the initial alert counts them.
const u32 uSNIPER_SOUND_TYPE = 0x10002;

// The limit applies to the squared length, so it stands for a length of about 0.000001. A NaN
// compares false and so does not count as zero, which is why the callers run IsBadVector first.
bool IsNearlyZero(const Kelto_Vector_3& x) { return x.MagnitudeSquared() < 1e-12f; }

f32 BlueprintFloat(const Kelto_Blueprint& xBlueprint, u32 uHash, f32 fDefault)
{
    return xBlueprint.GetBlueprintValueFloat(uHash, fDefault);
}

// Callers keep the result in a function-local static, so each name is hashed once and not at every
// tuning pass.
u32 HashOf(const char* szName) { return Kelto_GetHashID(szName); }

// One limiter a reporting site.
template <int SITE> Kelto_ReportLimiter& BadVectorLimiter()
{
    // Each SITE number instantiates its own static, so repeated reports from one method do not use
    // up another's. Numbers 1 to 6 are taken; a new caller needs its own.
    static Kelto_ReportLimiter s_xLimiter;
    return s_xLimiter;
}
}

// ---------------------------------------------------------------------------
// Life

Vesk_Project_Brain::Vesk_Project_Brain(Vesk_BrainOwner* pxOwner)
    : Vesk_Brain(pxOwner),
      m_iKnowledgeCallbackID(-1),
      m_pxKnowledge(nullptr),
      m_pxActorView(KELTO_NEW Vesk_Project_BrainActorView(*this)),
      m_pxBlackboard(Kelto_Blackboard_System::CreateBlackboard(uBLACKBOARD_TEMPLATE)),
      m_pxClientActor(nullptr),
      m_xCurrentFacing(0.0f, 0.0f, 1.0f),
      m_xDesiredFacing(0.0f, 0.0f, 1.0f),
      m_xCurrentMovementDirection(0.0f, 0.0f, 1.0f),
      m_xDesiredMovementDirection(0.0f, 0.0f, 1.0f),
      m_fTurnRate(fDEFAULT_TURN_RATE),
      m_uTuningStage(1),
      m_bTuningFlag(true),
      m_iAlertState(ALERT_PASSIVE),
      m_bInitiallyAlerted(false),
      m_iAvoidanceCallbackID(-1),
      m_xLastOwnerForward(0.0f, 0.0f, 0.0f),
      m_bLastForwardValid(false),
      m_bContentWithRole(true),
      m_uRescueActorGuid(uNO_GUID),
      m_bRescueFromLeft(false),
      m_bResuscitateOnTheSpot(false),
      m_uRequestedTurretGuid(uNO_GUID),
      m_bForcedTurretUse(false),
      m_bUseTurretBehaviour(false),
      m_bTurretRequestAccepted(false),
      m_bTurretRequestPending(false),
      m_xForcedTarget(uNO_GUID, 0),
      m_xDesiredCoverpoint(uNO_GUID, TALMOR_ENTITYCLASS_COVERPOINTNODE),
      m_xCurrentCoverpoint(uNO_GUID, TALMOR_ENTITYCLASS_COVERPOINTNODE),
      m_uReturnToCoverAnimation(0xFFFFFFFFu),
      m_xDesiredSniperPoint(uNO_GUID, TALMOR_ENTITYCLASS_SNIPERPOINT),
      m_xCurrentSniperPoint(uNO_GUID, TALMOR_ENTITYCLASS_SNIPERPOINT),
      m_uSniperPointInUse(uNO_GUID),
      m_bShootingBlind(false),
      m_iAppliedPhysicsType(-1),
      m_iFidgetOverride(-1),
      m_bReactingToGrenade(false),
      m_bActivelyAvoiding(false)
{
    m_xObstacleSet.SetBrain(this);
}

// Frees what Shutdown leaves alive: the knowledge system, the actor view and the blackboard. The
// knowledge pointer is set to null, which UpdateKnowledge tests for.
Vesk_Project_Brain::~Vesk_Project_Brain()
{
    delete m_pxKnowledge;
    m_pxKnowledge = nullptr;
    delete m_pxActorView;
    m_pxActorView = nullptr;
    delete m_pxBlackboard;
    m_pxBlackboard = nullptr;
    m_xSearchedWaypoints.Clear();
    // The base would otherwise only unregister its own callback.
    if (m_iKnowledgeCallbackID != -1 || m_iAvoidanceCallbackID != -1)
        UnregisterUpdateCallback();
}

// Gives null both when no brain has that owner and when the brain is of another class, such as the
// vehicle brain, which derives straight from the framework's.
Vesk_Project_Brain* Vesk_Project_Brain::FindByOwnerGUID(u32 uGuid)
{
    return dynamic_cast<Vesk_Project_Brain*>(Vesk_System::FindBrainByOwnerGUID(uGuid));
}

// Looks the client actor up again instead of trusting the old pointer, since the entity can come
// and go independently of the brain. It runs at refresh, at activation and at the start of each
// per-frame update.
void Vesk_Project_Brain::RefreshClientActor() { m_pxClientActor = Talmor_ClientEntity_Actor::FindByGUID(GetOwnerGUID()); }

void Vesk_Project_Brain::ClearRoute() { m_xTacticalRoute.Reset(); }

void Vesk_Project_Brain::Initialise()
{
    // With no override set, the framework's own key is stored as the override. The qualified call
    // goes to the framework's version directly, past any override of the getter.
    if (GetBehaviourTreeKeyOverride() == 0)
        SetBehaviourTreeKey(Vesk_Brain::GetBehaviourTreeKey());
    // Created here and not in the constructor, because the factory is virtual and a constructor
    // would not reach a derived class's version.
    m_pxKnowledge = CreateKnowledgeSystem();
    if (m_pxKnowledge)
        m_pxKnowledge->Initialise();
    ClearRoute();
}

Vesk_Project_BrainKnowledge* Vesk_Project_Brain::CreateKnowledgeSystem() { return new Talmor_Knowledge_System_Actor(this); }

void Vesk_Project_Brain::Refresh()
{
    // Applies the physics type remembered by the last push or pop again, and then forgets it, so a
    // second refresh does not repeat it. With an empty stack nothing is applied and the value is
    // kept.
    if (m_iAppliedPhysicsType != -1 && GetPhysicsTypeStackSize() > 0)
    {
        SetPhysicsType(m_iAppliedPhysicsType);
        m_iAppliedPhysicsType = -1;
    }
    Vesk_Brain::Refresh();
    RefreshClientActor();
    Kelto_Matrix_3x3 xOrientation;
    GetOwner()->GetOrientation(xOrientation);
    SetOrientation(xOrientation, Vesk_Brain_FacingRequest(1, 0));
    // Current and desired facing both start at the owner's forward axis, so no turn is left over
    // from before the refresh.
    m_xCurrentFacing = xOrientation.GetColumn2();
    m_xDesiredFacing = m_xCurrentFacing;
    SetMovementDirectionFromFacing();
}

void Vesk_Project_Brain::Shutdown()
{
    // The knowledge system is shut down while the framework brain is still up. It is deleted
    // later, in the destructor.
    if (m_pxKnowledge)
        m_pxKnowledge->Shutdown();
    m_xSearchedWaypoints.Clear();
    Vesk_Brain::Shutdown();
    ClearRoute();
}

// Stores the answer as a flag, so it is only as fresh as the last call: after a tree is pushed and
// at the end of each active frame.
void Vesk_Project_Brain::UpdateGS2Flag() { m_bGS2ActorRunning = GetGS2ActorCount() > 0; }

Vesk_Behaviour* Vesk_Project_Brain::PushBehaviourTree(u32 uTreeKey, bool bStart)
{
    // The replaced tree can turn up in two places, as the stored override and as the key asked for
    // now, so both are switched to the replacement before the framework sees either.
    if (GetBehaviourTreeKeyOverride() == uTREE_REPLACED)
        SetBehaviourTreeKey(uTREE_REPLACEMENT);
    if (uTreeKey == uTREE_REPLACED)
        uTreeKey = uTREE_REPLACEMENT;
    Vesk_Behaviour* pxTop = Vesk_Brain::PushBehaviourTree(uTreeKey, bStart);
    // Pushing a tree can change the number of game-scene actors, so the flag is brought up to date
    // before the caller goes on.
    UpdateGS2Flag();
    return pxTop;
}

void Vesk_Project_Brain::OnActivate()
{
    Vesk_Brain::OnActivate();
    RefreshClientActor();
    // Draws a new shot count at each activation. A maximum below the minimum is raised to it, so 3
    // and 2 draw from 3 to 3 and the random call never gets a reversed range.
    const s32 iMin = static_cast<s32>(m_xSniper.m_uShotCountMin);
    const s32 iMax = static_cast<s32>(m_xSniper.m_uShotCountMax);
    m_xSniper.m_uShotCount = static_cast<u32>(Kelto_Random::GetInt(iMin, iMax < iMin ? iMin : iMax));
    AddToSquad();
}

void Vesk_Project_Brain::LetGoOfRescue()
{
    // Before the rescue's tree stops: the tree's lock, let go, would leave the ally no time to bleed
    // (the end of a rescue that gave up), where a rescuer that fell leaves it bleeding on from what
    // it had left, for its squad to send another.
    const u32 uRescued = m_uRescueActorGuid;
    // Does nothing without a rescue or when the rescued actor no longer exists. m_uRescueActorGuid
    // keeps its value: the caller decides when to clear it.
    if (uRescued != uNO_GUID)
        if (Talmor_ServerEntity_Actor* pxRescued = Talmor_ServerEntity_Actor::FindByGUID(uRescued))
        {
            ReleaseRescue();
            pxRescued->SetRescueLocked(false);
            // The rescuer's revive target is cleared only if it is still this ally, so a target
            // set for somebody else survives.
            if (Talmor_ServerEntity_Actor* pxRescuer = GetServerActor())
                if (pxRescuer->GetReviveTargetGuid() == uRescued)
                    pxRescuer->SetResuscitationTarget(uNO_GUID);
        }
}

void Vesk_Project_Brain::OnDeactivate()
{
    // A rescue ends with its rescuer.
    const u32 uRescued = m_uRescueActorGuid;
    // Has to come before the framework's deactivation, for the reason given in LetGoOfRescue. The
    // GUID was copied first because the client side is cleaned up further down.
    LetGoOfRescue();
    Vesk_Brain::OnDeactivate();
    if (uRescued != uNO_GUID)
    {
        // The pointer from the last frame may be out of date by now, so it is fetched again before
        // it is written through.
        RefreshClientActor();
        if (m_pxClientActor)
        {
            m_pxClientActor->SetRescueTargetGuid(uNO_GUID);
            m_pxClientActor->SetRescuing(false);
        }
    }
    // Only a dead actor leaves its squad here. A living one stays a member while inactive, and
    // AddToSquad finds it already there when it is activated again.
    Talmor_ServerEntity_Actor* pxActor = GetServerActor();
    if (pxActor && pxActor->IsDead())
        RemoveFromSquad();
    if (m_pxKnowledge)
        m_pxKnowledge->Deactivate();
}

void Vesk_Project_Brain::OnPause()
{
    // A pause puts the knowledge to sleep but, unlike deactivation, leaves squad and rescue alone.
    Vesk_Brain::OnPause();
    if (m_pxKnowledge)
        m_pxKnowledge->Deactivate();
}

void Vesk_Project_Brain::RegisterUpdateCallback()
{
    Vesk_Brain::RegisterUpdateCallback();
    // An ID of -1 means not registered. Without the test a second call would lose the first ID and
    // leave a callback that nobody can remove.
    if (m_iKnowledgeCallbackID == -1)
        m_iKnowledgeCallbackID = Vesk_System::GetKnowledgeScheduler().RegisterCallback(
            fKNOWLEDGE_PERIOD, Kelto_Callback1_Method<Vesk_Project_Brain, f32>(&Vesk_Project_Brain::UpdateKnowledge, this));
    if (m_iAvoidanceCallbackID == -1)
        m_iAvoidanceCallbackID = Vesk_Project_System::GetCollisionScheduler().RegisterCallback(
            fOBSTACLE_PERIOD, Kelto_Callback1_Method<Vesk_Project_Brain, f32>(&Vesk_Project_Brain::RefreshObstacles, this));
}

void Vesk_Project_Brain::UnregisterUpdateCallback()
{
    // Each callback is returned to the scheduler it came from. Setting the ID to -1 makes a second
    // call do nothing for it and allows a new registration.
    if (m_iKnowledgeCallbackID != -1)
    {
        Vesk_System::GetKnowledgeScheduler().UnregisterCallback(m_iKnowledgeCallbackID);
        m_iKnowledgeCallbackID = -1;
    }
    if (m_iAvoidanceCallbackID != -1)
    {
        Vesk_Project_System::GetCollisionScheduler().UnregisterCallback(m_iAvoidanceCallbackID);
        m_iAvoidanceCallbackID = -1;
    }
    Vesk_Brain::UnregisterUpdateCallback();
}

void Vesk_Project_Brain::UpdateKnowledge(f32 fSeconds)
{
    // The scheduler can fire while there is no knowledge system, since registration does not
    // depend on one.
    if (m_pxKnowledge)
        m_pxKnowledge->ScheduledUpdate(fSeconds);
}

void Vesk_Project_Brain::RefreshObstacles(f32) { m_xObstacleSet.Refresh(); }

// Returns true only when the nearest position on the movement's path is at its end. False also
// covers no behaviour, no movement and no path, so a caller cannot read it as "still on the way".
bool Vesk_Project_Brain::UpdatePositionOnPath(f32 fDistance)
{
    Vesk_Behaviour* pxTop = GetTopBehaviour();
    if (!pxTop)
        return false;
    // The movement may be the top behaviour itself or lie somewhere below it, so the top is tested
    // before its children are searched.
    Vesk_Behaviour* pxMovement = pxTop->IsBaseOrDerivativeOf(VESK_BEHAVIOUR_TYPE_MOVEMENT)
                                     ? pxTop
                                     : pxTop->FindChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, true);
    // The type is tested once more because the static_cast below has no check of its own.
    if (!pxMovement || !pxMovement->IsBaseOrDerivativeOf(VESK_BEHAVIOUR_TYPE_MOVEMENT))
        return false;
    // A copy of the point: the movement's own point moves only with its walk.
    Kelto_Navigation::PathPointNode* pxPoint = static_cast<Vesk_Behaviour_Movement*>(pxMovement)->GetCurrentPathPoint();
    if (!pxPoint)
        return false;
    Kelto_Vector_3 xOwner(0.0f, 0.0f, 0.0f);
    GetPosition(xOwner, 0);
    Kelto_Vector_3 xOnPath(0.0f, 0.0f, 0.0f);
    bool bAtEnd = false;
    // The walk goes through the local pointer, and the position found is not used further; just
    // the end flag is returned.
    Kelto_Navigation::UpdateNearestPositionOnPath(pxPoint, xOwner, fDistance, xOnPath, bAtEnd);
    return bAtEnd;
}

const Kelto_Navigation::TestParams& Vesk_Project_Brain::GetPathSearchParameters()
{
    // The same member is returned at every call, with its owner and anchor point looked up again.
    // Its pointers are those of the moment, so a caller should use the result at once and not
    // store it. The anchor point is null unless the owner names one.
    m_xPathFind.m_pxOwnerActor = GetServerActor();
    m_xPathFind.m_pxAnchorPoint = nullptr;
    if (m_xPathFind.m_pxOwnerActor && m_xPathFind.m_pxOwnerActor->GetAnchorPointGuid() != uNO_GUID)
        m_xPathFind.m_pxAnchorPoint =
            Talmor_ServerNode_AnchorPoint::FindByGUID(m_xPathFind.m_pxOwnerActor->GetAnchorPointGuid());
    return m_xPathFind;
}

const Talmor_Actor_BrainView* Vesk_Project_Brain::GetActorView() const { return m_pxActorView; }

Kelto_Blackboard* Vesk_Project_Brain::FindBlackboard(u32 uHashID) const
{
    // The brain has a single blackboard, so any hash other than that one's gives null.
    return m_pxBlackboard && m_pxBlackboard->GetHashID() == uHashID ? m_pxBlackboard : nullptr;
}

void Vesk_Project_Brain::RenderDebug()
{
    Vesk_Brain::RenderDebug();
    if (m_pxKnowledge)
        m_pxKnowledge->DebugRender();
    const u32 uLevel = Vesk_System::GetActorRenderLevel();
    if (uLevel == 0)
        RenderTacticalRouteDebug();
    // The brain's own lines stack upwards from the owner's screen position, above the base's texts.
    const bool bOnScreen = UpdateScreenPosition();
    // The line height depends on the selected font, so the font has to be chosen before it is
    // measured. Each text below first takes one line off fY, which stacks the lines upwards.
    Kelto_Font_System::SelectDefaultFont();
    const f32 fLine = Kelto_Font_System::GetFontHeight() * fDEBUG_TEXT_SCALE;
    const f32 fX = GetDebugScreenPosition().x;
    f32 fY = GetDebugScreenPosition().y;
    if (bOnScreen && !Vesk_Project_System::IsRenderActorAnimation())
    {
        // An alert state set by message can be any number, so the range is tested before the table
        // is indexed and anything outside it prints as "?".
        static const char* const s_aszAlertStates[] = {"Passive", "Suspicious", "Alert", "Aggressive"};
        const char* szAlert = m_iAlertState >= ALERT_PASSIVE && m_iAlertState <= ALERT_AGGRESSIVE
                                  ? s_aszAlertStates[m_iAlertState]
                                  : "?";
        fY -= fLine;
        Kelto_Font_System::Printf(fX, fY, fDEBUG_TEXT_SCALE, 0xFFFFFFFFu, KELTO_FONT_FORMATTED, "%s", szAlert);
        fY -= fLine;
        Kelto_Font_System::Printf(fX, fY, fDEBUG_TEXT_SCALE, 0xFFFFFFFFu, KELTO_FONT_FORMATTED, "Role: %d, Target: %u",
                                  static_cast<int>(m_xCurrentAssignment.m_iRole), m_xCurrentAssignment.m_uTargetGuid);
        if (m_bInitiallyAlerted && m_pxKnowledge)
        {
            // Counts the shots heard within the knowledge system's recent-shot window, so the
            // number can fall again while the state stays on.
            const u32 uShots = m_pxKnowledge->CountSoundsHeard(uSNIPER_SOUND_TYPE, m_pxKnowledge->GetRecentShotWindow());
            fY -= fLine;
            Kelto_Font_System::Printf(fX, fY, fDEBUG_TEXT_SCALE, 0xFFFFFFFFu, KELTO_FONT_FORMATTED,
                                      "Initial Alert (%u %s", uShots, uShots == 1 ? "shot)" : "shots)");
        }
    }
    else if (bOnScreen && m_pxClientActor)
    {
        static const char* const s_aszSpeeds[] = {"Idle", "Slow", "Medium", "Fast"};
        const s32 iSpeed = m_pxClientActor->GetMoveSpeed();
        const Kelto_Movement_System* pxMovement = m_pxClientActor->GetMovementSystem();
        const Kelto_Move* pxMove = pxMovement ? pxMovement->GetCurrentMove() : nullptr;
        // Both velocities start at zero, so a client actor without a physics body prints 0.00
        // twice.
        Kelto_Vector_3 xVelocity(0.0f, 0.0f, 0.0f);
        Kelto_Vector_3 xAngular(0.0f, 0.0f, 0.0f);
        if (const Kelto_Physics_Object* pxBody = m_pxClientActor->GetPhysicsObject())
            pxBody->GetVelocities(xVelocity, xAngular);
        fY -= fLine;
        Kelto_Font_System::Printf(fX, fY, fDEBUG_TEXT_SCALE, 0xFFFFFFFFu, KELTO_FONT_FORMATTED, "%s",
                                  iSpeed >= 0 && iSpeed <= 3 ? s_aszSpeeds[iSpeed] : "?");
        fY -= fLine;
        Kelto_Font_System::Printf(fX, fY, fDEBUG_TEXT_SCALE, 0xFFFFFFFFu, KELTO_FONT_FORMATTED, "%s",
                                  pxMove ? pxMove->GetName() : "");
        fY -= fLine;
        Kelto_Font_System::Printf(fX, fY, fDEBUG_TEXT_SCALE, 0xFFFFFFFFu, KELTO_FONT_FORMATTED, "Vel: %.2f AVel: %.2f",
                                  static_cast<double>(xVelocity.Magnitude()), static_cast<double>(xAngular.Magnitude()));
    }
    if (uLevel == 1)
    {
        RenderDebugTexts();
        if (bOnScreen)
        {
            fY -= fLine;
            Kelto_Font_System::Printf(fX, fY, fDEBUG_TEXT_SCALE, 0xFFFFFFFFu, KELTO_FONT_FORMATTED, "Guid: %u",
                                      GetOwnerGUID());
        }
    }
    if (const Talmor_ServerEntity_Actor* pxActor = GetServerActor())
    {
        Kelto_Vector_3 xEyes;
        pxActor->GetEyesPoint(xEyes, false);
        // The line of length 3 shows the desired facing and the one of length 4 the client body's
        // forward axis; an angle between them means the body has yet to turn.
        Kelto_Primitive_Render::AddLineIfEnabled(xEyes, xEyes + m_xDesiredFacing * 3.0f, 0xFF00FF00u);
        if (m_pxClientActor)
            Kelto_Primitive_Render::AddLineIfEnabled(xEyes, xEyes + m_pxClientActor->GetOrientation().GetColumn2() * 4.0f,
                                                     0xFF0000FFu);
    }
}

void Vesk_Project_Brain::RenderTacticalRouteDebug()
{
    const Talmor_TacticalRoute& xRoute = m_xTacticalRoute;
    Talmor_ServerEntity_TacticalNode* pxFrom = nullptr;
    for (u32 u = 0; u < xRoute.m_uNumNodes && xRoute.m_puNodes; ++u)
    {
        // A node that no longer exists leaves pxFrom null for the next step, so both segments
        // touching it are left out and no line jumps across the gap.
        Talmor_ServerEntity_TacticalNode* pxNode = Talmor_ServerEntity_TacticalNode::FindByGUID(xRoute.m_puNodes[u]);
        // A segment belongs to the node it ends at. With four nodes and current index 1, the
        // segment 0-1 is drawn in the grey of the part already reached, and 1-2 and 2-3 in the
        // other colour.
        if (pxFrom && pxNode)
            Kelto_Primitive_Render::AddLineIfEnabled(pxFrom->GetPosition(), pxNode->GetPosition(),
                                                     u <= xRoute.m_uCurrentIndex ? 0xFF808080u : 0xFFFFFF00u);
        pxFrom = pxNode;
    }
}

// ---------------------------------------------------------------------------
// Per-frame work

void Vesk_Project_Brain::DoPerFrameUpdate(f32 fSeconds)
{
    // The order matters: everything after this uses the client pointer, and knowledge is updated
    // before the framework so that behaviours decide on this frame's view of the world.
    RefreshClientActor();
    if (m_pxKnowledge)
        m_pxKnowledge->PerFrameUpdate(fSeconds);
    Vesk_Brain::DoPerFrameUpdate(fSeconds);
    // Comes after the framework's update, so a facing that behaviours asked for this frame already
    // counts. It also runs for a paused or inactive brain, which the rest below does not.
    UpdateFacing(fSeconds);
    if (IsPaused() || !IsActive())
        return;
    CommitMovementDirection();
    UpdateTurretRequest();
    // Checks each frame that a running rescue still makes sense. There are two ways out: the ally
    // is dead or gone, or the rescuer itself is down.
    if (m_uRescueActorGuid != uNO_GUID)
    {
        const Talmor_ServerEntity_Actor* pxRescued = Talmor_ServerEntity_Actor::FindByGUID(m_uRescueActorGuid);
        const Talmor_ServerEntity_Actor* pxRescuer = GetServerActor();
        const bool bRescuedGone = !pxRescued || pxRescued->IsDead();
        // A rescuer felled itself rescues nobody, and its tree, running on where it lies, would
        // hold its ally's lock (no bleeding, no other rescuer) for as long as both lie there.
        const bool bRescuerFelled = !bRescuedGone && pxRescuer && pxRescuer->IsIncapacitated();
        // The ally is told to stop being resuscitated, on whichever of its server and client
        // actors still exist.
        if (bRescuedGone)
            ReleaseRescue();
        if (bRescuerFelled)
        {
            // LetGoOfRescue reads the GUID, so the GUID is cleared after it. Clearing it also ends
            // this check from the next frame on.
            LetGoOfRescue();
            m_uRescueActorGuid = uNO_GUID;
        }
        if ((bRescuedGone || bRescuerFelled) && m_pxClientActor)
        {
            // The rescuer's own client actor shows the rescue separately from the ally's, so its
            // target and flag are taken back here in both cases.
            m_pxClientActor->SetRescueTargetGuid(uNO_GUID);
            m_pxClientActor->SetRescuing(false);
        }
    }
    // This cooldown and the shot timer stop counting once they reach zero or just below it. The
    // glint timer has no such test and goes on falling below zero.
    if (m_xSniper.m_fNearMissCooldownLeft > 0.0f)
        m_xSniper.m_fNearMissCooldownLeft -= fSeconds;
    m_xSniper.m_fGlintTimer -= fSeconds;
    if (m_xSniper.m_fShotTimerLeft > 0.0f)
        m_xSniper.m_fShotTimerLeft -= fSeconds;
    UpdateGS2Flag();
}

// ---------------------------------------------------------------------------
// Tuning

void Vesk_Project_Brain::ApplyBlueprintStage1(Kelto_Blueprint* pxBlueprint)
{
    Vesk_Brain::ApplyBlueprintStage1(pxBlueprint);
    SetupNavigationFromBlueprint(pxBlueprint);
}

void Vesk_Project_Brain::SetupNavigationFromBlueprint(Kelto_Blueprint*)
{
    // Sets the whole mask, bits 0 and 1. ApplyTuning later adds or removes bit 0x10, so stage 1
    // has to come before stage 2: run afterwards, it would wipe that bit.
    m_xPathFind.m_uLinkFlagMask = 3;
    m_xPathFind.m_bRejectFullyBlocked = true;
    m_xPathFind.m_bCheckDirection = false;
}

void Vesk_Project_Brain::ApplyBlueprintStage2(Kelto_Blueprint* pxBlueprint)
{
    Vesk_Brain::ApplyBlueprintStage2(pxBlueprint);
    // The knowledge system gets the blueprint before this brain reads its own values, and gets it
    // even when it is null.
    if (m_pxKnowledge)
        m_pxKnowledge->ApplyBlueprint(pxBlueprint);
    ApplyTuning(pxBlueprint);
}

// Without a blueprint the burst, sniper and path settings stay as they are, but the shared
// friendly-fire values are still read and the stage still moves to 2.
void Vesk_Project_Brain::ApplyTuning(Kelto_Blueprint* pxBlueprint)
{
    if (pxBlueprint)
    {
        const Kelto_Blueprint& xBp = *pxBlueprint;
        BurstFireTuning& rxBurst = m_xBurstFire;
        rxBurst.m_fMinPause = BlueprintFloat(xBp, uBP_BURST_MIN_PAUSE, 1.0f);
        rxBurst.m_fMaxPause = BlueprintFloat(xBp, uBP_BURST_MAX_PAUSE, 2.0f);
        rxBurst.m_fTurretMinPause = BlueprintFloat(xBp, uBP_TURRET_BURST_MIN_PAUSE, 1.0f);
        rxBurst.m_fTurretMaxPause = BlueprintFloat(xBp, uBP_TURRET_BURST_MAX_PAUSE, 2.0f);
        // Names hashed at run time are kept in statics: the first tuning pass pays for the hash
        // and later ones reuse it.
        static const u32 s_uMAX_DISTANCE = HashOf("AI.BurstFire.MaxDistance");
        static const u32 s_uTURRET_MAX_DISTANCE = HashOf("AI.BurstFireTurret.MaxDistance");
        rxBurst.m_fMaxDistance = BlueprintFloat(xBp, s_uMAX_DISTANCE, 100.0f);
        // A blueprint can hold an explicit zero, which the default of 100 does not catch. It is
        // reported and replaced, so the field does not stay at zero. The turret's distance is
        // treated the same way.
        if (rxBurst.m_fMaxDistance == 0.0f)
        {
            KELTO_ASSERT(false, "BP Parameter AI.BurstFire.MaxDistance appears to be zero. Please fix");
            rxBurst.m_fMaxDistance = 100.0f;
        }
        // The curves are resolved by the fire decisions from the "Actor" graph store.
        rxBurst.m_uPauseCurve = xBp.GetBlueprintValueHash(uBP_BURST_PAUSE_CURVE, 0);
        rxBurst.m_fTurretMaxDistance = BlueprintFloat(xBp, s_uTURRET_MAX_DISTANCE, 100.0f);
        if (rxBurst.m_fTurretMaxDistance == 0.0f)
        {
            KELTO_ASSERT(false, "BP Parameter AI.BurstFireTurret.MaxDistance appears to be zero. Please fix");
            rxBurst.m_fTurretMaxDistance = 100.0f;
        }
        rxBurst.m_uTurretPauseCurve = xBp.GetBlueprintValueHash(uBP_TURRET_BURST_PAUSE_CURVE, 0);

        // Sniper values live in a blueprint of their own, named by this hash. A hash of 0, or one
        // that names no blueprint, leaves the present sniper tuning in place.
        const u32 uSniperHash = xBp.GetBlueprintValueHash(uBP_SNIPER_SKILL_LEVEL, 0);
        if (const Kelto_Blueprint* pxSniper =
                uSniperHash ? Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE_AI, uSniperHash) : nullptr)
            ReadSniperTuning(*pxSniper);
        // Changes bit 0x10 alone: a mask of 3 becomes 0x13 with the flag on and goes back to 3
        // with it off, however often this runs.
        m_xPathFind.m_uLinkFlagMask = xBp.GetBlueprintValueBool(uBP_PATHFIND_FLAG, false)
                                          ? (m_xPathFind.m_uLinkFlagMask | 0x10u)
                                          : (m_xPathFind.m_uLinkFlagMask & ~0x10u);
    }
    ReadFriendlyFireTuning();
    m_uTuningStage = 2;
}

void Vesk_Project_Brain::ReadSniperTuning(const Kelto_Blueprint& xSniper)
{
    SniperTuning& rx = m_xSniper;
    static const u32 s_uNUM_INITIAL_MISSES = HashOf("Num Initial Misses");
    static const u32 s_uMISSES_TO_ADD = HashOf("SniperNumMissesToAdd");
    const u32 uInitialMisses = xSniper.GetBlueprintValueUInt(s_uNUM_INITIAL_MISSES, 3);
    // The difficulty blueprint adjusts the sniper's own numbers. Without one, nothing is added to
    // the misses and the hit chance is scaled by 1.
    const Kelto_Blueprint* pxDifficulty = Talmor_Settings::GetAIDifficultyBlueprint();
    const s32 iAdded = pxDifficulty ? pxDifficulty->GetBlueprintValueInt(s_uMISSES_TO_ADD, 0) : 0;
    const f32 fScale = pxDifficulty ? pxDifficulty->GetBlueprintValueFloat(uBP_SNIPER_HIT_CHANCE_SCALE, 1.0f) : 1.0f;
    // Added up in 64 bits so that a negative adjustment shows as negative: 3 and -5 give -2 here,
    // where unsigned 32-bit arithmetic would wrap to over four billion misses.
    const s64 iSum = static_cast<s64>(uInitialMisses) + iAdded;
    if (iSum < 0)
    {
        KELTO_ASSERT(false, "SniperNumMissesToAdd in Game Difficulty BP, when added to Sniper Num Initial Misses results "
                            "in value less than zero, please FIX");
        // A sum below zero is reported and the difficulty's adjustment is dropped, so in that
        // example the sniper keeps its 3 misses.
        rx.m_uInitialMisses = uInitialMisses;
    }
    else
    {
        rx.m_uInitialMisses = static_cast<u32>(iSum);
    }
    rx.m_fInitialMissDistance = BlueprintFloat(xSniper, uBP_INITIAL_MISS_DISTANCE, 30.0f);
    rx.m_fBlindObjectNearMissChance = BlueprintFloat(xSniper, uBP_BLIND_OBJECT_NEAR_MISS, 50.0f);
    rx.m_fBlindNearMissCooldown = BlueprintFloat(xSniper, uBP_BLIND_NEAR_MISS_COOLDOWN, 10.0f);
    rx.m_fNearMissRadius = BlueprintFloat(xSniper, uBP_NEAR_MISS_RADIUS, 2.0f);
    rx.m_fObjectNearMissChance = BlueprintFloat(xSniper, uBP_OBJECT_NEAR_MISS, 25.0f);
    rx.m_fNearMissCooldown = BlueprintFloat(xSniper, uBP_NEAR_MISS_COOLDOWN, 20.0f);
    rx.m_fSurfaceNearMissChance = BlueprintFloat(xSniper, uBP_SURFACE_NEAR_MISS, 50.0f);
    // The factor already includes the difficulty: 0.5 with a scale of 0.8 is stored as 0.4, so
    // users must not apply the scale again.
    rx.m_fHitChanceFactor = BlueprintFloat(xSniper, uBP_HIT_PROBABILITY, 0.5f) * fScale;
    rx.m_fHitCurveRange = BlueprintFloat(xSniper, uBP_HIT_CURVE_RANGE, 250.0f);
    rx.m_uHitChanceCurve = xSniper.GetBlueprintValueHash(uBP_HIT_CHANCE_CURVE, 0);
    rx.m_uShotCountMin = xSniper.GetBlueprintValueUInt(uBP_SNIPER_SHOTS_MIN, 3);
    rx.m_uShotCountMax = xSniper.GetBlueprintValueUInt(uBP_SNIPER_SHOTS_MAX, 5);
    rx.m_fTimeBetweenShots = BlueprintFloat(xSniper, uBP_TIME_BETWEEN_SHOTS, 4.0f);
    // Raised after reading, so a blueprint value of 1.5 is reported and becomes 2.0.
    if (rx.m_fTimeBetweenShots < 2.0f)
    {
        KELTO_ASSERT(false, "Time Delay between shots for snipers should not be below 2 seconds, or else anim problems "
                            "arise");
        rx.m_fTimeBetweenShots = 2.0f;
    }
    rx.m_fEngagementHold = BlueprintFloat(xSniper, uBP_ENGAGEMENT_HOLD, 6.0f);
    // Stored as a cosine, which turns comparisons round: a larger cosine means a smaller angle.
    // The default of 20 degrees becomes about 0.94, and the glint cone's 25 degrees about 0.91.
    rx.m_fElevationCosine =
        Kelto_Maths::Cos(BlueprintFloat(xSniper, uBP_ELEVATION_THRESHOLD, 20.0f) * Kelto_Maths::DegreesToRadians);
    rx.m_fGlintInterval = BlueprintFloat(xSniper, uBP_GLINT_INTERVAL, 15.0f);
    // The first wait is drawn between 30 and 100 percent of the interval, 4.5 to 15 for the
    // default of 15, so snipers tuned at the same moment do not all start in step. It needs the
    // interval read just above.
    rx.m_fGlintTimer = Kelto_Random::GetFloatInRange(0.3f * rx.m_fGlintInterval, rx.m_fGlintInterval);
    rx.m_fGlintConeCosine =
        Kelto_Maths::Cos(BlueprintFloat(xSniper, uBP_GLINT_CONE, 25.0f) * Kelto_Maths::DegreesToRadians);
}

void Vesk_Project_Brain::ReadFriendlyFireTuning()
{
    static const u32 s_uFRIENDLY_FIRE = HashOf("FriendlyFireTest");
    static const u32 s_uRANGE = HashOf("Range");
    const Kelto_Blueprint* pxBp = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE_AI, s_uFRIENDLY_FIRE);
    // The shared values stay as they were when the blueprint is missing; the report is the only
    // sign of it.
    if (!pxBp)
    {
        KELTO_ASSERT(false, "Missing FriendlyFireTest Blueprint under AI BP");
        return;
    }
    FriendlyFireTuning& rx = s_xFriendlyFire;
    rx.m_fRange = pxBp->GetBlueprintValueFloat(s_uRANGE, 16.0f);
    rx.m_fHorizontalCone = pxBp->GetBlueprintValueFloat(uBP_HORIZONTAL_CONE, 10.0f) * Kelto_Maths::DegreesToRadians;
    // Half the cone, because the angle is measured to either side of the middle: a cone of 10
    // degrees gives the sine of 5, about 0.087.
    rx.m_fHorizontalHalfSine = Kelto_Maths::Sin(rx.m_fHorizontalCone * 0.5f);
    rx.m_fVerticalCone = pxBp->GetBlueprintValueFloat(uBP_VERTICAL_CONE, 10.0f) * Kelto_Maths::DegreesToRadians;
    rx.m_fVerticalHalfSine = Kelto_Maths::Sin(rx.m_fVerticalCone * 0.5f);
}

// ---------------------------------------------------------------------------
// Squads

void Vesk_Project_Brain::AddToSquad()
{
    Talmor_ServerEntity_Actor* pxActor = GetServerActor();
    if (!pxActor)
        return;
    const u32 uSquadID = pxActor->GetSquadGuid();
    Talmor_ServerEntity_Squad* pxSquad = nullptr;
    // An actor that names no squad joins the default one of its allegiance, which is created when
    // the first such actor needs it.
    if (uSquadID == uNO_GUID)
    {
        pxSquad = Talmor_ServerEntity_Squad_Infantry::GetDefaultSquad(pxActor->GetAllegiance());
        if (!pxSquad)
            pxSquad = Talmor_ServerEntity_Squad_Infantry::CreateDefaultSquad(pxActor->GetAllegiance());
        if (!pxSquad)
        {
            KELTO_ASSERTF(false, "Vesk_Project_Brain::AddToSquad(): default squad for actor allegiance 0x%08X not found",
                          pxActor->GetAllegiance());
            // Remembered so that RemoveFromSquad does not report the same missing squad a second
            // time.
            m_bSquadNotFound = true;
            return;
        }
    }
    else
    {
        // A squad that was named but cannot be found is an error: the actor is not put into the
        // default squad instead.
        pxSquad = Talmor_ServerEntity_Squad::FindByGUID(uSquadID);
        if (!pxSquad)
        {
            KELTO_ASSERTF(false, "Vesk_Project_Brain::AddToSquad(): squad %u not found", uSquadID);
            m_bSquadNotFound = true;
            return;
        }
    }
    m_bSquadNotFound = false;
    const u32 uOwner = GetOwnerGUID();
    if (pxSquad->CanBeAddedToThisSquad(uOwner))
    {
        // An actor that was deactivated alive is still a member, so it must not be added a second
        // time when it comes back.
        if (!pxSquad->IsMember(uOwner))
            pxSquad->AddMember(uOwner);
        return;
    }
    KELTO_ASSERTF(false, "Vesk_Project_Brain::AddToSquad(): failed to add actor %u to squad %u", uOwner,
                  pxSquad->GetGuid());
}

Talmor_ServerEntity_Squad* Vesk_Project_Brain::GetSquad() const
{
    const Talmor_ServerEntity_Actor* pxActor = GetServerActor();
    if (!pxActor)
        return nullptr;
    // Looks in the same places as AddToSquad but does not create a default squad, so null is a
    // normal answer before anyone has joined one.
    if (pxActor->GetSquadGuid() == uNO_GUID)
        return Talmor_ServerEntity_Squad_Infantry::GetDefaultSquad(pxActor->GetAllegiance());
    return Talmor_ServerEntity_Squad::FindByGUID(pxActor->GetSquadGuid());
}

void Vesk_Project_Brain::RemoveFromSquad()
{
    Talmor_ServerEntity_Squad* pxSquad = GetSquad();
    if (!pxSquad)
    {
        // A missing squad is expected while all entities are being destroyed or when joining had
        // already failed; in other cases it is reported.
        KELTO_ASSERT(Kelto_Entity_System::IsDestroyingAllEntities() || m_bSquadNotFound,
                     "Vesk_Project_Brain :: RemoveToSquad - Could not remove actor to squad");
        return;
    }
    pxSquad->RemoveMember(GetOwnerGUID());
}

// ---------------------------------------------------------------------------
// Physics types

void Vesk_Project_Brain::PushPhysicsType(s32 iType)
{
    Vesk_Brain::PushPhysicsType(iType);
    // Kept for Refresh, which applies it again if the stack is not empty.
    m_iAppliedPhysicsType = iType;
}

bool Vesk_Project_Brain::PopPhysicsType()
{
    // Read before the framework pops, so this is the type being taken off and not the one below
    // it.
    m_iAppliedPhysicsType = GetTopPhysicsType();
    return Vesk_Brain::PopPhysicsType();
}

// ---------------------------------------------------------------------------
// Messages

bool Vesk_Project_Brain::HandleMessage(const Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    // The targeting priority is acted on here and then goes on to the knowledge system and the
    // framework. The alert state and the begin-idling message end here.
    switch (pxMessage->GetID())
    {
    case TALMOR_MSGID_SET_TARGETING_PRIORITY: HandleTargetingPriority(*pxMessage); break;
    case TALMOR_MSGID_SET_ALERT_STATE: HandleAlertStateMessage(*pxMessage); return true;
    case TALMOR_MSGID_ITEM_BEGIN_IDLING: return true;
    default: break;
    }
    // Both the knowledge system and the framework are offered the message, and either one handling
    // it is enough. The begin-using message stops in between: the knowledge system sees it, the
    // framework does not, and it counts as handled.
    bool bHandled = m_pxKnowledge && m_pxKnowledge->HandleMessage(pxMessage);
    if (pxMessage->GetID() == TALMOR_MSGID_ITEM_BEGIN_USING)
        return true;
    if (Vesk_Brain::HandleMessage(pxMessage))
        bHandled = true;
    return bHandled;
}

// Reads the kind at offset 0, the form at 4 and the target at 12. Kind 0 with form 1 and target
// 1234 forces entity 1234 as target, with that entity's class, provided it exists and has a
// position. Kind 1 clears the forced target.
void Vesk_Project_Brain::HandleTargetingPriority(const Kelto_Message& xMessage)
{
    u32 uKind = 0;
    u32 uForm = 0;
    u32 uTarget = uNO_GUID;
    // A short record is no request: level data can send any size.
    if (xMessage.GetDataSize() < uTARGETING_PRIORITY_SIZE || !xMessage.ReadU32(0, uKind) ||
        !xMessage.ReadU32(4, uForm) || !xMessage.ReadU32(12, uTarget))
    {
        static Kelto_ReportLimiter s_xShort;
        KELTO_LIMITED_ASSERTF(s_xShort, "Vesk_Project_Brain::HandleMessage - TALMOR_MSGID_SET_TARGETING_PRIORITY of %u bytes "
                                        "(needs %u), ignored",
                              xMessage.GetDataSize(), uTARGETING_PRIORITY_SIZE);
        return;
    }
    if (uKind == uTARGETING_KIND_CLEAR)
    {
        m_xForcedTarget = Kelto_Any_Object(uNO_GUID, 0);
        return;
    }
    // An unknown kind is reported and leaves the present forced target alone.
    if (uKind != uTARGETING_KIND_SPECIFIC)
    {
        static Kelto_ReportLimiter s_xUnknownKind;
        KELTO_LIMITED_ASSERTF(s_xUnknownKind, "%s",
                              "Vesk_Project_Brain::HandleMessage - TALMOR_MSGID_SET_TARGETING_PRIORITY, has a new type of "
                              "targeting priority been added?");
        return;
    }
    // Any form other than a GUID counts as no target, which then clears the forced target through
    // the branch for a missing entity.
    const u32 uGuid = uForm == uTARGET_FORM_GUID ? uTarget : uNO_GUID;
    Kelto_Entity_Server* pxEntity = uGuid == uNO_GUID ? nullptr : Kelto_Entity_System::FindServerEntity(uGuid, true);
    if (!pxEntity)
    {
        // A GUID whose entity does not exist at the moment is still stored, with class 0.
        m_xForcedTarget = Kelto_Any_Object(uGuid, 0);
        return;
    }
    // A squad is not taken as a forced target: naming one removes whatever was forced before.
    if (pxEntity->IsClassification(TALMOR_ENTITYCLASS_SQUAD_INFANTRY))
    {
        m_xForcedTarget = Kelto_Any_Object(uNO_GUID, 0);
        return;
    }
    Kelto_Any_Type xPosition;
    Kelto_Vector_3 xAt;
    // Only something with a readable position can be aimed at. Without one, the request is
    // reported below and the earlier forced target stays.
    if (pxEntity->GetProperty(uPROPERTY_POSITION, xPosition, Kelto_Any_Type()) && xPosition.GetValue(xAt))
    {
        m_xForcedTarget = Kelto_Any_Object(uGuid, pxEntity->GetClassification());
        return;
    }
    static Kelto_ReportLimiter s_xNoPosition;
    KELTO_LIMITED_ASSERTF(s_xNoPosition, "SetTargetingPriority: Specific Guid %u does not have Positional Data, cant target it!!",
                          uGuid);
}

void Vesk_Project_Brain::HandleAlertStateMessage(const Kelto_Message& xMessage)
{
    u32 uState = 0;
    if (xMessage.GetDataSize() < uALERT_STATE_SIZE || !xMessage.ReadU32(0, uState) || !xMessage.GetConstData())
    {
        static Kelto_ReportLimiter s_xShort;
        KELTO_LIMITED_ASSERTF(s_xShort, "Vesk_Project_Brain::HandleMessage - TALMOR_MSGID_SET_ALERT_STATE of %u bytes (needs %u), "
                                        "ignored",
                              xMessage.GetDataSize(), uALERT_STATE_SIZE);
        return;
    }
    // Byte 4 chooses whom SeedThreatKnowledge looks for: players when it is not zero, AI actors
    // when it is. The size test above covers the read.
    const bool bPlayersOnly = static_cast<const u8*>(xMessage.GetConstData())[4] != 0;
    const s32 iState = static_cast<s32>(uState);
    // Asking for the state the brain already has does not seed a threat again; it just clears the
    // initial alert below.
    if (iState != m_iAlertState)
    {
        // As a write of the "Alert State" variable would: that write sets the state through SetAlertState too.
        SetAlertState(iState);
        SeedThreatKnowledge(bPlayersOnly);
    }
    // SetAlertState may have raised this flag a moment ago. A state set by message is not an
    // initial alert, so it is lowered whatever happened above, even without a knowledge system.
    m_bInitiallyAlerted = false;
}

// ---------------------------------------------------------------------------
// Alert state

void Vesk_Project_Brain::SetAlertState(s32 iState)
{
    // Passive and suspicious count as calm. Passive to alert raises the initial-alert flag, alert
    // to aggressive leaves it alone, and any change to a calm state lowers it.
    const bool bWasCalm = m_iAlertState == ALERT_PASSIVE || m_iAlertState == ALERT_SUSPICIOUS;
    const bool bBecomesCalm = iState == ALERT_PASSIVE || iState == ALERT_SUSPICIOUS;
    if (bWasCalm && (iState == ALERT_ALERT || iState == ALERT_AGGRESSIVE))
    {
        // A soldier forced onto a turret goes straight to the alert state without the initial
        // phase.
        if (!m_bForcedTurretUse)
            m_bInitiallyAlerted = true;
    }
    else if (bBecomesCalm)
    {
        m_bInitiallyAlerted = false;
    }
    // Compares with the old state so that the line is spoken on a change to passive and not when
    // passive is set again. For this reason the new state is stored last.
    if (iState == ALERT_PASSIVE && m_iAlertState != ALERT_PASSIVE)
        if (Talmor_ServerEntity_Actor* pxActor = GetServerActor())
            pxActor->PlayDialogue(iDIALOGUE_BACK_TO_PASSIVE);
    m_iAlertState = iState;
}

void Vesk_Project_Brain::SeedThreatKnowledge(bool bPlayersOnly)
{
    if (!m_pxKnowledge)
        return;
    m_bInitiallyAlerted = false;
    // A passive brain needs no threat, so it gets none. The flag above has been lowered by then in
    // any case.
    if (m_iAlertState == ALERT_PASSIVE)
        return;
    const Talmor_ServerEntity_Actor* pxOwner = GetServerActor();
    if (!pxOwner)
        return;
    // The nearest live enemy, of the players or of the AI by the flag.
    const Talmor_ServerEntity_Actor* pxNearest = nullptr;
    // Starts above any squared distance in a level, so the first candidate is always taken.
    f32 fNearest = 1e30f;
    for (Kelto_HashedList_It<Talmor_ServerEntity_Actor> xIt(&Talmor_ServerEntity_Actor::GetList(), true); !xIt.IsFinished();
         xIt.Next())
    {
        const Talmor_ServerEntity_Actor* pxActor = xIt.GetCurrent();
        // Candidates are active, alive, of another allegiance and of the kind asked for. The owner
        // drops out through its own allegiance.
        if (!pxActor->IsActive() || pxActor->GetAllegiance() == pxOwner->GetAllegiance() || pxActor->IsDead() ||
            pxActor->IsPlayer() != bPlayersOnly)
            continue;
        // Squared distances sort the same way as real ones, so no square root is needed for each
        // actor.
        const f32 fSquared = (pxActor->GetPosition() - pxOwner->GetPosition()).MagnitudeSquared();
        if (fSquared < fNearest)
        {
            fNearest = fSquared;
            pxNearest = pxActor;
        }
    }
    if (!pxNearest)
        return;
    m_pxKnowledge->SeedThreatKnowledge(pxNearest->GetGuid(), m_iAlertState);
    // Runs the knowledge update at once with no time passed, so the new threat counts now and not
    // at the next scheduled turn.
    m_pxKnowledge->ScheduledUpdate(0.0f);
}

// ---------------------------------------------------------------------------
// Requests

bool Vesk_Project_Brain::CanOverridePriority(u32 uCurrent, u32 uNew)
{
    // Decides by fixed numbers before asking the framework. 1002 always gets through. A held 1000
    // gives way to everything except 0 and 1.
    if (uNew == 1002)
        return true;
    if (uCurrent == 1000)
        return uNew != 0 && uNew != 1;
    // 5, 6 and 1000 may replace 0, 1 and each other. From 5 to 6 and from 6 to 5 are both granted,
    // so between those two the latest request wins. Pairs not named here follow the framework's
    // rule.
    if ((uNew == 5 || uNew == 6 || uNew == 1000) &&
        (uCurrent == 0 || uCurrent == 1 || uCurrent == 5 || uCurrent == 6 || uCurrent == 1000))
        return true;
    return Vesk_Brain::CanOverridePriority(uCurrent, uNew);
}

// True means the caller must drop the vector. One NaN component would spread through every later
// normalise and rotation and stay in the stored direction.
bool Vesk_Project_Brain::IsBadVector(const Kelto_Vector_3& xDirection, const char* szReport, Kelto_ReportLimiter& rxLimiter)
{
    if (!std::isnan(xDirection.x) && !std::isnan(xDirection.y) && !std::isnan(xDirection.z))
        return false;
    // Trees compute directions from level data: a bad one can come every frame.
    KELTO_LIMITED_ASSERTF(rxLimiter, "%s", szReport);
    return true;
}

void Vesk_Project_Brain::SetLookDirection(const Kelto_Vector_3& xDirection, const Vesk_Brain_FacingRequest& xRequest)
{
    if (IsBadVector(xDirection, "Vesk_Project_Brain::SetFacingDirection - bad vector", BadVectorLimiter<1>()))
        return;
    // While the client plays a move, the direction is taken as it comes, without a priority test
    // and without being normalised.
    if (m_pxClientActor && m_pxClientActor->IsPlayingMove())
    {
        m_xDesiredFacing = xDirection;
        return;
    }
    if (IsNearlyZero(xDirection))
        return;
    // Asked after the vector has passed its tests, so a direction that is going to be ignored does
    // not compete for the facing priority.
    if (!GrantRequest(FacingPriority(), xRequest))
        return;
    m_xDesiredFacing = xDirection;
    m_xDesiredFacing.Normalise();
}

// The request is not used, so this sets the desired facing whatever priority holds it. A position
// at the owner's own place gives no direction and changes nothing.
void Vesk_Project_Brain::LookAt(const Kelto_Vector_3& xPosition, const Vesk_Brain_FacingRequest&)
{
    Kelto_Vector_3 xFrom;
    GetOwner()->GetPosition(xFrom, 0);
    Kelto_Vector_3 xDirection = xPosition - xFrom;
    if (IsBadVector(xDirection, "Vesk_Project_Brain::FaceTowardsPosition - bad vector", BadVectorLimiter<2>()) || IsNearlyZero(xDirection))
        return;
    xDirection.Normalise();
    m_xDesiredFacing = xDirection;
}

void Vesk_Project_Brain::FaceDirection(const Kelto_Vector_3& xDirection, const Vesk_Brain_FacingRequest& xRequest)
{
    if (IsBadVector(xDirection, "Vesk_Project_Brain::SetFacingDirectionUnnormalised - bad vector", BadVectorLimiter<3>()))
        return;
    if (!GrantRequest(FacingPriority(), xRequest))
        return;
    // Keeps the length as given, unlike SetLookDirection. An immediate request also sets the
    // current facing, so there is no turn in between.
    m_xDesiredFacing = xDirection;
    if (xRequest.IsImmediate())
        m_xCurrentFacing = xDirection;
}

// Governed by the look priority, which is separate from the facing priority used by
// SetLookDirection and FaceDirection.
void Vesk_Project_Brain::SetOrientation(const Kelto_Matrix_3x3& xOrientation, const Vesk_Brain_FacingRequest& xRequest)
{
    if (GrantRequest(LookPriority(), xRequest))
        GetOwner()->SetOrientation(xOrientation);
}

void Vesk_Project_Brain::GetVelocity(Kelto_Vector_3& rxVelocity)
{
    // Zeroed first, so the caller gets a defined value whatever the owner writes.
    rxVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    GetOwner()->GetVelocity(rxVelocity);
}

void Vesk_Project_Brain::GetOrientation(Kelto_Matrix_3x3& rxOrientation)
{
    // Built from the brain's current facing and not from the owner's body, so it need not match
    // what SetOrientation last gave the owner.
    Kelto_Matrix_3x3::FromDirection(rxOrientation, m_xCurrentFacing);
}

f32 Vesk_Project_Brain::GetSpeedScale()
{
    Kelto_Vector_3 xVelocity(0.0f, 0.0f, 0.0f);
    GetVelocity(xVelocity);
    if (xVelocity.MagnitudeSquared() == 0.0f)
        return 1.0f;
    // Comes to a third of the speed, held between 0.75 and 3: speed 6 gives 2, speed 1 gives 0.33
    // and is raised to 0.75, speed 12 gives 4 and is cut to 3. Standing still has its own answer,
    // 1.
    const f32 fScale = xVelocity.Magnitude() / 9.0f * 3.0f;
    return fScale < 0.75f ? 0.75f : (fScale > 3.0f ? 3.0f : fScale);
}

// Returns the requested facing, moved towards the body's forward axis by at most fMaxStep radians,
// as a unit vector. With the body at 0 degrees, a request at 30 and a step of 10, the result is at
// 20. A null pxLastForward means there is no earlier frame to compare with.
Kelto_Vector_3 Vesk_Project_Brain::TurnFacing(const Kelto_Vector_3& xDesired, const Kelto_Vector_3* pxLastForward,
                                              const Kelto_Vector_3& xForward, f32 fMaxStep)
{
    Kelto_Vector_3 xRequested = xDesired;
    if (pxLastForward)
    {
        // The request turns with the body.
        Kelto_Quat xWithBody;
        xWithBody.RotationFromAToB(*pxLastForward, xForward);
        xRequested = xWithBody.RotateVector(xRequested);
    }
    Kelto_Quat xToBody;
    xToBody.RotationFromAToB(xRequested, xForward);
    Kelto_Vector_3 xAxis(xToBody.x, xToBody.y, xToBody.z);
    const f32 fSine = xAxis.Magnitude();
    // No sine means the request already points along the body, and no step means nothing may move.
    // The tests are written with "not greater" so that a NaN also ends up here instead of in the
    // division below.
    if (!(fSine > 0.0f) || !(fMaxStep > 0.0f))
    {
        xRequested.Normalise();
        return xRequested;
    }
    // The turn is compared and clamped by its half angle's cosine: the angle itself, from the
    // cosine alone, would lose the small turns of a frame.
    f32 fStepSine = 0.0f;
    f32 fStepCosine = 1.0f;
    Kelto_Maths::SinCos(0.5f * fMaxStep, fStepSine, fStepCosine);
    Kelto_Quat xStep = xToBody;
    // A smaller cosine means a larger angle, so this is the case where the whole turn exceeds the
    // step. For 30 degrees against 10, the half angles give 0.966 and 0.996, and the turn is cut.
    if (xToBody.w < fStepCosine)
    {
        // Scaling the axis part to the sine of the half step keeps the axis and, together with the
        // matching cosine, leaves a unit quaternion.
        xAxis *= fStepSine / fSine;
        xStep = Kelto_Quat(xAxis.x, xAxis.y, xAxis.z, fStepCosine);
    }
    xRequested = xStep.RotateVector(xRequested);
    xRequested.Normalise();
    return xRequested;
}

void Vesk_Project_Brain::UpdateFacing(f32 fSeconds)
{
    // There are three cases. Without a client actor the facing jumps to the desired one; in turn
    // mode 1 it is worked out against the turning body; in any other mode it jumps as well.
    if (!m_pxClientActor)
    {
        m_xCurrentFacing = m_xDesiredFacing;
    }
    else if (m_pxClientActor->GetTurnMode() == 1)
    {
        const Kelto_Vector_3 xForward = m_pxClientActor->GetOrientation().GetColumn2();
        const Kelto_Vector_3 xRequested =
            TurnFacing(m_xDesiredFacing, m_bLastForwardValid ? &m_xLastOwnerForward : nullptr, xForward,
                       fSeconds * m_pxClientActor->GetBodyTurnRate());
        // Stored after TurnFacing has used the old value, so the next frame can tell how far the
        // body turned in between.
        m_xLastOwnerForward = xForward;
        m_bLastForwardValid = true;
        m_xCurrentFacing = xRequested;
        // Writes the result back as the desired facing, so the next frame goes on from there and
        // not from the original request.
        SetLookDirection(xRequested, Vesk_Brain_FacingRequest(0, 0));
        SetMovementDirectionFromFacing();
    }
    else
    {
        // Forgets the last forward axis on leaving turn mode 1. On return, the first frame would
        // otherwise apply all the turning done in the meantime at once.
        m_bLastForwardValid = false;
        m_xCurrentFacing = m_xDesiredFacing;
    }
    // A soldier that has just fired aims where its shots went, whichever way its body faces.
    if (m_fShotAimHoldLeft > 0.0f)
        m_fShotAimHoldLeft -= fSeconds;
    // Tested after the countdown, so a hold that runs out in this frame already lets the server
    // actor face the desired way. The client's aim below does not wait for the hold.
    if (m_fShotAimHoldLeft <= 0.0f)
        if (Talmor_ServerEntity_Actor* pxActor = GetServerActor())
            pxActor->SetFacingDirection(m_xDesiredFacing);
    if (m_pxClientActor)
        m_pxClientActor->SetAimDirection(Kelto_AVector3(m_xDesiredFacing), -1.0f);
}

void Vesk_Project_Brain::SetMovementDirection(const Kelto_Vector_3& xDirection)
{
    if (IsBadVector(xDirection, "Vesk_Project_Brain::SetMovementDirection - bad vector", BadVectorLimiter<4>()))
        return;
    Kelto_Vector_3 xUsed = xDirection;
    if (IsNearlyZero(xUsed))
    {
        static Kelto_ReportLimiter s_xZero;
        KELTO_LIMITED_ASSERTF(s_xZero, "%s",
                              "Vesk_Project_Brain::SetMovementDirection - movement direction should never be zero");
    }
    else if (Kelto_Maths::Abs(1.0f - xUsed.MagnitudeSquared()) > 0.00001f)
    {
        // Vectors within 0.00001 of unit squared length are left alone, so a direction that is
        // already normalised is stored exactly as given.
        xUsed.Normalise();
    }
    // Writes just the desired direction; it takes effect when CommitMovementDirection next runs in
    // an active frame.
    m_xDesiredMovementDirection = xUsed;
}

void Vesk_Project_Brain::ForceMovementDirection(const Kelto_Vector_3& xDirection)
{
    if (IsBadVector(xDirection, "Vesk_Project_Brain::ForceMovementDirection - bad vector", BadVectorLimiter<5>()))
        return;
    if (IsNearlyZero(xDirection))
    {
        static Kelto_ReportLimiter s_xZero;
        KELTO_LIMITED_ASSERTF(s_xZero, "%s",
                              "Vesk_Project_Brain::ForceMovementDirection - movement direction should never be zero");
    }
    Kelto_Matrix_3x3 xM;
    GetOwner()->GetOrientation(xM);
    // Takes the direction from the owner's axes into the world, flattens it there and brings it
    // back with dot products, which undo a rotation. For an owner pitched up 30 degrees, forward
    // (0, 0, 1) becomes (0, 0.5, 0.87) in the world, is levelled to (0, 0, 1) and returns as about
    // (0, -0.5, 0.87).
    Kelto_Vector_3 xV = xM[0] * xDirection.x + xM[1] * xDirection.y + xM[2] * xDirection.z;
    xV.y = 0.0f;
    xV.Normalise();
    const Kelto_Vector_3 xLocal(xM[0].Dot(xV), xM[1].Dot(xV), xM[2].Dot(xV));
    m_xCurrentMovementDirection = xLocal;
    // Desired is set along with current; otherwise the next commit would put the older desired
    // direction back.
    m_xDesiredMovementDirection = xLocal;
    if (Talmor_ServerEntity_Actor* pxActor = GetServerActor())
        pxActor->SetMovementDirection(m_xCurrentMovementDirection);
}

// Despite its name it uses only the direction: the length is normalised away and no speed is set.
void Vesk_Project_Brain::SetMovementVelocity(const Kelto_Vector_3& xDirection, const Vesk_Brain_FacingRequest& xRequest)
{
    if (IsBadVector(xDirection, "Vesk_Project_Brain::RequestMovementDirection - bad vector", BadVectorLimiter<6>()))
        return;
    // An immediate request skips the priority test but still leaves its own priority behind, so
    // later requests are measured against it.
    if (!xRequest.IsImmediate() && !CanOverridePriority(MovementPriority(), xRequest.m_uPriority))
        return;
    // Comes before the priority is written, so a zero vector that is ignored does not block other
    // requests.
    if (IsNearlyZero(xDirection))
        return;
    MovementPriority() = xRequest.m_uPriority;
    Kelto_Vector_3 xUnit = xDirection;
    xUnit.Normalise();
    if (xRequest.IsImmediate())
        ForceMovementDirection(xUnit);
    else
        SetMovementDirection(xUnit);
}

void Vesk_Project_Brain::SetMovementDirectionFromFacing()
{
    Kelto_Matrix_3x3 xOrientation;
    GetOwner()->GetOrientation(xOrientation);
    Kelto_Vector_3 xForward = xOrientation.GetColumn2();
    xForward.Normalise();
    // Taken from the owner's real orientation and not from the brain's facing. Both values are
    // written so that the commit later in the frame does not undo it.
    m_xCurrentMovementDirection = xForward;
    m_xDesiredMovementDirection = xForward;
    if (Talmor_ServerEntity_Actor* pxActor = GetServerActor())
        pxActor->SetMovementDirection(m_xCurrentMovementDirection);
    KELTO_ASSERT(!m_xCurrentMovementDirection.ApproximatelyEquals(Kelto_Maths::ZeroVector3),
                 "Vesk_Project_Brain::SetMovementDirectionFromFacing - movement direction should never be zero");
}

void Vesk_Project_Brain::CommitMovementDirection()
{
    // Runs after behaviours and facing in an active frame, so the last direction asked for is the
    // one the server actor gets. While the brain is paused, the desired value waits.
    m_xCurrentMovementDirection = m_xDesiredMovementDirection;
    if (Talmor_ServerEntity_Actor* pxActor = GetServerActor())
        pxActor->SetMovementDirection(m_xCurrentMovementDirection);
}

// Tells whether a point is too close to the side to be reached by a steady turn at the present
// speed. The path of such a turn is a circle on either side of the owner, and points inside either
// one are missed. Speed 6 with a turn rate of 2 gives a radius of 3. The turn rate divides, so it
// must not be zero.
bool Vesk_Project_Brain::IsInsideTurningCircle(const Kelto_Vector_3& xPosition)
{
    Kelto_Vector_3 xVelocity(0.0f, 0.0f, 0.0f);
    GetVelocity(xVelocity);
    const f32 fRadius = xVelocity.Magnitude() / m_fTurnRate;
    const Talmor_ServerEntity_Actor* pxActor = GetServerActor();
    // The axis points down in the world, or down along the actor's own up axis for kind 1, so that
    // the circles lie in the plane the actor moves in.
    const Kelto_Vector_3 xAxis = pxActor && pxActor->GetActorKind() == 1 ? pxActor->GetOrientation().GetColumn1() * -1.0f
                                                                       : Kelto_Vector_3(0.0f, -1.0f, 0.0f);
    Kelto_Vector_3 xOwner;
    GetOwner()->GetPosition(xOwner, 0);
    // The two cross products take their operands in opposite order, which puts the centres on
    // opposite sides, each one radius away.
    const Kelto_Vector_3 xLeft = xOwner + (m_xCurrentMovementDirection ^ xAxis) * fRadius;
    const Kelto_Vector_3 xRight = xOwner + (xAxis ^ m_xCurrentMovementDirection) * fRadius;
    const f32 fRadiusSquared = fRadius * fRadius;
    // The comparison is strict, so a standing owner, whose radius is 0, has no point inside.
    return (xPosition - xLeft).MagnitudeSquared() < fRadiusSquared ||
           (xPosition - xRight).MagnitudeSquared() < fRadiusSquared;
}

const Vesk_BehaviourParams* Vesk_Project_Brain::FindModifyTraversalParams(Vesk_Behaviour* pxBehaviour)
{
    // The search starts at the parent, so the behaviour's own parameters are not considered, and
    // the nearest matching ancestor wins. Null means none applies or no behaviour was given.
    for (Vesk_Behaviour* pxAncestor = pxBehaviour ? pxBehaviour->GetParent() : nullptr; pxAncestor;
         pxAncestor = pxAncestor->GetParent())
        if (pxAncestor->IsBaseOrDerivativeOf(uMODIFY_TRAVERSAL_TYPE))
            return pxAncestor->GetParams();
    return nullptr;
}

void Vesk_Project_Brain::RequestMoveTarget(const Kelto_Vector_3& xPosition)
{
    GetOwner()->MoveTo(xPosition, false);
    // Cleared after the move so that speed from the old place does not carry the owner on from the
    // new one.
    GetOwner()->SetLinearVelocity(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
}

// ---------------------------------------------------------------------------
// Rescue

void Vesk_Project_Brain::TestAndSetRescuePositionAsLeftOrRight()
{
    if (m_uRescueActorGuid == uNO_GUID)
    {
        KELTO_ASSERT(false, "Vesk_Project_Brain::TestAndSetRescuePositionAsLeftOrRight(): No actor to rescue has been setup");
        return;
    }
    Talmor_ServerEntity_Actor* pxRescued = Talmor_ServerEntity_Actor::FindByGUID(m_uRescueActorGuid);
    if (!pxRescued)
    {
        KELTO_ASSERT(false,
                     "Vesk_Project_Brain::TestSetRescuePositionAsLeftOrRight(): Actor to rescue cannot be found in Actors list");
        return;
    }
    Kelto_Vector_3 xOwner;
    GetOwner()->GetPosition(xOwner, 0);
    // A side that is not free keeps this distance, so it loses to a free one.
    f32 fLeft = fNO_DISTANCE;
    f32 fRight = fNO_DISTANCE;
    const u32 uFlags = pxRescued->GetFlagsA();
    if (uFlags & Talmor_ServerEntity_Actor::FLAGA_RESCUE_LEFT_FREE)
    {
        Kelto_Vector_3 xAt;
        pxRescued->GetFirstRescuePosition(xAt);
        fLeft = (xAt - xOwner).MagnitudeSquared();
    }
    if (uFlags & Talmor_ServerEntity_Actor::FLAGA_RESCUE_RIGHT_FREE)
    {
        Kelto_Vector_3 xAt;
        pxRescued->GetSecondRescuePosition(xAt);
        fRight = (xAt - xOwner).MagnitudeSquared();
    }
    // The distances are squared: left at 2 and right at 3 compare as 4 and 9, and left is chosen.
    // A tie goes to the right, and so does the case where neither side is free.
    m_bRescueFromLeft = fLeft < fRight;
}

Kelto_Vector_3 Vesk_Project_Brain::GetRescuePosition()
{
    Kelto_Vector_3 xAt(0.0f, 0.0f, 0.0f);
    // Trees ask all the time, mostly while nobody is being rescued.
    if (m_uRescueActorGuid == KELTO_GUID_UNREGISTERED)
        return xAt;
    if (Talmor_ServerEntity_Actor* pxRescued = Talmor_ServerEntity_Actor::FindByGUID(m_uRescueActorGuid))
    {
        // The side comes from TestAndSetRescuePositionAsLeftOrRight, which therefore has to run
        // before this answer means anything. An ally that no longer exists gives the origin, the
        // same as no rescue.
        if (m_bRescueFromLeft)
            pxRescued->GetFirstRescuePosition(xAt);
        else
            pxRescued->GetSecondRescuePosition(xAt);
    }
    return xAt;
}

Kelto_Vector_3 Vesk_Project_Brain::GetRescueApproachPosition()
{
    Kelto_Vector_3 xAt(0.0f, 0.0f, 0.0f);
    // Trees ask all the time, mostly while nobody is being rescued.
    if (m_uRescueActorGuid == KELTO_GUID_UNREGISTERED)
        return xAt;
    if (Talmor_ServerEntity_Actor* pxRescued = Talmor_ServerEntity_Actor::FindByGUID(m_uRescueActorGuid))
    {
        // Uses the same side flag as GetRescuePosition, so the approach and the final place belong
        // together.
        if (m_bRescueFromLeft)
            pxRescued->GetFirstRescueApproach(xAt);
        else
            pxRescued->GetSecondRescueApproach(xAt);
    }
    return xAt;
}

void Vesk_Project_Brain::DecideResuscitateOnTheSpot()
{
    const Talmor_ServerEntity_Actor* pxActor = GetServerActor();
    const f32 fChance = pxActor ? pxActor->GetBrainChance() : 0.0f;
    // The chance is a percentage: 30 comes out true for about three draws in ten. Without a server
    // actor it is 0, which no draw from 0 upwards can be below.
    m_bResuscitateOnTheSpot = fChance > Kelto_Random::GetFloatInRange(0.0f, 100.0f);
}

// Tells the ally's server and client actors that the rescue is over; either may be missing without
// stopping the other. The stored GUID stays, so clearing it is up to the caller.
void Vesk_Project_Brain::ReleaseRescue()
{
    if (m_uRescueActorGuid == uNO_GUID)
        return;
    if (Talmor_ServerEntity_Actor* pxRescued = Talmor_ServerEntity_Actor::FindByGUID(m_uRescueActorGuid))
        pxRescued->AbortResuscitation();
    if (Talmor_ClientEntity_Actor* pxClient = Talmor_ClientEntity_Actor::FindByGUID(m_uRescueActorGuid))
    {
        pxClient->SetRescuerGuid(uNO_GUID);
        pxClient->SetRescueState(Talmor_ClientEntity_Actor::iRESCUE_STATE_RELEASED);
    }
}

// ---------------------------------------------------------------------------
// Turrets

void Vesk_Project_Brain::RequestTurret(u32 uTurretGuid, bool bForced)
{
    // Also the way to cancel: callers pass the unregistered GUID and false. Acceptance and waiting
    // are reset each time, so neither carries over from an earlier turret to the new one.
    m_uRequestedTurretGuid = uTurretGuid;
    m_bForcedTurretUse = bForced;
    m_bTurretRequestAccepted = false;
    m_bTurretRequestPending = false;
}

void Vesk_Project_Brain::RequestTurretDismount()
{
    if (m_uRequestedTurretGuid == uNO_GUID)
        return;
    const Talmor_ServerEntity_Actor* pxActor = GetServerActor();
    // Being mounted is read from the actor and not from the turret, so a soldier in its seat is
    // recognised even if the turret cannot be found.
    const bool bInIt = pxActor && pxActor->GetMountedTurretGuid() == m_uRequestedTurretGuid;
    const Talmor_ServerEntity_Turret* pxTurret = Talmor_ServerEntity_Turret::FindByGUID(m_uRequestedTurretGuid);
    const u32 uOccupier = pxTurret ? pxTurret->GetOccupierGuid() : uNO_GUID;
    // With the soldier not in the turret, a turret that is gone or held by someone else leaves
    // nothing to get off, so the request is dropped. A free turret, or one held by this soldier,
    // goes on to the acceptance below.
    if (!bInIt && (!pxTurret || (uOccupier != uNO_GUID && uOccupier != GetOwnerGUID())))
    {
        RequestTurret(uNO_GUID, false);
        return;
    }
    m_bTurretRequestAccepted = true;
}

void Vesk_Project_Brain::UpdateTurretRequest()
{
    if (m_uRequestedTurretGuid == uNO_GUID)
    {
        m_bUseTurretBehaviour = false;
        return;
    }
    const Talmor_ServerEntity_Turret* pxTurret = Talmor_ServerEntity_Turret::FindByGUID(m_uRequestedTurretGuid);
    // The turret can be destroyed while the request stands; the request then ends here, and the
    // behaviour flag is lowered in the same frame.
    if (!pxTurret)
    {
        RequestTurret(uNO_GUID, false);
        m_bUseTurretBehaviour = false;
        return;
    }
    const u32 uOwner = GetOwnerGUID();
    const Talmor_ServerEntity_Actor* pxActor = GetServerActor();
    const bool bInIt = pxActor && pxActor->GetMountedTurretGuid() == m_uRequestedTurretGuid;
    const u32 uOccupier = pxTurret->GetOccupierGuid();
    // Somebody else got there first. The request is given up unless this soldier's own record says
    // it is mounted in that turret.
    if (!bInIt && uOccupier != uNO_GUID && uOccupier != uOwner)
    {
        RequestTurret(uNO_GUID, false);
        m_bUseTurretBehaviour = false;
        return;
    }
    // Another occupier gets this far only when the soldier counts as mounted, so that is the one
    // case where the accepted and pending flags decide. With a free turret or the soldier's own,
    // the result is true without them.
    m_bUseTurretBehaviour =
        uOccupier == uNO_GUID || uOccupier == uOwner || m_bTurretRequestAccepted || m_bTurretRequestPending;
}
