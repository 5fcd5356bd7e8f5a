/*
 * Keeps one shared loadout state for the local player: the unlocked rifles, pistols, SMGs and
 * items, the index selected in each weapon list, the item counts and the carrying capacity.
 * SelectLoadout fills it from the level's blueprints, first building the lists, then matching the
 * default loadout against them, then working out the capacity left. Name, image, description and
 * newness queries turn a list index back into a hash and look up its blueprint on each call.
 * Accessors hand out references into the state, so callers can change selections and counts
 * directly. WritePlayerInitialise flattens the result into an array of words.
 */
#include "project/talmor/game/independent/actor/talmor_actor_playerloadoutselector.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"
#include "project/talmor/game/independent/core/talmor_settings.h"

namespace
{
// Each player number has its own pair of level parameters: one names the blueprint of available
// weapons and items, the other the default loadout.
const u32 uPARAM_AVAILABLE_PLAYER1 = 0xCA66A2F0;
const u32 uPARAM_AVAILABLE_PLAYER2 = 0xCA66A2F1;
const u32 uPARAM_DEFAULT_PLAYER1 = 0x0BA638D9;
const u32 uPARAM_DEFAULT_PLAYER2 = 0x0BA638DA;
const u32 uPARAM_MAX_ITEM_CAPACITY = 0xC2707C31;
const u32 uPARAM_BINOS = 0x0596652B;
const u32 uPARAM_ROCK = 0x00357F65;
const u32 uPARAM_RIFLE_SLOT = 0x73A104C6;
const u32 uPARAM_PISTOL_SLOT = 0x163EC7F5;
// The SMG list takes its default from this slot; see ApplyDefaultLoadout.
const u32 uPARAM_OTHER_SLOT = 0x8C12610E;
const u32 uPARAM_STRING_TABLE = 0xA7193E5D;
const u32 uPARAM_NAME = 0x07D3E1FD;
const u32 uPARAM_WEAPON_IMAGE = Talmor_Actor_PlayerLoadoutSelector::PARAM_WEAPON_IMAGE;
const u32 uPARAM_WEAPON_DESCRIPTION = 0xDAB15A59;
const u32 uPARAM_ITEM_IMAGE = Talmor_Actor_PlayerLoadoutSelector::PARAM_ITEM_IMAGE;
const u32 uPARAM_ITEM_DESCRIPTION = 0x5AAC58D0;
// The lists are numbered parameters of two digits from 01.
const u32 uARRAY_DIGITS = 2;

// Selections are indices into the filtered lists, not hashes, so they mean something only against
// the current contents of those lists. auItemCounts runs parallel to xItems: count i belongs to
// item i.
struct SelectorState
{
    Talmor_Actor_PlayerLoadoutSelector::List xRifles;
    Talmor_Actor_PlayerLoadoutSelector::List xPistols;
    Talmor_Actor_PlayerLoadoutSelector::List xSMGs;
    Talmor_Actor_PlayerLoadoutSelector::List xItems;
    u32 uSelectedRifle = 0;
    u32 uSelectedPistol = 0;
    u32 uSelectedSMG = 0;
    u32 auItemCounts[Talmor_Actor_PlayerLoadoutSelector::NUM_ITEM_COUNTS] = {};
    u32 uMaxItemCapacity = 0;
    // Starts at the default while the maximum starts at 0, so remaining exceeds maximum until the
    // first UpdateRemainingItemCapacity. ResetAll restores the same pair, and
    // WritePlayerInitialise allows for it.
    u32 uRemainingItemCapacity = Talmor_Actor_PlayerLoadoutSelector::DEFAULT_MAX_ITEM_CAPACITY;
    u32 uPreviousRemainingItemCapacity = 0;
    u32 uDefaultLoadout = 0;
    u32 uBinosHash = 0;
    u32 uRockHash = 0;
    // Null means the built-in world is used. This pointer and the profile below are borrowed:
    // nothing here deletes them, so they must outlive their use or be set back to null.
    Talmor_Actor_PlayerLoadoutSelector_World* pxWorld = nullptr;
    const Talmor_GeneralGameSettings* pxProfile = nullptr;
};

// The state is a function-local static, built on first use, so it doesn't depend on the
// initialisation order of other globals.
SelectorState& LS()
{
    static SelectorState s_xState;
    return s_xState;
}

// Returns the installed world, or a default one when none is set. The choice is made on each call,
// so SetWorld takes effect at once, but lists already filtered stay as they were.
Talmor_Actor_PlayerLoadoutSelector_World& LoadoutWorld()
{
    static Talmor_Actor_PlayerLoadoutSelector_World s_xWorld;
    return LS().pxWorld ? *LS().pxWorld : s_xWorld;
}

const Kelto_Blueprint* LoadoutBlueprint(u32 uHash)
{
    return Kelto_Blueprint_System::GetBlueprint(Talmor_Actor_PlayerLoadoutSelector::LOADOUT_BLUEPRINT_TYPE, uHash);
}

// The range test covers both an empty list, where a selection of 0 is already out of range, and an
// index left over from a longer list. Callers get null in either case.
const Kelto_Blueprint* EntryBlueprint(const Talmor_Actor_PlayerLoadoutSelector::List& rxList, u32 uIndex, u32 uType)
{
    if (uIndex >= rxList.GetSize())
        return nullptr;
    return Kelto_Blueprint_System::GetBlueprint(uType, rxList[uIndex]);
}

const Kelto_UnicodeChar* EntryName(const Kelto_Blueprint* pxBlueprint)
{
    if (!pxBlueprint)
        return nullptr;
    // A text is found by two keys: the hash of the blueprint's string table name gives the page,
    // and the name parameter gives the entry on it. HasString is asked first so that an absent
    // text yields null.
    const u32 uPage = pxBlueprint->GetBlueprintValueString(uPARAM_STRING_TABLE, "").GetHashID();
    const u32 uText = pxBlueprint->GetBlueprintValueHash(uPARAM_NAME, 0);
    return Kelto_HashedLocalisedText::HasString(uPage, uText) ? Kelto_HashedLocalisedText::GetString(uPage, uText)
                                                             : nullptr;
}

// An entry counts as new only if its blueprint exists as well, so an out-of-range index is
// rejected before rxList[uIndex] is read.
bool EntryIsNew(const Talmor_Actor_PlayerLoadoutSelector::List& rxList, u32 uIndex, u32 uType)
{
    return EntryBlueprint(rxList, uIndex, uType) && LoadoutWorld().IsNew(rxList[uIndex]);
}

u32 EntryHash(const Kelto_Blueprint* pxBlueprint, u32 uParam)
{
    return pxBlueprint ? pxBlueprint->GetBlueprintValueHash(uParam, 0) : 0;
}

// Locked entries are dropped straight after reading, so every later index refers to the filtered
// list and not to the numbering in the blueprint.
void ReadList(const Kelto_Blueprint& rxBlueprint, const char* szName, Talmor_Actor_PlayerLoadoutSelector::List& rxList)
{
    rxBlueprint.ReadArrayParameter(Kelto_GetHashID(szName), uARRAY_DIGITS, rxList);
    Talmor_Actor_PlayerLoadoutSelector::RemoveLockedEntries(rxList);
}

// Finds the default's index by hash. With {A, B, C} and default C the selection becomes 2; if C
// was locked and removed, it falls back to 0, the first entry. A duplicate resolves to its first
// occurrence. An empty list leaves the selection unchanged, which the range checks in
// EntryBlueprint and SelectedHash tolerate.
void SelectDefault(const Talmor_Actor_PlayerLoadoutSelector::List& rxList, u32 uDefault, u32& ruSelected)
{
    if (rxList.GetSize() == 0)
        return;
    ruSelected = 0;
    for (u32 u = 0; u < rxList.GetSize(); ++u)
        if (rxList[u] == uDefault)
        {
            ruSelected = u;
            return;
        }
}

// Yields 0 when nothing valid is selected, so an empty weapon list is written out as a zero hash.
u32 SelectedHash(const Talmor_Actor_PlayerLoadoutSelector::List& rxList, u32 uSelected)
{
    return uSelected < rxList.GetSize() ? rxList[uSelected] : 0;
}
} // namespace

