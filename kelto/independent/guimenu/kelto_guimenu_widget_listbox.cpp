/*
 * Runs a scrolling list whose rows are built from entry templates. Update allocates and populates
 * the rows, advances the scroll, turns the scroll position into an offset and lays the rows out
 * again when something has changed; Render then draws those that overlap the list's extent.
 * HandleInput works ahead of that: it changes the selected index, the scroll target and a signed
 * scroll step, and the next Update turns these into movement. Two counts describe the row array:
 * m_uAllocatedEntries is its size, while m_uEntryCount says how many rows from the front hold
 * data, and layout, drawing and hit tests go by the latter.
 */
#include "kelto/independent/guimenu/kelto_guimenu_widget_listbox.h"

#include <cmath>
#include <cstdio>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_audio.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/guimenu/kelto_guimenu_path.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"

namespace
{
typedef Kelto_GUIMenu_Widget_ListBox ListBox;
typedef Kelto_GUIMenu_Widget_ListBoxEntry Entry;

// The list box's notify parameter: its type ID.
const u32 LISTBOX_NOTIFY_PARAMETER = KELTO_GUIMENU_TYPEID_WIDGET_LISTBOX;
// The external message callback's target.
const u32 EXTERNAL_TARGET = 0xFFFFFFFFu;
// The input bits the list box reads beyond the widget base's.
const u32 INPUT_UP_HELD = 0x8000;
const u32 INPUT_DOWN_HELD = 0x10000;
const u32 INPUT_LEFT_HELD = 0x20000;
const u32 INPUT_RIGHT_HELD = 0x40000;
const u32 INPUT_CURSOR_HELD = 0x80000000u;
// Own state bits of the arrows and the scroll bar, which their modifiers react to: at its end
// (an arrow), and flashing (an arrow) or dragged (the scroll bar).
const u32 OWN_STATE_AT_END = 1;
const u32 OWN_STATE_FLASH = 4;
// The action mask of the commands a click on the selected entry runs.
const u32 ACTIVATE_ACTION_MASK = 16;

// Halves go upwards on both sides of zero: 2.5 gives 3 and -2.5 gives -2, where std::round would
// give -3.
f32 ListBoxRound(f32 f)
{
    return std::floor(f + 0.5f);
}

// Both bounds are inclusive. A NaN fails both comparisons and comes back unchanged.
f32 ListBoxClamp(f32 f, f32 fLow, f32 fHigh)
{
    return f < fLow ? fLow : (f > fHigh ? fHigh : f);
}

// An arrow or scroll bar that is an element has its own state bits; another object has none.
Kelto_GUIMenu_Element_Base* ListBoxAsElement(Kelto_GUIMenu_Root* pxObject)
{
    // The type test is what makes the static_cast valid. Null or an object of another kind gives
    // null, so callers can test the result directly in an if.
    return pxObject && Kelto_GUIMenu_IsElementType(pxObject->GetType()) ? static_cast<Kelto_GUIMenu_Element_Base*>(pxObject)
                                                                         : nullptr;
}

// Matches the path type exactly. A scroll bar that fails the match gets no path position in
// UpdateArrows, and in HandleInput a drag on it ends in the same call that started it.
Kelto_GUIMenu_Element_Path* AsPath(Kelto_GUIMenu_Root* pxObject)
{
    return pxObject && pxObject->GetType() == KELTO_GUIMENU_TYPEID_ELEMENT_PATH
               ? static_cast<Kelto_GUIMenu_Element_Path*>(pxObject)
               : nullptr;
}
} // namespace

// A new list starts with one template, so GetDefaultEntryTemplate has an answer before anything is
// read. ReadTemplates deletes it and builds the stored templates in its place.
Kelto_GUIMenu_Widget_ListBox::Kelto_GUIMenu_Widget_ListBox()
{
    SetType(KELTO_GUIMENU_TYPEID_WIDGET_LISTBOX);
    m_apxEntryTemplates.reserve(1);
    AddEntryTemplate();
}

// Rows and templates live in the list's own arrays, outside the container parts, so they are
// released here.
Kelto_GUIMenu_Widget_ListBox::~Kelto_GUIMenu_Widget_ListBox()
{
    FreeEntries();
    DeleteTemplates();
}

Kelto_GUIMenu_Root* Kelto_GUIMenu_Widget_ListBox::Create()
{
    return KELTO_NEW Kelto_GUIMenu_Widget_ListBox;
}

// ---------------------------------------------------------------------------------------------
// Templates and entries

void Kelto_GUIMenu_Widget_ListBox::Adopt(Kelto_GUIMenu_Root* pxObject)
{
    // Rows and templates get their parent link here while staying out of the container parts;
    // GetChild counts them in ranges of their own.
    if (pxObject)
        pxObject->SetParentOnly(this);
}

// An entry that already names this list as its owner just gets its parent set. Everything else,
// including an entry owned by another list, goes to the base container, so SetOwner has to come
// before an entry is added here.
bool Kelto_GUIMenu_Widget_ListBox::AddToThisContainer(Kelto_GUIMenu_Root* pxObject)
{
    const Entry* pxEntry = pxObject && pxObject->GetType() == KELTO_GUIMENU_TYPEID_WIDGET_LISTBOXENTRY
                               ? dynamic_cast<const Entry*>(pxObject)
                               : nullptr;
    if (pxEntry && pxEntry->GetOwner() == this)
    {
        Adopt(pxObject);
        return true;
    }
    return Kelto_GUIMenu_Widget_Base::AddToThisContainer(pxObject);
}

// The arrows and the scroll bar are borrowed pointers. When one of these objects leaves the
// container its pointer is dropped first, so Render, UpdateArrows and HandleInput stop using it.
// The tests are separate because one object may fill more than one role.
bool Kelto_GUIMenu_Widget_ListBox::RemoveFromContainer(Kelto_GUIMenu_Root* pxObject)
{
    if (pxObject && pxObject == m_pxUpArrow)
        m_pxUpArrow = nullptr;
    if (pxObject && pxObject == m_pxDownArrow)
        m_pxDownArrow = nullptr;
    if (pxObject && pxObject == m_pxScrollBar)
        m_pxScrollBar = nullptr;
    return Kelto_GUIMenu_Widget_Base::RemoveFromContainer(pxObject);
}

// The new template goes to the end of the array, so its index is its order of creation and the
// first one made is the default. The list owns it until DeleteTemplates.
Kelto_GUIMenu_Widget_ListBoxEntry* Kelto_GUIMenu_Widget_ListBox::AddEntryTemplate()
{
    Entry* pxTemplate = KELTO_NEW Entry;
    m_apxEntryTemplates.push_back(pxTemplate);
    pxTemplate->SetOwner(this);
    Adopt(pxTemplate);
    return pxTemplate;
}

void Kelto_GUIMenu_Widget_ListBox::DeleteTemplates()
{
    // The templates' children leave the registries as they go.
    for (Entry* pxTemplate : m_apxEntryTemplates)
    {
        // The owner is cleared first so that the template no longer names this list while it is
        // being destroyed.
        pxTemplate->SetOwner(nullptr);
        delete pxTemplate;
    }
    m_apxEntryTemplates.clear();
    // Both function trees are emptied with the templates, so a call to this method also drops what
    // they hold. ReadFromChunkStream therefore runs ReadTemplates before ReadFunctionRecords.
    m_xPopulationFunctionTree.RemoveAll();
    m_xVisibilityFunctionTree.RemoveAll();
}

bool Kelto_GUIMenu_Widget_ListBox::IsEntryTemplate(const Kelto_GUIMenu_Widget_ListBoxEntry* pxEntry) const
{
    for (const Entry* pxTemplate : m_apxEntryTemplates)
        if (pxTemplate == pxEntry)
            return true;
    return false;
}

Kelto_GUIMenu_Widget_ListBoxEntry* Kelto_GUIMenu_Widget_ListBox::GetEntryTemplate(u32 uIndex) const
{
    // A bad index asserts and then gives null; AllocateEntryList relies on that null to skip
    // setting up the row.
    KELTO_ASSERT(uIndex < m_apxEntryTemplates.size(), "Index out of range");
    return uIndex < m_apxEntryTemplates.size() ? m_apxEntryTemplates[uIndex] : nullptr;
}

Kelto_GUIMenu_Widget_ListBoxEntry* Kelto_GUIMenu_Widget_ListBox::GetDefaultEntryTemplate() const
{
    return m_apxEntryTemplates.empty() ? nullptr : m_apxEntryTemplates[0];
}

