/*
 * Shows a tank on the client: server records arrive as messages, are stored in members, and the
 * frame update turns them into sounds, track speeds and vision timers. Creation runs in two steps:
 * ReadClientCreateData takes the state from the stream and creates the inventory, then
 * PostCreateInitialise attaches the blueprint's parts, builds the animation handler and looks up
 * the sound events. After that HandleMessage feeds ApplyTankUpdate, and Update compares the stored
 * aim and turret values with what was last shown to decide which sound channels run. A destroyed
 * tank skips the setup and stays silent.
 */
#include "project/talmor/game/independent/entity/physicalobject/vehicle/tank/talmor_clientvehicle_tank.h"

#include <cmath>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_msg_vehicle.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/vehicle/talmor_tank_animationhandler.h"

namespace
{
// Scales a turn rate to a track speed, about 0.637: an angular velocity of 1.57 gives a track
// speed of about 1.
constexpr f32 fTRACK_FACTOR = 2.0f / 3.14159265358979f;
// Smallest gap between the handler's turret value and the value from the server that still counts
// as turning. The two thresholds below are lengths of the change in an aim vector from one frame
// to the next.
constexpr f32 fTURRET_SOUND_THRESHOLD = 0.05f;
constexpr f32 fTURRET_AIM_SOUND_THRESHOLD = 0.001f;
constexpr f32 fMG_AIM_SOUND_THRESHOLD = 0.000001f;
} // namespace

// The order matters: slots 0, 1 and uDRIVER_PART_INDEX are attached to every intact tank with a
// blueprint, the others only when the blueprint has fuel caps. GetFirstPartAttachment and
// GetSecondPartAttachment rely on slots 0 and 1.
const u32 Talmor_ClientVehicle_Tank::s_auPartKeys[uNUM_PARTS] = {0x4639548F, 0x81479E94, 0x2289E7A4, 0x2F096E1F,
                                                                 0x15183612, 0x8E44ED71, 0x5841BB6B};
// Indexed by sound channel. Channels 2 and 3 share a key, so they resolve to the same event but
// keep separate handles and can play at different positions.
const u32 Talmor_ClientVehicle_Tank::s_auSoundKeys[uNUM_SOUNDS] = {0x19AEAF55, 0x19B0AB52, 0x0A0A5698, 0x0A0A5698,
                                                                   0xBC1A1B00, 0xF656CFF2, 0x504E8909};

Talmor_ClientVehicle_Tank::Talmor_ClientVehicle_Tank(u16 usClassification, bool)
    : Kelto_Entity(usClassification, KELTO_GUID_UNREGISTERED), Kelto_ClientEntity_PhysicalObject(usClassification),
      Talmor_ClientEntity_Vehicle(usClassification, false), m_auPartBlueprints{}, m_auPartKeys{},
      m_fTimeToPlayTurretAnimUntil(0.0f), m_bTurretAnimDirectionIsLeft(false), m_fEnginePitch(1.0f),
      m_auSoundEvents{}, m_eKnowledgeState(0), m_fEnginePitchMin(0.0f),
      m_fEnginePitchMax(10.0f), m_bCommanderEmergeRequested(false), m_bCommanderEmerged(false),
      m_bCommanderUnemergeRequested(false), m_xMGAimDir(0.0f, 0.0f, 0.0f), m_xTurretAimDir(0.0f, 0.0f, 0.0f),
      m_xLastMGAimDir(0.0f, 0.0f, 0.0f), m_xLastTurretAimDir(0.0f, 0.0f, 0.0f), m_bHasFuelCaps(false),
      m_bDriverKilled(false)
{
    // A handle of -1 means the channel holds no sound. Zero would not do, since PlayChannel and
    // StopChannel test for -1 alone.
    for (u32 u = 0; u < uNUM_SOUNDS; ++u)
        m_aiSoundHandles[u] = -1;
    // Both the timers and their interpolators start at no vision, so a slot reads as unseen until
    // the first record brings a closer value.
    for (u32 u = 0; u < uNUM_VISION_PLAYERS; ++u)
    {
        m_afVisionTimers[u] = fNO_VISION;
        m_axVisionTimerInterpolators[u].Reset(fNO_VISION, -1.0f);
    }
    JoinKindList(this);
}

