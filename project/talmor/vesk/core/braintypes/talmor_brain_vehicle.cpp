/*
 * Runs the brain of an AI vehicle: it creates the vehicle's knowledge system, registers two
 * scheduled refreshes, takes targets from messages and builds the movement and other behaviours
 * that the framework asks for. Knowledge is created in Initialise, and the other methods test for
 * it because it can be null. The size, name and creation queries look in the same behaviour tables
 * and have to agree with each other. The view class at the end answers the vehicle entity's
 * questions by reading this brain and its knowledge.
 */
#include "project/talmor/vesk/core/braintypes/talmor_brain_vehicle.h"
#include "project/talmor/game/independent/cheat/talmor_cheat_system.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_callback.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_scheduler.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/locations/shootat/talmor_serverentity_shootat.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/talmor/vesk/core/vesk_project_system.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_vision_vehicle.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system_vehicle.h"
#include "project/vesk/knowledge/vesk_sensetypes.h"
#include "project/vesk/core/vesk_brainowner.h"
#include "project/vesk/core/vesk_system.h"

namespace
{
const u32 uNO_GUID = KELTO_GUID_UNREGISTERED;

// The range is closed at both ends: from the game-scene actor type up to and including 9.
// CreateBehaviourHere refuses these types for vehicles.
bool IsGameSceneType(u32 uType) { return uType >= VESK_BEHAVIOUR_TYPE_GS2_ACTOR && uType <= 9; }
} // namespace

// Both callback IDs start at -1, which means not registered. The knowledge system stays null until
// Initialise, because its factory is virtual and a constructor would not reach an override. The
// pauses start at the same 1 and 2 that ApplyBlueprintStage2 falls back to.
Talmor_Brain_Vehicle::Talmor_Brain_Vehicle(Vesk_BrainOwner* pxOwner)
    : Vesk_Brain(pxOwner),
      m_pxKnowledge(nullptr),
      m_iAvoidanceCallbackID(-1),
      m_iKnowledgeCallbackID(-1),
      m_uStartNodeGuid(uNO_GUID),
      m_uPrimaryShootAtTarget(uNO_GUID),
      m_uSecondaryShootAtTarget(uNO_GUID),
      m_fBurstMinPause(1.0f),
      m_fBurstMaxPause(2.0f),
      m_fAngularVelocity(0.0f)
{
    m_xObstacleSet.SetBrain(this);
}

Talmor_Brain_Vehicle::~Talmor_Brain_Vehicle()
{
    // The schedulers hold callbacks bound to this object, and one of them uses the knowledge
    // system, so they are taken off before anything is deleted.
    UnregisterUpdateCallback();
    delete m_pxKnowledge;
    m_pxKnowledge = nullptr;
}

// ---------------------------------------------------------------------------
// Life

void Talmor_Brain_Vehicle::Initialise()
{
    Vesk_Brain::Initialise();
    m_pxKnowledge = CreateKnowledgeSystem();
    if (m_pxKnowledge)
        m_pxKnowledge->Initialise();
}

Vesk_Project_BrainKnowledge* Talmor_Brain_Vehicle::CreateKnowledgeSystem()
{
    return new Talmor_Knowledge_System_Vehicle(this);
}

Talmor_Knowledge_System_Vehicle* Talmor_Brain_Vehicle::GetVehicleKnowledgeSystem() const
{
    // The cast gives null both for no knowledge system and for one of another class, so the target
    // getters below need just one test.
    return dynamic_cast<Talmor_Knowledge_System_Vehicle*>(m_pxKnowledge);
}

Vesk_Knowledge* Talmor_Brain_Vehicle::GetMainTargetKnowledge() const
{
    const Talmor_Knowledge_System_Vehicle* pxSystem = GetVehicleKnowledgeSystem();
    return pxSystem ? pxSystem->GetMainTargetKnowledge() : nullptr;
}

Vesk_Knowledge* Talmor_Brain_Vehicle::GetSecondaryTargetKnowledge() const
{
    const Talmor_Knowledge_System_Vehicle* pxSystem = GetVehicleKnowledgeSystem();
    return pxSystem ? pxSystem->GetSecondaryTargetKnowledge() : nullptr;
}

