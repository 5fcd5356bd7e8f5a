// The objective render list, the objective lines and marker elements, and the shot-score popup
// of the local player's HUD.

#include <algorithm>
#include <cstdio>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/objective/kelto_cliententity_objective.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler_internal.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler_world.h"

namespace
{
// Keys of the HUD blueprint. InitialiseRenderList reads them once and keeps the values in the HUD
// state, so a later change of the blueprint shows only after FreeRenderList and another
// initialise.
constexpr u32 uCAPACITY_KEY = 0xA6D89815u;
constexpr u32 uSHOWN_SOUND_KEY = 0x4E6C076Bu;
constexpr u32 uCOMPLETED_SOUND_KEY = 0x0D34BA4Eu;
constexpr u32 uREMOVED_SOUND_KEY = 0xFF8F5E92u;
// Objective states as GetObjective reports them. Only changes to ready or complete reach the list
// through ObjectiveStateChanged; a pending objective makes ExpireEntries drop its entry at once.
constexpr u32 uSTATE_PENDING = 0;
constexpr u32 uSTATE_READY = 1;
constexpr u32 uSTATE_COMPLETE = 2;
constexpr u32 uSTATE_FAILED = 3;
// Characters in one objective line, the terminator included. RenderObjectiveLine adds 40 to it for
// the count suffix.
constexpr u32 uLINE_SIZE = 256;
// The menu strings of the objective lines and the shot-score readout.
constexpr u32 uSTRING_BECAME_READY = 0x7D99AF7Eu;
constexpr u32 uSTRING_COUNT_CHANGED = 0x364CC799u;
constexpr u32 uSTRING_COMPLETE = 0x20BC261Bu;
constexpr u32 uSTRING_FAILED = 0x31A9599Fu;
constexpr u32 uSTRING_COUNT_FORMAT = 0xE1E2FAFAu;
constexpr u32 uSTRING_SECOND_WITH_KIND = 0xE6BD2F5Fu;
constexpr u32 uSTRING_SECOND_WITHOUT_KIND = 0x845C47D9u;
constexpr u32 uSTRING_NO_SECOND_NO_KIND = 0x6D023434u;
// Indexed by shot kind minus one: kind 1 takes the first string and kind 3 the last.
// GetShotKindLabel checks the range before it indexes.
constexpr u32 auSTRING_KINDS[] = {0x7BF00814u, 0x02D85C58u, 0x077E1437u};
// The HUD elements that draw an objective marker.
constexpr u32 uELEMENT_SHOWN = 26;
constexpr u32 uELEMENT_HIDDEN = 27;
constexpr u32 uELEMENT_ACTIVE = 28;
// Added to a marker type of 1 to 11, so typed markers use elements 31 to 41. Type 0 has no element
// of its own and takes one of the three elements above.
constexpr u32 uELEMENT_TYPE_BASE = 30;
constexpr u32 uELEMENT_NONE = 75;
constexpr u32 uMAX_MARKER_TYPE = 11;

// Asked for again at each use rather than stored, so a world handed to Talmor_Actor_HUD_World::Set
// takes effect on the next call.
Talmor_Actor_HUD_World& HUDObjW() { return Talmor_Actor_HUD_World::Get(); }

const Kelto_UnicodeChar* HUDMenuString(u32 uHash) { return HUDObjW().GetString(Talmor_Actor_HUDHandler::TEXT_PAGE_MENU, uHash); }

// 999 is the guid this code uses for no entity, so the sound is tied to none. A hash without a
// sound event plays nothing, and that result is dropped here.
void PlayHUDObjectiveSound(u32 uHash) { HUDObjW().PlaySound(uHash, 999); }

// Appends as much of the text as fits; a null text adds nothing.
void HUDAppend(Kelto_UnicodeChar* pwcOut, u32 uCapacity, const Kelto_UnicodeChar* wszText)
{
    if (wszText)
        Kelto_StringUtil::Concatenate_Wide(pwcOut, wszText, uCapacity);
}

// Widens plain text and appends it, keeping at most 31 characters per call. The callers stay below
// that: the longest count suffix has 26 characters, a number at most 10 and a distance at most 9.
void HUDAppendAscii(Kelto_UnicodeChar* pwcOut, u32 uCapacity, const char* szText)
{
    Kelto_UnicodeChar awc[32];
    u32 u = 0;
    // The index stops at 31 so that the terminator still fits. The step through unsigned char
    // keeps a byte above 127 from being sign-extended: 0xE9 becomes 0x00E9, not 0xFFE9.
    for (; szText[u] && u + 1 < 32; ++u)
        awc[u] = static_cast<Kelto_UnicodeChar>(static_cast<unsigned char>(szText[u]));
    awc[u] = 0;
    HUDAppend(pwcOut, uCapacity, awc);
}

// A localised format with one unsigned argument: the first conversion becomes the number and
// "%%" a percent sign. The text is data, so it is never handed to a printf.
void HUDFormatUnsigned(Kelto_UnicodeChar* pwcOut, u32 uCapacity, const Kelto_UnicodeChar* wszFormat, u32 uValue)
{
    // Cleared before the null test, so a missing format leaves an empty string rather than old
    // text.
    pwcOut[0] = 0;
    if (!wszFormat)
        return;
    // A u32 has at most 10 digits (4294967295), so 16 bytes hold the number and its terminator.
    char szNumber[16];
    std::snprintf(szNumber, sizeof(szNumber), "%u", uValue);
    bool bDone = false;
    Kelto_UnicodeChar awcOne[2] = {0, 0};
    for (const Kelto_UnicodeChar* pwc = wszFormat; *pwc; ++pwc)
    {
        // Tested before the number, so "%%u" comes out as "%u" and does not use up the argument.
        // Reading pwc[1] is in range even on the last character, where it is the terminator.
        if (*pwc == u'%' && pwc[1] == u'%')
        {
            HUDAppendAscii(pwcOut, uCapacity, "%");
            ++pwc;
            continue;
        }
        // Only the first conversion takes the number; a later one is copied as it stands. With the
        // value 3, "%u of %u" becomes "3 of %u".
        if (*pwc == u'%' && !bDone && (pwc[1] == u'u' || pwc[1] == u'd' || pwc[1] == u'i'))
        {
            HUDAppendAscii(pwcOut, uCapacity, szNumber);
            bDone = true;
            ++pwc;
            continue;
        }
        // The second element stays 0, so this is a terminated string of one character that
        // HUDAppend can take.
        awcOne[0] = *pwc;
        HUDAppend(pwcOut, uCapacity, awcOne);
    }
}

// GetLocalPlayerGuid answers 999 when the game has no local player.
bool HUDHasLocalPlayer() { return HUDObjW().GetLocalPlayerGuid() != 999; }

// An entry counts up from this time to the display time, so starting at -1 gives a first display
// one more second. With a display time of 5 such an entry lasts 6 seconds, another one 5.
f32 HUDStartShownTime(const Talmor_HUD_ObjectiveFacts& rxFacts) { return rxFacts.bFirstDisplay ? -1.0f : 0.0f; }

// Builds an entry from the facts and puts it into the list in ascending objective number, behind
// entries with an equal number. With 1, 2 and 4 listed, a new 3 goes in front of 4. An entry that
// IsSameObjectiveEntry finds already listed is not added again. The list is switched on before any
// of these tests, so even a duplicate or a refused entry restarts the display timer.
void HUDAddObjective(const Talmor_HUD_ObjectiveFacts& rxFacts, bool bBecameReady, bool bCountChanged)
{
    Talmor_HUD_State& s = Talmor_HUD_S();
    Talmor_Actor_HUDHandler::ShowObjectiveList(true);
    Talmor_HUD_ObjectiveEntry xEntry;
    xEntry.ObjectiveGUID = rxFacts.uGuid;
    xEntry.ObjectiveNumber = rxFacts.uNumber;
    // State and count are snapshots from this moment. RenderObjectiveLine prints this count, but
    // it reads the name, the target and the live state from the objective again.
    xEntry.ObjectiveState = rxFacts.uState;
    xEntry.Count = rxFacts.uCurrentValue;
    xEntry.ShownTime = HUDStartShownTime(rxFacts);
    xEntry.IsTimed = rxFacts.bTimed;
    xEntry.BecameReady = bBecameReady;
    xEntry.CountChanged = bCountChanged;
    std::vector<Talmor_HUD_ObjectiveEntry>& raxList = s.axRenderList;
    bool bPlaced = false;
    for (size_t u = 0; u < raxList.size() && !bPlaced; ++u)
    {
        // Strictly greater, so entries with an equal number are passed first and compared for
        // duplicates before the new one is placed.
        if (raxList[u].ObjectiveNumber > xEntry.ObjectiveNumber)
        {
            // Checked before the insert, so the vector stays within the storage
            // InitialiseRenderList reserved.
            if (raxList.size() >= s.uRenderListCapacity)
            {
                static Kelto_ReportLimiter s_xFull;
                KELTO_LIMITED_ASSERTF(s_xFull, "Array size has reached capacity");
                return;
            }
            raxList.insert(raxList.begin() + static_cast<std::ptrdiff_t>(u), xEntry);
            bPlaced = true;
        }
        else if (raxList[u].ObjectiveNumber == xEntry.ObjectiveNumber &&
                 Talmor_Actor_HUDHandler::IsSameObjectiveEntry(raxList[u], xEntry))
            return;
    }
    if (!bPlaced)
    {
        // Reached when no listed number is greater, which includes the empty list. After
        // FreeRenderList the capacity is 0, so entries are refused until InitialiseRenderList has
        // read the blueprint again.
        if (raxList.size() >= s.uRenderListCapacity)
        {
            KELTO_ASSERTF(0, "Not enough room in the list for a new objective");
            return;
        }
        raxList.push_back(xEntry);
    }
    // Reached only when the entry was really added; a duplicate or a full list has returned before
    // this and leaves the word as it was.
    if (rxFacts.bCurrent)
        s.uSubObjectiveWord = rxFacts.uTrackingWord;
}
} // namespace

