/*
 * Builds and runs the armoured car that players see and hear on this machine, from the create data
 * and update records sent by its server half. Create data makes the inventory and seeds the turret
 * state; initialisation then reads the blueprint to attach the parts and find the sounds. After
 * that, update messages overwrite the replicated fields, and the frame update turns them into
 * vision timers and sounds. The tables at the top tie attachments, part groups and fuel caps
 * together by index, and the enabled flags of the groups decide which parts are attached and which
 * fuel caps can be hit.
 */
#include "project/talmor/game/independent/entity/physicalobject/vehicle/armouredcar/talmor_clientvehicle_armouredcar.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/armouredcar/talmor_servervehicle_armouredcar.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_msg_vehicle.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/vehicle/talmor_armouredcar_animationhandler.h"

namespace
{
// The position in this table is the attachment's index everywhere: the group table below runs in
// the same order, and the server car picks its fuel-cap parts by these indices, so entries can't
// be moved in one place alone.
const u32 ATTACHMENT_KEYS[Talmor_ClientVehicle_ArmouredCar::uNUM_ATTACHMENTS] = {
    0xE9D961A8, 0x51A9349B, 0x8EEE4832, 0x4F311F51, 0x2E648A2C, 0xA5C3A7C1, 0xA5C3A7C2,
    0xA5C3A7C3, 0xA5C3A7C4, 0x3CE4BF31, 0x88CC4583, 0x60098832, 0x9112CC20};

// The part group an attachment needs: -1 none, else group A, B or C.
const s32 ATTACHMENT_GROUPS[Talmor_ClientVehicle_ArmouredCar::uNUM_ATTACHMENTS] = {-1, -1, -1, -1, 0, 0, 0,
                                                                                   0,  0,  1,  1,  2, 2};

// Of each fuel cap: the group it needs, the blueprint key of its hit part and of its bullet-camera shot.
struct FuelCap
{
    u32 uGroup;
    u32 uHitPartKey;
    u32 uBulletCamKey;
};
// Indexed by fuel cap number. The groups must agree with those of the attachments the server names
// for the caps: cap 4 is attachment 10 and cap 5 is attachment 12, which the group table puts in
// groups 1 and 2 as here.
const FuelCap FUEL_CAPS[Talmor_ClientVehicle_ArmouredCar::uNUM_FUEL_CAPS] = {
    {0, 0xA6B7D574, 0x34219648}, {0, 0xA6B7D575, 0x34219649}, {0, 0xA6B7D576, 0x3421964A},
    {0, 0xA6B7D577, 0x3421964B}, {1, 0x1D6BD276, 0x9F0F50CE}, {2, 0x9064DD8D, 0x9F0F50CF}};

// The order gives the groups their numbers: 0, 1 and 2 in the tables above are positions in this
// one and in the enabled flags.
const u32 GROUP_KEYS[Talmor_ClientVehicle_ArmouredCar::uNUM_PART_GROUPS] = {
    Talmor_ClientVehicle_ArmouredCar::uGROUP_A, Talmor_ClientVehicle_ArmouredCar::uGROUP_B,
    Talmor_ClientVehicle_ArmouredCar::uGROUP_C};

// The same two group hashes under which the server car creates its weapons, so both halves address
// the same groups.
const u32 GROUPS_WITH_CURRENT_ITEMS[2] = {Talmor_ServerVehicle_ArmouredCar::uVEHICLE_GUN_GROUP,
                                          Talmor_ServerVehicle_ArmouredCar::uWEAPONS_GROUP};

} // namespace

