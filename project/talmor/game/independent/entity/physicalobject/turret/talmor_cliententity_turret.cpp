/*
 * Builds the client copy of a turret from a create message and keeps its inventory, animation and
 * occupier in step. Create constructs the object and hands it the message; ReadClientCreateData
 * fills in ranges, mount position, inventory and server body handle; PostCreateInitialise makes
 * the animation handler and looks up the animation hashes. The occupier decides whether the
 * inventory is master or slave, so seat changes go through SetOccupierGuid. The turret list and
 * animation factory are shared by all turrets, and the factory must be installed before
 * PostCreateInitialise runs for a handler to be made there.
 */
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_cliententity_turret.h"

#include <cmath>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/talmor/game/independent/actor/talmor_turret_animationhandler.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_serverentity_turret.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

const u32 Talmor_ClientEntity_Turret::auANIMATION_KEYS[uNUM_ANIMATION_HASHES] = {0xADCE645C, 0x0C548867, 0x538A3D4F,
                                                                                 0xBC4C4B55};

namespace
{
struct ClientTurretStatics
{
    Kelto_HashedList<Talmor_ClientEntity_Turret> xTurrets{3};
    Talmor_ClientEntity_Turret::AnimationHandlerFactory pfnFactory = nullptr;
};

// A function-local static is built on the first call, so a factory can be installed or a turret
// listed during static start-up, whatever order the source files are initialised in.
ClientTurretStatics& S()
{
    static ClientTurretStatics s_x;
    return s_x;
}

Talmor_ClientActor_Turret* FindTurretForActor(u32 uGuid) { return Talmor_ClientEntity_Turret::FindByGUID(uGuid); }

bool IsItemMessage(u16 usID)
{
    return usID >= TALMOR_MSGID_ITEM_BEGIN_USING && usID <= TALMOR_MSGID_ITEM_REQUEST_END_USAGE;
}
} // namespace

void Talmor_ClientEntity_Turret::SetAnimationHandlerFactory(AnimationHandlerFactory pfnFactory)
{
    S().pfnFactory = pfnFactory;
}

// Kelto_Entity and Kelto_ClientEntity_PhysicalObject are virtual bases, so this class has to
// construct them itself when it is the most derived one. The ranges start at a quarter turn and
// are full widths: the aim test halves them, giving 45 degrees to either side until create data
// replaces them.
Talmor_ClientEntity_Turret::Talmor_ClientEntity_Turret(u16 usClassification, bool)
    : Kelto_Entity(usClassification, KELTO_GUID_UNREGISTERED), Kelto_ClientEntity_PhysicalObject(usClassification),
      Talmor_ClientEntity_PhysicalObject(usClassification, false), m_pxTurretAnimationHandler(nullptr),
      m_pxInventorySystem(nullptr), m_xOrientation(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f), m_fYawRange(static_cast<f32>(M_PI_2)), m_fPitchRange(static_cast<f32>(M_PI_2)),
      m_xMountPosition(0.0f, 0.0f, 0.0f), m_uOccupierGuid(KELTO_GUID_UNREGISTERED), m_bStateFlag(false),
      m_iServerBodyHandle(-1), m_auAnimationHashes{0, 0, 0, 0}
{
    SetBlueprintTypeHash(Talmor_ServerEntity_Turret::uBLUEPRINT_TYPE);
    SetBlueprintHash(Talmor_ServerEntity_Turret::uDEFAULT_BLUEPRINT);
    GetAttachmentManager();
    S().xTurrets.AddToList(this, true);
    AddToUpdatableList();
    // The actors reach the turret they sit at through this class.
    Talmor_ClientEntity_Actor::SetTurretLookup(&FindTurretForActor);
}

Talmor_ClientEntity_Turret::~Talmor_ClientEntity_Turret()
{
    if (m_pxInventorySystem)
    {
        m_pxInventorySystem->DeleteAllGroups();
        delete m_pxInventorySystem;
        m_pxInventorySystem = nullptr;
    }
    delete m_pxTurretAnimationHandler;
    m_pxTurretAnimationHandler = nullptr;
    // The entry is removed only if the list holds this very object under the GUID, so a different
    // turret found under the same GUID keeps its place.
    if (S().xTurrets.FindEntity(GetGuid(), false) == this)
        S().xTurrets.RemoveFromList(this);
}

Kelto_Entity_Client* Talmor_ClientEntity_Turret::Create(Kelto_Message* pxMessage)
{
    if (!pxMessage || pxMessage->GetID() != KELTO_MSG_CLIENTCREATE)
        return nullptr;
    Talmor_ClientEntity_Turret* pxTurret = KELTO_NEW Talmor_ClientEntity_Turret(TALMOR_ENTITYCLASS_TURRET, true);
    if (pxTurret)
        pxTurret->HandleMessage(pxMessage);
    return pxTurret;
}

