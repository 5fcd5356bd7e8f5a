/*
 * Keeps the prompts the HUD shows in two linked lists, action and info, and two single tutorial
 * slots, normal and priority. Gameplay calls and message handlers build a prompt, InsertPrompt
 * files it by kind, Update runs the timers, and the console commands at the end write the text out
 * one line at a time. Removing a prompt just overwrites its ID with HP_ID_NUM_PROMPT_IDS, and the
 * memory is freed by a later insertion or by FreeAll, so code that walks the lists must skip such
 * entries. The single instance and the priority display flag live in one static block, and Create
 * has to run before prompts can be raised.
 */
#include "project/talmor/game/independent/actor/talmor_actor_hudprompthandler.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler_world.h"

namespace
{
using Prompts = Talmor_Actor_HUDPromptHandler;

constexpr u32 uKEY_MAX_ACTION_PROMPTS = 0xF19A8EBFu;
constexpr u32 uKEY_INFO_PROMPT_TIME = 0x44D38D30u;
constexpr u32 uKEY_CUTSCENE_SKIP_PROMPT_TIME = 0x071CB239u;
constexpr u32 uKEY_TUTORIAL_PROMPT_TIME = 0xC59536A0u;
constexpr u32 uKEY_PROMPT_STRING = 0xCAD56011u;
constexpr u32 uKEY_PROMPT_PAGE = 0xC2260A61u;
constexpr u32 uKEY_DISPLAY_PAGE_NAME = 0xA7193E5Du;
constexpr u32 uKEY_DISPLAY_STRING = 0x07D3E1FDu;
// This prompt lives in a tutorial slot alone: AddMovePrompt never raises it as an action prompt.
constexpr u32 uID_TUTORIAL_ONLY_MOVE = 7;
constexpr u32 uID_WEAPON_SWAP = 22;
constexpr u32 uID_WEAPON_PICKUP = 25;
constexpr u32 uID_SEARCH_EMPTY = 47;
constexpr u32 uID_WEAPON_TAKEN = 55;
constexpr u32 uID_WEAPON_REFUSED = 56;
constexpr u32 uID_PICKUP_MESSAGE = 57;
constexpr u32 uID_CUTSCENE_SKIP = 63;
constexpr u32 uCONTROL_WEAPON = 50;
constexpr u32 uOVERLAY_PAGE_CUTSCENE = 3;

// The blueprint hash of each prompt ID; 0 for the custom prompts, which have none.
constexpr u32 s_auPromptBlueprints[Prompts::HP_ID_NUM_PROMPT_IDS] = {
    0xACE432A5u, 0x24AF86CAu, 0x8F3063F9u, 0x11D7B5A9u, 0x039E4849u, 0x4C4D2029u, 0xAAFD5DBFu, 0x1FC2B30Au,
    0x2D16FD5Fu, 0xD783777Cu, 0x96E95D82u, 0xD4A3CC2Au, 0x66A58A3Cu, 0xCD98D852u, 0xA20B2811u, 0x13645DD0u,
    0x48AD8A2Eu, 0xD826AF04u, 0x0BA35D92u, 0x4B05B6ECu, 0xBD456B99u, 0x5E62EC1Au, 0x7C971BEBu, 0x7A869234u,
    0xFD05149Du, 0xBA30BB2Eu, 0x17F9EAC0u, 0x266D4BD4u, 0x86C5BC27u, 0xF2F23464u, 0x2A225C53u, 0,
    0,           0,           0,           0,           0,           0,           0,           0,
    0,           0,           0,           0,           0,           0,           0xDBA3B156u, 0xF61DD282u,
    0x3104A329u, 0x3EF4CD24u, 0x572ADCA9u, 0x2E60FD6Au, 0x8230C13Du, 0xAF0DA928u, 0xBDEC685Du, 0x5708C3F9u,
    0xAA5B200Au, 0x5094C2A0u, 0x3A4AA014u, 0x3A4AA014u, 0x3A4AA014u, 0x3A4AA014u, 0x3A4AA014u, 0xE216845Au,
};

// The "menu" page's string of each profile tutorial; 0 where the blueprint text stays.
constexpr u32 s_auTutorialStrings[Prompts::NUM_PROFILE_TUTORIALS] = {
    0x26700571u, 0xED1B826Cu, 0x359BEA9Du, 0x1903E642u, 0x42CCA81Au, 0x6C863EA7u, 0, 0, 0,
};

// Context move types 1 to 28: the prompt and the control mapping that must be enabled.
struct PromptMoveRow
{
    u32 uMoveType;
    u32 uPromptID;
    u32 uControl;
};
// Different moves may share a row's values, as types 3 and 7 both give prompt 16 under control 37.
// A type with no row, such as 6, gets no prompt at all.
constexpr PromptMoveRow s_axPromptMoves[] = {
    {1, 14, 37},  {2, 15, 37},  {3, 16, 37},  {7, 16, 37},  {4, 19, 46},  {5, 7, 46},  {13, 8, 13},
    {19, 6, 45},  {20, 21, 37}, {21, 53, 37}, {22, 0, 49},  {26, 13, 49}, {28, 10, 37},
};

// The controls IsPromptControlEnabled will answer for. It returns false for other numbers,
// whatever their real state.
constexpr u32 s_auPromptControls[] = {12, 13, 33, 34, 37, 45, 50, 62};

struct PromptStatics
{
    Talmor_Actor_HUDPromptHandler* pxInstance = nullptr;
    bool bDisplayPriorityTutorial = false;
    // The item prompt RenderInfoPrompt drew last. The starting value is no prompt ID, so the first
    // item prompt after a reset counts as new.
    u32 uLastItemPromptRendered = Prompts::HP_ID_NUM_PROMPT_IDS;
};

// A function-local static is built on first use, so callers running during static initialisation
// still find it ready.
PromptStatics& PromptS()
{
    static PromptStatics s_xStatics;
    return s_xStatics;
}

Talmor_Actor_HUD_World& PromptW() { return Talmor_Actor_HUD_World::Get(); }

// A removed prompt stays linked with the out-of-range ID until it is purged, so a non-null pointer
// alone does not mean there is something to show.
bool PromptLive(const Talmor_HUDPrompt* pxPrompt)
{
    return pxPrompt && pxPrompt->uID != Prompts::HP_ID_NUM_PROMPT_IDS;
}

bool PromptIsItemID(u32 uID) { return uID >= Prompts::FIRST_ITEM_ID && uID <= Prompts::LAST_ITEM_ID; }

// The info prompts whose timer Update counts down while they are at the front. Other info IDs keep
// the timer they were given.
bool PromptIsTimedInfoID(u32 uID)
{
    return uID == uID_SEARCH_EMPTY || (uID >= uID_WEAPON_TAKEN && uID <= Prompts::LAST_ITEM_ID) ||
           uID == uID_CUTSCENE_SKIP;
}

void PromptEmptyLine() { PromptW().OutputLine(u""); }

// The display name of a weapon or item blueprint; null (with a report) when it cannot be had.
const Kelto_UnicodeChar* PromptDisplayName(u32 uBlueprintType, u32 uBlueprintHash)
{
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(uBlueprintType, uBlueprintHash);
    if (!pxBlueprint)
    {
        KELTO_ASSERT(pxBlueprint, "Failed to located weapon blueprint for weapon prompt");
        return nullptr;
    }
    const Kelto_String xPage = pxBlueprint->GetBlueprintValueString(uKEY_DISPLAY_PAGE_NAME, "");
    const Kelto_UnicodeChar* wszName =
        PromptW().GetString(xPage.GetHashID(), pxBlueprint->GetBlueprintValueHash(uKEY_DISPLAY_STRING, 0));
    KELTO_ASSERT(wszName, "Failed to located string from weapon prompt");
    return wszName;
}

// The hash ID of the blueprint found for the caller's hash in a type, 0 when none is.
u32 PromptFoundBlueprint(u32 uBlueprintType, u32 uBlueprintHash)
{
    // Storing the hash ID instead of the blueprint pointer means the blueprint is looked up afresh
    // each time the name is drawn.
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(uBlueprintType, uBlueprintHash);
    return pxBlueprint ? pxBlueprint->GetHashID() : 0;
}

// Cuts the text to fit and always writes the terminator, so uCapacity must be at least 1. With a
// capacity of 4, "HELLO" becomes "HEL". Null text gives an empty string.
void PromptCopyPlain(Kelto_UnicodeChar* pwcOut, u32 uCapacity, const Kelto_UnicodeChar* wszText)
{
    u32 u = 0;
    for (; wszText && wszText[u] && u + 1 < uCapacity; ++u)
        pwcOut[u] = wszText[u];
    pwcOut[u] = 0;
}

// The data format with %S made %s: every name handed in is wide, the format's own width.
void PromptWidenNameConversions(Kelto_UnicodeChar* pwcOut, u32 uCapacity, const Kelto_UnicodeChar* wszFormat)
{
    PromptCopyPlain(pwcOut, uCapacity, wszFormat);
    for (u32 u = 0; pwcOut[u]; ++u)
    {
        if (pwcOut[u] != u'%')
            continue;
        if (pwcOut[u + 1] == u'%')
        {
            // Steps over the second percent sign, so that in "%%S" the S stays a plain letter and
            // is not rewritten.
            ++u;
            continue;
        }
        // Skips flags, width and precision up to the first letter, which is the conversion itself:
        // in "%-10S" the scan passes "-10" and stops at the S.
        u32 v = u + 1;
        while (pwcOut[v] && pwcOut[v] != u'S' && pwcOut[v] != u's' && (pwcOut[v] < u'a' || pwcOut[v] > u'z') &&
               (pwcOut[v] < u'A' || pwcOut[v] > u'Z'))
            ++v;
        if (pwcOut[v] == u'S')
            pwcOut[v] = u's';
        // If the text ended before a letter was found, u stays on the percent sign. Moving it to
        // the terminator would let the loop's increment step past the end of the string.
        u = pwcOut[v] ? v : u;
    }
}

Kelto_ReportLimiter s_xPromptIDReports;
Kelto_ReportLimiter s_xPromptPayloadReports;
} // namespace

