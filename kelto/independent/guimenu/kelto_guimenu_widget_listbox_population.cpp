// List box population: the commands of each template element fill the entry's copy of it, the
// visibility commands show or hide it, the template commands choose an entry's template and
// the refresh command decides whether the list repopulates. What a command prints while it
// runs reaches the output callbacks below, which write it into the entry being populated.

#include "kelto/independent/guimenu/kelto_guimenu_widget_listbox.h"

#include <cstdio>

#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_animation.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"
#include "kelto/independent/guimenu/kelto_guimenu_image.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_text.h"

// Builds one list entry by walking the children of its template, running the commands registered
// under each child's ID and writing what they print into the entry's own copy of that child. The
// commands have no context argument, so the entry, the template and the child index under work sit
// in statics that the output callbacks read back. Populate sets these statics, and GetElement and
// the SetElement methods depend on them. A setter compares first and touches the element only on a
// difference. The registries must hold the template children's IDs before ReadFunctionRecords can
// fill their commands from a stream.
bool Kelto_GUIMenu_Widget_ListBox::s_bRepopulate = true;
// Doubles as the running flag: non-null means a population is in progress, and Populate refuses to
// start another until it is null again.
Kelto_GUIMenu_Widget_ListBoxEntry* Kelto_GUIMenu_Widget_ListBox::s_pxPopulationEntry = nullptr;
// Set and cleared together with the entry. While it is null, the SetElement methods write nothing
// into an element.
Kelto_GUIMenu_Widget_ListBoxEntry* Kelto_GUIMenu_Widget_ListBox::s_pxPopulationTemplate = nullptr;
// Index of the template child being populated. The entry keeps its copy at the same index, so one
// number addresses both sides.
u32 Kelto_GUIMenu_Widget_ListBox::s_uPopulationElement = 0;
// Populate resets it to false before each visibility command, so an answer from an earlier element
// cannot carry over.
bool Kelto_GUIMenu_Widget_ListBox::s_bVisibilityResult = false;
u32 Kelto_GUIMenu_Widget_ListBox::s_uEntryTemplateResult = 0;