// Reads the list capacity and the three sound hashes from the HUD blueprint on first use. A
// capacity other than 0 marks the work as done, so callers can run it ahead of every change.
// Without the blueprint nothing is stored, and the next call tries again.
void Talmor_Actor_HUDHandler::InitialiseRenderList()
{
    Talmor_HUD_State& s = Talmor_HUD_S();
    if (s.uRenderListCapacity != 0)
        return;
    const Kelto_Blueprint* pxHUDBP = Kelto_Blueprint_System::GetBlueprint(HUD_BLUEPRINT_TYPE, HUD_BLUEPRINT);
    if (!pxHUDBP)
    {
        KELTO_ASSERTF(pxHUDBP, "Cannot access HUD BP when HUDHandler is contructed.");
        return;
    }
    s.axRenderList.clear();
    s.uRenderListCapacity = pxHUDBP->GetBlueprintValueUInt(uCAPACITY_KEY, 8);
    // Reserving the full capacity now means that adding entries up to it does not reallocate.
    s.axRenderList.reserve(s.uRenderListCapacity);
    s.uObjectiveShownSound = pxHUDBP->GetBlueprintValueHash(uSHOWN_SOUND_KEY, 0);
    s.uObjectiveCompletedSound = pxHUDBP->GetBlueprintValueHash(uCOMPLETED_SOUND_KEY, 0);
    s.uObjectiveRemovedSound = pxHUDBP->GetBlueprintValueHash(uREMOVED_SOUND_KEY, 0);
}

