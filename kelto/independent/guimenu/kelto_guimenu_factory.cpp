/*
 * Turns a stream of child lists into a tree of menu objects. ReadContainerParts checks a list's
 * count and depth, then ReadContainerPart reads each header, checks the version against the type
 * table and has CreateObject allocate the object. The object's own reader may call back into
 * ReadContainerParts for its children, so the two functions recurse, with a per-thread counter
 * bounding the depth. A failure returns false through each level.
 */
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_allocators.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"
#include "kelto/independent/guimenu/kelto_guimenu_root.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_listboxentry.h"

namespace
{
// One known ID: its printable name, which may be null, and the highest class version accepted for
// it.
struct TypeRow
{
    u32 uType;
    const char* szName;
    u32 uHighestVersion;
};
// The table serves name lookup, version checks and the test for known types. A new type needs a
// row here as well as an allocation function, or CreateObject refuses it.
const TypeRow g_axTypes[] = {
    {KELTO_GUIMENU_TYPEID_MENUPAGE, "KELTO_GUIMENU_TYPEID_MENUPAGE", 15},
    {KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE, "KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE", 5},
    {KELTO_GUIMENU_TYPEID_ELEMENT_TEXT, "KELTO_GUIMENU_TYPEID_ELEMENT_TEXT", 12},
    {KELTO_GUIMENU_TYPEID_ELEMENT_PATH, "KELTO_GUIMENU_TYPEID_ELEMENT_PATH", 1},
    {KELTO_GUIMENU_TYPEID_ELEMENT_ANIMATION, "KELTO_GUIMENU_TYPEID_ELEMENT_ANIMATION", 5},
    {KELTO_GUIMENU_TYPEID_ELEMENT_STATUSTEXT, "KELTO_GUIMENU_TYPEID_ELEMENT_STATUSTEXT", 5},
    {KELTO_GUIMENU_TYPEID_ELEMENT_FMV, "KELTO_GUIMENU_TYPEID_ELEMENT_FMV", 1},
    {KELTO_GUIMENU_TYPEID_ELEMENT_CUSTOM, "KELTO_GUIMENU_TYPEID_ELEMENT_CUSTOM", 0},
    {KELTO_GUIMENU_TYPEID_WIDGET_BUTTON, "KELTO_GUIMENU_TYPEID_WIDGET_BUTTON", 5},
    {KELTO_GUIMENU_TYPEID_WIDGET_CHECKBOX, "KELTO_GUIMENU_TYPEID_WIDGET_CHECKBOX", 2},
    {KELTO_GUIMENU_TYPEID_WIDGET_SLIDER, "KELTO_GUIMENU_TYPEID_WIDGET_SLIDER", 3},
    {KELTO_GUIMENU_TYPEID_WIDGET_TEXTBOX, "KELTO_GUIMENU_TYPEID_WIDGET_TEXTBOX", 6},
    {KELTO_GUIMENU_TYPEID_WIDGET_TEXTLISTBOX, "KELTO_GUIMENU_TYPEID_WIDGET_TEXTLISTBOX", 10},
    {KELTO_GUIMENU_TYPEID_WIDGET_GROUP, "KELTO_GUIMENU_TYPEID_WIDGET_GROUP", 2},
    {KELTO_GUIMENU_TYPEID_WIDGET_ANIMATINGIMAGE, "KELTO_GUIMENU_TYPEID_WIDGET_ANIMATINGIMAGE", 0},
    {KELTO_GUIMENU_TYPEID_WIDGET_PROGRESSBAR, "KELTO_GUIMENU_TYPEID_WIDGET_PROGRESSBAR", 1},
    {KELTO_GUIMENU_TYPEID_WIDGET_NUMERIC, "KELTO_GUIMENU_TYPEID_WIDGET_NUMERIC", 4},
    {KELTO_GUIMENU_TYPEID_WIDGET_LISTBOX, "KELTO_GUIMENU_TYPEID_WIDGET_LISTBOX", Kelto_GUIMenu_Factory::ANY_VERSION},
    {KELTO_GUIMENU_TYPEID_WIDGET_LISTBOXENTRY, "KELTO_GUIMENU_TYPEID_WIDGET_LISTBOXENTRY",
     Kelto_GUIMenu_Factory::ANY_VERSION},
    // The list box's variant has no name of its own.
    {KELTO_GUIMENU_TYPEID_WIDGET_LISTBOX_VARIANT, nullptr, Kelto_GUIMenu_Factory::ANY_VERSION},
    {KELTO_GUIMENU_TYPEID_WIDGET_DROPDOWN, "KELTO_GUIMENU_TYPEID_WIDGET_DROPDOWN", 1},
    {KELTO_GUIMENU_TYPEID_WIDGET_GRID, "KELTO_GUIMENU_TYPEID_WIDGET_GRID", 1},
    {KELTO_GUIMENU_TYPEID_WIDGET_LISTVIEW, "KELTO_GUIMENU_TYPEID_WIDGET_LISTVIEW", Kelto_GUIMenu_Factory::ANY_VERSION},
    {KELTO_GUIMENU_CHUNK_TYPE_ROOT, "KELTO_GUIMENU_CHUNK_TYPE_ROOT", Kelto_GUIMenu_Root::HIGHEST_ROOT_VERSION},
    {KELTO_GUIMENU_CHUNK_TYPE_ELEMENT_BASE, "KELTO_GUIMENU_CHUNK_TYPE_ELEMENT_BASE", 5},
    {KELTO_GUIMENU_CHUNK_TYPE_WIDGET_BASE, "KELTO_GUIMENU_CHUNK_TYPE_WIDGET_BASE", 3},
};

const TypeRow* FindType(u32 uType)
{
    for (const TypeRow& rxRow : g_axTypes)
        if (rxRow.uType == uType)
            return &rxRow;
    return nullptr;
}

// How deep the child lists being read on this thread are nested.
thread_local u32 t_uNesting = 0;
// Counts one level for as long as it lives; the destructor also runs on early returns, so a failed
// list does not leave the counter raised.
struct NestingScope
{
    NestingScope() { ++t_uNesting; }
    ~NestingScope() { --t_uNesting; }
};

// Picks an allocation function by type and calls it. Returns null for a refused type or one
// without a function; otherwise the caller owns the object until it joins a parent.
Kelto_GUIMenu_Root* CreateObject(u32 uType)
{
    Kelto_GUIMenu_Allocators::AllocateFunction pfnAllocate = nullptr;
    switch (uType)
    {
    case KELTO_GUIMENU_TYPEID_WIDGET_LISTBOXENTRY:
        KELTO_ASSERT(false, "LISTBOX ENTRIES SHOULD NOT BE PART OF A CONTAINER GROUP!");
        // The factory makes the entry itself (a test may install its own row).
        pfnAllocate = Kelto_GUIMenu_Allocators::Find(uType);
        if (!pfnAllocate)
            pfnAllocate = &Kelto_GUIMenu_Widget_ListBoxEntry::Create;
        break;
    // The variant shares the list box's allocation function, so only the list box has to be
    // installed.
    case KELTO_GUIMENU_TYPEID_WIDGET_LISTBOX_VARIANT:
        pfnAllocate = Kelto_GUIMenu_Allocators::Find(KELTO_GUIMENU_TYPEID_WIDGET_LISTBOX);
        break;
    // ReadContainerPart passes this type to refuse an object; with no function chosen it ends in
    // the null return below.
    case KELTO_GUIMENU_TYPEID_NONE:
        break;
    default:
        // Element and widget types only: a page is made by the menu page chunk's reader.
        if (uType != KELTO_GUIMENU_TYPEID_MENUPAGE && FindType(uType) && uType < KELTO_GUIMENU_CHUNK_TYPE_ROOT)
            pfnAllocate = Kelto_GUIMenu_Allocators::Find(uType);
        break;
    }
    if (!pfnAllocate)
    {
        KELTO_ASSERT(false, "Kelto_Chunk_GUIMenu::ReadChunkData - Unknown GUIMenu object type");
        return nullptr;
    }
    Kelto_GUIMenu_Root* pxObject = pfnAllocate();
    // A list box read as type 2012 would have its variant flag set; nothing a list box does depends on such a
    // flag, so none is kept and 2012 reads as a plain list box.
    return pxObject;
}
} // namespace

