#ifndef TALMOR_INVENTORYITEM_WEAPON_H
#define TALMOR_INVENTORYITEM_WEAPON_H

// The base of every weapon an actor, turret or vehicle carries. On top of the
// inventory item it keeps the weapon's tuning values, hangs the weapon model at
// a holster or hand marker of its owner, ties the switch between them to the
// draw and put-away animations, and keeps the server copy of the weapon in step
// with the client copy of the same owner on this machine: the client copy
// waits for its owner's animations, the server copy waits for the client copy.

#include "kelto/independent/core/kelto_types.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"

class Kelto_Blueprint;

// What a weapon reads of its owner's animation, by the owner's GUID: the body
// animation of the client object with that GUID on this machine and the actor's
// weapon animations. The animation systems provide it; until one is installed
// every owner answers as an owner without a body (flags 0, nothing playing,
// nothing resolved), and asks to draw or put away are accepted with nothing to play.
class Talmor_Weapon_AnimationView
{
public:
    // The combined controller flags of the body animation.
    static constexpr u32 uFLAG_FINISHED = 0x40;
    static constexpr u32 uFLAG_ALTERNATIVE_HAND = 0x40000;
    static constexpr u32 uFLAG_IN_HAND = 0x1000000;
    static constexpr u32 uFLAG_HOLSTERED = 0x8000000;

    virtual ~Talmor_Weapon_AnimationView() {}
    virtual bool HasBody(u32 /*uOwnerGuid*/) { return false; }
    virtual u32 GetCombinedControllerFlags(u32 /*uOwnerGuid*/) { return 0; }
    // The draw controller exists and has not finished.
    virtual bool IsDrawAnimationPlaying(u32 /*uOwnerGuid*/) { return false; }
    // The put-away controller exists and weighs more than the handler's threshold.
    virtual bool IsPutAwayAnimationActive(u32 /*uOwnerGuid*/) { return false; }
    // False when the owner declines to draw its current weapon.
    virtual bool StartDraw(u32 /*uOwnerGuid*/) { return true; }
    // False when the owner cannot play the put-away animation.
    virtual bool PlayPutAway(u32 /*uOwnerGuid*/, u32 /*uAnimation*/, u32 /*uDeltaAnimation*/) { return true; }
    // The animation hash the owner's actor finds for a key of an animation-set blueprint in its
    // present situation; 0 when none.
    virtual u32 ResolveAnimation(u32 /*uOwnerGuid*/, const Kelto_Blueprint* /*pxSet*/, u32 /*uKey*/) { return 0; }
    // The weapon became inactive, or idle straight from inactive.
    virtual void OnWeaponStateChange(u32 /*uOwnerGuid*/, u32 /*uFrom*/, u32 /*uTo*/) {}

    // The actor's weapon animations, which the ranged weapon's client effects play on the body's
    // animation handler.
    struct WeaponAnimation
    {
        u32 uAnimation = 0;
        u32 uAdditiveAnimation = 0;
        f32 fBlendIn = 0.2f;
        f32 fBlendOut = 0.2f;
        bool bFiring = false;
        bool bPreviousCut = false;
        bool bOneShot = false;
        u32 uControllerFlags = 13;
        f32 fStartTime = 0.0f;
    };
    virtual bool HasAnimationHandler(u32 /*uOwnerGuid*/) { return false; }
    // Stops the flinches of the handler's three flinch groups.
    virtual void StopFlinches(u32 /*uOwnerGuid*/) {}
    virtual bool IsControllerPlaying(u32 /*uOwnerGuid*/, u32 /*uController*/) { return false; }
    // Finishes the controllers of the handler's weapon group and tweens the group out.
    virtual void CutWeaponGroup(u32 /*uOwnerGuid*/) {}
    // Plays the animation and gives the ids of its primary and additive controllers.
    virtual void PlayWeaponAnimation(u32 /*uOwnerGuid*/, const WeaponAnimation& /*xAnimation*/, u32& ruPrimary,
                                     u32& ruAdditive)
    {
        ruPrimary = 0;
        ruAdditive = 0;
    }
    virtual void StopWeaponAnimation(u32 /*uOwnerGuid*/, u32 /*uPrimary*/, u32 /*uAdditive*/, bool /*bInstant*/) {}
    // The event flags the controller crossed in its last update.
    virtual u32 GetEventFlagsCrossed(u32 /*uOwnerGuid*/, u32 /*uController*/) { return 0; }
};