Vesk_Knowledge* Talmor_Brain_Vehicle::GetNearestTargetKnowledge() const
{
    const Talmor_Knowledge_System_Vehicle* pxSystem = GetVehicleKnowledgeSystem();
    return pxSystem ? pxSystem->GetNearestTargetKnowledge() : nullptr;
}

bool Talmor_Brain_Vehicle::IsMainTargetInView() const
{
    Talmor_Knowledge_System_Vehicle* pxSystem = GetVehicleKnowledgeSystem();
    return pxSystem && pxSystem->IsMainTargetInView();
}

void Talmor_Brain_Vehicle::Shutdown()
{
    // The knowledge system is shut down but not deleted: the pointer stays valid until the
    // destructor.
    Vesk_Brain::Shutdown();
    if (m_pxKnowledge)
        m_pxKnowledge->Shutdown();
}

void Talmor_Brain_Vehicle::ApplyBlueprintStage2(Kelto_Blueprint* pxBlueprint)
{
    Vesk_Brain::ApplyBlueprintStage2(pxBlueprint);
    // The knowledge system is handed the blueprint even when that is null; the burst pauses then
    // keep the values they have.
    if (m_pxKnowledge)
        m_pxKnowledge->ApplyBlueprint(pxBlueprint);
    if (!pxBlueprint)
        return;
    m_fBurstMinPause = pxBlueprint->GetBlueprintValueFloat(uBP_BURST_MIN_PAUSE, 1.0f);
    m_fBurstMaxPause = pxBlueprint->GetBlueprintValueFloat(uBP_BURST_MAX_PAUSE, 2.0f);
}

void Talmor_Brain_Vehicle::RegisterUpdateCallback()
{
    Vesk_Brain::RegisterUpdateCallback();
    // Testing for -1 makes a repeated call harmless: a second registration would overwrite the
    // first ID, and that callback could no longer be removed. Knowledge runs with period 0.5 on
    // the framework's scheduler, obstacles with period 1.0 on the collision scheduler.
    if (m_iKnowledgeCallbackID == -1)
        m_iKnowledgeCallbackID = Vesk_System::GetKnowledgeScheduler().RegisterCallback(
            fKNOWLEDGE_PERIOD, Kelto_Callback1_Method<Talmor_Brain_Vehicle, f32>(&Talmor_Brain_Vehicle::UpdateKnowledge, this));
    if (m_iAvoidanceCallbackID == -1)
        m_iAvoidanceCallbackID = Vesk_Project_System::GetCollisionScheduler().RegisterCallback(
            fOBSTACLE_PERIOD,
            Kelto_Callback1_Method<Talmor_Brain_Vehicle, f32>(&Talmor_Brain_Vehicle::RefreshObstacles, this));
}

