#ifndef KELTO_GUIMENU_WIDGET_DROPDOWN_H
#define KELTO_GUIMENU_WIDGET_DROPDOWN_H

// The drop-down: a face showing one choice and a list box child that opens for choosing. The
// list's selection output variable holds the choice; while closed the drop-down follows it, while
// open the list takes the input and the choice is committed by ACCEPT or a click on an entry, or
// thrown away by BACK. Each other child (text or image) is the face: its population command runs
// every frame with the committed index and its printed line becomes the child's text.
//
// Main thread only. The face's population state is one set for all drop-downs: a face command
// that populates another drop-down meanwhile is refused with a report.

#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_base.h"

class Kelto_GUIMenu_Widget_ListBox;

class Kelto_GUIMenu_Widget_DropDown : public Kelto_GUIMenu_Widget_Base
{
public:
    static constexpr u32 HIGHEST_VERSION = 1;

    Kelto_GUIMenu_Widget_DropDown();
    ~Kelto_GUIMenu_Widget_DropDown() override = default;

    void Render(u32 uStateFlags) override;
    void Update(f32 fDeltaTime) override;
    u32 HandleInput(Kelto_GUIMenu_InputData* pxInput) override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 uVersion) override;
    void OnChildPathHashChanged(u32 uOldHash, u32 uNewHash) override;
    bool AddToThisContainer(Kelto_GUIMenu_Root* pxObject) override;
    bool RemoveFromContainer(Kelto_GUIMenu_Root* pxObject) override;
    void RenderFunctionalInfo(u32*, s32) override {}
    bool OnMenuPageInit(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnMenuPageDeInit(Kelto_Message_GUIMenu_Notify*) override { return true; }
    bool OnValueChanged(Kelto_Message_GUIMenu_Notify*) override { return true; }
    bool OnValueRequest(Kelto_Message_GUIMenu_Notify*) override { return true; }
    bool OnInputAction(Kelto_Message_GUIMenu_Notify*) override { return IsSelectable(); }
    bool OnFocusGained(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnFocusLost(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnEnableChanged(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    void WidgetHook() override {}

    // One command per face child, keyed by the child's ID. A second of one ID is reported and
    // adds nothing (null).
    Kelto_GUIMenu_ConsoleCmd* AddPopulationFunction(u32 uItem);
    bool RemovePopulationFunction(u32 uItem);
    // False, nothing changed, when uNew is present or uOld is not.
    bool RenamePopulationFunction(u32 uOld, u32 uNew);
    Kelto_GUIMenu_ConsoleCmd* GetPopulationFunction(u32 uItem);
    static bool HasPopulationCommand(const Kelto_GUIMenu_ConsoleCmd* pxCommand)
    {
        return pxCommand && !pxCommand->IsBlank();
    }

    // The first list box child, null for none.
    Kelto_GUIMenu_Widget_ListBox* FindList() const;
    void SetListOpen(bool bOpen);
    bool IsOpen() const { return m_bOpen; }
    u32 GetSelectedIndex() const { return m_uSelectedIndex; }
    bool GetUpdateVarWhileOpen() const { return m_bUpdateVarWhileOpen; }
    void SetUpdateVarWhileOpen(bool bUpdate) { m_bUpdateVarWhileOpen = bUpdate; }

    // Output callbacks of the face's commands.
    static void PopulateText(const Kelto_UnicodeChar* wszOutput);
    static void PopulateImage(const Kelto_UnicodeChar* wszOutput);

    static Kelto_GUIMenu_Root* Create();

private:
    typedef Kelto_TemplateTree<u32, Kelto_GUIMenu_ConsoleCmd> FunctionTree;

    void PopulateFace();
    void ProcessOpenCloseInput(u32 uBits);
    // The committed index to the list and its variable.
    void WriteBackSelection(Kelto_GUIMenu_Widget_ListBox* pxList);

    bool m_bOpen = false;
    u32 m_uSelectedIndex = 0;
    bool m_bSelectionInitialised = false;
    bool m_bUpdateVarWhileOpen = false;
    FunctionTree m_xPopulationFunctionTree;
    Kelto_Rect m_xClosedBounds = Kelto_Rect(0, 0, 0, 0);

    static Kelto_GUIMenu_Widget_DropDown* s_pxPopulatingDropDown;
    static u32 s_uPopulatingChild;
};

#endif
