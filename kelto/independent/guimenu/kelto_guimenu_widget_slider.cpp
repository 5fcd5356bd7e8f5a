/*
 * Keeps a fraction in step with a float console variable, shows it as a position on a path element
 * and lets keys or a cursor change it. Update reads the variable, then advances the widget state
 * and moves the path marker; HandleInput writes each change back at once, so that the next read
 * does not undo it. Value notifies carry the fraction as a percentage in both directions. Sounds
 * go through a replaceable hook object, and a continuous sound is tracked by a handle that is -1
 * while there is none. The path element is looked up among the children, so they must exist before
 * it is linked.
 */
#include "kelto/independent/guimenu/kelto_guimenu_widget_slider.h"

#include <cmath>

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_audio.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/guimenu/kelto_guimenu_path.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"

namespace
{
typedef Kelto_GUIMenu_Widget_Slider Slider;
// These two bits belong to the widget's general flags, tested with IsFlagSet. The slider's own
// flags are a separate word tested with IsSliderFlagSet, so the two sets must not be mixed.
const u32 SLIDER_FLAG_WRITE_ON_DEINIT = 0x40;
const u32 SLIDER_FLAG_REPORT_CHANGES = 0x80;
// The target of value notifies that the slider sends unprompted. An answer to a request goes to
// the asker's ID instead.
const u32 SLIDER_EXTERNAL = 0xFFFFFFFFu;
const u32 SLIDER_INPUT_BACK = 0x4000;
const u32 SLIDER_INPUT_LEFT_HELD = 0x20000;
const u32 SLIDER_INPUT_RIGHT_HELD = 0x40000;
const u32 SLIDER_INPUT_CURSOR_HELD = 0x80000000u;

// In use until Install puts in another object. The pointer below is at no time null, so Get can
// dereference it without a test.
Kelto_GUIMenu_SliderSoundHooks s_xEngineSliderHooks;
Kelto_GUIMenu_SliderSoundHooks* s_pxSliderHooks = &s_xEngineSliderHooks;

} // namespace

// -------------------------------------------------------------------------------------------
// The engine's sound events and camera

Kelto_SoundEvent* Kelto_GUIMenu_SliderSoundHooks::FindEvent(u32 uHashID)
{
    return Kelto_SoundEvent_System::FindEvent(uHashID);
}

void Kelto_GUIMenu_SliderSoundHooks::PlayEvent(Kelto_SoundEvent* pxEvent, s32* piHandle, const Kelto_Vector_3& xPosition)
{
    Kelto_SoundEvent_System::PlayEvent(pxEvent, piHandle, &xPosition, 1.0f, iKELTO_SOUND_EVENT_NO_SOURCE, 1.0f);
}

void Kelto_GUIMenu_SliderSoundHooks::SetEventVolume(s32 iHandle, f32 fVolume)
{
    Kelto_SoundEvent_System::SetEventVolume(iHandle, fVolume);
}

bool Kelto_GUIMenu_SliderSoundHooks::IsEventPlaying(s32 iHandle)
{
    return Kelto_SoundEvent_System::IsEventPlaying(iHandle);
}

bool Kelto_GUIMenu_SliderSoundHooks::IsEventLooping(s32 iHandle)
{
    return Kelto_SoundEvent_System::IsEventEndless(iHandle);
}

void Kelto_GUIMenu_SliderSoundHooks::StopEvent(s32* piHandle)
{
    Kelto_SoundEvent_System::StopEvent(piHandle, -1.0f);
}

void Kelto_GUIMenu_SliderSoundHooks::FinishWithHandle(s32* piHandle)
{
    Kelto_SoundEvent_System::FinishWithHandle(piHandle);
}

Kelto_Vector_3 Kelto_GUIMenu_SliderSoundHooks::GetCameraPosition()
{
    return Kelto_Camera::GetPosition();
}