// Turns the entity into its guid for ObjectiveStateChanged, which fetches the facts afresh. A null
// objective is ignored.
void Talmor_Actor_HUDHandler::OnObjectiveStateChanged(Kelto_ClientEntity_Objective* pxObjective, bool bRevealed,
                                                      u32 uNewState, u32 uOldState, u32 uNewValue, u32 uOldValue)
{
    if (pxObjective)
        ObjectiveStateChanged(pxObjective->GetGuid(), bRevealed, uNewState, uOldState, uNewValue, uOldValue);
}

void Talmor_Actor_HUDHandler::OnObjectiveTimedChanged(Kelto_ClientEntity_Objective* pxObjective, bool bTimed)
{
    if (pxObjective)
        ObjectiveTimedChanged(pxObjective->GetGuid(), bTimed);
}

// Decides whether a change is worth a line and a sound. Objectives hidden from the HUD, and states
// other than ready and complete, are dropped. Timed objectives are dropped too, because
// ObjectiveTimedChanged lists them.
void Talmor_Actor_HUDHandler::ObjectiveStateChanged(u32 uObjectiveGuid, bool bRevealed, u32 uNewState, u32 uOldState,
                                                    u32 uNewValue, u32 uOldValue)
{
    // The client objectives also run on the dedicated server, which has no one to show them to.
    if (!HUDHasLocalPlayer())
        return;
    // Must come before the list and the sounds are used: it sets the capacity that HUDAddObjective
    // checks and the hashes played below.
    InitialiseRenderList();
    Talmor_HUD_ObjectiveFacts xFacts;
    if (!HUDObjW().GetObjective(uObjectiveGuid, xFacts))
        return;
    if (!xFacts.IsHUDVisible() || (uNewState != uSTATE_READY && uNewState != uSTATE_COMPLETE) || xFacts.bTimed)
        return;
    const Talmor_HUD_State& s = Talmor_HUD_S();
    u32 uSound = s.uObjectiveShownSound;
    if (bRevealed)
    {
        // A newly revealed objective is listed as having become ready, whatever its old state was;
        // one already complete gets no line.
        if (xFacts.wszName && uNewState != uSTATE_COMPLETE)
            HUDAddObjective(xFacts, true, false);
    }
    else
    {
        if (xFacts.wszName)
        {
            // The two flags exclude each other, and becoming ready wins. From pending to ready
            // with a count going from 0 to 1, only bBecameReady is set. Staying ready while the
            // count goes from 3 to 4 sets only bCountChanged. A completed objective has neither,
            // which lets RenderObjectiveLine reach the text for completion.
            const bool bBecameReady = uOldState == uSTATE_PENDING && uNewState == uSTATE_READY;
            const bool bCountChanged = !bBecameReady && uNewValue != uOldValue && uNewState != uSTATE_COMPLETE;
            HUDAddObjective(xFacts, bBecameReady, bCountChanged);
        }
        if (uNewState == uSTATE_COMPLETE)
            uSound = s.uObjectiveCompletedSound;
    }
    PlayHUDObjectiveSound(uSound);
}

