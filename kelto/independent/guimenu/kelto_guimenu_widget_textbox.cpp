/*
 * Edits a string console variable through a text buffer that is shown in one child, the active
 * text element. Page init fits the buffer to the variable and loads it; focus, ACCEPT or a click
 * then claims the system's text input under the box's ID, and OnTextInputComplete writes the
 * variable, runs a command and reads the result back. Render hands the buffer to the element at
 * each draw, masked for passwords. Update measures the text to find how far it may scroll. The
 * buffer is owned here, the element is only linked.
 */
#include "kelto/independent/guimenu/kelto_guimenu_widget_textbox.h"

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_audio.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_text.h"
#include "kelto/independent/rendering/kelto_font.h"

namespace
{
typedef Kelto_GUIMenu_Widget_TextBox TextBox;
const u32 TEXTBOX_INPUT_SCROLL = 0x80000;
const u32 TEXTBOX_INPUT_UP_HELD = 0x8000;
const u32 TEXTBOX_INPUT_DOWN_HELD = 0x10000;
// Every widget state: the active element shows whatever state the box is in.
const u32 TEXTBOX_ALL_STATES = 0x43F;
const u32 TEXTBOX_COPY_PART = 5;
const u32 TEXTBOX_MEASURE_FLAGS = 0x180;

// Gives an empty string instead of null, because the result is printed with %s in the assertion
// messages.
const char* TextBoxName(const Kelto_GUIMenu_Root* pxObject)
{
    return pxObject && pxObject->GetName().GetString() ? pxObject->GetName().GetString() : "";
}

// Counts units before the terminator; null counts as 0.
u32 TextBoxLength(const Kelto_UnicodeChar* wsz)
{
    u32 u = 0;
    while (wsz && wsz[u])
        ++u;
    return u;
}
} // namespace

Kelto_GUIMenu_Widget_TextBox::Kelto_GUIMenu_Widget_TextBox()
{
    SetType(KELTO_GUIMENU_TYPEID_WIDGET_TEXTBOX);
}

Kelto_GUIMenu_Widget_TextBox::~Kelto_GUIMenu_Widget_TextBox()
{
    // Ends the input before the buffer is freed, so that no input session stays open under the ID
    // of a box that is gone.
    if (OwnsTextInput())
        Kelto_GUIMenu_System::FinishTextInput(true);
    delete[] m_pwszTextEntry;
}

bool Kelto_GUIMenu_Widget_TextBox::OwnsTextInput() const
{
    // Ownership is decided by ID alone. Without the test for 0, a box that has no ID would take an
    // input whose owner ID is 0 for its own.
    return GetID() != 0 && Kelto_GUIMenu_System::IsDoingTextInput() && Kelto_GUIMenu_System::GetTextInputOwnerID() == GetID();
}

const char* Kelto_GUIMenu_Widget_TextBox::PageName()
{
    Kelto_GUIMenu_Root* pxPage = GetMenuPage();
    return pxPage ? TextBoxName(pxPage) : "unknown";
}

// -------------------------------------------------------------------------------------------
// Settings

void Kelto_GUIMenu_Widget_TextBox::SetTextEntryMaxChars(u32 uMax)
{
    // The buffer holds the maximum and two more: a maximum near the 32-bit limit would wrap it.
    if (uMax > MAX_TEXT_ENTRY_CHARS)
    {
        KELTO_ASSERTF(false, "Kelto_GUIMenu_Widget_TextBox::SetTextEntryMaxChars - %u characters is more than %u", uMax,
                      MAX_TEXT_ENTRY_CHARS);
        return;
    }
    // The old text is lost and the new buffer starts empty, even if the maximum stays the same. A
    // caller that needs the text must load it afterwards, as OnMenuPageInit does.
    delete[] m_pwszTextEntry;
    m_pwszTextEntry = KELTO_NEW Kelto_UnicodeChar[uMax + 2];
    m_pwszTextEntry[0] = 0;
    m_uTextEntryMaxChars = uMax;
}

