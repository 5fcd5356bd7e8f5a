#ifndef TALMOR_ACTOR_PLAYERLOADOUTSELECTOR_H
#define TALMOR_ACTOR_PLAYERLOADOUTSELECTOR_H

// The local player's choice of equipment for the next level: one rifle, one pistol and one
// SMG out of those the level allows and the profile has unlocked, and a count for each item.
// The loading screen fills it, the loadout page changes it, and the network player sends it
// to the server in its player-initialise message. There is no instance: it is static state.

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Blueprint;
class Talmor_GeneralGameSettings;

// What the selector reaches beyond its blueprints; tests replace it.
class Talmor_Actor_PlayerLoadoutSelector_World
{
public:
    virtual ~Talmor_Actor_PlayerLoadoutSelector_World() {}
    virtual u32 GetLevelHash();
    virtual bool IsPlayerTwo();
    // The player profile's unlocked and newly unlocked weapons and items.
    virtual bool IsUnlocked(u32 uHash);
    virtual bool IsNew(u32 uHash);
};

class Talmor_Actor_PlayerLoadoutSelector
{
public:
    static constexpr u32 NUM_ITEM_COUNTS = 6;
    static constexpr u32 LEVEL_BLUEPRINT_TYPE = 0x85253153;
    static constexpr u32 LOADOUT_BLUEPRINT_TYPE = 0x1410F8A8; // "Loadout"
    static constexpr u32 WEAPON_BLUEPRINT_TYPE = 0x9372777F;
    static constexpr u32 ITEM_BLUEPRINT_TYPE = 0x2D6282F8;
    // The picture of a weapon's and of an item's blueprint, which the HUD shows too.
    static constexpr u32 PARAM_WEAPON_IMAGE = 0x602B7D68;
    static constexpr u32 PARAM_ITEM_IMAGE = 0x4C52EA51;
    static constexpr u32 FALLBACK_DEFAULT_PLAYER1 = 0x906AE0BC;
    static constexpr u32 FALLBACK_AVAILABLE_PLAYER1 = 0xF276EDA8;
    static constexpr u32 FALLBACK_DEFAULT_PLAYER2 = 0x5F3A1B5C;
    static constexpr u32 FALLBACK_AVAILABLE_PLAYER2 = 0x49EB0715;
    static constexpr u32 DEFAULT_MAX_ITEM_CAPACITY = 10;

    typedef Kelto_Collection_Vector<u32> List;

    // Null: the game's own systems.
    static void SetWorld(Talmor_Actor_PlayerLoadoutSelector_World* pxWorld);
    // The profile whose unlocks the default world reads; null: nothing is unlocked.
    static void SetProfileSettings(const Talmor_GeneralGameSettings* pxSettings);

    static void SelectLoadout();
    static void PopulateAvailableLists(const Kelto_Blueprint& rxAvailability);
    static void ApplyDefaultLoadout(const Kelto_Blueprint& rxDefault);
    static void RemoveLockedEntries(List& rxList);
    static void UpdateRemainingItemCapacity();
    static void Reset();
    // Every field back to its value at program start (tests).
    static void ResetAll();

    static const Kelto_UnicodeChar* GetSelectedRifleName();
    static const Kelto_UnicodeChar* GetSelectedPistolName();
    static const Kelto_UnicodeChar* GetSelectedSMGName();
    static bool IsSelectedRifleNew();
    static bool IsSelectedPistolNew();
    static bool IsSelectedSMGNew();
    static u32 GetSelectedRifleImage();
    static u32 GetSelectedPistolImage();
    static u32 GetSelectedSMGImage();
    static u32 GetSelectedRifleDescription();
    static u32 GetSelectedPistolDescription();
    static u32 GetSelectedSMGDescription();
    static const Kelto_UnicodeChar* GetItemName(u32 uIndex);
    static bool IsItemNew(u32 uIndex);
    static u32 GetItemImage(u32 uIndex);
    static u32 GetItemDescription(u32 uIndex);

    static bool HasRifles() { return GetRifles().GetSize() > 0; }
    static bool HasPistols() { return GetPistols().GetSize() > 0; }
    static bool HasSMGs() { return GetSMGs().GetSize() > 0; }
    static bool HasItemEntries(u32 uCount) { return GetItems().GetSize() >= uCount; }
    static u32 GetItemCount(u32 uIndex);
    static u32 GetItemCountByType(u32 uType);
    static u32 GetNumItemEntries();

    static List& GetRifles();
    static List& GetPistols();
    static List& GetSMGs();
    static List& GetItems();
    static u32& SelectedRifle();
    static u32& SelectedPistol();
    static u32& SelectedSMG();
    static u32* GetItemCounts();
    static u32 GetMaxItemCapacity();
    static u32 GetRemainingItemCapacity();
    static u32 GetPreviousRemainingItemCapacity();
    static u32 GetDefaultLoadout();
    static u32 GetBinosHash();
    static u32 GetRockHash();

    // The selector's part of the player-initialise message, in its order: default loadout; rifle, pistol
    // and SMG; binos and rock; the non-zero count; the items carried; then a hash and count per item.
    // The number of 32-bit words written (at most uMaxWords; 0 when they do not fit).
    static u32 WritePlayerInitialise(u32* puWords, u32 uMaxWords);
};

#endif