// Lists an objective when its timer starts and takes it off when the timer stops. The sound plays
// in both cases, even when the objective has no name or no entry was there to remove.
void Talmor_Actor_HUDHandler::ObjectiveTimedChanged(u32 uObjectiveGuid, bool bTimed)
{
    if (!HUDHasLocalPlayer())
        return;
    InitialiseRenderList();
    const Talmor_HUD_State& s = Talmor_HUD_S();
    Talmor_HUD_ObjectiveFacts xFacts;
    const bool bFound = HUDObjW().GetObjective(uObjectiveGuid, xFacts);
    if (bTimed)
    {
        // Neither flag is set, so the line starts with the name unless the objective is complete
        // or failed.
        if (bFound && xFacts.wszName)
            HUDAddObjective(xFacts, false, false);
        PlayHUDObjectiveSound(s.uObjectiveShownSound);
    }
    else
    {
        RemoveObjective(uObjectiveGuid);
        PlayHUDObjectiveSound(s.uObjectiveRemovedSound);
    }
}

// Erases the first entry with this guid and tells whether there was one. It returns straight after
// the erase, which makes the iterator invalid.
bool Talmor_Actor_HUDHandler::RemoveObjective(u32 uObjectiveGuid)
{
    std::vector<Talmor_HUD_ObjectiveEntry>& raxList = Talmor_HUD_S().axRenderList;
    for (auto it = raxList.begin(); it != raxList.end(); ++it)
        if (it->ObjectiveGUID == uObjectiveGuid)
        {
            raxList.erase(it);
            return true;
        }
    return false;
}

// Finds the first entry with this guid, or null. The pointer leads into the list's own storage, so
// don't keep it across an add, a removal or a clear.
Talmor_HUD_ObjectiveEntry* Talmor_Actor_HUDHandler::FindEntry(u32 uObjectiveGuid)
{
    for (Talmor_HUD_ObjectiveEntry& rxEntry : Talmor_HUD_S().axRenderList)
        if (rxEntry.ObjectiveGUID == uObjectiveGuid)
            return &rxEntry;
    return nullptr;
}

// Gives the entry in a list slot, or null for a negative index or one past the end.
// RenderObjectiveLine accepts that null. The pointer is good only until the list changes.
Talmor_HUD_ObjectiveEntry* Talmor_Actor_HUDHandler::GetEntry(s32 iIndex)
{
    std::vector<Talmor_HUD_ObjectiveEntry>& raxList = Talmor_HUD_S().axRenderList;
    // A slot past the size holds no entry, whatever the storage behind it keeps.
    if (iIndex < 0 || static_cast<u32>(iIndex) >= raxList.size())
    {
        static Kelto_ReportLimiter s_xIndex;
        KELTO_LIMITED_ASSERTF(s_xIndex, "Index %i is greater than the number of objectives %u", iIndex,
                              static_cast<u32>(raxList.size()));
        return nullptr;
    }
    return &raxList[static_cast<u32>(iIndex)];
}

