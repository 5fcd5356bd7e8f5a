#ifndef KELTO_GUIMENU_WIDGET_NUMERIC_H
#define KELTO_GUIMENU_WIDGET_NUMERIC_H

// The widget that shows and edits one number inside a range, in fixed steps, and keeps it in
// step with an int or float console variable. Three children can take roles: a decrease and an
// increase arrow (clicked, and flashing in the highlight colour when they act) and a feedback
// text that shows the value. A path element among the children makes it a draggable bar: a
// press on the path sets the value from the position along it, and the arrows stop at the ends
// of the range instead of wrapping round. Held directions repeat (at once, after the repeat
// delay, then every repeat interval, at most once a frame). Value notifies carry parameter 2009.
// Main thread, under the GUI lock.

#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/guimenu/kelto_guimenu_consoleitem.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_base.h"

class Kelto_GUIMenu_Element_Text;

static const u32 KELTO_GUIMENU_WIDGET_NUMERIC_PRECISION_MAX = 6;

class Kelto_GUIMenu_Widget_Numeric : public Kelto_GUIMenu_Widget_Base
{
public:
    static constexpr u32 HIGHEST_VERSION = 4;
    // Every update reads the value from the variable again before the feedback text.
    static constexpr u32 KELTO_GUIMENU_NUMERIC_FLAG_LIVE_VALUE = 1;
    // Focus enters editing; ACCEPT and BACK do not leave it, and navigation works while editing.
    static constexpr u32 KELTO_GUIMENU_NUMERIC_FLAG_EDIT_ON_FOCUS = 2;
    // Each read or write of the variable first takes the variable's own limits.
    static constexpr u32 KELTO_GUIMENU_NUMERIC_FLAG_RANGE_FROM_VAR = 4;

    Kelto_GUIMenu_Widget_Numeric();
    ~Kelto_GUIMenu_Widget_Numeric() override = default;

    void Render(u32 uStateFlags) override;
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

    // Each refused setting is reported and leaves the old one.
    void SetMaximumValue(f32 fMax);
    void SetMinimumValue(f32 fMin);
    void SetMinAndMaxValue(f32 fMin, f32 fMax);
    void SetStepValue(f32 fStep);
    f32 GetMinimumValue() const { return m_fMinValue; }
    f32 GetMaximumValue() const { return m_fMaxValue; }
    f32 GetStepValue() const { return m_fStepValue; }
    // Clamped to the limits.
    void SetValue(f32 fValue);
    f32 GetValue() const { return m_fValue; }
    void SetFeedbackTextElement(Kelto_GUIMenu_Root* pxFeedbackText);
    void SetDecreaseElement(Kelto_GUIMenu_Root* pxElement);
    void SetIncreaseElement(Kelto_GUIMenu_Root* pxElement);
    Kelto_GUIMenu_Root* GetFeedbackTextElement() const { return m_pxFeedbackText; }
    Kelto_GUIMenu_Root* GetDecreaseElement() const { return m_pxDecreaseElement; }
    Kelto_GUIMenu_Root* GetIncreaseElement() const { return m_pxIncreaseElement; }
    void SetFeedbackTextFloatingPointPrecision(u32 uPrecision);
    u32 GetFeedbackTextFloatingPointPrecision() const { return m_uPrecision; }
    void SetDisplayAsInteger() { m_bDisplayAsInteger = true; }
    void SetDisplayAsFloat() { m_bDisplayAsInteger = false; }
    bool IsDisplayAsInteger() const { return m_bDisplayAsInteger; }
    void SetHighlightColour(f32 fRed, f32 fGreen, f32 fBlue, f32 fAlpha) { m_xHighlightColour = Kelto_RGBA(fRed, fGreen, fBlue, fAlpha); }
    // 0xRRGGBBAA.
    void SetHighlightColour(u32 uRGBA);
    const Kelto_RGBA& GetHighlightColour() const { return m_xHighlightColour; }
    void SetFlashDuration(f32 fSeconds) { m_fFlashDuration = fSeconds; }
    f32 GetFlashDuration() const { return m_fFlashDuration; }
    void SetNumericFlags(u32 uFlags) { m_uNumericFlags = uFlags; }
    u32 GetNumericFlags() const { return m_uNumericFlags; }
    void SetNumericFlag(u32 uBits, bool bOn) { m_uNumericFlags = bOn ? (m_uNumericFlags | uBits) : (m_uNumericFlags & ~uBits); }
    bool IsNumericFlagSet(u32 uBits) const { return (m_uNumericFlags & uBits) != 0; }
    void SetConsoleVarName(const char* szName) { m_xConsoleVar.SetName(Kelto_String(szName)); }
    Kelto_GUIMenu_ConsoleVar& GetConsoleVar() { return m_xConsoleVar; }
    f32 GetRepeatDelay() const { return m_xRepeat.fDelay; }
    f32 GetRepeatInterval() const { return m_xRepeat.fInterval; }

    // The value from the variable (with its limits under RANGE_FROM_VAR); reported when the
    // variable is missing or neither int nor float.
    void ReadVariable();
    // An int variable receives the value truncated toward zero, a float the value itself.
    void WriteVariable();

private:
    enum Request : u32
    {
        REQUEST_NONE = 0,
        REQUEST_DECREASE = 1,
        REQUEST_INCREASE = 2,
        REQUEST_DRAG = 4,
    };
    void TakeLimitsFromVariable();
    void Step(bool bIncrease, bool bFlash);
    void DragTo(const Kelto_Vector_2& xCursor);
    void UpdateFeedbackText();
    Kelto_GUIMenu_Root* FindPathElement() const;
    Kelto_GUIMenu_Root* FindDirectChild(u32 uID);
    bool IsChild(const Kelto_GUIMenu_Root* pxObject) const;

    f32 m_fDeltaSeconds = 0.0f;
    // At once, after 0.5 s, then every 0.2 s.
    Kelto_GUIMenu_KeyRepeat m_xRepeat;
    f32 m_fValue = 0.0f;
    f32 m_fMinValue = 0.0f;
    f32 m_fMaxValue = 1.0f;
    f32 m_fStepValue = 0.0f;
    Kelto_RGBA m_xHighlightColour = Kelto_RGBA(1.0f, 1.0f, 1.0f, 1.0f);
    f32 m_fDecreaseFlashTimer = 0.0f;
    f32 m_fIncreaseFlashTimer = 0.0f;
    f32 m_fFlashDuration = 0.1f;
    Kelto_GUIMenu_Root* m_pxDecreaseElement = nullptr;
    Kelto_GUIMenu_Root* m_pxIncreaseElement = nullptr;
    Kelto_GUIMenu_Root* m_pxFeedbackText = nullptr;
    bool m_bDisplayAsInteger = false;
    u32 m_uPrecision = 3;
    u32 m_uNumericFlags = KELTO_GUIMENU_NUMERIC_FLAG_RANGE_FROM_VAR;
    Kelto_GUIMenu_ConsoleVar m_xConsoleVar;
    u32 m_uCursorLatch = 0;
    bool m_bDragging = false;
    // The live update has reported its unusable binding; cleared once it reads a number.
    bool m_bLiveReported = false;
};

#endif
