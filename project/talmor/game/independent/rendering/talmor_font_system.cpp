/*
 * Resolves special characters in text to the control, button character or tile that should be
 * drawn for them, and loads the fonts and button icons. GetControlIDForCharMap does the main
 * lookup: GetInputIDForCharMap finds the control, the platform turns it into a button character,
 * and HasTileOrText checks that it can be shown. GetTileForCharMap then picks a tile from the
 * current font's table, the fixed icons or the platform's icons. One state object carries the last
 * result, the special-character tables and the replaceable menu-map and file-loading functions
 * between calls. Initialise must run before a game font handle is available and before lookups
 * report warnings.
 */
#include "project/talmor/game/independent/rendering/talmor_font_system.h"

#include <vector>

#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/kelto_tiledtexture_management.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/input/kelto_controlmap.h"
#include "kelto/independent/input/kelto_input.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/rendering/kelto_font.h"
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "project/talmor/game/pc/talmor_platform.h"

namespace
{
const char* const szFONTS_FILE = "Fonts\\fonts.klt";
const char* const szBUTTONS_FILE = "Fonts\\buttons.klt";
const s32 iFONT_TEXTURE_GROUP = 1;
const f32 fCONSOLE_FONT_SCALE = 0.6f;
// The menu key of each menu-control character, from the first on.
const s32 aiMENU_KEYS[] = {4, 14, 0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13};
// Tried when the wanted menu key is not on the current map; it is also the key of the first menu
// character.
const s32 iFALLBACK_MENU_KEY = 4;
// The fixed icons' tiles on the icon device.
const u32 auFIXED_ICON_TILES[] = {0xC30D9FDAu, 0x58E484C2u, 0x54CC5F54u};

using SpecialCharacterTable = Kelto_TemplateTree<u32, std::vector<u32>>;

// Shared by the functions below through S(), and changed without any locking.
struct FontSystemState
{
    s32 iGameFont = -1;
    // Starts true so that the lookups Initialise makes before loading is finished stay quiet.
    bool bWarningsSuppressed = true;
    u32 uLastControl = 0;
    // GetTileForCharMap uses this as its index into the current font's table, so it links one call
    // to the next.
    u16 usLastCharacter = 0;
    u32 uLastDevice = 0;
    // Keyed by a font-name hash; nothing in this program fills them.
    SpecialCharacterTable xTextTable;
    SpecialCharacterTable xTileTable;
    // One flag for all fonts: after the first report, another font without a table is not logged.
    bool bNoSpecialCharactersReported = false;
    // The menu system's map unless a source is installed.
    Talmor_Font_System::MenuControlsSource pfnMenuControls = &Kelto_GUIMenu_System::GetMenuControlMap;
    Talmor_Font_System::FileLoader pfnLoadFile = &Kelto_Texture_Management::LoadFileInGroup;
};

FontSystemState& S()
{
    static FontSystemState s_xState;
    return s_xState;
}

bool IsMenuControl(u16 usCharacter)
{
    return usCharacter >= TALMOR_FONTSYSTEM_FIRST_MENU_CONTROL && usCharacter <= TALMOR_FONTSYSTEM_LAST_MENU_CONTROL;
}

bool IsFixedIcon(u16 usCharacter)
{
    return usCharacter >= TALMOR_FONTSYSTEM_FIRST_FIXED_ICON && usCharacter <= TALMOR_FONTSYSTEM_LAST_FIXED_ICON;
}

bool ShouldWarn(bool bWarn)
{
    // Both the caller and the end of Initialise must have allowed warnings.
    return bWarn && !S().bWarningsSuppressed;
}

// The control that carries the menu key in the control set, or false.
bool FindMenuKey(const Kelto_ControlMap& xControls, s32 iKey, u32* puControl)
{
    // Controls without a first mapping are passed over, and the lowest matching index wins. On
    // failure the output is left untouched.
    for (u32 u = 0; u < xControls.GetNumberOfMappings(); ++u)
        if (xControls.GetFirstMapping(u) && xControls.GetKeyIDForControl(u, false) == iKey)
        {
            *puControl = u;
            return true;
        }
    return false;
}

const std::vector<u32>* CurrentFontTable(bool bText, const char** pszFontName)
{
    // The name is filled in even when there is no font, so the caller can log it after a null
    // result.
    const Kelto_Font* pxFont = Kelto_Font_System::GetCurrentFont();
    *pszFontName = pxFont ? pxFont->m_szFileName : "UNKNOWN";
    if (!pxFont)
        return nullptr;
    const SpecialCharacterTable& xTable = bText ? S().xTextTable : S().xTileTable;
    return xTable.Find(Kelto_GetHashID(pxFont->m_szFileName), false);
}
} // namespace

