#ifndef KELTO_GUIMENU_WIDGET_TEXTLISTBOX_H
#define KELTO_GUIMENU_WIDGET_TEXTLISTBOX_H

// The text list box: a scrolling list of single-line texts of its own, rebuilt every frame from
// one console command run once per possible entry (each printed line is the next entry), with a
// selection that survives the rebuild, key repeat, arrows, a scroll bar (a path element) and the
// cursor. The game learns the selection from value notifies; the action commands run with it.
//
// Main thread only. The population state is one set for all text list boxes: a population
// command that populates another text list box meanwhile is refused with a report.

#include "kelto/independent/guimenu/kelto_guimenu_commandmanager.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_base.h"

class Kelto_GUIMenu_Element_Text;

class Kelto_GUIMenu_Widget_TextListBox : public Kelto_GUIMenu_Widget_Base
{
public:
    static constexpr u32 HIGHEST_VERSION = 10;
    static constexpr u32 NO_SELECTION = 0xFFFFFFFFu;
    // The most entries: the child counts of the records are 16-bit.
    static constexpr u32 MAX_ENTRIES = 0xFFFF;
    // Text flags that align the list inside the widget.
    static constexpr u32 FLAG_ALIGN_BOTTOM = 0x20;
    static constexpr u32 FLAG_ALIGN_CENTRE = 0x40;

    Kelto_GUIMenu_Widget_TextListBox();
    ~Kelto_GUIMenu_Widget_TextListBox() override;

    void Render(u32 uStateFlags) override;
    void Update(f32 fDeltaTime) override;
    void Copy(const Kelto_GUIMenu_Root* pxSource) override;
    u32 HandleInput(Kelto_GUIMenu_InputData* pxInput) override;
    void SetRect(const Kelto_Rect& xRect) override;
    void Resize(const Kelto_Rect& xRect) override;
    Kelto_GUIMenu_Root* FindPartAt(const Kelto_Vector_2& xPosition) override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 uVersion) override;
    bool RemoveFromContainer(Kelto_GUIMenu_Root* pxObject) override;
    bool OnMenuPageInit(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnMenuPageDeInit(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnValueChanged(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnValueRequest(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnInputAction(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnFocusGained(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnFocusLost(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnEnableChanged(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    void WidgetHook() override {}
    virtual void ScrollToSelection();

    // Own children first, then the filled entries; null past them.
    Kelto_GUIMenu_Root* GetChild(u32 uIndex) const;
    u32 GetChildCount() const { return GetContainerPartCount() + m_uEntryCount; }

    void AddTextElement(const Kelto_UnicodeChar* wszText);
    static void AddTextElementCallback(const Kelto_UnicodeChar* wszText);
    // A count above MAX_ENTRIES is reported and changes nothing.
    void SetMaxAllowedEntries(u32 uCount);
    // 0 is reported and taken as 1 (the entry height divides by it).
    void SetMaxDisplayedEntries(u32 uCount);
    u32 GetMaxAllowedEntries() const { return m_uMaxAllowedEntries; }
    u32 GetMaxDisplayedEntries() const { return m_uMaxDisplayedEntries; }
    void ClearEntries();
    void SetSelectedIndex(u32 uIndex, bool bScroll);
    u32 GetSelectedIndex() const { return m_uSelectedIndex; }
    u32 GetEntryCount() const { return m_uEntryCount; }
    Kelto_GUIMenu_Element_Text* GetEntry(u32 uIndex) const;
    void SetFontName(const Kelto_String& xName) { m_xFontName = xName; }
    const Kelto_String& GetFontName() const { return m_xFontName; }
    Kelto_GUIMenu_ConsoleCmd& GetPopulateCommand() { return m_xPopulateCommand; }
    Kelto_GUIMenu_ConsoleVar& GetInitialSelectionVariable() { return m_xInitialSelectionVariable; }
    Kelto_GUIMenu_ButtonSettings_Manager& GetCommandManager() { return m_xCommandManager; }
    Kelto_GUIMenu_Root* GetScrollBar() const { return m_pxScrollBar; }
    void SetScrollBar(Kelto_GUIMenu_Root* pxScrollBar);
    void SetDeltaTime(f32 fDelta) { m_fDeltaSeconds = fDelta; }
    f32 GetTargetScrollPosition() const { return m_fTargetScrollPosition; }
    f32 GetScrollPosition() const { return m_fScrollPosition; }
    u32 GetTextListBoxFlags() const { return m_uTextListBoxFlags; }
    void SetTextListBoxFlags(u32 uFlags) { m_uTextListBoxFlags = uFlags; }

    static Kelto_GUIMenu_Root* Create();

private:
    bool KeyRepeat(bool bRequested);
    void AllocateEntryList(u32 uCount);
    void FreeEntryList();
    void LayoutEntries();
    void UpdateArrowsAndScrollBar();
    void SendSelection();
    // Visible entry i: inside the scrolled window of displayed entries.
    bool IsVisibleEntry(u32 i) const;
    f32 AuthoredWidth() const { return GetRect().x1 - GetRect().x0; }
    f32 AuthoredHeight() const { return GetRect().y1 - GetRect().y0; }

    f32 m_fDeltaSeconds = 0.0f;
    u32 m_uRepeatPhase = 0;
    f32 m_fRepeatTimer = 0.0f;
    f32 m_fRepeatDelay = 0.5f;
    f32 m_fRepeatInterval = 0.2f;
    Kelto_GUIMenu_Element_Text** m_ppxEntries = nullptr;
    Kelto_Rect* m_pxEntryRects = nullptr;
    Kelto_GUIMenu_Root* m_pxUpArrow = nullptr;
    Kelto_GUIMenu_Root* m_pxDownArrow = nullptr;
    Kelto_GUIMenu_Root* m_pxScrollBar = nullptr;
    bool m_bDraggingScrollBar = false;
    Kelto_RGBA m_xHighlightColour = Kelto_RGBA(1.0f, 1.0f, 1.0f, 1.0f);
    f32 m_fUpArrowFlashTimer = 0.0f;
    f32 m_fDownArrowFlashTimer = 0.0f;
    f32 m_fArrowFlashTime = 0.1f;
    u32 m_uEntryCount = 0;
    u32 m_uSelectedIndex = NO_SELECTION;
    u32 m_uPreviousSelectedIndex = NO_SELECTION;
    f32 m_fTargetScrollPosition = 0.0f;
    f32 m_fScrollPosition = 0.0f;
    f32 m_fScrollVelocity = 0.0f;
    u32 m_uMaxAllowedEntries = 0;
    u32 m_uAllocatedEntries = 0;
    u32 m_uMaxDisplayedEntries = 1;
    f32 m_fEntryGapY = 0.0f;
    Kelto_String m_xFontName;
    f32 m_fTextScale = 1.0f;
    f32 m_fMarqueeSpeed = 0.0f;
    u32 m_uTextListBoxFlags = 0;
    bool m_bLayoutDirty = false;
    bool m_bHighlightRising = false;
    f32 m_fHighlightAlpha = 1.0f;
    Kelto_GUIMenu_ConsoleVar m_xInitialSelectionVariable;
    Kelto_GUIMenu_ButtonSettings_Manager m_xCommandManager;
    Kelto_GUIMenu_ConsoleCmd m_xPopulateCommand;

    static Kelto_GUIMenu_Widget_TextListBox* s_pxThis;
    static f32 s_fHighlightPulseRate;
};

#endif