// Checks that the conversions in a format match the arguments about to be passed, in number, order
// and kind, where szKinds holds one letter per argument: s for a string, u for an integer, f for a
// floating-point value. "%d x %S" fits "us", but "%S x %d" and "%d" do not. The formats come from
// text data, and a mismatch would make the printf call read arguments that are not there.
bool Talmor_HUD_IsFormatFor(const Kelto_UnicodeChar* wszFormat, const char* szKinds)
{
    if (!wszFormat || !szKinds)
        return false;
    const char* pcKind = szKinds;
    for (const Kelto_UnicodeChar* pwc = wszFormat; *pwc; ++pwc)
    {
        if (*pwc != u'%')
            continue;
        // If the percent sign is the last character, pwc now rests on the terminator. The switch
        // then returns false before the loop can advance beyond it.
        ++pwc;
        if (*pwc == u'%')
            continue;
        while (*pwc == u'-' || *pwc == u'+' || *pwc == u' ' || *pwc == u'#' || *pwc == u'0')
            ++pwc;
        while (*pwc >= u'0' && *pwc <= u'9')
            ++pwc;
        if (*pwc == u'.')
        {
            ++pwc;
            while (*pwc >= u'0' && *pwc <= u'9')
                ++pwc;
        }
        char cKind = 0;
        switch (*pwc)
        {
        case u's':
        case u'S':
            cKind = 's';
            break;
        case u'u':
        // Signed and unsigned conversions are treated alike because both take one 32-bit integer
        // argument.
        case u'd':
        case u'i':
            cKind = 'u';
            break;
        case u'e':
        case u'E':
        case u'f':
        case u'g':
        case u'G':
            cKind = 'f';
            break;
        // Also rejects length modifiers such as "l" and a "*" width, since those change the size
        // or number of the arguments read.
        default:
            return false;
        }
        // Once the kinds have run out, *pcKind is 0 and matches nothing, so a surplus conversion
        // fails here and pcKind never moves past its terminator.
        if (*pcKind != cKind)
            return false;
        ++pcKind;
    }
    // Kinds left over mean that the format uses fewer arguments than the caller passes, which is
    // refused too.
    return *pcKind == 0;
}

void Talmor_HUD_FormatName(Kelto_UnicodeChar* pwcOut, u32 uCapacity, const Kelto_UnicodeChar* wszFormat,
                           const Kelto_UnicodeChar* wszName)
{
    // Text without exactly one string conversion is shown as it stands, percent signs included,
    // and never reaches printf.
    if (!Talmor_HUD_IsFormatFor(wszFormat, "s"))
    {
        PromptCopyPlain(pwcOut, uCapacity, wszFormat);
        return;
    }
    Kelto_UnicodeChar awcFormat[Prompts::TEXT_SIZE];
    PromptWidenNameConversions(awcFormat, Prompts::TEXT_SIZE, wszFormat);
    Kelto_PrintfToBfr_Wide(pwcOut, awcFormat, uCapacity, true, wszName);
}

// The count has to come before the name in the text. A translation that turns them round fails the
// check and is shown unformatted.
void Talmor_HUD_FormatCountAndName(Kelto_UnicodeChar* pwcOut, u32 uCapacity, const Kelto_UnicodeChar* wszFormat,
                                   u32 uCount, const Kelto_UnicodeChar* wszName)
{
    if (!Talmor_HUD_IsFormatFor(wszFormat, "us"))
    {
        PromptCopyPlain(pwcOut, uCapacity, wszFormat);
        return;
    }
    Kelto_UnicodeChar awcFormat[Prompts::TEXT_SIZE];
    PromptWidenNameConversions(awcFormat, Prompts::TEXT_SIZE, wszFormat);
    Kelto_PrintfToBfr_Wide(pwcOut, awcFormat, uCapacity, true, uCount, wszName);
}

// No widening is needed here, because a format that passes the "u" check holds no string
// conversion.
void Talmor_HUD_FormatInt(Kelto_UnicodeChar* pwcOut, u32 uCapacity, const Kelto_UnicodeChar* wszFormat, s32 iValue)
{
    if (Talmor_HUD_IsFormatFor(wszFormat, "u"))
        Kelto_PrintfToBfr_Wide(pwcOut, wszFormat, uCapacity, true, iValue);
    else
        PromptCopyPlain(pwcOut, uCapacity, wszFormat);
}

void Talmor_HUD_FormatDouble(Kelto_UnicodeChar* pwcOut, u32 uCapacity, const Kelto_UnicodeChar* wszFormat,
                             double dValue)
{
    if (Talmor_HUD_IsFormatFor(wszFormat, "f"))
        Kelto_PrintfToBfr_Wide(pwcOut, wszFormat, uCapacity, true, dValue);
    else
        PromptCopyPlain(pwcOut, uCapacity, wszFormat);
}