Talmor_ClientVehicle_Tank::~Talmor_ClientVehicle_Tank()
{
    // Sounds are stopped while the handles still exist; they are the only link this object has to
    // what is playing.
    StopVehicleSounds();
    m_xInventory.Delete();
    LeaveKindList(this);
}

Kelto_Entity_Client* Talmor_ClientVehicle_Tank::Create(Kelto_Message* pxMessage)
{
    return CreateFromMessage<Talmor_ClientVehicle_Tank>(pxMessage, TALMOR_ENTITYCLASS_TANK);
}

Talmor_ClientVehicle_Tank* Talmor_ClientVehicle_Tank::FindByGUID(u32 uGuid) { return GetList().FindEntity(uGuid, true); }

Kelto_HashedList<Talmor_ClientVehicle_Tank>& Talmor_ClientVehicle_Tank::GetList()
{
    return KindList<Talmor_ClientVehicle_Tank>();
}

// ---------------------------------------------------------------------------
// Creation

bool Talmor_ClientVehicle_Tank::ReadClientCreateData(Kelto_Chunk_Stream& xStream, f32 fTime)
{
    // The read order is the stream format: the vehicle part, then the three tank fields, then the
    // inventory. Changing it here without changing the writer shifts all that follows.
    const bool bResult = Talmor_ClientEntity_Vehicle::ReadClientCreateData(xStream, fTime);
    m_xInventory.Create(this, m_bIsDestroyed);
    Talmor_CreateDataReader xReader(xStream);
    xReader >> m_fTimeToPlayTurretAnimUntil >> m_bTurretAnimDirectionIsLeft >> m_bDriverKilled;
    // Added before the early return, so the wanted byte count includes the tank fields even when
    // the reader failed.
    AddCreateBytesWanted(xReader.GetWanted());
    // The inventory part is read only for an intact tank whose own fields arrived whole; after a
    // failed read the stream position could not be relied on.
    if (m_bIsDestroyed || !xReader.IsOk())
        return bResult;
    Talmor_Inventory_System* pxInventory = m_xInventory.Get();
    KELTO_ASSERT(pxInventory,
                 "We REALLY need to have an inventory system to read into as otherwise the chunk data will be wrong");
    if (pxInventory)
        pxInventory->ReadFromClientCreateStream(xStream);
    return bResult;
}

bool Talmor_ClientVehicle_Tank::BlueprintHasFuelCaps() const
{
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    // A tank without a blueprint counts as having no fuel caps, so a true result also tells
    // callers that GetBlueprint is not null.
    return pxBlueprint && pxBlueprint->GetBlueprintValueBool(uHAS_FUEL_CAPS, false);
}

