/*
 * Runs the controls and control layout option pages as console commands that share one static
 * settings copy. Controls.OnInit fills the copy from the profile, the console variables and the
 * layout list change it in place, and the OnDeInit of either page writes it back if it differs.
 * ControlLayout.OnInit does not load the copy, so the layout page works on whatever
 * Controls.OnInit or an earlier edit left there. SetToDefaults is the exception that stores at
 * once.
 */
#include "project/talmor/game/independent/frontend/talmor_frontend_optionscontrols.h"

#include <cstring>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_listbox.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"

namespace
{
// The console variables are bound to the addresses of the copy's fields, so this object has to
// stay in place for as long as they are registered.
struct OptionsControlsState
{
    Talmor_PlayerProfile_ControlSettings xControls;
    // Raised by the layout page's OnInit and lowered by the first update that finds the list box.
    // While it is set, the layout goes from the copy to the list instead of back.
    bool bControlLayoutInitPending = false;
};
OptionsControlsState s_xOptionsControls;

bool OptionsControlsDiffer()
{
    const Talmor_PlayerProfile_ControlSettings& rxCopy = s_xOptionsControls.xControls;
    const Talmor_PlayerProfile_ControlSettings& rxProfile = g_xPlayerProfile.GetControlSettings();
    // The sensitivities are compared by bit pattern, so a NaN equals itself and is not seen as a
    // change, while 0.0 and -0.0 count as different.
    return rxCopy.iControlScheme != rxProfile.iControlScheme || rxCopy.bInvertLook != rxProfile.bInvertLook ||
           std::memcmp(&rxCopy.fFirstSensitivity, &rxProfile.fFirstSensitivity, sizeof(f32)) != 0 ||
           std::memcmp(&rxCopy.fSecondSensitivity, &rxProfile.fSecondSensitivity, sizeof(f32)) != 0;
}

void OptionsControlsStoreWhenChanged()
{
    if (OptionsControlsDiffer())
        g_xPlayerProfile.SetControlSettings(s_xOptionsControls.xControls);
}

// The result is true in both modes, so a handler can return it as its own success.
bool OptionsControlsPrint(bool bHelp, const char* szLine)
{
    if (!bHelp)
        Kelto_CommandConsole::Printf("%s", szLine);
    return true;
}

bool OptionsControlsCmd_LayoutOnInit(bool bHelp)
{
    if (!bHelp)
        s_xOptionsControls.bControlLayoutInitPending = true;
    return OptionsControlsPrint(bHelp, "ControlLayout menu init");
}

bool OptionsControlsCmd_LayoutOnUpdate(bool bHelp)
{
    if (bHelp)
        return true;
    Kelto_GUIMenu_Menu_Page* pxPage = Kelto_GUIMenu_System::GetFocusedMenuPage();
    // The selector is searched for on every update, so no widget pointer is held after its page
    // has gone. Without a focused page or a matching widget the copy stays untouched and a pending
    // selection keeps waiting.
    Kelto_GUIMenu_Root* pxWidget =
        pxPage ? pxPage->FindObjectByNameHash(Talmor_FrontEnd_OptionsControls::LAYOUT_SELECTOR, true) : nullptr;
    // The type check is what makes the static_cast below valid, since the search by name hash may
    // return another kind of widget.
    if (pxWidget && pxWidget->GetType() == KELTO_GUIMENU_TYPEID_WIDGET_LISTBOX)
    {
        Kelto_GUIMenu_Widget_ListBox* pxSelector = static_cast<Kelto_GUIMenu_Widget_ListBox*>(pxWidget);
        // Updating the list before its index is used lets a selection changed by that update reach
        // the copy in the same frame.
        pxSelector->Update(Kelto_Timers::GetGameFrameTime());
        OptionsControlsState& s = s_xOptionsControls;
        if (s.bControlLayoutInitPending)
        {
            // The first update must not read the list. With layout 2 in the copy and a list that
            // opens on row 0, reading would replace the 2 with 0; here row 2 is selected and later
            // updates read it back.
            pxSelector->SetSelectedIndex((u32)s.xControls.iControlScheme);
            s.bControlLayoutInitPending = false;
        }
        else
        {
            s.xControls.iControlScheme = (s32)pxSelector->GetSelectedIndex();
        }
    }
    return OptionsControlsPrint(bHelp, "ControlLayout menu update");
}

bool OptionsControlsCmd_LayoutOnDeInit(bool bHelp)
{
    if (!bHelp)
        OptionsControlsStoreWhenChanged();
    return OptionsControlsPrint(bHelp, "ControlLayout menu shutdown");
}

bool OptionsControlsCmd_ListLayout(unsigned uRow, bool bNoValue, bool bHelp)
{
    if (bHelp || bNoValue)
        return true;
    static const char* const NAMES[Talmor_FrontEnd_OptionsControls::NUM_LAYOUT_ROWS] = {"A", "B", "C"};
    // Rows 0, 1 and 2 print A, B and C; row 3 and above are refused before they can index past the
    // names.
    if (uRow >= Talmor_FrontEnd_OptionsControls::NUM_LAYOUT_ROWS)
        return false;
    Kelto_CommandConsole::Printf("%s", NAMES[uRow]);
    return true;
}

bool OptionsControlsCmd_OnInit(bool bHelp)
{
    // Overwrites the whole copy, so edits that were not stored before this point are lost.
    if (!bHelp)
        s_xOptionsControls.xControls = g_xPlayerProfile.GetControlSettings();
    return OptionsControlsPrint(bHelp, "Controls menu init");
}

bool OptionsControlsCmd_OnUpdate(bool bHelp) { return OptionsControlsPrint(bHelp, "Controls menu update"); }

bool OptionsControlsCmd_OnDeInit(bool bHelp)
{
    if (!bHelp)
        OptionsControlsStoreWhenChanged();
    return OptionsControlsPrint(bHelp, "Controls menu shutdown");
}

bool OptionsControlsCmd_SetToDefaults(bool bHelp)
{
    if (bHelp)
        return true;
    Talmor_PlayerProfile_ControlSettings& rxCopy = s_xOptionsControls.xControls;
    rxCopy = Talmor_PlayerProfile_ControlSettings();
    f32 fMax1, fMax2, fMin1, fMin2;
    // The last two outputs are the default sensitivities. They are written straight into the copy,
    // replacing the values its default constructor gave, so this call has to follow the
    // assignment.
    Talmor_PlayerProfile::GetSensitivityLimits(&fMax1, &fMax2, &fMin1, &fMin2, &rxCopy.fFirstSensitivity,
                                               &rxCopy.fSecondSensitivity);
    // Stored without the difference test, so the defaults reach the profile before the page
    // closes.
    g_xPlayerProfile.SetControlSettings(rxCopy);
    return true;
}
} // namespace