Talmor_ClientEntity_Turret* Talmor_ClientEntity_Turret::FindByGUID(u32 uGuid) { return S().xTurrets.FindEntity(uGuid, true); }

Kelto_HashedList<Talmor_ClientEntity_Turret>& Talmor_ClientEntity_Turret::GetList() { return S().xTurrets; }

void Talmor_ClientEntity_Turret::FollowOccupierMaster()
{
    if (!m_pxInventorySystem)
        return;
    // An empty seat, an occupier with no client actor here and an actor with no inventory end as
    // slave. The role is worked out at the moment of the call, so it is set again after the
    // occupier changes or the inventory is created or read.
    const Talmor_ClientEntity_Actor* pxOccupier = Talmor_ClientEntity_Actor::FindByGUID(m_uOccupierGuid);
    const Talmor_Inventory_System* pxTheirs = pxOccupier ? pxOccupier->GetInventorySystem() : nullptr;
    if (pxTheirs && pxTheirs->IsMaster())
        m_pxInventorySystem->SetMaster();
    else
        m_pxInventorySystem->SetSlave();
}

void Talmor_ClientEntity_Turret::SetOccupierGuid(u32 uGuid)
{
    m_uOccupierGuid = uGuid;
    FollowOccupierMaster();
}

void Talmor_ClientEntity_Turret::CreateInventory()
{
    if (m_pxInventorySystem)
        return;
    m_pxInventorySystem = KELTO_NEW Talmor_Inventory_System(this);
    if (!m_pxInventorySystem)
    {
        KELTO_ASSERT(false, "Unable to create turret inventory system");
        return;
    }
    FollowOccupierMaster();
}

// The reads follow the order in which the server turret's WriteClientCreateData writes: base data,
// two ranges, three mount coordinates, inventory, body handle. These fields carry no tags, so one
// added, dropped or moved on one side shifts what the other reads after it.
bool Talmor_ClientEntity_Turret::ReadClientCreateData(Kelto_Chunk_Stream& xStream, f32 fTime)
{
    const bool bResult = Talmor_ClientEntity_PhysicalObject::ReadClientCreateData(xStream, fTime);
    Talmor_CreateDataReader xRanges(xStream);
    xRanges >> m_fYawRange >> m_fPitchRange >> m_xMountPosition.x >> m_xMountPosition.y >> m_xMountPosition.z;
    AddCreateBytesWanted(xRanges.GetWanted());
    if (!m_pxInventorySystem)
    {
        CreateInventory();
        if (Kelto_PhysicalObject_Skin* pxSkin = GetSkin())
            pxSkin->SetTransform(Talmor_ClientEntity_PhysicalObject::GetPosition(),
                                 Talmor_ClientEntity_PhysicalObject::GetOrientation());
        if (m_pxInventorySystem && m_pxInventorySystem->IsMaster())
            if (Talmor_Inventory_Group* pxWeapons = m_pxInventorySystem->GetGroup(Talmor_Inventory_System::uGROUP_WEAPON))
                pxWeapons->SetCurrentItem(pxWeapons->GetCurrentItemHash(), true, true, false);
    }
    m_xOrientation = Talmor_ClientEntity_PhysicalObject::GetOrientation();
    if (!m_pxInventorySystem)
    {
        KELTO_ASSERT(false, "We REALLY need to have an inventory system to read into as otherwise the chunk data will be "
                            "wrong");
    }
    else if (xRanges.IsOk())
    {
        m_pxInventorySystem->ReadFromClientCreateStream(xStream);
        // The block's own rule knows nothing of turrets: who controls the weapon is the occupier.
        FollowOccupierMaster();
    }
    Talmor_CreateDataReader xBody(xStream);
    u32 uHandle = 0xFFFFFFFFu;
    xBody >> uHandle;
    // The server writes 0xFFFFFFFF when it has no body, and the cast turns that into -1, the value
    // the constructor starts with.
    m_iServerBodyHandle = static_cast<s32>(uHandle);
    AddCreateBytesWanted(xBody.GetWanted());
    return bResult;
}

void Talmor_ClientEntity_Turret::CreateAnimationHandler()
{
    if (m_pxTurretAnimationHandler)
    {
        KELTO_ASSERT(m_pxTurretAnimationHandler == NULL, "Already got an animation handler");
        return;
    }
    if (S().pfnFactory)
        m_pxTurretAnimationHandler = S().pfnFactory(*this);
}

