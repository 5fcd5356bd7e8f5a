/*
 * Draws a group's parts in container order and passes hit tests on to the shared lookup, doing
 * neither while the group is hidden. Loading takes the base data, then the group's own fields,
 * then the child parts from one stream, so the order of the reads must match the data. The default
 * focus choice walks the same direct children that rendering does.
 */
#include "kelto/independent/guimenu/kelto_guimenu_widget_group.h"

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"

Kelto_GUIMenu_Widget_Group::Kelto_GUIMenu_Widget_Group()
{
    SetType(KELTO_GUIMENU_TYPEID_WIDGET_GROUP);
    SetSelectable(false);
}

void Kelto_GUIMenu_Widget_Group::Render(u32 uStateFlags)
{
    if (IsFlagSet(FLAG_HIDDEN))
        return;
    // Slots may be null. Child widgets get the caller's flags unchanged, while other parts always
    // have the normal state bit added.
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
        if (Kelto_GUIMenu_Root* pxChild = GetContainerPart(u))
            pxChild->Render(Kelto_GUIMenu_IsWidgetType(pxChild->GetType()) ? uStateFlags
                                                                             : (uStateFlags | KELTO_GUIMENU_WIDGET_STATE_NORMAL));
}

Kelto_GUIMenu_Root* Kelto_GUIMenu_Widget_Group::FindPartAt(const Kelto_Vector_2& xPosition)
{
    if (IsFlagSet(FLAG_HIDDEN))
        return nullptr;
    return Kelto_GUIMenu_Root::FindPartAt(xPosition);
}

bool Kelto_GUIMenu_Widget_Group::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent,
                                                    u32 uVersion)
{
    if (uVersion > HIGHEST_VERSION)
    {
        KELTO_ASSERTF(false, "Unrecognised GUI Menu ROOT chunk version '%u'", uVersion);
        return false;
    }
    const bool bBase = Kelto_GUIMenu_Widget_Base::ReadFromChunkStream(rxStream, pxParent, uVersion);
    // A group is never selected, whatever its data says.
    SetSelectable(false);
    if (!bBase)
        return false;
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUI Menu Group");
    u32 uValue = 0;
    u8 ucTemplate = 0;
    // Version 0 data has neither field, version 1 only the value, version 2 both; absent fields
    // stay zero. Members are assigned after both reads, so a failed read leaves them as they were.
    if ((uVersion >= 1 && !xReader.ReadU32(uValue)) || (uVersion >= 2 && !xReader.ReadByte(ucTemplate)))
        return false;
    m_uGroupValue = uValue;
    m_bGridTemplate = ucTemplate != 0;
    return Kelto_GUIMenu_Factory::ReadContainerParts(rxStream, this);
}

Kelto_GUIMenu_Widget_Base* Kelto_GUIMenu_Widget_Group::FindDefaultFocusWidget()
{
    Kelto_GUIMenu_Widget_Base* pxChoice = nullptr;
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
    {
        Kelto_GUIMenu_Root* pxChild = GetContainerPart(u);
        if (!pxChild || !Kelto_GUIMenu_IsWidgetType(pxChild->GetType()))
            continue;
        Kelto_GUIMenu_Widget_Base* pxWidget = dynamic_cast<Kelto_GUIMenu_Widget_Base*>(pxChild);
        if (!pxWidget || !pxWidget->IsSelectable() || IsInConditionHiddenWidget(pxWidget) ||
            pxWidget->GetContainerPartCount() == 0)
            continue;
        // The first eligible widget is the fallback, even if it is no button.
        if (!pxChoice)
        {
            pxChoice = pxWidget;
            continue;
        }
        if (pxWidget->GetType() != KELTO_GUIMENU_TYPEID_WIDGET_BUTTON)
            continue;
        // A button beats a non-button, then more exits win and ties keep the earlier one: buttons
        // with 2, 3 and 3 exits give the second.
        if (pxChoice->GetType() != KELTO_GUIMENU_TYPEID_WIDGET_BUTTON || pxWidget->CountNavExits() > pxChoice->CountNavExits())
            pxChoice = pxWidget;
    }
    return pxChoice;
}