// Lifecycle.

Talmor_Actor_HUDPromptHandler* Talmor_Actor_HUDPromptHandler::Get() { return PromptS().pxInstance; }

// Returns a reference so that the console variable and the handler share one flag. ResetStatics
// assigns over the same static object, so an address registered earlier stays valid.
bool& Talmor_Actor_HUDPromptHandler::DisplayPriorityTutorialPrompt() { return PromptS().bDisplayPriorityTutorial; }

Talmor_Actor_HUDPromptHandler* Talmor_Actor_HUDPromptHandler::Create()
{
    PromptStatics& s = PromptS();
    // A second call hands back the existing instance with its prompts untouched and does not read
    // the blueprint again.
    if (s.pxInstance)
        return s.pxInstance;
    // The pointer must be stored before the next two calls, since both reach the instance through
    // Get and would skip it while it is null.
    s.pxInstance = new Talmor_Actor_HUDPromptHandler();
    ReadBlueprint();
    Reset();
    return s.pxInstance;
}

void Talmor_Actor_HUDPromptHandler::Destroy()
{
    PromptStatics& s = PromptS();
    delete s.pxInstance;
    s.pxInstance = nullptr;
}

Talmor_Actor_HUDPromptHandler::~Talmor_Actor_HUDPromptHandler() { FreeAll(); }

void Talmor_Actor_HUDPromptHandler::ResetStatics()
{
    // Has to come before the statics are overwritten. Otherwise the instance pointer would be lost
    // and its prompts leaked.
    Destroy();
    PromptS() = PromptStatics();
    s_xPromptIDReports.Reset();
    s_xPromptPayloadReports.Reset();
}

// Deletes the prompts of both lists and both slots, removed or not, and leaves the handler empty
// but usable. The cap and the display times are kept.
void Talmor_Actor_HUDPromptHandler::FreeAll()
{
    // The braces copy the two head pointers, so the walk changes the copies and the members have
    // to be cleared afterwards.
    for (Talmor_HUDPrompt* pxHead : {m_pxActionHead, m_pxInfoHead})
        while (pxHead)
        {
            // The link must be read before the delete, as it is part of the object being freed.
            Talmor_HUDPrompt* pxNext = pxHead->pxNext;
            delete pxHead;
            pxHead = pxNext;
        }
    delete m_pxTutorial;
    delete m_pxPriorityTutorial;
    m_pxActionHead = m_pxActionTail = m_pxInfoHead = m_pxInfoTail = nullptr;
    m_pxTutorial = m_pxPriorityTutorial = nullptr;
    m_uActionCount = m_uInfoCount = 0;
}

// Clears the priority flag even when there is no instance, since the flag lives in the statics and
// not in the handler.
void Talmor_Actor_HUDPromptHandler::Reset()
{
    if (Talmor_Actor_HUDPromptHandler* pxHandler = Get())
        pxHandler->FreeAll();
    DisplayPriorityTutorialPrompt() = false;
}

void Talmor_Actor_HUDPromptHandler::ReadBlueprint()
{
    Talmor_Actor_HUDPromptHandler* pxHandler = Get();
    if (!pxHandler)
        return;
    const Kelto_Blueprint* pxHUDBP = Kelto_Blueprint_System::GetBlueprint(PROMPT_BLUEPRINT_TYPE, HUD_BLUEPRINT);
    // Without the HUD blueprint the handler keeps the limits it was constructed with.
    if (!pxHUDBP)
    {
        KELTO_ASSERT(pxHUDBP, "Cannot access HUD BP when HUDHandler is contructed.");
        return;
    }
    // A value of 0 means no cap, because InsertPrompt skips its limit check then.
    pxHandler->m_uMaxActionPrompts = pxHUDBP->GetBlueprintValueUInt(uKEY_MAX_ACTION_PROMPTS, 3);
    pxHandler->m_fInfoPromptTime = pxHUDBP->GetBlueprintValueFloat(uKEY_INFO_PROMPT_TIME, 3.0f);
    pxHandler->m_fCutsceneSkipPromptTime = pxHUDBP->GetBlueprintValueFloat(uKEY_CUTSCENE_SKIP_PROMPT_TIME, 3.0f);
    pxHandler->m_fTutorialPromptTime = pxHUDBP->GetBlueprintValueFloat(uKEY_TUTORIAL_PROMPT_TIME, 3.0f);
}

void Talmor_Actor_HUDPromptHandler::RegisterConsoleVariables()
{
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.HUDPrompt.DisplayPriorityTutorialPrompt",
                                      &DisplayPriorityTutorialPrompt());
}

void Talmor_Actor_HUDPromptHandler::RegisterConsoleCommands()
{
    Kelto_CommandConsole::AddCmd_Int(u"Talmor.HUDPrompt.RenderActionPrompt", &RenderActionPrompt);
    Kelto_CommandConsole::AddCmd_Void(u"Talmor.HUDPrompt.RenderInfoPrompt", &RenderInfoPrompt);
    Kelto_CommandConsole::AddCmd_Int(u"Talmor.HUDPrompt.RenderTutorialPrompt", &RenderTutorialPrompt);
    Kelto_CommandConsole::AddCmd_Int(u"Talmor.HUDPrompt.RenderPriorityTutorialPrompt", &RenderPriorityTutorialPrompt);
}

void Talmor_Actor_HUDPromptHandler::Update()
{
    Talmor_Actor_HUDPromptHandler* pxHandler = Get();
    if (!pxHandler)
        return;
    // One frame time is read up front, so the timers below advance by the same step.
    const f32 fDt = PromptW().GetGameFrameTime();
    // Only the front prompt's time runs: the ones behind it wait their turn with their full time.
    if (Talmor_HUDPrompt* pxFront = pxHandler->FirstLiveInfo())
        if (PromptIsTimedInfoID(pxFront->uID))
            pxFront->fTimer -= fDt;
    // Both tutorial slots count down at the same time, unlike the info list, where prompts take
    // turns.
    for (Talmor_HUDPrompt* pxSlot : {pxHandler->m_pxTutorial, pxHandler->m_pxPriorityTutorial})
    {
        // A negative timer marks an untimed tutorial, which stays until something removes or
        // replaces it. A timer of exactly 0 still runs and ends on the next frame that takes time.
        if (!PromptLive(pxSlot) || pxSlot->fTimer < 0.0f)
            continue;
        pxSlot->fTimer -= fDt;
        // OWNER_NONE acts as a wildcard here, so an expired tutorial goes whoever raised it.
        if (pxSlot->fTimer < 0.0f)
            RemovePrompt(pxSlot->uID, OWNER_NONE);
    }
}

// Prompt objects and lists.