// Uses the indices cached by AllocateEntryList rather than asking GetEntryTemplateIndex again, so
// layout measures the templates the rows were really built from. With a cache of {0, 2, 0}, entry
// 1 uses template 2, while entry 7 lies past the cache and falls back on the default. The result
// is null when there are no templates at all.
Kelto_GUIMenu_Widget_ListBoxEntry* Kelto_GUIMenu_Widget_ListBox::GetTemplateForEntry(u32 uEntry) const
{
    if (uEntry < m_aucEntryTemplateIndices.size() && m_aucEntryTemplateIndices[uEntry] < m_apxEntryTemplates.size())
        return m_apxEntryTemplates[m_aucEntryTemplateIndices[uEntry]];
    return GetDefaultEntryTemplate();
}

// The bound is the allocated size, not m_uEntryCount, so the row returned may hold no data yet.
Kelto_GUIMenu_Widget_ListBoxEntry* Kelto_GUIMenu_Widget_ListBox::GetEntry(u32 uIndex) const
{
    return uIndex < m_uAllocatedEntries ? &m_pxEntries[uIndex] : nullptr;
}

void Kelto_GUIMenu_Widget_ListBox::FreeEntries()
{
    // The count goes to zero before the rows are destroyed, so code reached from their destructors
    // through GetChild or GetChildCount no longer sees them.
    m_uEntryCount = 0;
    delete[] m_pxEntries;
    m_pxEntries = nullptr;
    m_uAllocatedEntries = 0;
}

// Builds the new rows completely, then frees the old ones and swaps the lists. The template index
// of each row is cached on the way, which NeedsReallocation later compares with a fresh answer. A
// count above MAX_ENTRIES gives no list: the old rows still go and nothing replaces them. New rows
// count as populated only after Repopulate, because FreeEntries leaves m_uEntryCount at zero.
void Kelto_GUIMenu_Widget_ListBox::AllocateEntryList(u32 uCount)
{
    m_aucEntryTemplateIndices.clear();
    Entry* pxList = uCount <= MAX_ENTRIES ? KELTO_NEW Entry[uCount] : nullptr;
    KELTO_ASSERT(pxList != nullptr, "Kelto_GUIMenu_Widget_ListBox::AllocateEntryList - Failed to allocate entry widgets");
    m_aucEntryTemplateIndices.reserve(uCount);
    for (u32 i = 0; pxList && i < uCount; ++i)
    {
        const u32 uTemplate = GetEntryTemplateIndex(i);
        KELTO_ASSERT(uTemplate < MAX_TEMPLATES, "Expected value to fit in a char, but it doesn't");
        m_aucEntryTemplateIndices.push_back((u8)uTemplate);
        Entry* pxTemplate = GetEntryTemplate(uTemplate);
        KELTO_ASSERT(pxTemplate, "Expected template");
        Entry& rxEntry = pxList[i];
        // A row without a template stays as constructed, but its index has already been cached, so
        // the cache and the rows keep the same numbering.
        if (!pxTemplate)
            continue;
        Kelto_GUIMenu_System::SetUpNewObject(KELTO_GUIMENU_TYPEID_WIDGET_LISTBOXENTRY, &rxEntry, pxTemplate->GetRect(),
                                             false);
        rxEntry.SetOwner(this);
        Adopt(&rxEntry);
        rxEntry.CopyPart(pxTemplate, COPY_PART_MODIFIERS);
        rxEntry.CopyPart(pxTemplate, COPY_PART_ANIMATORS);
        // The low eight size flags are cleared before the template's are set; setting alone could
        // not switch off a flag that the set-up had left on.
        rxEntry.SetSizeFlag(0xFF, false);
        rxEntry.SetSizeFlag(pxTemplate->GetSizeFlags(), true);
        rxEntry.SetPositionMode(0, pxTemplate->GetPositionMode(0));
        rxEntry.SetPositionMode(1, pxTemplate->GetPositionMode(1));
        rxEntry.CopyPart(pxTemplate, COPY_PART_DISPLAY_CONDITIONS);
    }
    // FreeEntries resets the pointer and both counts, so the new list may be stored only after it.
    FreeEntries();
    m_pxEntries = pxList;
    m_uAllocatedEntries = pxList ? uCount : 0;
}

// A count above MAX_ENTRIES is refused and the old maximum stays. Rows are rebuilt here only if
// some exist already; before that the allocation is left to Update, whose NeedsReallocation test
// sees the null array.
void Kelto_GUIMenu_Widget_ListBox::SetMaxEntries(u32 uCount)
{
    if (uCount > MAX_ENTRIES)
    {
        KELTO_ASSERTF(false, "Kelto_GUIMenu_Widget_ListBox::SetMaxEntries - %u entries refused (at most %u)", uCount,
                      MAX_ENTRIES);
        return;
    }
    if (m_pxEntries && uCount != m_uMaxEntries)
        AllocateEntryList(uCount);
    m_uMaxEntries = uCount;
    m_bLayoutDirty = true;
}

// ---------------------------------------------------------------------------------------------
// Children, bounds and geometry

Kelto_GUIMenu_Root* Kelto_GUIMenu_Widget_ListBox::GetChild(u32 uIndex) const
{
    // The index runs through three ranges end to end: container parts, populated rows, templates.
    // With 4 parts, 3 rows and 1 template, index 5 is row 1 and index 7 is the template. Each
    // subtraction is reached only when the index has passed the range before it, so it cannot
    // wrap. Template indices shift when the row count changes and must not be kept across an
    // Update.
    Kelto_GUIMenu_Root* pxResult = nullptr;
    const u32 uChildren = GetContainerPartCount();
    if (uIndex < uChildren)
        pxResult = GetContainerPart(uIndex);
    else if (uIndex - uChildren < m_uEntryCount)
        pxResult = GetEntry(uIndex - uChildren);
    else if (uIndex - uChildren - m_uEntryCount < m_apxEntryTemplates.size())
        pxResult = m_apxEntryTemplates[uIndex - uChildren - m_uEntryCount];
    KELTO_ASSERT(pxResult, "resize child index out of range");
    return pxResult;
}

u32 Kelto_GUIMenu_Widget_ListBox::GetChildCount() const
{
    return GetContainerPartCount() + m_uEntryCount + (u32)m_apxEntryTemplates.size();
}

// Joins the bounds of the populated rows, including those scrolled out of view, and grows the
// result by the list margin on all four sides. Rows covering (0, 0) to (100, 80) with a margin of
// 5 by 5 give (-5, -5) to (105, 85). Without rows the list's own bounds are the start. The result
// is kept in a member, so the next call overwrites what the returned reference shows.
const Kelto_Rect& Kelto_GUIMenu_Widget_ListBox::GetContentBounds()
{
    Kelto_Rect xBounds = GetBounds();
    if (m_uEntryCount > 0)
    {
        xBounds = Kelto_Rect(0, 0, 0, 0);
        bool bAny = false;
        for (u32 i = 0; i < m_uEntryCount; ++i)
        {
            const Kelto_Rect& r = m_pxEntries[i].GetBounds();
            // The first row seeds the union; otherwise the zero rectangle would pull the origin
            // into the bounds.
            if (!bAny)
                xBounds = r;
            xBounds.x0 = r.x0 < xBounds.x0 ? r.x0 : xBounds.x0;
            xBounds.y0 = r.y0 < xBounds.y0 ? r.y0 : xBounds.y0;
            xBounds.x1 = r.x1 > xBounds.x1 ? r.x1 : xBounds.x1;
            xBounds.y1 = r.y1 > xBounds.y1 ? r.y1 : xBounds.y1;
            bAny = true;
        }
    }
    xBounds.x0 -= m_vListMargin.x;
    xBounds.y0 -= m_vListMargin.y;
    xBounds.x1 += m_vListMargin.x;
    xBounds.y1 += m_vListMargin.y;
    m_xContentBounds = xBounds;
    return m_xContentBounds;
}

// True when the list is too short for two default rows plus the template's near edge. With a row
// extent of 40 and a near edge of 10 the limit is 90: a list of 80 is a single entry view, one of
// 90 is not. Stepping then jumps instead of animating, and Render draws the selected row alone.
bool Kelto_GUIMenu_Widget_ListBox::IsSingleEntryView() const
{
    const Entry* pxDefault = GetDefaultEntryTemplate();
    if (!pxDefault)
        return false;
    return GetExtent() < 2.0f * TemplateExtent(pxDefault) + NearEdgeOf(pxDefault->GetRect());
}

// Gives a row's start along the scroll direction after scrolling. With rows of 40, a spacing of 5
// and an offset of 45, entry 3 starts at 3 * 45 - 45 = 90. The template's own corner is not
// included; PositionEntries adds it. The index may lie past the last row, where the default
// template's extent is used.
f32 Kelto_GUIMenu_Widget_ListBox::GetEntryStart(u32 uEntry) const
{
    f32 fStart = 0.0f;
    for (u32 i = 0; i < uEntry; ++i)
        fStart += TemplateExtent(GetTemplateForEntry(i)) + m_fEntrySpacing;
    return fStart - m_fScrollOffset;
}