void Talmor_Font_System::Initialise()
{
    FontSystemState& s = S();
    Talmor_Platform::FontSystemInitialise();
    // A failed load is asserted but does not stop the set-up; the steps below still run.
    if (!s.pfnLoadFile(szFONTS_FILE, iFONT_TEXTURE_GROUP))
        KELTO_ASSERT(false, "failed to load fonts file");
    // The button icons may already be loaded with the fonts.
    u32 uController = 0;
    u32 uDeviceKind = 0;
    // The first action's icon serves as a probe. If it has no mapping the tile is 0, and the icons
    // file is loaded when no texture is found for the resulting tile.
    const u16 usMapped = GetControlIDForCharMap(TALMOR_FONTSYSTEM_FIRST_ACTION, &uController, &uDeviceKind, false);
    const u32 uTile = GetTileForCharMap(TALMOR_FONTSYSTEM_FIRST_ACTION, usMapped, uController, uDeviceKind);
    if (!Kelto_TiledTextureManagement::GetTiledTexture(uTile) && !s.pfnLoadFile(szBUTTONS_FILE, iFONT_TEXTURE_GROUP))
        KELTO_ASSERT(false, "failed to load button icons file");
    // The lookup by hash has to follow the loading of the fonts file.
    s.iGameFont = Kelto_Font_System::FindFontByHash(uGAME_FONT_HASH);
    Kelto_Font_System::SelectFont(s.iGameFont);
    Kelto_CommandConsole::SetFontScale(fCONSOLE_FONT_SCALE);
    // Cleared last, so that only lookups after the set-up can raise the mapping assertions.
    s.bWarningsSuppressed = false;
}

// Gives -1 until Initialise has looked the font up.
s32 Talmor_Font_System::GetFontHandle() { return S().iGameFont; }

u16 Talmor_Font_System::GetControlIDForCharMap(u16 usCharacter, u32* puController, u32* puDeviceKind, bool bWarn)
{
    u32 uController = 0;
    u32 uDeviceKind = 0;
    // Both outputs are optional; locals take their place so the code below can dereference them
    // unconditionally.
    if (!puController)
        puController = &uController;
    if (!puDeviceKind)
        puDeviceKind = &uDeviceKind;
    // The first controller and device kind unless the control's lookup names others.
    *puController = 0;
    *puDeviceKind = 0;
    if (usCharacter < TALMOR_FONTSYSTEM_START_OF_CHAR_TO_INPUT_MAPPINGS ||
        usCharacter >= TALMOR_FONTSYSTEM_END_OF_CHAR_TO_INPUT_MAPPINGS)
        return TALMOR_FONTSYSTEM_NO_MAPPING;
    if (usCharacter == TALMOR_FONTSYSTEM_PLATFORM_CONTROL)
        return Talmor_Platform::GetPlatformCharacterControl(*puController, *puDeviceKind);
    // A fixed icon has no control behind it: the result is its position in the range, so the
    // second icon gives 1. The remembered control, character and device stay as they were.
    if (IsFixedIcon(usCharacter))
        return static_cast<u16>(usCharacter - TALMOR_FONTSYSTEM_FIRST_FIXED_ICON);

    bool bFlag = false;
    const u32 uControl = GetInputIDForCharMap(usCharacter, puController, puDeviceKind, &bFlag);
    const u16 usMapped = Talmor_Platform::GetButtonCharacter(uControl, *puController, *puDeviceKind);
    if (usMapped == TALMOR_FONTSYSTEM_NO_MAPPING)
    {
        // The condition is inverted: the assertion fires only when a warning is wanted. The
        // failure value is returned either way.
        KELTO_ASSERTF(!ShouldWarn(bWarn),
                      "Char Map '0x%x' recognise as control ID but no valid mapping was found. Does it have a valid "
                      "control mapping in the blueprints?",
                      usCharacter);
        return TALMOR_FONTSYSTEM_NO_MAPPING;
    }
    if (!HasTileOrText(usCharacter, usMapped, *puController, *puDeviceKind))
    {
        KELTO_ASSERTF(!ShouldWarn(bWarn),
                      "Char Map '0x%x' recognised and a control id has been found, but no string or tile could be "
                      "matched.",
                      usCharacter);
        return TALMOR_FONTSYSTEM_NO_MAPPING;
    }
    // Reached only on success, so a refused character leaves the remembered character and device
    // unchanged.
    FontSystemState& s = S();
    s.uLastControl = uControl;
    s.usLastCharacter = usMapped;
    s.uLastDevice = *puController;
    // Menu characters keep the button character on every device kind; other characters on the icon
    // device are exchanged for the icon of their control.
    if (IsMenuControl(usCharacter) || *puDeviceKind != uDEVICE_KIND_ICONS)
        return usMapped;
    return Talmor_Platform::GetIconCharacter(uDEVICE_KIND_ICONS, uControl);
}