void Talmor_Brain_Vehicle::UnregisterUpdateCallback()
{
    // Each ID belongs to the scheduler that issued it, so the two must not be swapped. Going back
    // to -1 lets the destructor call this again and lets a later RegisterUpdateCallback start
    // afresh.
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

void Talmor_Brain_Vehicle::UpdateKnowledge(f32 fSeconds)
{
    if (m_pxKnowledge)
        m_pxKnowledge->ScheduledUpdate(fSeconds);
}

void Talmor_Brain_Vehicle::RefreshObstacles(f32) { m_xObstacleSet.Refresh(); }

// ---------------------------------------------------------------------------
// Targets and owner

Talmor_ServerEntity_Vehicle* Talmor_Brain_Vehicle::GetOwnerVehicle() const
{
    // The vehicle is looked up by GUID at each call instead of being kept as a pointer. A failed
    // lookup is reported and returns null, which callers have to test for, as CreateBehaviourHere
    // does.
    Talmor_ServerEntity_Vehicle* pxVehicle = Talmor_ServerEntity_Vehicle::FindByGUID(GetOwnerGUID());
    if (!pxVehicle)
    {
        static Kelto_ReportLimiter s_xNoVehicle;
        KELTO_LIMITED_ASSERTF(s_xNoVehicle, "%s",
                              " Talmor_Brain_Vehicle::GetOwnerVehicle - Vehicle entity not found this shouldn't be possible! ");
    }
    return pxVehicle;
}

// Hides a target at the moment it is read, without changing what is stored. With the cheat on, a
// marker that shoots at the player reads as no target, and the same GUID comes back once the cheat
// is off. Targets that are not shoot-at markers pass through unchanged.
u32 Talmor_Brain_Vehicle::Visible(u32 uTarget) const
{
    if (uTarget == uNO_GUID || !IsPlayerInvisibleCheatOn())
        return uTarget;
    const Talmor_ServerEntity_ShootAt* pxMarker = Talmor_ServerEntity_ShootAt::FindByGUID(uTarget);
    return pxMarker && pxMarker->GetShootAtPlayer() ? uNO_GUID : uTarget;
}

bool Talmor_Brain_Vehicle::IsPlayerInvisibleCheatOn()
{
    return Talmor_Cheat_System::IsCheatOn(Talmor_Cheat_System::uCHEAT_PLAYER_INVISIBLE) != 0;
}

// ---------------------------------------------------------------------------
// Messages

bool Talmor_Brain_Vehicle::HandleMessage(const Kelto_Message* pxMessage)
{
    switch (pxMessage->GetID())
    {
    // Counts as handled even without a knowledge system, so the framework brain does not see it.
    case TALMOR_MSGID_SET_TARGETING_PRIORITY:
        if (m_pxKnowledge)
            m_pxKnowledge->HandleMessage(pxMessage);
        return true;
    // The record is a u32 target GUID at offset 0 and a flag byte at offset 4, five bytes in all.
    // With target 1234, a flag of 1 sets the primary target and a flag of 0 the secondary one. A
    // short record changes neither, yet still counts as handled.
    case TALMOR_MSGID_SHOOTATTARGET:
    {
        u32 uTarget = uNO_GUID;
        // A short record names no target: level data can send any size.
        if (pxMessage->GetDataSize() < uSHOOT_AT_TARGET_SIZE || !pxMessage->ReadU32(0, uTarget) ||
            !pxMessage->GetConstData())
        {
            static Kelto_ReportLimiter s_xShort;
            KELTO_LIMITED_ASSERTF(s_xShort,
                                  "Talmor_Brain_Vehicle::HandleMessage - TALMOR_MSGID_SHOOTATTARGET of %u bytes (needs %u), "
                                  "ignored",
                                  pxMessage->GetDataSize(), uSHOOT_AT_TARGET_SIZE);
            return true;
        }
        // Offset 4 can be read here because the size test above has already asked for five bytes.
        const bool bPrimary = static_cast<const u8*>(pxMessage->GetConstData())[4] != 0;
        (bPrimary ? m_uPrimaryShootAtTarget : m_uSecondaryShootAtTarget) = uTarget;
        return true;
    }
    default: return Vesk_Brain::HandleMessage(pxMessage);
    }
}

// ---------------------------------------------------------------------------
// Behaviour factory

u32 Talmor_Brain_Vehicle::GetBehaviourSize(u32 uType)
{
    // The memory is sized before CreateBehaviourHere picks the tank's or the truck's movement, so
    // it must hold the larger one: sizes of 400 and 320 give 400. If neither table has a movement,
    // the vehicle table is asked and then the framework.
    if (uType == VESK_BEHAVIOUR_TYPE_MOVEMENT)
    {
        const u32 uTank = Talmor_BT_NodeTypes::GetBehaviourSize(uType, TALMOR_BT_BRAIN_TANK_MOVEMENT);
        const u32 uTruck = Talmor_BT_NodeTypes::GetBehaviourSize(uType, TALMOR_BT_BRAIN_TRUCK_MOVEMENT);
        if (uTank || uTruck)
            return uTank > uTruck ? uTank : uTruck;
    }
    const u32 uSize = Talmor_BT_NodeTypes::GetBehaviourSize(uType, TALMOR_BT_BRAIN_VEHICLE);
    return uSize ? uSize : Vesk_Brain::GetBehaviourSize(uType);
}

Kelto_String& Talmor_Brain_Vehicle::GetBehaviourName(Kelto_String& rsName, u32 uType)
{
    // Both movements go by the tank's name.
    if (uType == VESK_BEHAVIOUR_TYPE_MOVEMENT && (Talmor_BT_NodeTypes::GetBehaviourSize(uType, TALMOR_BT_BRAIN_TANK_MOVEMENT) ||
                                                  Talmor_BT_NodeTypes::GetBehaviourSize(uType, TALMOR_BT_BRAIN_TRUCK_MOVEMENT)))
    {
        rsName = Talmor_BT_NodeTypes::FindBehaviour(uType, TALMOR_BT_BRAIN_TANK_MOVEMENT)->m_szClass;
        return rsName;
    }
    // Same order of lookup as for the size: the vehicle table first, then the framework's name.
    if (const char* szName = Talmor_BT_NodeTypes::GetBehaviourName(uType, TALMOR_BT_BRAIN_VEHICLE))
    {
        rsName = szName;
        return rsName;
    }
    return Vesk_Brain::GetBehaviourName(rsName, uType);
}

// Builds the behaviour in memory the caller supplies, which must be at least
// GetBehaviourSize(uType) bytes. The choices below follow the same order as that method; changing
// one without the other could build a class in a block sized for a different one. A null result
// means nothing was built.
Vesk_Behaviour* Talmor_Brain_Vehicle::CreateBehaviourHere(u32 uType, void* pMemory)
{
    if (!pMemory)
        return nullptr;
    // Refused before any table is searched, so a game-scene type cannot reach the framework's
    // factory from a vehicle.
    if (IsGameSceneType(uType))
    {
        KELTO_ASSERT(false, " Talmor_Brain_Vehicle::CreateBehaviourHere tanks don't use GS2, did you set GS2 node to use "
                            "rather than vehicle start node?");
        return nullptr;
    }
    if (uType == VESK_BEHAVIOUR_TYPE_MOVEMENT && (Talmor_BT_NodeTypes::GetBehaviourSize(uType, TALMOR_BT_BRAIN_TANK_MOVEMENT) ||
                                                  Talmor_BT_NodeTypes::GetBehaviourSize(uType, TALMOR_BT_BRAIN_TRUCK_MOVEMENT)))
    {
        // The kind of movement depends on the owner's class, so without an owner there is nothing
        // to choose by. A vehicle of any class other than tank gets the truck's movement.
        const Talmor_ServerEntity_Vehicle* pxVehicle = GetOwnerVehicle();
        if (!pxVehicle)
            return nullptr;
        const u32 uBrain = pxVehicle->GetClassification() == TALMOR_ENTITYCLASS_TANK ? TALMOR_BT_BRAIN_TANK_MOVEMENT
                                                                                    : TALMOR_BT_BRAIN_TRUCK_MOVEMENT;
        return Talmor_BT_NodeTypes::CreateBehaviourHere(uType, uBrain, pMemory, this);
    }
    if (Talmor_BT_NodeTypes::GetBehaviourSize(uType, TALMOR_BT_BRAIN_VEHICLE))
        return Talmor_BT_NodeTypes::CreateBehaviourHere(uType, TALMOR_BT_BRAIN_VEHICLE, pMemory, this);
    return Vesk_Brain::CreateBehaviourHere(uType, pMemory);
}

// ---------------------------------------------------------------------------
// Save block

void Talmor_Brain_Vehicle::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The order is version, framework block, start node, primary target, and ReadFromChunkStream
    // relies on it. A new field goes at the end with a higher version, and the reader must test
    // for that version.
    xStream << uSAVE_VERSION;
    Vesk_Brain::WriteToChunkStream(xStream);
    xStream << m_uStartNodeGuid;
    xStream << m_uPrimaryShootAtTarget;
}

