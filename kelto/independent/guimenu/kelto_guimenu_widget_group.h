#ifndef KELTO_GUIMENU_WIDGET_GROUP_H
#define KELTO_GUIMENU_WIDGET_GROUP_H

// A container widget: it draws all its children whatever its own state and is never selected
// itself. A page choosing its first focus asks a group for its preferred child
// (FindDefaultFocusWidget); the grid widget uses groups as its template and its cells.

#include "kelto/independent/guimenu/kelto_guimenu_widget_base.h"

class Kelto_GUIMenu_Widget_Group : public Kelto_GUIMenu_Widget_Base
{
public:
    static constexpr u32 HIGHEST_VERSION = 2;

    Kelto_GUIMenu_Widget_Group();
    ~Kelto_GUIMenu_Widget_Group() override = default;

    // Widget children with the state flags as given, the others with NORMAL added.
    void Render(u32 uStateFlags) override;
    // Null while hidden; the group itself is never the answer.
    Kelto_GUIMenu_Root* FindPartAt(const Kelto_Vector_2& xPosition) override;
    // The widget's blocks, the group's fields by version, then the children.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 uVersion) override;
    void WidgetHook() override {}

    // The child a page should focus first: the first selectable child widget with children (none
    // of its widget ancestors hidden by its conditions), replaced by a later button when the
    // choice is not a button, or by a button with more exits than the chosen button.
    Kelto_GUIMenu_Widget_Base* FindDefaultFocusWidget();

    u32 GetGroupValue() const { return m_uGroupValue; }
    bool IsGridTemplate() const { return m_bGridTemplate; }
    void SetGridTemplate(bool bTemplate) { m_bGridTemplate = bTemplate; }
    bool IsGridCell() const { return m_bGridCell; }
    void SetGridCell(bool bCell) { m_bGridCell = bCell; }

private:
    u32 m_uGroupValue = 0;
    bool m_bGridTemplate = false;
    bool m_bGridCell = false;
};

#endif
