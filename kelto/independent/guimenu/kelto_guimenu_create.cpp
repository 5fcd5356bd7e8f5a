// The GUI menu system's creation of menu objects by code: new objects by type ID with generated
// names, deep copies of object trees, and the shortcuts that make a page or one element with its
// content.

#include <cstdio>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_allocators.h"
#include "kelto/independent/guimenu/kelto_guimenu_image.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_path.h"
#include "kelto/independent/guimenu/kelto_guimenu_statustext.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_text.h"

namespace
{
// The last generated name and the three counters of objects made by code.
char s_acCreatedName[64];
// One number runs through all widget kinds and another through all element kinds: a button and
// then a slider become Widget_Button_0000 and Widget_Slider_0001.
u32 s_uCreatedPages = 0;
u32 s_uCreatedWidgets = 0;
u32 s_uCreatedElements = 0;

// The clone's "%s_%u" name.
const u32 CLONE_NAME_SIZE = 128;

const char* CreatedWidgetKind(u32 eTypeID)
{
    static const char* const s_aszKinds[] = {"Button",   "CheckBox",    "Slider",       "TextBox",  "TextListBox",
                                             "Group",    "AnimImage",   "ProgressBar",  "Numeric",  "ListBox",
                                             "ListBoxEntry", "Unknown", "DropDown",     "Grid",     "ListView"};
    // An ID below the button's wraps round to a huge unsigned value, so one comparison turns away
    // IDs on either side of the table. Offset 2 gives Slider; offset 15 is past the end and gives
    // Unknown.
    const u32 u = eTypeID - KELTO_GUIMENU_TYPEID_WIDGET_BUTTON;
    return u < KELTO_ARRAY_SIZE(s_aszKinds) ? s_aszKinds[u] : "Unknown";
}

const char* CreatedElementKind(u32 eTypeID)
{
    static const char* const s_aszKinds[] = {"Image", "Text", "Path", "Unknown", "StatusText", "FMV", "Custom"};
    const u32 u = eTypeID - KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE;
    return u < KELTO_ARRAY_SIZE(s_aszKinds) ? s_aszKinds[u] : "Unknown";
}

// Null both for the list box variant, refused before the allocators are asked, and for a type
// without an allocate function; SetUpNewObject reports either.
Kelto_GUIMenu_Root* AllocateCreated(u32 eTypeID)
{
    if (eTypeID == KELTO_GUIMENU_TYPEID_WIDGET_LISTBOX_VARIANT)
        return nullptr;
    Kelto_GUIMenu_Allocators::AllocateFunction pfnAllocate = Kelto_GUIMenu_Allocators::Find(eTypeID);
    return pfnAllocate ? pfnAllocate() : nullptr;
}
} // namespace

void Kelto_GUIMenu_System::ResetGeneratedNames()
{
    s_acCreatedName[0] = '\0';
    s_uCreatedPages = 0;
    s_uCreatedWidgets = 0;
    s_uCreatedElements = 0;
}

// Takes the allocator's result as it comes, null included, so callers need not check it first. The
// type picks the name's prefix and counter; a type outside the three cases gets the rectangle but
// no name here.
Kelto_GUIMenu_Root* Kelto_GUIMenu_System::SetUpNewObject(u32 eTypeID, Kelto_GUIMenu_Root* pxItem,
                                                         const Kelto_Rect& xRect, bool bAddToMenuList)
{
    KELTO_ASSERTF(pxItem, "Failed to create menu item of type '%d'", static_cast<s32>(eTypeID));
    if (!pxItem)
        return nullptr;
    pxItem->SetRect(xRect);
    if (eTypeID >= KELTO_GUIMENU_TYPEID_WIDGET_BUTTON && eTypeID <= 2998)
    {
        // The format pads but does not cap: 12 is written as 0012 and 10000 takes five digits. The
        // buffer is shared, so its text lasts only until the next object is named.
        std::snprintf(s_acCreatedName, sizeof(s_acCreatedName), "Widget_%s_%04u", CreatedWidgetKind(eTypeID),
                      s_uCreatedWidgets++);
        pxItem->SetName(s_acCreatedName);
        // A list box would also give the rectangle to its inner part; this list box has no part apart from
        // itself, which took the rectangle above.
    }
    else if (eTypeID >= KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE && eTypeID <= 1998)
    {
        std::snprintf(s_acCreatedName, sizeof(s_acCreatedName), "Element_%s_%04u", CreatedElementKind(eTypeID),
                      s_uCreatedElements++);
        pxItem->SetName(s_acCreatedName);
        if (eTypeID == KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE)
            pxItem->SetFlag(Kelto_GUIMenu_Root::FLAG_CREATED_BY_CODE, true);
    }
    else if (eTypeID == KELTO_GUIMENU_TYPEID_MENUPAGE)
    {
        std::snprintf(s_acCreatedName, sizeof(s_acCreatedName), "MenuPage_%04u", s_uCreatedPages++);
        pxItem->SetName(s_acCreatedName);
        // Follows the naming and comes before the page enters the menu list. Widgets and elements
        // get no such call here; CloneMenuItem makes it for its copies.
        pxItem->UpdatePathHashID();
        if (bAddToMenuList)
            AddToMenuList(static_cast<Kelto_GUIMenu_Menu_Page*>(pxItem));
    }
    return pxItem;
}