// ---------------------------------------------------------------------------
// The default world

u32 Talmor_Actor_PlayerLoadoutSelector_World::GetLevelHash() { return Talmor_Settings::GetLevelID(); }

bool Talmor_Actor_PlayerLoadoutSelector_World::IsPlayerTwo()
{
    // Only a co-op game outside the challenge mode has two players' loadouts.
    if (!Talmor_Settings::IsCoopGame() || Talmor_Settings::IsChallengeMode())
        return false;
    // No lobby member's data names a player two, so the joining machine is.
    return !Kelto_Network::IsServer();
}

// Without a profile everything is locked, which would leave all four lists empty. With this world
// in use, SetProfileSettings must therefore come before SelectLoadout.
bool Talmor_Actor_PlayerLoadoutSelector_World::IsUnlocked(u32 uHash)
{
    const Talmor_GeneralGameSettings* pxProfile = LS().pxProfile;
    return pxProfile && pxProfile->IsWeaponUnlocked(uHash);
}

bool Talmor_Actor_PlayerLoadoutSelector_World::IsNew(u32 uHash)
{
    const Talmor_GeneralGameSettings* pxProfile = LS().pxProfile;
    return pxProfile && pxProfile->IsNewWeapon(uHash);
}

// ---------------------------------------------------------------------------
// The selector

