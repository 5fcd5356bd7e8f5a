/*
 * Lets the player change a number by steps, by clicks or by dragging along a path child, and
 * mirrors it to a bound console variable. ReadVariable fetches the number when the page opens, and
 * Step and DragTo write each change back through WriteVariable. HandleInput gathers requests and
 * carries out at most one per call, timed by the frame time that Update stored. The decrease,
 * increase and feedback links are plain pointers to direct children, so the children must exist
 * before a link is set, and a link is dropped when its child is removed.
 */
#include "kelto/independent/guimenu/kelto_guimenu_widget_numeric.h"

#include <cmath>
#include <cstdio>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/guimenu/kelto_guimenu_audio.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/guimenu/kelto_guimenu_path.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_text.h"

namespace
{
typedef Kelto_GUIMenu_Widget_Numeric Numeric;
typedef Kelto_GUIMenu_ConsoleVar::Var NumericVar;
const u32 NUMERIC_FLAG_WRITE_ON_DEINIT = 0x40;
const u32 NUMERIC_EXTERNAL = 0xFFFFFFFFu;
const u32 NUMERIC_INPUT_BACK = 0x4000;
const u32 NUMERIC_INPUT_LEFT_HELD = 0x20000;
const u32 NUMERIC_INPUT_RIGHT_HELD = 0x40000;
const u32 NUMERIC_INPUT_CURSOR_HELD = 0x80000000u;
// The largest finite f32. SetStepValue treats a limit equal to it as no limit on that side.
const f32 NUMERIC_FLOAT_MAX = 3.4028235e38f;

// Gives an empty string for an object without a name, so the result can go straight to a %s.
const char* NumericName(const Kelto_GUIMenu_Root* pxObject)
{
    return pxObject->GetName().GetString() ? pxObject->GetName().GetString() : "";
}

// The nearest integer (halves to the even neighbour) kept inside the 32-bit range; NaN gives 0.
s64 NumericNearest(f32 fValue)
{
    // Rounding is done in double, which holds all 32-bit integers exactly, so the limits below
    // compare without error. With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const double d = std::nearbyint((double)fValue);
    // NaN is the one value that differs from itself. It has to be caught here because it would
    // pass both limit tests below and reach the cast.
    if (!(d == d))
        return 0;
    return d >= 4294967295.0 ? 4294967295LL : (d <= -2147483648.0 ? -2147483648LL : (s64)d);
}
} // namespace

Kelto_GUIMenu_Widget_Numeric::Kelto_GUIMenu_Widget_Numeric()
{
    SetType(KELTO_GUIMENU_TYPEID_WIDGET_NUMERIC);
}

// -------------------------------------------------------------------------------------------
// Settings

void Kelto_GUIMenu_Widget_Numeric::SetMaximumValue(f32 fMax)
{
    // The assert reports a bad limit and the test below refuses it, so a maximum under the minimum
    // leaves the old one in place.
    KELTO_ASSERTF(fMax >= GetMinimumValue(),
                  "Kelto_GUIMenu_Widget_Numeric::SetMaximumValue - Max value specified is less than the minimum value.  This value will not be set.");
    if (fMax >= m_fMinValue)
        m_fMaxValue = fMax;
    // A narrower range pulls the value in at once: with 0 to 10 and a value of 8, a new maximum of
    // 5 makes the value 5. The variable is not written here.
    if (m_fValue > m_fMaxValue)
        m_fValue = m_fMaxValue;
}

void Kelto_GUIMenu_Widget_Numeric::SetMinimumValue(f32 fMin)
{
    KELTO_ASSERTF(fMin <= GetMaximumValue(),
                  "Kelto_GUIMenu_Widget_Numeric::SetMinimumValue - Min value specified is greater than the maximum value.  This value will not be set.");
    if (fMin <= m_fMaxValue)
        m_fMinValue = fMin;
    if (m_fValue < m_fMinValue)
        m_fValue = m_fMinValue;
}

// Limits given the wrong way round are reported and then swapped, so 10 and 0 become 0 to 10.
// Unlike the two single setters, this one leaves the current value alone, even if it now lies
// outside the range.
void Kelto_GUIMenu_Widget_Numeric::SetMinAndMaxValue(f32 fMin, f32 fMax)
{
    KELTO_ASSERTF(fMin <= fMax, "Kelto_GUIMenu_Widget_Numeric::SetMinAndMaxValue - minimum should be less than maximum");
    m_fMinValue = fMin < fMax ? fMin : fMax;
    m_fMaxValue = fMin < fMax ? fMax : fMin;
}