void Kelto_GUIMenu_Widget_TextBox::SetText(const Kelto_UnicodeChar* wszText)
{
    // Changes the buffer only; the variable is not written here.
    if (!m_pwszTextEntry || !IsTextEntryEnabled())
        return;
    u32 u = 0;
    // Text beyond the maximum is cut off: with a maximum of 4, "kitten" becomes "kitt". Null
    // empties the buffer.
    for (; wszText && wszText[u] && u < m_uTextEntryMaxChars; ++u)
        m_pwszTextEntry[u] = wszText[u];
    // The index is at most the maximum, which lies inside the buffer of maximum + 2.
    m_pwszTextEntry[u] = 0;
}

// An ID of 0 removes the link. An ID that names no direct text child returns false and leaves the
// link as it was.
bool Kelto_GUIMenu_Widget_TextBox::SetActiveTextElement(u32 uID)
{
    if (uID == 0)
    {
        m_pxActiveTextElement = nullptr;
        return true;
    }
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
    {
        Kelto_GUIMenu_Root* pxChild = GetContainerPart(u);
        // The static_cast below relies on this type test.
        if (pxChild && pxChild->GetID() == uID && pxChild->GetType() == KELTO_GUIMENU_TYPEID_ELEMENT_TEXT)
        {
            m_pxActiveTextElement = static_cast<Kelto_GUIMenu_Element_Text*>(pxChild);
            m_uActiveElementFlags = pxChild->GetFlags();
            pxChild->SetFlag(TEXTBOX_ALL_STATES, true);
            return true;
        }
    }
    return false;
}

u32 Kelto_GUIMenu_Widget_TextBox::GetActiveTextElementID() const
{
    return m_pxActiveTextElement ? m_pxActiveTextElement->GetID() : 0;
}

bool Kelto_GUIMenu_Widget_TextBox::RemoveFromContainer(Kelto_GUIMenu_Root* pxObject)
{
    // Drops the link before the child leaves, so that Render, Update and HandleInput do not work
    // on an element that is no longer part of the box.
    if (pxObject && pxObject == m_pxActiveTextElement)
        m_pxActiveTextElement = nullptr;
    return Kelto_GUIMenu_Widget_Base::RemoveFromContainer(pxObject);
}

// -------------------------------------------------------------------------------------------
// Text entry

void Kelto_GUIMenu_Widget_TextBox::BeginTextEntry()
{
    // One owner ID is held at a time, so input belonging to another object is finished before this
    // box claims it.
    if (Kelto_GUIMenu_System::IsDoingTextInput() && !OwnsTextInput())
        Kelto_GUIMenu_System::FinishTextInput(true);
    // Entry already under way is not begun again, so a second ACCEPT or click during editing does
    // no harm.
    if (OwnsTextInput())
        return;
    // The service of this server shows no keyboard: the buffer, maximum, caret, option and prompt
    // are for a platform that has one, and the entry completes as accepted at the next update.
    Kelto_GUIMenu_System::BeginTextInput(GetID());
    SetState(KELTO_GUIMENU_WIDGET_STATE_EDITING);
}

void Kelto_GUIMenu_Widget_TextBox::ReadText()
{
    // The limit passed is the maximum, two less than the size of the buffer.
    if (m_pwszTextEntry)
        m_xConsoleVar.GetString(m_pwszTextEntry, m_uTextEntryMaxChars);
}

