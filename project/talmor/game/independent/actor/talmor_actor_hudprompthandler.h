#ifndef TALMOR_ACTOR_HUDPROMPTHANDLER_H
#define TALMOR_ACTOR_HUDPROMPTHANDLER_H

// The short texts with which the local player's HUD says what can be done now (action
// prompts), what has just happened (info prompts) and how to play (tutorial prompts, normal
// and priority). Gameplay code raises and removes prompts by prompt ID (0 to 63); the HUD's
// menu script fetches the text of each prompt place through four console commands and shows
// what they print.
//
// One instance at most, made by the HUD handler's constructor and deleted by its destructor.
// The HUD handler exists only for the local player's actor, so a dedicated server has no
// instance: every operation first looks for it and, without one, does nothing and answers
// false. Prompts do not own their texts (localised text or the caller's, which must outlive
// the prompt); the handler owns the prompt objects. The game is read through
// Talmor_Actor_HUD_World. Main thread only.

#include <vector>

#include "kelto/independent/core/kelto_types.h"

// One raised prompt. A prompt whose ID is HP_ID_NUM_PROMPT_IDS counts as removed: skipped
// everywhere, freed at the next insertion into its list, when its slot is refilled, or at reset.
struct Talmor_HUDPrompt
{
    u32 uKind = 0;
    u32 uID = 64;
    const Kelto_UnicodeChar* wszText = nullptr;
    u32 uOwner = 999;
    Talmor_HUDPrompt* pxNext = nullptr;
    // The weapon or item blueprint whose display name goes into the text; 0 when none was found.
    u32 uObjectBlueprintHash = 0;
    // Seconds left; -1 for no time-out.
    f32 fTimer = -1.0f;
    // The count of info prompts 55 and 58-62, or the priority flag of a tutorial.
    u32 uCountOrPriority = 0;
};

// True when a text taken from data may be used as the format of a call that supplies exactly
// the arguments of szKinds, in order ('s' one wide string: %s or %S; 'u' one integer: %u, %d
// or %i; 'f' one double: %e, %E, %f, %g or %G): every conversion matches, none is missing or
// extra, and the only other one is "%%". Flags, a width and a precision are allowed; '*' and
// length modifiers are not. Otherwise the text must be printed as plain text.
bool Talmor_HUD_IsFormatFor(const Kelto_UnicodeChar* wszFormat, const char* szKinds);
// The text formatted with a wide name (szKinds "s") or a count and a name ("us"), or copied
// as plain text when it is not such a format. pwcOut always ends terminated.
void Talmor_HUD_FormatName(Kelto_UnicodeChar* pwcOut, u32 uCapacity, const Kelto_UnicodeChar* wszFormat,
                           const Kelto_UnicodeChar* wszName);
void Talmor_HUD_FormatCountAndName(Kelto_UnicodeChar* pwcOut, u32 uCapacity, const Kelto_UnicodeChar* wszFormat,
                                   u32 uCount, const Kelto_UnicodeChar* wszName);
// The same for one integer and for one double.
void Talmor_HUD_FormatInt(Kelto_UnicodeChar* pwcOut, u32 uCapacity, const Kelto_UnicodeChar* wszFormat, s32 iValue);
void Talmor_HUD_FormatDouble(Kelto_UnicodeChar* pwcOut, u32 uCapacity, const Kelto_UnicodeChar* wszFormat,
                             double dValue);

class Talmor_Actor_HUDPromptHandler
{
public:
    static constexpr u32 HP_ID_NUM_PROMPT_IDS = 64;
    static constexpr u32 HP_TYPE_ACTION = 0;
    static constexpr u32 HP_TYPE_INFO = 1;
    static constexpr u32 HP_TYPE_TUTORIAL = 2;
    static constexpr u32 OWNER_NONE = 999;
    static constexpr u32 NUM_PROFILE_TUTORIALS = 9;
    static constexpr u32 FIRST_CUSTOM_ID = 31;
    static constexpr u32 LAST_CUSTOM_ID = 45;
    static constexpr u32 FIRST_ITEM_ID = 58;
    static constexpr u32 LAST_ITEM_ID = 62;
    static constexpr u32 PROMPT_BLUEPRINT_TYPE = 0x000194F7u; // "HUD"
    static constexpr u32 HUD_BLUEPRINT = 0x94FD5E8Fu;
    static constexpr u32 WEAPON_BLUEPRINT_TYPE = 0x9372777Fu;
    static constexpr u32 ITEM_BLUEPRINT_TYPE = 0x2D6282F8u;
    static constexpr u32 TEXT_PAGE_MENU = 0x0033155Fu;
    static constexpr u32 TEXT_SIZE = 256;
    // The payload of a tutorial request from the server and of its removal.
    static constexpr u32 REQUEST_PAYLOAD_SIZE = 16;
    static constexpr u32 REMOVE_PAYLOAD_SIZE = 4;

    // Lifecycle. Create on an existing instance returns it unchanged.
    static Talmor_Actor_HUDPromptHandler* Create();
    static void Destroy();
    static Talmor_Actor_HUDPromptHandler* Get();
    static void Reset();
    static void ReadBlueprint();
    static void RegisterConsoleVariables();
    static void RegisterConsoleCommands();
    static void Update();
    // The statics back to their program-start values, and no instance (tests).
    static void ResetStatics();