// Spacing is counted after the last row too: three rows of 40 with a spacing of 5 give 135.
f32 Kelto_GUIMenu_Widget_ListBox::GetContentLength() const
{
    f32 fLength = 0.0f;
    for (u32 i = 0; i < m_uEntryCount; ++i)
        fLength += TemplateExtent(GetTemplateForEntry(i)) + m_fEntrySpacing;
    return fLength;
}

// In this mode StepPrevious and StepNext leave the selection alone and move the scroll target by a
// twentieth of the content length.
bool Kelto_GUIMenu_Widget_ListBox::IsSingleLongEntry() const
{
    return m_uMaxEntries == 1 && m_uEntryCount == 1 && !(m_uListBoxFlags & FLAG_WRAP) &&
           (m_uListBoxFlags & FLAG_FREE_SCROLL);
}

// The assert does not prevent the store, so code that needs a path must still go through AsPath.
// Null takes the scroll bar away.
void Kelto_GUIMenu_Widget_ListBox::SetScrollBar(Kelto_GUIMenu_Root* pxScrollBar)
{
    KELTO_ASSERT(pxScrollBar == nullptr || pxScrollBar->GetType() == KELTO_GUIMENU_TYPEID_ELEMENT_PATH,
                 "Kelto_GUIMenu_Widget_ListBox::SetScrollBar not a valid scrollbar object");
    m_pxScrollBar = pxScrollBar;
}

// Renames the default template along with the list: "Inventory" gives "Inventory_DefaultEntry".
// The derived name is cut at 127 characters.
void Kelto_GUIMenu_Widget_ListBox::SetName(const char* szName)
{
    Kelto_GUIMenu_Widget_Base::SetName(szName);
    Entry* pxDefault = GetDefaultEntryTemplate();
    KELTO_ASSERT(pxDefault, "Expected entry template");
    if (!pxDefault)
        return;
    char acName[128];
    std::snprintf(acName, sizeof(acName), "%s_DefaultEntry", szName ? szName : "");
    pxDefault->SetName(acName);
}

void Kelto_GUIMenu_Widget_ListBox::SetName(const Kelto_String& xName)
{
    SetName(xName.GetString());
}

Kelto_GUIMenu_Root* Kelto_GUIMenu_Widget_ListBox::FindPartAt(const Kelto_Vector_2& xPosition)
{
    // A point on a row is answered with the list itself, so a row is not returned as the part that
    // was hit. Rows scrolled off the start are passed over: at scroll position 2 the limit is 1.5,
    // so rows 0 and 1 are skipped and row 2 is tested.
    if (IsSelectable())
        for (u32 i = 0; i < m_uEntryCount; ++i)
            if ((f32)i > m_fScrollPosition - 0.5f && m_pxEntries[i].IsInside(xPosition))
                return this;
    return Kelto_GUIMenu_Widget_Base::FindPartAt(xPosition);
}

f32 Kelto_GUIMenu_Widget_ListBox::GetEventDuration(u32 eEvent)
{
    f32 fLongest = Kelto_GUIMenu_Widget_Base::GetEventDuration(eEvent);
    for (u32 i = 0; i < m_uEntryCount; ++i)
    {
        const f32 f = m_pxEntries[i].GetEventDuration(eEvent);
        fLongest = f > fLongest ? f : fLongest;
    }
    return fLongest;
}

void Kelto_GUIMenu_Widget_ListBox::TriggerEvent(u32 eEvent, bool bRecurse)
{
    Kelto_GUIMenu_Widget_Base::TriggerEvent(eEvent, bRecurse);
    if (eEvent < 15 || eEvent > 23)
        return;
    // These events may arrive before the first Update, so the rows are allocated here if need be.
    // They go to the allocated rows rather than the populated ones, since a row may get its data
    // later.
    if (!m_pxEntries)
        AllocateEntryList(m_uMaxEntries);
    for (u32 i = 0; i < m_uAllocatedEntries; ++i)
        m_pxEntries[i].TriggerEvent(eEvent, true);
}

// ---------------------------------------------------------------------------------------------
// Update

bool Kelto_GUIMenu_Widget_ListBox::NeedsReallocation()
{
    // Asks for each populated row's template index afresh and compares it with the cached one. If
    // the cache is {0, 0, 1} and row 1 now wants template 1, the whole list is rebuilt, because a
    // row takes its modifiers, animators and conditions from its template at allocation.
    if (!m_pxEntries)
        return true;
    for (u32 i = 0; i < m_uEntryCount; ++i)
        if (i >= m_aucEntryTemplateIndices.size() || GetEntryTemplateIndex(i) != m_aucEntryTemplateIndices[i])
            return true;
    return false;
}

void Kelto_GUIMenu_Widget_ListBox::Repopulate()
{
    // The number of rows is found by trying: the first row that Populate refuses ends the list.
    // With a maximum of 10 and data for 4, rows 0 to 3 are counted and the refusal at index 4
    // stops the loop.
    ClearEntries();
    m_bEntriesChanged = false;
    for (u32 i = 0; i < m_uMaxEntries && i < m_uAllocatedEntries; ++i)
    {
        Entry* pxTemplate = GetTemplateForEntry(i);
        KELTO_ASSERT(pxTemplate, "Expected entry template");
        if (!m_pxEntries[i].Populate(i, pxTemplate))
            break;
        // One changed row is enough to have Update lay out the whole list again.
        m_bEntriesChanged |= m_pxEntries[i].HasChanged();
        m_pxEntries[i].Update(m_fDeltaTime);
        ++m_uEntryCount;
    }
    // An empty list leaves the index alone, so the selection survives a moment without data.
    if (m_uEntryCount > 0 && m_uSelectedIndex >= m_uEntryCount)
        m_uSelectedIndex = m_uEntryCount - 1;
}

void Kelto_GUIMenu_Widget_ListBox::Update(f32 fDeltaTime)
{
    // Stored before anything else because Repopulate, StepScrollAnimation and the flash timers use
    // it below, and KeyRepeat uses it when HandleInput runs.
    m_fDeltaTime = fDeltaTime;
    Kelto_GUIMenu_Widget_Base::Update(fDeltaTime);
    if (IsFlagSet(FLAG_DISPLAY_CONDITIONS_FAILED))
        return;
    const bool bReallocate = NeedsReallocation();
    // The flag is written afresh before the refresh command runs and read after it, so a value
    // left from an earlier Update cannot cause a refill.
    s_bRepopulate = (m_uListBoxFlags & FLAG_ALWAYS_REPOPULATE) != 0;
    if (bReallocate)
    {
        AllocateEntryList(m_uMaxEntries);
        s_bRepopulate = true;
    }
    if (IsPageClosing())
        return;
    m_xRefreshCommand.Execute(nullptr, &OnRefreshOutput);
    // OnMenuPageInit clears this marker, so each opening of the page fills the rows at least once,
    // even without the repopulate flag.
    if (!m_bPopulatedOnce)
    {
        m_bPopulatedOnce = true;
        s_bRepopulate = true;
    }
    if (s_bRepopulate)
        Repopulate();
    if (GetCurrentState() != KELTO_GUIMENU_WIDGET_STATE_DISABLED)
        StepScrollAnimation();
    // A lone row takes its index from the scroll target, rounded and held below m_uMaxEntries:
    // with a maximum of 1, a target of 2.6 rounds to 3 and is clamped to 0.
    if (m_uEntryCount == 1)
    {
        const f32 fHigh = m_uMaxEntries > 0 ? (f32)(m_uMaxEntries - 1) : 0.0f;
        m_uSelectedIndex = (u32)ListBoxClamp(ListBoxRound(m_fTargetScrollPosition), 0.0f, fHigh);
    }
    if (!m_xSelectionOutputVariable.IsBlank() && m_bWriteSelectionVariable)
        m_xSelectionOutputVariable.SetInt((s32)m_uSelectedIndex);
    // The offset comes after the animation step, which moves the scroll position it is derived
    // from, and before PositionEntries, where GetEntryStart subtracts it.
    UpdateScrollOffset();
    UpdateArrows();
    if (m_fUpArrowFlashTimer > 0.0f)
        m_fUpArrowFlashTimer -= m_fDeltaTime;
    if (m_fDownArrowFlashTimer > 0.0f)
        m_fDownArrowFlashTimer -= m_fDeltaTime;
    // Rows are laid out only when something asks for it. Code that moves the scroll position or
    // changes what the layout depends on must set m_bLayoutDirty; a changed row count is noticed
    // here by itself.
    if (m_bEntriesChanged || m_bLayoutDirty || m_uEntryCount != m_uLaidOutEntryCount)
    {
        PositionEntries();
        m_uLaidOutEntryCount = m_uEntryCount;
        m_bLayoutDirty = false;
    }
}

