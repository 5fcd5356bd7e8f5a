#ifndef KELTO_CUTSCENE_EVENT_PRESENTATION_H
#define KELTO_CUTSCENE_EVENT_PRESENTATION_H

// The cutscene event kinds that act on systems outside the cutscene: a full-screen colour
// fade, a GUI menu page, a console variable, the current camera's HDR settings, the sound
// mixer preset, a dialogue line, the material response override and a full-screen effect.
// The ones that keep something up while the cutscene plays undo it when it stops.

#include <memory>

#include "kelto/independent/blueprint/kelto_value.h"
#include "kelto/independent/camera/kelto_hdr_settings.h"
#include "kelto/independent/cutscene/kelto_cutscene_event.h"
#include "kelto/independent/guimenu/kelto_guimenu_consoleitem.h"

class Kelto_FSFX_Template;

// What the events need of systems outside the cutscene: the GUI menu system (not on this
// server: no page), the dialogue system and the material responses. Tests put a double in
// their place.
class Kelto_Cutscene_EventHooks
{
public:
    enum : u32
    {
        MENU_MESSAGE_SHOW = 7,
        MENU_MESSAGE_HIDE = 8,
    };

    virtual ~Kelto_Cutscene_EventHooks() {}

    // Whether a GUI page of the hash is loaded; a notification of the type sent to that page.
    virtual bool HasMenuPage(u32 uPageHash);
    virtual void SendMenuMessage(u32 uPageHash, u32 uType);

    // The dialogue system's events and lines. A found event is any non-null value;
    // StopLine and ReleaseLine set the handle to -1.
    virtual const void* FindDialogueEvent(u32 uEventHash);
    virtual void PlayDialogueEvent(const void* pxEvent, u32 uSpeakerGuid, s32& riLineHandle);
    virtual void StopLine(s32& riLineHandle);
    virtual bool IsLinePlaying(s32 iLineHandle);
    virtual void ReleaseLine(s32& riLineHandle);

    // Makes the map of the hash the material response system's current override; 0 clears it.
    virtual void SetMaterialResponseOverride(u32 uMapHash);

    // Null puts the engine's answers back.
    static void Install(Kelto_Cutscene_EventHooks* pxHooks);
    static Kelto_Cutscene_EventHooks& Get();
};

class Kelto_Cutscene_Event_Fade : public Kelto_Cutscene_Event
{
public:
    static constexpr u32 FADE_TO_COLOUR = 0x1;
    static constexpr u32 CANCEL_AT_STOP = 0x2;
    static constexpr u32 REAL_TIME = 0x4;

    explicit Kelto_Cutscene_Event_Fade(Kelto_Cutscene* pxCutscene) : Kelto_Cutscene_Event(KCET_Fade, pxCutscene) {}
    void Fire(Kelto_Cutscene* pxCutscene) override;
    void Stop() override;
    void SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord) override;
    // ARGB with full alpha; each channel rounds half to even.
    u32 GetColour() const;

    f32 m_afColour[3] = {0.0f, 0.0f, 0.0f};
    f32 m_fDuration = 1.0f;
    u32 m_uFadeFlags = FADE_TO_COLOUR | CANCEL_AT_STOP;
};

class Kelto_Cutscene_Event_GUIMenu : public Kelto_Cutscene_Event
{
public:
    explicit Kelto_Cutscene_Event_GUIMenu(Kelto_Cutscene* pxCutscene) : Kelto_Cutscene_Event(KCET_GUIMenu, pxCutscene) {}
    void Fire(Kelto_Cutscene* pxCutscene) override;
    void UpdateFired(Kelto_Cutscene* pxCutscene) override;
    void Stop() override;
    void SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord) override;

    u32 m_uMenuPageHash = 0;
    f32 m_fDuration = 0.0f;
    bool m_bPageShown = false;
};

class Kelto_Cutscene_Event_ConsoleVar : public Kelto_Cutscene_Event
{
public:
    explicit Kelto_Cutscene_Event_ConsoleVar(Kelto_Cutscene* pxCutscene)
        : Kelto_Cutscene_Event(KCET_ConsoleVar, pxCutscene)
    {
    }
    void Reset() override;
    void Fire(Kelto_Cutscene* pxCutscene) override;
    void Stop() override;
    void SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord) override;

    Kelto_String m_xValueText;
    Kelto_GUIMenu_ConsoleVar m_xConsoleVar;
    Kelto_Value m_xSavedValue;
    s32 m_iSavedKind = -1;
};

class Kelto_Cutscene_Event_HDRSettings : public Kelto_Cutscene_Event
{
public:
    explicit Kelto_Cutscene_Event_HDRSettings(Kelto_Cutscene* pxCutscene)
        : Kelto_Cutscene_Event(KCET_HDRSettings, pxCutscene)
    {
    }
    void Fire(Kelto_Cutscene* pxCutscene) override;
    void UpdateFired(Kelto_Cutscene* pxCutscene) override;
    void Stop() override;
    void SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord) override;

    // The slot every HDR event shares: whether an override is up, and the camera's settings
    // from before it.
    static bool IsOverrideActive();
    static void ClearOverride();

    f32 m_fDuration = 0.0f;
    Kelto_HDR_Settings m_xSettings;
};

class Kelto_Cutscene_Event_SoundMixer : public Kelto_Cutscene_Event
{
public:
    explicit Kelto_Cutscene_Event_SoundMixer(Kelto_Cutscene* pxCutscene)
        : Kelto_Cutscene_Event(KCET_SoundMixer, pxCutscene)
    {
    }
    void Fire(Kelto_Cutscene* pxCutscene) override;
    void SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord) override;

    u32 m_uMixerPresetHash = 0;
};

class Kelto_Cutscene_Event_Dialogue : public Kelto_Cutscene_Event
{
public:
    explicit Kelto_Cutscene_Event_Dialogue(Kelto_Cutscene* pxCutscene) : Kelto_Cutscene_Event(KCET_Dialogue, pxCutscene) {}
    void Fire(Kelto_Cutscene* pxCutscene) override;
    void UpdateFired(Kelto_Cutscene* pxCutscene) override;
    void Stop() override;
    void SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord) override;

    u32 m_uDialogueEventHash = 0;
    u32 m_uGuid = 999;
    s32 m_iLineHandle = -1;
    bool m_bReleased = false;
};

class Kelto_Cutscene_Event_MaterialResponseOverride : public Kelto_Cutscene_Event
{
public:
    explicit Kelto_Cutscene_Event_MaterialResponseOverride(Kelto_Cutscene* pxCutscene)
        : Kelto_Cutscene_Event(KCET_MaterialResponseOverride, pxCutscene)
    {
    }
    void Fire(Kelto_Cutscene* pxCutscene) override;
    void SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord) override;

    u32 m_uOverrideHash = 0;
};

class Kelto_Cutscene_Event_FSFX : public Kelto_Cutscene_Event
{
public:
    explicit Kelto_Cutscene_Event_FSFX(Kelto_Cutscene* pxCutscene);
    ~Kelto_Cutscene_Event_FSFX() override;
    void Fire(Kelto_Cutscene* pxCutscene) override;
    void UpdateFired(Kelto_Cutscene* pxCutscene) override;
    void Stop() override;
    void SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord) override;
    void Deactivate();
    Kelto_FSFX_Template* GetTemplate() const { return m_pxTemplate.get(); }

    f32 m_fDuration = 0.0f;
    f32 m_fStrength = 1.0f;
    bool m_bActive = false;

private:
    std::unique_ptr<Kelto_FSFX_Template> m_pxTemplate;
};

#endif