namespace
{
typedef Kelto_GUIMenu_Widget_ListBox ListBox;
typedef Kelto_GUIMenu_Widget_ListBoxEntry Entry;

// The texts differ: both present with other characters, or exactly one present.
bool TextsDiffer(const Kelto_UnicodeChar* wszA, const Kelto_UnicodeChar* wszB)
{
    // With at least one null, comparing the pointers gives the answer: two nulls are equal, while
    // null against an empty string counts as different.
    if (!wszA || !wszB)
        return wszA != wszB;
    // Stops at the first mismatch or at the end of the first text. For "ab" against "abc" it stops
    // with the terminator facing 'c', so the texts differ.
    for (; *wszA && *wszA == *wszB; ++wszA, ++wszB)
    {
    }
    return *wszA != *wszB;
}

// Exact float comparison without a tolerance: it detects changes, so even the smallest difference
// has to count as one.
bool SameVector(const Kelto_Vector_2& a, const Kelto_Vector_2& b)
{
    return a.x == b.x && a.y == b.y;
}

// The leading '0' or '1' of a yes/no command's output; false (reported) for anything else.
bool ReadYesNo(const Kelto_UnicodeChar* wszOutput, bool& rbValue)
{
    // Looks at the first character alone, so "10" reads as true. On any other output rbValue is
    // left as it was, and the callers then keep their earlier result.
    if (wszOutput && wszOutput[0] == '1')
        rbValue = true;
    else if (wszOutput && wszOutput[0] == '0')
        rbValue = false;
    else
    {
        KELTO_ASSERT(false, "unhandled data from visibility command");
        return false;
    }
    return true;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The parse string

Kelto_GUIMenu_ParseString::~Kelto_GUIMenu_ParseString()
{
    KELTO_ASSERT(!m_pwszParseString || !m_pwszParseString[0], "Not all data has been parsed!");
}

bool Kelto_GUIMenu_ParseString::ParseInt(s32& riValue)
{
    // End of text is an ordinary stop and is not reported, unlike a token that fails to convert.
    if (!m_pwszParseString || !m_pwszParseString[0])
        return false;
    int iValue = 0;
    // A failed conversion leaves the cursor on the bad token, so the destructor will report the
    // unread remainder as well.
    if (!Kelto_StringUtil::GetIntValue(m_pwszParseString, &iValue, false))
    {
        KELTO_ASSERT(false, "Parse error!");
        return false;
    }
    riValue = iValue;
    // Moves past the number just read, then past the whole run of spaces behind it. From "12 0 3"
    // the first call returns 12 and leaves "0 3". Trailing spaces are consumed too, so "1 2 3 "
    // ends on the terminator and the destructor stays quiet.
    while (*m_pwszParseString && *m_pwszParseString != ' ')
        ++m_pwszParseString;
    while (*m_pwszParseString == ' ')
        ++m_pwszParseString;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Output callbacks

void Kelto_GUIMenu_Widget_ListBox::OnTextPopulationOutput(const Kelto_UnicodeChar* wszOutput)
{
    // Output that arrives with no population running is reported and dropped, since there is no
    // entry to take it.
    KELTO_ASSERT(s_pxPopulationEntry != nullptr, "Not currently populating a listbox.");
    if (s_pxPopulationEntry)
        s_pxPopulationEntry->SetElementText(wszOutput);
}

void Kelto_GUIMenu_Widget_ListBox::OnAnimationPopulationOutput(const Kelto_UnicodeChar* wszOutput)
{
    KELTO_ASSERT(s_pxPopulationEntry != nullptr, "Not currently populating a listbox.");
    if (s_pxPopulationEntry)
        s_pxPopulationEntry->SetElementAnimation(wszOutput);
}

void Kelto_GUIMenu_Widget_ListBox::OnImagePopulationOutput(const Kelto_UnicodeChar*)
{
    // Image commands deliver their data by calling SetPopulationImage while they run, so any line
    // printed by one is reported and not used.
    KELTO_ASSERT(false, "image element population function must be updated");
}

void Kelto_GUIMenu_Widget_ListBox::OnVisibilityOutput(const Kelto_UnicodeChar* wszOutput)
{
    bool bValue = false;
    // On unreadable output the false set by Populate stands, which hides the element.
    if (ReadYesNo(wszOutput, bValue))
        s_bVisibilityResult = bValue;
}

void Kelto_GUIMenu_Widget_ListBox::OnRefreshOutput(const Kelto_UnicodeChar* wszOutput)
{
    bool bValue = false;
    // Unreadable output keeps the previous decision. The flag is static, so that decision is
    // shared by the list boxes.
    if (ReadYesNo(wszOutput, bValue))
        s_bRepopulate = bValue;
}

void Kelto_GUIMenu_Widget_ListBox::OnEntryTemplateOutput(const Kelto_UnicodeChar* wszOutput)
{
    // An empty answer selects template 0.
    if (!wszOutput || !wszOutput[0])
    {
        s_uEntryTemplateResult = 0;
        return;
    }
    KELTO_ASSERT(wszOutput[1] == 0, "Expected single digit result from entry template callback");
    // One digit reaches templates 0 to 9: '3' gives 3. A character below '0' wraps to a huge
    // unsigned number, which the range check in GetEntryTemplateIndex turns into 0.
    s_uEntryTemplateResult = (u32)(wszOutput[0] - '0');
}

void Kelto_GUIMenu_Widget_ListBox::SetPopulationImage(const Kelto_GUIMenu_ImagePopulationData& rxData)
{
    KELTO_ASSERT(s_pxPopulationEntry != nullptr, "Not currently populating a listbox.");
    if (s_pxPopulationEntry)
        s_pxPopulationEntry->SetElementImage(rxData);
}

// ---------------------------------------------------------------------------------------------
// Registries

void Kelto_GUIMenu_Widget_ListBox::AddPopulationFunction(u32 uItem)
{
    // Looked up first so that a duplicate ID leaves the registered command, and whatever was
    // loaded into it, untouched.
    const bool bPresent = m_xPopulationFunctionTree.Find(uItem, false) != nullptr;
    KELTO_ASSERTF(!bPresent, "Population for item '%x' already exists.", uItem);
    if (!bPresent)
        m_xPopulationFunctionTree.Add(uItem);
}

void Kelto_GUIMenu_Widget_ListBox::AddVisibilityFunction(u32 uItem)
{
    const bool bPresent = m_xVisibilityFunctionTree.Find(uItem, false) != nullptr;
    KELTO_ASSERTF(!bPresent, "Visibility for item '%x' already exists.", uItem);
    if (!bPresent)
        m_xVisibilityFunctionTree.Add(uItem);
}

void Kelto_GUIMenu_Widget_ListBox::RemovePopulationFunction(u32 uItem)
{
    m_xPopulationFunctionTree.Remove(uItem);
}

void Kelto_GUIMenu_Widget_ListBox::RemoveVisibilityFunction(u32 uItem)
{
    m_xVisibilityFunctionTree.Remove(uItem);
}

void Kelto_GUIMenu_Widget_ListBox::RenamePopulationFunction(u32 uOldItem, u32 uNewItem)
{
    // Populate finds commands by the template child's current ID, so the key has to follow
    // whenever that ID changes.
    m_xPopulationFunctionTree.ReplaceKey(uOldItem, uNewItem);
}

void Kelto_GUIMenu_Widget_ListBox::RenameVisibilityFunction(u32 uOldItem, u32 uNewItem)
{
    m_xVisibilityFunctionTree.ReplaceKey(uOldItem, uNewItem);
}

Kelto_GUIMenu_ConsoleCmd* Kelto_GUIMenu_Widget_ListBox::GetPopulationFunction(u32 uItem)
{
    return m_xPopulationFunctionTree.Find(uItem, false);
}

Kelto_GUIMenu_ConsoleCmd* Kelto_GUIMenu_Widget_ListBox::GetVisibilityFunction(u32 uItem)
{
    return m_xVisibilityFunctionTree.Find(uItem, false);
}

// Templates keep no commands themselves; they ask their owner, whose registry is shared by its
// templates. Without an owner the result is null.
Kelto_GUIMenu_ConsoleCmd* Kelto_GUIMenu_Widget_ListBoxEntry::GetPopulationFunction(u32 uChildID)
{
    KELTO_ASSERT(IsEntryTemplate(), "Not an entry template: Shouldn't be calling this function!");
    return m_pxOwner ? m_pxOwner->GetPopulationFunction(uChildID) : nullptr;
}

Kelto_GUIMenu_ConsoleCmd* Kelto_GUIMenu_Widget_ListBoxEntry::GetVisibilityFunction(u32 uChildID)
{
    KELTO_ASSERT(IsEntryTemplate(), "Not an entry template: Shouldn't be calling this function!");
    return m_pxOwner ? m_pxOwner->GetVisibilityFunction(uChildID) : nullptr;
}

bool Kelto_GUIMenu_Widget_ListBox::ReadFunctionRecords(Kelto_Chunk_Stream& rxStream)
{
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUI Menu ListBox functions");
    u32 uCount = 0;
    // Two records of an ID and a command block (version and two strings) per function.
    if (!xReader.ReadU32(uCount) || !xReader.CheckCount(uCount, 2 * (4 + 12), "population and visibility records"))
        return false;
    // The stream holds the population records of every function first, then the visibility
    // records. A count of 3 means three of one kind followed by three of the other, so the passes
    // cannot be merged into one loop.
    for (u32 uPass = 0; uPass < 2; ++uPass)
        for (u32 u = 0; u < uCount; ++u)
        {
            u32 uItem = 0;
            if (!xReader.ReadU32(uItem))
                return false;
            // Only commands already registered can be found here, so the templates have to be in
            // place before these records are read.
            Kelto_GUIMenu_ConsoleCmd* pxCommand =
                uPass == 0 ? GetPopulationFunction(uItem) : GetVisibilityFunction(uItem);
            if (uPass == 0)
                KELTO_ASSERTF(pxCommand, "Failed to find population function for item with ID 0x%x\n"
                                         "Population function data for this item will be lost!", uItem);
            else
                KELTO_ASSERTF(pxCommand, "Failed to find visibility function for item with ID 0x%x\n"
                                         "Visibility function data for this item will be lost!", uItem);
            // A record for no template child is read and dropped, so the rest stays in step.
            Kelto_GUIMenu_ConsoleCmd xScratch;
            // A failed read abandons the rest, but commands filled by earlier records keep their
            // new contents.
            if (!(pxCommand ? pxCommand : &xScratch)->ReadFromChunkStream(rxStream))
                return false;
        }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Template selection

u32 Kelto_GUIMenu_Widget_ListBox::GetEntryTemplateIndex(u32 uEntry)
{
    // Large enough for any u32: 4294967295 takes ten digits and a terminator.
    char acIndex[12];
    std::snprintf(acIndex, sizeof(acIndex), "%u", uEntry);
    if (uEntry == m_uSelectedIndex)
    {
        // The selected entry asks its own command first and falls back to the general one only
        // when that fails. If both fail, the result is reset so that the answer for an earlier
        // entry is not reused.
        if (!m_xSelectedEntryTemplateCommand.Execute(acIndex, &OnEntryTemplateOutput) &&
            !m_xEntryTemplateCommand.Execute(acIndex, &OnEntryTemplateOutput))
            s_uEntryTemplateResult = 0;
    }
    else if (!m_xEntryTemplateCommand.Execute(acIndex, &OnEntryTemplateOutput))
        s_uEntryTemplateResult = 0;
    // With three templates, an answer of 2 is used and an answer of 5 becomes 0.
    return s_uEntryTemplateResult < GetEntryTemplateCount() ? s_uEntryTemplateResult : 0;
}

// ---------------------------------------------------------------------------------------------
// Entry population

bool Kelto_GUIMenu_Widget_ListBoxEntry::Populate(u32 uIndex, Kelto_GUIMenu_Widget_ListBoxEntry* pxTemplate)
{
    // The statics hold one population: a command that populates another list box meanwhile
    // would have the outer one write into the wrong entry.
    if (ListBox::s_pxPopulationEntry)
    {
        KELTO_ASSERT(false, "Populate - a list box population was started while another one runs; refused");
        return false;
    }
    // Must stay ahead of the statics being set, because leaving here does not clear them.
    if (!pxTemplate)
        return false;
    char acIndex[12];
    std::snprintf(acIndex, sizeof(acIndex), "%u", uIndex);
    // From here to the clearing at the end there is no return. One added in between would have to
    // clear the statics too, or every later population would be refused.
    ListBox::s_pxPopulationEntry = this;
    ListBox::s_pxPopulationTemplate = pxTemplate;
    // Becomes true as soon as one command succeeds and tells the caller whether the row exists.
    // Elements without commands do not set it.
    bool bResult = false;
    ListBox* pxListBox = dynamic_cast<ListBox*>(m_pxOwner);
    // An owner that is not a list box, or no owner, is treated as the ordinary view with several
    // entries.
    const bool bSingleView = pxListBox && pxListBox->IsSingleEntryView();

    for (u32 u = 0; u < pxTemplate->GetContainerPartCount(); ++u)
    {
        // Has to be set before any command runs or GetElement is called, as both rely on it to
        // find the right child. A null child is skipped but still uses up its index.
        ListBox::s_uPopulationElement = u;
        Kelto_GUIMenu_Root* pxChild = pxTemplate->GetContainerPart(u);
        if (!pxChild)
            continue;
        Kelto_GUIMenu_ConsoleCmd* pxPopulation = pxTemplate->GetPopulationFunction(pxChild->GetID());
        Kelto_GUIMenu_ConsoleCmd* pxVisibility = pxTemplate->GetVisibilityFunction(pxChild->GetID());

        bool bVisible = true;
        if (HasCommand(pxVisibility))
        {
            ListBox::s_bVisibilityResult = false;
            // The |= always runs the command; a short-circuiting || would skip it once an earlier
            // one had succeeded. A command that prints nothing leaves the result false, so the
            // element is hidden.
            bResult |= pxVisibility->Execute(acIndex, &ListBox::OnVisibilityOutput);
            if (!ListBox::s_bVisibilityResult)
                bVisible = false;
        }
        // GetElement is called in both views because it also creates a missing copy. Only the
        // hiding is put off in single view, where it is decided once after the loop.
        if (Kelto_GUIMenu_Root* pxElement = GetElement(pxChild))
            if (!bSingleView)
            {
                // Refreshed first because the next line reads the flag for failed conditions. The
                // element shows only if both its command and its conditions allow it.
                pxElement->RefreshDisplayConditions();
                pxElement->SetHidden(!bVisible || pxElement->IsFlagSet(FLAG_DISPLAY_CONDITIONS_FAILED), false);
            }

        switch (pxChild->GetType())
        {
        case KELTO_GUIMENU_TYPEID_ELEMENT_TEXT:
        {
            Kelto_GUIMenu_Element_Text* pxText = static_cast<Kelto_GUIMenu_Element_Text*>(pxChild);
            if (HasCommand(pxPopulation))
            {
                bResult |= pxPopulation->Execute(acIndex, &ListBox::OnTextPopulationOutput);
                // The template's localised text is the fallback for a row no command has confirmed
                // so far. Using it makes the row count as existing.
                const Kelto_UnicodeChar* wszLocalised = pxText->GetTextID() ? pxText->GetLocalisedText() : nullptr;
                if (!bResult && wszLocalised)
                {
                    ListBox::OnTextPopulationOutput(wszLocalised);
                    bResult = true;
                }
            }
            else
                SetElementText(pxText->GetOwnText() ? pxText->GetOwnText() : pxText->GetLocalisedText());
            if (pxListBox && pxListBox->HasFirstEntryTextEffect())
            {
                Kelto_GUIMenu_Root* pxOwn = GetContainerPart(u);
                // Set for every entry, not just the first, so that the effect is also switched off
                // on the others.
                if (pxOwn && pxOwn->GetType() == KELTO_GUIMENU_TYPEID_ELEMENT_TEXT)
                    static_cast<Kelto_GUIMenu_Element_Text*>(pxOwn)->EnableSpecialEffects(uIndex == 0);
            }
            break;
        }
        case KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE:
            if (HasCommand(pxPopulation))
                bResult |= pxPopulation->Execute(acIndex, &ListBox::OnImagePopulationOutput);
            else
            {
                const Kelto_GUIMenu_Element_Image* pxImage = static_cast<const Kelto_GUIMenu_Element_Image*>(pxChild);
                const Kelto_Vector_2 xUV0 = pxImage->GetUV(0), xUV1 = pxImage->GetUV(1);
                // Passes on texture and UVs only, so the rectangle and colour of the entry's
                // element stay as they are.
                SetElementImage(Kelto_GUIMenu_ImagePopulationData(pxImage->GetTexture(), xUV0.x, xUV0.y, xUV1.x, xUV1.y));
            }
            break;
        case KELTO_GUIMENU_TYPEID_ELEMENT_ANIMATION:
            if (HasCommand(pxPopulation))
                bResult |= pxPopulation->Execute(acIndex, &ListBox::OnAnimationPopulationOutput);
            else
            {
                const Kelto_GUIMenu_Element_Animation* pxAnimation =
                    static_cast<const Kelto_GUIMenu_Element_Animation*>(pxChild);
                char acText[64];
                // Static animations take the same route as command output: skin 2, animation 5 and
                // flags 1 become "2 5 1", which SetElementAnimation parses again. Three signed
                // numbers and two spaces need at most 35 characters, so the buffer cannot truncate
                // them.
                std::snprintf(acText, sizeof(acText), "%d %d %d", (s32)pxAnimation->GetSkinNumber(),
                              (s32)pxAnimation->GetAnimationID(), (s32)pxAnimation->GetAnimationFlags());
                Kelto_UnicodeChar awcText[64];
                u32 c = 0;
                // Widens the characters one by one, keeping the last slot free for the terminator.
                for (; acText[c] && c + 1 < KELTO_ARRAY_SIZE(awcText); ++c)
                    awcText[c] = (Kelto_UnicodeChar)(unsigned char)acText[c];
                awcText[c] = 0;
                SetElementAnimation(awcText);
            }
            break;
        default:
            KELTO_ASSERTF(false, "Unhandled element type in listbox '%s' entry template. Type '%d' is not yet handled.",
                          pxListBox ? pxListBox->GetName().GetString() : "", (s32)pxChild->GetType());
            break;
        }
    }

    if (bSingleView)
    {
        bool bForced = false;
        for (u32 u = 0; u < pxTemplate->GetContainerPartCount() && u < GetContainerPartCount(); ++u)
        {
            Kelto_GUIMenu_Root* pxElement = GetContainerPart(u);
            if (!pxElement)
                continue;
            // In single view the elements show or hide together, according to whether the row
            // exists.
            pxElement->SetHidden(!bResult, false);
            // An element can still lack the hidden flag right after being told to hide, while its
            // hide animation runs. The row is then reported as existing so that the animation can
            // be seen.
            if (!bResult && !pxElement->IsFlagSet(FLAG_HIDDEN))
            {
                Kelto_GUIMenu_System::Log("Populate: Force display during hide animation: (%s) (%f)",
                                          pxElement->GetName().GetString() ? pxElement->GetName().GetString() : "",
                                          (double)pxElement->GetDisplayTransitionTime());
                bForced = true;
            }
        }
        if (bForced)
            bResult = true;
    }

    ListBox::s_pxPopulationEntry = nullptr;
    ListBox::s_pxPopulationTemplate = nullptr;
    ListBox::s_uPopulationElement = 0;
    return bResult;
}

Kelto_GUIMenu_Root* Kelto_GUIMenu_Widget_ListBoxEntry::GetElement(Kelto_GUIMenu_Root* pxTemplateElement)
{
    // The index comes from the population static, not from the argument, so callers must pass the
    // template child at that same index.
    if (!pxTemplateElement)
        return nullptr;
    const u32 uIndex = ListBox::s_uPopulationElement;
    Kelto_GUIMenu_Root* pxCurrent = GetContainerPart(uIndex);
    if (pxCurrent && pxCurrent->GetType() == pxTemplateElement->GetType())
        return pxCurrent;
    // A copy of another type, left from a different template, is detached before it is deleted so
    // that the container keeps no pointer to it.
    if (pxCurrent)
    {
        RemoveFromContainer(pxCurrent);
        delete pxCurrent;
    }
    Kelto_GUIMenu_Root* pxNew =
        Kelto_GUIMenu_System::CreateObject(pxTemplateElement->GetType(), Kelto_Rect(0, 0, 0, 0), false);
    if (!pxNew)
        return nullptr;
    // The new element starts as a copy of the template child; the SetElement methods then change
    // only what the population supplies.
    pxNew->Copy(pxTemplateElement);
    if (!AddToThisContainer(pxNew))
    {
        KELTO_ASSERT(false, "Failed to add new element to entry!");
        return pxNew;
    }
    // Keep the element at the template child's index.
    MoveChildToIndex(pxNew, uIndex);
    return pxNew;
}

void Kelto_GUIMenu_Widget_ListBoxEntry::SetElementText(const Kelto_UnicodeChar* wszText)
{
    // The index is checked against the entry's own children, so a missing element or one of
    // another type counts as changed and is created below.
    const Kelto_GUIMenu_Root* pxCurrent = GetContainerPart(ListBox::s_uPopulationElement);
    m_bChanged = !pxCurrent || pxCurrent->GetType() != KELTO_GUIMENU_TYPEID_ELEMENT_TEXT ||
                 TextsDiffer(static_cast<const Kelto_GUIMenu_Element_Text*>(pxCurrent)->GetText(), wszText);
    if (!m_bChanged || !ListBox::s_pxPopulationTemplate)
        return;
    // Fetched again through GetElement because the current child may be missing or of the wrong
    // type and need replacing.
    Kelto_GUIMenu_Root* pxElement =
        GetElement(ListBox::s_pxPopulationTemplate->GetContainerPart(ListBox::s_uPopulationElement));
    if (pxElement && pxElement->GetType() == KELTO_GUIMENU_TYPEID_ELEMENT_TEXT)
        static_cast<Kelto_GUIMenu_Element_Text*>(pxElement)->SetText(wszText);
}

void Kelto_GUIMenu_Widget_ListBoxEntry::SetElementAnimation(const Kelto_UnicodeChar* wszText)
{
    s32 aiValues[3] = {0, 0, 0};
    {
        // Values not supplied stay 0: "7" gives skin 7, animation 0 and flags 0. The inner scope
        // ends the parser here, so leftover text is reported before the element is touched.
        Kelto_GUIMenu_ParseString xParse(wszText);
        for (s32& ri : aiValues)
            if (!xParse.ParseInt(ri))
                break;
    }
    const Kelto_GUIMenu_Root* pxCurrent = GetContainerPart(ListBox::s_uPopulationElement);
    const Kelto_GUIMenu_Element_Animation* pxAnimation =
        pxCurrent && pxCurrent->GetType() == KELTO_GUIMENU_TYPEID_ELEMENT_ANIMATION
            ? static_cast<const Kelto_GUIMenu_Element_Animation*>(pxCurrent)
            : nullptr;
    // The casts undo the signed printing in Populate: 0xFFFFFFFF is printed as -1, which converts
    // back to 0xFFFFFFFF.
    m_bChanged = !pxAnimation || pxAnimation->GetSkinNumber() != (u32)aiValues[0] ||
                 pxAnimation->GetAnimationID() != (u32)aiValues[1] || pxAnimation->GetAnimationFlags() != (u32)aiValues[2];
    if (!m_bChanged || !ListBox::s_pxPopulationTemplate)
        return;
    Kelto_GUIMenu_Root* pxElement =
        GetElement(ListBox::s_pxPopulationTemplate->GetContainerPart(ListBox::s_uPopulationElement));
    if (pxElement && pxElement->GetType() == KELTO_GUIMENU_TYPEID_ELEMENT_ANIMATION)
    {
        Kelto_GUIMenu_Element_Animation* pxTarget = static_cast<Kelto_GUIMenu_Element_Animation*>(pxElement);
        pxTarget->SetSkinNumber((u32)aiValues[0]);
        pxTarget->SetAnimation((u32)aiValues[1], (u32)aiValues[2]);
    }
}

void Kelto_GUIMenu_Widget_ListBoxEntry::SetElementImage(const Kelto_GUIMenu_ImagePopulationData& rxData)
{
    const Kelto_GUIMenu_Root* pxCurrent = GetContainerPart(ListBox::s_uPopulationElement);
    const Kelto_GUIMenu_Element_Image* pxImage = pxCurrent && pxCurrent->GetType() == KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE
                                                     ? static_cast<const Kelto_GUIMenu_Element_Image*>(pxCurrent)
                                                     : nullptr;
    // A missing image makes this true at once, and the later tests run only while it is false, so
    // they never dereference a null pxImage.
    bool bDiffers = !pxImage || pxImage->GetTexture() != rxData.iTexture;
    if (!bDiffers && rxData.bSetUVs)
        bDiffers = !SameVector(pxImage->GetUV(0), rxData.vUV0) || !SameVector(pxImage->GetUV(1), rxData.vUV1);
    if (!bDiffers && rxData.bSetRect)
    {
        const Kelto_Rect& r = pxImage->GetRect();
        // The data holds a corner and a size while the element holds two corners: position (10,
        // 20) with size (30, 40) is compared as (10, 20) to (40, 60).
        bDiffers = r.x0 != rxData.vPosition.x || r.y0 != rxData.vPosition.y ||
                   r.x1 != rxData.vPosition.x + rxData.vSize.x || r.y1 != rxData.vPosition.y + rxData.vSize.y;
    }
    if (!bDiffers && rxData.bSetColour)
    {
        const Kelto_RGBA& c = pxImage->GetColour();
        bDiffers = c.r != rxData.xColour.r || c.g != rxData.xColour.g || c.b != rxData.xColour.b ||
                   c.a != rxData.xColour.a;
    }
    m_bChanged = bDiffers;
    if (!m_bChanged || !ListBox::s_pxPopulationTemplate)
        return;
    Kelto_GUIMenu_Root* pxElement =
        GetElement(ListBox::s_pxPopulationTemplate->GetContainerPart(ListBox::s_uPopulationElement));
    if (!pxElement || pxElement->GetType() != KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE)
        return;
    Kelto_GUIMenu_Element_Image* pxTarget = static_cast<Kelto_GUIMenu_Element_Image*>(pxElement);
    if (rxData.iTexture != Kelto_GUIMenu_ImagePopulationData::KEEP_TEXTURE)
        pxTarget->SetTexture(rxData.iTexture);
    // Each part is written only if its flag is set, matching the comparisons above; parts not
    // supplied keep the element's present values.
    if (rxData.bSetUVs)
    {
        pxTarget->SetUV(0, rxData.vUV0);
        pxTarget->SetUV(1, rxData.vUV1);
    }
    if (rxData.bSetRect)
        pxTarget->SetBaseBounds(Kelto_Rect(rxData.vPosition.x, rxData.vPosition.y, rxData.vPosition.x + rxData.vSize.x,
                                           rxData.vPosition.y + rxData.vSize.y));
    if (rxData.bSetColour)
        pxTarget->SetColour(&rxData.xColour);
}