class Talmor_InventoryItem_Weapon : public Talmor_Inventory_Item
{
public:
    static constexpr u32 uATTACHMENT_BLUEPRINT_TYPE = 0x843A3731;
    static constexpr u32 uANIMATION_SET_BLUEPRINT_TYPE = 0x63AC2282;
    static constexpr u32 uDEFAULT_HOLSTER_MARKER = 0x06BC80E3;
    static constexpr u32 uDEFAULT_HAND_MARKER = 0xA282148B;
    static constexpr u32 uDEFAULT_ALTERNATIVE_HAND_MARKER = 0x667604F6;
    static constexpr u32 uKEY_DRAW_ANIMATION = 0xA9B597A9;
    static constexpr u32 uKEY_HOLSTER_ANIMATION = 0x8CFD754A;
    static constexpr u32 uKEY_ANIMATION_SET = 0xB039C7AD;

    Talmor_InventoryItem_Weapon(s32 iItemClass, Talmor_Inventory_Group* pxGroup, u32 uItemHash);
    ~Talmor_InventoryItem_Weapon() override;

    // The owner animation view every weapon reads; null puts back the view of owners without a body.
    static void SetAnimationView(Talmor_Weapon_AnimationView* pxView);
    static Talmor_Weapon_AnimationView& GetAnimationView();

    // Talmor_Inventory_Item
    void Setup() override;
    bool InitialiseFromBlueprint() override;
    bool IsAvailable() const override { return true; }
    bool CanBeginUsing(u32 uUsageType, u32 uTransition) override;
    void SetSyncQuantity(u32 uQuantity) override { SetSyncAmmo(uQuantity); }
    u32 GetSyncQuantity() const override { return GetSyncAmmo(); }
    void OnStateChange(u32 uFrom, u32 uTo) override;
    void UpdateClientState() override;
    void UpdateServerState() override;
    void SkipClientState() override;
    void SkipServerState() override;
    bool AttachToOwner(u32 uTypeHash, Kelto_PhysicalObject_AttachmentManager* pxManager) override;
    void DetachFromOwner(Kelto_PhysicalObject_AttachmentManager* pxManager) override;

    // The weapon's own table.
    virtual u32 GetAmmoType() const = 0;
    virtual u32 Unnamed49() const { return 0; }
    // The quantity the item messages carry for a weapon.
    virtual u32 GetSyncAmmo() const { return 0; }
    virtual void SetSyncAmmo(u32 /*uAmmo*/) {}
    virtual u32 AddSyncAmmo(u32 /*uAmmo*/) { return 0; }
    virtual u32 RemoveSyncAmmo(u32 /*uAmmo*/) { return 0; }
    virtual u32 Unnamed54() const { return 0; }
    virtual void OnBeginUsage(u32 uUsageType, u32 uTransition) = 0;
    virtual void OnUsageStateChange(u32 uFrom, u32 uTo) = 0;
    virtual f32 GetPenetrationPower() const { return m_fPenetrationPower; }
    virtual f32 GetValueF() const { return m_fValueF; }
    virtual f32 GetDamage() const { return m_fDamage; }
    virtual f32 Unnamed60() const { return 0.0f; }
    virtual f32 Unnamed61() const { return 5.0f; }
    virtual f32 Unnamed62() const { return 5.0f; }
    virtual f32 Unnamed63() const { return 2.0f; }
    virtual bool Unnamed64() const { return true; }
    virtual bool Unnamed65() const { return true; }