// The last argument matters for pages alone, so the true passed by the element shortcuts puts
// nothing in the menu list.
Kelto_GUIMenu_Root* Kelto_GUIMenu_System::CreateMenuItem(u32 eTypeID, const Kelto_Rect& xRect, bool bAddToMenuList)
{
    return SetUpNewObject(eTypeID, AllocateCreated(eTypeID), xRect, bAddToMenuList);
}

Kelto_GUIMenu_Element_Text** Kelto_GUIMenu_System::CreateTextElementArray(u32 uCount)
{
    if (uCount == 0)
        return nullptr;
    // Nothing here keeps the array, so its release falls to the caller. A slot is null when its
    // element could not be created.
    Kelto_GUIMenu_Element_Text** ppxTexts = KELTO_NEW Kelto_GUIMenu_Element_Text*[uCount];
    for (u32 u = 0; u < uCount; ++u)
        ppxTexts[u] = static_cast<Kelto_GUIMenu_Element_Text*>(
            CreateMenuItem(KELTO_GUIMENU_TYPEID_ELEMENT_TEXT, Kelto_Rect(0.0f, 0.0f, 0.0f, 0.0f), true));
    return ppxTexts;
}

// Works from the top down: the object is made, named and put into pxParent, then each part is
// cloned into it by recursion, and the source's own fields are copied last. With a null pxParent
// the copy stands alone.
Kelto_GUIMenu_Root* Kelto_GUIMenu_System::CloneMenuItem(Kelto_GUIMenu_Root* pxParent, const Kelto_GUIMenu_Root* pxSource,
                                                        const char* szName)
{
    if (!pxSource)
        return nullptr;
    Kelto_GUIMenu_Root* pxNew = nullptr;
    // Met when a list box is cloned: the new box already holds its entry when the recursion
    // reaches the source's, so that entry is reused and szName is ignored. An entry cloned without
    // a parent is created like other types.
    if (pxSource->GetType() == KELTO_GUIMENU_TYPEID_WIDGET_LISTBOXENTRY && pxParent)
    {
        // A list box owns its one entry; the copy goes over it.
        for (u32 u = 0; u < pxParent->GetContainerPartCount() && !pxNew; ++u)
        {
            Kelto_GUIMenu_Root* pxChild = pxParent->GetContainerPart(u);
            if (pxChild && pxChild->GetType() == KELTO_GUIMENU_TYPEID_WIDGET_LISTBOXENTRY)
                pxNew = pxChild;
        }
        KELTO_ASSERT(pxNew, "Failed to find existing listbox entry to copy over");
        if (!pxNew)
            return nullptr;
    }
    else
    {
        // False keeps a cloned page out of the menu list. The generated name is replaced below,
        // though its counter has moved on.
        pxNew = CreateMenuItem(pxSource->GetType(), Kelto_Rect(0.0f, 0.0f, 0.0f, 0.0f), false);
        if (!pxNew)
            return nullptr;
        const char* szSourceName = pxSource->GetName().GetString() ? pxSource->GetName().GetString() : "";
        char acName[CLONE_NAME_SIZE];
        // The name is settled before the object joins the parent, so the search cannot match the
        // new object and the count leaves it out. With Icon already among 3 parts, a clone of Icon
        // becomes Icon_3; without such a part it stays Icon.
        if (szName)
            pxNew->SetName(szName);
        else if (pxParent && pxParent->FindContainerPartByNameHash(pxSource->GetNameHashID(), true))
        {
            std::snprintf(acName, sizeof(acName), "%s_%u", szSourceName, pxParent->GetContainerPartCount());
            pxNew->SetName(acName);
        }
        else
            pxNew->SetName(szSourceName);
        if (pxParent && !pxParent->AddToThisContainer(pxNew))
        {
            KELTO_ASSERT(false, "Failed to add GuiMenu object to parent");
            // The parent did not take the object, so it is still owned here and must be freed.
            delete pxNew;
            return nullptr;
        }
    }
    // Runs once name and parent are settled and before the parts are cloned, so each part is added
    // to an object whose own hash is current.
    pxNew->UpdatePathHashID();
    // The null name lets parts keep their source names. A part that fails to clone is left out
    // with everything under it, and the copy goes on.
    for (u32 u = 0; u < pxSource->GetContainerPartCount(); ++u)
        if (const Kelto_GUIMenu_Root* pxChild = pxSource->GetContainerPart(u))
            CloneMenuItem(pxNew, pxChild, nullptr);
    pxNew->Copy(pxSource);
    return pxNew;
}

