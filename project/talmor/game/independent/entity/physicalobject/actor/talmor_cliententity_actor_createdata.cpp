// A client actor's start: the server actor's create data, read after the game physical object's
// part, binds the actor to its player or AI, sets its stance and aim, fills its inventory and
// gives it the looks the server chose.

#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"

#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/vesk/core/vesk_gs2_animsequencedata.h"

namespace
{
// The create data comes from the server over the network.
Kelto_ReportLimiter& Reports()
{
    static Kelto_ReportLimiter s_xReports;
    return s_xReports;
}

const u32 uBP_HEALTH_LOW = 0xEB92699C;
const u32 uBP_HEALTH_SECOND = 0xA71D9722;
const u32 uBP_IDLE_MIX_DELAY = 0x7E732530;
const u32 uIDLE_MIX_BLUEPRINT = 0xCF760BF4;
// The vocal sound set parameters of the actor blueprint; the first is also the sets' blueprint type.
const u32 uBP_VOCAL_SET = 0x75C9F779;
const u32 uBP_REMOTE_VOCAL_SET = 0x2751B0FF;
const u32 uDEFAULT_VOCAL_SET = 0x002E06D1;

// Lists the parameters of a blueprint (its own and inherited) in order.
class ParameterLister : public Kelto_Blueprint_RecordEnumerator
{
public:
    void Begin() override { m_auHashes.clear(); }
    void Add(const Kelto_Blueprint_Parameter& xRecord) override { m_auHashes.push_back(xRecord.m_xValue.GetHash()); }
    bool End() override { return true; }
    std::vector<u32> m_auHashes;
};
} // namespace