void Talmor_Actor_PlayerLoadoutSelector::SetWorld(Talmor_Actor_PlayerLoadoutSelector_World* pxWorld) { LS().pxWorld = pxWorld; }

// Stores the pointer only. Lists that are already built are not filtered again; a changed profile
// shows in them after the next SelectLoadout.
void Talmor_Actor_PlayerLoadoutSelector::SetProfileSettings(const Talmor_GeneralGameSettings* pxSettings)
{
    LS().pxProfile = pxSettings;
}

// Returns the loadout data to its starting values but keeps the installed world and profile, so
// SelectLoadout can run again without setting them up. Reset is the narrower version.
void Talmor_Actor_PlayerLoadoutSelector::ResetAll()
{
    SelectorState& s = LS();
    s.xRifles.Destroy();
    s.xPistols.Destroy();
    s.xSMGs.Destroy();
    s.xItems.Destroy();
    s.uSelectedRifle = s.uSelectedPistol = s.uSelectedSMG = 0;
    for (u32& ruCount : s.auItemCounts)
        ruCount = 0;
    s.uMaxItemCapacity = 0;
    s.uRemainingItemCapacity = DEFAULT_MAX_ITEM_CAPACITY;
    s.uPreviousRemainingItemCapacity = 0;
    s.uDefaultLoadout = 0;
    s.uBinosHash = s.uRockHash = 0;
}

// The order of the three steps matters: defaults are matched against the available lists, and the
// capacity depends on the maximum read with those lists and on the counts set by the defaults.
void Talmor_Actor_PlayerLoadoutSelector::SelectLoadout()
{
    Talmor_Actor_PlayerLoadoutSelector_World& w = LoadoutWorld();
    const Kelto_Blueprint* pxLevel = Kelto_Blueprint_System::GetBlueprint(LEVEL_BLUEPRINT_TYPE, w.GetLevelHash());
    const bool bPlayerTwo = w.IsPlayerTwo();
    const Kelto_Blueprint* pxDefault = nullptr;
    const Kelto_Blueprint* pxAvailable = nullptr;
    if (pxLevel)
    {
        pxAvailable = LoadoutBlueprint(
            pxLevel->GetBlueprintValueHash(bPlayerTwo ? uPARAM_AVAILABLE_PLAYER2 : uPARAM_AVAILABLE_PLAYER1, 0));
        pxDefault = LoadoutBlueprint(
            pxLevel->GetBlueprintValueHash(bPlayerTwo ? uPARAM_DEFAULT_PLAYER2 : uPARAM_DEFAULT_PLAYER1, 0));
    }
    // Both blueprints are replaced if either is missing. A level that names a good availability
    // blueprint but no usable default gets the fallback for both, so the two always come from the
    // same source.
    if (!pxLevel || !pxAvailable || !pxDefault)
    {
        pxDefault = LoadoutBlueprint(bPlayerTwo ? FALLBACK_DEFAULT_PLAYER2 : FALLBACK_DEFAULT_PLAYER1);
        pxAvailable = LoadoutBlueprint(bPlayerTwo ? FALLBACK_AVAILABLE_PLAYER2 : FALLBACK_AVAILABLE_PLAYER1);
    }
    const Kelto_Blueprint* pxLoudout = pxDefault;
    const Kelto_Blueprint* pxAvailabilityLoudout = pxAvailable;
    KELTO_ASSERT(pxLoudout, "Failed to get default loudout BP. Default player loadout values will be undefined.");
    KELTO_ASSERT(pxAvailabilityLoudout,
                 "Failed to get inventory available loudout BP. Cannot populate available weapons lists.");
    // A blueprint that is still missing skips its step, and the fields that step would have set
    // keep their earlier values.
    if (pxAvailable)
        PopulateAvailableLists(*pxAvailable);
    if (pxDefault)
        ApplyDefaultLoadout(*pxDefault);
    UpdateRemainingItemCapacity();
}