u32 Talmor_Actor_HUDHandler::GetRenderListSize() { return static_cast<u32>(Talmor_HUD_S().axRenderList.size()); }
u32 Talmor_Actor_HUDHandler::GetRenderListCapacity() { return Talmor_HUD_S().uRenderListCapacity; }
bool Talmor_Actor_HUDHandler::IsObjectiveListShown() { return Talmor_HUD_S().bObjectiveList; }
bool Talmor_Actor_HUDHandler::IsObjectiveDisplayShown() { return Talmor_HUD_S().bObjectiveDisplay; }
f32 Talmor_Actor_HUDHandler::GetObjectiveDisplayTimer() { return Talmor_HUD_S().fObjectiveDisplayTimer; }

// Starts the entry's shown time again, from -1 or 0 as when it was added. The time stays as it was
// if the objective no longer exists, and the Expired flag is not touched.
void Talmor_Actor_HUDHandler::ResetEntryTime(u32 uIndex)
{
    std::vector<Talmor_HUD_ObjectiveEntry>& raxList = Talmor_HUD_S().axRenderList;
    if (uIndex >= raxList.size())
    {
        KELTO_ASSERTF(uIndex < raxList.size(),
                      "Index '%u' out of range.  There are less than '%u' objectives in the render list", uIndex, uIndex);
        return;
    }
    Talmor_HUD_ObjectiveFacts xFacts;
    if (HUDObjW().GetObjective(raxList[uIndex].ObjectiveGUID, xFacts))
        raxList[uIndex].ShownTime = HUDStartShownTime(xFacts);
}

// Switches on both the list and the objective display and restarts their timer. With a display
// time of 5 it starts at 6 when bLonger is set, which matches the additional second of an entry
// that begins at -1.
void Talmor_Actor_HUDHandler::ShowObjectiveList(bool bLonger)
{
    Talmor_HUD_State& s = Talmor_HUD_S();
    s.fObjectiveDisplayTimer = s.fObjectiveDisplayTime + (bLonger ? 1.0f : 0.0f);
    s.bObjectiveList = true;
    s.bObjectiveDisplay = true;
}

// Lists the active, ready and named objectives that the HUD may show, without a state or count
// prefix. Asking again while nothing has changed adds no second copy, since HUDAddObjective drops
// equal entries.
void Talmor_Actor_HUDHandler::ShowObjectives()
{
    if (!Get())
        return;
    std::vector<u32> auGuids;
    HUDObjW().GetObjectives(auGuids);
    for (u32 uGuid : auGuids)
    {
        Talmor_HUD_ObjectiveFacts xFacts;
        // The guids were collected first, so an objective that can't be found by now is passed
        // over.
        if (!HUDObjW().GetObjective(uGuid, xFacts))
            continue;
        if (!xFacts.IsHUDVisible())
            RefreshObjectives(false);
        else if (xFacts.bActive && xFacts.uState == uSTATE_READY && xFacts.wszName)
            HUDAddObjective(xFacts, false, false);
    }
    // The client actor's request for the weapons-and-ammo display.
    Vars().bDisplayWeaponsAndAmmo = true;
    // The same two writes as in Talmor_Actor_HUD_World::ShowWeaponsAndAmmo; change both together.
    Talmor_HUD_S().fWeaponsAndAmmoTimer = 0.0f;
}

// Restarts the plain display time without touching bObjectiveList, unlike ShowObjectiveList.
void Talmor_Actor_HUDHandler::RefreshObjectives(bool bResetFirst)
{
    if (!Get())
        return;
    Talmor_HUD_State& s = Talmor_HUD_S();
    s.bObjectiveDisplay = true;
    s.fObjectiveDisplayTimer = s.fObjectiveDisplayTime;
    // The empty test keeps ResetEntryTime from asserting on index 0.
    if (bResetFirst && !s.axRenderList.empty())
        ResetEntryTime(0);
}

