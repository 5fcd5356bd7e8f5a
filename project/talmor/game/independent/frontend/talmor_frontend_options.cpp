/*
 * Keeps a working copy of the sound, display and game settings in s_xOptions, which the options
 * pages edit through console variables bound directly to its fields. A page's OnInit command must
 * first fill its part of the copy from g_xPlayerProfile. The sound and display pages write
 * differences back on each update, the game page only when it closes, and OnBack requests a save
 * if the profile has changed. The audio page also plays a preview sound for a slider being moved.
 */
#include "project/talmor/game/independent/frontend/talmor_frontend_options.h"

#include <cstring>

#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_base.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_slider.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofileloadandsave.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_3dmenuhandler.h"
#include "project/talmor/game/pc/talmor_project_platformhooks.h"

#include <new>

// The pages whose render target OptionsCmd_OnInit switches; a page missing from this list keeps
// its own setting. NUM_OPTIONS_PAGES must match the number of entries, as a larger value would
// fill the rest with page ID 0.
const u32 Talmor_FrontEnd_Options::OPTIONS_PAGES[NUM_OPTIONS_PAGES] = {
    0x4DD0F5BDu, 0xE49B21D2u, 0x247865E3u, 0x1849F878u, 0x205E7FF3u, 0xBAF04EBEu,
    0x6DD7002Cu, 0xECC964C4u, 0xF7E45575u, 0xA0A178ACu, 0x7FCEB901u,
};

