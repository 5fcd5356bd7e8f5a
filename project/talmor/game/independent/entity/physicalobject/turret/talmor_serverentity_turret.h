#ifndef TALMOR_SERVERENTITY_TURRET_H
#define TALMOR_SERVERENTITY_TURRET_H

// A mounted gun placed in a level. The server turret holds the aim ranges, a
// static body, a weapon whose ammunition never runs out and the GUID of the
// actor on it. It never decides who sits on it: the client turret on this
// machine is told by the actor code, and the server copies that each frame
// (firing the occupied and unoccupied events). An AI occupier can be sent off.
// A player's seat is its own only while the server's copy of its actor stands
// at it: one its reports took beyond the mount's reach is put off, as by its own
// dismount, and its uses from there are dropped.
// Squads and the AI find turrets through the class list and ask whether a
// target lies inside the aim limits. Main thread only.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_owner.h"

class Kelto_CollisionObject;
class Talmor_ServerEntity_Actor;

static const u16 TALMOR_ENTITYCLASS_TURRET = 0x8018;

class Talmor_ServerEntity_Turret : public Talmor_ServerEntity_PhysicalObject, public Talmor_Inventory_Owner
{
public:
    static constexpr u32 uBLUEPRINT_TYPE = 0xCC9870F0;
    static constexpr u32 uDEFAULT_BLUEPRINT = 0x4BA8FDD0;
    // The turrets' collision box is the collision descriptor of the blueprint type's id.
    static constexpr u32 uCOLLISION_DESCRIPTOR = 0xCC9870F0;
    static constexpr u32 uCHUNK_VERSION = 1;
    static constexpr u32 uWEAPON = 0xD0CDC21C;
    static constexpr u32 uYAW_RANGE = 0x6AAD2D56;
    static constexpr u32 uPITCH_RANGE = 0xB52EAD28;
    static constexpr u32 uSKIN = 0x0035E57D;
    static constexpr f32 fDEFAULT_YAW_DEGREES = 90.0f;
    static constexpr f32 fDEFAULT_PITCH_DEGREES = 30.0f;
    static constexpr f32 fDEGREES_TO_RADIANS = 0.017453292f;
    static constexpr u32 uCOLLISION_CATEGORY = 2;
    static constexpr u16 EVENT_OCCUPIED = 10003;
    static constexpr u16 EVENT_UNOCCUPIED = 10004;
    // A handle meaning "no body".
    static constexpr s32 iNO_BODY = -1;
    // The move tests offer a mount within 2.5 m of a point up to 1 m ahead of the turret, with room for
    // the actor and its report to have moved since: how far from the seat a player's actor may be and hold it.
    static constexpr f32 fMOUNT_REACH = 2.5f + 1.0f + 3.0f;

    // The game AI's request that an occupier's brain leave its turret.
    typedef void (*BrainTurretRelease)(Talmor_ServerEntity_Actor& rxOccupier);
    static void SetBrainTurretRelease(BrainTurretRelease pfnRelease);

    Talmor_ServerEntity_Turret(u16 usClassification, u32 uGuid, bool bMostDerived);
    ~Talmor_ServerEntity_Turret() override;

    // The registry's create function of class 0x8018; null when the allocation failed.
    static Kelto_Entity_Server* Create(u32 uGuid);
    static Talmor_ServerEntity_Turret* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerEntity_Turret>& GetList();

    // Entity operations.
    void PostLoadInitialise() override;
    bool HandleMessage(Kelto_Message* pxMessage) override;
    bool TakesMessageFromClient(const Kelto_Message& rxMessage) override;
    void Update() override;
    void ApplyBlueprint(Kelto_Blueprint* pxBlueprint) override;
    void OnDeactivated() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;

    // The game physical object's interface.
    void WriteClientCreateData(Kelto_Chunk_Stream& xStream) override;
    Talmor_Inventory_System* GetInventorySystem() override { return m_pxInventorySystem; }
    Talmor_Inventory_Item* GetCurrentWeapon() override;

    // The inventory's owner.
    u32 GetInventoryOwnerGuid() const override { return GetGuid(); }
    Kelto_Entity_Server* GetInventoryServerEntity() override { return this; }
    bool IsInventoryOwnerTurret() const override { return true; }
    u32 GetInventoryTurretOccupierGuid() const override { return m_uOccupierGuid; }

    u32 GetOccupierGuid() const { return m_uOccupierGuid; }
    void SetOccupierGuid(u32 uGuid) { m_uOccupierGuid = uGuid; }
    void GetMountPosition(Kelto_Vector_3& rxPosition) const { rxPosition = m_xMountPosition; }
    f32 GetReleaseDelay() const { return m_fReleaseDelay; }
    f32 GetReleaseTime() const { return m_fReleaseTime; }
    f32 GetYawRange() const { return m_fYawRange; }
    f32 GetPitchRange() const { return m_fPitchRange; }
    u32 GetWeaponBlueprintHash() const { return m_uWeaponBlueprintHash; }

    // Whether a target position lies inside the turret's aim limits, tested in the turret's frame.
    bool IsDirectionWithinAimLimits(const Kelto_Vector_3& xTarget);
    // An AI occupier is told to leave and the turret becomes unoccupied; a player stays.
    void ForceOccupierOff();
    // Makes the inventory (once) with the blueprint's weapon as current item, its ammunition unlimited.
    void CreateInventory();
    // The body the occupier's own body must not collide with: -1 for none.
    s32 GetOccupierBodyHandle() const;
    // Puts a player occupier whose server copy stands beyond the mount's reach of the seat off it: this
    // machine's client turret frees the seat, every machine is told of the rider's dismount, and it is
    // noted. True when it put one off; an AI occupier, whose place is the server's own, is never put off.
    bool PutOffARiderAwayFromTheSeat();
    // Frees the seat of that actor, if it holds it, on the server: this machine's client turret and
    // client actor let it go and the server's copy of the actor names no turret, in this frame,
    // whether or not its dismount plays here (its animation is data); fires the unoccupied event.
    void FreeSeatOf(u32 uRiderGuid);

private:
    Talmor_Inventory_System* m_pxInventorySystem;
    u32 m_uWeaponBlueprintHash;
    f32 m_fYawRange;
    f32 m_fPitchRange;
    Kelto_Vector_3 m_xMountPosition;
    u32 m_uOccupierGuid;
    f32 m_fReleaseDelay;
    f32 m_fReleaseTime;
};

#endif