Talmor_ClientVehicle_ArmouredCar::Talmor_ClientVehicle_ArmouredCar(u16 usClassification, bool bMostDerived)
    : Kelto_Entity(usClassification, KELTO_GUID_UNREGISTERED), Kelto_ClientEntity_PhysicalObject(usClassification),
      Talmor_ClientEntity_Vehicle(usClassification, bMostDerived), m_aiTurretSoundHandles{-1, -1},
      m_uTurretSoundEvent(0), m_xTargetTurnDirection(0.0f, 0.0f, 0.0f), m_xVelocity(0.0f, 0.0f, 0.0f),
      m_fMovementAngle(0.0f), m_fTimeToPlayTurretAnimUntil(0.0f), m_uTurretAnimDirectionIsLeft(false),
      m_xTurretAimDir(0.0f, 0.0f, 0.0f), m_eKnowledgeState(0), m_bSoundsSilenced(false),
      m_xPreviousTurretAimDir(0.0f, 0.0f, 0.0f), m_abPartGroupEnabled{false, false, false}
{
    // No blueprint has been read yet, so the hashes start at 0, meaning no part. The keys are
    // copied into the car because the server car reads them back through GetAttachmentKey.
    for (u32 u = 0; u < uNUM_ATTACHMENTS; ++u)
    {
        m_auAttachmentBlueprintHashes[u] = 0;
        m_auAttachmentKeys[u] = ATTACHMENT_KEYS[u];
    }
    JoinKindList(this);
}

Talmor_ClientVehicle_ArmouredCar::~Talmor_ClientVehicle_ArmouredCar()
{
    // Sounds and inventory go while the object is still a complete armoured car, so virtual calls
    // made on the way still reach the overrides of this class.
    StopVehicleSounds();
    m_xInventory.Delete();
    LeaveKindList(this);
}

Kelto_Entity_Client* Talmor_ClientVehicle_ArmouredCar::Create(Kelto_Message* pxMessage)
{
    return CreateFromMessage<Talmor_ClientVehicle_ArmouredCar>(pxMessage, TALMOR_ENTITYCLASS_ARMOUREDCAR);
}

Talmor_ClientVehicle_ArmouredCar* Talmor_ClientVehicle_ArmouredCar::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

Kelto_HashedList<Talmor_ClientVehicle_ArmouredCar>& Talmor_ClientVehicle_ArmouredCar::GetList()
{
    return KindList<Talmor_ClientVehicle_ArmouredCar>();
}

u32 Talmor_ClientVehicle_ArmouredCar::GetFuelCapHitPartKey(u32 uFuelCap)
{
    // The range test comes before the table read, so a cap number of 6 or more gives 0 instead of
    // reading past the end.
    return uFuelCap < uNUM_FUEL_CAPS ? FUEL_CAPS[uFuelCap].uHitPartKey : 0;
}

u32 Talmor_ClientVehicle_ArmouredCar::GetFuelCapBulletCamKey(u32 uFuelCap)
{
    return uFuelCap < uNUM_FUEL_CAPS ? FUEL_CAPS[uFuelCap].uBulletCamKey : 0;
}

u32 Talmor_ClientVehicle_ArmouredCar::GetDefaultAttachmentKey(u32 uIndex)
{
    return uIndex < uNUM_ATTACHMENTS ? ATTACHMENT_KEYS[uIndex] : 0;
}

// Called from the create data and again from each applied update; once an inventory exists, the
// first test makes the later calls do nothing.
void Talmor_ClientVehicle_ArmouredCar::CreateInventory()
{
    if (m_xInventory.Get())
        return;
    m_xInventory.Create(this, m_bIsDestroyed);
    // The guns attach to the model where the car stands now.
    if (Kelto_Animation* pxAnimation = GetAnimation())
        pxAnimation->SetPositionAndOrientation(GetPosition(), GetOrientation());
    Talmor_Inventory_System* pxInventory = m_xInventory.Get();
    // Only a master copy chooses current items; a copy that is not master is left as it was made.
    if (!pxInventory || !pxInventory->IsMaster())
        return;
    // Setting a group's current item to the one it already names changes no choice; it puts that
    // choice through SetCurrentItem. A group that is absent is skipped.
    for (u32 uGroupHash : GROUPS_WITH_CURRENT_ITEMS)
        if (Talmor_Inventory_Group* pxGroup = pxInventory->GetGroup(uGroupHash))
            pxGroup->SetCurrentItem(pxGroup->GetCurrentItemHash(), true, false, false);
}