void Kelto_GUIMenu_Widget_TextBox::OnTextInputComplete(bool bAccepted)
{
    // The write comes before the commands, so that a command that reads the variable finds the
    // entered text.
    if (m_pwszTextEntry)
        m_xConsoleVar.SetString(m_pwszTextEntry);
    if (bAccepted)
        m_xAcceptCommand.Execute();
    else
        m_xCancelCommand.Execute();
    // A command may have changed the variable, so the buffer is loaded again to show what it holds
    // now.
    ReadText();
    // Clears the buffer alone, and the variable keeps its text. Done before ReadText, the clearing
    // would be undone at once.
    if (m_pwszTextEntry && ((bAccepted && m_bClearOnAccept) || (!bAccepted && m_bClearOnCancel)))
        m_pwszTextEntry[0] = 0;
    if (m_bClosePageOnComplete)
        if (Kelto_GUIMenu_Root* pxPage = GetMenuPage())
            Kelto_GUIMenu_System::CloseMenuPage(pxPage->GetID(), false);
    // BeginTextEntry sets the editing state itself. Otherwise IsFocused decides, because the focus
    // may have gone during the entry, when OnFocusLost leaves the state alone.
    if (!bAccepted && m_bRestartOnCancel)
        BeginTextEntry();
    else
        SetState(IsFocused() ? KELTO_GUIMENU_WIDGET_STATE_FOCUSED : KELTO_GUIMENU_WIDGET_STATE_NORMAL);
}

// -------------------------------------------------------------------------------------------
// Input, drawing and measuring

u32 Kelto_GUIMenu_Widget_TextBox::HandleInput(Kelto_GUIMenu_InputData* pxInput)
{
    // Without an active element the box takes no input at all, and Navigate is not reached either.
    if (!pxInput || !m_pxActiveTextElement)
        return 0;
    const u32 uBits = pxInput->uInputBits;
    // ACCEPT takes precedence: if both bits are set, the scrolling is skipped and the entry
    // begins.
    if ((uBits & TEXTBOX_INPUT_SCROLL) && !(uBits & KELTO_GUIMENU_INPUT_ACCEPT))
    {
        if (GetCurrentState() == KELTO_GUIMENU_WIDGET_STATE_DISABLED)
            return 0;
        const f32 fOffset = m_pxActiveTextElement->GetTextYOffset();
        if (uBits & TEXTBOX_INPUT_UP_HELD)
        {
            // The offset is 0 at the top of the text and falls as it scrolls down. Going up from
            // -0.5 would give 0.5 and is held at 0.
            m_pxActiveTextElement->SetTextYOffset(fOffset + 1.0f > 0.0f ? 0.0f : fOffset + 1.0f);
            return TEXTBOX_INPUT_UP_HELD;
        }
        if (uBits & TEXTBOX_INPUT_DOWN_HELD)
        {
            // With a lower limit of -30, going down from -29.5 would give -30.5 and is held at
            // -30.
            m_pxActiveTextElement->SetTextYOffset(fOffset - 1.0f < m_fMinScrollOffset ? m_fMinScrollOffset : fOffset - 1.0f);
            return TEXTBOX_INPUT_DOWN_HELD;
        }
        return 0;
    }
    u32 uConsumed = 0;
    if (uBits & KELTO_GUIMENU_INPUT_ACCEPT)
        uConsumed = KELTO_GUIMENU_INPUT_ACCEPT;
    else if (pxInput->bHasCursor && (uBits & KELTO_GUIMENU_INPUT_CURSOR_CLICK) && IsInside(pxInput->xCursor))
        uConsumed = KELTO_GUIMENU_INPUT_CURSOR_CLICK;
    // Press and sound are handled the same when text entry is off; only the entry itself is left
    // out.
    if (uConsumed)
    {
        Kelto_GUIMenu_Audio::PlaySound(KELTO_GUIMENU_AUDIO_TYPE_ACCEPT);
        if (IsTextEntryEnabled())
            BeginTextEntry();
    }
    return uConsumed | Navigate(uBits);
}

