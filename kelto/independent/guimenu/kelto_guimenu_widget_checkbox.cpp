/*
 * Shows a boolean and keeps it in step with a bound console variable. The value is read when the
 * page starts, flipped by input, and then announced and written back through SendAndWrite. Value
 * messages from other objects set it and write the variable without a new announcement, so
 * checkboxes that listen to each other do not answer back and forth. With the live option, Update
 * reads the variable again on each frame.
 */
#include "kelto/independent/guimenu/kelto_guimenu_widget_checkbox.h"

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/guimenu/kelto_guimenu_audio.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"

namespace
{
typedef Kelto_GUIMenu_Widget_CheckBox CheckBox;
// Root flag bits: write the value out at page de-initialisation; the value was changed by input.
const u32 CHECKBOX_FLAG_WRITE_ON_DEINIT = 0x40;
const u32 CHECKBOX_FLAG_CHANGED = 0x80;
// Used as the target ID when the checkbox announces its value or asks for one, in place of a
// particular widget's ID.
const u32 CHECKBOX_EXTERNAL = 0xFFFFFFFFu;
// The part number for which CopyPart takes over the variable binding and the checkbox flags.
const u32 CHECKBOX_COPY_PART = 5;

// Expects an object; only a missing name is turned into an empty string.
const char* CheckBoxName(const Kelto_GUIMenu_Root* pxObject)
{
    return pxObject->GetName().GetString() ? pxObject->GetName().GetString() : "";
}
} // namespace

Kelto_GUIMenu_Widget_CheckBox::Kelto_GUIMenu_Widget_CheckBox()
{
    SetType(KELTO_GUIMENU_TYPEID_WIDGET_CHECKBOX);
}

void Kelto_GUIMenu_Widget_CheckBox::ReadVariable()
{
    // The binding is refreshed before the read, so the value does not come from an outdated one.
    m_xConsoleVar.Refresh();
    m_xConsoleVar.GetBool(m_bChecked);
}

void Kelto_GUIMenu_Widget_CheckBox::WriteVariable()
{
    m_xConsoleVar.SetBool(m_bChecked);
}

// The message carries the checkbox type ID and then 1 or 0, the same form that OnValueChanged
// reads. m_bChecked must already hold the new value, as both the message and the variable take it
// from there.
void Kelto_GUIMenu_Widget_CheckBox::SendAndWrite()
{
    Kelto_GUIMenu_System::SendNotify(CHECKBOX_EXTERNAL, GetID(), KELTO_GUIMENU_NOTIFY_VALUE_CHANGED,
                                     KELTO_GUIMENU_TYPEID_WIDGET_CHECKBOX, m_bChecked ? 1u : 0u);
    WriteVariable();
}

void Kelto_GUIMenu_Widget_CheckBox::Toggle()
{
    m_bChecked = !m_bChecked;
    Kelto_GUIMenu_Audio::PlaySound(KELTO_GUIMENU_AUDIO_TYPE_VALUE_CHANGE);
    SetFlag(CHECKBOX_FLAG_CHANGED, true);
    SendAndWrite();
}

void Kelto_GUIMenu_Widget_CheckBox::Update(f32 fDeltaTime)
{
    UpdateRootOnly(fDeltaTime);
    const u32 uState = GetCurrentState();
    // The passing states last until the next update, as on the button.
    if (uState == KELTO_GUIMENU_WIDGET_STATE_PRESSED || uState == KELTO_GUIMENU_WIDGET_STATE_FOCUSING)
        SetState(KELTO_GUIMENU_WIDGET_STATE_FOCUSED);
    else if (uState == KELTO_GUIMENU_WIDGET_STATE_UNFOCUSING)
        SetState(KELTO_GUIMENU_WIDGET_STATE_NORMAL);
    // Without the live option, a change made to the variable elsewhere shows up only when the page
    // starts again.
    if (!IsCheckBoxFlagSet(KELTO_GUIMENU_CHECKBOX_FLAG_LIVE_VALUE))
        return;
    // An unusable binding is reported once, not every frame the page is open.
    switch (m_xConsoleVar.GetVarType())
    {
    // No usable variable: the box keeps its last value. The flag is set outside the if, so the
    // assert fires once per failure.
    case -1:
        if (!m_bLiveReported)
            KELTO_ASSERTF(false, "Checkbox var is invalid. Either var doesn't exist or hasn't been created yet. :%s",
                          CheckBoxName(this));
        m_bLiveReported = true;
        break;
    case Kelto_GUIMenu_ConsoleVar::Var::TYPE_BOOLEAN:
        // A working binding arms the report again, so a later failure is not passed over in
        // silence.
        m_bLiveReported = false;
        m_xConsoleVar.GetBool(m_bChecked);
        break;
    default:
        if (!m_bLiveReported)
            KELTO_ASSERTF(false, "Checkbox supports bool types only at present :%s", CheckBoxName(this));
        m_bLiveReported = true;
        break;
    }
}