namespace
{
typedef Talmor_FrontEnd_Options Options;

// The display copy reads 0 until its page copies the profile's brightness in.
struct OptionsDisplayCopy
{
    Talmor_PlayerProfile_DisplaySettings xSettings;
    OptionsDisplayCopy() { xSettings.m_fValue = 0.0f; }
};

// Ties a volume slider to the sound event that demonstrates it and to the playing instance of that
// event.
struct OptionsPreview
{
    u32 uSlider;
    u32 uEvent;
    // Index into both afSound and the profile's sound settings, which share one order.
    u32 uVolume;
    // Starts at -1, before any preview has played. StopEvent and PlayEvent receive its address, so
    // each preview needs a handle of its own.
    s32 iHandle;
};

// The console variables hold pointers to fields in here, so the object has to stay at one address
// for as long as they are registered; ResetState therefore rewrites it in place.
struct OptionsState
{
    f32 afSound[Talmor_PlayerProfile::NUM_SOUND_CATEGORIES] = {};
    OptionsDisplayCopy xDisplay;
    Talmor_GeneralGameSettings xGame;
    // Voice volume has a console variable but no entry here, so changing it updates the profile
    // silently.
    OptionsPreview axPreviews[3] = {{Options::SLIDER_SFX, Options::PREVIEW_SFX, Options::VOLUME_SFX, -1},
                                    {Options::SLIDER_SPEECH, Options::PREVIEW_SPEECH, Options::VOLUME_SPEECH, -1},
                                    {Options::SLIDER_MUSIC, Options::PREVIEW_MUSIC, Options::VOLUME_MUSIC, -1}};
};
OptionsState s_xOptions;

void OptionsActivateCutscene(const char* szName)
{
    // A page opened without a transition leaves the camera where it is (and the handler's help unprinted).
    if (szName && szName[0] != '\0')
        Talmor_FrontEnd_3DMenuHandler::ActivateCutscene(szName, false, false);
}

// Compares the bits, not the numbers: 0.0f against -0.0f counts as a change, while a NaN with the
// same bits does not. uVolume is not checked and must be below NUM_SOUND_CATEGORIES.
bool OptionsSoundDiffers(u32 uVolume)
{
    return std::memcmp(&s_xOptions.afSound[uVolume], &g_xPlayerProfile.GetSoundSettings()[uVolume], sizeof(f32)) != 0;
}

// A slider of the current page that the player has focused or is moving.
bool OptionsIsSliderActive(u32 uSlider)
{
    Kelto_GUIMenu_Menu_Page* pxPage = Kelto_GUIMenu_System::GetFocusedMenuPage();
    Kelto_GUIMenu_Root* pxWidget = pxPage ? pxPage->FindObjectByNameHash(uSlider, true) : nullptr;
    // The type test must come before the cast below. No focused page, no such widget or a widget
    // of another type all count as not active.
    if (!pxWidget || pxWidget->GetType() != KELTO_GUIMENU_TYPEID_WIDGET_SLIDER)
        return false;
    const u32 uState = static_cast<Kelto_GUIMenu_Widget_Base*>(pxWidget)->GetCurrentState();
    return uState == KELTO_GUIMENU_WIDGET_STATE_FOCUSED || uState == KELTO_GUIMENU_WIDGET_STATE_EDITING;
}

void OptionsPlayPreview(OptionsPreview& rxPreview)
{
    Kelto_GUIMenu_SliderSoundHooks& rxSounds = Kelto_GUIMenu_SliderSoundHooks::Get();
    // Stops the previous preview before the handle is used again, so dragging a slider over
    // several updates does not stack up sounds. When the event is not found, the old sound still
    // stops and nothing replaces it.
    rxSounds.StopEvent(&rxPreview.iHandle);
    if (Kelto_SoundEvent* pxEvent = rxSounds.FindEvent(rxPreview.uEvent))
        rxSounds.PlayEvent(pxEvent, &rxPreview.iHandle, rxSounds.GetCameraPosition());
}

// Stands in for page commands that have no work to do here, so their names still resolve and
// report success.
bool OptionsCmd_Nothing(bool) { return true; }

bool OptionsCmd_OnInit(const char* szTransition, bool, bool bHelp)
{
    if (bHelp)
        return true;
    // In a game the pages draw over the game itself, not into the 3D menu's target.
    const bool bToTarget = Talmor_Core::GetState() != TALMOR_CORESTATE_INGAME;
    // Switches every listed page, not just the one being opened, so moving between options pages
    // needs no further change. Pages that the menu system does not find are skipped.
    for (u32 uPage : Options::OPTIONS_PAGES)
        if (Kelto_GUIMenu_Menu_Page* pxPage = Kelto_GUIMenu_System::GetMenuPageByID(uPage))
            pxPage->SetRenderToTarget(bToTarget);
    OptionsActivateCutscene(szTransition);
    return true;
}

bool OptionsCmd_OnBack(const char* szTransition, bool, bool bHelp)
{
    if (bHelp)
        return true;
    // Asks the profile, not the working copy, so only edits already written into the profile lead
    // to a save.
    if (g_xPlayerProfile.IsChanged())
        Talmor_PlayerProfileLoadAndSave::RequestProfileSave(false);
    OptionsActivateCutscene(szTransition);
    return true;
}

// The program carries no version text on this server.
bool OptionsCmd_GetVersionString(unsigned, bool, bool) { return false; }

// Called with true when the audio page opens and false when it closes. The two must stay paired,
// or the channels go on ignoring the pause after the page is gone. Categories without a mixer
// channel are skipped.
void OptionsSetMixersIgnorePause(bool bIgnore)
{
    for (u32 uCategory : Talmor_PlayerProfile::SOUND_CATEGORIES)
        if (Kelto_Sound_Mixer_Channel* pxMixer = Kelto_Sound_Mixer_System::FindMixer(uCategory))
            pxMixer->SetIgnorePause(bIgnore);
}

bool OptionsCmd_AudioOnInit(bool bHelp)
{
    if (bHelp)
        return true;
    // Has to run before the first update. At program start afSound is all 0; against a profile
    // volume of 1.0 the update would see a difference and write the zeros into the profile.
    std::memcpy(s_xOptions.afSound, g_xPlayerProfile.GetSoundSettings(), sizeof(s_xOptions.afSound));
    // The previews play while a game is paused behind the menu.
    OptionsSetMixersIgnorePause(true);
    return true;
}

bool OptionsCmd_AudioOnUpdate(bool bHelp)
{
    if (bHelp)
        return true;
    if (std::memcmp(s_xOptions.afSound, g_xPlayerProfile.GetSoundSettings(), sizeof(s_xOptions.afSound)) == 0)
        return true;
    for (OptionsPreview& rxPreview : s_xOptions.axPreviews)
    {
        // The frontend plays its own music: no music preview over it.
        if (rxPreview.uVolume == Options::VOLUME_MUSIC && Talmor_Core::GetState() == TALMOR_CORESTATE_FRONTEND)
            continue;
        // Both conditions are needed: a volume set from the console with no slider active changes
        // the profile without a sound, and a focused slider that has not moved stays quiet.
        if (OptionsIsSliderActive(rxPreview.uSlider) && OptionsSoundDiffers(rxPreview.uVolume))
            OptionsPlayPreview(rxPreview);
    }
    // Must follow the preview loop, which finds the moved slider by its difference from the
    // profile. It writes all categories at once.
    g_xPlayerProfile.SetSoundSettings(s_xOptions.afSound);
    return true;
}

bool OptionsCmd_AudioOnDeInit(bool bHelp)
{
    if (bHelp)
        return true;
    // Ends previews still sounding when the page closes; entries that never played are passed too,
    // with their handle at -1.
    for (OptionsPreview& rxPreview : s_xOptions.axPreviews)
        Kelto_GUIMenu_SliderSoundHooks::Get().StopEvent(&rxPreview.iHandle);
    OptionsSetMixersIgnorePause(false);
    return true;
}

bool OptionsCmd_AudioSetToDefaults(bool bHelp)
{
    if (bHelp)
        return true;
    // Covers every sound category, not just those with a console variable. The profile is set
    // right after, so the next update has no difference left to play a preview for.
    for (f32& rfVolume : s_xOptions.afSound)
        rfVolume = 1.0f;
    g_xPlayerProfile.SetSoundSettings(s_xOptions.afSound);
    Kelto_CommandConsole::Printf("%s", "Sound menu set to defaults");
    return true;
}

// A bitwise comparison of m_fValue alone; no other field of the display settings can trigger a
// write.
bool OptionsDisplayDiffers()
{
    return std::memcmp(&s_xOptions.xDisplay.xSettings.m_fValue, &g_xPlayerProfile.GetDisplaySettings().m_fValue,
                       sizeof(f32)) != 0;
}

bool OptionsCmd_DisplayOnInit(bool bHelp)
{
    if (bHelp)
        return true;
    s_xOptions.xDisplay.xSettings.m_fValue = g_xPlayerProfile.GetDisplaySettings().m_fValue;
    Kelto_CommandConsole::Printf("%s", "Display menu init");
    return true;
}

bool OptionsCmd_DisplayOnUpdate(bool bHelp)
{
    if (bHelp)
        return true;
    if (OptionsDisplayDiffers())
        g_xPlayerProfile.SetDisplaySettings(s_xOptions.xDisplay.xSettings);
    return true;
}

bool OptionsCmd_DisplaySetToDefaults(bool bHelp)
{
    if (bHelp)
        return true;
    s_xOptions.xDisplay.xSettings.Reset();
    g_xPlayerProfile.SetDisplaySettings(s_xOptions.xDisplay.xSettings);
    Kelto_CommandConsole::Printf("%s", "Display menu set to defaults");
    return true;
}

bool OptionsCmd_GameOnInit(bool bHelp)
{
    if (bHelp)
        return true;
    // From here on the page edits only this copy. Unlike sound and display, a toggled setting does
    // not reach the profile until OptionsCmd_GameOnDeInit.
    s_xOptions.xGame = g_xPlayerProfile.GetGeneralGameSettings();
    return true;
}

// Relies on OptionsCmd_GameOnInit having run first; otherwise the copy's start values would
// replace the player's settings. A page closed without edits makes no setter call.
bool OptionsCmd_GameOnDeInit(bool bHelp)
{
    if (bHelp)
        return true;
    if (!(s_xOptions.xGame == g_xPlayerProfile.GetGeneralGameSettings()))
        g_xPlayerProfile.SetGeneralGameSettings(s_xOptions.xGame);
    return true;
}
} // namespace