void Talmor_ClientVehicle_Tank::PostCreateInitialise()
{
    Talmor_ClientEntity_Vehicle::PostCreateInitialise();
    if (m_bIsDestroyed)
        return;
    MakeAnimationHandler(KELTO_NEW Talmor_Tank_AnimationHandler(this));
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    if (pxBlueprint)
    {
        // The keys are copied only here, so without a blueprint, or on a destroyed tank, they stay
        // 0.
        for (u32 u = 0; u < uNUM_PARTS; ++u)
            m_auPartKeys[u] = s_auPartKeys[u];
        m_bHasFuelCaps = pxBlueprint->GetBlueprintValueBool(uHAS_FUEL_CAPS, false);
        for (u32 u = 0; u < uNUM_PARTS; ++u)
        {
            const bool bAlways = u == 0 || u == 1 || u == uDRIVER_PART_INDEX;
            if (!bAlways && !m_bHasFuelCaps)
                continue;
            m_auPartBlueprints[u] = pxBlueprint->GetBlueprintValueHash(m_auPartKeys[u], 0);
            // A part the blueprint does not name gives hash 0; it is attached only if the
            // blueprint system finds a part for the hash.
            if (const Kelto_Blueprint* pxPart =
                    Kelto_Blueprint_System::GetBlueprint(GetBlueprintTypeHash(), m_auPartBlueprints[u]))
                AttachBlueprintPart(pxPart, m_auPartKeys[u]);
        }
    }
    if (m_pxAnimationHandler)
        m_pxAnimationHandler->SetupAnimations();
    if (Talmor_Inventory_System* pxInventory = m_xInventory.Get())
        pxInventory->SetupItems();
    // Checked this late because the animations and inventory items are set up even without a
    // blueprint; only the sounds and pitch limits need one.
    if (!pxBlueprint)
        return;
    // Without a presentation the events stay 0, and PlayChannel then starts nothing.
    if (Talmor_ClientVehicle_Presentation* pxShow = GetPresentation())
        for (u32 u = 0; u < uNUM_SOUNDS; ++u)
            m_auSoundEvents[u] = pxShow->FindSoundEvent(pxBlueprint->GetBlueprintValueHash(s_auSoundKeys[u], 0));
    m_fEnginePitchMin = pxBlueprint->GetBlueprintValueFloat(uENGINE_PITCH_MIN, 0.0f);
    m_fEnginePitchMax = pxBlueprint->GetBlueprintValueFloat(uENGINE_PITCH_MAX, 10.0f);
}

void Talmor_ClientVehicle_Tank::PreDestructionShutdown()
{
    Talmor_ClientEntity_Vehicle::PreDestructionShutdown();
    if (Talmor_Inventory_System* pxInventory = m_xInventory.Get())
        pxInventory->DetachCurrentItems();
}

// ---------------------------------------------------------------------------
// Messages and records

bool Talmor_ClientVehicle_Tank::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    // The inventory has first refusal: a message it takes reaches neither the switch below nor the
    // base class.
    if (m_xInventory.TakeMessage(pxMessage))
        return true;
    switch (pxMessage->GetID())
    {
    // This update is not passed to the base handler. The record carries the vehicle part, which
    // ApplyTankUpdate applies itself. A record that cannot be read is reported and leaves the
    // state as it was, but the message still counts as handled.
    case KELTO_MSG_CLIENTUPDATE:
    {
        Talmor_Msg_Tank_ClientUpdate xRecord;
        if (xRecord.Read(static_cast<const u8*>(pxMessage->GetConstData()),
                         pxMessage->GetConstData() ? pxMessage->GetDataSize() : 0))
            ApplyTankUpdate(xRecord, pxMessage->GetTime(), true);
        else
            KELTO_LIMITED_ASSERTF(GetReportLimiter(), "Tank client update of %u bytes for entity %u, expected %u",
                                  pxMessage->GetDataSize(), GetGuid(), Talmor_Msg_Tank_ClientUpdate::uSIZE);
        return true;
    }
    // Messages only raise a request; the emerged state itself changes in SetCommanderEmerged. A
    // request counts only from the opposite state, so a repeated emerge order for a commander who
    // is already out does nothing.
    case TALMOR_MSGID_COMMANDER_EMERGE:
        if (!m_bCommanderEmerged)
            m_bCommanderEmergeRequested = true;
        return true;
    case TALMOR_MSGID_COMMANDER_UNEMERGE:
        if (m_bCommanderEmerged)
            m_bCommanderUnemergeRequested = true;
        return true;
    default:
        return Talmor_ClientEntity_Vehicle::HandleMessage(pxMessage);
    }
}

void Talmor_ClientVehicle_Tank::SetCommanderEmerged(bool bEmerged)
{
    m_bCommanderEmerged = bEmerged;
    // Clears only the request that has just been fulfilled; one for the opposite direction stays
    // raised.
    if (bEmerged)
        m_bCommanderEmergeRequested = false;
    else
        m_bCommanderUnemergeRequested = false;
}