// The step is checked against the limits held at this moment, so the limits must be set first, as
// Copy and ReadFromChunkStream do.
void Kelto_GUIMenu_Widget_Numeric::SetStepValue(f32 fStep)
{
    // With an open side the range is no useful bound, and subtracting two opposite extremes would
    // overflow to infinity, so the step is taken unchecked.
    if (m_fMaxValue == NUMERIC_FLOAT_MAX || m_fMinValue == -NUMERIC_FLOAT_MAX)
    {
        m_fStepValue = fStep;
        return;
    }
    const f32 fRange = m_fMaxValue - m_fMinValue;
    KELTO_ASSERTF(fStep <= fRange,
                  "Kelto_GUIMenu_Widget_Numeric::SetStepValue - Step specified is greater than the range given by Min & Max.");
    // A step wider than the range is dropped and the former one stays. With limits 0 to 10 a step
    // of 10 is accepted and 11 is not.
    if (fStep <= fRange)
        m_fStepValue = fStep;
}

void Kelto_GUIMenu_Widget_Numeric::SetValue(f32 fValue)
{
    m_fValue = fValue < m_fMinValue ? m_fMinValue : (fValue > m_fMaxValue ? m_fMaxValue : fValue);
}

// Compares pointers with the direct children; deeper descendants do not count, and null gives
// false.
bool Kelto_GUIMenu_Widget_Numeric::IsChild(const Kelto_GUIMenu_Root* pxObject) const
{
    for (u32 u = 0; pxObject && u < GetContainerPartCount(); ++u)
        if (GetContainerPart(u) == pxObject)
            return true;
    return false;
}

// Null and objects that are not children are reported and leave the present link as it was, so
// this cannot be used to clear it. RemoveFromContainer does that.
void Kelto_GUIMenu_Widget_Numeric::SetFeedbackTextElement(Kelto_GUIMenu_Root* pxFeedbackText)
{
    KELTO_ASSERTF(pxFeedbackText != nullptr, "Kelto_GUIMenu_Widget_Numeric::SetFeedbackTextElement - Passed value is null");
    const bool bFound = IsChild(pxFeedbackText);
    KELTO_ASSERTF(!pxFeedbackText || bFound == true,
                  "Kelto_GUIMenu_Widget_Numeric::SetFeedbackTextElement - the passed image pointer is not a child of this widget");
    if (bFound)
        m_pxFeedbackText = pxFeedbackText;
}

void Kelto_GUIMenu_Widget_Numeric::SetDecreaseElement(Kelto_GUIMenu_Root* pxElement)
{
    if (IsChild(pxElement))
        m_pxDecreaseElement = pxElement;
}

void Kelto_GUIMenu_Widget_Numeric::SetIncreaseElement(Kelto_GUIMenu_Root* pxElement)
{
    if (IsChild(pxElement))
        m_pxIncreaseElement = pxElement;
}

void Kelto_GUIMenu_Widget_Numeric::SetFeedbackTextFloatingPointPrecision(u32 uPrecision)
{
    KELTO_ASSERTF(uPrecision < KELTO_GUIMENU_WIDGET_NUMERIC_PRECISION_MAX,
                  "Kelto_GUIMenu_Widget_Numeric::SetFeedbackTextFloatingPointPrecision - Precision passed is invalid.");
    if (uPrecision < KELTO_GUIMENU_WIDGET_NUMERIC_PRECISION_MAX)
        m_uPrecision = uPrecision;
}

// Unpacks a colour with red in the top byte and alpha in the lowest, each scaled to 0 to 1. For
// example 0xFF8000FF gives red 1, green about 0.502, blue 0 and alpha 1.
void Kelto_GUIMenu_Widget_Numeric::SetHighlightColour(u32 uRGBA)
{
    m_xHighlightColour = Kelto_RGBA((f32)((uRGBA >> 24) & 0xFF) / 255.0f, (f32)((uRGBA >> 16) & 0xFF) / 255.0f,
                                    (f32)((uRGBA >> 8) & 0xFF) / 255.0f, (f32)(uRGBA & 0xFF) / 255.0f);
}

// Finds the first path child, or null. Having one changes the widget's behaviour: DragTo works,
// and Step stops at the limits instead of wrapping. The search runs on each call, so there is no
// stored link to keep up to date.
Kelto_GUIMenu_Root* Kelto_GUIMenu_Widget_Numeric::FindPathElement() const
{
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
        if (Kelto_GUIMenu_Root* pxChild = GetContainerPart(u))
            if (pxChild->GetType() == KELTO_GUIMENU_TYPEID_ELEMENT_PATH)
                return pxChild;
    return nullptr;
}