// Binds each variable to a field's address, with volumes and brightness given the range 0 to 1. No
// handler runs on a change, so the pages' update and closing commands have to find it by
// comparison.
void Talmor_FrontEnd_Options::RegisterConsoleVariables()
{
    Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_CONSOLE | KELTO_CONSOLE_ACCESS_DVS |
                                            KELTO_CONSOLE_ACCESS_GUIMENU);
    OptionsState& s = s_xOptions;
    Kelto_CommandConsole::AddVar_Float(u"Frontend.Options.Audio.MusicVolume", &s.afSound[VOLUME_MUSIC], 0.0f, 1.0f);
    Kelto_CommandConsole::AddVar_Float(u"Frontend.Options.Audio.SFXVolume", &s.afSound[VOLUME_SFX], 0.0f, 1.0f);
    Kelto_CommandConsole::AddVar_Float(u"Frontend.Options.Audio.SpeechVolume", &s.afSound[VOLUME_SPEECH], 0.0f, 1.0f);
    Kelto_CommandConsole::AddVar_Float(u"Frontend.Options.Audio.VoiceVolume", &s.afSound[VOLUME_VOICE], 0.0f, 1.0f);
    Kelto_CommandConsole::AddVar_Float(u"Frontend.Options.Display.Brightness", &s.xDisplay.xSettings.m_fValue, 0.0f,
                                       1.0f);
    Project_OptionsRegistered2();
    Kelto_CommandConsole::AddVar_Bool(u"Frontend.Options.Game.Subtitles", &s.xGame.m_bSubtitles);
    Kelto_CommandConsole::AddVar_Bool(u"Frontend.Options.Game.Vibration", &s.xGame.m_bShakes);
    Kelto_CommandConsole::AddVar_Bool(u"Frontend.Options.Game.TutorialsEnabled", &s.xGame.m_bTutorials);
}