void Talmor_ClientVehicle_Tank::ApplyTankUpdate(const Talmor_Msg_Tank_ClientUpdate& xRecord, f32 fTime,
                                                bool bInterpolate)
{
    // bInterpolate governs the vehicle part alone; the vision timers below choose between jump and
    // blend by their own values.
    ApplyClientUpdate(xRecord.m_xVehicle, fTime, bInterpolate);
    m_fTimeToPlayTurretAnimUntil = xRecord.m_fTimeToPlayTurretAnimUntil;
    m_bTurretAnimDirectionIsLeft = xRecord.m_uTurretAnimDirectionIsLeft != 0;
    m_xMGAimDir = xRecord.m_xMGAimDir;
    m_xTurretAimDir = xRecord.m_xTurretAimDir;
    m_bDriverKilled = xRecord.m_uDriverKilled != 0;
    m_xInventory.Create(this, m_bIsDestroyed);
    for (u32 u = 0; u < uNUM_VISION_PLAYERS; ++u)
    {
        f32 t = xRecord.GetVisionTimer(static_cast<s32>(u));
        // A timer of exactly fTIMER_SCALE is the record's way of saying unseen, and is turned into
        // the client's own value for that.
        if (t == Talmor_Msg_VehicleVision::fTIMER_SCALE)
            t = fNO_VISION;
        // A larger timer means less sight. With 2 shown, a record of 3 resets the interpolator to
        // 3 at once, while a record of 1 is added as a sample at the message time.
        Talmor_Interpolator<f32, 2>& rxInterpolator = m_axVisionTimerInterpolators[u];
        // Losing sight shows at once; a closer look is blended in.
        if (t > rxInterpolator.GetValue())
            rxInterpolator.Reset(t, -1.0f);
        else
            rxInterpolator.AddSample(t, fTime);
    }
    m_eKnowledgeState = xRecord.m_xVision.m_eKnowledgeState;
}

f32 Talmor_ClientVehicle_Tank::GetInterpolatedVisionTimer(u32 uSlot)
{
    return uSlot < uNUM_VISION_PLAYERS ? m_axVisionTimerInterpolators[uSlot].GetValue() : fNO_VISION;
}

// ---------------------------------------------------------------------------
// Frame

void Talmor_ClientVehicle_Tank::Update()
{
    Talmor_ClientEntity_Vehicle::Update();
    // A tank can be destroyed while its sounds are running, so they are stopped here. Repeating
    // this each frame costs little, as channels at -1 return at once.
    if (m_bIsDestroyed)
    {
        StopVehicleSounds();
        return;
    }
    if (Talmor_Inventory_System* pxInventory = m_xInventory.Get())
        pxInventory->Update();
    UpdateSounds();
    // Copies the blended values once per frame, so readers of m_afVisionTimers see one steady
    // value until the next update.
    for (u32 u = 0; u < uNUM_VISION_PLAYERS; ++u)
        m_afVisionTimers[u] = m_axVisionTimerInterpolators[u].GetValue();
}

void Talmor_ClientVehicle_Tank::Activate()
{
    Talmor_ClientEntity_Vehicle::Activate();
    if (Talmor_Inventory_System* pxInventory = m_xInventory.Get())
        pxInventory->ActivateCurrentItems();
}

void Talmor_ClientVehicle_Tank::Deactivate()
{
    // Mirrors Activate: items go down before the vehicle and come up after it.
    if (Talmor_Inventory_System* pxInventory = m_xInventory.Get())
        pxInventory->DeactivateCurrentItems();
    Talmor_ClientEntity_Vehicle::Deactivate();
}

Kelto_Vector_3 Talmor_ClientVehicle_Tank::MarkerPosition(u32 uMarker)
{
    // A marker the model lacks stands at the tank itself.
    Kelto_Vector_3 xMarker;
    if (GetMarkerTransform(uMarker, &xMarker, nullptr))
        return xMarker;
    return Talmor_ClientEntity_PhysicalObject::GetPosition();
}

