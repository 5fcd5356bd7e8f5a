#ifndef TALMOR_INVENTORY_ITEM_H
#define TALMOR_INVENTORY_ITEM_H

// The base of everything an inventory carries. One logical item exists in every
// copy of its owner's inventory; the master copy decides begin-using and
// begin-idling and announces them, the server copy relays them to the client
// copies, and every copy walks the transitional states on its own. State
// changes are requested at once and applied at the start of the next update.

#include <initializer_list>

#include "kelto/independent/core/kelto_types.h"

class Kelto_Blueprint;
class Kelto_Chunk_Stream;
class Kelto_Message;
class Kelto_PhysicalObject_AttachmentManager;
class Talmor_Inventory_Group;
class Talmor_Inventory_System;

// The 12-byte payload of the four item messages: group hash, item hash and a packed word.
struct Talmor_ItemMessage_Payload
{
    static const u32 uSIZE = 12;
    u32 m_uGroupHash;
    u32 m_uItemHash;
    u32 m_uPacked;

    // Each value is cut to its field after a report when it does not fit.
    static u32 PackTransition(u32 uTransition);
    static u32 PackUsage(u32 uUsageType);
    static u32 PackQuantity(u32 uQuantity);

    u32 GetTransition() const { return m_uPacked & 0xFFu; }
    u32 GetUsageType() const { return (m_uPacked >> 8) & 0xFFu; }
    u32 GetQuantity() const { return m_uPacked >> 16; }
    bool GetInstant() const { return (m_uPacked & 0x100u) != 0; }

    // False (and nothing read) for a payload shorter than the record.
    bool Read(const Kelto_Message& xMessage);
};

class Talmor_Inventory_Item
{
public:
    enum State
    {
        INACTIVE = 0,
        ACTIVATING = 1,
        BEGIN_IDLING = 2,
        IDLING = 3,
        END_IDLING = 4,
        BEGIN_USING = 5,
        USING = 6,
        END_USING = 7,
        DEACTIVATING = 8,
    };
    static const u32 UT_NONE = 0;
    enum Transition
    {
        TRANSITION_ORDINARY = 0,
        TRANSITION_USE_RELEASED = 1,
        TRANSITION_CANCELLED = 2,
        TRANSITION_OWNER_DIED = 4,
    };
    enum ItemClass
    {
        CLASS_WEAPON = 0,
        CLASS_THROWN_PROJECTILE = 2,
        CLASS_HEALTH = 3,
        CLASS_TRAP = 4,
    };
    // The weapon kinds the AI switches between: the weapon's slot (rifle, pistol), anything else.
    enum WeaponKind : s32
    {
        WEAPON_KIND_RIFLE = 0,
        WEAPON_KIND_PISTOL = 1,
        WEAPON_KIND_OTHER = 2,
    };
    static const u32 uITEM_BLUEPRINT_TYPE = 0x2D6282F8;
    static const u32 uCHUNK_VERSION = 6;

    Talmor_Inventory_Item(s32 iItemClass, Talmor_Inventory_Group* pxGroup, u32 uItemHash);
    virtual ~Talmor_Inventory_Item();
    Talmor_Inventory_Item(const Talmor_Inventory_Item&) = delete;
    Talmor_Inventory_Item& operator=(const Talmor_Inventory_Item&) = delete;

    // Non-weapon items by their blueprint's item type; null without a blueprint or class.
    static Talmor_Inventory_Item* CreateItem(u32 uItemHash, Talmor_Inventory_Group* pxGroup);
    // Replaces the class an item type makes (null: the type's own class again).
    typedef Talmor_Inventory_Item* (*CreateFunction)(Talmor_Inventory_Group* pxGroup, u32 uItemHash);
    static void SetCreateFunction(s32 iItemType, CreateFunction pfnCreate);
    // The display name text of an item blueprint, from the loaded text banks; null when none.
    static const Kelto_UnicodeChar* LookupDisplayName(const Kelto_Blueprint* pxBlueprint);

