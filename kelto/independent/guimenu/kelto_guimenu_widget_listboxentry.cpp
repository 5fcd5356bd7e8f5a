/*
 * Ties a list box entry to its owner, which supplies the parent and clip rectangle and, for an
 * entry template, holds two commands per child, keyed by the child's ID. Adding, renaming or
 * removing a child goes to the base class first and is then repeated in the owner's registries, so
 * the two stay matched. The owner has to be set before children are read or added: without one, or
 * in an entry the owner does not call a template, no command is registered and an added child is
 * sent the page-initialise event instead.
 */
#include "kelto/independent/guimenu/kelto_guimenu_widget_listboxentry.h"

#include "kelto/independent/guimenu/kelto_guimenu_element.h"

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/guimenu/kelto_guimenu_trigger.h"

namespace
{
// An object flag: the object is left out of its entry's content bounds.
const u32 FLAG_NOT_IN_CONTENT = 0x10000;

const Kelto_GUIMenu_Widget_ListBoxEntry* AsEntry(const Kelto_GUIMenu_Root* pxObject)
{
    // The type ID is compared first, so the dynamic_cast runs only on objects that claim to be
    // entries; null or another type gives null.
    return pxObject && pxObject->GetType() == KELTO_GUIMENU_TYPEID_WIDGET_LISTBOXENTRY
               ? dynamic_cast<const Kelto_GUIMenu_Widget_ListBoxEntry*>(pxObject)
               : nullptr;
}
} // namespace

Kelto_GUIMenu_Widget_ListBoxEntry::Kelto_GUIMenu_Widget_ListBoxEntry()
{
    SetType(KELTO_GUIMENU_TYPEID_WIDGET_LISTBOXENTRY);
}

Kelto_GUIMenu_Root* Kelto_GUIMenu_Widget_ListBoxEntry::Create()
{
    return KELTO_NEW Kelto_GUIMenu_Widget_ListBoxEntry;
}

Kelto_GUIMenu_Root* Kelto_GUIMenu_Widget_ListBoxEntry::GetParent() const
{
    // An owner may still return no object; the base class's parent is then used, as for an entry
    // without an owner.
    if (m_pxOwner)
        if (Kelto_GUIMenu_Root* pxOwner = m_pxOwner->GetOwnerObject())
            return pxOwner;
    return Kelto_GUIMenu_Widget_Base::GetParent();
}

bool Kelto_GUIMenu_Widget_ListBoxEntry::GetClipRect(Kelto_Rect& rxRect) const
{
    // GetParent is this class's own, so with an owner the rectangle comes from the list box.
    // Without a parent rxRect is left unwritten.
    const Kelto_GUIMenu_Root* pxParent = GetParent();
    return pxParent ? pxParent->GetClipRect(rxRect) : false;
}

bool Kelto_GUIMenu_Widget_ListBoxEntry::HasContentBounds() const
{
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
        if (const Kelto_GUIMenu_Widget_ListBoxEntry* pxEntry = AsEntry(GetContainerPart(u)))
            if (pxEntry->HasContentBounds())
                return true;
    return false;
}

const Kelto_Rect& Kelto_GUIMenu_Widget_ListBoxEntry::GetContentBounds()
{
    if (!HasContentBounds() || GetContainerPartCount() == 0)
        return m_xContentBounds;
    Kelto_Rect xUnion(0, 0, 0, 0);
    bool bAny = false;
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
    {
        Kelto_GUIMenu_Root* pxChild = GetContainerPart(u);
        if (!pxChild || pxChild->IsFlagSet(FLAG_HIDDEN | FLAG_DISPLAY_CONDITIONS_FAILED | FLAG_NOT_IN_CONTENT))
            continue;
        const Kelto_GUIMenu_Widget_ListBoxEntry* pxEntry = AsEntry(pxChild);
        const Kelto_Rect xChild = pxEntry ? const_cast<Kelto_GUIMenu_Widget_ListBoxEntry*>(pxEntry)->GetContentBounds()
                                          : pxChild->GetScreenRect();
        if (!bAny)
            xUnion = xChild;
        else
        {
            xUnion.x0 = xChild.x0 < xUnion.x0 ? xChild.x0 : xUnion.x0;
            xUnion.y0 = xChild.y0 < xUnion.y0 ? xChild.y0 : xUnion.y0;
            xUnion.x1 = xChild.x1 > xUnion.x1 ? xChild.x1 : xUnion.x1;
            xUnion.y1 = xChild.y1 > xUnion.y1 ? xChild.y1 : xUnion.y1;
        }
        bAny = true;
    }
    if (m_pxOwner)
    {
        const Kelto_Vector_2 xMargin = m_pxOwner->GetEntryMargin();
        xUnion.x0 -= xMargin.x;
        xUnion.y0 -= xMargin.y;
        xUnion.x1 += xMargin.x;
        xUnion.y1 += xMargin.y;
    }
    m_xContentBounds = xUnion;
    return m_xContentBounds;
}