// Called every frame while a sound should be heard. A playing sound is only moved, never
// restarted; one that has ended is started again, which keeps the channel going. The channel must
// be below uNUM_SOUNDS, as it is not checked.
void Talmor_ClientVehicle_Tank::PlayChannel(u32 uChannel, const Kelto_Vector_3& xPosition)
{
    Talmor_ClientVehicle_Presentation* pxShow = GetPresentation();
    if (!pxShow)
        return;
    s32& riHandle = m_aiSoundHandles[uChannel];
    if (riHandle != -1 && pxShow->IsSoundPlaying(riHandle))
    {
        pxShow->MoveSound(riHandle, xPosition);
        return;
    }
    if (m_auSoundEvents[uChannel] == 0)
        return;
    riHandle = pxShow->PlaySound(m_auSoundEvents[uChannel], xPosition, GetGuid());
    // The pitch is taken only when the engine sound starts, before UpdateSounds changes it. It is
    // the base for later scaling; reading it again while playing would multiply the scaling frame
    // after frame.
    if (uChannel == SOUND_ENGINE && riHandle != -1)
        m_fEnginePitch = pxShow->GetSoundPitch(riHandle);
}

void Talmor_ClientVehicle_Tank::StopChannel(u32 uChannel)
{
    s32& riHandle = m_aiSoundHandles[uChannel];
    if (riHandle == -1)
        return;
    if (Talmor_ClientVehicle_Presentation* pxShow = GetPresentation())
        pxShow->StopSound(riHandle);
    // The handle is dropped even without a presentation, so the next PlayChannel starts afresh.
    riHandle = -1;
}

void Talmor_ClientVehicle_Tank::StopVehicleSounds()
{
    for (u32 u = 0; u < uNUM_SOUNDS; ++u)
        StopChannel(u);
}

void Talmor_ClientVehicle_Tank::UpdateSounds()
{
    Talmor_ClientVehicle_Presentation* pxShow = GetPresentation();
    if (!pxShow)
        return;
    const Kelto_Vector_3 xPosition = Talmor_ClientEntity_PhysicalObject::GetPosition();
    if (m_eMovementMode != 0)
    {
        StopChannel(SOUND_IDLE);
        // The engine and the second track follow the idle sound's event, the first track its own.
        if (m_auSoundEvents[SOUND_IDLE] != 0)
        {
            PlayChannel(SOUND_ENGINE, xPosition);
            // Mode 1 takes the pitch from the turn rate, other moving modes from the speed. With a
            // base of 1, an angular velocity of -1.5 gives 0.5 and a speed of 20 gives 2. A
            // negative speed gives a negative pitch, which the clamp below raises to the minimum.
            f32 fPitch = m_eMovementMode == 1 ? std::fabs(m_fAngVelocity) / 3.0f * m_fEnginePitch
                                              : m_fVelocity / 10.0f * m_fEnginePitch;
            fPitch = fPitch < m_fEnginePitchMin ? m_fEnginePitchMin : (fPitch > m_fEnginePitchMax ? m_fEnginePitchMax : fPitch);
            if (m_aiSoundHandles[SOUND_ENGINE] != -1)
                pxShow->SetSoundPitch(m_aiSoundHandles[SOUND_ENGINE], fPitch);
            PlayChannel(SOUND_TRACK_1, MarkerPosition(uMOVE_MARKER_1));
        }
        PlayChannel(SOUND_TRACK_0, MarkerPosition(uMOVE_MARKER_0));
    }
    else
    {
        StopChannel(SOUND_ENGINE);
        StopChannel(SOUND_TRACK_0);
        StopChannel(SOUND_TRACK_1);
        PlayChannel(SOUND_IDLE, xPosition);
    }
    if (m_pxAnimationHandler)
    {
        // Compares the turret value the handler shows with the one the server sent, so the sound
        // lasts until the animation has caught up to within 0.05.
        if (std::fabs(m_pxAnimationHandler->GetTurretValue() - m_fTimeToPlayTurretAnimUntil) > fTURRET_SOUND_THRESHOLD)
            PlayChannel(SOUND_TURRET_ANIM, MarkerPosition(uGUN_MARKER));
        else
            StopChannel(SOUND_TURRET_ANIM);
        // Compares with the previous frame, so the sound stops in the first frame in which the
        // direction holds still. The last direction must be stored after this test, or the
        // difference would always be zero.
        if ((m_xTurretAimDir - m_xLastTurretAimDir).Magnitude() > fTURRET_AIM_SOUND_THRESHOLD)
            PlayChannel(SOUND_TURRET_AIM, MarkerPosition(uGUN_MARKER));
        else
            StopChannel(SOUND_TURRET_AIM);
        m_xLastTurretAimDir = m_xTurretAimDir;
    }
    if ((m_xMGAimDir - m_xLastMGAimDir).Magnitude() > fMG_AIM_SOUND_THRESHOLD)
        PlayChannel(SOUND_MG_AIM, MarkerPosition(uMG_MARKER));
    else
        StopChannel(SOUND_MG_AIM);
    m_xLastMGAimDir = m_xMGAimDir;
}