// Rebuilds the lists without touching selections or item counts. Those still refer to the old
// lists until ApplyDefaultLoadout runs, so the two are called together.
void Talmor_Actor_PlayerLoadoutSelector::PopulateAvailableLists(const Kelto_Blueprint& rxAvailability)
{
    SelectorState& s = LS();
    s.xRifles.Clear();
    s.xPistols.Clear();
    s.xSMGs.Clear();
    s.xItems.Clear();
    ReadList(rxAvailability, "Rifle", s.xRifles);
    ReadList(rxAvailability, "Pistol", s.xPistols);
    ReadList(rxAvailability, "SMG", s.xSMGs);
    ReadList(rxAvailability, "Item", s.xItems);
    // A missing parameter gives the default maximum, while an explicit 0 is kept as 0. The value
    // is read as signed so that a negative can be recognised before the conversion to unsigned.
    const s32 iMax = rxAvailability.GetBlueprintValueInt(uPARAM_MAX_ITEM_CAPACITY, static_cast<s32>(DEFAULT_MAX_ITEM_CAPACITY));
    // A negative capacity carries nothing.
    s.uMaxItemCapacity = iMax > 0 ? static_cast<u32>(iMax) : 0;
    s.uBinosHash = rxAvailability.GetBlueprintValueHash(uPARAM_BINOS, 0);
    s.uRockHash = rxAvailability.GetBlueprintValueHash(uPARAM_ROCK, 0);
}

// Filters in place. The index advances only past entries that are kept, because Erase brings
// another entry into position u that must be tested too: with {A, B, C} and B locked, u stays at 1
// and C is examined next.
void Talmor_Actor_PlayerLoadoutSelector::RemoveLockedEntries(List& rxList)
{
    Talmor_Actor_PlayerLoadoutSelector_World& w = LoadoutWorld();
    u32 u = 0;
    while (u < rxList.GetSize())
    {
        if (w.IsUnlocked(rxList[u]))
            ++u;
        else
            rxList.Erase(u);
    }
}

// Needs the lists from PopulateAvailableLists, since each default is looked up in them. The
// blueprint's own hash is kept as the identity of the default loadout.
void Talmor_Actor_PlayerLoadoutSelector::ApplyDefaultLoadout(const Kelto_Blueprint& rxDefault)
{
    SelectorState& s = LS();
    s.uDefaultLoadout = rxDefault.GetHashID();
    SelectDefault(s.xRifles, rxDefault.GetBlueprintValueHash(uPARAM_RIFLE_SLOT, 0), s.uSelectedRifle);
    SelectDefault(s.xPistols, rxDefault.GetBlueprintValueHash(uPARAM_PISTOL_SLOT, 0), s.uSelectedPistol);
    SelectDefault(s.xSMGs, rxDefault.GetBlueprintValueHash(uPARAM_OTHER_SLOT, 0), s.uSelectedSMG);
    List xItems, xCounts;
    rxDefault.ReadArrayParameter(Kelto_GetHashID("Item"), uARRAY_DIGITS, xItems);
    rxDefault.ReadArrayParameter(Kelto_GetHashID("ItemCount"), uARRAY_DIGITS, xCounts);
    // Counts are reordered from the default blueprint's order into that of the available list.
    // With available items {A, B} and defaults {B, A} counted {3, 1}, slot 0 gets 1 and slot 1
    // gets 3. An available item that the defaults don't mention gets 0, and a default item that is
    // not available is ignored.
    for (u32 l = 0; l < s.xItems.GetSize(); ++l)
    {
        u32 uCount = 0;
        for (u32 m = 0; m < xItems.GetSize(); ++m)
        {
            if (xItems[m] != s.xItems[l])
                continue;
            if (m < xCounts.GetSize())
                uCount = xCounts[m];
            else
                KELTO_ASSERT(false, "There are more item counts than items in the loadout BP");
            // The first match decides; a repeated item in the default blueprint doesn't add to the
            // count.
            break;
        }
        // The list may be longer than the count array, so items past its end remain listed but
        // have no count.
        if (l < NUM_ITEM_COUNTS)
            s.auItemCounts[l] = uCount;
    }
}