void Kelto_GUIMenu_Widget_ListBox::PositionEntries()
{
    for (u32 i = 0; i < m_uEntryCount; ++i)
    {
        const Entry* pxTemplate = GetTemplateForEntry(i);
        if (!pxTemplate)
            continue;
        // The row keeps its template's corner and is shifted along the scroll direction. A corner
        // of (10, 20), a direction of (0, 1) and a start of 90 give (10, 110); for a list at (200,
        // 100) the Resize below then places the row at (210, 210).
        const f32 fStart = GetEntryStart(i);
        m_pxEntries[i].SetPosition(Kelto_Vector_2(pxTemplate->GetRect().x0 + m_vScrollDirection.x * fStart,
                                                  pxTemplate->GetRect().y0 + m_vScrollDirection.y * fStart));
        // Entry rectangles are in the list box's coordinates: laid out from its screen corner.
        const Kelto_Rect& xAuthored = m_pxEntries[i].GetRect();
        const Kelto_Rect& xList = GetBounds();
        m_pxEntries[i].Resize(Kelto_Rect(xList.x0 + xAuthored.x0, xList.y0 + xAuthored.y0, xList.x0 + xAuthored.x1,
                                         xList.y0 + xAuthored.y1));
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing

void Kelto_GUIMenu_Widget_ListBox::Render(u32 uStateFlags)
{
    if (IsFlagSet(FLAG_HIDDEN))
        return;
    Kelto_GUIMenu_Root* apxArrows[2] = {m_pxUpArrow, m_pxDownArrow};
    const f32 afTimers[2] = {m_fUpArrowFlashTimer, m_fDownArrowFlashTimer};
    Kelto_RGBA axColours[2];
    for (u32 u = 0; u < 2; ++u)
    {
        if (!apxArrows[u])
            continue;
        // The colour is saved even when the arrow does not flash, because the loop after the base
        // Render restores both arrows without checking. The flash colour thus lasts for one draw
        // and never becomes the arrow's own.
        axColours[u] = apxArrows[u]->GetColour();
        // An arrow with modifiers flashes through them, one without by its colour.
        if (apxArrows[u]->GetModifierCount() != 0)
        {
            if (Kelto_GUIMenu_Element_Base* pxElement = ListBoxAsElement(apxArrows[u]))
                pxElement->SetOwnStateBit(OWN_STATE_FLASH, afTimers[u] > 0.0f);
        }
        else if (afTimers[u] > 0.0f)
            apxArrows[u]->SetColour(&m_xArrowFlashColour);
    }
    if (Kelto_GUIMenu_Element_Base* pxBar = ListBoxAsElement(m_pxScrollBar))
    {
        pxBar->SetOwnStateBit(OWN_STATE_AT_END, false);
        pxBar->SetOwnStateBit(OWN_STATE_FLASH, m_bDraggingScrollBar);
    }
    Kelto_GUIMenu_Widget_Base::Render(uStateFlags);
    for (u32 u = 0; u < 2; ++u)
        if (apxArrows[u])
            apxArrows[u]->SetColour(&axColours[u]);

    const f32 fExtent = GetExtent();
    for (u32 i = 0; i < m_uEntryCount; ++i)
    {
        Entry& rxEntry = m_pxEntries[i];
        // A row is shown when any part of it lies within the extent: one that starts at -30 and is
        // 40 long ends at 10 and is drawn. The comparisons are strict, so a row that merely
        // touches an edge is hidden.
        const f32 fNear = GetEntryStart(i);
        const f32 fFar = fNear + TemplateExtent(GetTemplateForEntry(i));
        if (fFar > 0.0f && fNear < fExtent)
        {
            rxEntry.SetState(i == m_uSelectedIndex && GetCurrentState() == KELTO_GUIMENU_WIDGET_STATE_FOCUSED
                                 ? KELTO_GUIMENU_WIDGET_STATE_FOCUSED
                                 : KELTO_GUIMENU_WIDGET_STATE_NORMAL);
            // The hidden state goes back to the result of the row's own conditions, not simply to
            // false, so scrolling a row into view does not reveal one whose conditions failed.
            rxEntry.SetHidden(rxEntry.IsFlagSet(FLAG_DISPLAY_CONDITIONS_FAILED), false);
        }
        else
            rxEntry.SetHidden(true, false);
    }
    // Neighbouring rows can still overlap the extent in this view, so they are left out by index.
    const bool bSingle = IsSingleEntryView();
    for (u32 i = 0; i < m_uEntryCount; ++i)
        if (!bSingle || i == m_uSelectedIndex)
            m_pxEntries[i].Render(uStateFlags);
}

// ---------------------------------------------------------------------------------------------
// Notifies

void Kelto_GUIMenu_Widget_ListBox::SendSelection()
{
    // The list's ID goes along as the source. OnValueChanged and OnValueRequest compare it with
    // their own ID, so a list does not react to its own notifies.
    Kelto_GUIMenu_System::SendNotify(EXTERNAL_TARGET, GetID(), KELTO_GUIMENU_NOTIFY_VALUE_CHANGED,
                                     LISTBOX_NOTIFY_PARAMETER, m_uSelectedIndex);
}

bool Kelto_GUIMenu_Widget_ListBox::OnMenuPageInit(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    Kelto_GUIMenu_Widget_Base::OnMenuPageInit(pxNotify);
    m_bPopulatedOnce = false;
    s32 iInitial = 0;
    if (!m_xInitialSelectionVariable.IsBlank())
    {
        m_xInitialSelectionVariable.GetInt(iInitial);
        // With no rows yet the subtraction wraps to the largest u32, so a non-negative stored
        // value is kept as it is and Repopulate clamps it once there are rows. With 5 rows, 8
        // becomes 4; a negative value turns huge in the cast and also becomes 4.
        const u32 uLast = m_uEntryCount - 1u;
        m_uSelectedIndex = (u32)iInitial < uLast ? (u32)iInitial : uLast;
    }
    else if (m_uListBoxFlags & FLAG_FREE_SCROLL)
        m_uSelectedIndex = 0;
    for (u32 i = 0; i < m_uAllocatedEntries; ++i)
        m_pxEntries[i].SetState(KELTO_GUIMENU_WIDGET_STATE_NORMAL);
    // Sent after the initial index is set, so a selection that comes back in answer replaces the
    // initial one.
    Kelto_GUIMenu_System::SendNotify(EXTERNAL_TARGET, GetID(), KELTO_GUIMENU_NOTIFY_VALUE_REQUEST,
                                     LISTBOX_NOTIFY_PARAMETER, 0);
    return true;
}

bool Kelto_GUIMenu_Widget_ListBox::OnMenuPageDeInit(Kelto_Message_GUIMenu_Notify*)
{
    if (IsFlagSet(FLAG_SEND_ON_DEINIT))
        SendSelection();
    return true;
}

bool Kelto_GUIMenu_Widget_ListBox::OnValueChanged(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    if (!pxNotify || pxNotify->uSourceID == GetID() || pxNotify->uValue != LISTBOX_NOTIFY_PARAMETER)
        return true;
    // The upper 16 bits of the type choose the operation: 1 clears the rows, 2 sends the
    // selection, 3 selects the row in uValue2. An index past the populated rows is ignored.
    // Selecting this way leaves the scroll target alone; a centred list follows on its next
    // Update.
    switch (pxNotify->uType >> 16)
    {
    case 1: ClearEntries(); break;
    case 2: SendSelection(); break;
    case 3:
        if (pxNotify->uValue2 < m_uEntryCount)
            m_uSelectedIndex = pxNotify->uValue2;
        break;
    default: break;
    }
    return true;
}

bool Kelto_GUIMenu_Widget_ListBox::OnValueRequest(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    if (pxNotify && pxNotify->uSourceID != GetID())
        SendSelection();
    return true;
}

bool Kelto_GUIMenu_Widget_ListBox::OnInputAction(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    // The commands run in both cases, with the selected index as their argument; the branch
    // decides only whether the selection is sent and which sound plays. A missing notify counts as
    // input 0.
    const u32 uValue = pxNotify ? pxNotify->uValue2 : 0;
    if (IsFlagSet(FLAG_SEND_ON_CHANGE) && uValue == KELTO_GUIMENU_INPUT_ACCEPT)
    {
        SendSelection();
        Kelto_GUIMenu_Audio::PlaySound(KELTO_GUIMENU_AUDIO_TYPE_NAVIGATE);
    }
    else
        Kelto_GUIMenu_Audio::PlaySound(KELTO_GUIMENU_AUDIO_TYPE_ACCEPT);
    m_xCommandManager.RunCommands(uValue, (s32)m_uSelectedIndex, false);
    return true;
}

bool Kelto_GUIMenu_Widget_ListBox::OnFocusGained(Kelto_Message_GUIMenu_Notify*)
{
    SetState(KELTO_GUIMENU_WIDGET_STATE_FOCUSING);
    return true;
}

bool Kelto_GUIMenu_Widget_ListBox::OnFocusLost(Kelto_Message_GUIMenu_Notify*)
{
    SetState(KELTO_GUIMENU_WIDGET_STATE_UNFOCUSING);
    return true;
}

bool Kelto_GUIMenu_Widget_ListBox::OnEnableChanged(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    // A missing notify counts as enabling. Enabling looks at IsFocused, so a list that holds the
    // focus returns to the focused state rather than to normal. While disabled, Update does not
    // advance the scroll.
    if (pxNotify && pxNotify->uValue2 == 0)
        SetState(KELTO_GUIMENU_WIDGET_STATE_DISABLED);
    else
        SetState(IsFocused() ? KELTO_GUIMENU_WIDGET_STATE_FOCUSED : KELTO_GUIMENU_WIDGET_STATE_NORMAL);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Copy and reading

void Kelto_GUIMenu_Widget_ListBox::Copy(const Kelto_GUIMenu_Root* pxSource)
{
    // The base part is copied from any source, the rest only from another list box. What is copied
    // below is settings: the selection, the scroll state and the arrow and scroll bar pointers are
    // not assigned, and SetMaxEntries rebuilds this list's own rows if it has any.
    Kelto_GUIMenu_Widget_Base::Copy(pxSource);
    const ListBox* pxList = dynamic_cast<const ListBox*>(pxSource);
    if (!pxList)
        return;
    m_fEntrySpacing = pxList->m_fEntrySpacing;
    SetMaxEntries(pxList->m_uMaxEntries);
    m_xCommandManager.Copy(pxList->m_xCommandManager);
    m_vScrollDirection = pxList->m_vScrollDirection;
    m_vListMargin = pxList->m_vListMargin;
    m_vEntryMargin = pxList->m_vEntryMargin;
    m_xArrowFlashColour = pxList->m_xArrowFlashColour;
    m_fArrowFlashTime = pxList->m_fArrowFlashTime;
    m_xInitialSelectionVariable.Copy(&pxList->m_xInitialSelectionVariable);
    m_xSelectionOutputVariable.Copy(&pxList->m_xSelectionOutputVariable);
    m_xScrollOffsetVariable.Copy(&pxList->m_xScrollOffsetVariable);
    m_uListBoxFlags = pxList->m_uListBoxFlags;
}

bool Kelto_GUIMenu_Widget_ListBox::ReadTemplates(Kelto_Chunk_Stream& rxStream, u32 uVersion)
{
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUI Menu ListBox templates");
    // Data below version 19 stores no count and holds exactly one template. From 19 on the count
    // is checked before DeleteTemplates, so a refused count leaves the present templates in place.
    u32 uCount = 1;
    if (uVersion >= 19)
    {
        if (!xReader.ReadU32(uCount))
            return false;
        if (uCount > MAX_TEMPLATES)
        {
            KELTO_ASSERTF(false, "GUI Menu ListBox templates: %u templates refused (at most %u)", uCount,
                          MAX_TEMPLATES);
            return false;
        }
        if (!xReader.CheckCount(uCount, Kelto_GUIMenu_Factory::SMALLEST_OBJECT, "entry templates"))
            return false;
    }
    DeleteTemplates();
    m_apxEntryTemplates.reserve(uCount);
    for (u32 u = 0; u < uCount; ++u)
    {
        u32 uObjectVersion = 0;
        u32 uType = 0;
        if (!xReader.ReadU32(uObjectVersion) || !xReader.ReadU32(uType))
            return false;
        KELTO_ASSERT(uType == KELTO_GUIMENU_TYPEID_WIDGET_LISTBOXENTRY, "Entry template is incorrect type!");
        Entry* pxTemplate = AddEntryTemplate();
        if (!pxTemplate->ReadFromChunkStream(rxStream, this, uObjectVersion))
            return false;
    }
    return true;
}

bool Kelto_GUIMenu_Widget_ListBox::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent,
                                                      u32 uVersion)
{
    // Fields are read strictly in stored order, and the version decides which of them exist; a
    // field that is absent leaves its member as it was. The container parts come first because the
    // arrows and the scroll bar are looked up by ID further down.
    if (!Kelto_GUIMenu_Widget_Base::ReadFromChunkStream(rxStream, pxParent, uVersion) ||
        !Kelto_GUIMenu_Factory::ReadContainerParts(rxStream, this))
        return false;
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUI Menu ListBox");
    f32 afOldSize[2] = {0.0f, 0.0f};
    if (uVersion < 6 && !xReader.ReadFloats(afOldSize, 2))
        return false;
    u32 uMaxEntries = 0;
    if (!xReader.ReadU32(uMaxEntries))
        return false;
    f32 fSpacing = 0.0f;
    if (!xReader.ReadFloat(fSpacing))
        return false;
    // The spacing is present in the data of every version but used only from 19 on; for older data
    // it is read just to keep the stream in step.
    if (uVersion >= 19)
        m_fEntrySpacing = fSpacing;
    if (!m_xCommandManager.ReadFromChunkStream(rxStream) || !ReadTemplates(rxStream, uVersion))
        return false;
    KELTO_ASSERT(uVersion >= 11, "Chunk version for guimenu list box is too old");
    if (!ReadFunctionRecords(rxStream))
        return false;
    if (!xReader.ReadFloat(m_fRepeatDelay) || !xReader.ReadFloat(m_fRepeatInterval))
        return false;
    // Versions 3 to 11 store a single wrap byte, which changes that one flag and keeps the others;
    // from 12 on the whole flag word is stored.
    if (uVersion >= 3 && uVersion <= 11)
    {
        u8 ucWrap = 0;
        if (!xReader.ReadByte(ucWrap))
            return false;
        m_uListBoxFlags = ucWrap ? (m_uListBoxFlags | FLAG_WRAP) : (m_uListBoxFlags & ~FLAG_WRAP);
    }
    else if (uVersion >= 12 && !xReader.ReadU32(m_uListBoxFlags))
        return false;
    // Older data gets this flag whatever was stored, so its rows are refilled on every Update that
    // reaches Repopulate.
    if (uVersion < 16)
        m_uListBoxFlags |= FLAG_ALWAYS_REPOPULATE;
    u32 uSkipped = 0;
    if (uVersion >= 17 && uVersion <= 18 && !xReader.ReadU32(uSkipped))
        return false;
    if (uVersion >= 5)
    {
        u32 auIDs[3] = {0, 0, 0};
        for (u32& ru : auIDs)
            if (!xReader.ReadU32(ru))
                return false;
        // An ID of zero means there is no such object. A scroll bar ID that leads to something
        // other than a path is passed over.
        m_pxUpArrow = auIDs[0] ? FindObjectByID(auIDs[0]) : nullptr;
        m_pxDownArrow = auIDs[1] ? FindObjectByID(auIDs[1]) : nullptr;
        Kelto_GUIMenu_Root* pxScrollBar = auIDs[2] ? FindObjectByID(auIDs[2]) : nullptr;
        if (!pxScrollBar)
            m_pxScrollBar = nullptr;
        else if (pxScrollBar->GetType() == KELTO_GUIMENU_TYPEID_ELEMENT_PATH)
            SetScrollBar(pxScrollBar);
    }
    if (uVersion >= 7 && (!xReader.ReadFloat(m_vScrollDirection.x) || !xReader.ReadFloat(m_vScrollDirection.y)))
        return false;
    if (uVersion >= 13 && (!xReader.ReadFloat(m_vEntryMargin.x) || !xReader.ReadFloat(m_vEntryMargin.y) ||
                           !xReader.ReadFloat(m_vListMargin.x) || !xReader.ReadFloat(m_vListMargin.y)))
        return false;
    if (uVersion < 6)
    {
        // Data below version 6 carries its size at the head of the list's own fields. The corner
        // stays and the far edges are derived from it: a corner of (10, 20) and a size of 300 by
        // 200 give (310, 220).
        Kelto_Rect xRect = GetRect();
        xRect.x1 = xRect.x0 + afOldSize[0];
        xRect.y1 = xRect.y0 + afOldSize[1];
        SetRect(xRect);
    }
    if (uVersion >= 8)
    {
        f32 afColour[4];
        if (!xReader.ReadFloats(afColour, 4) || !xReader.ReadFloat(m_fArrowFlashTime))
            return false;
        m_xArrowFlashColour = Kelto_RGBA(afColour[0], afColour[1], afColour[2], afColour[3]);
    }
    if (uVersion >= 9 && !m_xInitialSelectionVariable.ReadFromChunkStream(rxStream))
        return false;
    if (uVersion >= 10 && !m_xSelectionOutputVariable.ReadFromChunkStream(rxStream))
        return false;
    if (uVersion >= 18 && !m_xScrollOffsetVariable.ReadFromChunkStream(rxStream))
        return false;
    if (uVersion >= 14)
    {
        u8 ucEffect = 0;
        if (!xReader.ReadByte(ucEffect))
            return false;
        m_bFirstEntryTextEffect = ucEffect != 0;
    }
    if (uVersion >= 15 && !m_xRefreshCommand.ReadFromChunkStream(rxStream))
        return false;
    if (uVersion >= 19 && (!m_xEntryTemplateCommand.ReadFromChunkStream(rxStream) ||
                           !m_xSelectedEntryTemplateCommand.ReadFromChunkStream(rxStream)))
        return false;
    // Applied last, so that the templates and the template commands are in place should this
    // rebuild the rows.
    SetMaxEntries(uMaxEntries);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Input and scrolling

bool Kelto_GUIMenu_Widget_ListBox::KeyRepeat(bool bPressed)
{
    // Tells whether a held key acts on this call: at once when pressed, again after the delay,
    // then at each interval. With a delay of 0.5, an interval of 0.25 and frames of 0.2, the timer
    // falls to 0.3, 0.1 and -0.1 and fires on the third held call. Each call takes off a full
    // m_fDeltaTime, so it should run once per frame.
    if (!bPressed)
    {
        m_iRepeatState = 0;
        m_fRepeatTimer = 0.0f;
        return false;
    }
    if (m_iRepeatState == 0)
    {
        m_iRepeatState = 1;
        m_fRepeatTimer = m_fRepeatDelay;
        return true;
    }
    m_fRepeatTimer -= m_fDeltaTime;
    if (m_fRepeatTimer >= 0.0f)
        return false;
    // Adding the interval instead of resetting the timer carries the overshoot over: -0.1 becomes
    // 0.15, which keeps the average rate steady.
    m_fRepeatTimer += m_fRepeatInterval;
    m_iRepeatState = 2;
    return true;
}

bool Kelto_GUIMenu_Widget_ListBox::GetVisibleEntrySteps(f32& rfSteps) const
{
    // Counts the default rows that fit, less two, as the scroll bar's mapping needs it: an extent
    // of 400 and a step of 45 give 8.9 - 2, rounded down to 6. A very short list gives a negative
    // number. GetScrollBarPosition repeats this formula and must change with it. On failure
    // rfSteps is left untouched.
    const f32 fStep = TemplateExtent(GetDefaultEntryTemplate()) + m_fEntrySpacing;
    if (fStep == 0.0f)
    {
        KELTO_ASSERTF(false, "Kelto_GUIMenu_Widget_ListBox - list box '%s' has entries of no extent: the scroll bar "
                             "cannot be mapped", GetName().GetString() ? GetName().GetString() : "");
        return false;
    }
    rfSteps = std::floor(GetExtent() / fStep - 2.0f);
    return true;
}

// Moves the selection one row back, or the view in the single long entry mode. On the first row of
// a list that does not wrap, the result depends on the up exit: with one, ruResult stays as it is,
// so HandleInput can pass the key to the base; without one, the error sound plays and the key is
// claimed.
void Kelto_GUIMenu_Widget_ListBox::StepPrevious(u32& ruResult, u32 uMask)
{
    if (IsSingleLongEntry())
    {
        m_fUpArrowFlashTimer = m_fArrowFlashTime;
        if (m_fTargetScrollPosition > 0.0f)
        {
            const f32 s = -(GetContentLength() / 20.0f);
            // The target stops at the start: from 30, with a content length of 800, the step is
            // -40 and the target becomes 0, not -10.
            m_fTargetScrollPosition = m_fTargetScrollPosition + s > 0.0f ? m_fTargetScrollPosition + s : 0.0f;
            m_fScrollStep = s;
        }
        return;
    }
    if (m_uSelectedIndex > 0 || (m_uListBoxFlags & FLAG_WRAP))
    {
        m_fUpArrowFlashTimer = m_fArrowFlashTime;
        if (m_uSelectedIndex == 0)
        {
            m_uSelectedIndex = m_uEntryCount > 0 ? m_uEntryCount - 1 : 0;
            m_fTargetScrollPosition = (f32)m_uSelectedIndex;
            // The whole distance becomes the step, and the scroll speed is multiplied by it, so a
            // wrap takes about the same time in a long list as in a short one.
            m_fScrollStep = m_fTargetScrollPosition - m_fScrollPosition;
            if (IsSingleEntryView())
            {
                m_fScrollPosition = m_fTargetScrollPosition;
                m_fScrollStep = 0.0f;
            }
        }
        else
        {
            --m_uSelectedIndex;
            // The view follows only when the selection passes the first row in view. With a target
            // of 3, going from row 3 to 2 moves the target to 2, while going from 5 to 4 leaves
            // it. A centred list is left to StepScrollAnimation, which derives the target from the
            // selection.
            if (!(m_uListBoxFlags & FLAG_CENTRE_SELECTION) && (f32)m_uSelectedIndex < ListBoxRound(m_fTargetScrollPosition))
            {
                m_bLayoutDirty = true;
                m_fTargetScrollPosition -= 1.0f;
                m_fScrollStep = -1.0f;
                if (m_fTargetScrollPosition < 0.0f)
                {
                    m_fTargetScrollPosition = 0.0f;
                    m_fScrollStep = 0.0f;
                }
                if (IsSingleEntryView())
                {
                    m_fScrollPosition = m_fTargetScrollPosition;
                    m_fScrollStep = 0.0f;
                }
            }
        }
        Kelto_GUIMenu_Audio::PlaySound(KELTO_GUIMENU_AUDIO_TYPE_NAVIGATE);
        if (IsFlagSet(FLAG_SEND_ON_CHANGE))
            SendSelection();
        ruResult |= INPUT_UP_HELD;
    }
    else if (GetNavExitID(KELTO_GUIMENU_UI_NAV_EXIT_UP) == 0)
    {
        Kelto_GUIMenu_Audio::PlaySound(KELTO_GUIMENU_AUDIO_TYPE_ERROR);
        ruResult |= uMask;
    }
}

void Kelto_GUIMenu_Widget_ListBox::StepNext(u32& ruResult, u32 uMask)
{
    // Free scroll alone counts as able to move. On the last row of such a list without wrapping
    // nothing changes, yet the key is still claimed, so it does not reach the base.
    const bool bCanMove = (m_uEntryCount > 0 && m_uSelectedIndex + 1 < m_uEntryCount) ||
                          (m_uListBoxFlags & (FLAG_WRAP | FLAG_FREE_SCROLL));
    if (!bCanMove)
    {
        if (GetNavExitID(KELTO_GUIMENU_UI_NAV_EXIT_DOWN) == 0)
        {
            Kelto_GUIMenu_Audio::PlaySound(KELTO_GUIMENU_AUDIO_TYPE_ERROR);
            ruResult |= uMask;
        }
        return;
    }
    m_fDownArrowFlashTimer = m_fArrowFlashTime;
    if (IsSingleLongEntry())
    {
        const f32 fLength = GetContentLength();
        if (fLength > m_fTargetScrollPosition)
        {
            const f32 s = fLength / 20.0f;
            m_fTargetScrollPosition = m_fTargetScrollPosition + s < fLength ? m_fTargetScrollPosition + s : fLength;
            m_fScrollStep = s;
        }
    }
    else if (m_uEntryCount == 0 || m_uSelectedIndex + 1 >= m_uEntryCount)
    {
        if (m_uListBoxFlags & FLAG_WRAP)
        {
            m_uSelectedIndex = 0;
            m_fTargetScrollPosition = 0.0f;
            m_fScrollStep = m_fTargetScrollPosition - m_fScrollPosition;
            if (IsSingleEntryView())
            {
                m_fScrollPosition = m_fTargetScrollPosition;
                m_fScrollStep = 0.0f;
            }
        }
    }
    else
    {
        ++m_uSelectedIndex;
        // The view moves on by one entry when the newly selected row ends beyond the list: a start
        // of 380 and an extent of 40 reach 420, past a list of 400. The start uses the scroll
        // offset from the last Update.
        const f32 fFar = GetEntryStart(m_uSelectedIndex) + TemplateExtent(GetTemplateForEntry(m_uSelectedIndex));
        if (!(m_uListBoxFlags & FLAG_CENTRE_SELECTION) && fFar > GetExtent())
        {
            m_bLayoutDirty = true;
            m_fTargetScrollPosition += 1.0f;
            m_fScrollStep = 1.0f;
            if (IsSingleEntryView())
            {
                m_fScrollPosition = m_fTargetScrollPosition;
                m_fScrollStep = 0.0f;
            }
        }
    }
    Kelto_GUIMenu_Audio::PlaySound(KELTO_GUIMENU_AUDIO_TYPE_NAVIGATE);
    if (IsFlagSet(FLAG_SEND_ON_CHANGE))
        SendSelection();
    ruResult |= INPUT_DOWN_HELD;
}

// Returns the input bits the list has claimed; when there are none, the base handles the input
// instead. The stages depend on their order: key repeat filters the keys first, the cursor may
// then add a step of its own, and the steps are carried out after any drag.
u32 Kelto_GUIMenu_Widget_ListBox::HandleInput(Kelto_GUIMenu_InputData* pxInput)
{
    if (!pxInput)
        return 0;
    const u32 uBits = pxInput->uInputBits;
    u32 uResult = 0;
    bool bPrevious = false;
    bool bNext = false;
    u32 uMask = 0;
    const Kelto_Vector_2& d = m_vScrollDirection;
    const u32 uVertical = KELTO_GUIMENU_INPUT_UP | KELTO_GUIMENU_INPUT_DOWN | INPUT_UP_HELD | INPUT_DOWN_HELD;
    const u32 uHorizontal = KELTO_GUIMENU_INPUT_LEFT | KELTO_GUIMENU_INPUT_RIGHT | INPUT_LEFT_HELD | INPUT_RIGHT_HELD;
    const bool bUp = uBits & (KELTO_GUIMENU_INPUT_UP | INPUT_UP_HELD);
    const bool bDown = uBits & (KELTO_GUIMENU_INPUT_DOWN | INPUT_DOWN_HELD);
    const bool bLeft = uBits & (KELTO_GUIMENU_INPUT_LEFT | INPUT_LEFT_HELD);
    const bool bRight = uBits & (KELTO_GUIMENU_INPUT_RIGHT | INPUT_RIGHT_HELD);
    // The scroll direction decides which keys mean previous and next; a negative component swaps
    // them, so with d.y at -1 the down key goes back. uMask holds the pressed keys of the list's
    // own axis only, which leaves the other axis to the base. The vertical test comes first and
    // wins for a diagonal.
    if (d.y > 0.7f)
    {
        bPrevious = bUp;
        bNext = bDown;
        uMask = uBits & uVertical;
    }
    else if (d.y < -0.7f)
    {
        bPrevious = bDown;
        bNext = bUp;
        uMask = uBits & uVertical;
    }
    else if (d.x > 0.7f)
    {
        bPrevious = bLeft;
        bNext = bRight;
        uMask = uBits & uHorizontal;
    }
    else if (d.x < -0.7f)
    {
        bPrevious = bRight;
        bNext = bLeft;
        uMask = uBits & uHorizontal;
    }
    else
        KELTO_ASSERT(false, "listbox stuck - no valid direction");

    // While a held key waits for its next repeat it takes no step, but its bits are still claimed
    // so that the base does not act on it. With no key down uMask is zero and the call just resets
    // the repeat.
    if (!KeyRepeat(bPrevious || bNext))
    {
        bPrevious = bNext = false;
        uResult |= uMask;
    }

    const bool bCursor = pxInput->bHasCursor;
    // This comes after KeyRepeat, so a click on an arrow steps at once and is not held back by the
    // repeat delay.
    if (bCursor && (uBits & KELTO_GUIMENU_INPUT_CURSOR_CLICK) && !(uResult & KELTO_GUIMENU_INPUT_CURSOR_CLICK))
    {
        if (m_pxScrollBar && m_pxScrollBar->IsInside(pxInput->xCursor))
        {
            // Pressing a part of the bar keeps the distance between the path position and the
            // cursor, so the grip does not jump: with the bar at 0.50 and a press at 0.53 the
            // offset is -0.03, and the drag below starts at 0.50. A press on the bar outside its
            // parts leaves zero, and the bar goes to the cursor.
            m_fScrollBarGrabOffset = 0.0f;
            uResult |= KELTO_GUIMENU_INPUT_CURSOR_CLICK;
            if (const Kelto_GUIMenu_Element_Path* pxPath = AsPath(m_pxScrollBar))
                for (u32 u = 0; u < m_pxScrollBar->GetContainerPartCount(); ++u)
                {
                    const Kelto_GUIMenu_Root* pxGrip = m_pxScrollBar->GetContainerPart(u);
                    if (pxGrip && pxGrip->IsInside(pxInput->xCursor))
                        m_fScrollBarGrabOffset = pxPath->GetPathPosition() - pxPath->ProjectPoint(pxInput->xCursor, true);
                }
            m_bDraggingScrollBar = true;
        }
        if (m_pxUpArrow && m_pxUpArrow->IsInside(pxInput->xCursor))
        {
            uResult |= KELTO_GUIMENU_INPUT_CURSOR_CLICK;
            bPrevious = true;
        }
        else if (m_pxDownArrow && m_pxDownArrow->IsInside(pxInput->xCursor))
        {
            uResult |= KELTO_GUIMENU_INPUT_CURSOR_CLICK;
            bNext = true;
        }
        else if (m_uMaxEntries == 1 && m_xCommandManager.GetButtonSettingsCount() == 0)
        {
            // With a maximum of one row and no button settings, a click that misses both arrows
            // means next.
            uResult |= KELTO_GUIMENU_INPUT_CURSOR_CLICK;
            bNext = true;
        }
    }

    if (m_bDraggingScrollBar)
    {
        const Kelto_GUIMenu_Element_Path* pxPath = AsPath(m_pxScrollBar);
        if (bCursor && (uBits & (KELTO_GUIMENU_INPUT_CURSOR_CLICK | INPUT_CURSOR_HELD)) && pxPath)
        {
            const f32 t = ListBoxClamp(pxPath->ProjectPoint(pxInput->xCursor, true) + m_fScrollBarGrabOffset, 0.0f, 1.0f);
            if (m_uListBoxFlags & FLAG_CENTRE_SELECTION)
            {
                // In a centred list the drag moves the selection and StepScrollAnimation brings
                // the view after it. With 11 rows, t = 0.34 gives 3.4, which is row 3.
                if (m_uEntryCount > 0)
                    m_uSelectedIndex = (u32)ListBoxClamp(ListBoxRound((f32)(m_uEntryCount - 1) * t), 0.0f,
                                                         (f32)(m_uEntryCount - 1));
            }
            else
            {
                f32 k = 0.0f;
                if (GetVisibleEntrySteps(k))
                {
                    // Spreads the bar over the rows that do not fit: 20 rows with k = 6 and t =
                    // 0.5 give a target of 7. Without free scroll the target snaps to a whole row.
                    // When k exceeds the row count the target stays at zero.
                    f32 fTarget = 0.0f;
                    if (k <= (f32)m_uEntryCount)
                    {
                        fTarget = ((f32)m_uEntryCount - k) * t;
                        if (!(m_uListBoxFlags & FLAG_FREE_SCROLL))
                            fTarget = ListBoxRound(fTarget);
                    }
                    m_fTargetScrollPosition = fTarget;
                    m_fScrollStep = fTarget - m_fScrollPosition;
                }
                else
                    m_fScrollStep = 0.0f;
            }
        }
        else
            m_bDraggingScrollBar = false;
    }

    // The scroll keys move the view only; the selection stays.
    if (!m_bDraggingScrollBar && m_fScrollStep == 0.0f)
    {
        // Accepted only when no scroll is under way, so a control that stays active moves the view
        // one entry at a time.
        if (Kelto_GUIMenu_System::IsControlActive(CONTROL_SCROLL_UP))
        {
            if (m_fTargetScrollPosition > 0.0f)
            {
                m_fTargetScrollPosition = m_fTargetScrollPosition > 1.0f ? m_fTargetScrollPosition - 1.0f : 0.0f;
                m_fScrollStep = -1.0f;
                m_fUpArrowFlashTimer = m_fArrowFlashTime;
            }
        }
        else if (Kelto_GUIMenu_System::IsControlActive(CONTROL_SCROLL_DOWN) && m_uEntryCount > 0)
        {
            const u32 uLast = m_uEntryCount - 1;
            // Scrolling on stops once the last row ends within the list, and the target never
            // passes the last index.
            if (GetEntryStart(uLast) + TemplateExtent(GetTemplateForEntry(uLast)) > GetExtent())
            {
                m_fTargetScrollPosition =
                    m_fTargetScrollPosition + 1.0f < (f32)uLast ? m_fTargetScrollPosition + 1.0f : (f32)uLast;
                m_fScrollStep = 1.0f;
                m_fDownArrowFlashTimer = m_fArrowFlashTime;
            }
        }
    }

    // When both directions are set, previous wins.
    if (bPrevious)
        StepPrevious(uResult, uMask);
    else if (bNext)
        StepNext(uResult, uMask);

    if (!bPrevious && !bNext && (uBits & KELTO_GUIMENU_INPUT_CURSOR_CLICK) && bCursor && IsInside(pxInput->xCursor))
        for (u32 i = 0; i < m_uEntryCount; ++i)
        {
            if (!m_pxEntries[i].IsInside(pxInput->xCursor))
                continue;
            // With m_bClickActivates one click selects a row and runs its commands; without it the
            // first click selects and a click on the selected row runs them. In a centred list a
            // click never changes the selection, so only the selected row reacts. A click that
            // merely selects is not claimed.
            const bool bCentred = (m_uListBoxFlags & FLAG_CENTRE_SELECTION) != 0;
            if (m_bClickActivates)
            {
                if (!bCentred)
                    m_uSelectedIndex = i;
                if (m_uSelectedIndex == i)
                {
                    uResult |= KELTO_GUIMENU_INPUT_CURSOR_CLICK;
                    m_xCommandManager.RunCommands(ACTIVATE_ACTION_MASK, (s32)m_uSelectedIndex, false);
                }
            }
            else if (m_uSelectedIndex == i)
            {
                uResult |= KELTO_GUIMENU_INPUT_CURSOR_CLICK;
                m_xCommandManager.RunCommands(ACTIVATE_ACTION_MASK, (s32)m_uSelectedIndex, false);
            }
            else if (!bCentred)
                m_uSelectedIndex = i;
            break;
        }

    if (uResult == 0)
        uResult = Kelto_GUIMenu_Widget_Base::HandleInput(pxInput);
    return uResult;
}

void Kelto_GUIMenu_Widget_ListBox::StepScrollAnimation()
{
    bool bRule = false;
    if (m_uListBoxFlags & FLAG_CENTRE_SELECTION)
    {
        m_fTargetScrollPosition = (f32)m_uSelectedIndex;
        bRule = true;
    }
    f32 fOffset = 0.0f;
    if (!m_xScrollOffsetVariable.IsBlank() && m_xScrollOffsetVariable.GetFloat(fOffset))
    {
        // This overrides the centred target set above. With row 5 selected and an offset of 2 the
        // target is 3, which keeps the selection two rows after the start of the view.
        m_fTargetScrollPosition = (f32)m_uSelectedIndex - fOffset;
        bRule = true;
    }
    if (bRule)
    {
        m_fScrollStep = m_fTargetScrollPosition - m_fScrollPosition;
        // The step is computed anew from the remaining distance on each Update, so without a
        // minimum of one it would shrink towards zero and the scroll would only creep up to its
        // target. A remainder of 0.25 is raised to 1.
        if (std::fabs(m_fScrollStep) < 1.0f)
            m_fScrollStep = m_fScrollStep > 0.0f ? 1.0f : (m_fScrollStep < 0.0f ? -1.0f : 0.0f);
    }
    if (m_fScrollStep == 0.0f)
        return;
    m_bLayoutDirty = true;
    m_fScrollPosition += SCROLL_SPEED * m_fDeltaTime * m_fScrollStep;
    // The sign of the step tells which side of the target counts as arrived. An overshoot is put
    // back exactly on the target, and a step of zero marks the scroll as finished.
    if ((m_fScrollStep > 0.0f && m_fScrollPosition >= m_fTargetScrollPosition) ||
        (m_fScrollStep < 0.0f && m_fScrollPosition <= m_fTargetScrollPosition))
    {
        m_fScrollPosition = m_fTargetScrollPosition;
        m_fScrollStep = 0.0f;
    }
}

void Kelto_GUIMenu_Widget_ListBox::UpdateScrollOffset()
{
    // Cleared first because GetEntryStart subtracts it; otherwise the old offset would be part of
    // the new one.
    m_fScrollOffset = 0.0f;
    const f32 p = m_fScrollPosition > 0.0f ? m_fScrollPosition : 0.0f;
    const f32 fFloor = std::floor(p);
    const f32 f = p - fFloor;
    const u32 uLow = (u32)fFloor;
    const u32 uHigh = (u32)std::ceil(p);
    // Blends the starts of the two rows around a fractional position, which also works for rows of
    // different extents. At position 2.25 with a row pitch of 45 it is 90 * 0.75 + 135 * 0.25 =
    // 101.25.
    f32 fOffset = GetEntryStart(uLow) * (1.0f - f) + GetEntryStart(uHigh) * f;
    if (m_uListBoxFlags & FLAG_CENTRE_SELECTION)
    {
        const f32 fLowExtent = uLow < m_aucEntryTemplateIndices.size() ? TemplateExtent(GetTemplateForEntry(uLow)) : 0.0f;
        const f32 fHighExtent =
            uHigh < m_aucEntryTemplateIndices.size() ? TemplateExtent(GetTemplateForEntry(uHigh)) : 0.0f;
        // Shifts the offset so that the middle of the row falls on the middle of the list: with a
        // list of 400 and a row of 40 it adds -200 + 20 = -180, and the row lies from 180 to 220.
        fOffset += -0.5f * GetExtent() + 0.5f * (fLowExtent * (1.0f - f) + fHighExtent * f);
    }
    m_fScrollOffset = fOffset;
}

f32 Kelto_GUIMenu_Widget_ListBox::GetScrollBarPosition() const
{
    // The inverse of the drag's mapping, so that a press on the bar does not make the list jump.
    const f32 fStep = TemplateExtent(GetDefaultEntryTemplate()) + m_fEntrySpacing;
    if (fStep == 0.0f)
        return 0.0f;
    const f32 k = std::floor(GetExtent() / fStep - 2.0f);
    const f32 fRange = (f32)m_uEntryCount - k;
    if (k > (f32)m_uEntryCount || fRange <= 0.0f)
        return 0.0f;
    // With 20 rows and k = 6 a scroll position of 7 gives 0.5. The animated position is used
    // rather than the target, so the bar glides along with the rows.
    return ListBoxClamp(m_fScrollPosition / fRange, 0.0f, 1.0f);
}

void Kelto_GUIMenu_Widget_ListBox::UpdateArrows()
{
    bool bAtStart = false;
    bool bAtEnd = false;
    // A list that is both centred and wrapping has no ends, so neither arrow is marked. Otherwise
    // the far end is judged by m_uMaxEntries, not by the number of populated rows.
    if ((m_uListBoxFlags & (FLAG_CENTRE_SELECTION | FLAG_WRAP)) != (FLAG_CENTRE_SELECTION | FLAG_WRAP))
    {
        bAtStart = m_uSelectedIndex == 0;
        if (m_pxScrollBar)
            bAtEnd = m_uMaxEntries != 0 && m_uSelectedIndex == m_uMaxEntries - 1;
        else
            bAtEnd = m_uSelectedIndex + 1 >= m_uMaxEntries;
    }
    if (Kelto_GUIMenu_Element_Path* pxPath = AsPath(m_pxScrollBar))
    {
        f32 fPosition = 0.0f;
        // With fewer than two rows the divisor would be zero or wrap, so the bar stays at the
        // start. In a list of 5, row 1 gives 0.25.
        if (m_uListBoxFlags & FLAG_CENTRE_SELECTION)
            fPosition = m_uEntryCount >= 2 ? (f32)m_uSelectedIndex / (f32)(m_uEntryCount - 1) : 0.0f;
        else if (IsSingleLongEntry())
        {
            const f32 fLength = GetContentLength();
            fPosition = fLength > 0.0f ? m_fScrollPosition / fLength : 0.0f;
        }
        else
            fPosition = GetScrollBarPosition();
        pxPath->SetPathPosition(fPosition);
    }
    // A step that reaches the end starts the flash as well; dropping the end mark until the timer
    // runs out keeps the arrow visible while it flashes.
    if (m_fUpArrowFlashTimer > 0.0f)
        bAtStart = false;
    if (m_fDownArrowFlashTimer > 0.0f)
        bAtEnd = false;
    Kelto_GUIMenu_Root* apxArrows[2] = {m_pxUpArrow, m_pxDownArrow};
    const bool abAtEnd[2] = {bAtStart, bAtEnd};
    for (u32 u = 0; u < 2; ++u)
    {
        // An arrow whose own conditions failed stays hidden even away from its end, since clearing
        // the hidden state on the end test alone would bring it back.
        Kelto_GUIMenu_Root* pxArrow = apxArrows[u];
        if (!pxArrow)
            continue;
        // An arrow with modifiers shows its end through them instead of hiding.
        if (pxArrow->GetModifierCount() == 0)
            pxArrow->SetHidden(abAtEnd[u] || pxArrow->IsFlagSet(FLAG_DISPLAY_CONDITIONS_FAILED), false);
        else if (Kelto_GUIMenu_Element_Base* pxElement = ListBoxAsElement(pxArrow))
            pxElement->SetOwnStateBit(OWN_STATE_AT_END, abAtEnd[u]);
    }
}