// The ID search may return an object that is not a direct child, so its result is checked with
// IsChild. An ID of 0 stands for no link and gives null.
Kelto_GUIMenu_Root* Kelto_GUIMenu_Widget_Numeric::FindDirectChild(u32 uID)
{
    Kelto_GUIMenu_Root* pxObject = uID ? FindObjectByID(uID) : nullptr;
    return IsChild(pxObject) ? pxObject : nullptr;
}

// Links to the leaving child are cleared before the base class removes it; otherwise Render,
// HandleInput and UpdateFeedbackText would go on using an object this widget no longer holds.
bool Kelto_GUIMenu_Widget_Numeric::RemoveFromContainer(Kelto_GUIMenu_Root* pxObject)
{
    if (pxObject == m_pxDecreaseElement)
        m_pxDecreaseElement = nullptr;
    if (pxObject == m_pxIncreaseElement)
        m_pxIncreaseElement = nullptr;
    if (pxObject == m_pxFeedbackText)
        m_pxFeedbackText = nullptr;
    return Kelto_GUIMenu_Widget_Base::RemoveFromContainer(pxObject);
}

// -------------------------------------------------------------------------------------------
// The console variable and the feedback text

void Kelto_GUIMenu_Widget_Numeric::TakeLimitsFromVariable()
{
    // Without this flag the widget keeps its own limits, whatever the variable allows.
    if (!IsNumericFlagSet(KELTO_GUIMENU_NUMERIC_FLAG_RANGE_FROM_VAR))
        return;
    const NumericVar* pxVar = m_xConsoleVar.FindConsoleVar();
    if (!pxVar)
        return;
    // The type decides which member of the limits is valid to read. Integer limits above 16777216
    // may be rounded, since an f32 cannot hold each integer past that. Variables of another type
    // leave the limits unchanged.
    if (pxVar->GetType() == NumericVar::TYPE_INT)
    {
        m_fMinValue = (f32)pxVar->m_xData.xLowerLimit.i;
        m_fMaxValue = (f32)pxVar->m_xData.xUpperLimit.i;
    }
    else if (pxVar->GetType() == NumericVar::TYPE_FLOAT)
    {
        m_fMinValue = pxVar->m_xData.xLowerLimit.f;
        m_fMaxValue = pxVar->m_xData.xUpperLimit.f;
    }
}

void Kelto_GUIMenu_Widget_Numeric::ReadVariable()
{
    // A blank binding is a normal case and passes silently, while a name that matches no variable
    // is reported.
    if (m_xConsoleVar.IsBlank())
        return;
    const char* szName = m_xConsoleVar.GetName().GetString();
    const NumericVar* pxVar = m_xConsoleVar.FindConsoleVar();
    if (!pxVar)
    {
        KELTO_ASSERTF(false, "failed to find console var %s", szName);
        return;
    }
    // The binding is refreshed before its value is fetched below.
    m_xConsoleVar.Refresh();
    if (pxVar->GetType() == NumericVar::TYPE_INT)
    {
        TakeLimitsFromVariable();
        // The value is replaced only if the fetch succeeds; on failure the widget keeps what it
        // had.
        s32 i = 0;
        if (m_xConsoleVar.GetInt(i))
            m_fValue = (f32)i;
    }
    else if (pxVar->GetType() == NumericVar::TYPE_FLOAT)
    {
        TakeLimitsFromVariable();
        f32 f = 0.0f;
        if (m_xConsoleVar.GetFloat(f))
            m_fValue = f;
    }
    else
        KELTO_ASSERTF(false, "console var %s for numerical widget is not int or float type", szName);
}

void Kelto_GUIMenu_Widget_Numeric::WriteVariable()
{
    const NumericVar* pxVar = m_xConsoleVar.FindConsoleVar();
    if (!pxVar)
        return;
    if (pxVar->GetType() == NumericVar::TYPE_INT)
    {
        // Toward zero, kept inside the 32-bit range (a cast of a value outside it is undefined).
        const f32 f = std::trunc(m_fValue);
        // 2147483520 is the largest f32 below 2 to the power 31; the true integer maximum would
        // round up to that power and overflow the cast. So 3000000000 writes 2147483520, -2.7
        // writes -2 and NaN writes 0.
        const s32 i = !(f == f) ? 0 : (f >= 2147483520.0f ? 2147483520 : (f <= -2147483648.0f ? (s32)0x80000000u : (s32)f));
        m_xConsoleVar.SetInt(i);
    }
    else if (pxVar->GetType() == NumericVar::TYPE_FLOAT)
        m_xConsoleVar.SetFloat(m_fValue);
}