void Kelto_GUIMenu_Widget_TextBox::Render(u32 uStateFlags)
{
    if (IsTextEntryEnabled() && m_pwszTextEntry)
    {
        KELTO_ASSERTF(m_pxActiveTextElement, "no active element in %s on %s", TextBoxName(this), PageName());
        if (m_pxActiveTextElement)
        {
            const u32 uLength = TextBoxLength(m_pwszTextEntry);
            // While the user types, each character shows as a star. Afterwards the mask has a
            // fixed eight stars, so a password of three characters does not give away its length.
            if (m_bPassword && OwnsTextInput())
            {
                KELTO_ASSERTF(m_uTextEntryMaxChars <= uMAX_PASSWORD_LENGTH, "assuming limit on password length");
                Kelto_UnicodeChar awcMask[uMAX_PASSWORD_LENGTH + 1];
                // The count is capped here and does not rest on the assertion above, so the mask
                // and its terminator fit the array.
                const u32 uStars = uLength < uMAX_PASSWORD_LENGTH ? uLength : uMAX_PASSWORD_LENGTH;
                for (u32 u = 0; u < uStars; ++u)
                    awcMask[u] = u'*';
                awcMask[uStars] = 0;
                m_pxActiveTextElement->SetText(awcMask);
            }
            else if (m_bPassword)
                m_pxActiveTextElement->SetText(uLength ? u"********" : u"");
            else
            {
                // The caret is shown only in the box that owns the text input; the others get -1.
                m_pxActiveTextElement->SetCursorPosition(m_bShowCaret && OwnsTextInput() ? m_iCaretPosition : -1);
                // For an empty entry the element's own text ID is set again, so that the authored
                // text stands in its place until something is typed.
                if (uLength || m_bShowEmptyText)
                    m_pxActiveTextElement->SetText(m_pwszTextEntry);
                else
                    m_pxActiveTextElement->SetTextID(m_pxActiveTextElement->GetTextID());
            }
        }
    }
    Kelto_GUIMenu_Widget_Base::Render(uStateFlags);
}

void Kelto_GUIMenu_Widget_TextBox::Update(f32 fDeltaTime)
{
    Kelto_GUIMenu_Widget_Base::Update(fDeltaTime);
    if (!m_pxActiveTextElement || m_fMinScrollOffset < 0.0f)
        return;
    const Kelto_UnicodeChar* wszText = nullptr;
    // A text ID takes precedence over text set directly on the element.
    if (m_pxActiveTextElement->GetTextID())
    {
        wszText = m_pxActiveTextElement->GetTextUsingTextID();
        KELTO_ASSERTF(wszText, "missing text for %s on %s", TextBoxName(this), PageName());
    }
    else
        wszText = m_pxActiveTextElement->GetOwnText();
    // Missing text counts as a missing font, so the return below also keeps null away from the
    // measuring.
    const s32 iFont = wszText ? m_pxActiveTextElement->GetFontID() : -1;
    if (iFont < 0)
        return;
    // GetTextHeight takes no font argument, so the element's font has to be selected before it is
    // called.
    Kelto_Font_System::SelectFont(iFont);
    const Kelto_Rect& xRect = m_pxActiveTextElement->GetRect();
    const f32 fHeight = Kelto_Font_System::GetTextHeight(wszText, &xRect, 1.0f, 1.0f, TEXTBOX_MEASURE_FLAGS);
    // Text 130 high in a rectangle 100 high gives 100 - 130 = -30, the lowest offset that
    // HandleInput allows.
    m_fMinScrollOffset = fHeight == 0.0f ? 0.0f : (xRect.y1 - xRect.y0) - fHeight;
}

bool Kelto_GUIMenu_Widget_TextBox::IsInside(const Kelto_Vector_2& xPosition) const
{
    // The area that counts is that of the active element and not the box's own; its edges are
    // included. Hidden, or without an element, the box is not hit.
    if (IsFlagSet(FLAG_HIDDEN) || !m_pxActiveTextElement)
        return false;
    const Kelto_Rect& x = m_pxActiveTextElement->GetBounds();
    return xPosition.x >= x.x0 && xPosition.x <= x.x1 && xPosition.y >= x.y0 && xPosition.y <= x.y1;
}

Kelto_GUIMenu_Root* Kelto_GUIMenu_Widget_TextBox::FindPartAt(const Kelto_Vector_2& xPosition)
{
    // The box answers before its children are asked, so a position over the text element selects
    // the box and not the element.
    if (IsSelectable() && IsInside(xPosition))
        return this;
    return Kelto_GUIMenu_Widget_Base::FindPartAt(xPosition);
}