void Talmor_Brain_Vehicle::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > uSAVE_VERSION)
    {
        // Nothing of the block was read: the owner cannot find what follows it.
        KELTO_ASSERTF(false, "Talmor_Brain_Vehicle::ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
        SetSavedStateReadWhole(false);
        return;
    }
    // If the framework's part was not read whole, the stream no longer stands at this class's
    // fields, so reading on would take other bytes for GUIDs.
    Vesk_Brain::ReadFromChunkStream(xStream);
    if (!WasSavedStateReadWhole())
        return;
    // A version 1 block ends after the framework's part, version 2 adds the start node and version
    // 3 the primary target. Fields that an older block lacks keep their present values.
    if (uVersion >= 2)
        xStream >> m_uStartNodeGuid;
    if (uVersion >= 3)
        xStream >> m_uPrimaryShootAtTarget;
}

// ---------------------------------------------------------------------------
// The vehicle's view

Kelto_Vector_3 Talmor_Brain_VehicleView::GetVelocity()
{
    // Starting from zero keeps the result defined whatever the brain writes into it.
    Kelto_Vector_3 xVelocity(0.0f, 0.0f, 0.0f);
    m_pxBrain->GetPhysicsVelocity(xVelocity);
    return xVelocity;
}

// An armed vehicle's target is its main one; an unarmed one keeps only the nearest thing it saw, so
// that is what its unload on target, its alerted doors and its passengers' knowledge go by.
const Vesk_Knowledge* Talmor_Brain_VehicleView::GetCurrentTarget() const
{
    const Vesk_Knowledge* pxMain = m_pxBrain->GetMainTargetKnowledge();
    return pxMain ? pxMain : m_pxBrain->GetNearestTargetKnowledge();
}