// The menu pages run these by name, and the AddCmd variant must fit the handler's parameters.
// Commands without work are still registered, on OptionsCmd_Nothing.
void Talmor_FrontEnd_Options::RegisterConsoleCommands()
{
    Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_CONSOLE | KELTO_CONSOLE_ACCESS_DVS |
                                            KELTO_CONSOLE_ACCESS_GUIMENU);
    Kelto_CommandConsole::AddCmd_String(u"Frontend.Options.OnInit", &OptionsCmd_OnInit);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.Options.OnUpdate", &OptionsCmd_Nothing);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.Options.OnDeInit", &OptionsCmd_Nothing);
    Kelto_CommandConsole::AddCmd_String(u"Frontend.Options.OnBack", &OptionsCmd_OnBack);
    Kelto_CommandConsole::AddCmd_UInt(u"Frontend.Options.GetVersionString", &OptionsCmd_GetVersionString);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.Options.Audio.OnInit", &OptionsCmd_AudioOnInit);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.Options.Audio.OnUpdate", &OptionsCmd_AudioOnUpdate);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.Options.Audio.OnDeInit", &OptionsCmd_AudioOnDeInit);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.Options.Audio.SetToDefaults", &OptionsCmd_AudioSetToDefaults);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.Options.Display.OnInit", &OptionsCmd_DisplayOnInit);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.Options.Display.OnUpdate", &OptionsCmd_DisplayOnUpdate);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.Options.Display.OnDeInit", &OptionsCmd_Nothing);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.Options.Display.SetToDefaults", &OptionsCmd_DisplaySetToDefaults);
    Project_OptionsRegistered1();
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.Options.Game.OnInit", &OptionsCmd_GameOnInit);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.Options.Game.OnUpdate", &OptionsCmd_Nothing);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.Options.Game.OnDeInit", &OptionsCmd_GameOnDeInit);
}

// This and the two getters below return the live working copy, not the profile, so their values
// can be ahead of it until the page writes back.
const f32* Talmor_FrontEnd_Options::GetSoundCopy() { return s_xOptions.afSound; }
const Talmor_PlayerProfile_DisplaySettings& Talmor_FrontEnd_Options::GetDisplayCopy()
{
    return s_xOptions.xDisplay.xSettings;
}
const Talmor_GeneralGameSettings& Talmor_FrontEnd_Options::GetGameCopy() { return s_xOptions.xGame; }

void Talmor_FrontEnd_Options::ResetState()
{
    OptionsState& s = s_xOptions;
    std::memset(s.afSound, 0, sizeof(s.afSound));
    s.xDisplay.xSettings.m_fValue = 0.0f;
    // As at program start: the record's constructor over zeroed storage.
    std::memset(static_cast<void*>(&s.xGame), 0, sizeof(s.xGame));
    // Constructed in place without destroying the old object, so the console variables' pointers
    // into xGame stay valid.
    new (&s.xGame) Talmor_GeneralGameSettings();
    // Only forgets the handles; a preview still playing is not stopped here.
    for (OptionsPreview& rxPreview : s.axPreviews)
        rxPreview.iHandle = -1;
}