// Must be called after counts change through GetItemCounts, because nothing recomputes the
// remainder by itself. The old value is saved first, so a caller can compare before and after; a
// second call with no change in between makes the two equal.
void Talmor_Actor_PlayerLoadoutSelector::UpdateRemainingItemCapacity()
{
    SelectorState& s = LS();
    s.uPreviousRemainingItemCapacity = s.uRemainingItemCapacity;
    // Six counts from blueprints and the loadout page can pass what 32 bits hold.
    s64 iRemaining = static_cast<s64>(s.uMaxItemCapacity);
    // Each count costs one unit of capacity, whatever the item. A maximum of 10 with counts 3 and
    // 2 leaves 5.
    for (u32 uCount : s.auItemCounts)
        iRemaining -= static_cast<s64>(uCount);
    // Carrying more than the maximum, such as 12 against 10, gives 0 rather than a negative that
    // would wrap to a huge unsigned value.
    if (iRemaining < 0)
        s.uRemainingItemCapacity = 0;
    else
        s.uRemainingItemCapacity = iRemaining > static_cast<s64>(s.uMaxItemCapacity) ? s.uMaxItemCapacity
                                                                                      : static_cast<u32>(iRemaining);
}

// Empties the lists and counts but keeps the selected indices, both capacities and the binos and
// rock hashes. Queries on a selection then find an empty list and return null, false or 0 until
// SelectLoadout fills it again.
void Talmor_Actor_PlayerLoadoutSelector::Reset()
{
    SelectorState& s = LS();
    s.uDefaultLoadout = 0;
    s.xRifles.Clear();
    s.xPistols.Clear();
    s.xSMGs.Clear();
    s.xItems.Clear();
    for (u32& ruCount : s.auItemCounts)
        ruCount = 0;
}

// ---------------------------------------------------------------------------
// Queries

