// The HUD's menu vocabulary: the console commands that the HUD's menu pages run (a command's
// printed line becomes the element's text, its result the element's state) and the console
// variables bound to the HUD's file statics. Only the frontend's in-game registration groups
// register them, and nothing on the dedicated server runs those.

#include <cmath>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/actor/talmor_actor_awarenessmeter.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler_internal.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler_world.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudprompthandler.h"

namespace
{
typedef Talmor_Actor_HUDHandler HUD;

constexpr u32 uNOISE_METER_BLUEPRINT = 0x528BE4AFu;
constexpr u32 uNOISE_MAX_KEY = 0xDF8473E9u;
constexpr u32 uWAVE_IMAGE_KEY = 0xD193B392u;
// Counts from this value up print as "inf" in MenuRemainingAmmo, and smaller ones print as digits.
constexpr u32 uUNLIMITED_AMMO = 10000;
// A current weapon of this item type gets no printed name, even when its facts carry one.
constexpr u32 uITEM_TYPE_NO_NAME = 11;
constexpr u32 uGAME_TYPE_WAVES = 1;
constexpr u32 uSTRING_REMAINING_ENEMIES = 0xA3B3AFAFu;
constexpr u32 uSTRING_BLEEDOUT_INCAPACITATED = 0x232DF08Du;
constexpr u32 uSTRING_BLEEDOUT_OTHER = 0xEF80A894u;
constexpr u32 uSTRING_SEARCH_COMPANION = 0x87BA6CE8u;
constexpr u32 uSTRING_SEARCH = 0x81B9651Eu;
constexpr u32 uSTRING_RESUSCITATION_INCAPACITATED = 0x055A8C13u;
constexpr u32 uSTRING_RESUSCITATION = 0x5A062FF1u;
constexpr u32 uSTRING_SHOT_SCORE = 0x3E217839u;
// Slots 0 and 2 share this fallback picture and slot 1 has its own; MenuRenderWeaponInSlot chooses
// between them.
constexpr u32 uSLOT_DEFAULT_IMAGE_0_2 = 0xF7A4D9DBu;
constexpr u32 uSLOT_DEFAULT_IMAGE_1 = 0x854A3C1Bu;
// Line buffer size in characters, terminator included, so at most 127 characters of text fit.
constexpr u32 uMENU_LINE = 128;

// The world interface is fetched anew on each call, so no handler here keeps a reference to it
// between commands.
Talmor_Actor_HUD_World& MenuW() { return Talmor_Actor_HUD_World::Get(); }
Talmor_HUD_Vars& MenuV() { return HUD::Vars(); }

// Widens the text one byte at a time, which is right for the digits and short words passed here
// but does not decode UTF-8. The cast through unsigned char keeps bytes above 127 from being
// sign-extended into wrong character codes. Text beyond 127 characters is cut, and the argument
// must not be null because its first byte is read at once.
void MenuPrintAscii(const char* szText)
{
    Kelto_UnicodeChar awc[uMENU_LINE];
    u32 u = 0;
    for (; szText[u] && u + 1 < uMENU_LINE; ++u)
        awc[u] = static_cast<Kelto_UnicodeChar>(static_cast<unsigned char>(szText[u]));
    awc[u] = 0;
    MenuW().OutputLine(awc);
}

// Null is turned into an empty line, so a caller that must print nothing at all has to test the
// pointer itself, as MenuItemName does.
void MenuPrint(const Kelto_UnicodeChar* wszText) { MenuW().OutputLine(wszText ? wszText : u""); }

// The fraction is dropped, not rounded: 125.9 seconds becomes 125, then 125 / 60 = 2 and 125 % 60
// = 5, giving "02:05". Negative and NaN input fail the test against zero and print "00:00".
// Minutes do not roll over into hours, so 3600 seconds prints "60:00".
void MenuPrintMinutesSeconds(f32 fSeconds)
{
    const s32 iTotal = fSeconds > 0.0f ? static_cast<s32>(fSeconds) : 0;
    char sz[24];
    std::snprintf(sz, sizeof(sz), "%02d:%02d", iTotal / 60, iTotal % 60);
    MenuPrintAscii(sz);
}

// Looks only in the menu text page. Each caller tests the result for null before it prints or
// formats with it.
const Kelto_UnicodeChar* MenuString(u32 uHash) { return MenuW().GetString(HUD::TEXT_PAGE_MENU, uHash); }

// Prefers the actor the HUD belongs to and falls back to the local actor when there is no HUD
// instance, so handlers that do not test HUD::Get() still have an actor to ask about.
u32 MenuActor()
{
    const HUD* pxHUD = HUD::Get();
    return pxHUD ? pxHUD->GetActorGuid() : MenuW().GetLocalActorGuid();
}

// The first client objective that is active and ready (and timed, when asked), with an empty
// line or "0" printed for every objective passed over; false when none qualifies.
bool MenuFirstObjective(bool bTimed, const char* szPassedOver, Talmor_HUD_ObjectiveFacts& rxFacts)
{
    std::vector<u32> auGuids;
    MenuW().GetObjectives(auGuids);
    for (u32 uGuid : auGuids)
    {
        // Fresh facts for every objective, so nothing read for one that is passed over leaks into
        // the next. The caller's rxFacts is written only on success.
        Talmor_HUD_ObjectiveFacts xFacts;
        if (MenuW().GetObjective(uGuid, xFacts) && xFacts.bActive && xFacts.bReady && (!bTimed || xFacts.bTimed))
        {
            rxFacts = xFacts;
            return true;
        }
        // Objectives whose facts could not be read also count as passed over. With the third of
        // three objectives qualifying, two such lines are printed before the caller prints its
        // own.
        MenuPrintAscii(szPassedOver);
    }
    return false;
}

// A missing HUD and an index past the end both give null, which the wave handlers turn into a
// false result or a printed "0". The pointer refers to an element of the HUD's list, so use it at
// once and do not keep it across a change to that list.
const Talmor_HUD_WaveRecord* MenuWaveRecord(u32 uIndex)
{
    const HUD* pxHUD = HUD::Get();
    if (!pxHUD || uIndex >= pxHUD->GetWaveDescriptions().size())
        return nullptr;
    return &pxHUD->GetWaveDescriptions()[uIndex];
}

// Commands. A handler does nothing in help mode and, with a parameter, in usage mode; then true.

bool MenuPopulateExplosiveTimer(unsigned, bool bUsage, bool bHelp)
{
    if (!bUsage && !bHelp && MenuW().GetLocalPlayerGuid() != 999)
        MenuPrint(u"");
    return true;
}

bool MenuHeartRate(unsigned, bool bUsage, bool bHelp)
{
    if (bUsage || bHelp)
        return true;
    char sz[16];
    std::snprintf(sz, sizeof(sz), "%d", MenuV().iHeartRate);
    MenuPrintAscii(sz);
    return true;
}

bool MenuRemainingAmmo(unsigned, bool bUsage, bool bHelp)
{
    if (bUsage || bHelp)
        return true;
    const u32 uAmmo = MenuV().uRemainingAmmo;
    char sz[16];
    // The width of 3 is a minimum: 7 prints "007", 250 prints "250" and 9999 prints in full. The
    // test against the limit also ensures that the cast to int cannot go negative.
    if (uAmmo < uUNLIMITED_AMMO)
        std::snprintf(sz, sizeof(sz), "%03d", static_cast<int>(uAmmo));
    else
        std::snprintf(sz, sizeof(sz), "inf");
    MenuPrintAscii(sz);
    return true;
}

bool MenuRemainingAmmoInClip(unsigned, bool bUsage, bool bHelp)
{
    if (bUsage || bHelp)
        return true;
    char sz[16];
    // Padded to at least two digits: 5 prints "05", while 120 still prints "120".
    std::snprintf(sz, sizeof(sz), "%02d", static_cast<int>(MenuV().uRemainingAmmoInClip));
    MenuPrintAscii(sz);
    return true;
}

bool MenuRemainingItems(unsigned, bool bUsage, bool bHelp)
{
    if (bUsage || bHelp)
        return true;
    char sz[16];
    std::snprintf(sz, sizeof(sz), "%d", static_cast<int>(MenuV().uRemainingItemCount));
    MenuPrintAscii(sz);
    return true;
}

bool MenuItemName(unsigned, bool bUsage, bool bHelp)
{
    // Without a name no line is printed at all, which differs from the empty line that MenuPrint
    // would give for null.
    if (!bUsage && !bHelp && MenuV().wszItemName)
        MenuPrint(MenuV().wszItemName);
    return true;
}

bool MenuItemImage(unsigned, bool bUsage, bool bHelp)
{
    // Zero means no image here, and the element's image is then left untouched.
    if (!bUsage && !bHelp && MenuV().uItemImage)
        MenuW().SetElementImage(MenuV().uItemImage, true);
    return true;
}

bool MenuWeaponName(unsigned, bool bUsage, bool bHelp)
{
    // A HUD instance is required, so the fallback to the local actor inside MenuActor does not
    // come into play for the weapon name.
    if (bUsage || bHelp || !HUD::Get())
        return true;
    const Talmor_HUD_ItemFacts xWeapon = MenuW().GetCurrentWeapon(MenuActor());
    if (xWeapon.bExists && xWeapon.uItemType != uITEM_TYPE_NO_NAME && xWeapon.wszName)
        MenuPrint(xWeapon.wszName);
    return true;
}

bool MenuRenderAwarenessMeter(bool bHelp)
{
    // Drawing needs a HUD, no camera cutscene and the display flag. The flag is bound to
    // TLM.HUD.DisplayAwarenessMeter, so the console can hide the meter too.
    if (!bHelp && HUD::Get() && !MenuW().IsCameraCutscenePlaying() && MenuV().bDisplayAwarenessMeter)
        Talmor_Actor_AwarenessMeter::Render();
    return true;
}

// Updating has none of the conditions that MenuRenderAwarenessMeter applies, so the meter's state
// goes on being updated by this command while the meter is hidden.
bool MenuUpdateAwarenessMeter(bool bHelp)
{
    if (!bHelp)
        Talmor_Actor_AwarenessMeter::Update();
    return true;
}

bool MenuRenderObjectiveIndicator(bool bHelp)
{
    if (!bHelp && HUD::Get())
        HUD::DrawObjectiveMarkers();
    return true;
}

bool MenuRenderObjectiveTimer(int, bool bUsage, bool bHelp)
{
    // Usage and help return false here, where most handlers return true, so neither mode reports
    // the element as having a timer.
    if (bUsage || bHelp)
        return false;
    Talmor_HUD_ObjectiveFacts xFacts;
    // Asks for timed objectives only. Each objective passed over prints an empty line before the
    // time, and false means that no active, ready and timed objective exists.
    if (!MenuFirstObjective(true, "", xFacts))
        return false;
    MenuPrintMinutesSeconds(xFacts.fTimeValue);
    return true;
}

bool MenuRenderObjectiveInfo(int iIndex, bool bUsage, bool bHelp)
{
    if (bUsage && !bHelp)
        return false;
    // An index from the menu line outside the list is no entry.
    if (!HUD::Get() || !HUD::IsObjectiveListShown() || iIndex < 0 ||
        static_cast<u32>(iIndex) >= HUD::GetRenderListSize())
        return false;
    // The result is that of the line's own renderer, so an index in range can still give false.
    return HUD::RenderObjectiveLine(HUD::GetEntry(iIndex));
}

// The answer lies in the printed "1" or "0", not in the result, which is true on every path. The
// tests on the HUD, the list and the index match those of MenuRenderObjectiveInfo, so "1" is
// printed only for an index which that handler would look up in the same state.
bool MenuCanRenderObjectiveInfo(int iIndex, bool bUsage, bool bHelp)
{
    if (bUsage && !bHelp)
    {
        MenuPrintAscii("0");
        return true;
    }
    if (!HUD::Get() || !HUD::IsObjectiveListShown() || iIndex < 0 ||
        static_cast<u32>(iIndex) >= HUD::GetRenderListSize())
    {
        MenuPrintAscii("0");
        return true;
    }
    Talmor_HUD_State& s = Talmor_HUD_S();
    // The offset is truncated to a whole number before it is negated. With an offset of 0.5 the
    // limit is 0, so entry 0 shows at once and entry 1 goes on to the stagger timer below.
    if (iIndex <= -static_cast<s32>(MenuV().fObjectiveOffset))
    {
        MenuPrintAscii("1");
        return true;
    }
    // One timer in the shared HUD state serves all entries, and every call that gets this far adds
    // a frame's time to it. Starting from 0 with the default delay of 1.0 and 0.25 seconds per
    // call, the first three calls print "0" and the fourth prints "1". This handler does not reset
    // the timer.
    s.fObjectiveStaggerTimer += MenuW().GetGameFrameTime();
    MenuPrintAscii(s.fObjectiveStaggerTimer >= s.fObjectiveLineStaggerDelay ? "1" : "0");
    return true;
}

bool MenuObjectiveIsTimed(int, bool bUsage, bool bHelp)
{
    if ((bUsage && !bHelp) || !HUD::Get())
        return false;
    Talmor_HUD_ObjectiveFacts xFacts;
    // Takes the first active, ready objective whether timed or not, and prints "0" for each one
    // passed over. A false result means that none qualified, which is different from a printed "0"
    // with a true result.
    if (!MenuFirstObjective(false, "0", xFacts))
        return false;
    MenuPrintAscii(xFacts.bTimed ? "1" : "0");
    return true;
}

bool MenuPopulateRewardPopupName(unsigned uParameter, bool bUsage, bool bHelp)
{
    if (bUsage || bHelp)
        return true;
    // Parameter 0 is the sole valid entry. Any other gives false, while a missing HUD gives true
    // with nothing printed.
    if (uParameter != 0)
        return false;
    const HUD* pxHUD = HUD::Get();
    if (pxHUD)
        MenuPrint(pxHUD->GetRewardName());
    return true;
}

bool MenuPopulateRewardPopupProgress(unsigned uParameter, bool bUsage, bool bHelp)
{
    if (bUsage || bHelp)
        return true;
    // Same rule as for the reward's name, so both texts of the popup accept and refuse the same
    // parameters.
    if (uParameter != 0)
        return false;
    const HUD* pxHUD = HUD::Get();
    if (pxHUD)
        MenuPrint(pxHUD->GetRewardProgress());
    return true;
}

bool MenuRenderRewardPopup(bool bHelp)
{
    if (bHelp)
        return true;
    const HUD* pxHUD = HUD::Get();
    // The popup counts as shown for as long as its timer is above zero; a timer of exactly 0
    // prints "0".
    if (pxHUD)
        MenuPrintAscii(pxHUD->GetRewardPopupTimer() > 0.0f ? "1" : "0");
    return true;
}

bool MenuRenderBuddyPosition(bool bHelp)
{
    if (!bHelp && HUD::Get())
        HUD::DrawBuddyMarker();
    return true;
}

bool MenuRenderTagIndicators(bool bHelp)
{
    if (!bHelp)
        MenuW().RenderTagIndicators();
    return true;
}

// No HUD instance is tested for before the draw call, unlike in MenuRenderBuddyPosition.
bool MenuRenderCoopAmmoIndicators(bool bHelp)
{
    if (!bHelp)
        HUD::DrawCoopAmmoMarkers();
    return true;
}

bool MenuPopulateProgressBarImage(bool bHelp)
{
    const HUD* pxHUD = HUD::Get();
    if (bHelp || !pxHUD)
        return true;
    // Search wins when both flags are set. MenuProgressBarText tests the flags in the same order,
    // so keep the two in step or the picture and the text will describe different actions. With
    // neither flag set, the image stays as it was.
    if (MenuV().bDisplaySearchProgressBar)
        MenuW().SetElementImage(pxHUD->GetSearchProgressImage(), false);
    else if (MenuV().bDisplayResusitationProgress)
        MenuW().SetElementImage(pxHUD->GetResuscitationProgressImage(), false);
    return true;
}

bool MenuWaveRenderImage(unsigned uIndex, bool bUsage, bool bHelp)
{
    if (bUsage || bHelp)
        return true;
    const Talmor_HUD_WaveRecord* pxRecord = MenuWaveRecord(uIndex);
    if (!pxRecord)
        return false;
    // A record whose blueprint cannot be found leaves the image alone and still returns true; only
    // a missing record gives false.
    if (const Kelto_Blueprint* pxBlueprint =
            Kelto_Blueprint_System::GetBlueprint(pxRecord->uBlueprintTypeHash, pxRecord->uBlueprintHash))
        MenuW().SetElementImage(pxBlueprint->GetBlueprintValueHash(uWAVE_IMAGE_KEY, 0), false);
    return true;
}

bool MenuWaveRenderCount(unsigned uIndex, bool bUsage, bool bHelp)
{
    if (bUsage || bHelp)
        return true;
    const Talmor_HUD_WaveRecord* pxRecord = MenuWaveRecord(uIndex);
    if (!pxRecord)
        return false;
    char sz[16];
    std::snprintf(sz, sizeof(sz), "%u", pxRecord->uCount);
    MenuPrintAscii(sz);
    return true;
}

// Lets a page ask about a row before it is drawn. With three records, indices 0 to 2 print "1" and
// index 3 prints "0", where MenuWaveRenderImage and MenuWaveRenderCount would return false.
bool MenuWaveCanDisplayDescription(unsigned uIndex, bool bUsage, bool bHelp)
{
    if (!bUsage && !bHelp)
        MenuPrintAscii(MenuWaveRecord(uIndex) ? "1" : "0");
    return true;
}

bool MenuRenderRemainingEnemies(unsigned, bool bUsage, bool bHelp)
{
    if (bUsage || bHelp)
        return true;
    // Outside a multiplayer wave game nothing is printed, not even an empty line.
    if (!MenuW().IsMultiplayer() || MenuW().GetGameType() != uGAME_TYPE_WAVES)
        return true;
    const Kelto_UnicodeChar* wszFormat = MenuString(uSTRING_REMAINING_ENEMIES);
    const s32 iCount = MenuW().GetRemainingTargetCount();
    // With no targets left, or no format string, an empty line is printed in place of a count, so
    // the element never reads "0" remaining.
    if (!wszFormat || iCount <= 0)
    {
        MenuPrint(u"");
        return true;
    }
    Kelto_UnicodeChar awc[uMENU_LINE];
    Talmor_HUD_FormatInt(awc, uMENU_LINE, wszFormat, iCount);
    MenuPrint(awc);
    return true;
}

bool MenuRenderBleedoutTimer(unsigned, bool bUsage, bool bHelp)
{
    // Prints the time whatever bDisplayBleedoutTimer says; that flag is not tested here.
    if (!bUsage && !bHelp)
        MenuPrintMinutesSeconds(MenuV().fBleedoutTimeLeft);
    return true;
}

bool MenuRenderBleedoutText(unsigned, bool bUsage, bool bHelp)
{
    if (bUsage || bHelp)
        return true;
    // The wording depends on whether the HUD's own actor is the one incapacitated. MenuActor keeps
    // the question answerable without a HUD instance.
    const bool bIncapacitated = MenuW().IsIncapacitated(MenuActor());
    if (const Kelto_UnicodeChar* wsz = MenuString(bIncapacitated ? uSTRING_BLEEDOUT_INCAPACITATED : uSTRING_BLEEDOUT_OTHER))
        MenuPrint(wsz);
    return true;
}

bool MenuProgressBarText(bool bHelp)
{
    if (bHelp)
        return true;
    // Zero stands for no text: when neither progress flag is set it skips the lookup below and
    // nothing is printed.
    u32 uString = 0;
    if (MenuV().bDisplaySearchProgressBar)
        uString = MenuV().bSearchProgressCompanion ? uSTRING_SEARCH_COMPANION : uSTRING_SEARCH;
    else if (MenuV().bDisplayResusitationProgress)
        uString = MenuW().IsIncapacitated(MenuActor()) ? uSTRING_RESUSCITATION_INCAPACITATED : uSTRING_RESUSCITATION;
    if (const Kelto_UnicodeChar* wsz = uString ? MenuString(uString) : nullptr)
        MenuPrint(wsz);
    return true;
}

bool MenuRenderWeaponInSlot(unsigned uSlot, bool bUsage, bool bHelp)
{
    if (bUsage || bHelp)
        return true;
    // A hidden petal graph counts as success and is tested before the slot, so a bad slot number
    // gives false only while the graph is displayed.
    if (!MenuV().bDisplayPetalGraph)
        return true;
    // A slot from the menu line outside the weapon group is no entry.
    const u32 uActor = MenuActor();
    if (uSlot >= MenuW().GetWeaponSlotCount(uActor))
        return false;
    const u32 uImage = MenuW().GetWeaponSlotImage(uActor, uSlot);
    // The weapon's own image comes first. When it is 0, slot 1 takes its own default and every
    // other slot takes the shared one.
    MenuW().SetElementImage(uImage ? uImage : uSlot == 1 ? uSLOT_DEFAULT_IMAGE_1 : uSLOT_DEFAULT_IMAGE_0_2, true);
    return true;
}

bool MenuRenderShotScoreString(bool bHelp)
{
    if (bHelp || !MenuV().bDisplayShotScore)
        return true;
    // No length is passed to FormatShotScoreText, so the buffer is sized with the HUD's own
    // constant and should not be given another size.
    Kelto_UnicodeChar awc[HUD::SHOT_SCORE_TEXT_SIZE];
    HUD::FormatShotScoreText(awc, HUD::GetShownShotScore());
    MenuPrint(awc);
    return true;
}

bool MenuRenderShotScore(bool bHelp)
{
    if (bHelp || !MenuV().bDisplayShotScore)
        return true;
    const Kelto_UnicodeChar* wszFormat = MenuString(uSTRING_SHOT_SCORE);
    if (!wszFormat)
        return true;
    Kelto_UnicodeChar awc[uMENU_LINE];
    // Uses the same shown score as MenuRenderShotScoreString, not the pending one, so the figure
    // and the text belong to the same shot.
    Talmor_HUD_FormatDouble(awc, uMENU_LINE, wszFormat, static_cast<double>(HUD::GetShownShotScore().fScore));
    MenuPrint(awc);
    return true;
}

bool MenuRenderGrenadeIndicator(bool bHelp)
{
    if (!bHelp)
        HUD::DrawGrenadeIndicators();
    return true;
}
} // namespace