Talmor_HUDPrompt* Talmor_Actor_HUDPromptHandler::MakePrompt(u32 uKind, u32 uID)
{
    // The caller owns the result until InsertPrompt takes it. uID indexes the blueprint table
    // below, so callers must have checked it against HP_ID_NUM_PROMPT_IDS.
    Talmor_HUDPrompt* pxPrompt = new Talmor_HUDPrompt();
    // Custom prompts have no blueprint to take text from, so theirs has to come from the caller.
    if (uID < FIRST_CUSTOM_ID || uID > LAST_CUSTOM_ID)
    {
        const Kelto_Blueprint* pxBlueprint =
            Kelto_Blueprint_System::GetBlueprint(PROMPT_BLUEPRINT_TYPE, s_auPromptBlueprints[uID]);
        // A missing blueprint is reported, yet the prompt is still built. It then shows text only
        // if the caller supplies some.
        if (pxBlueprint)
            pxPrompt->wszText = PromptW().GetString(pxBlueprint->GetBlueprintValueHash(uKEY_PROMPT_PAGE, 0),
                                                    pxBlueprint->GetBlueprintValueHash(uKEY_PROMPT_STRING, 0));
        else
            KELTO_ASSERTF(pxBlueprint,
                          "Cannot locate HUD prompt BP for prompt id '%u'. Either the blueprint needs to be created or "
                          "this is an invalid prompt id.",
                          uID);
    }
    pxPrompt->uKind = uKind;
    pxPrompt->uID = uID;
    return pxPrompt;
}

// Unlinks and deletes the prompts marked as removed, keeping head, tail and count in step. For A
// live, B and C removed, A is linked to C once B goes, then to null once C goes. The tail ends on
// A and the count drops from 3 to 1.
void Talmor_Actor_HUDPromptHandler::PurgeRemoved(Talmor_HUDPrompt*& rpxHead, Talmor_HUDPrompt*& rpxTail, u32& ruCount)
{
    Talmor_HUDPrompt* pxPrevious = nullptr;
    for (Talmor_HUDPrompt* pxPrompt = rpxHead; pxPrompt;)
    {
        Talmor_HUDPrompt* pxNext = pxPrompt->pxNext;
        if (PromptLive(pxPrompt))
        {
            pxPrevious = pxPrompt;
            pxPrompt = pxNext;
            continue;
        }
        (pxPrevious ? pxPrevious->pxNext : rpxHead) = pxNext;
        // If no live prompt came before this one, the tail becomes null, which is how InsertPrompt
        // knows to store the next prompt at the head.
        if (rpxTail == pxPrompt)
            rpxTail = pxPrevious;
        delete pxPrompt;
        --ruCount;
        pxPrompt = pxNext;
    }
}

// Takes ownership of the prompt and files it by uKind. Fields that affect the filing, such as
// uCountOrPriority for tutorials, must be set before the call.
void Talmor_Actor_HUDPromptHandler::InsertPrompt(Talmor_HUDPrompt* pxPrompt)
{
    switch (pxPrompt->uKind)
    {
    case HP_TYPE_ACTION:
    {
        // Purging first keeps removed prompts from counting towards the cap and pushing out a live
        // one.
        PurgeRemoved(m_pxActionHead, m_pxActionTail, m_uActionCount);
        if (m_pxActionHead && m_uMaxActionPrompts != 0 && m_uActionCount >= m_uMaxActionPrompts)
        {
            // The newest gives way to the new one.
            Talmor_HUDPrompt* pxPrevious = nullptr;
            // The list is linked one way, so the entry before the tail has to be found from the
            // head. With a cap of 3, adding D to A, B, C stops at B, deletes C and leaves A, B, D.
            // With a single entry pxPrevious stays null and the head is cleared instead.
            for (Talmor_HUDPrompt* px = m_pxActionHead; px != m_pxActionTail; px = px->pxNext)
                pxPrevious = px;
            delete m_pxActionTail;
            --m_uActionCount;
            m_pxActionTail = pxPrevious;
            (pxPrevious ? pxPrevious->pxNext : m_pxActionHead) = nullptr;
        }
        (m_pxActionTail ? m_pxActionTail->pxNext : m_pxActionHead) = pxPrompt;
        m_pxActionTail = pxPrompt;
        ++m_uActionCount;
        return;
    }
    case HP_TYPE_INFO:
        // Info prompts have no cap. They queue in the order they were raised and are shown one at
        // a time from the front.
        PurgeRemoved(m_pxInfoHead, m_pxInfoTail, m_uInfoCount);
        (m_pxInfoTail ? m_pxInfoTail->pxNext : m_pxInfoHead) = pxPrompt;
        m_pxInfoTail = pxPrompt;
        ++m_uInfoCount;
        return;
    case HP_TYPE_TUTORIAL:
    {
        // For tutorials this field is the priority flag and picks the slot. Each slot holds one
        // prompt, so whatever was there is deleted, live or not.
        Talmor_HUDPrompt*& rpxSlot = pxPrompt->uCountOrPriority ? m_pxPriorityTutorial : m_pxTutorial;
        delete rpxSlot;
        rpxSlot = pxPrompt;
        return;
    }
    default:
        KELTO_ASSERT(false, "Trying to add a prompt with an invalid type.");
        // Ownership was passed in, so a prompt of unknown kind has to be freed here.
        delete pxPrompt;
        return;
    }
}

Talmor_HUDPrompt* Talmor_Actor_HUDPromptHandler::FirstLiveInfo() const
{
    for (Talmor_HUDPrompt* px = m_pxInfoHead; px; px = px->pxNext)
        if (PromptLive(px))
            return px;
    return nullptr;
}

// Raising prompts.

void Talmor_Actor_HUDPromptHandler::AddPrompt(u32 uKind, u32 uID, const Kelto_UnicodeChar* wszText, u32 uOwner)
{
    Talmor_Actor_HUDPromptHandler* pxHandler = Get();
    // An ID can be up in just one place at a time. A repeated call leaves the first prompt with
    // its own text and owner.
    if (!pxHandler || uID >= HP_ID_NUM_PROMPT_IDS || IsPromptActive(uID))
        return;
    Talmor_HUDPrompt* pxPrompt = pxHandler->MakePrompt(uKind, uID);
    if (wszText)
        pxPrompt->wszText = wszText;
    pxPrompt->uOwner = uOwner;
    pxHandler->InsertPrompt(pxPrompt);
}

// Offers the move's tutorial first and the plain action prompt after it. For move type 19 the
// prompt is 6: while its tutorial is unseen it goes into the normal slot, and AddPrompt then finds
// ID 6 active and adds nothing. Once the tutorial has been seen and is gone, the same move raises
// the action prompt.
void Talmor_Actor_HUDPromptHandler::AddMovePrompt(u32 uMoveType, const Kelto_UnicodeChar* wszText, u32 uOwner)
{
    if (!Get() || !IsMovePromptAllowed(uMoveType))
        return;
    const u32 uID = GetPromptIDForMoveType(uMoveType);
    if (uID == HP_ID_NUM_PROMPT_IDS)
    {
        KELTO_ASSERTF(uID != HP_ID_NUM_PROMPT_IDS,
                      "This move type (%u) doesn't have valid HUD prompt. You should really be checking it is valid "
                      "before trying to add it.",
                      uMoveType);
        return;
    }
    if (uID < NUM_PROFILE_TUTORIALS)
        ShowTutorialPrompt(uID, uOwner);
    const Talmor_Actor_HUDPromptHandler* pxHandler = Get();
    const bool bBothSlots = PromptLive(pxHandler->m_pxTutorial) && pxHandler->m_pxTutorial->uID == uID &&
                            PromptLive(pxHandler->m_pxPriorityTutorial) && pxHandler->m_pxPriorityTutorial->uID == uID;
    if (!bBothSlots && uID != uID_TUTORIAL_ONLY_MOVE)
        AddPrompt(HP_TYPE_ACTION, uID, wszText, uOwner);
}

