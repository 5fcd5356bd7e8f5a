#ifndef KELTO_GUIMENU_WIDGET_GRID_H
#define KELTO_GUIMENU_WIDGET_GRID_H

// The grid: a table of like cells made at run time from one template group, each copy bound to
// its index through the console bindings of its objects. A cell shows while one of its objects
// reports data; shown cells flow left to right and top to bottom, hidden ones take no place. A
// cell cursor moves with the direction inputs (wrapping where no exit leads away) or follows the
// pointer; the content scrolls toward the selection and by up to two path elements used as
// scroll bars; the selected cell's index is handed to the grid's button commands.
//
// Main thread only.

#include "kelto/independent/guimenu/kelto_guimenu_commandmanager.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_base.h"

class Kelto_GUIMenu_Element_Path;
class Kelto_GUIMenu_Widget_Group;

class Kelto_GUIMenu_Widget_Grid : public Kelto_GUIMenu_Widget_Base
{
public:
    static constexpr u32 HIGHEST_VERSION = 1;
    // The cells are children, whose count is 16-bit.
    static constexpr u32 MAX_CELLS = 0xFFFF;

    Kelto_GUIMenu_Widget_Grid();
    ~Kelto_GUIMenu_Widget_Grid() override;

    void Render(u32 uStateFlags) override;
    void Update(f32 fDeltaTime) override;
    void Copy(const Kelto_GUIMenu_Root* pxSource) override;
    u32 HandleInput(Kelto_GUIMenu_InputData* pxInput) override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 uVersion) override;
    bool RemoveFromContainer(Kelto_GUIMenu_Root* pxObject) override;
    // Events 1 to 16 stay out of the template and the cells.
    void TriggerEvent(u32 eEvent, bool bRecurse) override;
    void RenderFunctionalInfo(u32* puLineCount, s32 iColumn) override;
    bool OnMenuPageInit(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnMenuPageDeInit(Kelto_Message_GUIMenu_Notify*) override { return true; }
    bool OnValueChanged(Kelto_Message_GUIMenu_Notify*) override { return true; }
    bool OnValueRequest(Kelto_Message_GUIMenu_Notify*) override { return true; }
    bool OnInputAction(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnFocusGained(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnFocusLost(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnEnableChanged(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    void WidgetHook() override {}

    // The shape: 0 columns or rows are reported and leave the grid without cells; a product
    // above MAX_CELLS (or one that does not fit 32 bits) is reported and changes nothing.
    void SetShape(u32 uColumns, u32 uRows);
    u32 GetColumns() const { return m_uColumns; }
    u32 GetRows() const { return m_uRows; }
    void SetMaxCells(s32 iMax) { m_iMaxCells = iMax; }
    void SetKeepFlags(bool bKeepSelectionOnFocusLost, bool bRememberPosition)
    {
        m_bKeepSelectionOnFocusLost = bKeepSelectionOnFocusLost;
        m_bRememberPosition = bRememberPosition;
    }
    void SetScrollEnabled(bool bEnabled) { m_bScrollEnabled = bEnabled; }
    void SetCellShift(const Kelto_Vector_2& vShift) { m_vCellShift = vShift; }
    Kelto_GUIMenu_ButtonSettings_Manager& GetCommandManager() { return m_xCommandManager; }

    // The group becomes the template: its authored rectangle is the cell's.
    void SetTemplate(Kelto_GUIMenu_Widget_Group* pxGroup);
    Kelto_GUIMenu_Widget_Group* GetTemplate() const { return m_pxTemplate; }
    void BuildCells();
    void DestroyCells();
    bool AreCellsBuilt() const { return m_bCellsBuilt; }
    // Columns x rows, capped by the maximum when it is above 0; 0 for a shape without cells.
    u32 GetCellCount() const;
    // Null past the cells.
    Kelto_GUIMenu_Widget_Group* GetCell(s32 iIndex) const;
    // The shown cell at that place of the flow, -1 for none.
    s32 GetCellAt(s32 iColumn, s32 iRow) const;
    bool GetCellPosition(s32 iIndex, s32& riColumn, s32& riRow) const;
    bool IsCellSelectable(s32 iIndex) const;
    void SelectCell(s32 iIndex);
    s32 GetSelectedCell() const { return m_iSelectedCell; }
    // Whether the direction bits were taken; false leaves the cursor outside and the selection.
    bool MoveSelection(u32 uInputBits);
    void EnterSelection(u32 uDirectionBits);
    void RunSelectionCommands(u32 uInputBits);
    s32 GetCursorColumn() const { return m_iCursorColumn; }
    s32 GetCursorRow() const { return m_iCursorRow; }
    void SetCursor(s32 iColumn, s32 iRow)
    {
        m_iCursorColumn = iColumn;
        m_iCursorRow = iRow;
    }
    s32 GetSavedColumn() const { return m_iSavedColumn; }
    s32 GetSavedRow() const { return m_iSavedRow; }

    void SetVerticalScrollBar(Kelto_GUIMenu_Element_Path* pxBar) { m_pxVerticalScrollBar = pxBar; }
    void SetHorizontalScrollBar(Kelto_GUIMenu_Element_Path* pxBar) { m_pxHorizontalScrollBar = pxBar; }
    Kelto_GUIMenu_Element_Path* GetVerticalScrollBar() const { return m_pxVerticalScrollBar; }
    Kelto_GUIMenu_Element_Path* GetHorizontalScrollBar() const { return m_pxHorizontalScrollBar; }
    const Kelto_Vector_2& GetScrollFraction() const { return m_vScrollFraction; }
    const Kelto_Vector_2& GetCellScrollOffset() const { return m_vScrollOffset; }
    const Kelto_Vector_2& GetTargetScrollOffset() const { return m_vTargetScrollOffset; }

    static bool IsGeneratedCell(const Kelto_GUIMenu_Root* pxChild);
    static bool IsGridManaged(const Kelto_GUIMenu_Root* pxChild);
    // The object's last data command succeeded, or one of its descendants'.
    static bool HasBoundContent(const Kelto_GUIMenu_Root* pxObject);

    static Kelto_GUIMenu_Root* Create();

private:
    void LayoutCells();
    void UpdateScrollTargets(const Kelto_Rect& xContent);
    void ScrollToSelection(const Kelto_Rect& xContent);
    bool TryGrabScrollBar(Kelto_GUIMenu_Element_Path* pxBar, const Kelto_Vector_2& xPoint);
    // The last group child marked as the template, else the last group child.
    void ChooseTemplate();
    // Links the bars of these IDs when they name path elements.
    void LinkScrollBars(u32 uHorizontalID, u32 uVerticalID);

    Kelto_GUIMenu_Widget_Group* m_pxTemplate = nullptr;
    u32 m_uColumns = 2;
    u32 m_uRows = 2;
    bool m_bKeepSelectionOnFocusLost = false;
    bool m_bRememberPosition = false;
    bool m_bCellsBuilt = false;
    bool m_bScrollEnabled = true;
    Kelto_GUIMenu_Widget_Group** m_ppxCells = nullptr;
    u32 m_uCellArraySize = 0;
    s32 m_iSelectedCell = -1;
    s32 m_iCursorColumn = -1;
    s32 m_iCursorRow = -1;
    s32 m_iMaxCells = 0;
    s32 m_iSavedColumn = -1;
    s32 m_iSavedRow = -1;
    Kelto_Rect m_xTemplateBounds = Kelto_Rect(0.0f, 0.0f, 0.0f, 0.0f);
    Kelto_Vector_2 m_vScrollFraction = Kelto_Vector_2(0.0f, 0.0f);
    Kelto_Vector_2 m_vTargetScrollOffset = Kelto_Vector_2(0.0f, 0.0f);
    Kelto_Vector_2 m_vScrollOffset = Kelto_Vector_2(0.0f, 0.0f);
    Kelto_Vector_2 m_vCellShift = Kelto_Vector_2(0.0f, 0.0f);
    Kelto_GUIMenu_Element_Path* m_pxVerticalScrollBar = nullptr;
    Kelto_GUIMenu_Element_Path* m_pxHorizontalScrollBar = nullptr;
    f32 m_fScrollBarGrabOffset = 0.0f;
    Kelto_GUIMenu_Element_Path* m_pxDraggedScrollBar = nullptr;
    Kelto_GUIMenu_ButtonSettings_Manager m_xCommandManager;
    bool m_bScrollToSelection = false;
};

#endif
