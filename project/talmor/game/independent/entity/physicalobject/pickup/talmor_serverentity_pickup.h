#ifndef TALMOR_SERVERENTITY_PICKUP_H
#define TALMOR_SERVERENTITY_PICKUP_H

// A collectable lying in the level: ammunition, a weapon, an inventory item, a
// gold collectable or a static prop that only looks like one. The engine's
// pickup owns the collected state and respawning; this class adds the game's
// description, which the actors read to decide who may take it, the cap on
// pickups dropped at run time and the rest behaviour of dropped bodies.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_pickupobject.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_msg_physicalobject.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"

class Talmor_ServerEntity_Pickup;

// The pickup's client update: the game's 60-byte physical-object record, then the engine pickup's
// flags at offset 60 (bit 0 collected).
struct Talmor_PickupClientUpdate
{
    static constexpr u32 uSIZE = 64;
    static constexpr u8 ucNUM_FIELDS = Talmor_Msg_PhysicalObject_ClientUpdate::ucNUM_FIELDS + 1;
    Talmor_Msg_PhysicalObject_ClientUpdate m_xBase;
    u32 m_uPickupFlags;

    static void Fill(Talmor_PickupClientUpdate& rxRecord, const Talmor_ServerEntity_Pickup& xPickup);
    void Serialise(u8* pucOut) const;
    // False when fewer than uSIZE bytes are given.
    bool Read(const u8* pucData, u32 uSize);
    // False for any message but the client update; "already exists" when the pair is registered.
    static bool RegisterNetMsg(u16 usMessageID, u16 usClassification);
};

class Talmor_ServerEntity_Pickup : public Talmor_ServerEntity_PhysicalObject, public Kelto_ServerEntity_PickupObject
{
public:
    static constexpr u32 uBLUEPRINT_TYPE = 0xDD8C4577;
    static constexpr u32 uCHUNK_VERSION = 3;
    static constexpr u32 uMAX_DROPPED = 32;
    static constexpr f32 fMAX_PLAYER_DISTANCE = 200.0f;
    static constexpr u32 uQUANTITY_MIN = 0xD79E6671;
    static constexpr u32 uQUANTITY_MAX = 0x4446AF1F;
    static constexpr u32 uMASS = 0x003306F4;
    static constexpr u32 uGOLD_REWARD_EVENT = 0xFA2DB6E9;
    enum : s32
    {
        TYPE_AMMUNITION = 1,
        TYPE_WEAPON = 2,
        TYPE_ITEM = 3,
        TYPE_STATIC_PROP = 4,
        TYPE_GOLD = 5,
    };

    Talmor_ServerEntity_Pickup(u16 usClassification, u32 uGuid, bool bMostDerived);
    ~Talmor_ServerEntity_Pickup() override;

    // The registry's create function for class 92.
    static Kelto_Entity_Server* CreateFromGUID(u32 uGuid);
    // A pickup made at run time (a dropped weapon, a dud at rest); null for an unknown blueprint.
    // A quantity below 0 draws one from the blueprint's range.
    static Talmor_ServerEntity_Pickup* Create(u32 uGuid, const Kelto_Vector_3& xPosition,
                                              const Kelto_Matrix_3x3& xOrientation, const Kelto_Vector_3& xVelocity,
                                              const Kelto_Vector_3& xSpin, u32 uBlueprintHash, s32 iQuantity,
                                              bool bRemoveAtRest, bool bKeepBodyEnabled);
    static Talmor_ServerEntity_Pickup* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerEntity_Pickup>& GetList();
    static Kelto_HashedList<Talmor_ServerEntity_Pickup>& GetDroppedList();

    void PostLoadInitialise() override;
    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void ApplyBlueprint(Kelto_Blueprint* pxBlueprint) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsWrittenToEntityChunk() override { return !m_bRemoveAtRest; }
    void SendClientUpdate() override;
    void WriteClientCreateData(Kelto_Chunk_Stream& xStream) override;

    u32 GetCollectHashA() const { return m_uCollectHashA; }
    u32 GetItemBlueprint() const { return m_uItemBlueprint; }
    u32 GetWeaponBlueprint() const { return m_uWeaponBlueprint; }
    s32 GetPickupType() const { return m_iPickupType; }
    s32 GetValueB() const { return m_iValueB; }
    s32 GetValueC() const { return m_iValueC; }
    u32 GetPickupQuantity() const { return m_uQuantity; }
    s32 GetGoldIndex() const { return m_iGoldIndex; }
    void SetGoldIndex(s32 iIndex) { m_iGoldIndex = iIndex; }
    u32 GetExtraHash(u32 uIndex) const { return uIndex < 4 ? m_auExtraHash[uIndex] : 0; }
    f32 GetCreationTime() const { return m_fCreationTime; }
    bool RemovesAtRest() const { return m_bRemoveAtRest; }
    bool IsCreatedAtRunTime() const { return m_bCreatedAtRunTime; }

private:
    // Makes room for one more dropped pickup: destroys the one with the highest age times distance
    // to the nearest player's actor.
    static void RemoveLeastWantedDropped();

    u32 m_uCollectHashA;
    u32 m_uItemBlueprint;
    u32 m_uWeaponBlueprint;
    s32 m_iPickupType;
    s32 m_iValueB;
    s32 m_iValueC;
    u32 m_uQuantity;
    s32 m_iGoldIndex;
    u32 m_auExtraHash[4];
    f32 m_fCreationTime;
    bool m_bRemoveAtRest;
    bool m_bCreatedAtRunTime;
};

#endif