    virtual void Setup() {}
    virtual bool InitialiseFromBlueprint();
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    virtual void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    virtual void ReadFromClientCreateStream(Kelto_Chunk_Stream& xStream);
    virtual void WriteToClientCreateStream(Kelto_Chunk_Stream& xStream) const;
    virtual bool RequestEndUsage(bool bInstant, u32 uTransition);
    virtual bool CanUse() const { return !IsEmpty(); }
    virtual bool IsConsumable() const { return false; }
    virtual const Kelto_UnicodeChar* GetDisplayName();
    virtual bool HandleMessage(Kelto_Message* pxMessage);
    virtual bool Update();
    virtual bool IsAvailable() const { return !IsEmpty(); }
    virtual bool IsInterruptible() const { return true; }
    virtual const Kelto_Blueprint* FindBlueprint() const;
    virtual bool MoveAttachment(u32 uMarkerHash);
    virtual bool CanBeginIdling(bool /*bInstant*/, u32 /*uTransition*/) { return true; }
    virtual bool CanBeginUsing(u32 uUsageType, u32 uTransition);
    virtual bool MatchesKey(u32 /*uKey*/) const { return false; }
    virtual u32 Unnamed20() const { return 0; }
    virtual u32 RemoveQuantity(u32 uCount);
    virtual u32 AddQuantity(u32 uCount);
    virtual u32 CollectQuantity(u32 uCount, bool bFlag);
    virtual bool CanCollect(bool /*bFlag*/) const { return !IsFull(); }
    virtual void SetQuantity(u32 uQuantity)
    {
        if (!m_bInfinite)
            m_uQuantity = uQuantity;
    }
    virtual u32 GetQuantity() const { return m_bInfinite ? m_uMaxQuantity : m_uQuantity; }
    virtual void SetSyncQuantity(u32 uQuantity) { SetQuantity(uQuantity); }
    virtual u32 GetSyncQuantity() const { return GetQuantity(); }
    virtual void SetMaxQuantity(u32 uMax) { m_uMaxQuantity = uMax; }
    virtual u32 GetMaxQuantity() const { return m_uMaxQuantity; }
    virtual bool IsEmpty() const { return m_uQuantity == 0; }
    virtual bool IsFull() const { return m_uQuantity >= m_uMaxQuantity; }
    virtual bool HasModels() const { return false; }
    virtual void RenderModels() {}
    virtual void EncloseBounds() {}
    virtual u32 GetForcedStance() const { return 4; }
    virtual u32 GetHandlingMode() const { return 3; }
    virtual bool AllowsTurnWhileUsing() const { return false; }
    virtual bool CanCancel() const { return false; }
    virtual bool BeginUsing(u32 uUsageType, u32 uTransition) { return BeginUsing(GetCurrentState(), uUsageType, uTransition); }
    virtual void OnStateChange(u32 uFrom, u32 uTo);
    virtual void UpdateClientState() = 0;
    virtual void UpdateServerState() = 0;
    virtual void SkipClientState() {}
    virtual void SkipServerState() {}
    virtual bool AttachToOwner(u32 uTypeHash, Kelto_PhysicalObject_AttachmentManager* pxManager);
    virtual void DetachFromOwner(Kelto_PhysicalObject_AttachmentManager* pxManager);

    u32 GetBlueprint() const { return m_uItemHash; }
    s32 GetItemType() const { return m_iItemType; }
    s32 GetItemClass() const { return m_iItemClass; }
    u32 GetSlot() const { return m_uSlot; }
    void SetSlot(u32 uSlot) { m_uSlot = uSlot; }
    u32 GetAttachmentHash() const { return m_uAttachmentHash; }
    u32 GetHashParameter() const { return m_uHashParameter; }
    void SetHashParameter(u32 uHash) { m_uHashParameter = uHash; }
    u32 GetCurrentState() const { return m_ucCurrentState; }
    u32 GetPreviousState() const { return m_ucPreviousState; }
    u32 GetOriginState() const { return m_ucOriginState; }
    u32 GetDestinationState() const { return m_ucDestinationState; }
    u32 GetCurrentUsageType() const { return m_ucUsageType; }
    u32 GetPendingUsageType() const { return m_ucPendingUsageType; }
    u32 GetTransitionType() const { return m_ucTransitionType; }
    u32 GetLastUsageType() const { return m_ucLastUsageType; }
    void ClearLastUsageType() { m_ucLastUsageType = 0; }
    bool IsChangePending() const { return m_bChangePending; }
    u32 GetNextState() const { return m_ucNextState; }
    f32 GetTimeInState() const { return m_fTimeInState; }
    Talmor_Inventory_Group* GetGroup() const { return m_pxGroup; }
    Talmor_Inventory_System* GetParentSystem() const;
    bool IsValidState(u32 uState) const { return uState < 32 && (m_uValidStates & (1u << uState)) != 0; }
    void AddValidState(u32 uState) { m_uValidStates |= 1u << uState; }
    bool IsIdling(bool bStrict) const;
    bool IsUsing(bool bStrict) const;
    // Current and destination state both idling: a usage may begin now.
    bool IsReadyToUse() const { return IsIdling(true); }
    // Current and destination state both using.
    bool IsInUse() const { return IsUsing(true); }
    u32 GetCount() const { return GetQuantity(); }
    // An AI soldier's item that took a hit while held idle; the mark is set once and never cleared.
    bool IsHitMarked() const { return m_bHitMarked; }
    void SetHitMarker() { m_bHitMarked = true; }
    // The magazine of a ranged weapon; an item without one has no rounds and nothing to refill.
    virtual u32 GetRoundsInMagazine() const { return 0; }
    virtual bool IsMagazineFull() const { return IsFull(); }
    // Whether bursts may use the weapon's second fire usage.
    virtual bool HasAlternativeUsage() const { return false; }
    // What the current usage plays on the owner's body, so that the owner's animation can pick it
    // up again after a change of stance. An item in no usage, or whose usage plays nothing there,
    // reports uUSAGE_ANIMATION_NONE.
    static constexpr u32 uUSAGE_ANIMATION_NONE = 19;
    virtual u32 GetUsageAnimationKind() const { return uUSAGE_ANIMATION_NONE; }
    // The body animation of a usage kind for the owner's aiming and move states; 0 for none.
    virtual u32 GetUsageAnimation(u32 /*uKind*/, u32 /*uAimingState*/, u32 /*uMoveState*/) const { return 0; }
    // The item's current action animation pair (first and second), 0 for none.
    virtual void GetActionAnimations(u32& ruFirst, u32& ruSecond) const
    {
        ruFirst = 0;
        ruSecond = 0;
    }
    // Plays the usage kind's body animation again from a position of its cycle (0 to 1).
    virtual void ReplayUsageAnimation(u32 /*uKind*/, f32 /*fPosition*/) {}
    // A mode of the item's own that changes how its owner holds it: the left hand leaves it, and an
    // incapacitated player holds it in a neutral pose. Items without such a mode answer false.
    virtual bool IsSpecialModeOn() const { return false; }
    // The flags of the active controllers of the item's own animation (its model's); 0 for an item
    // without one.
    virtual u32 GetAnimationFlags() const { return 0; }
    // An event that the holder's animation raises on the item (15, 16 or 17, while the item's own
    // animation carries flag 20, 21 or 26). An item with no animation of its own has nothing to
    // follow in them.
    virtual void OnAnimationEvent(u32 /*uEvent*/) {}
    // By the weapon's slot; every item that is not a weapon is WEAPON_KIND_OTHER.
    s32 GetWeaponKind() const;
    bool IsInfinite() const { return m_bInfinite; }
    void SetInfinite(bool bInfinite) { m_bInfinite = bInfinite; }
    u32 GetPersistedWord() const { return m_uPersistedWord; }

