#ifndef KELTO_GUIMENU_WIDGET_LISTBOXENTRY_H
#define KELTO_GUIMENU_WIDGET_LISTBOXENTRY_H

// One entry of a list box: an entry template read from menu data and owned by the list box, or
// an entry built from a template at run time and filled by population. A template keeps the
// list box's population and visibility registries in step with its children: a child added,
// renamed or removed adds, moves or removes its two commands. Entries clip to the list box, not
// to themselves, and their parent is the list box.

#include "kelto/independent/guimenu/kelto_guimenu_widget_base.h"

class Kelto_GUIMenu_Widget_ListBoxEntry;

// What an entry needs of the list box it belongs to; the list box implements it.
class Kelto_GUIMenu_ListBoxEntryOwner
{
public:
    virtual ~Kelto_GUIMenu_ListBoxEntryOwner() = default;
    // The list box as a GUI object: the entries' parent.
    virtual Kelto_GUIMenu_Root* GetOwnerObject() = 0;
    virtual bool IsEntryTemplate(const Kelto_GUIMenu_Widget_ListBoxEntry* pxEntry) const = 0;
    // Added on every side of an entry's content bounds.
    virtual Kelto_Vector_2 GetEntryMargin() const = 0;
    virtual void AddPopulationFunction(u32 uChildID) = 0;
    virtual void AddVisibilityFunction(u32 uChildID) = 0;
    virtual void RemovePopulationFunction(u32 uChildID) = 0;
    virtual void RemoveVisibilityFunction(u32 uChildID) = 0;
    virtual void RenamePopulationFunction(u32 uOldID, u32 uNewID) = 0;
    virtual void RenameVisibilityFunction(u32 uOldID, u32 uNewID) = 0;
    // The commands registered for a template child, null for none.
    virtual Kelto_GUIMenu_ConsoleCmd* GetPopulationFunction(u32) { return nullptr; }
    virtual Kelto_GUIMenu_ConsoleCmd* GetVisibilityFunction(u32) { return nullptr; }
};

struct Kelto_GUIMenu_ImagePopulationData;

class Kelto_GUIMenu_Widget_ListBoxEntry : public Kelto_GUIMenu_Widget_Base
{
public:
    Kelto_GUIMenu_Widget_ListBoxEntry();
    ~Kelto_GUIMenu_Widget_ListBoxEntry() override = default;

    // The parent's clip rectangle; false without a parent.
    bool GetClipRect(Kelto_Rect& rxRect) const override;
    // The owning list box when there is one.
    Kelto_GUIMenu_Root* GetParent() const override;
    // The widget's blocks, then the children (through this entry's own AddToThisContainer).
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 uVersion) override;
    void OnChildPathHashChanged(u32 uOldHash, u32 uNewHash) override;
    bool AddToThisContainer(Kelto_GUIMenu_Root* pxObject) override;
    bool RemoveFromContainer(Kelto_GUIMenu_Root* pxObject) override;
    // The children are not told.
    bool OnMenuPageDeInit(Kelto_Message_GUIMenu_Notify*) override { return false; }
    void WidgetHook() override {}

    // Borrowed: the list box outlives its entries.
    void SetOwner(Kelto_GUIMenu_ListBoxEntryOwner* pxOwner) { m_pxOwner = pxOwner; }
    Kelto_GUIMenu_ListBoxEntryOwner* GetOwner() const { return m_pxOwner; }
    bool IsEntryTemplate() const { return m_pxOwner && m_pxOwner->IsEntryTemplate(this); }
    bool HasChanged() const { return m_bChanged; }
    void SetChanged(bool bChanged) { m_bChanged = bChanged; }

    // The union of the shown children's content (the children without flag 0x10000), widened
    // by the owner's margin; the last answer when no child has content.
    const Kelto_Rect& GetContentBounds();
    bool HasContentBounds() const;

    static Kelto_GUIMenu_Root* Create();

    // Population (the list box's population pass runs them on its entries).
    // Fills this entry's elements from the template's commands for the row; true when the row
    // has data. Refused (reported, false) while another population runs.
    bool Populate(u32 uIndex, Kelto_GUIMenu_Widget_ListBoxEntry* pxTemplate);
    // This entry's copy of the template element at the child index being populated, made (or
    // remade for another type) from the template element.
    Kelto_GUIMenu_Root* GetElement(Kelto_GUIMenu_Root* pxTemplateElement);
    // Each sets HasChanged to whether the value differs from the current element's, and
    // applies it when it does.
    void SetElementText(const Kelto_UnicodeChar* wszText);
    void SetElementAnimation(const Kelto_UnicodeChar* wszText);
    void SetElementImage(const Kelto_GUIMenu_ImagePopulationData& rxData);
    static bool HasCommand(const Kelto_GUIMenu_ConsoleCmd* pxCommand) { return pxCommand && !pxCommand->IsBlank(); }
    // A template's commands for its child (reported for an entry that is not a template).
    Kelto_GUIMenu_ConsoleCmd* GetPopulationFunction(u32 uChildID);
    Kelto_GUIMenu_ConsoleCmd* GetVisibilityFunction(u32 uChildID);

private:
    Kelto_GUIMenu_ListBoxEntryOwner* m_pxOwner = nullptr;
    Kelto_Rect m_xContentBounds = Kelto_Rect(0, 0, 0, 0);
    bool m_bChanged = false;
};

#endif