// ---------------------------------------------------------------------------
// Questions

f32 Talmor_ClientVehicle_Tank::GetLeftSideSpeed()
{
    // In modes 1 to 3 the tracks run against each other: an angular velocity of 1 gives about 0.64
    // on the left and -0.64 on the right. In other modes both sides move at the vehicle's speed.
    if (m_eMovementMode >= 1 && m_eMovementMode <= 3)
        return m_fAngVelocity * fTRACK_FACTOR;
    return m_fVelocity;
}

f32 Talmor_ClientVehicle_Tank::GetRightSideSpeed()
{
    if (m_eMovementMode >= 1 && m_eMovementMode <= 3)
        return -m_fAngVelocity * fTRACK_FACTOR;
    return m_fVelocity;
}

bool Talmor_ClientVehicle_Tank::IsFuelCapPart(u32 uPartHash)
{
    // Asks the blueprint rather than m_bHasFuelCaps, so the answer does not depend on
    // PostCreateInitialise having run.
    if (!BlueprintHasFuelCaps())
        return false;
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    return uPartHash == pxBlueprint->GetBlueprintValueHash(uFUEL_CAP_0, 0) ||
           uPartHash == pxBlueprint->GetBlueprintValueHash(uFUEL_CAP_1, 0);
}

// Gives 0 for a part that is not one of the two fuel caps, and for a tank without them.
u32 Talmor_ClientVehicle_Tank::GetBulletCamBlueprintForPart(u32 uPartHash)
{
    if (!BlueprintHasFuelCaps())
        return 0;
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    if (uPartHash == pxBlueprint->GetBlueprintValueHash(uFUEL_CAP_0, 0))
        return pxBlueprint->GetBlueprintValueHash(uFUEL_CAP_0_BULLETCAM, 0);
    if (uPartHash == pxBlueprint->GetBlueprintValueHash(uFUEL_CAP_1, 0))
        return pxBlueprint->GetBlueprintValueHash(uFUEL_CAP_1_BULLETCAM, 0);
    return 0;
}

Kelto_PhysicalObject_AnimationAttachment* Talmor_ClientVehicle_Tank::GetFirstPartAttachment() const
{
    Kelto_PhysicalObject_AttachmentManager* pxAttachments = FindAttachmentManager();
    // The key is 0 until PostCreateInitialise has filled it, so the part can be found only after
    // that.
    return pxAttachments ? pxAttachments->GetAttachmentObject(m_auPartKeys[0]) : nullptr;
}

Kelto_PhysicalObject_AnimationAttachment* Talmor_ClientVehicle_Tank::GetSecondPartAttachment() const
{
    Kelto_PhysicalObject_AttachmentManager* pxAttachments = FindAttachmentManager();
    return pxAttachments ? pxAttachments->GetAttachmentObject(m_auPartKeys[1]) : nullptr;
}

// The argument is ignored: one reaction set serves the whole tank, and 0 means there is none.
u32 Talmor_ClientVehicle_Tank::GetPassengerReactionHash(u32)
{
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    return pxBlueprint ? pxBlueprint->GetBlueprintValueHash(uPASSENGER_REACTION_SET, 0) : 0;
}