bool Talmor_ClientVehicle_ArmouredCar::ReadClientCreateData(Kelto_Chunk_Stream& xStream, f32 fTime)
{
    // The reads must follow the order in which the server writes: the vehicle's data, the turret
    // time, the turret direction, then the inventory. The inventory has to exist before its own
    // part of the stream is reached.
    const bool bResult = Talmor_ClientEntity_Vehicle::ReadClientCreateData(xStream, fTime);
    CreateInventory();
    Talmor_CreateDataReader xReader(xStream);
    xReader >> m_fTimeToPlayTurretAnimUntil >> m_uTurretAnimDirectionIsLeft;
    AddCreateBytesWanted(xReader.GetWanted());
    Talmor_Inventory_System* pxInventory = m_xInventory.Get();
    // The server writes no inventory data for a destroyed car, so none may be read for one. After
    // a failed read of the turret values the stream position means nothing, and the inventory is
    // left alone too.
    if (xReader.IsOk() && pxInventory && !m_bIsDestroyed)
        pxInventory->ReadFromClientCreateStream(xStream);
    return bResult;
}

bool Talmor_ClientVehicle_ArmouredCar::HandleMessage(Kelto_Message* pxMessage)
{
    // The inventory is offered the message first; what it takes goes no further.
    if (m_xInventory.TakeMessage(pxMessage))
        return true;
    switch (pxMessage->GetID())
    {
    // Handled here in full and not passed to the base class, because the record carries the
    // vehicle's own part, which ApplyArmouredUpdate hands on. The message counts as handled even
    // when its record was too short.
    case KELTO_MSG_CLIENTUPDATE:
    {
        Talmor_Msg_ArmouredCar_ClientUpdate xRecord;
        // A short record is not applied.
        if (xRecord.Read(static_cast<const u8*>(pxMessage->GetConstData()), pxMessage->GetDataSize()))
            ApplyArmouredUpdate(xRecord, pxMessage->GetTime());
        return true;
    }
    default: return Talmor_ClientEntity_Vehicle::HandleMessage(pxMessage);
    }
}

void Talmor_ClientVehicle_ArmouredCar::ApplyArmouredUpdate(const Talmor_Msg_ArmouredCar_ClientUpdate& xRecord, f32 fTime)
{
    ApplyClientUpdate(xRecord.m_xCar.m_xVehicle, fTime, true);
    m_fMovementAngle = xRecord.m_xCar.m_fMovementAngle;
    m_xTargetTurnDirection = xRecord.m_xCar.m_xTargetTurnDirection;
    m_xVelocity = xRecord.m_xCar.m_xVelocity;
    m_fTimeToPlayTurretAnimUntil = xRecord.m_fTimeToPlayTurretAnimUntil;
    m_uTurretAnimDirectionIsLeft = xRecord.m_uTurretAnimDirectionIsLeft != 0;
    m_xTurretAimDir = xRecord.m_xTurretAimDir;
    CreateInventory();
    for (u32 uSlot = 0; uSlot < uNUM_VISION_PLAYERS; ++uSlot)
    {
        // The record holds timers as a fraction of the scale, so a sent value of 1 becomes exactly
        // the scale and is turned into fNO_VISION, while 0.5 becomes half the scale.
        f32 fTimer = xRecord.m_xVision.m_afVisionTimers[uSlot] * Talmor_Msg_VehicleVision::fTIMER_SCALE;
        // 100 stands for no timer at all.
        if (fTimer == Talmor_Msg_VehicleVision::fTIMER_SCALE)
            fTimer = fNO_VISION;
        Talmor_Interpolator<f32, 2>& rxTimer = m_axVisionTimerInterpolators[uSlot];
        // A timer jumps up at once and falls smoothly.
        if (fTimer > rxTimer.GetValue())
            rxTimer.Reset(fTimer, -1.0f);
        else
            rxTimer.AddSample(fTimer, fTime);
    }
    m_eKnowledgeState = xRecord.m_xVision.m_eKnowledgeState;
}