// The result is an index into the menu map for menu characters, but a key for actions that go
// through the player's input handler. Failures return the controller's number of keys.
u32 Talmor_Font_System::GetInputIDForCharMap(u16 usCharacter, u32* puController, u32* puDeviceKind, bool* pbFlag)
{
    u32 uController = 0;
    if (!puController)
        puController = &uController;
    // The console platform names no other controller or device kind, and sets no flag.
    *puController = 0;
    if (puDeviceKind)
        *puDeviceKind = 0;
    if (pbFlag)
        *pbFlag = false;
    // Used as the "no control" result, since it lies just past the last key number.
    const u32 uNone = Kelto_Input::GetNumKeys(*puController);
    if (usCharacter < TALMOR_FONTSYSTEM_START_OF_CHAR_TO_INPUT_MAPPINGS ||
        usCharacter > TALMOR_FONTSYSTEM_END_OF_CHAR_TO_INPUT_MAPPINGS)
    {
        KELTO_ASSERTF(false,
                      "Special char '%u' is not within the special character range.  You should be checking this "
                      "before getting the control ID",
                      static_cast<u32>(usCharacter));
        return uNone;
    }
    if (IsMenuControl(usCharacter))
    {
        const Kelto_ControlMap* pxControls = GetMenuControls();
        // Without a menu map there is nothing to search, and no assertion is raised.
        if (!pxControls)
            return uNone;
        u32 uControl = 0;
        // The offset from the first menu character selects the key: offset 0 gives key 4, offset 1
        // key 14, offset 2 key 0. The table has 15 entries, so widening the character range means
        // extending it too.
        const s32 iKey = aiMENU_KEYS[usCharacter - TALMOR_FONTSYSTEM_FIRST_MENU_CONTROL];
        if (!FindMenuKey(*pxControls, iKey, &uControl))
        {
            // Reported even if the fallback key below is then found.
            KELTO_ASSERT(false, "The current char map relates to a menu control yet the correct keyid cannot be located");
            if (!FindMenuKey(*pxControls, iFALLBACK_MENU_KEY, &uControl))
                return uNone;
        }
        S().uLastControl = uControl;
        return uControl;
    }
    const u32 uAction = static_cast<u32>(usCharacter) - TALMOR_FONTSYSTEM_FIRST_ACTION;
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    const Talmor_Actor_InputHandler* pxInput = pxPlayer ? pxPlayer->GetInputHandler() : nullptr;
    // With no player or input handler there are no bindings to read, so the platform answers from
    // the action number alone.
    if (!pxInput)
        return Talmor_Platform::GetActionControl(uAction, *puController);
    // An action is its control slot: the key bound to it on the player's current map, on that map's controller.
    s32 iKey = 0;
    // The number of keys is asked for again because the mapping call may have named another
    // controller.
    if (!pxInput->GetControlMapping(uAction, false, *puController, iKey))
        return Kelto_Input::GetNumKeys(*puController);
    return static_cast<u32>(iKey);
}