// Ages the first unexpired entry by one frame, or marks it expired, and then returns. With a
// display time of 5 and frames of 0.5 seconds, an entry starting at 0 reaches 5 on the tenth
// update and expires on the eleventh.
void Talmor_Actor_HUDHandler::ExpireEntries()
{
    Talmor_HUD_State& s = Talmor_HUD_S();
    if (s.axRenderList.empty())
        return;
    // Time stands still for the entries while none of these three pages is open, so they don't run
    // out unseen.
    if (!HUDObjW().IsHUDPageOpen(PAGE_MAIN) && !HUDObjW().IsHUDPageOpen(PAGE_SCOPE) && !HUDObjW().IsHUDPageOpen(PAGE_BINOCULARS))
        return;
    for (Talmor_HUD_ObjectiveEntry& rxEntry : s.axRenderList)
    {
        if (rxEntry.Expired)
            continue;
        // One entry per update, so the listed objectives show one after another.
        Talmor_HUD_ObjectiveFacts xFacts;
        const bool bFound = HUDObjW().GetObjective(rxEntry.ObjectiveGUID, xFacts);
        // The state is read live, so an entry whose objective is gone or pending again expires at
        // once, however short it was shown.
        if (rxEntry.ShownTime >= s.fObjectiveDisplayTime || !bFound || xFacts.uState == uSTATE_PENDING)
        {
            // The entry stays in the list and keeps its slot, where RenderObjectiveLine puts out
            // an empty line. The offset goes down by 1 with each entry that expires, and returns
            // to 0 when the list is cleared or freed.
            rxEntry.Expired = true;
            Vars().fObjectiveOffset -= 1.0f;
        }
        else
            rxEntry.ShownTime += HUDObjW().GetGameFrameTime();
        return;
    }
}

// Empties the list but keeps its capacity and sound hashes, so new entries can be added straight
// away.
void Talmor_Actor_HUDHandler::ClearRenderList()
{
    Talmor_HUD_S().axRenderList.clear();
    Vars().fObjectiveOffset = 0.0f;
}

void Talmor_Actor_HUDHandler::FreeRenderList()
{
    Talmor_HUD_State& s = Talmor_HUD_S();
    // Swapping with a temporary gives the storage back, which clear() alone would not do.
    std::vector<Talmor_HUD_ObjectiveEntry>().swap(s.axRenderList);
    // Capacity 0 makes the next InitialiseRenderList read the blueprint again.
    s.uRenderListCapacity = 0;
    Vars().fObjectiveOffset = 0.0f;
}

bool Talmor_Actor_HUDHandler::HasUnexpiredObjective()
{
    for (const Talmor_HUD_ObjectiveEntry& rxEntry : Talmor_HUD_S().axRenderList)
        if (!rxEntry.Expired)
            return true;
    return false;
}

// The duplicate test of HUDAddObjective. ShownTime, BecameReady and Expired are left out, so an
// expired entry with the same content still counts as a duplicate. A new count makes a new entry:
// 3 and then 4 are two lines.
bool Talmor_Actor_HUDHandler::IsSameObjectiveEntry(const Talmor_HUD_ObjectiveEntry& rxEntry,
                                                   const Talmor_HUD_ObjectiveEntry& rxOther)
{
    return rxEntry.ObjectiveGUID == rxOther.ObjectiveGUID && rxEntry.ObjectiveNumber == rxOther.ObjectiveNumber &&
           rxEntry.ObjectiveState == rxOther.ObjectiveState && rxEntry.Count == rxOther.Count &&
           rxEntry.IsTimed == rxOther.IsTimed && rxEntry.CountChanged == rxOther.CountChanged;
}