// Each Add call fixes the handler's signature: UInt passes an unsigned value and Int a signed one,
// both with usage and help flags, while Void passes the help flag alone. The signed form lets the
// objective handlers see and refuse a negative index. The strings are the names by which commands
// are run, so changing a spelling breaks every page that uses it.
void Talmor_Actor_HUDHandler::RegisterMenuCommands()
{
    typedef Kelto_CommandConsole C;
    C::AddCmd_UInt(u"Talmor.HUD.PopulateExplosiveTimer", &MenuPopulateExplosiveTimer);
    C::AddCmd_UInt(u"Talmor.CMD.HeartRate", &MenuHeartRate);
    C::AddCmd_UInt(u"TLM.HUD.RemainingAmmo", &MenuRemainingAmmo);
    C::AddCmd_UInt(u"TLM.HUD.RemainingAmmoInClip", &MenuRemainingAmmoInClip);
    C::AddCmd_UInt(u"TLM.HUD.RemainingItems", &MenuRemainingItems);
    C::AddCmd_UInt(u"TLM.HUD.ItemName", &MenuItemName);
    C::AddCmd_UInt(u"TLM.HUD.ItemImage", &MenuItemImage);
    C::AddCmd_UInt(u"TLM.HUD.WeaponName", &MenuWeaponName);
    C::AddCmd_Void(u"TLM.HUD.RenderAwarenessMeter", &MenuRenderAwarenessMeter);
    C::AddCmd_Void(u"TLM.HUD.UpdateAwarenessMeter", &MenuUpdateAwarenessMeter);
    C::AddCmd_Void(u"TLM.HUD.RenderObjectiveIndicator", &MenuRenderObjectiveIndicator);
    C::AddCmd_Int(u"TLM.HUD.RenderObjectiveTimer", &MenuRenderObjectiveTimer);
    C::AddCmd_Int(u"TLM.HUD.RenderObjectiveInfo", &MenuRenderObjectiveInfo);
    C::AddCmd_Int(u"TLM.HUD.CanRenderObjectiveInfo", &MenuCanRenderObjectiveInfo);
    C::AddCmd_Int(u"TLM.HUD.ObjectiveIsTimed", &MenuObjectiveIsTimed);
    C::AddCmd_UInt(u"TLM.HUD.PopulateRewardPopupName", &MenuPopulateRewardPopupName);
    C::AddCmd_UInt(u"TLM.HUD.PopulateRewardPopupProgress", &MenuPopulateRewardPopupProgress);
    C::AddCmd_Void(u"TLM.HUD.RenderRewardPopup", &MenuRenderRewardPopup);
    C::AddCmd_Void(u"TLM.HUD.RenderBuddyPosition", &MenuRenderBuddyPosition);
    C::AddCmd_Void(u"TLM.HUD.RenderTagIndicators", &MenuRenderTagIndicators);
    C::AddCmd_Void(u"TLM.HUD.RenderCoopAmmoIndicators", &MenuRenderCoopAmmoIndicators);
    C::AddCmd_Void(u"TLM.HUD.PopulateProgressBarImage", &MenuPopulateProgressBarImage);
    C::AddCmd_UInt(u"TLM.HUD.WaveDescription_RenderImage", &MenuWaveRenderImage);
    C::AddCmd_UInt(u"TLM.HUD.WaveDescription_RenderCount", &MenuWaveRenderCount);
    C::AddCmd_UInt(u"TLM.HUD.WaveDescription_CanDisplayDescription", &MenuWaveCanDisplayDescription);
    C::AddCmd_UInt(u"TLM.HUD.RenderRemainingEnemeies", &MenuRenderRemainingEnemies);
    C::AddCmd_UInt(u"TLM.HUD.RenderBleedoutTimer", &MenuRenderBleedoutTimer);
    C::AddCmd_UInt(u"TLM.HUD.RenderBleedoutText", &MenuRenderBleedoutText);
    C::AddCmd_Void(u"TLM.HUD.ProgressBarText", &MenuProgressBarText);
    C::AddCmd_UInt(u"TLM.HUD.RenderWeaponInSlot", &MenuRenderWeaponInSlot);
    C::AddCmd_Void(u"TLM.HUD.RenderShotScoreString", &MenuRenderShotScoreString);
    C::AddCmd_Void(u"TLM.HUD.RenderShotScore", &MenuRenderShotScore);
    C::AddCmd_Void(u"TLM.HUD.RenderGrenadeIndicator", &MenuRenderGrenadeIndicator);
    // The prompt handler adds its own commands here, so a caller gets both sets from one call.
    Talmor_Actor_HUDPromptHandler::RegisterConsoleCommands();
}