bool Talmor_ClientEntity_Actor::ReadClientCreateData(Kelto_Chunk_Stream& xStream, f32 fTime)
{
    const bool bResult = Talmor_ClientEntity_PhysicalObject::ReadClientCreateData(xStream, fTime);

    // The writer's order holds: movement first, then aim.
    Talmor_CreateDataReader xReader(xStream);
    Kelto_Vector_3 xMovement(0.0f, 0.0f, 0.0f), xAim(0.0f, 0.0f, 1.0f);
    xReader >> xMovement.x >> xMovement.y >> xMovement.z >> xAim.x >> xAim.y >> xAim.z;
    Vesk_GS2_AnimSequenceData xSequence;
    xReader >> xSequence.m_fStartTimer >> xSequence.m_uAnimTemplateSequenceID >> xSequence.m_xPosition.x >>
        xSequence.m_xPosition.y >> xSequence.m_xPosition.z >> xSequence.m_xOrientQ.x >> xSequence.m_xOrientQ.y >>
        xSequence.m_xOrientQ.z >> xSequence.m_xOrientQ.w >> xSequence.m_uFlags;
    u32 uPlayerGuid = KELTO_GUID_UNREGISTERED;
    u8 ucGround = 0;
    bool bPlayer = false, bHandedOver = false, bDead = false, bFlag26 = false, bScoped = false;
    u32 uMoveSpeed = 0, uStance = TALMOR_ACTORSTANCE_STANDING;
    xReader >> uPlayerGuid >> ucGround >> bPlayer >> bHandedOver >> bDead >> m_uDeadPoseAnimHash >> bFlag26 >> bScoped >>
        uMoveSpeed >> uStance >> m_auCreationValues[0] >> m_auCreationValues[1] >> m_auCreationValues[2];
    AddCreateBytesWanted(xReader.GetWanted());
    if (!xReader.IsOk())
        return bResult;

    SetActorFlag(FLAG_LOCAL_PLAYER, Talmor_Game_Core::IsLocalPlayerGuid(uPlayerGuid));
    SetActorFlag(FLAG_PHYSICS_HANDED_TO_SERVER, bHandedOver);
    SetActorFlag(FLAG_CREATION_BOOL, bFlag26);
    if (bDead)
        SetActorFlag(FLAG_DEAD_AT_CREATION, true);
    const u32 uGround = ucGround & FLAG_GROUND_TYPE_MASK;

    if (bPlayer)
    {
        if (!IsPlayer())
            MakeIntoPlayer(uPlayerGuid);
        if (!m_pxAnimHandler)
            CreateAnimations();
        if (!IsLocalPlayer() || bHandedOver)
            m_uActorFlags = (m_uActorFlags & ~FLAG_GROUND_TYPE_MASK) | uGround;
    }
    else
    {
        if (!IsAI())
            MakeIntoAI(KELTO_GUID_UNREGISTERED);
        m_uActorFlags = (m_uActorFlags & ~FLAG_GROUND_TYPE_MASK) | uGround;
        if (GetBlueprintHash() != 0)
        {
            if (!m_pxAnimHandler)
                CreateAnimations();
            SetAnimSequenceData(xSequence);
        }
    }

    if (!m_pxInventorySystem)
    {
        CreateInventorySystem();
        PlaceSkinInstance();
        if (m_pxInventorySystem && m_pxInventorySystem->IsMaster())
            if (Talmor_Inventory_Group* pxWeapons = m_pxInventorySystem->GetGroup(Talmor_Inventory_System::uGROUP_WEAPON))
                pxWeapons->RequestItem(pxWeapons->GetFirstItem(), true);
    }
    if (!HasMovementSystem())
        CreateMovementSystem();

    SetAimDirection(Kelto_AVector3(xAim), Kelto_Timers::GetFrameTime());
    SetMovementDirection(xMovement, Kelto_Timers::GetFrameTime());
    // The base part gave the interpolator the server's placement; an orientation taken earlier in this
    // frame would hide it until the next.
    TakeInterpolatorOrientation();
    if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
        pxBody->SetDisabled(false);
    if (!IsLocalPlayer())
    {
        SetMoveSpeed(static_cast<s32>(uMoveSpeed));
        SetScoped(bScoped);
    }
    SetForcedStateFlag(true);
    ChangeStance(uStance, true);

    // The inventory has no length of its own: without a system to read it, or once its read stops short,
    // nothing after it can be found, and the fields keep their defaults.
    if (!m_pxInventorySystem)
    {
        KELTO_LIMITED_ASSERTF(Reports(), "pxSystem: We REALLY need to have an inventory system to read into as "
                                         "otherwise the chunk data will be wrong");
        return bResult;
    }
    const u32 uInventoryStart = xStream.GetPosition();
    const bool bInventoryRead = m_pxInventorySystem->ReadFromClientCreateStream(xStream);
    AddCreateBytesWanted(xStream.GetPosition() - uInventoryStart);
    if (!bInventoryRead)
        return bResult;

    Talmor_CreateDataReader xTail(xStream);
    xTail >> m_uForcedFidgetTemplateOverride;

    // Another player's actor speaks with the set meant to be heard from outside.
    if (const Kelto_Blueprint* pxBlueprint = GetBlueprint())
    {
        const u32 uSetParameter = IsPlayer() && !IsLocalPlayer() ? uBP_REMOTE_VOCAL_SET : uBP_VOCAL_SET;
        LoadVocalSounds(uBP_VOCAL_SET, pxBlueprint->GetBlueprintValueHash(uSetParameter, uDEFAULT_VOCAL_SET));
    }
    static const u32 s_uHEALTH = Kelto_GetHashID("Health");
    if (const Kelto_Blueprint* pxHealth = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE_PLAYER, s_uHEALTH))
    {
        const f32 fScale = m_fHealthScale * 0.01f;
        m_fLowHealthThreshold = pxHealth->GetBlueprintValueFloat(uBP_HEALTH_LOW, 20.0f) * fScale;
        m_fSecondHealthValue = pxHealth->GetBlueprintValueFloat(uBP_HEALTH_SECOND, 20.0f) * fScale;
        m_uLowHealthSoundHash = pxHealth->GetBlueprintValueHash(0xE5BBD6B0u, 0);
        m_uDeathHandlingHash = pxHealth->GetBlueprintValueHash(0xF857B7EDu, 0);
    }
    if (const Kelto_Blueprint* pxIdle = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE_PLAYER, uIDLE_MIX_BLUEPRINT))
        m_fIdleMixerPresetDelay = pxIdle->GetBlueprintValueFloat(uBP_IDLE_MIX_DELAY, 10.0f);

    xTail >> m_uVehiclePassengerFlags >> m_uVehicleGuid >> m_uCreationFaceHash >> m_uAttachmentBlueprintHash >>
        m_uAttachmentVariationHash;
    if (xTail.IsOk())
        AttachCreationAttachments();
    xTail >> m_uSearcherGuid >> m_bRagdollOnCreation >> m_bWeaponDropped >> m_uCarriedBodyGuid >> m_uCarrierGuid;
    AddCreateBytesWanted(xTail.GetWanted());
    return bResult;
}

void Talmor_ClientEntity_Actor::AttachCreationAttachments()
{
    Kelto_PhysicalObject_AttachmentManager* pxManager = GetAttachmentManager();
    if (!pxManager)
        return;
    if (const Kelto_Blueprint* pxAttachment = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE_ATTACHMENT, m_uAttachmentBlueprintHash))
        pxManager->CreateAttachment(pxAttachment, 0, 0, 0);
    const Kelto_Blueprint* pxList = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE_SKIN_SET, m_uAttachmentVariationHash);
    if (!pxList)
        return;
    // Parameter i is worn by every actor whose GUID i + 1 divides: the first by all, later ones by fewer.
    ParameterLister xLister;
    pxList->EnumerateAllParameters(xLister);
    for (u32 i = 0; i < xLister.m_auHashes.size(); ++i)
        if (GetGuid() % (i + 1) == 0)
            if (const Kelto_Blueprint* pxVariation = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE_SKIN_SET, xLister.m_auHashes[i]))
                pxManager->CreateAttachment(pxVariation, 0, 0, 0);
}