bool Talmor_Actor_HUDPromptHandler::ShowTutorialPrompt(u32 uID, u32 uOwner)
{
    if (!Get() || uID >= NUM_PROFILE_TUTORIALS || !ShouldShowTutorial(uID))
        return false;
    const Kelto_UnicodeChar* wszText =
        s_auTutorialStrings[uID] ? PromptW().GetString(TEXT_PAGE_MENU, s_auTutorialStrings[uID]) : nullptr;
    // The tutorial is marked seen as it is raised, so this has to follow the ShouldShowTutorial
    // check, which tests that same mark. AddMessagePrompt takes the mark back if it pushes the
    // tutorial out.
    PromptW().SetTutorialSeen(uID, true);
    return AddTutorialPrompt(uID, false, true, wszText, uOwner);
}

// Returns true when the ID was already up or a priority prompt was raised. A newly raised normal
// prompt gives false, as does a bad ID or a missing handler.
bool Talmor_Actor_HUDPromptHandler::AddTutorialPrompt(u32 uID, bool bPriority, bool bTimed,
                                                      const Kelto_UnicodeChar* wszText, u32 uOwner)
{
    Talmor_Actor_HUDPromptHandler* pxHandler = Get();
    if (!pxHandler || uID >= HP_ID_NUM_PROMPT_IDS)
        return false;
    if (IsPromptActive(uID))
        return true;
    Talmor_HUDPrompt* pxPrompt = pxHandler->MakePrompt(HP_TYPE_TUTORIAL, uID);
    if (wszText)
        pxPrompt->wszText = wszText;
    pxPrompt->uOwner = uOwner;
    // Must be set before InsertPrompt, which reads it to choose between the two slots.
    pxPrompt->uCountOrPriority = bPriority ? 1 : 0;
    // The -1 marks the prompt as untimed, and Update passes over negative timers.
    pxPrompt->fTimer = bTimed ? pxHandler->m_fTutorialPromptTime : -1.0f;
    pxHandler->InsertPrompt(pxPrompt);
    if (bPriority)
        DisplayPriorityTutorialPrompt() = true;
    return bPriority;
}

void Talmor_Actor_HUDPromptHandler::AddMessagePrompt(u32 uID, bool bPriority, bool bTimed,
                                                     const Kelto_UnicodeChar* wszText, u32 uOwner)
{
    Talmor_Actor_HUDPromptHandler* pxHandler = Get();
    if (!pxHandler || uID >= HP_ID_NUM_PROMPT_IDS || IsPromptActive(uID) || !PromptW().AreTutorialsEnabled())
        return;
    // A custom ID has no text of its own, so without an override the prompt would have nothing to
    // show.
    if (uID >= FIRST_CUSTOM_ID && uID <= LAST_CUSTOM_ID && !wszText)
    {
        // The report names the prompt by its ID less 30, so ID 33 appears as Custom_3.
        KELTO_ASSERTF(false,
                      "Trying to add a custom prompt 'Custom_%u' from a message without any text override.  This "
                      "prompt will not be added.",
                      uID - 30);
        return;
    }
    Talmor_HUDPrompt* pxSlot = bPriority ? pxHandler->m_pxPriorityTutorial : pxHandler->m_pxTutorial;
    // Profile tutorials alone get this treatment, because they have a seen mark to give back.
    // Other prompts in the slot are simply replaced by InsertPrompt.
    if (PromptLive(pxSlot) && pxSlot->uID < NUM_PROFILE_TUTORIALS)
    {
        // The tutorial gives up its slot unseen, so it can be shown again later.
        PromptW().SetTutorialSeen(pxSlot->uID, false);
        // Removing from the priority slot also clears the display flag, so it must happen before
        // AddTutorialPrompt sets the flag again.
        RemovePrompt(pxSlot->uID, OWNER_NONE);
    }
    AddTutorialPrompt(uID, bPriority, bTimed, wszText, uOwner);
}

void Talmor_Actor_HUDPromptHandler::AddWeaponActionPrompt(u32 uWeaponBlueprintHash)
{
    Talmor_Actor_HUDPromptHandler* pxHandler = Get();
    if (!pxHandler || IsPromptActive(uID_WEAPON_SWAP) || !IsControlEnabled(uCONTROL_WEAPON))
        return;
    Talmor_HUDPrompt* pxPrompt = pxHandler->MakePrompt(HP_TYPE_ACTION, uID_WEAPON_SWAP);
    // The blueprint is resolved now, and RenderActionPrompt uses the stored hash to put the
    // weapon's name into the text.
    pxPrompt->uObjectBlueprintHash = PromptFoundBlueprint(WEAPON_BLUEPRINT_TYPE, uWeaponBlueprintHash);
    pxHandler->InsertPrompt(pxPrompt);
}

void Talmor_Actor_HUDPromptHandler::AddWeaponPickupPrompt(u32 uWeaponBlueprintHash, const Kelto_UnicodeChar* wszText)
{
    Talmor_Actor_HUDPromptHandler* pxHandler = Get();
    if (!pxHandler || IsPromptActive(uID_WEAPON_PICKUP) || !IsControlEnabled(uCONTROL_WEAPON))
        return;
    Talmor_HUDPrompt* pxPrompt = pxHandler->MakePrompt(HP_TYPE_ACTION, uID_WEAPON_PICKUP);
    if (wszText)
        pxPrompt->wszText = wszText;
    pxPrompt->uObjectBlueprintHash = PromptFoundBlueprint(WEAPON_BLUEPRINT_TYPE, uWeaponBlueprintHash);
    pxHandler->InsertPrompt(pxPrompt);
}

// Shared path of the info prompts that carry a count or an object. A uBlueprintType of 0 means
// that there is no object to look up. The count is stored in uCountOrPriority, which
// RenderInfoPrompt prints for the prompts that show one.
void Talmor_Actor_HUDPromptHandler::AddInfo(u32 uID, u32 uCount, u32 uBlueprintType, u32 uBlueprintHash,
                                            const Kelto_UnicodeChar* wszText, f32 fTimer)
{
    if (uID >= HP_ID_NUM_PROMPT_IDS || IsPromptActive(uID))
        return;
    Talmor_HUDPrompt* pxPrompt = MakePrompt(HP_TYPE_INFO, uID);
    if (wszText)
        pxPrompt->wszText = wszText;
    pxPrompt->uCountOrPriority = uCount;
    pxPrompt->uObjectBlueprintHash = uBlueprintType ? PromptFoundBlueprint(uBlueprintType, uBlueprintHash) : 0;
    pxPrompt->fTimer = fTimer;
    InsertPrompt(pxPrompt);
}

void Talmor_Actor_HUDPromptHandler::AddWeaponInfoPrompt(u32 uCount, u32 uWeaponBlueprintHash, u32 uID,
                                                        const Kelto_UnicodeChar* wszText)
{
    if (Talmor_Actor_HUDPromptHandler* pxHandler = Get())
        pxHandler->AddInfo(uID, uCount, WEAPON_BLUEPRINT_TYPE, uWeaponBlueprintHash, wszText,
                           pxHandler->m_fInfoPromptTime);
}

void Talmor_Actor_HUDPromptHandler::AddPickupInfoPrompt(u32 uPickupTextPage, u32 uPickupTextHash,
                                                        const Kelto_UnicodeChar* wszText)
{
    Talmor_Actor_HUDPromptHandler* pxHandler = Get();
    if (!pxHandler)
        return;
    // The caller's text wins over the looked-up string. If neither gives any, AddInfo leaves the
    // text from the prompt's own blueprint.
    const Kelto_UnicodeChar* wszShown = wszText ? wszText : PromptW().GetString(uPickupTextPage, uPickupTextHash);
    pxHandler->AddInfo(uID_PICKUP_MESSAGE, 0, 0, 0, wszShown, pxHandler->m_fInfoPromptTime);
}