// The console is given the addresses of fields in the struct behind Vars(), the same one that the
// command handlers read through MenuV. A value set at the console is therefore what those handlers
// see, and the struct must outlive the registrations. Numeric variables also carry a lower and an
// upper bound.
void Talmor_Actor_HUDHandler::RegisterMenuVariables()
{
    typedef Kelto_CommandConsole C;
    Talmor_HUD_Vars& v = Vars();
    constexpr f32 fPI = 3.14159265358979f;
    // The largest signed 32-bit value, so a count within this bound stays non-negative when the
    // ammo handlers cast it to int for printing.
    constexpr unsigned uMAX = 2147483647u;
    C::AddVar_Bool(u"Player.InScope", &v.bInScope);
    C::AddVar_Bool(u"Player.LookingThroughBins", &v.bLookingThroughBinoculars);
    C::AddVar_Bool(u"Talmor.HUD.Enable", &v.bEnable);
    C::AddVar_Bool(u"Talmor.HUD.IsAiming", &v.bIsAiming);
    C::AddVar_Bool(u"Talmor.HUD.ShowAimReticule", &v.bShowAimReticule);
    C::AddVar_Bool(u"Talmor.HUD.FadeReticuleOnWeaponUse", &v.bFadeReticuleOnWeaponUse);
    C::AddVar_Float(u"Talmor.HUD.ReticuleScalar", &v.fReticuleScalar, 0.0f, 1.0f);
    C::AddVar_Bool(u"Talmor.HUD.ReticuleOnlyInADS", &v.bReticuleOnlyInADS);
    C::AddVar_Bool(u"Talmor.HUD.UsePerTargetAimHelper", &v.bUsePerTargetAimHelper);
    C::AddVar_Bool(u"Talmor.HUD.ShowNoStanceChangeIcon", &v.bShowNoStanceChangeIcon);
    // The stance flags live in two arrays indexed by stance, one for what is barred and one for
    // the current stance. The STANCE_ constants tie each name to its element, so the order of
    // these lines does not matter.
    C::AddVar_Bool(u"Talmor.HUD.CanNotCrouch", &v.abCanNot[STANCE_CROUCHED]);
    C::AddVar_Bool(u"Talmor.HUD.CanNotProne", &v.abCanNot[STANCE_PRONE]);
    C::AddVar_Bool(u"Talmor.HUD.CanNotStand", &v.abCanNot[STANCE_STANDING]);
    C::AddVar_Bool(u"Talmor.HUD.PlayerIsCrouch", &v.abPlayerIs[STANCE_CROUCHED]);
    C::AddVar_Bool(u"Talmor.HUD.PlayerIsProne", &v.abPlayerIs[STANCE_PRONE]);
    C::AddVar_Bool(u"Talmor.HUD.PlayerIsStanding", &v.abPlayerIs[STANCE_STANDING]);
    C::AddVar_UInt(u"Talmor.HUD.ShowGrenadeIndicator", &v.uShowGrenadeIndicator, 0, 4);
    C::AddVar_Bool(u"Talmor.HUD.ShowExplosiveTimer", &v.bShowExplosiveTimer);
    C::AddVar_Bool(u"Talmor.HUD.HeartBeat", &v.bHeartBeat);
    C::AddVar_Float(u"Talmor.HUD.RewardPopupTime", &v.fRewardPopupTime, 0.0f, 100.0f);
    C::AddVar_Bool(u"TLM.HUD.PlaceBreadcrumbsOnAToggle", &v.bPlaceBreadcrumbsOnAToggle);
    // Aiming.
    C::AddVar_Bool(u"TLM.HUD.ShowBulletDropMarker", &v.bShowBulletDropMarker);
    C::AddVar_Float(u"TLM.HUD.AimingAidAlpha", &v.fAimingAidAlpha, 0.0f, 1.0f);
    C::AddVar_Float(u"TLM.HUD.Helper.IncludeRadius", &v.fHelperIncludeRadius, 0.0f, 1.0f);
    C::AddVar_Float(u"TLM.HUD.Helper.ExcludeRadius", &v.fHelperExcludeRadius, 0.0f, 1.0f);
    C::AddVar_Float(u"TLM.HUD.Helper.FadeInTime", &v.fHelperFadeInTime, 0.0f, 10.0f);
    C::AddVar_Int(u"TLM.HUD.ScopeIndex", &v.iScopeIndex, -1, 2147483647);
    C::AddVar_Bool(u"TLM.HUD.RifleShotFired", &v.bRifleShotFired);
    C::AddVar_Bool(u"TLM.HUD.RifleZoomToggled", &v.bRifleZoomToggled);
    // Weapons and items.
    C::AddVar_UInt(u"TLM.HUD.RemainingAmmoInClipVar", &v.uRemainingAmmoInClip, 0, uMAX);
    // The Var ending keeps this name apart from the command TLM.HUD.RemainingAmmo, which prints
    // the same field as text.
    C::AddVar_UInt(u"TLM.HUD.RemainingAmmoVar", &v.uRemainingAmmo, 0, uMAX);
    C::AddVar_UInt(u"TLM.HUD.RemainingItemCount", &v.uRemainingItemCount, 0, 100);
    C::AddVar_Bool(u"TLM.HUD.DisplayWeaponsAndAmmo", &v.bDisplayWeaponsAndAmmo);
    C::AddVar_Bool(u"TLM.HUD.DisplayPetalGraph", &v.bDisplayPetalGraph);
    C::AddVar_Bool(u"TLM.HUD.NextItemPressedModifier", &v.bNextItemPressedModifier);
    C::AddVar_Bool(u"TLM.HUD.PreviousItemPressedModifier", &v.bPreviousItemPressedModifier);
    C::AddVar_Bool(u"TLM.HUD.RiflePressedModifier", &v.bRiflePressedModifier);
    C::AddVar_Bool(u"TLM.HUD.NextWeaponPressedModifier", &v.bNextWeaponPressedModifier);
    // Noise, bounded by the noise meter's maximum level.
    f32 fMaxNoise = 0.0f;
    // Looked up at registration, so the blueprint has to be available by then. The maximum found
    // is passed on as a plain number, and a later change to the blueprint does not move the bounds
    // until the variables are registered again.
    const Kelto_Blueprint* s_pxNoiseMeterBP = Kelto_Blueprint_System::GetBlueprint(HUD_BLUEPRINT_TYPE, uNOISE_METER_BLUEPRINT);
    if (s_pxNoiseMeterBP)
        fMaxNoise = s_pxNoiseMeterBP->GetBlueprintValueFloat(uNOISE_MAX_KEY, 0.0f);
    else
        KELTO_ASSERT(s_pxNoiseMeterBP, "Cannot access NoiseMeter BP");
    // Without the blueprint the maximum is still 0, so if execution goes on past the assertion
    // both noise levels are registered with a range of 0 to 0.
    C::AddVar_Float(u"TLM.HUD.AllowedNoiseLevel", &v.fAllowedNoiseLevel, 0.0f, fMaxNoise);
    C::AddVar_Float(u"TLM.HUD.CurrentNoiseLevel", &v.fCurrentNoiseLevel, 0.0f, fMaxNoise);
    C::AddVar_Bool(u"TLM.HUD.AllowNoise", &v.bAllowNoise);
    C::AddVar_Bool(u"TLM.HUD.DisplayAllowedNoiseForTagsOnly", &v.bDisplayAllowedNoiseForTagsOnly);
    C::AddVar_Bool(u"TLM.HUD.NoiseLevelBreached", &v.bNoiseLevelBreached);
    C::AddVar_Bool(u"TLM.HUD.PulseCurrentNoise", &v.bPulseCurrentNoise);
    C::AddVar_Float(u"TLM.HUD.MaskSound", &v.fMaskSound, 0.0f, 1.0f);
    // Health, heart rate, hits and awareness.
    C::AddVar_Bool(u"TLM.HUD.DisplayAwarenessMeter", &v.bDisplayAwarenessMeter);
    C::AddVar_Float(u"TLM.HUD.RemainingHealth", &v.fRemainingHealth, 0.0f, 1.0f);
    C::AddVar_Float(u"TLM.HUD.FullHealthRechargeRate", &v.fFullHealthRechargeRate, 0.0f, 1.0f);
    C::AddVar_Float(u"TLM.HUD.LowHealthRechargeRate", &v.fLowHealthRechargeRate, 0.0f, 1.0f);
    C::AddVar_Bool(u"TLM.HUD.IsHealthRecharging", &v.bIsHealthRecharging);
    C::AddVar_Bool(u"TLM.HUD.DisplayFSFXForHealth", &v.bDisplayFSFXForHealth);
    C::AddVar_Bool(u"TLM.HUD.HeartBeatOn", &v.bHeartBeatOn);
    C::AddVar_Float(u"TLM.HUD.HeartRateAnimTimer", &v.fHeartRateAnimTimer, 0.0f, 1.0f);
    C::AddVar_Bool(u"TLM.HUD.EmptyLungPossible", &v.bEmptyLungPossible);
    C::AddVar_Bool(u"TLM.HUD.CanEmptyLung", &v.bCanEmptyLung);
    C::AddVar_Bool(u"TLM.HUD.CanTargetAssist", &v.bCanTargetAssist);
    C::AddVar_Bool(u"TLM.HUD.CanFocusTime", &v.bCanFocusTime);
    C::AddVar_Float(u"TLM.HUD.EmptyLungSaturateAtDuration", &v.fEmptyLungSaturateAtDuration, 0.0f, 100.0f);
    C::AddVar_Float(u"TLM.HUD.EmptyLungDurationParametric", &v.fEmptyLungDurationParametric, 0.0f, 1.0f);
    C::AddVar_Bool(u"TLM.HUD.IsPlayerHit", &v.bIsPlayerHit);
    C::AddVar_Bool(u"TLM.HUD.IsPlayerHitScope", &v.bIsPlayerHitScope);
    C::AddVar_Bool(u"TLM.HUD.NearMissIndicatorActive", &v.bNearMissIndicatorActive);
    C::AddVar_Bool(u"TLM.HUD.AwarenessRenderOverride", &v.bAwarenessRenderOverride);
    C::AddVar_Bool(u"TLM.HUD.IconRenderOverride", &v.bIconRenderOverride);
    C::AddVar_Bool(u"TLM.HUD.RotateAwarenessMeterWithCamera", &v.bRotateAwarenessMeterWithCamera);
    // Directions are bounded to one full turn in radians, from -pi to pi; the wind direction below
    // follows the same convention.
    C::AddVar_Float(u"TLM.HUD.PlayerDirection", &v.fPlayerDirection, -fPI, fPI);
    C::AddVar_Float(u"TLM.HUD.DeathFadeTimer", &v.fDeathFadeTimer, 0.0f, 1.0f);
    // Wind.
    C::AddVar_Bool(u"TLM.HUD.DisplayWindMeter", &v.bDisplayWindMeter);
    C::AddVar_Float(u"TLM.HUD.WindStrength", &v.fWindStrength, 0.0f, 1.0f);
    C::AddVar_Float(u"TLM.HUD.WindDirection", &v.fWindDirection, -fPI, fPI);
    // Objectives, popups and progress.
    C::AddVar_Float(u"TLM.HUD.ObjectiveOffset", &v.fObjectiveOffset, 0.0f, 10.0f);
    // Gates both shot-score handlers: while it is false they return true and print nothing.
    C::AddVar_Bool(u"TLM.HUD.DisplayShotScore", &v.bDisplayShotScore);
    C::AddVar_Bool(u"TLM.HUD.DisplaySearchProgressBar", &v.bDisplaySearchProgressBar);
    C::AddVar_Float(u"TLM.HUD.SearchProgress", &v.fSearchProgress, 0.0f, 1.0f);
    C::AddVar_Bool(u"TLM.HUD.CarryingPart", &v.bCarryingPart);
    C::AddVar_Bool(u"TLM.HUD.DisplayResusitationProgress", &v.bDisplayResusitationProgress);
    C::AddVar_Bool(u"TLM.HUD.DisplayBleedoutTimer", &v.bDisplayBleedoutTimer);
    C::AddVar_Float(u"TLM.HUD.ResuscitationProgress", &v.fResuscitationProgress, 0.0f, 1.0f);
    C::AddVar_Bool(u"TLM.HUD.BuddyIsIncap", &v.bBuddyIsIncap);
    // Co-op rounds.
    C::AddVar_Bool(u"TLM.HUD.DisplayWaveDescription", &v.bDisplayWaveDescription);
    // None of the command handlers above tests this flag or the one for remaining enemies, so
    // clearing them does not stop those commands from printing.
    C::AddVar_Bool(u"TLM.HUD.DisplayRoundStats", &v.bDisplayRoundStats);
    C::AddVar_Bool(u"TLM.HUD.DisplayRemainingEnemies", &v.bDisplayRemainingEnemies);
    C::AddVar_Int(u"TLM.HUD.WaveNumber", &v.iWaveNumber, 0, 9999);
    C::AddVar_Float(u"TLM.HUD.WaveCountdownTimer", &v.fWaveCountdownTimer, 0.0f, 9999.9f);
    C::AddVar_Bool(u"TLM.HUD.WaveComplete", &v.bWaveComplete);
    C::AddVar_Bool(u"TLM.HUD.LocalPlayerKillsChanged", &v.bLocalPlayerKillsChanged);
    // The awareness meter and the prompt handler bind their own variables, so this one call covers
    // all three classes.
    Talmor_Actor_AwarenessMeter::RegisterConsoleVariables();
    Talmor_Actor_HUDPromptHandler::RegisterConsoleVariables();
}