void Talmor_ClientVehicle_ArmouredCar::Update()
{
    Talmor_ClientEntity_Vehicle::Update();
    if (Talmor_Inventory_System* pxInventory = m_xInventory.Get())
        pxInventory->Update();
    for (u32 uSlot = 0; uSlot < uNUM_VISION_PLAYERS; ++uSlot)
        m_afVisionTimers[uSlot] = m_axVisionTimerInterpolators[uSlot].GetValue();
    // Nothing in this class clears the flag again, so a destroyed car stays silenced. Setting it
    // before the test below silences the car in the same frame.
    if (m_bIsDestroyed)
        m_bSoundsSilenced = true;
    if (m_bSoundsSilenced)
        m_xSounds.UpdateSilenced();
    else
    {
        Talmor_Vehicle_EngineSounds::Frame xFrame = Talmor_Vehicle_EngineSounds::MakeFrame(*this);
        // The car moves by its replicated speed, not by its movement mode; its engine never goes off.
        xFrame.m_bMoving = m_fVelocity != 0.0f;
        m_xSounds.Update(xFrame);
    }
    UpdateTurretSounds();
}

void Talmor_ClientVehicle_ArmouredCar::UpdateTurretSounds()
{
    // The turret sounds are not silenced by destruction.
    if (!m_pxAnimationHandler)
        return;
    const Kelto_Vector_3 xAt = Talmor_Vehicle_EngineSounds::GetMarkerPosition(*this, uTURRET_MARKER);
    // The sign only tells which side the animation is on, so both are tested. With the handler at
    // 0.40 and the replicated time at 0.50 the difference is -0.10, beyond the 0.05 tolerance, and
    // the turning sound plays.
    const f32 fDifference = m_pxAnimationHandler->GetTurretValue() - m_fTimeToPlayTurretAnimUntil;
    s32& riTurning = m_aiTurretSoundHandles[TURRET_TURNING_SOUND];
    if (fDifference > fTURRET_ANIM_TOLERANCE || fDifference < -fTURRET_ANIM_TOLERANCE)
        Talmor_Vehicle_EngineSounds::MoveOrStart(riTurning, m_uTurretSoundEvent, xAt, GetGuid());
    else
        Talmor_Vehicle_EngineSounds::Stop(riTurning);
    s32& riMotor = m_aiTurretSoundHandles[TURRET_MOTOR_SOUND];
    // The limit is on the squared length: a change of 0.04 gives 0.0016 and runs the motor, a
    // change of 0.03 gives 0.0009 and stops it.
    if ((m_xTurretAimDir - m_xPreviousTurretAimDir).MagnitudeSquared() < fTURRET_AIM_STILL_SQUARED)
        Talmor_Vehicle_EngineSounds::Stop(riMotor);
    else
        Talmor_Vehicle_EngineSounds::MoveOrStart(riMotor, m_uTurretSoundEvent, xAt, GetGuid());
    // Stored last, since the comparison above needs the direction from the previous pass.
    m_xPreviousTurretAimDir = m_xTurretAimDir;
}