void Kelto_GUIMenu_Widget_ListBoxEntry::OnChildPathHashChanged(u32 uOldHash, u32 uNewHash)
{
    Kelto_GUIMenu_Widget_Base::OnChildPathHashChanged(uOldHash, uNewHash);
    // A child that had no ID yet (it is being added) has no commands to move.
    if (!IsEntryTemplate() || uOldHash == 0 || uOldHash == uNewHash)
        return;
    // IsEntryTemplate is true only with an owner set, so m_pxOwner needs no check of its own here
    // or when children are added and removed.
    m_pxOwner->RenamePopulationFunction(uOldHash, uNewHash);
    m_pxOwner->RenameVisibilityFunction(uOldHash, uNewHash);
}

bool Kelto_GUIMenu_Widget_ListBoxEntry::AddToThisContainer(Kelto_GUIMenu_Root* pxObject)
{
    // A child the base class refuses gets neither commands nor an event.
    if (!Kelto_GUIMenu_Widget_Base::AddToThisContainer(pxObject))
        return false;
    if (IsEntryTemplate())
    {
        // The ID is the key of both commands, so it is brought up to date before they are
        // registered; under a stale ID a later rename or removal would not find them.
        pxObject->UpdatePathHashID();
        m_pxOwner->AddPopulationFunction(pxObject->GetID());
        m_pxOwner->AddVisibilityFunction(pxObject->GetID());
    }
    else
        pxObject->TriggerEvent(KELTO_GUIMENU_TRIGGER_EVENT_PAGE_INITIALISE, true);
    return true;
}

bool Kelto_GUIMenu_Widget_ListBoxEntry::RemoveFromContainer(Kelto_GUIMenu_Root* pxObject)
{
    const bool bRemoved = Kelto_GUIMenu_Widget_Base::RemoveFromContainer(pxObject);
    // The child's ID is read after the base class has let it go, so the object must still exist
    // here. A failed removal leaves its commands registered.
    if (bRemoved && pxObject && IsEntryTemplate())
    {
        m_pxOwner->RemovePopulationFunction(pxObject->GetID());
        m_pxOwner->RemoveVisibilityFunction(pxObject->GetID());
    }
    return bRemoved;
}

bool Kelto_GUIMenu_Widget_ListBoxEntry::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent,
                                                           u32 uVersion)
{
    // For version 0 the position is set to the origin after this read, so a position set by the
    // base class does not survive.
    if (!Kelto_GUIMenu_Widget_Base::ReadFromChunkStream(rxStream, pxParent, uVersion))
        return false;
    if (uVersion == 0)
        SetPosition(Kelto_Vector_2(0.0f, 0.0f));
    if (!Kelto_GUIMenu_Factory::ReadContainerParts(rxStream, this))
        return false;
    // Records before version 2 had no clip flag of their own: their elements are drawn clipped
    // to the list box.
    if (uVersion < 2)
        for (u32 u = 0; u < GetContainerPartCount(); ++u)
        {
            // Only direct children are changed. The type test is what makes the static_cast valid.
            Kelto_GUIMenu_Root* pxChild = GetContainerPart(u);
            if (pxChild && Kelto_GUIMenu_IsElementType(pxChild->GetType()))
                static_cast<Kelto_GUIMenu_Element_Base*>(pxChild)->SetClipToParent(true);
        }
    return true;
}