void Kelto_GUIMenu_Widget_Numeric::UpdateFeedbackText()
{
    // In this mode the variable is the source of the number and overwrites m_fValue on each
    // update, so a value set elsewhere lasts only if it was also written to the variable.
    if (IsNumericFlagSet(KELTO_GUIMENU_NUMERIC_FLAG_LIVE_VALUE))
    {
        // An unusable binding is reported once, not every frame the page is open.
        const s32 iKind = m_xConsoleVar.GetVarType();
        if (iKind == NumericVar::TYPE_INT)
        {
            s32 i = 0;
            if (m_xConsoleVar.GetInt(i))
                m_fValue = (f32)i;
            // A usable binding arms the report again, so a variable that later disappears is
            // reported once more.
            m_bLiveReported = false;
        }
        else if (iKind == NumericVar::TYPE_FLOAT)
        {
            f32 f = 0.0f;
            if (m_xConsoleVar.GetFloat(f))
                m_fValue = f;
            m_bLiveReported = false;
        }
        else if (!m_bLiveReported)
        {
            m_bLiveReported = true;
            if (iKind == -1)
                KELTO_ASSERTF(false, "Feedback text var is invalid. Either var doesn't exist or hasn't been created yet. :%s",
                              NumericName(this));
            else
            {
                KELTO_ASSERTF(false, "Feedback text supports float or int types only at present :%s", NumericName(this));
                KELTO_ASSERTF(false,
                              "This feedback assert has also been seen when a console var returns negative numbers and is used for feedback text. ",
                              NumericName(this));
            }
        }
    }
    // The type test guards the cast at the end: a linked child of another type is left untouched.
    if (!m_pxFeedbackText || m_pxFeedbackText->GetType() != KELTO_GUIMENU_TYPEID_ELEMENT_TEXT)
        return;
    char acText[64];
    if (m_bDisplayAsInteger)
        snprintf(acText, sizeof(acText), "%lld", (long long)NumericNearest(m_fValue));
    else
    {
        char acFormat[16];
        // Builds the format from the precision, with %c supplying the percent sign. A precision of
        // 1 gives "%2.1f", which prints 3.14159 as 3.1.
        snprintf(acFormat, sizeof(acFormat), "%c2.%uf", '%', m_uPrecision);
        snprintf(acText, sizeof(acText), acFormat, (double)m_fValue);
    }
    Kelto_UnicodeChar awcText[64];
    u32 u = 0;
    // Widens the characters one by one, going through u8 so that none is sign-extended. The bound
    // leaves room for the terminator.
    for (; acText[u] && u + 1 < KELTO_ARRAY_SIZE(awcText); ++u)
        awcText[u] = (Kelto_UnicodeChar)(u8)acText[u];
    awcText[u] = 0;
    static_cast<Kelto_GUIMenu_Element_Text*>(m_pxFeedbackText)->SetText(awcText);
}

// -------------------------------------------------------------------------------------------
// Update and drawing

void Kelto_GUIMenu_Widget_Numeric::Update(f32 fDeltaTime)
{
    // The root update runs the children's updates too.
    UpdateRootOnly(fDeltaTime);
    // Kept for the repeat gate in HandleInput, which receives no frame time of its own.
    m_fDeltaSeconds = fDeltaTime;
    // PRESSED, FOCUSING and UNFOCUSING are passing states that this update resolves. With
    // EDIT_ON_FOCUS a widget gaining focus goes straight to EDITING, with no accept needed.
    switch (GetCurrentState())
    {
    case KELTO_GUIMENU_WIDGET_STATE_PRESSED: SetState(KELTO_GUIMENU_WIDGET_STATE_FOCUSED); break;
    case KELTO_GUIMENU_WIDGET_STATE_FOCUSING:
        SetState(IsNumericFlagSet(KELTO_GUIMENU_NUMERIC_FLAG_EDIT_ON_FOCUS) ? KELTO_GUIMENU_WIDGET_STATE_EDITING
                                                                           : KELTO_GUIMENU_WIDGET_STATE_FOCUSED);
        break;
    case KELTO_GUIMENU_WIDGET_STATE_UNFOCUSING: SetState(KELTO_GUIMENU_WIDGET_STATE_NORMAL); break;
    default: break;
    }
    // A timer may end slightly below zero, which is harmless because Render tests for greater than
    // zero.
    if (m_fDecreaseFlashTimer > 0.0f)
        m_fDecreaseFlashTimer -= m_fDeltaSeconds;
    if (m_fIncreaseFlashTimer > 0.0f)
        m_fIncreaseFlashTimer -= m_fDeltaSeconds;
    UpdateFeedbackText();
}

