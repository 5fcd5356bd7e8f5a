#ifndef TALMOR_INVENTORYITEM_TRAP_H
#define TALMOR_INVENTORYITEM_TRAP_H

// A trap the actor lays on the ground in front of it. Using it plays a laying
// animation, shows the trap in the hand, and at the animation's place event
// the master sends the ground position and orientation; the owner's server
// actor then makes the trap entity (CreateServerTrap). Losing the ground while
// laying cancels the use: nothing is laid and no copy spends a unit.

#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"

class Kelto_Entity_Server;
class Talmor_Inventory_System;

// Makes the trap and trip-mine entities the server creates from a place message. The trap
// entities provide it; until they are installed nothing is made.
class Talmor_TrapEntityFactory
{
public:
    virtual ~Talmor_TrapEntityFactory() {}
    // An entity of the class (0x800D trap, 0x8015 trip mine) with the GUID and owner, initialised
    // from the place payload; null when none could be made.
    virtual Kelto_Entity_Server* CreateTrapEntity(u16 usClassification, u32 uGuid, u32 uOwnerGuid, const u8* pucPayload,
                                                  u32 uSize);
};

class Talmor_InventoryItem_Trap : public Talmor_Inventory_Item
{
public:
    static constexpr u32 uPLACE_SIZE = 32;
    static constexpr u16 usCLASS_TRAP = 0x800D;
    static constexpr u16 usCLASS_TRIPMINE = 0x8015;
    static constexpr s32 iKIND_TRIPMINE = 1;
    static constexpr u32 uEVENT_SHOW = 0x1000000;
    static constexpr u32 uEVENT_PLACE = 0x8000000;
    static constexpr u32 uEVENT_AIM_FREE = 0x100;
    static constexpr u32 uATTACHMENT_TYPE = 0x843A3731;
    enum Flags : u32
    {
        FLAG_MODEL_SHOWN = 1u << 0,
        FLAG_AIM_LOCKED = 1u << 1,
    };

    static Talmor_Inventory_Item* Create(Talmor_Inventory_Group* pxGroup, u32 uItemHash);
    // The trap or trip-mine entity of a place message, owned by the sender, with a new
    // game-created GUID; null for a short payload, a position or orientation that is not finite,
    // an unknown item or when no entity could be made.
    static Kelto_Entity_Server* CreateServerTrap(const u8* pucPayload, u32 uSize, u32 uSenderGuid);
    // How many placements were refused for a short payload or a place that is not finite.
    static u32 GetRefusedPlacements();
    // The entity maker; null puts back the one that makes nothing.
    static void SetEntityFactory(Talmor_TrapEntityFactory* pxFactory);
    // The trap item of the holder's inventory that a place message names, when that server copy
    // may lay it now (TakesPlacement) where the message puts it (IsWithinReach of the placing
    // actor's position on the server); null otherwise, and the refusal is reported. A short
    // payload is refused here too.
    static Talmor_InventoryItem_Trap* FindPlacingItem(Talmor_Inventory_System* pxHolder, const u8* pucPayload, u32 uSize,
                                                      u32 uSenderGuid, const Kelto_Vector_3& xPlacerPosition);

    Talmor_InventoryItem_Trap(Talmor_Inventory_Group* pxGroup, u32 uItemHash);
    ~Talmor_InventoryItem_Trap() override;

    bool InitialiseFromBlueprint() override;
    bool CanUse() const override;
    bool IsConsumable() const override { return true; }
    bool IsInterruptible() const override { return !IsUsing(true); }
    bool CanBeginIdling(bool bInstant, u32 uTransition) override;
    bool CanBeginUsing(u32 uUsageType, u32 uTransition) override;
    u32 GetHandlingMode() const override { return IsUsing(false) ? 0 : 3; }
    bool AllowsTurnWhileUsing() const override { return true; }
    void OnStateChange(u32 uFrom, u32 uTo) override;
    void UpdateClientState() override;
    void UpdateServerState() override;
    // A server copy never gains units from its master's word: a use only spends them. A lower
    // count while a trip mine's placement is owed pays for that placement.
    void SetSyncQuantity(u32 uQuantity) override;

    // On a server copy: the copy is in a use that has laid nothing yet and holds a unit (or its
    // owner has infinite ammunition), or its last use ended owing its placement (paid for by the
    // master's count, or with a unit held), so the master may lay one trap now.
    bool TakesPlacement() const;
    // Spends the unit of the use at once, and the end of the use then spends no other; a
    // placement that comes after the end of its use spends that use's unit unless the master's
    // count already took it.
    void TakePlacement();
    // Room for the placing actor to have moved on while the place message travelled.
    static constexpr f32 fPLACER_MOVE_SLACK = 10.0f;
    // Whether the place message's trap lies where an actor at the position could have laid it:
    // the trap no farther than its forward distance, with room for the actor's move.
    virtual bool IsWithinReach(const u8* pucPayload, u32 uSize, const Kelto_Vector_3& xPlacerPosition) const;
    bool HasPlacedThisUse() const { return m_bPlacedThisUse; }

    virtual f32 GetPlacementFeedback() const { return 0.0f; }
    virtual bool IsLayingAnimationPlaying() const;
    virtual void CreateLayingAnimation(u32 uState);

    // Asks the move tests once per frame whether the ground in front takes the trap; the stored
    // answer otherwise.
    bool TestPlacement() const;

    s32 GetTrapKind() const { return m_iTrapKind; }
    f32 GetProbeValue() const { return m_fProbeValue; }
    f32 GetForwardDistance() const { return m_fForwardDistance; }
    const Kelto_Vector_3& GetPlacementPosition() const { return m_xPosition; }
    const Kelto_Quat& GetPlacementOrientation() const { return m_xOrientation; }
    u32 GetTrapFlags() const { return m_uFlags; }
    u32 GetLayingAnimation() const { return m_uLayingAnimation; }

protected:
    u32 GetOwner() const;
    bool HasActor() const;
    // Sends the place message; false (and the unit kept) when nothing was sent.
    bool SendPlaceMessage(const u8* pucPayload, u32 uSize) const;
    void CreateLayingAnimation(u32 uKey, u32 uFlags, u32 uPriority, f32 fTweenIn, f32 fTweenOut);
    Kelto_PhysicalObject_AttachmentManager* GetOwnerManager() const;
    void ReportPlacedByPlayer(u32 uActionHash) const;

    f32 m_fValueK;
    f32 m_fProbeValue;
    f32 m_fForwardDistance;
    s32 m_iTrapKind;
    mutable Kelto_Vector_3 m_xPosition;
    mutable Kelto_Quat m_xOrientation;
    mutable u32 m_uTestFrame;
    mutable bool m_bTestResult;
    u32 m_uFlags;
    u32 m_uLayingAnimation;
    // Server copy: the use under way has laid its trap and spent its unit.
    bool m_bPlacedThisUse;
    // Server copy: the last use ended with its trap not laid yet (the master sends a trip mine's
    // placement after it announces the end of the use, or lays nothing).
    bool m_bEndedUseOwesPlacement;
    // Server copy: the owed placement's unit is spent already, as the master's count told.
    bool m_bOwedPlacementPaid;

private:
    void PlaceTrap();
};

#endif