void Kelto_GUIMenu_SliderSoundHooks::Install(Kelto_GUIMenu_SliderSoundHooks* pxHooks)
{
    // The pointer is kept but not owned, so an installed object must stay alive until another
    // Install replaces it.
    s_pxSliderHooks = pxHooks ? pxHooks : &s_xEngineSliderHooks;
}

Kelto_GUIMenu_SliderSoundHooks& Kelto_GUIMenu_SliderSoundHooks::Get()
{
    return *s_pxSliderHooks;
}

// -------------------------------------------------------------------------------------------
// The slider

Kelto_GUIMenu_Widget_Slider::Kelto_GUIMenu_Widget_Slider()
{
    SetType(KELTO_GUIMENU_TYPEID_WIDGET_SLIDER);
}

Kelto_GUIMenu_Widget_Slider::~Kelto_GUIMenu_Widget_Slider()
{
    StopContinuousSound();
}

void Kelto_GUIMenu_Widget_Slider::SetPathElement(u32 uID)
{
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
    {
        Kelto_GUIMenu_Root* pxChild = GetContainerPart(u);
        // The type test is what makes the static_cast below valid. A child with the right ID but
        // another type is passed over and the search goes on.
        if (pxChild && pxChild->GetID() == uID && pxChild->GetType() == KELTO_GUIMENU_TYPEID_ELEMENT_PATH)
        {
            m_pxPathElement = static_cast<Kelto_GUIMenu_Element_Path*>(pxChild);
            return;
        }
    }
}

u32 Kelto_GUIMenu_Widget_Slider::GetPathElementID() const
{
    return m_pxPathElement ? m_pxPathElement->GetID() : 0;
}

bool Kelto_GUIMenu_Widget_Slider::RemoveFromContainer(Kelto_GUIMenu_Root* pxObject)
{
    // The link is a plain pointer to a child. Clearing it here keeps Update and DragTo from using
    // an object that is no longer part of this slider.
    if (pxObject && pxObject == m_pxPathElement)
        m_pxPathElement = nullptr;
    return Kelto_GUIMenu_Widget_Base::RemoveFromContainer(pxObject);
}

void Kelto_GUIMenu_Widget_Slider::ReadVariable()
{
    // With no variable bound, the fraction is left as drags, keys, notifies or SetFraction made
    // it.
    if (m_xConsoleVar.IsBlank())
        return;
    m_xConsoleVar.Refresh();
    f32 fValue = 0.0f;
    m_xConsoleVar.GetFloat(fValue);
    if (const Kelto_GUIMenu_ConsoleVar::Var* pxVar = m_xConsoleVar.FindConsoleVar())
        if (pxVar->GetType() == Kelto_GUIMenu_ConsoleVar::Var::TYPE_FLOAT)
        {
            m_fMinValue = pxVar->m_xData.xLowerLimit.f;
            m_fMaxValue = pxVar->m_xData.xUpperLimit.f;
        }
    // A variable of one value has no range to divide by: it shows as empty.
    const f32 fRange = m_fMaxValue - m_fMinValue;
    // With limits 10 and 30, a value of 15 gives 5 / 20 = 0.25.
    const f32 fFraction = fRange != 0.0f ? (fValue - m_fMinValue) / fRange : 0.0f;
    // Limits so far apart that their difference overflows to infinity can make the quotient NaN,
    // and that must not reach the path position or the notifies.
    m_fValue = std::isfinite(fFraction) ? fFraction : 0.0f;
}

void Kelto_GUIMenu_Widget_Slider::WriteVariable()
{
    if (m_xConsoleVar.IsBlank())
        return;
    // The reverse of ReadVariable, with the limits it last stored: 0.25 between 10 and 30 gives 10
    // + 0.25 x 20 = 15.
    const f32 fValue = m_fMinValue + m_fValue * (m_fMaxValue - m_fMinValue);
    if (std::isfinite(fValue))
        m_xConsoleVar.SetFloat(fValue);
}