// The flash is made by lending the highlight colour to the child for the length of the base
// render. The child's own colour is saved first and put back afterwards, so the highlight does not
// become its permanent colour.
void Kelto_GUIMenu_Widget_Numeric::Render(u32 uStateFlags)
{
    Kelto_RGBA xDecrease;
    Kelto_RGBA xIncrease;
    if (m_pxDecreaseElement)
    {
        xDecrease = m_pxDecreaseElement->GetColour();
        if (m_fDecreaseFlashTimer > 0.0f)
            m_pxDecreaseElement->SetColour(&m_xHighlightColour);
    }
    if (m_pxIncreaseElement)
    {
        xIncrease = m_pxIncreaseElement->GetColour();
        if (m_fIncreaseFlashTimer > 0.0f)
            m_pxIncreaseElement->SetColour(&m_xHighlightColour);
    }
    Kelto_GUIMenu_Widget_Base::Render(uStateFlags);
    if (m_pxDecreaseElement)
        m_pxDecreaseElement->SetColour(&xDecrease);
    if (m_pxIncreaseElement)
        m_pxIncreaseElement->SetColour(&xIncrease);
}

// -------------------------------------------------------------------------------------------
// Input

void Kelto_GUIMenu_Widget_Numeric::Step(bool bIncrease, bool bFlash)
{
    // The variable's limits may have changed since the last input, so they are fetched before the
    // value is tested against them.
    TakeLimitsFromVariable();
    const f32 fOld = m_fValue;
    const bool bPath = FindPathElement() != nullptr;
    if (bIncrease)
    {
        m_fValue += m_fStepValue;
        // Passing a limit stops there if there is a path and otherwise wraps to the other end,
        // dropping the excess. With limits 0 to 10 and step 3, a value of 9 goes to 12, then
        // becomes 10 with a path or 0 without. Landing exactly on the limit does not wrap.
        if (m_fValue > m_fMaxValue)
            m_fValue = bPath ? m_fMaxValue : m_fMinValue;
    }
    else
    {
        m_fValue -= m_fStepValue;
        if (m_fValue < m_fMinValue)
            m_fValue = bPath ? m_fMinValue : m_fMaxValue;
    }
    // A step that ends where it began, such as one against the end of a path, makes no sound.
    if (m_fValue != fOld)
        Kelto_GUIMenu_Audio::PlaySound(KELTO_GUIMENU_AUDIO_TYPE_VALUE_CHANGE);
    WriteVariable();
    // HandleInput clears bFlash for a click on the widget's body, where neither arrow was hit.
    // That click asks for an increase, so a decrease does not consult the flag.
    if (!bIncrease)
        m_fDecreaseFlashTimer = m_fFlashDuration;
    else if (bFlash)
        m_fIncreaseFlashTimer = m_fFlashDuration;
}

// Sets the value from the cursor's position on the path. SetValue clamps the result, so the limits
// are fetched first; the step size plays no part.
void Kelto_GUIMenu_Widget_Numeric::DragTo(const Kelto_Vector_2& xCursor)
{
    const Kelto_GUIMenu_Element_Path* pxPath = static_cast<const Kelto_GUIMenu_Element_Path*>(FindPathElement());
    if (!pxPath)
        return;
    TakeLimitsFromVariable();
    const f32 fOld = m_fValue;
    SetValue(pxPath->ProjectPoint(xCursor, true));
    if (m_fValue != fOld)
        Kelto_GUIMenu_Audio::PlaySound(KELTO_GUIMENU_AUDIO_TYPE_VALUE_CHANGE);
    WriteVariable();
}