bool Kelto_GUIMenu_Factory::GetHighestVersion(u32 uType, u32& ruHighest)
{
    // IDs from the root block kind upwards name blocks, not objects, so they count as unknown here
    // although the table has rows for them.
    const TypeRow* pxRow = uType < KELTO_GUIMENU_CHUNK_TYPE_ROOT ? FindType(uType) : nullptr;
    if (!pxRow)
        return false;
    ruHighest = pxRow->uHighestVersion;
    return true;
}

const char* Kelto_GUIMenu_Factory::GetTypeName(u32 uType)
{
    const TypeRow* pxRow = FindType(uType);
    // A row without a name, as the list box variant has, gives the same text as a missing row, so
    // the result is never null.
    return pxRow && pxRow->szName ? pxRow->szName : "unknown";
}

bool Kelto_GUIMenu_Factory::ReadContainerParts(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent)
{
    if (!pxParent)
        return false;
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUI Menu child list");
    u32 uCount = 0;
    if (!xReader.ReadU32(uCount))
        return false;
    // The count is checked against the limits before space is requested, so a damaged count cannot
    // cause a huge allocation.
    if (uCount > Kelto_GUIMenu_Root::MAX_CONTAINER_PARTS)
    {
        KELTO_ASSERTF(false, "GUI Menu child list: %u children (at most %u)", uCount,
                      Kelto_GUIMenu_Root::MAX_CONTAINER_PARTS);
        return false;
    }
    // With a smallest object of 64 bytes, a count of 10 needs at least 640 bytes left in the
    // stream.
    if (!xReader.CheckCount(uCount, SMALLEST_OBJECT, "children"))
        return false;
    // The outermost list sees 0 and the 32nd nested list sees 31, so 32 levels are read and the
    // 33rd is refused.
    if (t_uNesting >= MAX_NESTING)
    {
        KELTO_ASSERTF(false, "GUI Menu child list: nested deeper than %u lists", MAX_NESTING);
        return false;
    }
    NestingScope xScope;
    pxParent->AllocateContainerArraySpace(uCount);
    // The first failure ends the list, because the start of the next object is then unknown.
    // Children that have already joined stay with the parent.
    for (u32 u = 0; u < uCount; ++u)
        if (!ReadContainerPart(rxStream, pxParent))
            return false;
    return true;
}

bool Kelto_GUIMenu_Factory::ReadContainerPart(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent)
{
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUI Menu object header");
    u32 uVersion = 0;
    u32 uType = 0;
    if (!xReader.ReadU32(uVersion) || !xReader.ReadU32(uType))
        return false;
    u32 uHighest = 0;
    // A button of version 6 is above its limit of 5 and is refused. An unknown type skips this
    // test and is refused by CreateObject instead.
    if (GetHighestVersion(uType, uHighest) && uHighest != ANY_VERSION && uVersion > uHighest)
    {
        KELTO_ASSERTF(false, "Unrecognised GUI Menu ROOT chunk version '%u'", uVersion);
        uType = KELTO_GUIMENU_TYPEID_NONE;
    }
    Kelto_GUIMenu_Root* pxObject = CreateObject(uType);
    if (!pxObject)
        return false;
    // The result is kept in a local because the object may be deleted before the function returns.
    // An object that read well but did not join still gives true, so the list goes on.
    const bool bRead = pxObject->ReadFromChunkStream(rxStream, pxParent, uVersion);
    // An object that did not join its parent belongs to nobody.
    if (!pxParent || pxObject->GetParent() != pxParent)
        delete pxObject;
    return bRead;
}