u32 Kelto_GUIMenu_Widget_CheckBox::HandleInput(Kelto_GUIMenu_InputData* pxInput)
{
    if (!pxInput)
        return 0;
    const u32 uBits = pxInput->uInputBits;
    u32 uConsumed = 0;
    u32 uTarget = 0;
    bool bNavigated = false;
    bool bToggle = false;
    // The order here decides: only the first direction found in the bits is used. UP and LEFT
    // together move up and leave LEFT alone, even when left and right toggle.
    const struct
    {
        u32 uBit;
        u32 uExit;
    } axDirections[] = {{KELTO_GUIMENU_INPUT_UP, KELTO_GUIMENU_UI_NAV_EXIT_UP},
                        {KELTO_GUIMENU_INPUT_DOWN, KELTO_GUIMENU_UI_NAV_EXIT_DOWN},
                        {KELTO_GUIMENU_INPUT_LEFT, KELTO_GUIMENU_UI_NAV_EXIT_LEFT},
                        {KELTO_GUIMENU_INPUT_RIGHT, KELTO_GUIMENU_UI_NAV_EXIT_RIGHT}};
    const bool bLeftRight = IsCheckBoxFlagSet(KELTO_GUIMENU_CHECKBOX_FLAG_LEFT_RIGHT_TOGGLES);
    for (const auto& rxDirection : axDirections)
    {
        if (!(uBits & rxDirection.uBit))
            continue;
        // In this mode left and right change the value and no longer lead to their exits.
        if (bLeftRight && (rxDirection.uBit & (KELTO_GUIMENU_INPUT_LEFT | KELTO_GUIMENU_INPUT_RIGHT)))
        {
            bToggle = true;
            uConsumed = rxDirection.uBit;
            break;
        }
        uTarget = GetNavExitID(rxDirection.uExit);
        uConsumed = rxDirection.uBit;
        bNavigated = true;
        break;
    }
    if (pxInput->bHasCursor && IsInside(pxInput->xCursor))
    {
        if (uBits & KELTO_GUIMENU_INPUT_CURSOR_CLICK)
        {
            // The toggle is a flag, not a count, so LEFT and a click in the same frame flip the
            // value once, while both bits are reported as consumed.
            bToggle = true;
            uConsumed |= KELTO_GUIMENU_INPUT_CURSOR_CLICK;
        }
    }
    // An exit that leads back to this checkbox sends no focus messages, as it would lose the focus
    // it already has.
    if (uTarget && uTarget != GetID())
    {
        Kelto_GUIMenu_System::SendNotify(uTarget, GetID(), KELTO_GUIMENU_NOTIFY_FOCUS_GAINED, 0, 0);
        Kelto_GUIMenu_System::SendNotifyToObject(this, GetID(), KELTO_GUIMENU_NOTIFY_FOCUS_LOST, 0, 0);
    }
    // A direction without an exit gives the error sound. Its bit still counts as consumed, so the
    // base class does not handle it a second time.
    if (bNavigated)
        Kelto_GUIMenu_Audio::PlaySound(uTarget ? KELTO_GUIMENU_AUDIO_TYPE_NAVIGATE : KELTO_GUIMENU_AUDIO_TYPE_ERROR);
    if (bToggle)
        Toggle();
    if (uConsumed == 0)
        return Kelto_GUIMenu_Widget_Base::HandleInput(pxInput);
    return uConsumed;
}

bool Kelto_GUIMenu_Widget_CheckBox::OnInputAction(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    const u32 uValue = pxNotify->uValue2;
    // Compares the whole value, not single bits, so ACCEPT combined with another bit flips
    // nothing. When left and right toggle, ACCEPT does not flip either, but a click still does.
    if ((uValue == KELTO_GUIMENU_INPUT_ACCEPT && !IsCheckBoxFlagSet(KELTO_GUIMENU_CHECKBOX_FLAG_LEFT_RIGHT_TOGGLES)) ||
        uValue == KELTO_GUIMENU_INPUT_CURSOR_CLICK)
    {
        m_bChecked = !m_bChecked;
        Kelto_GUIMenu_Audio::PlaySound(KELTO_GUIMENU_AUDIO_TYPE_ACCEPT);
    }
    // Runs for every action, flipped or not, so an action that changes nothing still sends and
    // writes the current value.
    SetFlag(CHECKBOX_FLAG_CHANGED, true);
    SendAndWrite();
    return true;
}