// Returns the input bits it has used. Keys and cursor add their wishes to one request mask, which
// the gate at the end lets through or holds back.
u32 Kelto_GUIMenu_Widget_Numeric::HandleInput(Kelto_GUIMenu_InputData* pxInput)
{
    if (!pxInput)
        return 0;
    const u32 uBits = pxInput->uInputBits;
    const bool bCursor = pxInput->bHasCursor;
    // A drag lasts while the cursor exists and its button stays down; losing either ends it.
    if (!(bCursor && (uBits & NUMERIC_INPUT_CURSOR_HELD)))
        m_bDragging = false;
    u32 uConsumed = 0;
    u32 uRequest = REQUEST_NONE;
    bool bFlash = true;
    if (GetCurrentState() == KELTO_GUIMENU_WIDGET_STATE_EDITING)
    {
        if (uBits & (KELTO_GUIMENU_INPUT_LEFT | NUMERIC_INPUT_LEFT_HELD))
        {
            uRequest |= REQUEST_DECREASE;
            uConsumed |= KELTO_GUIMENU_INPUT_LEFT | NUMERIC_INPUT_LEFT_HELD;
        }
        if (uBits & (KELTO_GUIMENU_INPUT_RIGHT | NUMERIC_INPUT_RIGHT_HELD))
        {
            uRequest |= REQUEST_INCREASE;
            uConsumed |= KELTO_GUIMENU_INPUT_RIGHT | NUMERIC_INPUT_RIGHT_HELD;
        }
        // The plain left and right bits restart the repeat timing, while the held bits alone leave
        // it running.
        if (uBits & (KELTO_GUIMENU_INPUT_LEFT | KELTO_GUIMENU_INPUT_RIGHT))
            m_xRepeat.Restart();
        // Without EDIT_ON_FOCUS, editing holds on to the input: Navigate is not called until
        // accept or back returns the widget to FOCUSED. With the flag there is no such step, so
        // Navigate must run during editing or the player could not move on.
        if (!IsNumericFlagSet(KELTO_GUIMENU_NUMERIC_FLAG_EDIT_ON_FOCUS))
        {
            if (uBits & (KELTO_GUIMENU_INPUT_ACCEPT | NUMERIC_INPUT_BACK))
            {
                SetState(KELTO_GUIMENU_WIDGET_STATE_FOCUSED);
                uConsumed |= (uBits & KELTO_GUIMENU_INPUT_ACCEPT) ? KELTO_GUIMENU_INPUT_ACCEPT : NUMERIC_INPUT_BACK;
            }
        }
        else
            uConsumed |= Navigate(uBits);
    }
    else
    {
        // Navigate comes first, and the state is read again afterwards for the accept test.
        uConsumed |= Navigate(uBits);
        if ((uBits & KELTO_GUIMENU_INPUT_ACCEPT) && GetCurrentState() != KELTO_GUIMENU_WIDGET_STATE_DISABLED)
        {
            SetState(KELTO_GUIMENU_WIDGET_STATE_EDITING);
            uConsumed |= KELTO_GUIMENU_INPUT_ACCEPT;
        }
    }
    // The cursor does not need the EDITING state. The order of the tests matters: a running drag
    // goes on even after the cursor leaves the path, and a latched arrow keeps its direction even
    // if the cursor moves onto something else.
    if (bCursor && (uBits & (KELTO_GUIMENU_INPUT_CURSOR_CLICK | NUMERIC_INPUT_CURSOR_HELD)))
    {
        Kelto_GUIMenu_Root* pxPath = FindPathElement();
        if (m_bDragging)
            uRequest |= REQUEST_DRAG;
        else if (m_uCursorLatch)
        {
            uConsumed |= NUMERIC_INPUT_CURSOR_HELD;
            // The latch holds 1 for increase and 2 for decrease, so bit 0 tells them apart.
            uRequest |= (m_uCursorLatch & 1) ? REQUEST_INCREASE : REQUEST_DECREASE;
        }
        else if (pxPath && pxPath->IsInside(pxInput->xCursor))
        {
            uRequest |= REQUEST_DRAG;
            m_bDragging = true;
        }
        else if (uBits & KELTO_GUIMENU_INPUT_CURSOR_CLICK)
        {
            if (m_pxDecreaseElement && m_pxDecreaseElement->IsInside(pxInput->xCursor))
            {
                uRequest |= REQUEST_DECREASE;
                m_uCursorLatch = 2;
                uConsumed |= KELTO_GUIMENU_INPUT_CURSOR_CLICK;
            }
            else if (m_pxIncreaseElement && m_pxIncreaseElement->IsInside(pxInput->xCursor))
            {
                uRequest |= REQUEST_INCREASE;
                m_uCursorLatch = 1;
                uConsumed |= KELTO_GUIMENU_INPUT_CURSOR_CLICK;
            }
            else if (IsInside(pxInput->xCursor))
            {
                uRequest |= REQUEST_INCREASE;
                bFlash = false;
                uConsumed |= KELTO_GUIMENU_INPUT_CURSOR_CLICK;
            }
        }
    }
    else
        m_uCursorLatch = 0;
    // The gate is called even without a request, so it also learns when input stops. When it
    // refuses, the bits still count as used and do not pass to another handler as unused.
    if (!m_xRepeat.Gate(uRequest != REQUEST_NONE, m_fDeltaSeconds))
        return uConsumed;
    // One request wins: decrease, then increase, then drag. Left and right held together therefore
    // step down.
    if (uRequest & REQUEST_DECREASE)
        Step(false, true);
    else if (uRequest & REQUEST_INCREASE)
        Step(true, bFlash);
    else if (uRequest & REQUEST_DRAG)
        DragTo(pxInput->xCursor);
    return uConsumed;
}