    // Raising prompts.
    static void AddPrompt(u32 uKind, u32 uID, const Kelto_UnicodeChar* wszText, u32 uOwner);
    static void AddMovePrompt(u32 uMoveType, const Kelto_UnicodeChar* wszText, u32 uOwner);
    static bool ShowTutorialPrompt(u32 uID, u32 uOwner);
    static bool AddTutorialPrompt(u32 uID, bool bPriority, bool bTimed, const Kelto_UnicodeChar* wszText, u32 uOwner);
    static void AddMessagePrompt(u32 uID, bool bPriority, bool bTimed, const Kelto_UnicodeChar* wszText, u32 uOwner);
    static void AddWeaponActionPrompt(u32 uWeaponBlueprintHash);
    static void AddWeaponPickupPrompt(u32 uWeaponBlueprintHash, const Kelto_UnicodeChar* wszText);
    static void AddWeaponInfoPrompt(u32 uCount, u32 uWeaponBlueprintHash, u32 uID, const Kelto_UnicodeChar* wszText);
    // The pickup's own message is named by its text page and string hash (0, 0 for none).
    static void AddPickupInfoPrompt(u32 uPickupTextPage, u32 uPickupTextHash, const Kelto_UnicodeChar* wszText);
    static void AddItemPickupInfoPrompt(u32 uCount, u32 uItemBlueprintHash, const Kelto_UnicodeChar* wszText);
    static void AddItemInfoPrompt(u32 uCount, u32 uID, u32 uItemBlueprintHash, const Kelto_UnicodeChar* wszText);
    static void AddSearchEmptyInfoPrompt(const Kelto_UnicodeChar* wszText);
    static void AddCutsceneSkipPrompt();

    // Removing prompts.
    static void RemovePrompt(u32 uID, u32 uOwner);
    static void RemoveTutorialPrompt(u32 uID);
    static void ClearPromptsOfKind(u32 uKind);

    // The two messages a client's player takes from its server; a payload shorter than its
    // record, or an ID of 64 or more, is refused.
    static void HandleRequestTutorialPrompt(const u8* pucPayload, u32 uSize);
    static void HandleRemoveTutorialPrompt(const u8* pucPayload, u32 uSize);

    // Queries.
    static bool IsPromptActive(u32 uID);
    static bool ShouldShowTutorial(u32 uID);
    static bool IsTutorialUnseen(u32 uID);
    static bool IsMovePromptAllowed(u32 uMoveType);
    static u32 GetPromptIDForMoveType(u32 uMoveType);
    // The control mapping a context move needs, 64 for a move without prompt.
    static u32 GetControlForMoveType(u32 uMoveType);
    static bool IsPromptControlEnabled(u32 uControl);
    static bool IsControlEnabled(u32 uControl);
    static bool IsTutorialSlotFree(bool bPriority);

    // The menu script's commands.
    static bool RenderActionPrompt(int iIndex, bool bUsage, bool bHelp);
    static bool RenderInfoPrompt(bool bHelp);
    static bool RenderTutorialPrompt(int iIgnored, bool bUsage, bool bHelp);
    static bool RenderPriorityTutorialPrompt(int iIgnored, bool bUsage, bool bHelp);

    // "Talmor.HUDPrompt.DisplayPriorityTutorialPrompt".
    static bool& DisplayPriorityTutorialPrompt();

    // What the handler holds, for tests: the live prompt IDs in order, the list counts
    // (removed prompts included), the slots and the blueprint values.
    std::vector<u32> GetActionIDs() const;
    std::vector<u32> GetInfoIDs() const;
    const Talmor_HUDPrompt* GetInfoPrompt(u32 uID) const;
    u32 GetActionCount() const { return m_uActionCount; }
    u32 GetInfoCount() const { return m_uInfoCount; }
    const Talmor_HUDPrompt* GetTutorialSlot(bool bPriority) const
    {
        return bPriority ? m_pxPriorityTutorial : m_pxTutorial;
    }
    u32 GetMaxActionPrompts() const { return m_uMaxActionPrompts; }
    void SetMaxActionPrompts(u32 uMax) { m_uMaxActionPrompts = uMax; }
    f32 GetInfoPromptTime() const { return m_fInfoPromptTime; }
    f32 GetCutsceneSkipPromptTime() const { return m_fCutsceneSkipPromptTime; }
    f32 GetTutorialPromptTime() const { return m_fTutorialPromptTime; }

    Talmor_Actor_HUDPromptHandler(const Talmor_Actor_HUDPromptHandler&) = delete;
    Talmor_Actor_HUDPromptHandler& operator=(const Talmor_Actor_HUDPromptHandler&) = delete;

private:
    Talmor_Actor_HUDPromptHandler() = default;
    ~Talmor_Actor_HUDPromptHandler();

    Talmor_HUDPrompt* MakePrompt(u32 uKind, u32 uID);
    void InsertPrompt(Talmor_HUDPrompt* pxPrompt);
    void PurgeRemoved(Talmor_HUDPrompt*& rpxHead, Talmor_HUDPrompt*& rpxTail, u32& ruCount);
    void FreeAll();
    Talmor_HUDPrompt* FirstLiveInfo() const;
    void AddInfo(u32 uID, u32 uCount, u32 uBlueprintType, u32 uBlueprintHash, const Kelto_UnicodeChar* wszText,
                 f32 fTimer);

    u32 m_uActionCount = 0;
    u32 m_uInfoCount = 0;
    u32 m_uMaxActionPrompts = 0;
    f32 m_fInfoPromptTime = 0.0f;
    f32 m_fCutsceneSkipPromptTime = 0.0f;
    f32 m_fTutorialPromptTime = 0.0f;
    Talmor_HUDPrompt* m_pxActionHead = nullptr;
    Talmor_HUDPrompt* m_pxActionTail = nullptr;
    Talmor_HUDPrompt* m_pxInfoHead = nullptr;
    Talmor_HUDPrompt* m_pxInfoTail = nullptr;
    Talmor_HUDPrompt* m_pxTutorial = nullptr;
    Talmor_HUDPrompt* m_pxPriorityTutorial = nullptr;
};

#endif