const Kelto_UnicodeChar* Talmor_Actor_PlayerLoadoutSelector::GetSelectedRifleName()
{
    // The name, newness, image and description queries share this pattern: list and index to
    // blueprint, then blueprint to value. An invalid selection passes through as null and needs no
    // check here.
    return EntryName(EntryBlueprint(LS().xRifles, LS().uSelectedRifle, WEAPON_BLUEPRINT_TYPE));
}
const Kelto_UnicodeChar* Talmor_Actor_PlayerLoadoutSelector::GetSelectedPistolName()
{
    return EntryName(EntryBlueprint(LS().xPistols, LS().uSelectedPistol, WEAPON_BLUEPRINT_TYPE));
}
const Kelto_UnicodeChar* Talmor_Actor_PlayerLoadoutSelector::GetSelectedSMGName()
{
    return EntryName(EntryBlueprint(LS().xSMGs, LS().uSelectedSMG, WEAPON_BLUEPRINT_TYPE));
}
bool Talmor_Actor_PlayerLoadoutSelector::IsSelectedRifleNew()
{
    return EntryIsNew(LS().xRifles, LS().uSelectedRifle, WEAPON_BLUEPRINT_TYPE);
}
bool Talmor_Actor_PlayerLoadoutSelector::IsSelectedPistolNew()
{
    return EntryIsNew(LS().xPistols, LS().uSelectedPistol, WEAPON_BLUEPRINT_TYPE);
}
bool Talmor_Actor_PlayerLoadoutSelector::IsSelectedSMGNew()
{
    return EntryIsNew(LS().xSMGs, LS().uSelectedSMG, WEAPON_BLUEPRINT_TYPE);
}
u32 Talmor_Actor_PlayerLoadoutSelector::GetSelectedRifleImage()
{
    return EntryHash(EntryBlueprint(LS().xRifles, LS().uSelectedRifle, WEAPON_BLUEPRINT_TYPE), uPARAM_WEAPON_IMAGE);
}
u32 Talmor_Actor_PlayerLoadoutSelector::GetSelectedPistolImage()
{
    return EntryHash(EntryBlueprint(LS().xPistols, LS().uSelectedPistol, WEAPON_BLUEPRINT_TYPE), uPARAM_WEAPON_IMAGE);
}
u32 Talmor_Actor_PlayerLoadoutSelector::GetSelectedSMGImage()
{
    return EntryHash(EntryBlueprint(LS().xSMGs, LS().uSelectedSMG, WEAPON_BLUEPRINT_TYPE), uPARAM_WEAPON_IMAGE);
}
u32 Talmor_Actor_PlayerLoadoutSelector::GetSelectedRifleDescription()
{
    return EntryHash(EntryBlueprint(LS().xRifles, LS().uSelectedRifle, WEAPON_BLUEPRINT_TYPE), uPARAM_WEAPON_DESCRIPTION);
}
u32 Talmor_Actor_PlayerLoadoutSelector::GetSelectedPistolDescription()
{
    return EntryHash(EntryBlueprint(LS().xPistols, LS().uSelectedPistol, WEAPON_BLUEPRINT_TYPE), uPARAM_WEAPON_DESCRIPTION);
}
u32 Talmor_Actor_PlayerLoadoutSelector::GetSelectedSMGDescription()
{
    return EntryHash(EntryBlueprint(LS().xSMGs, LS().uSelectedSMG, WEAPON_BLUEPRINT_TYPE), uPARAM_WEAPON_DESCRIPTION);
}
const Kelto_UnicodeChar* Talmor_Actor_PlayerLoadoutSelector::GetItemName(u32 uIndex)
{
    // Items use their own blueprint type and an index from the caller, which may be past the end
    // of the list.
    return EntryName(EntryBlueprint(LS().xItems, uIndex, ITEM_BLUEPRINT_TYPE));
}
bool Talmor_Actor_PlayerLoadoutSelector::IsItemNew(u32 uIndex) { return EntryIsNew(LS().xItems, uIndex, ITEM_BLUEPRINT_TYPE); }
u32 Talmor_Actor_PlayerLoadoutSelector::GetItemImage(u32 uIndex)
{
    return EntryHash(EntryBlueprint(LS().xItems, uIndex, ITEM_BLUEPRINT_TYPE), uPARAM_ITEM_IMAGE);
}
u32 Talmor_Actor_PlayerLoadoutSelector::GetItemDescription(u32 uIndex)
{
    return EntryHash(EntryBlueprint(LS().xItems, uIndex, ITEM_BLUEPRINT_TYPE), uPARAM_ITEM_DESCRIPTION);
}

// Checks against the count array, not the item list, so a slot with no item behind it can still be
// read.
u32 Talmor_Actor_PlayerLoadoutSelector::GetItemCount(u32 uIndex)
{
    return uIndex < NUM_ITEM_COUNTS ? LS().auItemCounts[uIndex] : 0;
}

// Types are numbered from 1: type 1 reads slot 0. Type 0 must be refused before the subtraction,
// which would otherwise wrap round.
u32 Talmor_Actor_PlayerLoadoutSelector::GetItemCountByType(u32 uType)
{
    return uType >= 1 && uType <= NUM_ITEM_COUNTS ? LS().auItemCounts[uType - 1] : 0;
}

// Counts the slots in use, not the items carried: counts {3, 0, 2} give 2. WritePlayerInitialise
// sizes its output by this and skips slots by the same test for zero, so the two must stay in
// step.
u32 Talmor_Actor_PlayerLoadoutSelector::GetNumItemEntries()
{
    u32 uEntries = 0;
    for (u32 uCount : LS().auItemCounts)
        if (uCount != 0)
            ++uEntries;
    return uEntries;
}