// -------------------------------------------------------------------------------------------
// Notifies

bool Kelto_GUIMenu_Widget_Numeric::OnMenuPageInit(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    Kelto_GUIMenu_Widget_Base::OnMenuPageInit(pxNotify);
    // The variable is read before the request goes out, so an answer that arrives through
    // OnValueChanged replaces the variable's value and not the reverse.
    ReadVariable();
    Kelto_GUIMenu_System::SendNotify(NUMERIC_EXTERNAL, GetID(), KELTO_GUIMENU_NOTIFY_VALUE_REQUEST,
                                     KELTO_GUIMENU_TYPEID_WIDGET_NUMERIC, 0);
    return true;
}

bool Kelto_GUIMenu_Widget_Numeric::OnMenuPageDeInit(Kelto_Message_GUIMenu_Notify*)
{
    // Without this flag, closing the page neither writes the variable nor sends a notify.
    if (IsFlagSet(NUMERIC_FLAG_WRITE_ON_DEINIT))
    {
        TakeLimitsFromVariable();
        WriteVariable();
        Kelto_GUIMenu_System::SendNotify(NUMERIC_EXTERNAL, GetID(), KELTO_GUIMENU_NOTIFY_VALUE_CHANGED,
                                         KELTO_GUIMENU_TYPEID_WIDGET_NUMERIC, RoundToNotifyWord(m_fValue * 100.0f));
    }
    return true;
}

bool Kelto_GUIMenu_Widget_Numeric::OnValueChanged(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    // This widget also sends VALUE_CHANGED notifies, so those carrying its own ID are turned away.
    if (pxNotify->uSourceID == GetID())
        return false;
    if (pxNotify->uValue == KELTO_GUIMENU_TYPEID_WIDGET_NUMERIC && (pxNotify->uType >> 16) == 1)
    {
        TakeLimitsFromVariable();
        m_fValue = (f32)pxNotify->uValue2;
        WriteVariable();
    }
    return true;
}

bool Kelto_GUIMenu_Widget_Numeric::OnValueRequest(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    // The request sent in OnMenuPageInit carries this widget's ID as its source; this test keeps
    // the widget from answering itself.
    if (pxNotify->uSourceID == GetID())
        return false;
    Kelto_GUIMenu_System::SendNotify(pxNotify->uSourceID, GetID(), KELTO_GUIMENU_NOTIFY_VALUE_CHANGED,
                                     KELTO_GUIMENU_TYPEID_WIDGET_NUMERIC, RoundToNotifyWord(m_fValue * 1000.0f));
    return true;
}

// -------------------------------------------------------------------------------------------
// Copies and the menu data

void Kelto_GUIMenu_Widget_Numeric::Copy(const Kelto_GUIMenu_Root* pxSource)
{
    Kelto_GUIMenu_Widget_Base::Copy(pxSource);
    // A source of another type gets the base copy and nothing more.
    const Numeric* pxNumeric = dynamic_cast<const Numeric*>(pxSource);
    if (!pxNumeric || pxNumeric == this)
        return;
    // The limits go before the step, which is checked against them. The current value is not taken
    // from the source.
    SetMinAndMaxValue(pxNumeric->m_fMinValue, pxNumeric->m_fMaxValue);
    SetStepValue(pxNumeric->m_fStepValue);
    if (pxNumeric->m_bDisplayAsInteger)
        m_bDisplayAsInteger = true;
    SetFeedbackTextFloatingPointPrecision(pxNumeric->m_uPrecision);
    m_xHighlightColour = pxNumeric->m_xHighlightColour;
    m_fFlashDuration = pxNumeric->m_fFlashDuration;
    m_xConsoleVar.Copy(&pxNumeric->m_xConsoleVar);
    m_uNumericFlags = pxNumeric->m_uNumericFlags;
    // The links go by child position.
    for (u32 u = 0; u < pxNumeric->GetContainerPartCount() && u < GetContainerPartCount(); ++u)
    {
        const Kelto_GUIMenu_Root* pxChild = pxNumeric->GetContainerPart(u);
        if (!pxChild)
            continue;
        // The source's pointers refer to its own children, so each link is found by ID there and
        // set to the child at the same position here. The setters check that this child belongs to
        // the widget.
        if (pxNumeric->m_pxFeedbackText && pxChild->GetID() == pxNumeric->m_pxFeedbackText->GetID())
            SetFeedbackTextElement(GetContainerPart(u));
        if (pxNumeric->m_pxDecreaseElement && pxChild->GetID() == pxNumeric->m_pxDecreaseElement->GetID())
            SetDecreaseElement(GetContainerPart(u));
        if (pxNumeric->m_pxIncreaseElement && pxChild->GetID() == pxNumeric->m_pxIncreaseElement->GetID())
            SetIncreaseElement(GetContainerPart(u));
    }
}