    // The twin of this server copy in the client copy of the same owner on this machine; null
    // when any step is missing. Only a server copy has one.
    Talmor_Inventory_Item* GetCorrespondingClientItem() const;
    bool IsHolstered() const;
    void SetHolstered(bool bHolster);
    // The draw and put-away animations of the owner's present situation, 0 when unresolved;
    // the out value takes the additive animation of the same name continued with ".Delta".
    u32 GetDrawAnimation(u32& ruDeltaAnimation) const;
    u32 GetHolsterAnimation(u32& ruDeltaAnimation) const;
    // The scope input's zoom; each answers whether the zoom level changed.
    bool ChangeZoom(f32 fRate);
    bool StepZoom(bool bIn, bool bOut);

    bool UsesAttachPoints() const { return m_bUsesAttachPoints; }
    f32 GetValueA() const { return m_fValueA; }
    f32 GetValueB() const { return m_fValueB; }
    f32 GetValueC() const { return m_fValueC; }
    f32 GetValueD() const { return m_fValueD; }
    f32 GetValueE() const { return m_fValueE; }
    f32 GetValueG() const { return m_fValueG; }
    u32 GetHashH() const { return m_uHashH; }
    u32 GetHashI() const { return m_uHashI; }
    f32 GetZoomLevel() const { return m_fZoomLevel; }
    f32 GetZoomStep() const { return m_fZoomStep; }
    s32 GetZoomLevelCount() const { return m_iZoomLevelCount; }
    void SetZoomLevelCount(s32 iCount) { m_iZoomLevelCount = iCount; }
    f32 GetNearRadius() const { return m_fNearRadius; }
    f32 GetFarRadius() const { return m_fFarRadius; }
    u32 GetHolsterMarker() const { return m_uHolsterMarker; }
    u32 GetHandMarker() const { return m_uHandMarker; }
    u32 GetAlternativeHandMarker() const { return m_uAlternativeHandMarker; }
    bool IsPrimary() const { return m_bPrimary; }
    bool HasSelectionLock() const { return m_bSelectionLock; }
    bool HasLockOverride() const { return m_bLockOverride; }
    f32 GetAimAssistValue() const { return m_fAimAssistValue; }
    f32 GetAimAssistCone() const { return m_fAimAssistCone; }
    u32 GetWeaponItemFlags() const { return m_uFlags; }

protected:
    u32 GetWeaponOwnerGuid() const;
    // Whether the client physical object of the owner on this machine is dead (false when there is none).
    bool IsOwnerDead() const;

private:
    u32 ResolveOwnerAnimation(u32 uKey, u32& ruDeltaAnimation) const;
    // What the update reads of the owner's body: flags, draw playing, put-away active.
    struct BodyState
    {
        bool bHasBody = false;
        u32 uFlags = 0;
        bool bDrawPlaying = false;
        bool bPutAwayActive = false;
    };
    BodyState ReadBody(bool bClientCopy) const;
    bool IsCurrentWeapon() const;

    bool m_bUsesAttachPoints;
    f32 m_fValueA;
    f32 m_fValueB;
    f32 m_fValueC;
    f32 m_fValueD;
    f32 m_fZoomLevel;
    f32 m_fZoomStep;
    s32 m_iZoomLevelCount;
    s32 m_iWord;
    f32 m_fPenetrationPower;
    f32 m_fNearRadius;
    f32 m_fFarRadius;
    f32 m_fValueE;
    f32 m_fValueF;
    f32 m_fDamage;
    f32 m_fValueG;
    u32 m_uHashH;
    u32 m_uHolsterMarker;
    u32 m_uHandMarker;
    u32 m_uAlternativeHandMarker;
    bool m_bPrimary;
    bool m_bSelectionLock;
    bool m_bLockOverride;
    u32 m_uHashI;
    f32 m_fAimAssistValue;
    f32 m_fAimAssistCone;
    u32 m_uFlags;
};

#endif
