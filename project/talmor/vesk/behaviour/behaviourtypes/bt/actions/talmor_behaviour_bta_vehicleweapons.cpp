/*
 * Aims and fires vehicle guns frame by frame: skin markers become gun and base axes, a target
 * point is chosen, its direction goes to the vehicle, and a shot is requested when the gun's axis
 * lies close to the line to the target. The base class keeps the geometry, the alignment test and
 * the machine gun's delay; the turret class adds the frame's flow and leaves firing and the
 * vehicle's setters to the car and tank classes. UpdateGeometry has to run before target choice
 * and alignment, which read the vehicle pointer and axes it stores.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_vehicleweapons.h"

#include <cmath>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/entity/locations/shootat/talmor_serverentity_shootat.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/armouredcar/talmor_servervehicle_armouredcar.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/tank/talmor_servervehicle_tank.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_vehicleweapons.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/talmor/vesk/core/braintypes/talmor_brain_vehicle.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system_vehicle.h"
#include "project/talmor/vesk/knowledge/talmor_vehicleperception_world.h"
#include "project/talmor/vesk/knowledge/vesk_knowledge.h"

TALMOR_BT_REGISTER_VEHICLE_BEHAVIOUR(TALMOR_BT_TYPE_BTA_CAR_TURRET, Talmor_Behaviour_BTA_CarTurret)
TALMOR_BT_REGISTER_VEHICLE_BEHAVIOUR(TALMOR_BT_TYPE_BTA_TANK_TURRET, Talmor_Behaviour_BTA_TankTurret)
TALMOR_BT_REGISTER_VEHICLE_BEHAVIOUR(TALMOR_BT_TYPE_BTA_TANK_MACHINE_GUN, Talmor_Behaviour_BTA_TankMachineGun)

namespace
{
const u32 uVW_NO_GUID = Vesk_Knowledge::uNO_GUID;

bool VwMarker(Talmor_ServerEntity_Vehicle& rxVehicle, u32 uHash, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation)
{
    return Talmor_VehiclePerception_World::Get().GetMarkerTransform(rxVehicle, uHash, rxPosition, rxOrientation);
}

Kelto_Vector_3 VwUnit(const Kelto_Vector_3& v)
{
    // Works on a copy, so stored axes passed in keep their length.
    Kelto_Vector_3 x = v;
    x.Normalise();
    return x;
}

// Where a turret aims at a vehicle: its turret base marker, else 1.5 up its up axis.
Kelto_Vector_3 VwVehicleAimPoint(Talmor_ServerEntity_Vehicle& rxVehicle)
{
    Kelto_Vector_3 xPoint = rxVehicle.GetPosition();
    Kelto_Matrix_3x3 xOrientation = rxVehicle.GetOrientation();
    if (VwMarker(rxVehicle, Talmor_Behaviour_BTA_VehicleGunBase::uTURRET_BASE_MARKER, xPoint, xOrientation))
        return xPoint;
    // Above the hull: the model's -y is up, as the skins' markers have it.
    return rxVehicle.GetPosition() -
           rxVehicle.GetOrientation().GetColumn1() * Talmor_Behaviour_BTA_VehicleGunBase::fVEHICLE_TARGET_LIFT;
}
} // namespace

// ---------------------------------------------------------------------------
// The shared gunner

Talmor_Behaviour_BTA_VehicleGunBase::Talmor_Behaviour_BTA_VehicleGunBase(u32 uType, Talmor_Brain_Vehicle* pxBrain,
                                                                         u32 uGunMarker, u32 uBaseMarker)
    : Vesk_Behaviour_BTA_Base(uType, pxBrain),
      m_pxVehicle(nullptr),
      m_uGunMarker(uGunMarker),
      m_uBaseMarker(uBaseMarker),
      m_xGunPosition(0.0f, 0.0f, 0.0f),
      m_xGunForward(0.0f, 0.0f, 0.0f),
      m_xGunUp(0.0f, 0.0f, 0.0f),
      m_xGunSide(0.0f, 0.0f, 0.0f),
      m_xBasePosition(0.0f, 0.0f, 0.0f),
      m_xBaseForward(0.0f, 0.0f, 0.0f),
      m_xBaseSide(0.0f, 0.0f, 0.0f),
      m_xTarget(0.0f, 0.0f, 0.0f),
      m_bNewBurstDelayNeeded(false),
      m_fBurstDelay(0.0f)
{
}

Talmor_Brain_Vehicle* Talmor_Behaviour_BTA_VehicleGunBase::GetVehicleBrain() const
{
    // The cast is unchecked. It relies on the constructors, which accept only a
    // Talmor_Brain_Vehicle.
    return static_cast<Talmor_Brain_Vehicle*>(GetBrain());
}

Talmor_Knowledge_System_Vehicle* Talmor_Behaviour_BTA_VehicleGunBase::GetVehicleKnowledge() const
{
    return GetVehicleBrain()->GetVehicleKnowledgeSystem();
}

Kelto_Vector_3 Talmor_Behaviour_BTA_VehicleGunBase::Horizontal(const Kelto_Vector_3& v)
{
    // Dropping y before normalising leaves heading alone: (3, 5, 4) becomes (0.6, 0, 0.8).
    return VwUnit(Kelto_Vector_3(v.x, 0.0f, v.z));
}

bool Talmor_Behaviour_BTA_VehicleGunBase::Within(const Kelto_Vector_3& a, const Kelto_Vector_3& b, f32 fTolerance)
{
    // The tolerance is compared with a squared distance. For unit vectors that is 2 - 2cos(angle),
    // so fGUN_TOLERANCE 0.02 means cos above 0.99, about 8.1 degrees, and fYAW_TOLERANCE 0.002
    // means cos above 0.999, about 2.6 degrees.
    return (a - b).MagnitudeSquared() < fTolerance;
}

bool Talmor_Behaviour_BTA_VehicleGunBase::UpdateGeometry()
{
    // The pointer is fetched anew on each call rather than kept between frames. Without a vehicle
    // it becomes null and the axes stay as they were, so callers test m_pxVehicle before using the
    // vehicle.
    m_pxVehicle = GetVehicleBrain()->GetOwnerVehicle();
    if (!m_pxVehicle)
        return false;
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 xOrientation;
    // A model without the markers (a vehicle with no skin) turns and fires from above its hull,
    // where its guns' shots then leave, along the hull: not from the level's origin.
    const Kelto_Matrix_3x3 xHull = m_pxVehicle->GetOrientation();
    // Column 1 points down through the hull, hence the subtraction: a hull at (10, 2, 5) with
    // column 1 at (0, -1, 0) gives (10, 3.5, 5).
    const Kelto_Vector_3 xAboveHull = m_pxVehicle->GetPosition() - xHull.GetColumn1() * fVEHICLE_TARGET_LIFT;
    // Gun and base are looked up separately and fall back separately, so a skin with only one of
    // the markers mixes that marker with the hull's axes. The gun's values are copied out before
    // the same locals serve the base lookup.
    if (VwMarker(*m_pxVehicle, m_uGunMarker, xPosition, xOrientation))
    {
        m_xGunPosition = xPosition;
        m_xGunForward = xOrientation.GetColumn2();
        m_xGunUp = xOrientation.GetColumn1();
        m_xGunSide = xOrientation.GetColumn0();
    }
    else
    {
        m_xGunPosition = xAboveHull;
        m_xGunForward = xHull.GetColumn2();
        m_xGunUp = xHull.GetColumn1();
        m_xGunSide = xHull.GetColumn0();
    }
    if (!VwMarker(*m_pxVehicle, m_uBaseMarker, xPosition, xOrientation))
    {
        m_xBasePosition = xAboveHull;
        m_xBaseForward = xHull.GetColumn2();
        m_xBaseSide = xHull.GetColumn0();
    }
    else
    {
        m_xBasePosition = xPosition;
        m_xBaseForward = xOrientation.GetColumn2();
        m_xBaseSide = xOrientation.GetColumn0();
    }
    return true;
}

bool Talmor_Behaviour_BTA_VehicleGunBase::FindUsableShootAtNode(u32 uGuid, Kelto_Vector_3& rxPosition) const
{
    if (uGuid == uVW_NO_GUID)
        return false;
    const Talmor_ServerEntity_ShootAt* pxNode = Talmor_ServerEntity_ShootAt::FindByGUID(uGuid);
    // A node that redirects to the player or to another target is refused, as is a GUID that finds
    // no node. rxPosition is written only on success.
    if (!pxNode || pxNode->GetShootAtPlayer() || pxNode->GetShootAtTarget())
        return false;
    rxPosition = pxNode->GetPosition();
    return true;
}

bool Talmor_Behaviour_BTA_VehicleGunBase::IsGunAligned() const
{
    const Kelto_Vector_3 xForward = VwUnit(m_xGunForward);
    // This line runs from the gun's position, whereas the aim direction sent to the vehicle runs
    // from the base. The test is on the full direction, elevation included.
    if (Within(xForward, VwUnit(m_xTarget - m_xGunPosition), fGUN_TOLERANCE))
        return true;
    Kelto_Vector_3 xNode;
    // A usable node is the sole target. Without this return, a gun off the node could still pass
    // as aligned by happening to point at the secondary target's actor.
    if (FindUsableShootAtNode(GetVehicleBrain()->GetTurretShootAtGUID(), xNode))
        return false;
    const Vesk_Knowledge* pxSecondary = GetVehicleBrain()->GetSecondaryTargetKnowledge();
    if (!pxSecondary || pxSecondary->m_eState != Vesk_Knowledge::STATE_CURRENT)
        return false;
    const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(pxSecondary->m_uGUID);
    if (!pxActor)
        return false;
    // The actor's aim point is its eye marker, above the chest the knowledge holds.
    Kelto_Vector_3 xAimPoint;
    pxActor->GetEyesPoint(xAimPoint, false);
    return Within(VwUnit(xAimPoint - m_xGunPosition), xForward, fGUN_TOLERANCE);
}

void Talmor_Behaviour_BTA_VehicleGunBase::FireMachineGunWithDelay()
{
    if (!m_pxVehicle)
        return;
    // Each call with the gun not ready arms a new delay, so the pause is drawn once, on the first
    // call that finds the gun ready again.
    if (!IsGunReady(GUN_MACHINE))
    {
        m_bNewBurstDelayNeeded = true;
        return;
    }
    if (m_bNewBurstDelayNeeded)
    {
        const Talmor_Brain_Vehicle* pxBrain = GetVehicleBrain();
        m_fBurstDelay = DrawBurstDelay(pxBrain->GetBurstMinPause(), pxBrain->GetBurstMaxPause());
        m_bNewBurstDelayNeeded = false;
    }
    // The countdown advances only when this method is called. A delay of 0.5 with frames of 0.2
    // goes 0.3, 0.1, -0.1 and fires on the third call. It is not reset after a shot, so later
    // calls keep firing until the gun stops being ready. At the start the delay is 0 and nothing
    // is drawn, so the first ready call fires.
    m_fBurstDelay -= GetFrameTime();
    if (m_fBurstDelay <= 0.0f)
        FireGun(GUN_MACHINE);
}

namespace
{
Talmor_Inventory_Item* VwGunItem(Talmor_ServerEntity_Vehicle* pxVehicle, u32 eGun)
{
    // The vehicle's real type decides where the item comes from. A null vehicle fails both casts
    // and gives null, as does a vehicle that is neither tank nor armoured car; a value of eGun
    // other than GUN_MAIN selects the machine gun.
    if (const Talmor_ServerVehicle_Tank* pxTank = dynamic_cast<const Talmor_ServerVehicle_Tank*>(pxVehicle))
        return eGun == Talmor_Behaviour_BTA_VehicleGunBase::GUN_MAIN ? pxTank->GetMainGun() : pxTank->GetMachineGun();
    if (const Talmor_ServerVehicle_ArmouredCar* pxCar = dynamic_cast<const Talmor_ServerVehicle_ArmouredCar*>(pxVehicle))
        return eGun == Talmor_Behaviour_BTA_VehicleGunBase::GUN_MAIN ? pxCar->GetVehicleGun() : pxCar->GetWeapon();
    return nullptr;
}
} // namespace

bool Talmor_Behaviour_BTA_VehicleGunBase::IsGunReady(u32 eGun)
{
    const Talmor_Inventory_Item* pxItem = VwGunItem(m_pxVehicle, eGun);
    return pxItem && pxItem->IsReadyToUse();
}

void Talmor_Behaviour_BTA_VehicleGunBase::FireGun(u32 eGun)
{
    // Readiness is not tested here; the callers ask IsGunReady first.
    if (Talmor_Inventory_Item* pxItem = VwGunItem(m_pxVehicle, eGun))
        pxItem->RequestBeginUsage(uUSAGE_FIRE, 0);
}

f32 Talmor_Behaviour_BTA_VehicleGunBase::DrawBurstDelay(f32 fMin, f32 fMax) { return Kelto_Random::GetFloatInRange(fMin, fMax); }

f32 Talmor_Behaviour_BTA_VehicleGunBase::GetFrameTime() { return Kelto_Timers::GetGameFrameTime(); }

void Talmor_Behaviour_BTA_VehicleGunBase::FireVehicleEvent(u16 usEventID)
{
    if (m_pxVehicle)
        m_pxVehicle->FireEvent(usEventID);
}

// ---------------------------------------------------------------------------
// The turrets

Talmor_Behaviour_BTA_VehicleTurret::Talmor_Behaviour_BTA_VehicleTurret(u32 uType, Talmor_Brain_Vehicle* pxBrain,
                                                                       const char* szClass, const char* szDebug)
    : Talmor_Behaviour_BTA_VehicleGunBase(uType, pxBrain, uGUN_MARKER, uTURRET_BASE_MARKER),
      m_szClass(szClass),
      m_szDebug(szDebug),
      m_fTurnAmount(0.0f),
      m_bFireOnCommandOnly(false),
      m_bAiming(false),
      m_bTargetEventSent(false)
{
}

bool Talmor_Behaviour_BTA_VehicleTurret::IsBaseOrDerivativeOf(u32 uType) const
{
    // Uses GetType() instead of a class constant because this one implementation serves both the
    // car's type, 1033, and the tank's, 1022.
    return uType == GetType() || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_Behaviour_BTA_VehicleTurret::Activate()
{
    const bool bStarted = Vesk_Behaviour_BTA_Base::Activate();
    m_pxVehicle = GetVehicleBrain()->GetOwnerVehicle();
    const Vesk_BehaviourParams* pxParams = GetParams();
    // The type check guards the static_cast. With no params, or params of another type, the flag
    // keeps the value it already had, such as the one read from the chunk stream.
    if (pxParams && pxParams->IsBaseOrDerivativeOf(GetType()))
        m_bFireOnCommandOnly = static_cast<const Talmor_BehaviourParams_BTA_VehicleTurret*>(pxParams)->m_bFireOnCommandOnly;
    // Clearing both flags lets a reactivated turret announce its target again.
    m_bAiming = false;
    m_bTargetEventSent = false;
    // The vehicle reads a direction: the turret starts along its base, as when idle.
    Kelto_Vector_3 xBase(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 xOrientation;
    if (m_pxVehicle && VwMarker(*m_pxVehicle, m_uBaseMarker, xBase, xOrientation))
        SetAimVector(xOrientation.GetColumn2());
    return bStarted;
}

bool Talmor_Behaviour_BTA_VehicleTurret::ChooseTarget()
{
    Talmor_Brain_Vehicle* pxBrain = GetVehicleBrain();
    Kelto_Vector_3 xNode;
    // A shoot-at node outranks the secondary target, and it needs no knowledge entry at all.
    if (FindUsableShootAtNode(pxBrain->GetTurretShootAtGUID(), xNode))
    {
        m_xTarget = xNode;
        if (m_pxVehicle)
            SetAimVector(m_xTarget - m_xBasePosition);
        return true;
    }
    const Vesk_Knowledge* pxSecondary = pxBrain->GetSecondaryTargetKnowledge();
    if (!pxSecondary || pxSecondary->m_eState != Vesk_Knowledge::STATE_CURRENT)
        return false;
    Kelto_ServerEntity_PhysicalObject* pxObject = Kelto_ServerEntity_PhysicalObject::FindByGUID(pxSecondary->m_uGUID);
    // If the GUID no longer finds an object, m_xTarget is left alone and the turret goes on aiming
    // at the last point. An actor is aimed at where the knowledge places it, a tank at its turret
    // base, and other objects at their own position.
    if (pxObject)
    {
        if (dynamic_cast<Talmor_ServerEntity_Actor*>(pxObject))
            m_xTarget = pxSecondary->m_xPosition;
        else if (Talmor_ServerEntity_Vehicle* pxTank = dynamic_cast<Talmor_ServerEntity_Vehicle*>(pxObject);
                 pxTank && pxTank->GetClassification() == TALMOR_ENTITYCLASS_TANK)
            m_xTarget = VwVehicleAimPoint(*pxTank);
        else
            m_xTarget = pxObject->GetPosition();
    }
    if (!m_pxVehicle)
        return false;
    // The vector is passed on unnormalised, with the length of the distance from base to target.
    SetAimVector(m_xTarget - m_xBasePosition);
    return true;
}

void Talmor_Behaviour_BTA_VehicleTurret::Turn()
{
    const Kelto_Vector_3 xToTarget = m_xTarget - m_xBasePosition;
    f32 fDot = Horizontal(m_xBaseForward).Dot(Horizontal(xToTarget));
    // Rounding can push the dot product of two unit vectors just past 1 or -1, where acos returns
    // NaN, so it is clamped first.
    fDot = fDot > 1.0f ? 1.0f : (fDot < -1.0f ? -1.0f : fDot);
    // The angle is scaled to a fraction of a half turn: a target straight ahead gives 0, one at
    // right angles acos(0) / pi = 0.5, and one directly behind 1.
    m_fTurnAmount = std::acos(fDot) / 3.14159265358979f;
    // The side is the sign of the target's offset along the base's side axis. A negative offset
    // passes true, which the vehicle takes as left; an offset of exactly 0 passes false.
    if (m_pxVehicle)
        SetTurn(m_fTurnAmount, m_xBaseSide.Dot(xToTarget) < 0.0f);
}

void Talmor_Behaviour_BTA_VehicleTurret::Idle()
{
    m_fTurnAmount = 0.0f;
    if (!m_pxVehicle)
        return;
    SetTurn(0.0f, true);
    SetAimVector(m_xBaseForward);
}

bool Talmor_Behaviour_BTA_VehicleTurret::IsYawAligned() const
{
    // Only heading is compared, measured from the base, so a gun at the wrong elevation can pass.
    // PerFrameUpdate pairs this with IsGunAligned, which covers elevation.
    return Within(Horizontal(m_xGunForward), Horizontal(m_xTarget - m_xBasePosition), fYAW_TOLERANCE);
}

bool Talmor_Behaviour_BTA_VehicleTurret::HandleMessage(const Kelto_Message* pxMessage)
{
    if (pxMessage && pxMessage->GetID() == TALMOR_MSGID_FIRE_TANK_GUN)
    {
        // A commanded shot skips the alignment tests, though Fire still checks that the guns are
        // ready. The message is consumed here and does not reach the base class.
        Fire();
        return true;
    }
    return Vesk_Behaviour_BTA_Base::HandleMessage(pxMessage);
}

void Talmor_Behaviour_BTA_VehicleTurret::PerFrameUpdate(f32)
{
    Talmor_Knowledge_System_Vehicle* pxKnowledge = GetVehicleKnowledge();
    // The knowledge's new-target mark rearms the event only after one has been sent. A target
    // arriving earlier is covered by the event still to come, which clears the mark as it is sent,
    // so one target does not raise two events.
    if (m_bTargetEventSent && pxKnowledge && pxKnowledge->HasNewSecondaryTarget())
    {
        m_bTargetEventSent = false;
        pxKnowledge->ClearNewSecondaryTarget();
    }
    UpdateGeometry();
    const Vesk_Knowledge* pxSecondary = GetVehicleBrain()->GetSecondaryTargetKnowledge();
    if (m_bFireOnCommandOnly)
    {
        // In this mode the turret follows its target but requests no shot from here; firing is
        // left to HandleMessage.
        m_bAiming = ChooseTarget();
        if (m_bAiming)
            Turn();
        else
            Idle();
    }
    else if (pxSecondary && pxSecondary->m_uGUID != uVW_NO_GUID)
    {
        // This branch needs a secondary target GUID even when a node supplies the aim point. If no
        // target can be chosen, neither Turn nor Idle runs and the vehicle keeps its last turn and
        // aim values.
        m_bAiming = ChooseTarget();
        if (m_bAiming)
        {
            Turn();
            if (IsYawAligned() && IsGunAligned())
                Fire();
        }
    }
    else
        Idle();
    if (m_pxVehicle)
        SetGunDirection(m_xGunForward);
    // The event waits for both alignment tests, so it marks the gun settling on the target and not
    // the moment the target was picked. It also fires in command-only mode.
    if (m_bAiming && !m_bTargetEventSent && m_pxVehicle && IsYawAligned() && IsGunAligned())
    {
        FireVehicleEvent(usTARGET_ACQUIRED_EVENT);
        m_bTargetEventSent = true;
        if (pxKnowledge)
            pxKnowledge->ClearNewSecondaryTarget();
    }
}

bool Talmor_Behaviour_BTA_VehicleTurret::GetDebugText(Kelto_String& rsText)
{
    // The gun and base axes are drawn by the debug renderer, which the server has none of.
    rsText = m_szDebug;
    return true;
}

bool Talmor_Behaviour_BTA_VehicleTurret::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    if (!Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, m_szClass) || !Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    if (xReader.GetVersion() == 2)
    {
        bool bDropped = false;
        // Version 2 stored a second flag after this one. It is read and discarded so that the
        // stream position stays right for whatever follows. A version other than 2 or 3 that
        // passes the check reads no flag and leaves the member as it is.
        xStream >> m_bFireOnCommandOnly >> bDropped;
    }
    else if (xReader.GetVersion() == 3)
        xStream >> m_bFireOnCommandOnly;
    return true;
}

void Talmor_Behaviour_BTA_VehicleTurret::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The order of version, base data and flag has to match the version 3 path of
    // ReadFromChunkStream.
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
    xStream << m_bFireOnCommandOnly;
}

Talmor_Behaviour_BTA_CarTurret::Talmor_Behaviour_BTA_CarTurret(Talmor_Brain_Vehicle* pxBrain)
    : Talmor_Behaviour_BTA_VehicleTurret(uTYPE, pxBrain, "Talmor_Behaviour_BTA_CarTurret", "A: Car Turret")
{
}

void Talmor_Behaviour_BTA_CarTurret::Fire()
{
    if (!m_pxVehicle)
        return;
    if (IsGunReady(GUN_MAIN))
        FireGun(GUN_MAIN);
    // Called whether or not the main gun was ready, so the machine gun's delay keeps running down
    // while the main gun is not. The main gun itself has no drawn delay.
    FireMachineGunWithDelay();
}

void Talmor_Behaviour_BTA_CarTurret::SetAimVector(const Kelto_Vector_3& xAim)
{
    // If the vehicle is null or not an armoured car, the cast gives null and the value is dropped.
    if (Talmor_ServerVehicle_ArmouredCar* pxCar = dynamic_cast<Talmor_ServerVehicle_ArmouredCar*>(m_pxVehicle))
        pxCar->SetTurretAimDirection(xAim);
}

void Talmor_Behaviour_BTA_CarTurret::SetGunDirection(const Kelto_Vector_3& xDirection)
{
    if (Talmor_ServerVehicle_ArmouredCar* pxCar = dynamic_cast<Talmor_ServerVehicle_ArmouredCar*>(m_pxVehicle))
        pxCar->SetGunDirection(xDirection);
}

void Talmor_Behaviour_BTA_CarTurret::SetTurn(f32 fAmount, bool bSide)
{
    if (Talmor_ServerVehicle_ArmouredCar* pxCar = dynamic_cast<Talmor_ServerVehicle_ArmouredCar*>(m_pxVehicle))
    {
        // The fraction of a half turn serves directly as the animation time, so 0.5 stands for a
        // quarter turn and the 0 from Idle for no turn.
        pxCar->SetTimeToPlayTurretAnimUntil(fAmount);
        pxCar->SetTurretAnimDirectionIsLeft(bSide);
    }
}

Talmor_Behaviour_BTA_TankTurret::Talmor_Behaviour_BTA_TankTurret(Talmor_Brain_Vehicle* pxBrain)
    : Talmor_Behaviour_BTA_VehicleTurret(uTYPE, pxBrain, "Talmor_Behaviour_BTA_TankTurret", "A: Tank Turret")
{
}

void Talmor_Behaviour_BTA_TankTurret::Fire()
{
    // The tank's machine gun is left out because its own behaviour aims and fires it.
    if (m_pxVehicle && IsGunReady(GUN_MAIN))
        FireGun(GUN_MAIN);
}

void Talmor_Behaviour_BTA_TankTurret::SetAimVector(const Kelto_Vector_3& xAim)
{
    if (Talmor_ServerVehicle_Tank* pxTank = dynamic_cast<Talmor_ServerVehicle_Tank*>(m_pxVehicle))
        pxTank->SetTurretAimDir(xAim);
}

void Talmor_Behaviour_BTA_TankTurret::SetGunDirection(const Kelto_Vector_3& xDirection)
{
    if (Talmor_ServerVehicle_Tank* pxTank = dynamic_cast<Talmor_ServerVehicle_Tank*>(m_pxVehicle))
        pxTank->SetGunDirection(xDirection);
}

void Talmor_Behaviour_BTA_TankTurret::SetTurn(f32 fAmount, bool bSide)
{
    if (Talmor_ServerVehicle_Tank* pxTank = dynamic_cast<Talmor_ServerVehicle_Tank*>(m_pxVehicle))
    {
        pxTank->SetTimeToPlayTurretAnimUntil(fAmount);
        pxTank->SetTurretAnimDirectionIsLeft(bSide);
    }
}

// ---------------------------------------------------------------------------
// The tank's machine gun

Talmor_Behaviour_BTA_TankMachineGun::Talmor_Behaviour_BTA_TankMachineGun(Talmor_Brain_Vehicle* pxBrain)
    : Talmor_Behaviour_BTA_VehicleGunBase(uTYPE, pxBrain, uGUN_MARKER, uBASE_MARKER)
{
}

bool Talmor_Behaviour_BTA_TankMachineGun::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == uTYPE || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

void Talmor_Behaviour_BTA_TankMachineGun::SetAimVector(const Kelto_Vector_3& xAim)
{
    // The machine gun has its own aim setter on the tank, so its aim does not overwrite the
    // turret's.
    if (Talmor_ServerVehicle_Tank* pxTank = dynamic_cast<Talmor_ServerVehicle_Tank*>(m_pxVehicle))
        pxTank->SetMGAimDir(xAim);
}

bool Talmor_Behaviour_BTA_TankMachineGun::Activate()
{
    const bool bStarted = Vesk_Behaviour_BTA_Base::Activate();
    // Needed before the aim is set: it fetches m_pxVehicle, and SetAimVector does nothing while
    // that is null.
    UpdateGeometry();
    // The vehicle reads a direction: the gun starts along its base.
    Kelto_Vector_3 xBase(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 xOrientation;
    if (m_pxVehicle && VwMarker(*m_pxVehicle, m_uBaseMarker, xBase, xOrientation))
        SetAimVector(xOrientation.GetColumn2());
    return bStarted;
}

bool Talmor_Behaviour_BTA_TankMachineGun::ChooseTarget()
{
    Kelto_Vector_3 xNode;
    if (FindUsableShootAtNode(GetVehicleBrain()->GetMachineGunShootAtGUID(), xNode))
        m_xTarget = xNode;
    else
    {
        const Vesk_Knowledge* pxMain = GetVehicleBrain()->GetMainTargetKnowledge();
        if (!pxMain || pxMain->m_eState != Vesk_Knowledge::STATE_CURRENT)
            return false;
        Kelto_ServerEntity_PhysicalObject* pxObject = Kelto_ServerEntity_PhysicalObject::FindByGUID(pxMain->m_uGUID);
        // The order of cases matters. A live actor gives its own target point and other objects
        // their position; when the GUID finds nothing, both tests fail on null and the target
        // becomes a point one step ahead of the base, so the gun aims along it.
        if (const Talmor_ServerEntity_Actor* pxActor = dynamic_cast<const Talmor_ServerEntity_Actor*>(pxObject))
            pxActor->GetTargetPoint(m_xTarget);
        else if (pxObject)
            m_xTarget = pxObject->GetPosition();
        else
            m_xTarget = m_xBasePosition + m_xBaseForward;
    }
    if (m_pxVehicle)
        SetAimVector(m_xTarget - m_xBasePosition);
    return true;
}

void Talmor_Behaviour_BTA_TankMachineGun::PerFrameUpdate(f32)
{
    UpdateGeometry();
    Talmor_Brain_Vehicle* pxBrain = GetVehicleBrain();
    const Vesk_Knowledge* pxMain = pxBrain->GetMainTargetKnowledge();
    // Without a target the gun keeps its last aim.
    if (!pxMain || pxMain->m_uGUID == uVW_NO_GUID)
        return;
    // Having a node GUID is enough here, whether or not the node proves usable; ChooseTarget
    // decides that and falls back to the main target. Without a node, the target must both exist
    // and be in view.
    const bool bMayFire = pxBrain->GetMachineGunShootAtGUID() != uVW_NO_GUID ||
                          (Kelto_ServerEntity_PhysicalObject::FindByGUID(pxMain->m_uGUID) && pxBrain->IsMainTargetInView());
    if (bMayFire)
    {
        // ChooseTarget has to come first, because IsGunAligned tests against the m_xTarget it
        // sets.
        if (ChooseTarget() && IsGunAligned())
            FireMachineGunWithDelay();
        return;
    }
    // With the target out of view, the stored target moves to a point straight ahead of the gun
    // and the aim returns to the base's forward axis. No shot is requested, and the burst delay
    // stands still.
    m_xTarget = m_xGunPosition + m_xGunForward;
    if (m_pxVehicle)
        SetAimVector(m_xBaseForward);
}

bool Talmor_Behaviour_BTA_TankMachineGun::GetDebugText(Kelto_String& rsText)
{
    rsText = "A: Tank Machine Gun";
    return true;
}

bool Talmor_Behaviour_BTA_TankMachineGun::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    // The stream holds only the version and the base data, in the order WriteToChunkStream puts
    // them; a refused version leaves the base data unread.
    return Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_Behaviour_BTA_TankMachineGun") &&
           Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream);
}

void Talmor_Behaviour_BTA_TankMachineGun::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}