void Kelto_GUIMenu_Widget_Slider::DragTo(const Kelto_Vector_2& xCursor)
{
    if (!m_pxPathElement)
        return;
    m_fValue = m_pxPathElement->ProjectPoint(xCursor, true);
    // The write cannot wait: Update starts by reading the variable and would put the old fraction
    // back.
    WriteVariable();
}

// -------------------------------------------------------------------------------------------
// Sound

void Kelto_GUIMenu_Widget_Slider::PlayStepSound()
{
    Kelto_GUIMenu_SliderSoundHooks& rxHooks = Kelto_GUIMenu_SliderSoundHooks::Get();
    // An event ID of 0 stands for no sound, and the lookup is skipped.
    Kelto_SoundEvent* pxEvent = m_uSoundEventID ? rxHooks.FindEvent(m_uSoundEventID) : nullptr;
    if (!pxEvent)
        return;
    // A local handle, so that step sounds may overlap and m_iSoundHandle keeps meaning the
    // continuous sound alone.
    s32 iHandle = -1;
    rxHooks.PlayEvent(pxEvent, &iHandle, rxHooks.GetCameraPosition());
    if (IsSliderFlagSet(KELTO_GUIMENU_SLIDER_FLAG_SOUND_VOLUME))
        rxHooks.SetEventVolume(iHandle, m_fValue);
    // Given up at once, so that it plays out.
    rxHooks.FinishWithHandle(&iHandle);
}

void Kelto_GUIMenu_Widget_Slider::StartContinuousSound()
{
    // A second start would overwrite the handle of the sound already playing, and nothing could
    // stop that one any more.
    if (m_iSoundHandle != -1)
        return;
    Kelto_GUIMenu_SliderSoundHooks& rxHooks = Kelto_GUIMenu_SliderSoundHooks::Get();
    Kelto_SoundEvent* pxEvent = m_uSoundEventID ? rxHooks.FindEvent(m_uSoundEventID) : nullptr;
    if (!pxEvent)
        return;
    rxHooks.PlayEvent(pxEvent, &m_iSoundHandle, rxHooks.GetCameraPosition());
    if (IsSliderFlagSet(KELTO_GUIMENU_SLIDER_FLAG_SOUND_VOLUME))
        rxHooks.SetEventVolume(m_iSoundHandle, m_fValue);
}

void Kelto_GUIMenu_Widget_Slider::StopContinuousSound()
{
    if (m_iSoundHandle == -1)
        return;
    Kelto_GUIMenu_SliderSoundHooks::Get().StopEvent(&m_iSoundHandle);
    // Reset here whatever the hook left in the handle, because -1 is what lets
    // StartContinuousSound run again.
    m_iSoundHandle = -1;
}

// -------------------------------------------------------------------------------------------
// Update and input