bool Kelto_GUIMenu_Widget_CheckBox::OnMenuPageInit(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    Kelto_GUIMenu_Widget_Base::OnMenuPageInit(pxNotify);
    // The variable comes first and the request second: an answer arrives through OnValueChanged,
    // replaces the value read here and is written to the variable.
    ReadVariable();
    Kelto_GUIMenu_System::SendNotify(CHECKBOX_EXTERNAL, GetID(), KELTO_GUIMENU_NOTIFY_VALUE_REQUEST,
                                     KELTO_GUIMENU_TYPEID_WIDGET_CHECKBOX, 0);
    return true;
}

bool Kelto_GUIMenu_Widget_CheckBox::OnMenuPageDeInit(Kelto_Message_GUIMenu_Notify*)
{
    // Changes are written as they happen; the flag adds one more announcement and write when the
    // page ends.
    if (IsFlagSet(CHECKBOX_FLAG_WRITE_ON_DEINIT))
        SendAndWrite();
    return true;
}

bool Kelto_GUIMenu_Widget_CheckBox::OnValueChanged(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    // The checkbox's own announcement is refused, as it already holds that value.
    if (pxNotify->uSourceID == GetID())
        return false;
    // Values from other widget types are ignored but still reported as handled.
    if (pxNotify->uValue == KELTO_GUIMENU_TYPEID_WIDGET_CHECKBOX)
    {
        m_bChecked = pxNotify->uValue2 != 0;
        // Writes only. Calling SendAndWrite here would announce a value that has just been
        // announced.
        WriteVariable();
    }
    return true;
}

bool Kelto_GUIMenu_Widget_CheckBox::OnValueRequest(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    if (pxNotify->uSourceID == GetID())
        return false;
    // The answer goes to the asker alone, in the form its OnValueChanged expects.
    Kelto_GUIMenu_System::SendNotify(pxNotify->uSourceID, GetID(), KELTO_GUIMENU_NOTIFY_VALUE_CHANGED,
                                     KELTO_GUIMENU_TYPEID_WIDGET_CHECKBOX, m_bChecked ? 1u : 0u);
    return true;
}

void Kelto_GUIMenu_Widget_CheckBox::Copy(const Kelto_GUIMenu_Root* pxSource)
{
    Kelto_GUIMenu_Widget_Base::Copy(pxSource);
    const CheckBox* pxCheckBox = dynamic_cast<const CheckBox*>(pxSource);
    if (!pxCheckBox || pxCheckBox == this)
        return;
    // Binding and flags are copied but not the checked state, which is read from the variable when
    // the page starts.
    m_xConsoleVar.Copy(&pxCheckBox->m_xConsoleVar);
    m_uCheckBoxFlags = pxCheckBox->m_uCheckBoxFlags;
}

void Kelto_GUIMenu_Widget_CheckBox::CopyPart(const Kelto_GUIMenu_Root* pxSource, u32 ePart)
{
    Kelto_GUIMenu_Widget_Base::CopyPart(pxSource, ePart);
    const CheckBox* pxCheckBox = dynamic_cast<const CheckBox*>(pxSource);
    if (ePart != CHECKBOX_COPY_PART || !pxCheckBox || pxCheckBox == this)
        return;
    m_xConsoleVar.Copy(&pxCheckBox->m_xConsoleVar);
    m_uCheckBoxFlags = pxCheckBox->m_uCheckBoxFlags;
}

bool Kelto_GUIMenu_Widget_CheckBox::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent,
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
    // Version 0 has neither binding nor flags, version 1 adds the binding and version 2 the flags.
    if (uVersion >= 1 && !m_xConsoleVar.ReadFromChunkStream(rxStream))
        return false;
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUI Menu CheckBox");
    u32 uFlags = 0;
    if (uVersion >= 2 && !xReader.ReadU32(uFlags))
        return false;
    // Versions below 2 end with all flags clear, whatever was set before.
    m_uCheckBoxFlags = uFlags;
    return true;
}

void Kelto_GUIMenu_Widget_CheckBox::RenderFunctionalInfo(u32* puLineCount, s32 iColumn)
{
    if (!puLineCount)
        return;
    // The value takes one line and the binding the next, two columns further in; the shared count
    // moves on by two.
    Kelto_DebugText_Printf(iColumn, (int)(*puLineCount)++, 0xffffffffu, 0, "%s", m_bChecked ? "On" : "Off");
    Kelto_String xText;
    m_xConsoleVar.GetDebugString(xText);
    Kelto_DebugText_Printf(iColumn + 2, (int)(*puLineCount)++, 0xffffffffu, 0, "%s",
                           xText.GetString() ? xText.GetString() : "");
}