void Talmor_Actor_HUDPromptHandler::AddItemPickupInfoPrompt(u32 uCount, u32 uItemBlueprintHash,
                                                            const Kelto_UnicodeChar* wszText)
{
    Talmor_Actor_HUDPromptHandler* pxHandler = Get();
    if (!pxHandler)
        return;
    // Item prompts use a run of IDs so that several can wait in the list at once. A new one takes
    // the ID after the last item in the list, even if a lower one has been freed: with just
    // FIRST_ITEM_ID + 1 left, the next gets FIRST_ITEM_ID + 2.
    u32 uID = FIRST_ITEM_ID;
    for (const Talmor_HUDPrompt* px = pxHandler->m_pxInfoHead; px; px = px->pxNext)
        if (PromptIsItemID(px->uID))
            uID = px->uID + 1;
    // The run is used up, so the pickup goes unannounced. Numbering starts again once no item
    // prompt is left in the list.
    if (uID > LAST_ITEM_ID)
        return;
    AddItemInfoPrompt(uCount, uID, uItemBlueprintHash, wszText);
}

void Talmor_Actor_HUDPromptHandler::AddItemInfoPrompt(u32 uCount, u32 uID, u32 uItemBlueprintHash,
                                                      const Kelto_UnicodeChar* wszText)
{
    if (Talmor_Actor_HUDPromptHandler* pxHandler = Get())
        pxHandler->AddInfo(uID, uCount, ITEM_BLUEPRINT_TYPE, uItemBlueprintHash, wszText, pxHandler->m_fInfoPromptTime);
}

void Talmor_Actor_HUDPromptHandler::AddSearchEmptyInfoPrompt(const Kelto_UnicodeChar* wszText)
{
    if (Talmor_Actor_HUDPromptHandler* pxHandler = Get())
        pxHandler->AddInfo(uID_SEARCH_EMPTY, 0, 0, 0, wszText, pxHandler->m_fInfoPromptTime);
}

void Talmor_Actor_HUDPromptHandler::AddCutsceneSkipPrompt()
{
    Talmor_Actor_HUDPromptHandler* pxHandler = Get();
    // The skip prompt is raised only when no other info prompt is up, so it never waits behind
    // one.
    if (!pxHandler || pxHandler->FirstLiveInfo())
        return;
    Talmor_HUDPrompt* pxPrompt = pxHandler->MakePrompt(HP_TYPE_INFO, uID_CUTSCENE_SKIP);
    pxPrompt->fTimer = pxHandler->m_fCutsceneSkipPromptTime;
    pxHandler->InsertPrompt(pxPrompt);
}

// Removing prompts.

void Talmor_Actor_HUDPromptHandler::RemovePrompt(u32 uID, u32 uOwner)
{
    Talmor_Actor_HUDPromptHandler* pxHandler = Get();
    if (!pxHandler || uID >= HP_ID_NUM_PROMPT_IDS)
        return;
    auto Matches = [&](const Talmor_HUDPrompt* px) {
        // OWNER_NONE matches whoever raised the prompt. Another value must equal the prompt's own
        // owner, so one owner cannot take down another's prompt.
        return PromptLive(px) && px->uID == uID && (uOwner == OWNER_NONE || uOwner == px->uOwner);
    };
    // The search stops at the first place that holds the ID, whoever raised it there.
    if (PromptLive(pxHandler->m_pxTutorial) && pxHandler->m_pxTutorial->uID == uID)
    {
        // Only the ID is changed. The object stays in the slot until InsertPrompt replaces it or
        // FreeAll runs.
        if (Matches(pxHandler->m_pxTutorial))
            pxHandler->m_pxTutorial->uID = HP_ID_NUM_PROMPT_IDS;
        return;
    }
    if (PromptLive(pxHandler->m_pxPriorityTutorial) && pxHandler->m_pxPriorityTutorial->uID == uID)
    {
        if (Matches(pxHandler->m_pxPriorityTutorial))
        {
            pxHandler->m_pxPriorityTutorial->uID = HP_ID_NUM_PROMPT_IDS;
            // The flag goes down together with the prompt it announces.
            DisplayPriorityTutorialPrompt() = false;
        }
        return;
    }
    for (Talmor_HUDPrompt* pxHead : {pxHandler->m_pxActionHead, pxHandler->m_pxInfoHead})
        for (Talmor_HUDPrompt* px = pxHead; px; px = px->pxNext)
            if (px->uID == uID)
            {
                if (Matches(px))
                    px->uID = HP_ID_NUM_PROMPT_IDS;
                return;
            }
}

// Differs from RemovePrompt in ignoring the owner, checking both slots independently and leaving
// the action and info lists alone.
void Talmor_Actor_HUDPromptHandler::RemoveTutorialPrompt(u32 uID)
{
    Talmor_Actor_HUDPromptHandler* pxHandler = Get();
    if (!pxHandler || uID >= HP_ID_NUM_PROMPT_IDS)
        return;
    if (PromptLive(pxHandler->m_pxTutorial) && pxHandler->m_pxTutorial->uID == uID)
        pxHandler->m_pxTutorial->uID = HP_ID_NUM_PROMPT_IDS;
    if (PromptLive(pxHandler->m_pxPriorityTutorial) && pxHandler->m_pxPriorityTutorial->uID == uID)
    {
        pxHandler->m_pxPriorityTutorial->uID = HP_ID_NUM_PROMPT_IDS;
        DisplayPriorityTutorialPrompt() = false;
    }
}

// Marks prompts of one kind as removed, but just those raised without an owner. Owned prompts wait
// for a RemovePrompt call.
void Talmor_Actor_HUDPromptHandler::ClearPromptsOfKind(u32 uKind)
{
    Talmor_Actor_HUDPromptHandler* pxHandler = Get();
    if (!pxHandler)
        return;
    switch (uKind)
    {
    case HP_TYPE_ACTION:
        for (Talmor_HUDPrompt* px = pxHandler->m_pxActionHead; px; px = px->pxNext)
            if (px->uOwner == OWNER_NONE)
                px->uID = HP_ID_NUM_PROMPT_IDS;
        return;
    case HP_TYPE_INFO:
        for (Talmor_HUDPrompt* px = pxHandler->m_pxInfoHead; px; px = px->pxNext)
        {
            if (!PromptLive(px) || px->uOwner != OWNER_NONE)
                continue;
            // Timed messages stay until their time has run out. As Update counts down the front
            // prompt alone, two item prompts of 3 seconds each show one after the other: the first
            // is cleared here once its timer is negative, and the second then starts on its full 3
            // seconds.
            if ((px->uID == uID_SEARCH_EMPTY || (px->uID >= uID_WEAPON_TAKEN && px->uID <= LAST_ITEM_ID)) &&
                px->fTimer >= 0.0f)
                continue;
            // The skip prompt survives only while it has time left, the cutscene is still playing
            // and the cutscene overlay page is closed. If one of these fails, it goes at once.
            if (px->uID == uID_CUTSCENE_SKIP && px->fTimer >= 0.0f && PromptW().IsCameraCutscenePlaying() &&
                !PromptW().IsOverlayPageOpen(uOVERLAY_PAGE_CUTSCENE))
                continue;
            px->uID = HP_ID_NUM_PROMPT_IDS;
        }
        return;
    case HP_TYPE_TUTORIAL:
        // The priority slot is looked at only when the normal one has nothing to clear, so one
        // call empties at most one slot.
        if (PromptLive(pxHandler->m_pxTutorial) && pxHandler->m_pxTutorial->uOwner == OWNER_NONE)
            pxHandler->m_pxTutorial->uID = HP_ID_NUM_PROMPT_IDS;
        else if (PromptLive(pxHandler->m_pxPriorityTutorial) && pxHandler->m_pxPriorityTutorial->uOwner == OWNER_NONE)
            pxHandler->m_pxPriorityTutorial->uID = HP_ID_NUM_PROMPT_IDS;
        return;
    default:
        KELTO_ASSERT(false, "Trying to remove an invalid action prompt type.");
        return;
    }
}