// Puts one entry out as a line: a prefix for the kind of change, the name and, while the objective
// is open, its count. False means that nothing was put out, because the entry is null or its
// objective is gone.
bool Talmor_Actor_HUDHandler::RenderObjectiveLine(const Talmor_HUD_ObjectiveEntry* pxEntry)
{
    Talmor_HUD_ObjectiveFacts xFacts;
    if (!pxEntry || !HUDObjW().GetObjective(pxEntry->ObjectiveGUID, xFacts))
        return false;
    // An expired or nameless entry still puts out an empty line, so the lines after it keep their
    // places.
    if (pxEntry->Expired || !xFacts.wszName)
    {
        HUDObjW().OutputLine(u"");
        return true;
    }
    Kelto_UnicodeChar awcLine[uLINE_SIZE] = {};
    const bool bDone = xFacts.uState == uSTATE_COMPLETE || xFacts.uState == uSTATE_FAILED;
    // The order sets the priority: what made the entry comes before the live state. An entry added
    // for becoming ready keeps that prefix even if the objective has been completed since.
    if (pxEntry->BecameReady)
        HUDAppend(awcLine, uLINE_SIZE, HUDMenuString(uSTRING_BECAME_READY));
    else if (pxEntry->CountChanged)
        HUDAppend(awcLine, uLINE_SIZE, HUDMenuString(uSTRING_COUNT_CHANGED));
    else if (xFacts.uState == uSTATE_COMPLETE)
        HUDAppend(awcLine, uLINE_SIZE, HUDMenuString(uSTRING_COMPLETE));
    else if (xFacts.uState == uSTATE_FAILED)
        HUDAppend(awcLine, uLINE_SIZE, HUDMenuString(uSTRING_FAILED));
    // This tests the state stored in the entry, not the live one. An entry listed while ready
    // keeps its name after completion; an entry made by the completion shows the completion text
    // without the name.
    if (pxEntry->ObjectiveState != uSTATE_COMPLETE && pxEntry->ObjectiveState != uSTATE_FAILED)
        HUDAppend(awcLine, uLINE_SIZE, xFacts.wszName);
    if (xFacts.uTargetValue != 0 && !bDone)
    {
        // At its longest the suffix is two 10-digit numbers and 6 other characters, 26 in all, so
        // it fits here. It also fits behind a full line of 255 characters in the 296 of awcOut.
        char szCounts[40];
        std::snprintf(szCounts, sizeof(szCounts), " (%u / %u)", pxEntry->Count, xFacts.uTargetValue);
        Kelto_UnicodeChar awcOut[uLINE_SIZE + 40] = {};
        HUDAppend(awcOut, uLINE_SIZE + 40, awcLine);
        HUDAppendAscii(awcOut, uLINE_SIZE + 40, szCounts);
        HUDObjW().OutputLine(awcOut);
    }
    else
        HUDObjW().OutputLine(awcLine);
    return true;
}

// Picks the HUD element for a marker from its type, the display flag, the breadcrumb toggle and
// the objective's active marker. If the marker or the objective can't be found, the answer is
// uELEMENT_NONE.
u32 Talmor_Actor_HUDHandler::GetObjectiveMarkerElement(u32 uMarkerGuid, u32 uObjectiveGuid)
{
    u32 uType = 0;
    bool bHoldsVolume = false;
    Talmor_HUD_ObjectiveFacts xFacts;
    if (!HUDObjW().GetMarker(uMarkerGuid, uType, bHoldsVolume) || !HUDObjW().GetObjective(uObjectiveGuid, xFacts))
        return uELEMENT_NONE;
    // A typed marker keeps its own element whether or not the objective display is on: type 4
    // gives 34. Past the next test only type 0 is left.
    if (uType >= 1 && uType <= uMAX_MARKER_TYPE)
        return uELEMENT_TYPE_BASE + uType;
    if (uType > uMAX_MARKER_TYPE)
        return uELEMENT_NONE;
    const bool bDisplay = Talmor_HUD_S().bObjectiveDisplay;
    const u32 uShownOrHidden = bDisplay ? uELEMENT_SHOWN : uELEMENT_HIDDEN;
    const bool bActiveMarker = uMarkerGuid == xFacts.uActiveMarkerGuid;
    if (Vars().bPlaceBreadcrumbsOnAToggle)
    {
        // With the toggle on, a flagged marker that holds a volume appears only while the display
        // is on, and only if it is the active one. The others switch between shown and hidden.
        if (xFacts.bMarkerFlag && bHoldsVolume)
            return bDisplay && bActiveMarker ? uELEMENT_ACTIVE : uELEMENT_NONE;
        return uShownOrHidden;
    }
    if (!xFacts.bMarkerFlag)
        return uShownOrHidden;
    // Without the toggle the active volume marker stays up even when the objective display is off.
    if (bHoldsVolume)
        return bActiveMarker ? uELEMENT_ACTIVE : uELEMENT_NONE;
    // 999 means that the objective has no active marker, so this one falls back to the plain shown
    // or hidden element.
    if (xFacts.uActiveMarkerGuid == 999)
        return uShownOrHidden;
    return bDisplay ? uELEMENT_SHOWN : uELEMENT_NONE;
}

// Clears the pending record and hands out a reference into the HUD state for the caller to fill.
// ShowShotScore then adds the score and copies the record to the shown one, so a reset for the
// next shot leaves the popup's content alone.
Talmor_HUDShotScore& Talmor_Actor_HUDHandler::ResetPendingShotScore()
{
    Talmor_HUD_State& s = Talmor_HUD_S();
    s.xPendingShotScore = Talmor_HUDShotScore();
    return s.xPendingShotScore;
}