void Talmor_FrontEnd_OptionsControls::RegisterConsoleVariables()
{
    Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_CONSOLE | KELTO_CONSOLE_ACCESS_DVS |
                                            KELTO_CONSOLE_ACCESS_GUIMENU);
    static const Kelto_UnicodeChar* const NAMES[] = {
        u"Frontend.Options.Controls.Layout", u"Frontend.Options.Controls.InvertYAxis",
        u"Frontend.Options.Controls.XSensitivity", u"Frontend.Options.Controls.YSensitivity"};
    for (const Kelto_UnicodeChar* wszName : NAMES)
        if (Kelto_CommandConsole::VarExists(wszName))
            Kelto_CommandConsole::RemoveVar(wszName, false);
    f32 fMax1, fMax2, fMin1, fMin2, fDefault1, fDefault2;
    // The maxima come before the minima here, while AddVar_Float takes the minimum first; keep
    // this in mind when changing the calls below.
    Talmor_PlayerProfile::GetSensitivityLimits(&fMax1, &fMax2, &fMin1, &fMin2, &fDefault1, &fDefault2);
    Talmor_PlayerProfile_ControlSettings& rxCopy = s_xOptionsControls.xControls;
    Kelto_CommandConsole::AddVar_Int(NAMES[0], &rxCopy.iControlScheme, 0, 3);
    Kelto_CommandConsole::AddVar_Bool(NAMES[1], &rxCopy.bInvertLook);
    Kelto_CommandConsole::AddVar_Float(NAMES[2], &rxCopy.fFirstSensitivity, fMin1, fMax1);
    Kelto_CommandConsole::AddVar_Float(NAMES[3], &rxCopy.fSecondSensitivity, fMin2, fMax2);
}

void Talmor_FrontEnd_OptionsControls::RegisterConsoleCommands()
{
    Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_CONSOLE | KELTO_CONSOLE_ACCESS_DVS |
                                            KELTO_CONSOLE_ACCESS_GUIMENU);
    // Each row sets exactly one of the two function pointers, and the registration loop picks the
    // console call by testing pfnVoid. A row with a list index leaves pfnVoid null.
    struct Command
    {
        const Kelto_UnicodeChar* wszName;
        bool (*pfnVoid)(bool);
        bool (*pfnRow)(unsigned, bool, bool);
    };
    static const Command COMMANDS[] = {
        {u"Frontend.Options.ControlLayout.OnInit", &OptionsControlsCmd_LayoutOnInit, nullptr},
        {u"Frontend.Options.ControlLayout.OnUpdate", &OptionsControlsCmd_LayoutOnUpdate, nullptr},
        {u"Frontend.Options.ControlLayout.OnDeInit", &OptionsControlsCmd_LayoutOnDeInit, nullptr},
        {u"Frontend.Options.ControlLayout.ListLayout", nullptr, &OptionsControlsCmd_ListLayout},
        {u"Frontend.Options.Controls.OnInit", &OptionsControlsCmd_OnInit, nullptr},
        {u"Frontend.Options.Controls.OnUpdate", &OptionsControlsCmd_OnUpdate, nullptr},
        {u"Frontend.Options.Controls.OnDeInit", &OptionsControlsCmd_OnDeInit, nullptr},
        {u"Frontend.Options.Controls.SetToDefaults", &OptionsControlsCmd_SetToDefaults, nullptr},
    };
    // The core's start-up step registers them; a start-up run again (a restarted core) finds them there.
    for (const Command& c : COMMANDS)
    {
        if (Kelto_CommandConsole::CmdExists(c.wszName))
            Kelto_CommandConsole::RemoveCmd(c.wszName);
        if (c.pfnVoid)
            Kelto_CommandConsole::AddCmd_Void(c.wszName, c.pfnVoid);
        else
            Kelto_CommandConsole::AddCmd_UInt(c.wszName, c.pfnRow);
    }
}

const Talmor_PlayerProfile_ControlSettings& Talmor_FrontEnd_OptionsControls::GetControlsCopy()
{
    return s_xOptionsControls.xControls;
}

// Assigns into the existing object, so variables already bound to its fields remain valid. It also
// drops a pending list selection.
void Talmor_FrontEnd_OptionsControls::ResetState() { s_xOptionsControls = OptionsControlsState(); }
