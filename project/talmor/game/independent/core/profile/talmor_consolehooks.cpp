/*
 * Supplies the project's side of the command console and the debug variable system: when each
 * opens, and the console's colours. Typed characters and control values come through two
 * replaceable function pointers, which start at the platform hook and the player's input handler.
 * The setters turn null back into those defaults, so the hooks call the pointers without testing
 * them.
 */
#include "project/talmor/game/independent/core/profile/talmor_consolehooks.h"

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_debugvariablesystem.h"
#include "kelto/independent/network/kelto_player.h"
#include "kelto/pc-cli/input/kelto_platform_inputhooks.h"
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"
#include "project/talmor/game/independent/network/talmor_player.h"

namespace
{
// A player without an input handler counts as a control at rest, 0.0f, which Project_ShouldOpen
// takes as not pressed.
f32 HandlerControlValue(const Talmor_Player& rxPlayer, u32 uControl)
{
    const Talmor_Actor_InputHandler* pxHandler = rxPlayer.GetInputHandler();
    return pxHandler ? pxHandler->GetControlValue(uControl) : 0.0f;
}

Talmor_ConsoleHooks::TypedCharactersSource s_pfnTypedCharacters = &Platform_GetTypedCharactersHook;
Talmor_ConsoleHooks::ControlValueSource s_pfnControlValue = &HandlerControlValue;

// Folds A to Z alone and leaves other characters as they are. Since the typed side is folded
// before the comparison, a letter used as wcTOGGLE_KEY has to be lower case to match.
Kelto_UnicodeChar HooksFoldCase(Kelto_UnicodeChar wc) { return wc >= u'A' && wc <= u'Z' ? wc - u'A' + u'a' : wc; }
} // namespace

void Talmor_ConsoleHooks::SetTypedCharactersSource(TypedCharactersSource pfnSource)
{
    s_pfnTypedCharacters = pfnSource ? pfnSource : &Platform_GetTypedCharactersHook;
}

void Talmor_ConsoleHooks::SetControlValueSource(ControlValueSource pfnSource)
{
    s_pfnControlValue = pfnSource ? pfnSource : &HandlerControlValue;
}

bool Kelto_CommandConsole::Project_CanClose() { return true; }

bool Kelto_CommandConsole::Project_OnOpen()
{
    SetBackgroundColour(Talmor_ConsoleHooks::uOPEN_BACKGROUND_COLOUR);
    SetTextColour(Talmor_ConsoleHooks::uOPEN_TEXT_COLOUR);
    return true;
}

bool Kelto_CommandConsole::Project_IsToggleKeyPressed()
{
    u32 uCount = 0;
    const Kelto_UnicodeChar* pwcTyped = s_pfnTypedCharacters(&uCount);
    if (!pwcTyped)
        return false;
    // The whole batch is searched, so the key counts even when other characters were typed before
    // it.
    for (u32 u = 0; u < uCount; ++u)
        if (HooksFoldCase(pwcTyped[u]) == Talmor_ConsoleHooks::wcTOGGLE_KEY)
            return true;
    return false;
}

bool Kelto_DebugVariableSystem::Project_ShouldOpen()
{
    Kelto_HashedList_It<Kelto_Player> xIt(Kelto_Player::GetRegistry(), true);
    for (; !xIt.IsFinished(); xIt.Next())
    {
        // The cast gives null for a null entry or a player of another class, and both are passed
        // over. Any non-zero value from one player is enough, a negative one included.
        const Talmor_Player* pxPlayer = dynamic_cast<const Talmor_Player*>(xIt.GetCurrent());
        if (pxPlayer && s_pfnControlValue(*pxPlayer, Talmor_ConsoleHooks::uCONTROL_OPEN_DEBUG_VARIABLES) != 0.0f)
            return true;
    }
    return false;
}
