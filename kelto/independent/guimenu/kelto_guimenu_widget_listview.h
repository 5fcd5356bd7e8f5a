#ifndef KELTO_GUIMENU_WIDGET_LISTVIEW_H
#define KELTO_GUIMENU_WIDGET_LISTVIEW_H

// The list view: a fixed number of items cloned from its first child (the item template), each
// bound to its index through its console bindings, laid out, stepped through and scrolled by a
// view object that the data chooses: a single column (type 0), a grid (type 3), or nothing
// (types 1 and 2). Scrolls of the views run for a fixed time.
//
// Main thread only.

#include "kelto/independent/guimenu/kelto_guimenu_widget_base.h"

class Kelto_GUIMenu_Widget_ListView;

class Kelto_GUIMenu_ListViewView
{
public:
    explicit Kelto_GUIMenu_ListViewView(Kelto_GUIMenu_Widget_ListView* pxListView) : m_pxListView(pxListView) {}
    virtual ~Kelto_GUIMenu_ListViewView() = default;
    virtual void Layout() {}
    virtual void UpdateItemStates() {}
    virtual u32 GetViewType() const = 0;
    virtual void CopyFrom(const Kelto_GUIMenu_ListViewView&) {}
    virtual u32 HandleInput(Kelto_GUIMenu_InputData*) { return 0; }
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream&, Kelto_GUIMenu_Root*, u32) { return true; }
    bool KeyRepeat(bool bPressed);

protected:
    // Every item FOCUSED when selected, else NORMAL.
    void SetItemStates();

    Kelto_GUIMenu_Widget_ListView* m_pxListView;
    s32 m_iRepeatState = 0;
    f32 m_fRepeatDelay = 0.5f;
    f32 m_fRepeatTimer = 0.0f;
    f32 m_fRepeatInterval = 0.5f;
};

// Types 1 and 2: nothing.
class Kelto_GUIMenu_ListViewView_Empty : public Kelto_GUIMenu_ListViewView
{
public:
    Kelto_GUIMenu_ListViewView_Empty(Kelto_GUIMenu_Widget_ListView* pxListView, u32 uType)
        : Kelto_GUIMenu_ListViewView(pxListView), m_uType(uType)
    {
    }
    u32 GetViewType() const override { return m_uType; }

private:
    u32 m_uType;
};

// Scrolls of the views: the first row (or column) moves from one value to another in this time.
struct Kelto_GUIMenu_ListViewScroll
{
    static constexpr u64 DURATION_MS = 500;
    s32 iState = 0;
    u64 uStartTime = 0;
    u64 uDuration = DURATION_MS;
    f32 fFrom = 0.0f;
    f32 fTo = 0.0f;
    void Start(s32 iNewState, f32 fFromIn, f32 fToIn);
    // The value at this moment; the scroll ends (state 0) once its time is out.
    f32 Step();
};

class Kelto_GUIMenu_ListViewView_Default : public Kelto_GUIMenu_ListViewView
{
public:
    using Kelto_GUIMenu_ListViewView::Kelto_GUIMenu_ListViewView;
    void Layout() override;
    void UpdateItemStates() override { SetItemStates(); }
    u32 GetViewType() const override { return 0; }
    void CopyFrom(const Kelto_GUIMenu_ListViewView& rxSource) override;
    u32 HandleInput(Kelto_GUIMenu_InputData* pxInput) override;
    // Zero or fewer visible rows are reported and taken as 1.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root*, u32) override;
    void SetVisibleRows(s32 iRows);
    s32 GetVisibleRows() const { return m_iVisibleRows; }
    f32 GetFirstRow() const { return m_fFirstRow; }
    const Kelto_GUIMenu_ListViewScroll& GetScroll() const { return m_xScroll; }

private:
    s32 m_iVisibleRows = 2;
    f32 m_fFirstRow = 0.0f;
    Kelto_GUIMenu_ListViewScroll m_xScroll;
};

class Kelto_GUIMenu_ListViewView_Grid : public Kelto_GUIMenu_ListViewView
{
public:
    using Kelto_GUIMenu_ListViewView::Kelto_GUIMenu_ListViewView;
    void Layout() override;
    void UpdateItemStates() override { SetItemStates(); }
    u32 GetViewType() const override { return 3; }
    void CopyFrom(const Kelto_GUIMenu_ListViewView& rxSource) override;
    u32 HandleInput(Kelto_GUIMenu_InputData* pxInput) override;
    // Zero or fewer rows, columns or visible columns are reported and taken as 1.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root*, u32) override;
    void SetShape(s32 iVisibleRows, s32 iVisibleColumns, s32 iColumns);
    s32 GetColumns() const { return m_iColumns; }

private:
    s32 m_iVisibleRows = 2;
    s32 m_iVisibleColumns = 2;
    s32 m_iColumns = 2;
    Kelto_GUIMenu_ListViewScroll m_xScroll;
    f32 m_fFirstColumn = 0.0f;
    f32 m_fFirstRow = 0.0f;
};

class Kelto_GUIMenu_Widget_ListView : public Kelto_GUIMenu_Widget_Base
{
public:
    // The item counts of the records are 16-bit.
    static constexpr s32 MAX_ITEMS = 0xFFFF;

    Kelto_GUIMenu_Widget_ListView();
    ~Kelto_GUIMenu_Widget_ListView() override;

    void Render(u32 uStateFlags) override;
    void Update(f32 fDeltaTime) override;
    void Copy(const Kelto_GUIMenu_Root* pxSource) override;
    u32 HandleInput(Kelto_GUIMenu_InputData* pxInput) override;
    // A view type other than 0 to 3 is reported and fails the read (the default view stays).
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 uVersion) override;
    void TriggerEvent(u32 eEvent, bool bRecurse) override;
    bool OnMenuPageInit(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnMenuPageDeInit(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnValueRequest(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnInputAction(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnEnableChanged(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    void WidgetHook() override {}

    // A new view of the type, null (reported) for another.
    static Kelto_GUIMenu_ListViewView* CreateViewInstance(Kelto_GUIMenu_Widget_ListView* pxListView, u32 uType);
    Kelto_GUIMenu_ListViewView* GetView() const { return m_pxView; }
    // Takes ownership; null is ignored.
    void SetView(Kelto_GUIMenu_ListViewView* pxView);
    s32 GetItemCount() const { return m_iItemCount; }
    // A count below 0 or above MAX_ITEMS is reported and changes nothing.
    void SetItemCount(s32 iCount);
    s32 GetSelectedIndex() const { return m_iSelectedIndex; }
    void SetSelectedIndex(s32 iIndex) { m_iSelectedIndex = iIndex; }
    // Item i is child i + 1; null past them.
    Kelto_GUIMenu_Root* GetItem(s32 iIndex) const;
    s32 GetMadeItemCount() const { return (s32)GetContainerPartCount() - 1; }
    bool NeedsLayout() const { return m_bNeedsLayout; }
    void SetNeedsLayout(bool bNeeds) { m_bNeedsLayout = bNeeds; }
    f32 GetDeltaTime() const { return m_fDeltaTime; }
    void SetDeltaTime(f32 fDelta) { m_fDeltaTime = fDelta; }

    static Kelto_GUIMenu_Root* Create();

private:
    void CreateItems();
    void SendSelection();

    Kelto_GUIMenu_ListViewView* m_pxView = nullptr;
    s32 m_iItemCount = 1;
    s32 m_iSelectedIndex = -1;
    f32 m_fDeltaTime = 0.0f;
    bool m_bNeedsLayout = false;
};

#endif