void Kelto_GUIMenu_Widget_Slider::Update(f32 fDeltaTime)
{
    // Comes first so that the state changes, the sound volume and the path below all work with
    // this frame's fraction.
    ReadVariable();
    // The root update runs the children's updates too.
    UpdateRootOnly(fDeltaTime);
    // Kept for HandleInput, which is given no time of its own and needs it for the key repeat and
    // for moves without steps.
    m_fDeltaSeconds = fDeltaTime;
    switch (GetCurrentState())
    {
    // The pressed, focusing and unfocusing states last until the next update, which moves them on
    // to a resting state or to editing.
    case KELTO_GUIMENU_WIDGET_STATE_PRESSED: SetState(KELTO_GUIMENU_WIDGET_STATE_FOCUSED); break;
    case KELTO_GUIMENU_WIDGET_STATE_FOCUSING:
        // With edit on focus the slider goes straight to editing. This uses SetState and not
        // StartEditing, so the accept sound is not played for a mere change of focus.
        SetState(IsSliderFlagSet(KELTO_GUIMENU_SLIDER_FLAG_EDIT_ON_FOCUS) && !m_bDragging ? KELTO_GUIMENU_WIDGET_STATE_EDITING
                                                                                        : KELTO_GUIMENU_WIDGET_STATE_FOCUSED);
        break;
    case KELTO_GUIMENU_WIDGET_STATE_UNFOCUSING: SetState(KELTO_GUIMENU_WIDGET_STATE_NORMAL); break;
    case KELTO_GUIMENU_WIDGET_STATE_EDITING:
        if (m_iSoundHandle != -1 && IsSliderFlagSet(KELTO_GUIMENU_SLIDER_FLAG_SOUND_VOLUME))
        {
            Kelto_GUIMenu_SliderSoundHooks& rxHooks = Kelto_GUIMenu_SliderSoundHooks::Get();
            if (rxHooks.IsEventLooping(m_iSoundHandle) || !IsSliderFlagSet(KELTO_GUIMENU_SLIDER_FLAG_CONTINUOUS_SOUND))
                break;
            if (rxHooks.IsEventPlaying(m_iSoundHandle))
                rxHooks.SetEventVolume(m_iSoundHandle, m_fValue);
            else
            {
                // A sound that does not loop has run out and is started again. The stop has to
                // come first, since StartContinuousSound does nothing while a handle is held.
                StopContinuousSound();
                StartContinuousSound();
            }
        }
        break;
    default: break;
    }
    // Without a path element nothing is shown, and changes are not reported either.
    if (!m_pxPathElement)
        return;
    m_pxPathElement->SetPathPosition(m_fValue);
    // Compared once an update, so several changes between two updates give one notify with the
    // last fraction. A fraction of 0.25 is sent as 25.
    if (m_fValue != m_fPreviousValue && IsFlagSet(SLIDER_FLAG_REPORT_CHANGES))
        Kelto_GUIMenu_System::SendNotify(SLIDER_EXTERNAL, GetID(), KELTO_GUIMENU_NOTIFY_VALUE_CHANGED,
                                         KELTO_GUIMENU_TYPEID_WIDGET_SLIDER, RoundToNotifyWord(m_fValue * 100.0f));
    m_fPreviousValue = m_fValue;
}

void Kelto_GUIMenu_Widget_Slider::StartEditing()
{
    // Shared by ACCEPT and by a press on the path. Callers set m_bDragging beforehand, and it
    // decides how HandleInput treats the following input.
    SetState(KELTO_GUIMENU_WIDGET_STATE_EDITING);
    Kelto_GUIMenu_Audio::PlaySound(KELTO_GUIMENU_AUDIO_TYPE_ACCEPT);
    if (IsSliderFlagSet(KELTO_GUIMENU_SLIDER_FLAG_CONTINUOUS_SOUND))
        StartContinuousSound();
}

void Kelto_GUIMenu_Widget_Slider::EndEditing()
{
    SetState(KELTO_GUIMENU_WIDGET_STATE_FOCUSED);
    // The fraction is written once more on leaving, so the variable holds the final value even if
    // it was set without a write, as SetFraction does.
    WriteVariable();
    StopContinuousSound();
    m_bDragging = false;
}