// -------------------------------------------------------------------------------------------
// Notifies

bool Kelto_GUIMenu_Widget_TextBox::OnMenuPageInit(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    if (IsTextEntryEnabled())
    {
        // The binding's length already leaves out the terminator the variable's buffer counts.
        const u32 uLength = m_xConsoleVar.GetStringMaxLength();
        // The maximum is only ever lowered here: 32 with a variable of 15 characters becomes 15,
        // while a length of 0 changes nothing. It has to precede ReadText, since it empties the
        // buffer.
        if (uLength > 0 && uLength < m_uTextEntryMaxChars)
            SetTextEntryMaxChars(uLength);
        ReadText();
    }
    return Kelto_GUIMenu_Widget_Base::OnMenuPageInit(pxNotify);
}

bool Kelto_GUIMenu_Widget_TextBox::OnMenuPageDeInit(Kelto_Message_GUIMenu_Notify*)
{
    // While the entry is empty Render shows the authored text, so on leaving the page that text is
    // stored and the variable matches what was seen.
    if (IsTextEntryEnabled() && !m_bShowEmptyText && m_pwszTextEntry && !m_pwszTextEntry[0])
    {
        KELTO_ASSERTF(m_pxActiveTextElement, "no active element");
        if (m_pxActiveTextElement)
        {
            const Kelto_UnicodeChar* wszAuthored = m_pxActiveTextElement->GetTextUsingTextID();
            KELTO_ASSERTF(wszAuthored && wszAuthored[0], "no text");
            if (wszAuthored)
                m_xConsoleVar.SetString(wszAuthored);
        }
    }
    // An input still open must not outlast the page.
    if (OwnsTextInput())
        Kelto_GUIMenu_System::FinishTextInput(true);
    return true;
}

bool Kelto_GUIMenu_Widget_TextBox::OnFocusGained(Kelto_Message_GUIMenu_Notify*)
{
    if (IsTextEntryEnabled() && !m_bNoEntryOnFocus)
        BeginTextEntry();
    // BeginTextEntry may just have set the editing state, which the focusing state must not
    // replace.
    if (GetCurrentState() != KELTO_GUIMENU_WIDGET_STATE_EDITING)
        SetState(KELTO_GUIMENU_WIDGET_STATE_FOCUSING);
    return true;
}

bool Kelto_GUIMenu_Widget_TextBox::OnFocusLost(Kelto_Message_GUIMenu_Notify*)
{
    // Losing the focus does not break off an entry; OnTextInputComplete picks the state when it
    // ends.
    if (GetCurrentState() != KELTO_GUIMENU_WIDGET_STATE_EDITING)
        SetState(KELTO_GUIMENU_WIDGET_STATE_UNFOCUSING);
    return true;
}

// -------------------------------------------------------------------------------------------
// Copies and the menu data

void Kelto_GUIMenu_Widget_TextBox::CopySettings(const Kelto_GUIMenu_Root* pxSource)
{
    const TextBox* pxBox = dynamic_cast<const TextBox*>(pxSource);
    // Copying from itself is ruled out because SetTextEntryMaxChars would free the box's own
    // buffer and lose its text.
    if (!pxBox || pxBox == this)
        return;
    // Gives the copy a buffer of its own, still empty: settings are copied here, not the text. The
    // active element is not taken over either, as it is a child of the source.
    SetTextEntryMaxChars(pxBox->m_uTextEntryMaxChars);
    m_bPassword = pxBox->IsPassword();
    m_bShowEmptyText = pxBox->m_bShowEmptyText;
    m_xConsoleVar.Copy(&pxBox->m_xConsoleVar);
    m_xCancelCommand.Copy(&pxBox->m_xCancelCommand);
    m_xAcceptCommand.Copy(&pxBox->m_xAcceptCommand);
    m_bClosePageOnComplete = pxBox->m_bClosePageOnComplete;
    m_bNoEntryOnFocus = pxBox->m_bNoEntryOnFocus;
    m_bShowCaret = pxBox->m_bShowCaret;
    m_bTextInputOption = pxBox->m_bTextInputOption;
    m_bClearOnCancel = pxBox->m_bClearOnCancel;
    m_bClearOnAccept = pxBox->m_bClearOnAccept;
    // Read from the data like the others, so a copy behaves as its source on a cancel.
    m_bRestartOnCancel = pxBox->m_bRestartOnCancel;
}

