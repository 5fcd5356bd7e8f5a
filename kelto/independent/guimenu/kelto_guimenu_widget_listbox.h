#ifndef KELTO_GUIMENU_WIDGET_LISTBOX_H
#define KELTO_GUIMENU_WIDGET_LISTBOX_H

// The list box: a run-time list of entries, each built from one of its entry templates and laid
// out one after another along a scroll direction. The list holds no data of its own: every
// repopulation asks console commands, entry by entry, what each template element shows (the
// printed line is the value, the command's result says whether the row exists) and whether it
// is visible; two more commands choose an entry's template and one decides whether to
// repopulate. The selection is kept, clamped to the populated entries and written to a console
// variable every update; direction keys (with key repeat), two scroll controls, arrow elements, a
// scroll bar (a path element) and the cursor move it and the view.
//
// The population statics are one set for all list boxes: a population that starts while another
// runs (a population command updating another list box) is refused with a report, and the outer
// one carries on.
//
// Main thread only.

#include <vector>

#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/guimenu/kelto_guimenu_commandmanager.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_listboxentry.h"

// What an image population command hands to SetPopulationImage.
struct Kelto_GUIMenu_ImagePopulationData
{
    // A texture that leaves the element's own.
    static constexpr s32 KEEP_TEXTURE = -2;

    Kelto_GUIMenu_ImagePopulationData() = default;
    // The texture and both UV pairs; only the UVs are applied.
    Kelto_GUIMenu_ImagePopulationData(s32 iTextureIn, f32 fU0, f32 fV0, f32 fU1, f32 fV1)
        : bSetUVs(true), iTexture(iTextureIn), vUV0(fU0, fV0), vUV1(fU1, fV1)
    {
    }

    bool bSetRect = false;
    bool bSetUVs = false;
    bool bSetColour = false;
    s32 iTexture = KEEP_TEXTURE;
    Kelto_Vector_2 vUV0 = Kelto_Vector_2(0.0f, 0.0f);
    Kelto_Vector_2 vUV1 = Kelto_Vector_2(0.0f, 0.0f);
    // Top-left corner and size of the element's authored rectangle.
    Kelto_Vector_2 vPosition = Kelto_Vector_2(0.0f, 0.0f);
    Kelto_Vector_2 vSize = Kelto_Vector_2(0.0f, 0.0f);
    Kelto_RGBA xColour = Kelto_RGBA(0.0f, 0.0f, 0.0f, 0.0f);
};

// A cursor over a wide text of integers separated by spaces. Text left unread when it goes
// out of scope is reported.
class Kelto_GUIMenu_ParseString
{
public:
    explicit Kelto_GUIMenu_ParseString(const Kelto_UnicodeChar* wszText) : m_pwszParseString(wszText) {}
    ~Kelto_GUIMenu_ParseString();
    Kelto_GUIMenu_ParseString(const Kelto_GUIMenu_ParseString&) = delete;
    Kelto_GUIMenu_ParseString& operator=(const Kelto_GUIMenu_ParseString&) = delete;

    // The next decimal (or 0x hexadecimal) integer; false, the value and the cursor left, at the
    // end of the text and on a token that is not a number (reported).
    bool ParseInt(s32& riValue);

private:
    const Kelto_UnicodeChar* m_pwszParseString;
};

class Kelto_GUIMenu_Widget_ListBox : public Kelto_GUIMenu_Widget_Base, public Kelto_GUIMenu_ListBoxEntryOwner
{
public:
    // Flag bits of the list box.
    static constexpr u32 FLAG_WRAP = 1;
    static constexpr u32 FLAG_CENTRE_SELECTION = 2;
    static constexpr u32 FLAG_FREE_SCROLL = 4;
    static constexpr u32 FLAG_ALWAYS_REPOPULATE = 32;
    // The most entries: the child counts of the records are 16-bit.
    static constexpr u32 MAX_ENTRIES = 0xFFFF;
    // Entry template indices are stored in a byte.
    static constexpr u32 MAX_TEMPLATES = 255;
    // Scroll positions move at least this many entries a second.
    static constexpr f32 SCROLL_SPEED = 7.0f;
    // The menu controls that scroll the view without moving the selection.
    static constexpr u32 CONTROL_SCROLL_UP = 35;
    static constexpr u32 CONTROL_SCROLL_DOWN = 36;
    // Object flags the list box reads.
    static constexpr u32 FLAG_SEND_ON_DEINIT = 64;
    static constexpr u32 FLAG_SEND_ON_CHANGE = 128;

    Kelto_GUIMenu_Widget_ListBox();
    ~Kelto_GUIMenu_Widget_ListBox() override;

