#ifndef KELTO_GUIMENU_WIDGET_PROGRESSBAR_H
#define KELTO_GUIMENU_WIDGET_PROGRESSBAR_H

// The widget that shows a value between a minimum and a maximum by drawing up to four of its
// image children cropped to the filled fraction, each in its own direction, their texture
// coordinates cropped alike when asked. The value may follow an int or float console variable
// every frame; other components set it, step it or ask for it through value notifies
// (parameter 2008). Only the fraction is stored: changing the limits changes the value shown.
// Main thread, under the GUI lock.

#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/guimenu/kelto_guimenu_consoleitem.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_base.h"

static const u32 KELTO_GUIMENU_MAX_PROGRESSBAR_IMAGE_OVERLAYS = 4;

// One image drawn cropped to the fraction; every field 0 when the slot is empty.
struct Kelto_GUIMenu_ProgressBarImageOverlay
{
    // Fill directions: upward from the bottom, rightward from the left, downward from the top,
    // leftward from the right; another value draws the image whole.
    enum : u32
    {
        DIRECTION_UP = 1,
        DIRECTION_RIGHT = 2,
        DIRECTION_DOWN = 3,
        DIRECTION_LEFT = 4,
    };
    // The texture coordinates are cropped with the rectangle.
    static constexpr u32 FLAG_CROP_UV = 1;

    u32 m_uImageID = 0;
    u32 m_uDirection = 0;
    Kelto_Rect m_xBounds = Kelto_Rect(0, 0, 0, 0);
    Kelto_Vector_2 m_axSourceUV[2] = {Kelto_Vector_2(0, 0), Kelto_Vector_2(0, 0)};
    Kelto_Vector_2 m_axUV[2] = {Kelto_Vector_2(0, 0), Kelto_Vector_2(0, 0)};
    u32 m_uOverlayFlags = 0;
};

class Kelto_GUIMenu_Widget_ProgressBar : public Kelto_GUIMenu_Widget_Base
{
public:
    static constexpr u32 HIGHEST_VERSION = 1;

    Kelto_GUIMenu_Widget_ProgressBar();
    ~Kelto_GUIMenu_Widget_ProgressBar() override = default;

    void Render(u32 uStateFlags) override;
    void Update(f32 fDeltaTime) override;
    void Copy(const Kelto_GUIMenu_Root* pxSource) override;
    void Resize(const Kelto_Rect& xRect) override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 uVersion) override;
    void PropagateSizeFlags() override;
    void PropagatePositionModes() override;
    bool OnMenuPageInit(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnMenuPageDeInit(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnValueChanged(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnValueRequest(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnInputAction(Kelto_Message_GUIMenu_Notify*) override { return true; }
    bool OnFocusGained(Kelto_Message_GUIMenu_Notify*) override { return EnterFocusState(true); }
    bool OnFocusLost(Kelto_Message_GUIMenu_Notify*) override { return EnterFocusState(false); }
    bool OnEnableChanged(Kelto_Message_GUIMenu_Notify* pxNotify) override { return EnterEnabledState(pxNotify->uValue2); }
    void WidgetHook() override {}

    // Each refused setting is reported and leaves the old one; the fraction stays.
    void SetMaximumValue(f32 fMax);
    void SetMinimumValue(f32 fMin);
    void SetMinAndMaxValue(f32 fMin, f32 fMax);
    void SetStepValue(f32 fStep);
    f32 GetMinimumValue() const { return m_fMinValue; }
    f32 GetMaximumValue() const { return m_fMaxValue; }
    f32 GetStepValue() const { return m_fStepValue; }
    // The fraction of the value, 0 to 1 (0 while the limits are equal).
    void SetValue(f32 fValue);
    f32 GetValue() const { return m_fMinValue + (m_fMaxValue - m_fMinValue) * m_fValue; }
    f32 GetFraction() const { return m_fValue; }
    void StepUp() { SetValue(GetValue() + m_fStepValue); }
    void StepDown() { SetValue(GetValue() - m_fStepValue); }
    // A slot of 4 or more is reported and changes nothing; an ID that names no image of the
    // subtree empties the slot.
    void SetActiveOverlayImage(u32 uIndex, u32 uImageID, u32 uDirection, u32 uFlags);
    // An empty overlay for a slot of 4 or more (reported).
    Kelto_GUIMenu_ProgressBarImageOverlay GetOverlayImage(u32 uIndex) const;
    Kelto_GUIMenu_ConsoleVar& GetConsoleVar() { return m_xConsoleVar; }
    // Names the variable the value follows.
    void SetConsoleVarName(const char* szName);

private:
    // The overlay's rectangle and texture coordinates cropped to the fraction, from the image's own.
    void CropOverlay(Kelto_GUIMenu_ProgressBarImageOverlay& rxOverlay, const Kelto_GUIMenu_Root* pxImage) const;
    void RenderOverlay(Kelto_GUIMenu_ProgressBarImageOverlay& rxOverlay, Kelto_GUIMenu_Root* pxImage, u32 uStateFlags);
    // The overlay's object, reported when it is missing; null for an empty slot.
    Kelto_GUIMenu_Root* FindOverlayObject(const Kelto_GUIMenu_ProgressBarImageOverlay& rxOverlay);

    f32 m_fValue = 0.0f;
    f32 m_fMinValue = 0.0f;
    f32 m_fMaxValue = 1.0f;
    f32 m_fStepValue = 0.0f;
    Kelto_GUIMenu_ProgressBarImageOverlay m_axOverlays[KELTO_GUIMENU_MAX_PROGRESSBAR_IMAGE_OVERLAYS];
    Kelto_GUIMenu_ConsoleVar m_xConsoleVar;
    bool m_bHasConsoleVar = false;
};

#endif