void Kelto_GUIMenu_Widget_TextBox::Copy(const Kelto_GUIMenu_Root* pxSource)
{
    Kelto_GUIMenu_Widget_Base::Copy(pxSource);
    CopySettings(pxSource);
}

void Kelto_GUIMenu_Widget_TextBox::CopyPart(const Kelto_GUIMenu_Root* pxSource, u32 ePart)
{
    Kelto_GUIMenu_Widget_Base::CopyPart(pxSource, ePart);
    if (ePart == TEXTBOX_COPY_PART && pxSource && pxSource->GetType() == KELTO_GUIMENU_TYPEID_WIDGET_TEXTBOX)
        CopySettings(pxSource);
}

bool Kelto_GUIMenu_Widget_TextBox::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent,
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
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUI Menu TextBox");
    u32 uActive = 0;
    u32 uMax = 0;
    // Filled with the present settings, so a flag that an older version does not store keeps its
    // value.
    u8 aucFlags[9] = {m_bPassword, m_bShowEmptyText, m_bClosePageOnComplete, m_bNoEntryOnFocus, m_bShowCaret,
                      m_bTextInputOption, m_bClearOnCancel, m_bClearOnAccept, m_bRestartOnCancel};
    if (!xReader.ReadU32(uActive) || (uVersion >= 1 && !xReader.ReadU32(uMax)))
        return false;
    // A maximum above the limit is refused by the setter, and the reading goes on with the old
    // buffer.
    if (uVersion >= 1)
        SetTextEntryMaxChars(uMax);
    // The data is not laid out by version: these two bytes came with versions 3 and 4 but stand
    // before the variable of version 2, so the reads must keep this order.
    if ((uVersion >= 3 && !xReader.ReadByte(aucFlags[0])) || (uVersion >= 4 && !xReader.ReadByte(aucFlags[1])))
        return false;
    if (uVersion >= 2 && !m_xConsoleVar.ReadFromChunkStream(rxStream))
        return false;
    if (uVersion >= 5)
    {
        if (!m_xCancelCommand.ReadFromChunkStream(rxStream) || !m_xAcceptCommand.ReadFromChunkStream(rxStream))
            return false;
        // Six flags follow the two commands. The ninth, for the restart on cancel, is read
        // separately from version 6 on.
        for (u32 u = 2; u < 8; ++u)
            if (!xReader.ReadByte(aucFlags[u]))
                return false;
    }
    if (uVersion >= 6 && !xReader.ReadByte(aucFlags[8]))
        return false;
    // The flags are stored once every read has succeeded. The maximum, the variable and the
    // commands are changed as they are read and stay changed if a later read fails.
    m_bPassword = aucFlags[0] != 0;
    m_bShowEmptyText = aucFlags[1] != 0;
    m_bClosePageOnComplete = aucFlags[2] != 0;
    m_bNoEntryOnFocus = aucFlags[3] != 0;
    m_bShowCaret = aucFlags[4] != 0;
    m_bTextInputOption = aucFlags[5] != 0;
    m_bClearOnCancel = aucFlags[6] != 0;
    m_bClearOnAccept = aucFlags[7] != 0;
    m_bRestartOnCancel = aucFlags[8] != 0;
    // The children were read at the start, so the ID can be looked up now. An ID that matches no
    // text child does not make the read fail.
    SetActiveTextElement(uActive);
    return true;
}