void Talmor_ClientEntity_Turret::PostCreateInitialise()
{
    if (!m_pxTurretAnimationHandler && GetBlueprintHash() != KELTO_HASH_ID_UNSET && GetBlueprintHash() != 0)
        CreateAnimationHandler();
    Talmor_ClientEntity_PhysicalObject::PostCreateInitialise();
    if (m_pxInventorySystem)
        m_pxInventorySystem->SetupItems();
    // Slot u holds the result for key u, and GetAnimationHash takes the same index, so the order
    // of auANIMATION_KEYS fixes what each index returns.
    if (const Kelto_Blueprint* pxBlueprint = GetBlueprint())
        for (u32 u = 0; u < uNUM_ANIMATION_HASHES; ++u)
            m_auAnimationHashes[u] = pxBlueprint->GetBlueprintValueHash(auANIMATION_KEYS[u], 0);
}

void Talmor_ClientEntity_Turret::Update()
{
    Talmor_ClientEntity_PhysicalObject::Update();
    if (m_pxTurretAnimationHandler)
        m_pxTurretAnimationHandler->Update();
    if (m_pxInventorySystem)
        m_pxInventorySystem->Update();
}

bool Talmor_ClientEntity_Turret::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    const u16 usID = pxMessage->GetID();
    if (usID == KELTO_MSG_DESTRUCT || usID == KELTO_MSG_DEACTIVATE)
    {
        // The occupier is released before the base class acts on the message, while the turret and
        // its inventory still exist for the actor to call back into.
        ForceOccupierOff();
        return Talmor_ClientEntity_PhysicalObject::HandleMessage(pxMessage);
    }
    if (IsItemMessage(usID))
    {
        if (m_pxInventorySystem)
            m_pxInventorySystem->HandleMessage(pxMessage);
        return true;
    }
    return Talmor_ClientEntity_PhysicalObject::HandleMessage(pxMessage);
}

void Talmor_ClientEntity_Turret::ForceOccupierOff()
{
    if (m_uOccupierGuid == KELTO_GUID_UNREGISTERED)
        return;
    // ReleaseTurret can come back through ClearUser and empty the member, so the GUID is kept here
    // to compare against afterwards.
    const u32 uOccupier = m_uOccupierGuid;
    Talmor_ClientEntity_Actor* pxOccupier = Talmor_ClientEntity_Actor::FindByGUID(uOccupier);
    if (!pxOccupier)
        return;
    pxOccupier->ReleaseTurret();
    // The dismount clears the occupier through the actor's turret; one that did not find this turret
    // (it was mounted elsewhere by its own account) must not stay on it.
    if (m_uOccupierGuid == uOccupier)
        SetOccupierGuid(KELTO_GUID_UNREGISTERED);
}

Talmor_Inventory_Item* Talmor_ClientEntity_Turret::GetCurrentWeapon()
{
    return m_pxInventorySystem ? m_pxInventorySystem->GetCurrentItem(Talmor_Inventory_System::uGROUP_WEAPON) : nullptr;
}

s32 Talmor_ClientEntity_Turret::GetPhysicsHandle()
{
    if (const Kelto_Physics_Object* pxBody = GetPhysicsObject())
        return pxBody->GetHandle();
    return m_iServerBodyHandle;
}

f32 Talmor_ClientEntity_Turret::GetHeading()
{
    // Column 2 is the forward axis. Only its x and z count, so pitch drops out, and an axis
    // pointing straight up or down has no heading and gives 0.
    const Kelto_Vector_3 xForward = Talmor_ClientEntity_PhysicalObject::GetOrientation().GetColumn2();
    if (xForward.x == 0.0f && xForward.z == 0.0f)
        return 0.0f;
    return Kelto_Maths::ATan2(xForward.x, xForward.z);
}

bool Talmor_ClientEntity_Turret::IsDirectionWithinAimLimits(const Kelto_Vector_3& xDirection)
{
    // For a unit vector, y is the sine of its elevation, so it can be compared with the sine of
    // half the range. With the default range the bound is sin 45 degrees, about 0.707: y = 0.6
    // passes and y = 0.8 fails.
    if (std::fabs(xDirection.y) > std::sin(m_fPitchRange * 0.5f))
        return false;
    Kelto_Vector_3 xHorizontal(xDirection.x, 0.0f, xDirection.z);
    xHorizontal.Normalise();
    const Kelto_Vector_3 xForward = Talmor_ClientEntity_PhysicalObject::GetOrientation().GetColumn2();
    // Both vectors have unit length, so the dot product is the cosine of the angle between them; a
    // smaller angle gives a larger cosine, hence the >=.
    return xForward.Dot(xHorizontal) >= std::cos(m_fYawRange * 0.5f);
}