void Talmor_ClientVehicle_ArmouredCar::PostCreateInitialise()
{
    Talmor_ClientEntity_Vehicle::PostCreateInitialise();
    // Made before the destroyed test, so a wreck has a handler as well. A car that is already
    // destroyed here gets no parts, no enabled groups and no sound events.
    MakeAnimationHandler(KELTO_NEW Talmor_ArmouredCar_AnimationHandler(this));
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    if (!pxBlueprint || m_bIsDestroyed)
        return;
    // The flags must be filled before the attachment loop, which skips parts of groups that are
    // off.
    for (u32 u = 0; u < uNUM_PART_GROUPS; ++u)
        m_abPartGroupEnabled[u] = pxBlueprint->GetBlueprintValueBool(GROUP_KEYS[u], false);
    for (u32 u = 0; u < uNUM_ATTACHMENTS; ++u)
    {
        if (ATTACHMENT_GROUPS[u] >= 0 && !m_abPartGroupEnabled[ATTACHMENT_GROUPS[u]])
            continue;
        Kelto_Value xValue;
        // The value itself is not used; the call only asks whether the blueprint has the key.
        // Without it the hash stays 0 and the part is skipped.
        if (pxBlueprint->GetParameterValue(m_auAttachmentKeys[u], xValue))
            m_auAttachmentBlueprintHashes[u] = pxBlueprint->GetBlueprintValueHash(m_auAttachmentKeys[u], 0);
        if (m_auAttachmentBlueprintHashes[u] == 0)
            continue;
        // Parts are looked up under the car's own blueprint type. A hash that names no blueprint
        // stays recorded but attaches nothing.
        if (const Kelto_Blueprint* pxPart =
                Kelto_Blueprint_System::GetBlueprint(GetBlueprintTypeHash(), m_auAttachmentBlueprintHashes[u]))
            AttachBlueprintPart(pxPart, m_auAttachmentKeys[u]);
    }
    // Animations are set up after the parts have been attached to the model.
    if (m_pxAnimationHandler)
        m_pxAnimationHandler->SetupAnimations();
    if (Talmor_Inventory_System* pxInventory = m_xInventory.Get())
        pxInventory->SetupItems();
    m_xSounds.Initialise(pxBlueprint);
    if (Talmor_ClientVehicle_Presentation* pxSound = GetPresentation())
    {
        Kelto_Value xValue;
        if (pxBlueprint->GetParameterValue(Talmor_Vehicle_EngineSounds::uWHEEL_SOUND, xValue))
            m_uTurretSoundEvent =
                pxSound->FindSoundEvent(pxBlueprint->GetBlueprintValueHash(Talmor_Vehicle_EngineSounds::uWHEEL_SOUND, 0));
    }
}

bool Talmor_ClientVehicle_ArmouredCar::IsFuelCapEnabled(u32 uFuelCap) const
{
    // The cap number is checked first, so the table is not read out of range. Cap 4, for example,
    // is enabled only while group 1 is.
    return uFuelCap < uNUM_FUEL_CAPS && m_abPartGroupEnabled[FUEL_CAPS[uFuelCap].uGroup];
}

bool Talmor_ClientVehicle_ArmouredCar::IsFuelCapPart(u32 uPartHash)
{
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    if (!pxBlueprint)
        return false;
    // Caps are matched by value: the table gives a key, the blueprint gives the part hash stored
    // under it, and that is compared with the part hit. Caps of disabled groups are passed over.
    for (u32 u = 0; u < uNUM_FUEL_CAPS; ++u)
        if (IsFuelCapEnabled(u) && uPartHash == pxBlueprint->GetBlueprintValueHash(FUEL_CAPS[u].uHitPartKey, 0))
            return true;
    return false;
}

u32 Talmor_ClientVehicle_ArmouredCar::GetBulletCamBlueprintForPart(u32 uPartHash)
{
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    if (!pxBlueprint)
        return 0;
    // The same match as in IsFuelCapPart; if two enabled caps named the same part, the lower cap
    // number would decide the shot. The result is 0 when no cap matches.
    for (u32 u = 0; u < uNUM_FUEL_CAPS; ++u)
        if (IsFuelCapEnabled(u) && uPartHash == pxBlueprint->GetBlueprintValueHash(FUEL_CAPS[u].uHitPartKey, 0))
            return pxBlueprint->GetBlueprintValueHash(FUEL_CAPS[u].uBulletCamKey, 0);
    return 0;
}

void Talmor_ClientVehicle_ArmouredCar::StopVehicleSounds()
{
    // The turret sounds are kept outside m_xSounds, so they have to be stopped separately. The
    // destructor relies on this call for both.
    m_xSounds.StopAll();
    for (s32& riHandle : m_aiTurretSoundHandles)
        Talmor_Vehicle_EngineSounds::Stop(riHandle);
}

Kelto_PhysicalObject_AnimationAttachment* Talmor_ClientVehicle_ArmouredCar::GetAttachmentObject(u32 uKey)
{
    Kelto_PhysicalObject_AttachmentManager* pxManager = FindAttachmentManager();
    return pxManager ? pxManager->GetAttachmentObject(uKey) : nullptr;
}