Kelto_GUIMenu_Menu_Page* Kelto_GUIMenu_System::CreateMenuPage(const char* szName, const Kelto_Rect& xRect)
{
    const char* szPageName = szName ? szName : "";
    KELTO_ASSERTF(!DoesMenuPageExist(Kelto_GetHashID(szPageName)), "menu %s already exists", szPageName);
    Kelto_GUIMenu_Root* pxPage = CreateMenuItem(KELTO_GUIMENU_TYPEID_MENUPAGE, xRect, true);
    if (!pxPage)
        return nullptr;
    // Replaces the generated name, so the path hash is worked out again. The page counter has
    // still moved: if this was the first page, the next generated name is MenuPage_0001.
    pxPage->SetName(szPageName);
    pxPage->UpdatePathHashID();
    return static_cast<Kelto_GUIMenu_Menu_Page*>(pxPage);
}

Kelto_GUIMenu_Menu_Page* Kelto_GUIMenu_System::CreateMenuPage(const char* szName, f32 fX, f32 fY, f32 fWidth, f32 fHeight)
{
    // The rectangle is built from two corners: x 10 with width 100 gives a right edge of 110.
    return CreateMenuPage(szName, Kelto_Rect(fX, fY, fX + fWidth, fY + fHeight));
}

Kelto_GUIMenu_Element_Text* Kelto_GUIMenu_System::CreateTextElement(const Kelto_UnicodeChar* wszText, const char* szFont,
                                                                    const Kelto_Rect& xRect, const Kelto_RGBA* pxColour)
{
    Kelto_GUIMenu_Element_Text* pxText =
        static_cast<Kelto_GUIMenu_Element_Text*>(CreateMenuItem(KELTO_GUIMENU_TYPEID_ELEMENT_TEXT, xRect, true));
    if (!pxText)
        return nullptr;
    pxText->SetText(wszText);
    // A null font or colour leaves the element with what it was created with.
    if (szFont)
        pxText->SetFont(szFont);
    if (pxColour)
        pxText->SetColour(pxColour);
    return pxText;
}

Kelto_GUIMenu_Element_Text* Kelto_GUIMenu_System::CreateTextElement(const char* szText, const char* szFont,
                                                                    const Kelto_Rect& xRect, const Kelto_RGBA* pxColour)
{
    Kelto_GUIMenu_Element_Text* pxText =
        static_cast<Kelto_GUIMenu_Element_Text*>(CreateMenuItem(KELTO_GUIMENU_TYPEID_ELEMENT_TEXT, xRect, true));
    if (!pxText)
        return nullptr;
    // Null text becomes an empty string here, whereas the wide version passes its pointer on as
    // given.
    pxText->SetText(Kelto_String(szText ? szText : ""));
    if (szFont)
        pxText->SetFont(szFont);
    if (pxColour)
        pxText->SetColour(pxColour);
    return pxText;
}

Kelto_GUIMenu_Element_StatusText* Kelto_GUIMenu_System::CreateStatusTextElement(const char* szVariable,
                                                                                const Kelto_Rect& xRect,
                                                                                const Kelto_RGBA* pxColour)
{
    Kelto_GUIMenu_Element_StatusText* pxStatus = static_cast<Kelto_GUIMenu_Element_StatusText*>(
        CreateMenuItem(KELTO_GUIMENU_TYPEID_ELEMENT_STATUSTEXT, xRect, true));
    if (!pxStatus)
        return nullptr;
    if (szVariable)
        pxStatus->GetValueVariable().SetName(Kelto_String(szVariable));
    if (pxColour)
        pxStatus->SetColour(pxColour);
    return pxStatus;
}

Kelto_GUIMenu_Element_Image* Kelto_GUIMenu_System::CreateImageElement(const char* szTexture, const Kelto_Rect& xRect,
                                                                      const Kelto_RGBA* pxColour)
{
    Kelto_GUIMenu_Element_Image* pxImage =
        static_cast<Kelto_GUIMenu_Element_Image*>(CreateMenuItem(KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE, xRect, true));
    if (!pxImage)
        return nullptr;
    if (szTexture)
        pxImage->SetTexture(szTexture, false);
    if (pxColour)
        pxImage->SetColour(pxColour);
    return pxImage;
}

Kelto_GUIMenu_Element_Path* Kelto_GUIMenu_System::CreatePathElement(const Kelto_Vector_2* pxPoints, u32 uCount,
                                                                    const Kelto_RGBA* pxColour)
{
    // Starts with a zero rectangle, as the caller describes the path by its points alone.
    Kelto_GUIMenu_Element_Path* pxPath = static_cast<Kelto_GUIMenu_Element_Path*>(
        CreateMenuItem(KELTO_GUIMENU_TYPEID_ELEMENT_PATH, Kelto_Rect(0.0f, 0.0f, 0.0f, 0.0f), true));
    if (!pxPath)
        return nullptr;
    pxPath->SetPointArray(pxPoints, uCount);
    if (pxColour)
        pxPath->SetColour(pxColour);
    return pxPath;
}