    void Render(u32 uStateFlags) override;
    void Update(f32 fDeltaTime) override;
    void Copy(const Kelto_GUIMenu_Root* pxSource) override;
    u32 HandleInput(Kelto_GUIMenu_InputData* pxInput) override;
    Kelto_GUIMenu_Root* FindPartAt(const Kelto_Vector_2& xPosition) override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 uVersion) override;
    void SetName(const char* szName) override;
    void SetName(const Kelto_String& xName) override;
    // Entries and templates of this list box are adopted (their parent is the list box) without
    // joining the child array.
    bool AddToThisContainer(Kelto_GUIMenu_Root* pxObject) override;
    bool RemoveFromContainer(Kelto_GUIMenu_Root* pxObject) override;
    f32 GetEventDuration(u32 eEvent) override;
    void TriggerEvent(u32 eEvent, bool bRecurse) override;
    bool OnMenuPageInit(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnMenuPageDeInit(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnValueChanged(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnValueRequest(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnInputAction(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnFocusGained(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnFocusLost(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnEnableChanged(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    void WidgetHook() override {}

    // The entries' owner.
    Kelto_GUIMenu_Root* GetOwnerObject() override { return this; }
    bool IsEntryTemplate(const Kelto_GUIMenu_Widget_ListBoxEntry* pxEntry) const override;
    Kelto_Vector_2 GetEntryMargin() const override { return m_vEntryMargin; }
    // The registries, one command of each kind per child of every template. A second of one
    // ID is reported and keeps the first.
    void AddPopulationFunction(u32 uItem) override;
    void AddVisibilityFunction(u32 uItem) override;
    void RemovePopulationFunction(u32 uItem) override;
    void RemoveVisibilityFunction(u32 uItem) override;
    void RenamePopulationFunction(u32 uOldItem, u32 uNewItem) override;
    void RenameVisibilityFunction(u32 uOldItem, u32 uNewItem) override;
    Kelto_GUIMenu_ConsoleCmd* GetPopulationFunction(u32 uItem) override;
    Kelto_GUIMenu_ConsoleCmd* GetVisibilityFunction(u32 uItem) override;

    // Own children first, then the populated entries, then the templates; null past them.
    Kelto_GUIMenu_Root* GetChild(u32 uIndex) const;
    u32 GetChildCount() const;
    // The union of the populated entries' bounds (the list box's own without entries), widened
    // by the list margin.
    const Kelto_Rect& GetContentBounds();

    // Not a path element is reported and stored all the same.
    void SetScrollBar(Kelto_GUIMenu_Root* pxScrollBar);
    Kelto_GUIMenu_Root* GetScrollBar() const { return m_pxScrollBar; }
    Kelto_GUIMenu_Root* GetUpArrow() const { return m_pxUpArrow; }
    Kelto_GUIMenu_Root* GetDownArrow() const { return m_pxDownArrow; }
    // A count above MAX_ENTRIES is reported and changes nothing.
    void SetMaxEntries(u32 uCount);
    u32 GetMaxEntries() const { return m_uMaxEntries; }
    // Not range-checked: the next population clamps it.
    void SetSelectedIndex(u32 uIndex) { m_uSelectedIndex = uIndex; }
    u32 GetSelectedIndex() const { return m_uSelectedIndex; }
    u32 GetEntryCount() const { return m_uEntryCount; }
    bool IsDraggingScrollBar() const { return m_bDraggingScrollBar; }
    Kelto_GUIMenu_ConsoleVar& GetSelectionOutputVariable() { return m_xSelectionOutputVariable; }
    Kelto_GUIMenu_ConsoleVar& GetInitialSelectionVariable() { return m_xInitialSelectionVariable; }
    Kelto_GUIMenu_ConsoleVar& GetScrollOffsetVariable() { return m_xScrollOffsetVariable; }
    void SetClickActivates(bool bActivates) { m_bClickActivates = bActivates; }
    void SetWriteSelectionVariable(bool bWrite) { m_bWriteSelectionVariable = bWrite; }
    u32 GetListBoxFlags() const { return m_uListBoxFlags; }
    void SetListBoxFlags(u32 uFlags) { m_uListBoxFlags = uFlags; }
    const Kelto_Vector_2& GetScrollDirection() const { return m_vScrollDirection; }
    void SetScrollDirection(const Kelto_Vector_2& vDirection) { m_vScrollDirection = vDirection; }
    f32 GetEntrySpacing() const { return m_fEntrySpacing; }
    void SetEntrySpacing(f32 fSpacing) { m_fEntrySpacing = fSpacing; }
    f32 GetRepeatDelay() const { return m_fRepeatDelay; }
    f32 GetRepeatInterval() const { return m_fRepeatInterval; }
    bool HasFirstEntryTextEffect() const { return m_bFirstEntryTextEffect; }
    Kelto_GUIMenu_ButtonSettings_Manager& GetCommandManager() { return m_xCommandManager; }
    Kelto_GUIMenu_ConsoleCmd& GetEntryTemplateCommand() { return m_xEntryTemplateCommand; }
    Kelto_GUIMenu_ConsoleCmd& GetSelectedEntryTemplateCommand() { return m_xSelectedEntryTemplateCommand; }
    Kelto_GUIMenu_ConsoleCmd& GetRefreshCommand() { return m_xRefreshCommand; }
    f32 GetTargetScrollPosition() const { return m_fTargetScrollPosition; }
    f32 GetScrollPosition() const { return m_fScrollPosition; }
    f32 GetScrollStep() const { return m_fScrollStep; }
    f32 GetScrollPixelOffset() const { return m_fScrollOffset; }

    // Templates: an index past the count is reported and gives null.
    Kelto_GUIMenu_Widget_ListBoxEntry* GetEntryTemplate(u32 uIndex) const;
    u32 GetEntryTemplateCount() const { return (u32)m_apxEntryTemplates.size(); }
    Kelto_GUIMenu_Widget_ListBoxEntry* GetDefaultEntryTemplate() const;
    // Appends a template owned by the list box (tests and code-built lists).
    Kelto_GUIMenu_Widget_ListBoxEntry* AddEntryTemplate();
    // The template recorded for the entry, the default one when none is.
    Kelto_GUIMenu_Widget_ListBoxEntry* GetTemplateForEntry(u32 uEntry) const;
    // Null past the allocated entries.
    Kelto_GUIMenu_Widget_ListBoxEntry* GetEntry(u32 uIndex) const;
    u32 GetAllocatedEntryCount() const { return m_uAllocatedEntries; }
    void AllocateEntryList(u32 uCount);
    void ClearEntries() { m_uEntryCount = 0; }

    // Only the selected entry is drawn: the list is shorter than two default entries.
    bool IsSingleEntryView() const;
    // Along the scroll axis, in the list box's coordinates, less the scroll offset.
    f32 GetEntryStart(u32 uEntry) const;
    f32 GetContentLength() const;
    // The extent of the list box along its axis.
    f32 GetExtent() const { return ExtentOf(GetRect()); }
    bool IsHorizontal() const { return m_vScrollDirection.x > m_vScrollDirection.y; }
    // One entry, a list of one allowed, no wrap, free scroll: steps are twentieths of its length.
    bool IsSingleLongEntry() const;

    // The template of an entry as the template commands give it (0 for none or out of range).
    u32 GetEntryTemplateIndex(u32 uEntry);
    // For image population commands while they run: the entry being populated takes the image.
    static void SetPopulationImage(const Kelto_GUIMenu_ImagePopulationData& rxData);
    // The entry being populated, null outside population.
    static Kelto_GUIMenu_Widget_ListBoxEntry* GetPopulationEntry() { return s_pxPopulationEntry; }

    // The key repeat: true on the frames a held direction steps.
    bool KeyRepeat(bool bPressed);
    // Delta time stored for the key repeat and the animation (Update stores it too).
    void SetDeltaTime(f32 fDelta) { m_fDeltaTime = fDelta; }

    // Output callbacks of the commands.
    static void OnTextPopulationOutput(const Kelto_UnicodeChar* wszOutput);
    static void OnAnimationPopulationOutput(const Kelto_UnicodeChar* wszOutput);
    static void OnImagePopulationOutput(const Kelto_UnicodeChar* wszOutput);
    static void OnVisibilityOutput(const Kelto_UnicodeChar* wszOutput);
    static void OnRefreshOutput(const Kelto_UnicodeChar* wszOutput);
    static void OnEntryTemplateOutput(const Kelto_UnicodeChar* wszOutput);

    static Kelto_GUIMenu_Root* Create();

private:
    friend class Kelto_GUIMenu_Widget_ListBoxEntry;
    typedef Kelto_TemplateTree<u32, Kelto_GUIMenu_ConsoleCmd> FunctionTree;

    f32 ExtentOf(const Kelto_Rect& xRect) const
    {
        return IsHorizontal() ? xRect.x1 - xRect.x0 : xRect.y1 - xRect.y0;
    }
    f32 NearEdgeOf(const Kelto_Rect& xRect) const { return IsHorizontal() ? xRect.x0 : xRect.y0; }
    f32 TemplateExtent(const Kelto_GUIMenu_Widget_ListBoxEntry* pxTemplate) const
    {
        return pxTemplate ? ExtentOf(pxTemplate->GetRect()) : 0.0f;
    }
    // Parent pointer without a place in the child array.
    void Adopt(Kelto_GUIMenu_Root* pxObject);
    void DeleteTemplates();
    void FreeEntries();
    bool NeedsReallocation();
    void Repopulate();
    void PositionEntries();
    void SendSelection();
    bool ReadTemplates(Kelto_Chunk_Stream& rxStream, u32 uVersion);
    bool ReadFunctionRecords(Kelto_Chunk_Stream& rxStream);
    // 43.224.
    void StepScrollAnimation();
    void UpdateScrollOffset();
    void UpdateArrows();
    // The path position the scroll bar shows for a list that is neither centred nor one long entry.
    f32 GetScrollBarPosition() const;
    // v - 2 entries of the default template fit the view; false (reported) for a zero step.
    bool GetVisibleEntrySteps(f32& rfSteps) const;
    void StepPrevious(u32& ruResult, u32 uMask);
    void StepNext(u32& ruResult, u32 uMask);

    f32 m_fDeltaTime = 0.0f;
    s32 m_iRepeatState = 0;
    f32 m_fRepeatTimer = 0.0f;
    f32 m_fRepeatDelay = 0.5f;
    f32 m_fRepeatInterval = 0.2f;
    std::vector<Kelto_GUIMenu_Widget_ListBoxEntry*> m_apxEntryTemplates;
    std::vector<u8> m_aucEntryTemplateIndices;
    Kelto_GUIMenu_Widget_ListBoxEntry* m_pxEntries = nullptr;
    u32 m_uAllocatedEntries = 0;
    u32 m_uEntryCount = 0;
    u32 m_uLaidOutEntryCount = 0;
    Kelto_GUIMenu_Root* m_pxUpArrow = nullptr;
    Kelto_GUIMenu_Root* m_pxDownArrow = nullptr;
    Kelto_GUIMenu_Root* m_pxScrollBar = nullptr;
    bool m_bDraggingScrollBar = false;
    f32 m_fScrollBarGrabOffset = 0.0f;
    Kelto_RGBA m_xArrowFlashColour = Kelto_RGBA(1.0f, 1.0f, 1.0f, 1.0f);
    f32 m_fUpArrowFlashTimer = 0.0f;
    f32 m_fDownArrowFlashTimer = 0.0f;
    f32 m_fArrowFlashTime = 0.1f;
    u32 m_uSelectedIndex = 0;
    f32 m_fTargetScrollPosition = 0.0f;
    f32 m_fScrollPosition = 0.0f;
    f32 m_fScrollOffset = 0.0f;
    f32 m_fScrollStep = 0.0f;
    u32 m_uMaxEntries = 1;
    f32 m_fEntrySpacing = 0.0f;
    bool m_bEntriesChanged = false;
    bool m_bLayoutDirty = false;
    bool m_bClickActivates = false;
    bool m_bWriteSelectionVariable = true;
    u32 m_uListBoxFlags = 0;
    Kelto_Rect m_xContentBounds = Kelto_Rect(0, 0, 0, 0);
    Kelto_Vector_2 m_vEntryMargin = Kelto_Vector_2(0.0f, 0.0f);
    Kelto_Vector_2 m_vListMargin = Kelto_Vector_2(0.0f, 0.0f);
    Kelto_Vector_2 m_vScrollDirection = Kelto_Vector_2(0.0f, 1.0f);
    bool m_bFirstEntryTextEffect = false;
    Kelto_GUIMenu_ConsoleVar m_xInitialSelectionVariable;
    Kelto_GUIMenu_ConsoleVar m_xSelectionOutputVariable;
    Kelto_GUIMenu_ConsoleVar m_xScrollOffsetVariable;
    Kelto_GUIMenu_ButtonSettings_Manager m_xCommandManager;
    FunctionTree m_xPopulationFunctionTree;
    FunctionTree m_xVisibilityFunctionTree;
    Kelto_GUIMenu_ConsoleCmd m_xEntryTemplateCommand;
    Kelto_GUIMenu_ConsoleCmd m_xSelectedEntryTemplateCommand;
    Kelto_GUIMenu_ConsoleCmd m_xRefreshCommand;
    bool m_bPopulatedOnce = false;

    static bool s_bRepopulate;
    static Kelto_GUIMenu_Widget_ListBoxEntry* s_pxPopulationEntry;
    static Kelto_GUIMenu_Widget_ListBoxEntry* s_pxPopulationTemplate;
    static u32 s_uPopulationElement;
    static bool s_bVisibilityResult;
    static u32 s_uEntryTemplateResult;
};

#endif