u32 Kelto_GUIMenu_Widget_Slider::HandleInput(Kelto_GUIMenu_InputData* pxInput)
{
    if (!pxInput)
        return 0;
    // This server's platform reports no touch input, so the record's own cursor bits stand.
    const u32 uBits = pxInput->uInputBits;
    // Counts of 0 and 1 both mean continuous movement, since a single step could only jump between
    // the two ends.
    const bool bDiscrete = m_uSteps >= 2;
    // Four steps move the fraction by 0.25. Without steps a move equals the last frame time, for
    // example 0.016, and is 0 before the first update.
    const f32 fStep = bDiscrete ? 1.0f / (f32)m_uSteps : m_fDeltaSeconds * 1.0f;
    const bool bPress = pxInput->bHasCursor && (uBits & KELTO_GUIMENU_INPUT_CURSOR_CLICK);
    // A press counts only inside the path element, so a click elsewhere on the slider starts no
    // drag.
    const bool bOnPath = bPress && m_pxPathElement && m_pxPathElement->IsInside(pxInput->xCursor);
    const bool bEditOnFocus = IsSliderFlagSet(KELTO_GUIMENU_SLIDER_FLAG_EDIT_ON_FOCUS);
    u32 uConsumed = 0;
    // Outside editing, LEFT and RIGHT do not change the value; the input goes to Navigate, and
    // only ACCEPT or a press on the path starts an edit.
    if (GetCurrentState() != KELTO_GUIMENU_WIDGET_STATE_EDITING)
    {
        uConsumed = Navigate(uBits);
        if ((uBits & KELTO_GUIMENU_INPUT_ACCEPT) && GetCurrentState() != KELTO_GUIMENU_WIDGET_STATE_DISABLED)
        {
            // An edit begun with ACCEPT is driven by keys. If the flag stayed set, the drag branch
            // below would return before LEFT and RIGHT are looked at.
            m_bDragging = false;
            StartEditing();
            uConsumed |= KELTO_GUIMENU_INPUT_ACCEPT;
        }
        else if (bOnPath)
        {
            m_bDragging = true;
            // Done before StartEditing, so that a continuous sound starts at the volume of the new
            // fraction.
            DragTo(pxInput->xCursor);
            StartEditing();
            uConsumed |= KELTO_GUIMENU_INPUT_CURSOR_CLICK;
        }
        return uConsumed;
    }
    if (bEditOnFocus && bOnPath)
    {
        m_bDragging = true;
        uConsumed |= KELTO_GUIMENU_INPUT_CURSOR_CLICK;
    }
    if (m_bDragging)
    {
        // Keys, ACCEPT and BACK wait until the drag is over.
        if (pxInput->bHasCursor && (uBits & SLIDER_INPUT_CURSOR_HELD))
            DragTo(pxInput->xCursor);
        return uConsumed;
    }
    const bool bDecrease = (uBits & (KELTO_GUIMENU_INPUT_LEFT | SLIDER_INPUT_LEFT_HELD)) != 0;
    const bool bIncrease = (uBits & (KELTO_GUIMENU_INPUT_RIGHT | SLIDER_INPUT_RIGHT_HELD)) != 0;
    // Marked as consumed in every frame the key is down, including those in which the repeat gate
    // lets no move through.
    if (bDecrease)
        uConsumed |= KELTO_GUIMENU_INPUT_LEFT | SLIDER_INPUT_LEFT_HELD;
    if (bIncrease)
        uConsumed |= KELTO_GUIMENU_INPUT_RIGHT | SLIDER_INPUT_RIGHT_HELD;
    if (m_xRepeat.Gate(bDecrease || bIncrease, m_fDeltaSeconds))
    {
        // LEFT wins when both directions are down.
        f32 fValue = bDecrease ? m_fValue - fStep : m_fValue + fStep;
        // With four steps, going from 0.75 to 1 plays the step sound. The next press would reach
        // 1.25, is held at 1 and stays silent.
        const bool bStopped = fValue < 0.0f || fValue > 1.0f;
        fValue = fValue < 0.0f ? 0.0f : (fValue > 1.0f ? 1.0f : fValue);
        m_fValue = fValue;
        WriteVariable();
        if (bDiscrete && !bStopped && !IsSliderFlagSet(KELTO_GUIMENU_SLIDER_FLAG_CONTINUOUS_SOUND))
            PlayStepSound();
    }
    else if (!bDecrease && !bIncrease && !bEditOnFocus && (uBits & (KELTO_GUIMENU_INPUT_ACCEPT | SLIDER_INPUT_BACK)))
    {
        if (uBits & KELTO_GUIMENU_INPUT_ACCEPT)
        {
            Kelto_GUIMenu_Audio::PlaySound(KELTO_GUIMENU_AUDIO_TYPE_ACCEPT);
            uConsumed |= KELTO_GUIMENU_INPUT_ACCEPT;
        }
        else
        {
            Kelto_GUIMenu_Audio::PlaySound(KELTO_GUIMENU_AUDIO_TYPE_BACK);
            uConsumed |= SLIDER_INPUT_BACK;
        }
        EndEditing();
    }
    // Navigate is not called during editing, so a slider that edits on focus has to move the focus
    // up and down itself, or the keys could not leave it.
    if (bEditOnFocus && (uBits & (KELTO_GUIMENU_INPUT_UP | KELTO_GUIMENU_INPUT_DOWN)))
    {
        const bool bUp = (uBits & KELTO_GUIMENU_INPUT_UP) != 0;
        const u32 uTarget = GetNavExitID(bUp ? KELTO_GUIMENU_UI_NAV_EXIT_UP : KELTO_GUIMENU_UI_NAV_EXIT_DOWN);
        uConsumed |= bUp ? KELTO_GUIMENU_INPUT_UP : KELTO_GUIMENU_INPUT_DOWN;
        // An exit ID of 0 means there is nowhere to go: the key is still consumed, but the error
        // sound plays and the focus stays.
        if (uTarget)
        {
            Kelto_GUIMenu_System::SendNotify(uTarget, GetID(), KELTO_GUIMENU_NOTIFY_FOCUS_GAINED, 0, 0);
            Kelto_GUIMenu_System::SendNotifyToObject(this, GetID(), KELTO_GUIMENU_NOTIFY_FOCUS_LOST, 0, 0);
            Kelto_GUIMenu_Audio::PlaySound(KELTO_GUIMENU_AUDIO_TYPE_NAVIGATE);
        }
        else
            Kelto_GUIMenu_Audio::PlaySound(KELTO_GUIMENU_AUDIO_TYPE_ERROR);
    }
    return uConsumed;
}