bool Kelto_GUIMenu_Widget_Numeric::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent,
                                                      u32 uVersion)
{
    if (uVersion > HIGHEST_VERSION)
    {
        KELTO_ASSERTF(false, "Unrecognised GUI Menu ROOT chunk version '%u'", uVersion);
        return false;
    }
    // The children are read before the numeric fields because the link IDs further down are looked
    // up among them.
    if (!Kelto_GUIMenu_Widget_Base::ReadFromChunkStream(rxStream, pxParent, uVersion) ||
        !Kelto_GUIMenu_Factory::ReadContainerParts(rxStream, this))
        return false;
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUI Menu Numeric");
    f32 fMax = 0.0f;
    f32 fMin = 0.0f;
    f32 fStep = 0.0f;
    f32 afColour[4] = {};
    f32 fFlash = 0.0f;
    u32 uInteger = 0;
    u32 uPrecision = 0;
    u32 auIDs[3] = {};
    if (!xReader.ReadFloat(fMax) || !xReader.ReadFloat(fMin) || !xReader.ReadFloat(fStep) ||
        !xReader.ReadFloats(afColour, 4) || !xReader.ReadFloat(fFlash) || !xReader.ReadU32(uInteger) ||
        !xReader.ReadU32(uPrecision) || !xReader.ReadU32(auIDs[0]) || !xReader.ReadU32(auIDs[1]) || !xReader.ReadU32(auIDs[2]))
        return false;
    // The reads must follow the stream's order: version 1 adds the variable, version 2 the two
    // repeat times and version 3 the flags.
    if (uVersion >= 1 && !m_xConsoleVar.ReadFromChunkStream(rxStream))
        return false;
    // These start from the present settings, so data too old to hold the fields leaves them as
    // they were.
    f32 fDelay = m_xRepeat.fDelay;
    f32 fInterval = m_xRepeat.fInterval;
    u32 uFlags = m_uNumericFlags;
    if ((uVersion >= 2 && (!xReader.ReadFloat(fDelay) || !xReader.ReadFloat(fInterval))) ||
        (uVersion >= 3 && !xReader.ReadU32(uFlags)))
        return false;
    // The editing tool writes the most negative int for a maximum it means as the largest.
    if (fMax == -2147483648.0f)
        fMax = 2147483648.0f;
    SetMinAndMaxValue(fMin, fMax);
    SetStepValue(fStep);
    m_xHighlightColour = Kelto_RGBA(afColour[0], afColour[1], afColour[2], afColour[3]);
    m_fFlashDuration = fFlash;
    m_bDisplayAsInteger = uInteger == 1;
    SetFeedbackTextFloatingPointPrecision(uPrecision);
    // An ID that is 0 or matches no direct child leaves the link unchanged, and the read still
    // succeeds.
    if (Kelto_GUIMenu_Root* pxDecrease = FindDirectChild(auIDs[0]))
        m_pxDecreaseElement = pxDecrease;
    if (Kelto_GUIMenu_Root* pxIncrease = FindDirectChild(auIDs[1]))
        m_pxIncreaseElement = pxIncrease;
    if (auIDs[2])
    {
        if (Kelto_GUIMenu_Root* pxText = FindDirectChild(auIDs[2]))
            m_pxFeedbackText = pxText;
        else
            Kelto_DebugPrintf("GUIMenu: no feedback text for numeric widget %s\n", NumericName(this));
    }
    m_xRepeat.fDelay = fDelay;
    m_xRepeat.fInterval = fInterval;
    m_uNumericFlags = uFlags;
    // Data older than version 4 always takes its range from the variable. This is done after the
    // flags are stored, or they would overwrite it.
    if (uVersion < 4)
        m_uNumericFlags |= KELTO_GUIMENU_NUMERIC_FLAG_RANGE_FROM_VAR;
    return true;
}