// A score of 0 or less is ignored and leaves a popup that is already up untouched.
void Talmor_Actor_HUDHandler::ShowShotScore(f32 fScore)
{
    if (fScore <= 0.0f)
        return;
    Talmor_HUD_State& s = Talmor_HUD_S();
    // Written before the copy below, so the shown record carries the score too.
    s.xPendingShotScore.fScore = fScore;
    s.xShownShotScore = s.xPendingShotScore;
    s.fShotScorePopupTimer = Vars().fRewardPopupTime;
    Vars().bDisplayShotScore = true;
}

void Talmor_Actor_HUDHandler::UpdateShotScorePopup()
{
    Talmor_HUD_State& s = Talmor_HUD_S();
    // Below 0 the popup has already run out. Returning here keeps this update from undoing a later
    // SetDisplayShotScore(true).
    if (s.fShotScorePopupTimer < 0.0f)
        return;
    s.fShotScorePopupTimer -= HUDObjW().GetGameFrameTime();
    if (s.fShotScorePopupTimer <= 0.0f)
        Vars().bDisplayShotScore = false;
}

void Talmor_Actor_HUDHandler::SetDisplayShotScore(bool bDisplay) { Vars().bDisplayShotScore = bDisplay; }

const Talmor_HUDShotScore& Talmor_Actor_HUDHandler::GetShownShotScore() { return Talmor_HUD_S().xShownShotScore; }

const Kelto_UnicodeChar* Talmor_Actor_HUDHandler::GetShotScoreCountFormat() { return HUDMenuString(uSTRING_COUNT_FORMAT); }

// Any kind other than 0 selects the wording that goes with a kind label after it.
const Kelto_UnicodeChar* Talmor_Actor_HUDHandler::GetShotScoreSecondLabel(const Talmor_HUDShotScore& rxRecord)
{
    return HUDMenuString(rxRecord.uShotKind != 0 ? uSTRING_SECOND_WITH_KIND : uSTRING_SECOND_WITHOUT_KIND);
}

const Kelto_UnicodeChar* Talmor_Actor_HUDHandler::GetShotKindLabel(const Talmor_HUDShotScore& rxRecord)
{
    // Kinds 1 to 3 map to indexes 0 to 2. Null for anything else makes FormatShotScoreText leave
    // the label out.
    if (rxRecord.uShotKind < 1 || rxRecord.uShotKind > 3)
        return nullptr;
    return HUDMenuString(auSTRING_KINDS[rxRecord.uShotKind - 1]);
}

// Writes either the count text alone or the distance followed by labels. The destination must hold
// SHOT_SCORE_TEXT_SIZE characters.
void Talmor_Actor_HUDHandler::FormatShotScoreText(Kelto_UnicodeChar* pwcDestination, const Talmor_HUDShotScore& rxRecord)
{
    const u32 uSize = SHOT_SCORE_TEXT_SIZE;
    const Talmor_HUD_State& s = Talmor_HUD_S();
    pwcDestination[0] = 0;
    // From a count of 2 on, the count text replaces distance and labels altogether.
    if (rxRecord.uCount >= 2)
    {
        HUDFormatUnsigned(pwcDestination, uSize, GetShotScoreCountFormat(), rxRecord.uCount);
        return;
    }
    if (rxRecord.fDistance >= s.fShotScoreDistanceThreshold)
    {
        // Nine characters and the terminator: 152.34 becomes "152.3m", and "999999.9m" is the
        // longest that fits whole.
        char szDistance[10];
        std::snprintf(szDistance, sizeof(szDistance), "%3.1fm", static_cast<double>(rxRecord.fDistance));
        HUDAppendAscii(pwcDestination, uSize, szDistance);
    }
    const bool bSecond = rxRecord.fSecondMeasure >= s.fShotScoreSecondThreshold;
    // A label missing from the page adds nothing, not even its space.
    auto AppendLabel = [&](const Kelto_UnicodeChar* wszLabel) {
        if (!wszLabel)
            return;
        HUDAppendAscii(pwcDestination, uSize, " ");
        HUDAppend(pwcDestination, uSize, wszLabel);
    };
    // With a kind, the second label appears only above its threshold and the kind label follows
    // it. Without one, a single label is picked by the threshold.
    if (rxRecord.uShotKind != 0)
    {
        if (bSecond)
            AppendLabel(GetShotScoreSecondLabel(rxRecord));
        AppendLabel(GetShotKindLabel(rxRecord));
    }
    else
        AppendLabel(HUDMenuString(bSecond ? uSTRING_SECOND_WITHOUT_KIND : uSTRING_NO_SECOND_NO_KIND));
}