// -------------------------------------------------------------------------------------------
// Notifies

bool Kelto_GUIMenu_Widget_Slider::OnMenuPageInit(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    Kelto_GUIMenu_Widget_Base::OnMenuPageInit(pxNotify);
    ReadVariable();
    // Asks for a value after the variable has been read, so an answer arriving through
    // OnValueChanged replaces what was read.
    Kelto_GUIMenu_System::SendNotify(SLIDER_EXTERNAL, GetID(), KELTO_GUIMENU_NOTIFY_VALUE_REQUEST,
                                     KELTO_GUIMENU_TYPEID_WIDGET_SLIDER, 0);
    return true;
}

bool Kelto_GUIMenu_Widget_Slider::OnMenuPageDeInit(Kelto_Message_GUIMenu_Notify*)
{
    // Notify and write happen on leaving the page only with this flag; edits made by key or drag
    // have already been written.
    if (IsFlagSet(SLIDER_FLAG_WRITE_ON_DEINIT))
    {
        Kelto_GUIMenu_System::SendNotify(SLIDER_EXTERNAL, GetID(), KELTO_GUIMENU_NOTIFY_VALUE_CHANGED,
                                         KELTO_GUIMENU_TYPEID_WIDGET_SLIDER, RoundToNotifyWord(m_fValue * 100.0f));
        WriteVariable();
    }
    return true;
}

bool Kelto_GUIMenu_Widget_Slider::OnValueChanged(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    // The slider sends value notifies of its own and must not take one of them as a new value.
    if (pxNotify->uSourceID == GetID())
        return false;
    if (pxNotify->uValue == KELTO_GUIMENU_TYPEID_WIDGET_SLIDER)
    {
        // The percentage becomes a fraction again, 25 giving 0.25, and is written at once so that
        // the next update does not read the old value back.
        m_fValue = (f32)pxNotify->uValue2 / 100.0f;
        WriteVariable();
    }
    return true;
}