// Messages.

void Talmor_Actor_HUDPromptHandler::HandleRequestTutorialPrompt(const u8* pucPayload, u32 uSize)
{
    if (!Get())
        return;
    // Receives from the limiter the number of reports held back, which the next message prints as
    // "not shown".
    u32 uUnwritten = 0;
    // The size is checked before a byte is read. The reads below reach byte 15, so
    // REQUEST_PAYLOAD_SIZE must cover at least 16 bytes.
    if (!pucPayload || uSize < REQUEST_PAYLOAD_SIZE)
    {
        if (s_xPromptPayloadReports.Allow(&uUnwritten))
            KELTO_ASSERTF(false, "Tutorial prompt request of %u bytes is shorter than its %u-byte record (%u not shown).",
                          uSize, REQUEST_PAYLOAD_SIZE, uUnwritten);
        return;
    }
    // Builds the value from single bytes, lowest first, so neither the buffer's alignment nor the
    // machine's byte order matters. The bytes 25, 0, 0, 0 give prompt ID 25.
    auto U32At = [pucPayload](u32 uOffset) {
        return static_cast<u32>(pucPayload[uOffset]) | (static_cast<u32>(pucPayload[uOffset + 1]) << 8) |
               (static_cast<u32>(pucPayload[uOffset + 2]) << 16) | (static_cast<u32>(pucPayload[uOffset + 3]) << 24);
    };
    const u32 uID = U32At(0);
    // The ID comes from message data and later indexes the blueprint table, so it is checked
    // against the table's size here.
    if (uID >= HP_ID_NUM_PROMPT_IDS)
    {
        if (s_xPromptIDReports.Allow(&uUnwritten))
            KELTO_ASSERTF(false, "Tutorial prompt request for prompt id %u, which is not a prompt id (%u not shown).", uID,
                          uUnwritten);
        return;
    }
    if (!PromptW().AreTutorialsEnabled())
        return;
    const bool bTimed = pucPayload[5] != 0;
    const bool bPriority = pucPayload[6] != 0;
    const u32 uPage = U32At(8);
    const u32 uString = U32At(12);
    // Page and string must both be non-zero to override the text. Otherwise the prompt keeps its
    // blueprint's text, and a custom prompt is refused by AddMessagePrompt.
    const Kelto_UnicodeChar* wszText = uPage && uString ? PromptW().GetString(uPage, uString) : nullptr;
    AddMessagePrompt(uID, bPriority, bTimed, wszText, OWNER_NONE);
}

void Talmor_Actor_HUDPromptHandler::HandleRemoveTutorialPrompt(const u8* pucPayload, u32 uSize)
{
    if (!Get())
        return;
    u32 uUnwritten = 0;
    if (!pucPayload || uSize < REMOVE_PAYLOAD_SIZE)
    {
        if (s_xPromptPayloadReports.Allow(&uUnwritten))
            KELTO_ASSERTF(false, "Tutorial prompt removal of %u bytes is shorter than its %u-byte record (%u not shown).",
                          uSize, REMOVE_PAYLOAD_SIZE, uUnwritten);
        return;
    }
    // The same byte order as in the request message, lowest byte first.
    const u32 uID = static_cast<u32>(pucPayload[0]) | (static_cast<u32>(pucPayload[1]) << 8) |
                    (static_cast<u32>(pucPayload[2]) << 16) | (static_cast<u32>(pucPayload[3]) << 24);
    if (uID >= HP_ID_NUM_PROMPT_IDS)
    {
        if (s_xPromptIDReports.Allow(&uUnwritten))
            KELTO_ASSERTF(false, "Tutorial prompt removal for prompt id %u, which is not a prompt id (%u not shown).", uID,
                          uUnwritten);
        return;
    }
    // The ID is looked for in the lists as well as the slots, so this message can also take down
    // an action or info prompt.
    if (IsPromptActive(uID))
        RemovePrompt(uID, OWNER_NONE);
}

// Queries.

bool Talmor_Actor_HUDPromptHandler::IsPromptActive(u32 uID)
{
    const Talmor_Actor_HUDPromptHandler* pxHandler = Get();
    // The range check matters for more than bad input: HP_ID_NUM_PROMPT_IDS is the mark of a
    // removed prompt, so without it that value would match entries waiting to be purged.
    if (!pxHandler || uID >= HP_ID_NUM_PROMPT_IDS)
        return false;
    for (const Talmor_HUDPrompt* pxHead : {pxHandler->m_pxActionHead, pxHandler->m_pxInfoHead})
        for (const Talmor_HUDPrompt* px = pxHead; px; px = px->pxNext)
            if (px->uID == uID)
                return true;
    return (pxHandler->m_pxTutorial && pxHandler->m_pxTutorial->uID == uID) ||
           (pxHandler->m_pxPriorityTutorial && pxHandler->m_pxPriorityTutorial->uID == uID);
}

// False does not mean that the tutorial was seen. It is also the answer when tutorials are
// switched off or the ID has no profile entry.
bool Talmor_Actor_HUDPromptHandler::IsTutorialUnseen(u32 uID)
{
    if (!Get() || !PromptW().AreTutorialsEnabled() || uID >= NUM_PROFILE_TUTORIALS)
        return false;
    return !PromptW().IsTutorialSeen(uID);
}

bool Talmor_Actor_HUDPromptHandler::ShouldShowTutorial(u32 uID)
{
    const Talmor_Actor_HUDPromptHandler* pxHandler = Get();
    // A live prompt in the normal slot blocks new tutorials, so one tutorial never pushes out
    // another through this path.
    if (!pxHandler || PromptW().IsCurrentMissionTutorial() || IsPromptActive(uID) || PromptLive(pxHandler->m_pxTutorial))
        return false;
    return IsTutorialUnseen(uID);
}

bool Talmor_Actor_HUDPromptHandler::IsTutorialSlotFree(bool bPriority)
{
    const Talmor_Actor_HUDPromptHandler* pxHandler = Get();
    // Without a handler neither slot counts as free.
    return pxHandler && !PromptLive(bPriority ? pxHandler->m_pxPriorityTutorial : pxHandler->m_pxTutorial);
}

u32 Talmor_Actor_HUDPromptHandler::GetPromptIDForMoveType(u32 uMoveType)
{
    for (const PromptMoveRow& rx : s_axPromptMoves)
        if (rx.uMoveType == uMoveType)
            return rx.uPromptID;
    return HP_ID_NUM_PROMPT_IDS;
}

