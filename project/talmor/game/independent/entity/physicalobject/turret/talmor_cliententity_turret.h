#ifndef TALMOR_CLIENTENTITY_TURRET_H
#define TALMOR_CLIENTENTITY_TURRET_H

// The client half of a mounted turret, on every machine that runs client
// entities (the dedicated server included). Made from the server turret's
// create data, it holds the aim ranges, the mount position, a client copy of
// the weapon inventory and the turret's animation handler. The actor code sets
// its occupier when an actor mounts or dismounts; the server turret on the same
// machine copies that occupier every frame.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_owner.h"

class Talmor_ClientEntity_Turret;
// The turret's animation, driven by the occupier's aim (the actor handlers').
class Talmor_Turret_AnimationHandler;

class Talmor_ClientEntity_Turret : public Talmor_ClientEntity_PhysicalObject,
                                   public Talmor_Inventory_Owner,
                                   public Talmor_ClientActor_Turret
{
public:
    static constexpr u32 uNUM_ANIMATION_HASHES = 4;
    static const u32 auANIMATION_KEYS[uNUM_ANIMATION_HASHES];

    // The actor handlers install the factory that makes the animation handlers; without one a turret has none.
    typedef Talmor_Turret_AnimationHandler* (*AnimationHandlerFactory)(Talmor_ClientEntity_Turret& rxTurret);
    static void SetAnimationHandlerFactory(AnimationHandlerFactory pfnFactory);

    Talmor_ClientEntity_Turret(u16 usClassification, bool bMostDerived);
    ~Talmor_ClientEntity_Turret() override;

    // The client create function of class 0x8018: null for anything but a create message.
    static Kelto_Entity_Client* Create(Kelto_Message* pxMessage);
    static Talmor_ClientEntity_Turret* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ClientEntity_Turret>& GetList();

    // Entity operations.
    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void PostCreateInitialise() override;

    // The game client interface.
    bool ReadClientCreateData(Kelto_Chunk_Stream& xStream, f32 fTime) override;
    // This machine's body, else the server turret's (named in the create data).
    s32 GetPhysicsHandle() override;
    Talmor_Inventory_System* GetInventorySystem() override { return m_pxInventorySystem; }
    Talmor_Inventory_Item* GetCurrentWeapon() override;
    bool GetStateFlag() const { return m_bStateFlag; }
    void CreateAnimationHandler();

    // The inventory's owner.
    u32 GetInventoryOwnerGuid() const override { return GetGuid(); }
    Kelto_Entity_Client* GetInventoryClientEntity() override { return this; }
    bool IsInventoryOwnerTurret() const override { return true; }
    u32 GetInventoryTurretOccupierGuid() const override { return m_uOccupierGuid; }
    Kelto_PhysicalObject_AttachmentManager* GetInventoryAttachmentManager() override { return GetAttachmentManager(); }

    // What the actor on the turret asks of it.
    f32 GetHeading() override;
    void ClearUser(u32 uUserGuid) override { ReleaseSeatOf(uUserGuid); }

    u32 GetOccupierGuid() const { return m_uOccupierGuid; }
    // The inventory follows the occupier: it is the master copy exactly while the occupier's is.
    void SetOccupierGuid(u32 uGuid);
    // Frees the seat only if that actor holds it.
    void ReleaseSeatOf(u32 uActorGuid)
    {
        if (uActorGuid != KELTO_GUID_UNREGISTERED && m_uOccupierGuid == uActorGuid)
            SetOccupierGuid(KELTO_GUID_UNREGISTERED);
    }
    void GetMountPosition(Kelto_Vector_3& rxPosition) const { rxPosition = m_xMountPosition; }
    using Talmor_ClientEntity_PhysicalObject::GetOrientation;
    void GetOrientation(Kelto_Matrix_3x3& rxOrientation) { rxOrientation = Talmor_ClientEntity_PhysicalObject::GetOrientation(); }
    const Kelto_Matrix_3x3& GetCreationOrientation() const { return m_xOrientation; }
    f32 GetYawRange() const { return m_fYawRange; }
    f32 GetPitchRange() const { return m_fPitchRange; }
    s32 GetServerBodyHandle() const { return m_iServerBodyHandle; }
    u32 GetAnimationHash(u32 uIndex) const { return uIndex < uNUM_ANIMATION_HASHES ? m_auAnimationHashes[uIndex] : 0; }
    Talmor_Turret_AnimationHandler* GetAnimationHandler() const { return m_pxTurretAnimationHandler; }

    // Whether a unit aim direction lies inside the turret's limits, tested in the world's horizontal plane.
    bool IsDirectionWithinAimLimits(const Kelto_Vector_3& xDirection);
    // The occupier dismounts.
    void ForceOccupierOff();

private:
    void CreateInventory();
    // Master exactly while the occupier's own inventory is.
    void FollowOccupierMaster();

    Talmor_Turret_AnimationHandler* m_pxTurretAnimationHandler;
    Talmor_Inventory_System* m_pxInventorySystem;
    Kelto_Matrix_3x3 m_xOrientation;
    f32 m_fYawRange;
    f32 m_fPitchRange;
    Kelto_Vector_3 m_xMountPosition;
    u32 m_uOccupierGuid;
    bool m_bStateFlag;
    s32 m_iServerBodyHandle;
    u32 m_auAnimationHashes[uNUM_ANIMATION_HASHES];
};

#endif