// Returns 0 when there is no tile to show. The controller is accepted but plays no part in the
// choice.
u32 Talmor_Font_System::GetTileForCharMap(u16 usCharacter, u16 usMapped, u32, u32 uDeviceKind)
{
    if (usMapped == TALMOR_FONTSYSTEM_NO_MAPPING)
        return 0;
    // These cases draw from the current font's own table. What remains is on the icon device,
    // which is why the fixed icons are tested only after this block.
    if (IsMenuControl(usCharacter) || usCharacter == TALMOR_FONTSYSTEM_PLATFORM_CONTROL ||
        uDeviceKind != uDEVICE_KIND_ICONS)
    {
        const char* szFontName = nullptr;
        const std::vector<u32>* pauTable =
            CurrentFontTable(Talmor_Platform::DrawsSpecialCharacterAsText(usCharacter), &szFontName);
        if (!pauTable)
        {
            FontSystemState& s = S();
            if (!s.bNoSpecialCharactersReported)
            {
                s.bNoSpecialCharactersReported = true;
                Kelto_DebugPrintf("No special chars set for font '%s'\n", szFontName);
            }
            return 0;
        }
        // A table too short for the character shows nothing rather than reading past its end.
        const u16 usIndex = S().usLastCharacter;
        // With a table of 10 entries, index 9 is the last one read and index 10 gives 0.
        return usIndex < pauTable->size() ? (*pauTable)[usIndex] : 0;
    }
    if (IsFixedIcon(usCharacter))
        return auFIXED_ICON_TILES[usCharacter - TALMOR_FONTSYSTEM_FIRST_FIXED_ICON];
    return Talmor_Platform::GetIconTile(usMapped, uDeviceKind);
}

bool Talmor_Font_System::HasTileOrText(u16 usCharacter, u16 usMapped, u32 uController, u32 uDeviceKind)
{
    // On the icon device the platform must confirm the icon first; menu characters are exempt
    // because they are not drawn from the icon tiles.
    if (!IsMenuControl(usCharacter) && uDeviceKind == uDEVICE_KIND_ICONS &&
        !Talmor_Platform::IsIconConfirmed(usMapped, uDeviceKind))
        return false;
    // Passing the platform character sends the lookup to the current font's table, whatever
    // character is being checked.
    const u32 uTile = GetTileForCharMap(TALMOR_FONTSYSTEM_PLATFORM_CONTROL, usMapped, uController, uDeviceKind);
    if (Talmor_Platform::DrawsSpecialCharacterAsText(TALMOR_FONTSYSTEM_PLATFORM_CONTROL))
        return Talmor_Platform::DrawSpecialCharacterText(usMapped);
    return Kelto_TiledTextureManagement::GetTiledTexture(uTile) != nullptr;
}

const Kelto_ControlMap* Talmor_Font_System::GetMenuControls()
{
    // The engine's menu system cannot call into the game, so the font system reads its map itself.
    return S().pfnMenuControls();
}

void Talmor_Font_System::SetMenuControlsSource(MenuControlsSource pfnSource)
{
    // Null restores the default, so the pointer is never null and GetMenuControls can call it
    // unchecked.
    S().pfnMenuControls = pfnSource ? pfnSource : &Kelto_GUIMenu_System::GetMenuControlMap;
}

void Talmor_Font_System::SetFileLoader(FileLoader pfnLoader)
{
    // Initialise is where the loader is called, so a replacement has to be installed before it.
    // Null brings back the engine's loader.
    S().pfnLoadFile = pfnLoader ? pfnLoader : &Kelto_Texture_Management::LoadFileInGroup;
}

const u32* Talmor_Font_System::GetSpecialCharacterMap(bool bText, u32* puCount)
{
    const char* szFontName = nullptr;
    const std::vector<u32>* pauTable = CurrentFontTable(bText, &szFontName);
    // A missing table and an empty one look the same to the caller: null with a count of 0.
    // Otherwise the pointer refers to the vector's own storage and lasts only while that table is
    // unchanged.
    const bool bAny = pauTable && !pauTable->empty();
    if (puCount)
        *puCount = bAny ? static_cast<u32>(pauTable->size()) : 0;
    return bAny ? pauTable->data() : nullptr;
}

bool Talmor_Font_System::AreWarningsSuppressed() { return S().bWarningsSuppressed; }
// For a menu character this is recorded by GetInputIDForCharMap itself, so it can change even when
// GetControlIDForCharMap then reports no mapping.
u32 Talmor_Font_System::GetLastControl() { return S().uLastControl; }
u16 Talmor_Font_System::GetLastCharacter() { return S().usLastCharacter; }
// This is the controller number of the last successful lookup, not its device kind.
u32 Talmor_Font_System::GetLastDevice() { return S().uLastDevice; }
