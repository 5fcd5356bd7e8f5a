#ifndef TALMOR_CLIENTENTITY_PICKUP_H
#define TALMOR_CLIENTENTITY_PICKUP_H

// The client mirror of a pickup on every machine that runs client entities.
// It takes the game's pickup description once from the create data, follows
// the collected state through client updates, gives static props a static
// body on machines that are not the server, and keeps gold collectables that
// the local profile already records as found hidden. The client actor reads
// its fields to decide whether the player can take it.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_pickupobject.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"

class Talmor_ClientEntity_Pickup : public Talmor_ClientEntity_PhysicalObject, public Kelto_ClientEntity_PickupObject
{
public:
    static constexpr u32 uENTRY_SEED = 0xC6785237;
    // Whether the local profile records a gold collectable as found; none: never found.
    typedef bool (*GoldFoundTest)(s32 iGoldIndex);

    Talmor_ClientEntity_Pickup(u16 usClassification, bool bMostDerived);
    ~Talmor_ClientEntity_Pickup() override;

    // The client create function of class 92.
    static Kelto_Entity_Client* Create(Kelto_Message* pxMessage);
    static Talmor_ClientEntity_Pickup* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ClientEntity_Pickup>& GetList();
    static void SetGoldFoundTest(GoldFoundTest pfnTest);

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void ApplyBlueprint(Kelto_Blueprint* pxBlueprint) override;
    void PostCreateInitialise() override;
    void Render() override { Kelto_ClientEntity_PickupObject::Render(); }
    bool ShouldCreateAttachment(u32 uIndex) override { return IsEntryEnabled(uIndex); }
    // Whether entry uIndex of the pickup's content list is shown: always with a quantity; without one,
    // the blueprint's bool named by the entry's number.
    bool IsEntryEnabled(u32 uIndex);
    bool ReadClientCreateData(Kelto_Chunk_Stream& xStream, f32 fTime) override;

    u32 GetCollectHashA() const { return m_uCollectHashA; }
    u32 GetItemBlueprint() const { return m_uItemBlueprint; }
    u32 GetWeaponBlueprint() const { return m_uWeaponBlueprint; }
    s32 GetPickupType() const { return m_iPickupType; }
    s32 GetValueB() const { return m_iValueB; }
    s32 GetValueC() const { return m_iValueC; }
    u32 GetQuantity() const { return m_uQuantity; }
    s32 GetGoldIndex() const { return m_iGoldIndex; }
    bool IsCollectRequested() const { return m_bCollectRequested; }
    void SetCollectRequested(bool bRequested) { m_bCollectRequested = bRequested; }
    bool IsCreatedAtRunTime() const { return m_bCreatedAtRunTime; }
    bool RemovesAtRest() const { return m_bRemoveAtRest; }
    u32 GetExtraHash(u32 uIndex) const { return uIndex < 4 ? m_auExtraHash[uIndex] : 0; }

private:
    bool IsFoundGold() const;

    u32 m_uCollectHashA;
    u32 m_uItemBlueprint;
    u32 m_uWeaponBlueprint;
    s32 m_iPickupType;
    s32 m_iValueB;
    s32 m_iValueC;
    u32 m_uQuantity;
    s32 m_iGoldIndex;
    bool m_bCollectRequested;
    bool m_bCreatedAtRunTime;
    bool m_bRemoveAtRest;
    u32 m_auExtraHash[4];
};

#endif