u32 Talmor_Actor_HUDPromptHandler::GetControlForMoveType(u32 uMoveType)
{
    for (const PromptMoveRow& rx : s_axPromptMoves)
        if (rx.uMoveType == uMoveType)
            return rx.uControl;
    // The prompt ID limit doubles as the "no control" answer, and IsMovePromptAllowed tests for
    // that same value.
    return HP_ID_NUM_PROMPT_IDS;
}

bool Talmor_Actor_HUDPromptHandler::IsMovePromptAllowed(u32 uMoveType)
{
    const u32 uControl = GetControlForMoveType(uMoveType);
    return uControl != HP_ID_NUM_PROMPT_IDS && IsControlEnabled(uControl);
}

bool Talmor_Actor_HUDPromptHandler::IsControlEnabled(u32 uControl)
{
    // Numbers from 64 up count as not enabled and are not passed on to the HUD world.
    return uControl < 64 && !PromptW().IsControlDisabled(uControl);
}

bool Talmor_Actor_HUDPromptHandler::IsPromptControlEnabled(u32 uControl)
{
    for (u32 u : s_auPromptControls)
        if (u == uControl)
            return IsControlEnabled(uControl);
    return false;
}

// Commands.

bool Talmor_Actor_HUDPromptHandler::RenderActionPrompt(int iIndex, bool bUsage, bool bHelp)
{
    if (bHelp || bUsage)
        return true;
    const Talmor_Actor_HUDPromptHandler* pxHandler = Get();
    if (!pxHandler || iIndex < 0)
        return false;
    int i = 0;
    for (const Talmor_HUDPrompt* px = pxHandler->m_pxActionHead; px; px = px->pxNext)
    {
        // The counter moves only for live prompts, because the second test is skipped for removed
        // ones. With A removed and B and C live, index 1 passes over A, counts B as 0 and shows C.
        if (!PromptLive(px) || i++ != iIndex)
            continue;
        if (!px->wszText)
        {
            PromptEmptyLine();
            return true;
        }
        // These two texts have a place for the weapon's name. Others are written as they stand.
        if (px->uID == uID_WEAPON_SWAP || px->uID == uID_WEAPON_PICKUP)
        {
            const Kelto_UnicodeChar* wszName = PromptDisplayName(WEAPON_BLUEPRINT_TYPE, px->uObjectBlueprintHash);
            if (!wszName)
                return false;
            Kelto_UnicodeChar awcLine[TEXT_SIZE];
            Talmor_HUD_FormatName(awcLine, TEXT_SIZE, px->wszText, wszName);
            PromptW().OutputLine(awcLine);
            return true;
        }
        PromptW().OutputLine(px->wszText);
        return true;
    }
    return false;
}

bool Talmor_Actor_HUDPromptHandler::RenderInfoPrompt(bool bHelp)
{
    if (bHelp)
        return true;
    const Talmor_Actor_HUDPromptHandler* pxHandler = Get();
    const Talmor_HUDPrompt* pxFront = pxHandler ? pxHandler->FirstLiveInfo() : nullptr;
    if (!pxFront)
    {
        PromptEmptyLine();
        return false;
    }
    // Drawing an info prompt also brings up the weapons and ammo display if it is hidden.
    if (!Talmor_Actor_HUDHandler::Vars().bDisplayWeaponsAndAmmo)
        PromptW().ShowWeaponsAndAmmo();
    const u32 uID = pxFront->uID;
    // When item prompts follow each other, each new ID costs one blank line: the first call stores
    // the ID and writes nothing visible, and the next call finds it equal and draws the text.
    if (PromptIsItemID(uID) && static_cast<u32>(PromptS().uLastItemPromptRendered) != uID)
    {
        // The first frame of a new item prompt shows nothing, so the page sees the change.
        PromptS().uLastItemPromptRendered = uID;
        PromptEmptyLine();
        return true;
    }
    if (!pxFront->wszText)
    {
        PromptEmptyLine();
        return true;
    }
    // The prompts that name an object. Item IDs look the name up among item blueprints, the other
    // two among weapon blueprints.
    if (uID == uID_WEAPON_TAKEN || uID == uID_WEAPON_REFUSED || PromptIsItemID(uID))
    {
        const Kelto_UnicodeChar* wszName = PromptDisplayName(
            PromptIsItemID(uID) ? ITEM_BLUEPRINT_TYPE : WEAPON_BLUEPRINT_TYPE, pxFront->uObjectBlueprintHash);
        if (!wszName)
        {
            PromptEmptyLine();
            return false;
        }
        Kelto_UnicodeChar awcLine[TEXT_SIZE];
        // The refusal text takes a name alone, while the others take a count and then a name. Text
        // that does not fit its arguments is shown unformatted.
        if (uID == uID_WEAPON_REFUSED)
            Talmor_HUD_FormatName(awcLine, TEXT_SIZE, pxFront->wszText, wszName);
        else
            Talmor_HUD_FormatCountAndName(awcLine, TEXT_SIZE, pxFront->wszText, pxFront->uCountOrPriority, wszName);
        PromptW().OutputLine(awcLine);
        return true;
    }
    PromptW().OutputLine(pxFront->wszText);
    return true;
}

// The index and usage arguments are ignored, since the slot holds a single prompt. False means
// that an empty line was written.
bool Talmor_Actor_HUDPromptHandler::RenderTutorialPrompt(int, bool, bool bHelp)
{
    if (bHelp)
        return true;
    const Talmor_Actor_HUDPromptHandler* pxHandler = Get();
    if (pxHandler && PromptLive(pxHandler->m_pxTutorial) && pxHandler->m_pxTutorial->wszText)
    {
        PromptW().OutputLine(pxHandler->m_pxTutorial->wszText);
        return true;
    }
    PromptEmptyLine();
    return false;
}

// Reads the slot itself and does not consult the priority display flag.
bool Talmor_Actor_HUDPromptHandler::RenderPriorityTutorialPrompt(int, bool, bool bHelp)
{
    if (bHelp)
        return true;
    const Talmor_Actor_HUDPromptHandler* pxHandler = Get();
    if (pxHandler && PromptLive(pxHandler->m_pxPriorityTutorial) && pxHandler->m_pxPriorityTutorial->wszText)
    {
        PromptW().OutputLine(pxHandler->m_pxPriorityTutorial->wszText);
        return true;
    }
    PromptEmptyLine();
    return false;
}

// Test views.

std::vector<u32> Talmor_Actor_HUDPromptHandler::GetActionIDs() const
{
    // Removed prompts still in the list are left out, so the result can be shorter than
    // m_uActionCount. The order is oldest first.
    std::vector<u32> auIDs;
    for (const Talmor_HUDPrompt* px = m_pxActionHead; px; px = px->pxNext)
        if (PromptLive(px))
            auIDs.push_back(px->uID);
    return auIDs;
}

std::vector<u32> Talmor_Actor_HUDPromptHandler::GetInfoIDs() const
{
    std::vector<u32> auIDs;
    for (const Talmor_HUDPrompt* px = m_pxInfoHead; px; px = px->pxNext)
        if (PromptLive(px))
            auIDs.push_back(px->uID);
    return auIDs;
}

// The handler keeps ownership. The pointer goes stale when the prompt is purged by a later info
// insertion or freed by a reset.
const Talmor_HUDPrompt* Talmor_Actor_HUDPromptHandler::GetInfoPrompt(u32 uID) const
{
    for (const Talmor_HUDPrompt* px = m_pxInfoHead; px; px = px->pxNext)
        if (PromptLive(px) && px->uID == uID)
            return px;
    return nullptr;
}
