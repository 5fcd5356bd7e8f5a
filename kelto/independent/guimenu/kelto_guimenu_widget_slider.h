#ifndef KELTO_GUIMENU_WIDGET_SLIDER_H
#define KELTO_GUIMENU_WIDGET_SLIDER_H

// The widget that edits a float console variable through a fraction from 0 to 1, shown by the
// marker of its path element. LEFT and RIGHT move the fraction in a fixed number of steps or,
// without steps, by the frame time; a cursor drag on the path sets it. While it is edited the
// slider can play a sound event, one shot per step or one continuous sound whose volume may
// follow the fraction. The variable's value is its minimum + fraction x its range. Value
// notifies carry parameter 2003. Main thread, under the GUI lock.

#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/guimenu/kelto_guimenu_consoleitem.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_base.h"

class Kelto_GUIMenu_Element_Path;
class Kelto_SoundEvent;

// What the slider needs of the sound-event system and the current camera. Tests install a double.
class Kelto_GUIMenu_SliderSoundHooks
{
public:
    virtual ~Kelto_GUIMenu_SliderSoundHooks() = default;
    virtual Kelto_SoundEvent* FindEvent(u32 uHashID);
    // At the position, volume 1, no source entity, pitch 1; the handle goes into *piHandle.
    virtual void PlayEvent(Kelto_SoundEvent* pxEvent, s32* piHandle, const Kelto_Vector_3& xPosition);
    virtual void SetEventVolume(s32 iHandle, f32 fVolume);
    virtual bool IsEventPlaying(s32 iHandle);
    virtual bool IsEventLooping(s32 iHandle);
    // With the event's own fade-out.
    virtual void StopEvent(s32* piHandle);
    virtual void FinishWithHandle(s32* piHandle);
    virtual Kelto_Vector_3 GetCameraPosition();

    // Null puts the engine's back.
    static void Install(Kelto_GUIMenu_SliderSoundHooks* pxHooks);
    static Kelto_GUIMenu_SliderSoundHooks& Get();
};

class Kelto_GUIMenu_Widget_Slider : public Kelto_GUIMenu_Widget_Base
{
public:
    static constexpr u32 HIGHEST_VERSION = 3;
    // The sound's volume is the fraction.
    static constexpr u32 KELTO_GUIMENU_SLIDER_FLAG_SOUND_VOLUME = 1;
    // One sound plays through the whole edit instead of one a step.
    static constexpr u32 KELTO_GUIMENU_SLIDER_FLAG_CONTINUOUS_SOUND = 2;
    // Focus enters editing; a press on the path then drags, ACCEPT and BACK do not leave
    // editing, and UP and DOWN move the focus.
    static constexpr u32 KELTO_GUIMENU_SLIDER_FLAG_EDIT_ON_FOCUS = 4;

    Kelto_GUIMenu_Widget_Slider();
    // Stops a continuous sound that still plays.
    ~Kelto_GUIMenu_Widget_Slider() override;

    void Update(f32 fDeltaTime) override;
    void Copy(const Kelto_GUIMenu_Root* pxSource) override;
    u32 HandleInput(Kelto_GUIMenu_InputData* pxInput) override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 uVersion) override;
    bool RemoveFromContainer(Kelto_GUIMenu_Root* pxObject) override;
    bool OnMenuPageInit(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnMenuPageDeInit(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnValueChanged(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnValueRequest(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnInputAction(Kelto_Message_GUIMenu_Notify*) override { return true; }
    bool OnFocusGained(Kelto_Message_GUIMenu_Notify*) override { return EnterFocusState(true); }
    bool OnFocusLost(Kelto_Message_GUIMenu_Notify*) override { return EnterFocusState(false); }
    bool OnEnableChanged(Kelto_Message_GUIMenu_Notify* pxNotify) override { return EnterEnabledState(pxNotify->uValue2); }
    void WidgetHook() override {}

    // The first direct child of that ID that is a path element; otherwise the link stays.
    void SetPathElement(u32 uID);
    u32 GetPathElementID() const;
    void SetSoundEventID(u32 uID) { m_uSoundEventID = uID; }
    u32 GetSoundEventID() const { return m_uSoundEventID; }
    void SetSteps(u32 uSteps) { m_uSteps = uSteps; }
    u32 GetSteps() const { return m_uSteps; }
    void SetSliderFlags(u32 uFlags) { m_uSliderFlags = uFlags; }
    u32 GetSliderFlags() const { return m_uSliderFlags; }
    void SetSliderFlag(u32 uBits, bool bOn) { m_uSliderFlags = bOn ? (m_uSliderFlags | uBits) : (m_uSliderFlags & ~uBits); }
    bool IsSliderFlagSet(u32 uBits) const { return (m_uSliderFlags & uBits) != 0; }
    // With a path element: the fraction from the cursor's position along it, then the variable.
    void DragTo(const Kelto_Vector_2& xCursor);
    f32 GetFraction() const { return m_fValue; }
    void SetFraction(f32 fValue) { m_fValue = fValue; }
    Kelto_GUIMenu_ConsoleVar& GetConsoleVar() { return m_xConsoleVar; }
    bool IsDragging() const { return m_bDragging; }

    // The fraction from the float variable and its limits (0 when the limits are equal).
    void ReadVariable();
    // The variable from the fraction; nothing when the result is not finite.
    void WriteVariable();

private:
    void StartEditing();
    void EndEditing();
    void PlayStepSound();
    void StartContinuousSound();
    void StopContinuousSound();

    Kelto_GUIMenu_Element_Path* m_pxPathElement = nullptr;
    f32 m_fValue = 0.0f;
    f32 m_fPreviousValue = 0.0f;
    f32 m_fDeltaSeconds = 0.0f;
    u32 m_uSteps = 0;
    u32 m_uSoundEventID = 0;
    u32 m_uSliderFlags = 0;
    s32 m_iSoundHandle = -1;
    f32 m_fMinValue = 0.0f;
    f32 m_fMaxValue = 1.0f;
    Kelto_GUIMenu_ConsoleVar m_xConsoleVar;
    bool m_bDragging = false;
    // At once, after 0.3 s, then every 0.1 s.
    Kelto_GUIMenu_KeyRepeat m_xRepeat{0, 0.0f, 0.3f, 0.1f};
};

#endif