    bool ChangeState(u32 uState);
    bool BeginIdling(u32 uFrom, bool bInstant, u32 uTransition);
    bool ProgressIdling();
    bool BeginUsing(u32 uFrom, u32 uUsageType, u32 uTransition);
    bool ProgressUsage();
    bool BeginDeactivating(u32 uFrom, bool bInstant, u32 uTransition);
    bool ProgressDeactivation();
    bool Activate(bool bInstant, u32 uTransition);
    bool Deactivate(bool bInstant, u32 uTransition);
    bool RequestBeginUsage(u32 uUsageType, u32 uTransition);
    bool Skip();

    bool HasAttachment() const;
    u32 GetAttachmentPoint() const;
    // The attachment the item made on its owner (0: none).
    u32 GetAttachmentID() const { return m_uAttachmentID; }
    void RemoveFromOwner();

protected:
    // Which copy of the item this is: the master, a server-side slave or a client-side slave.
    bool IsMasterCopy() const;
    bool IsServerSideCopy() const;
    bool IsClientSideCopy() const;

private:
    static const u32 uNO_STATE = 0xFF;
    u32 FirstValid(std::initializer_list<u32> xCandidates) const;
    // Sends one of the item messages from and to the owner (or to its client copies).
    void SendItemMessage(u16 usID, u32 uPacked, u32 uTo) const;
    u32 GetOwnerGuid() const;
    u32 GetGroupHash() const;
    void RunStateUpdate(bool bSkip);
    // Takes the state change that was asked for (and any its hook asks for in turn) now, not at
    // the next update; true when there was one.
    bool ApplyPendingChange();
    // Whether an item message's group word names this item's group.
    bool NamesOwnGroup(const Kelto_Message& rxMessage) const;
    Kelto_PhysicalObject_AttachmentManager* GetOwnerAttachmentManager() const;

    Talmor_Inventory_Group* m_pxGroup;
    u32 m_uItemHash;
    u32 m_uGuid;
    u32 m_uSlot;
    u32 m_uAttachmentHash;
    u32 m_uAttachmentPoint;
    // The attachment the item made on its owner (0: none).
    u32 m_uAttachmentID;
    u32 m_uHashParameter;
    s32 m_iItemType;
    const Kelto_UnicodeChar* m_pwszDisplayName;
    u32 m_uPersistedWord;
    u32 m_uQuantity;
    u32 m_uMaxQuantity;
    bool m_bInfinite;
    s32 m_iItemClass;
    f32 m_fLastMessageTime;
    u32 m_uValidStates;
    f32 m_fTimeInState;
    // The state word and the usage word, one field each.
    u8 m_ucPreviousState;
    u8 m_ucCurrentState;
    u8 m_ucNextState;
    bool m_bChangePending;
    u8 m_ucOriginState;
    u8 m_ucDestinationState;
    bool m_bSuppressMessages;
    u8 m_ucUsageType;
    u8 m_ucTransitionType;
    u8 m_ucPendingUsageType;
    u8 m_ucPendingTransitionType;
    u8 m_ucLastUsageType;
    bool m_bHitMarked = false;
};

#endif