bool Kelto_GUIMenu_Widget_Slider::OnValueRequest(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    // Its own request from OnMenuPageInit is not answered, as the reply would only carry the value
    // it already has.
    if (pxNotify->uSourceID == GetID())
        return false;
    Kelto_GUIMenu_System::SendNotify(pxNotify->uSourceID, GetID(), KELTO_GUIMENU_NOTIFY_VALUE_CHANGED,
                                     KELTO_GUIMENU_TYPEID_WIDGET_SLIDER, RoundToNotifyWord(m_fValue * 100.0f));
    return true;
}

// -------------------------------------------------------------------------------------------
// Copies and the menu data

void Kelto_GUIMenu_Widget_Slider::Copy(const Kelto_GUIMenu_Root* pxSource)
{
    // The base copies from whatever object it is given; the settings below need a slider as the
    // source.
    Kelto_GUIMenu_Widget_Base::Copy(pxSource);
    const Slider* pxSlider = dynamic_cast<const Slider*>(pxSource);
    if (!pxSlider || pxSlider == this)
        return;
    // The path link, the fraction and the sound handle are left alone. The path has to be a child
    // of this slider, and a shared handle would let one slider stop the other's sound.
    m_uSteps = pxSlider->m_uSteps;
    m_uSoundEventID = pxSlider->m_uSoundEventID;
    m_uSliderFlags = pxSlider->m_uSliderFlags;
    m_xConsoleVar.Copy(&pxSlider->m_xConsoleVar);
}

bool Kelto_GUIMenu_Widget_Slider::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent,
                                                     u32 uVersion)
{
    if (uVersion > HIGHEST_VERSION)
    {
        KELTO_ASSERTF(false, "Unrecognised GUI Menu ROOT chunk version '%u'", uVersion);
        return false;
    }
    if (!Kelto_GUIMenu_Widget_Base::ReadFromChunkStream(rxStream, pxParent, uVersion) ||
        !Kelto_GUIMenu_Factory::ReadContainerParts(rxStream, this))
        return false;
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUI Menu Slider");
    u32 uPath = 0;
    if (!xReader.ReadU32(uPath))
        return false;
    // Works only after ReadContainerParts, because the path is searched for among the children
    // just read.
    SetPathElement(uPath);
    if (uVersion == 0)
        return true;
    u32 uSteps = 0;
    // Versions 1 and 2 store the size of a step, later data the number of steps. A size of 0.25
    // becomes 4 steps and 0.3 becomes 3.
    if (uVersion <= 2)
    {
        f32 fStepSize = 0.0f;
        if (!xReader.ReadFloat(fStepSize))
            return false;
        // A step size that gives no sensible count (negative, not finite, too fine) is continuous.
        const double dSteps = fStepSize != 0.0f ? std::nearbyint(1.0 / (double)fStepSize) : 0.0;
        // The range is tested before the cast because converting a double that does not fit u32 is
        // undefined. NaN fails both comparisons and gives 0.
        uSteps = dSteps >= 0.0 && dSteps <= 4294967295.0 ? (u32)dSteps : 0;
    }
    else if (!xReader.ReadU32(uSteps))
        return false;
    u32 uSound = 0;
    u32 uFlags = 0;
    if (!xReader.ReadU32(uSound) || !xReader.ReadU32(uFlags))
        return false;
    if (uVersion >= 2 && !m_xConsoleVar.ReadFromChunkStream(rxStream))
        return false;
    // Stored only after the last read has succeeded, so a stream that ends early leaves the old
    // steps, sound and flags. The path link may already have changed by then.
    m_uSteps = uSteps;
    m_uSoundEventID = uSound;
    m_uSliderFlags = uFlags;
    return true;
}