// These lists are live references. Erasing an entry doesn't move the selected index, so a caller
// that edits a list must also see to its selection.
Talmor_Actor_PlayerLoadoutSelector::List& Talmor_Actor_PlayerLoadoutSelector::GetRifles() { return LS().xRifles; }
Talmor_Actor_PlayerLoadoutSelector::List& Talmor_Actor_PlayerLoadoutSelector::GetPistols() { return LS().xPistols; }
Talmor_Actor_PlayerLoadoutSelector::List& Talmor_Actor_PlayerLoadoutSelector::GetSMGs() { return LS().xSMGs; }
Talmor_Actor_PlayerLoadoutSelector::List& Talmor_Actor_PlayerLoadoutSelector::GetItems() { return LS().xItems; }
u32& Talmor_Actor_PlayerLoadoutSelector::SelectedRifle() { return LS().uSelectedRifle; }
u32& Talmor_Actor_PlayerLoadoutSelector::SelectedPistol() { return LS().uSelectedPistol; }
u32& Talmor_Actor_PlayerLoadoutSelector::SelectedSMG() { return LS().uSelectedSMG; }
// Points at an array of NUM_ITEM_COUNTS elements; the caller must keep within that bound.
u32* Talmor_Actor_PlayerLoadoutSelector::GetItemCounts() { return LS().auItemCounts; }
u32 Talmor_Actor_PlayerLoadoutSelector::GetMaxItemCapacity() { return LS().uMaxItemCapacity; }
u32 Talmor_Actor_PlayerLoadoutSelector::GetRemainingItemCapacity() { return LS().uRemainingItemCapacity; }
u32 Talmor_Actor_PlayerLoadoutSelector::GetPreviousRemainingItemCapacity() { return LS().uPreviousRemainingItemCapacity; }
u32 Talmor_Actor_PlayerLoadoutSelector::GetDefaultLoadout() { return LS().uDefaultLoadout; }
u32 Talmor_Actor_PlayerLoadoutSelector::GetBinosHash() { return LS().uBinosHash; }
u32 Talmor_Actor_PlayerLoadoutSelector::GetRockHash() { return LS().uRockHash; }

// Writes eight fixed words, then a hash and count pair for each item slot in use, and returns the
// number of words written. The carried amount comes from the last UpdateRemainingItemCapacity, so
// that must be up to date with the counts.
u32 Talmor_Actor_PlayerLoadoutSelector::WritePlayerInitialise(u32* puWords, u32 uMaxWords)
{
    SelectorState& s = LS();
    const u32 uEntries = GetNumItemEntries();
    // Two slots in use need 8 + 2 * 2 = 12 words. The size is checked before anything is written,
    // so a null or short buffer is left untouched and the result is 0. Adding a fixed word below
    // means raising the 8.
    const u32 uWords = 8 + 2 * uEntries;
    if (!puWords || uWords > uMaxWords)
        return 0;
    u32 u = 0;
    puWords[u++] = s.uDefaultLoadout;
    puWords[u++] = SelectedHash(s.xRifles, s.uSelectedRifle);
    puWords[u++] = SelectedHash(s.xPistols, s.uSelectedPistol);
    puWords[u++] = SelectedHash(s.xSMGs, s.uSelectedSMG);
    puWords[u++] = s.uBinosHash;
    puWords[u++] = s.uRockHash;
    puWords[u++] = uEntries;
    // Before any blueprint the remaining capacity stands above the maximum: nothing is carried then.
    puWords[u++] = s.uRemainingItemCapacity < s.uMaxItemCapacity ? s.uMaxItemCapacity - s.uRemainingItemCapacity : 0;
    for (u32 l = 0; l < NUM_ITEM_COUNTS; ++l)
    {
        if (s.auItemCounts[l] == 0)
            continue;
        // A count in a slot beyond the item list is still written, with hash 0, so that the number
        // of pairs matches the entry count already written.
        puWords[u++] = l < s.xItems.GetSize() ? s.xItems[l] : 0;
        puWords[u++] = s.auItemCounts[l];
    }
    return u;
}