u32 Talmor_Brain_VehicleView::GetTargetGuid()
{
    const Vesk_Knowledge* pxTarget = GetCurrentTarget();
    return pxTarget ? pxTarget->m_uGUID : KELTO_GUID_UNREGISTERED;
}

// Without a target this returns the origin, which looks the same as a target standing there;
// GetTargetGuid tells the two apart.
Kelto_Vector_3 Talmor_Brain_VehicleView::GetTargetPosition()
{
    const Vesk_Knowledge* pxTarget = GetCurrentTarget();
    return pxTarget ? pxTarget->m_xPosition : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

void Talmor_Brain_VehicleView::PostDeactivation()
{
    // The message is both from and to the owner. It is allocated here, so it is also freed here
    // once posted; if the allocation fails, nothing is sent.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_DEACTIVATE, 0, 0, nullptr);
    if (!pxMessage)
        return;
    pxMessage->SetFromGuid(m_pxBrain->GetOwnerGUID());
    pxMessage->SetToGuid(m_pxBrain->GetOwnerGUID());
    m_pxBrain->PostMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
}

// rxOut is written only when an entry exists, so on false it keeps what the caller put there.
bool Talmor_Brain_VehicleView::FindKnowledge(u32 uActorGuid, Talmor_VehicleKnowledge& rxOut)
{
    Talmor_Knowledge_System_Vehicle* pxSystem = m_pxBrain->GetVehicleKnowledgeSystem();
    const Vesk_Knowledge* pxEntry = pxSystem ? pxSystem->FindVisionKnowledge(uActorGuid) : nullptr;
    if (!pxEntry)
        return false;
    rxOut.m_uState = pxEntry->m_eState;
    rxOut.m_fVisionTimer = pxEntry->m_fNoticeTimer;
    return true;
}

void Talmor_Brain_VehicleView::LearnOfAttacker(u32 uAttackerGuid, u16 usClassification, const Kelto_Vector_3& xPosition,
                                               const Kelto_Vector_3& xDirection, f32 fDistance)
{
    Talmor_Knowledge_System_Vehicle* pxSystem = m_pxBrain->GetVehicleKnowledgeSystem();
    if (!pxSystem)
        return;
    // The attacker is entered as an enemy that was seen, so it goes into the vision knowledge that
    // FindKnowledge searches. Both positions of the entry get the one position given.
    Vesk_Knowledge xEntry;
    xEntry.m_uGUID = uAttackerGuid;
    xEntry.m_uClassification = usClassification;
    xEntry.m_eSenseType = VESK_SENSE_TYPE_VISION;
    xEntry.m_uSenseSubType = Vesk_Knowledge::VISION_ENEMY;
    xEntry.m_xPosition = xPosition;
    xEntry.m_xEntityPosition = xPosition;
    xEntry.m_xDirection = xDirection;
    xEntry.m_fDistance = fDistance;
    pxSystem->AddVisionKnowledge(xEntry);
}
