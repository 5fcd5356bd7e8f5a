/*
 * Turns a menu type ID into a function that makes a default-constructed object of the matching
 * class. Find scans a small table of test rows and falls back to a fixed switch, so a row set by
 * SetTestRow hides the built-in function for its type. Find only hands out the function; memory is
 * taken when the caller calls it. The rows and their count are file-level state with no lock, so
 * they must not change while another thread may be in Find.
 */
#include "kelto/independent/guimenu/kelto_guimenu_allocators.h"

#include "kelto/independent/guimenu/kelto_guimenu_animation.h"
#include "kelto/independent/guimenu/kelto_guimenu_custom.h"
#include "kelto/independent/guimenu/kelto_guimenu_fmv.h"
#include "kelto/independent/guimenu/kelto_guimenu_image.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_path.h"
#include "kelto/independent/guimenu/kelto_guimenu_statustext.h"
#include "kelto/independent/guimenu/kelto_guimenu_text.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_animatingimage.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_button.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_checkbox.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_dropdown.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_grid.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_group.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_listbox.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_listview.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_numeric.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_progressbar.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_slider.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_textbox.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_textlistbox.h"

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/guimenu/kelto_guimenu_root.h"

namespace
{
// One override. A row in use never holds a null function, because SetTestRow treats null as a
// request to remove the row.
struct TestRow
{
    u32 uType;
    Kelto_GUIMenu_Allocators::AllocateFunction pfnAllocate;
};
// A few rows are all a test installs.
TestRow s_axTestRows[8];
// Rows in use are packed at the front, indices 0 up to this count with no gaps. Whatever lies past
// the count is stale and is not read.
u32 s_uNumTestRows = 0;

// Each function below allocates one class with the tracked new on a line of its own:
//   Kelto_GUIMenu_Root* AllocateImage() { return KELTO_NEW Kelto_GUIMenu_Element_Image; }
// and has its row in the table of Find.
Kelto_GUIMenu_Root* AllocateMenuPage()
{
    // Returning the base pointer gives every function here the one signature that AllocateFunction
    // names. The new needs the complete class, so each class made in this file must have its
    // header included above.
    return KELTO_NEW Kelto_GUIMenu_Menu_Page;
}
Kelto_GUIMenu_Root* AllocateImage()
{
    return KELTO_NEW Kelto_GUIMenu_Element_Image;
}
Kelto_GUIMenu_Root* AllocateText()
{
    return KELTO_NEW Kelto_GUIMenu_Element_Text;
}
Kelto_GUIMenu_Root* AllocateAnimation()
{
    return KELTO_NEW Kelto_GUIMenu_Element_Animation;
}
Kelto_GUIMenu_Root* AllocatePath()
{
    return KELTO_NEW Kelto_GUIMenu_Element_Path;
}
Kelto_GUIMenu_Root* AllocateStatusText()
{
    return KELTO_NEW Kelto_GUIMenu_Element_StatusText;
}
Kelto_GUIMenu_Root* AllocateFMV()
{
    return KELTO_NEW Kelto_GUIMenu_Element_FMV;
}
Kelto_GUIMenu_Root* AllocateCustom()
{
    return KELTO_NEW Kelto_GUIMenu_Element_Custom;
}
Kelto_GUIMenu_Root* AllocateButton()
{
    return KELTO_NEW Kelto_GUIMenu_Widget_Button;
}
Kelto_GUIMenu_Root* AllocateCheckBox()
{
    return KELTO_NEW Kelto_GUIMenu_Widget_CheckBox;
}
Kelto_GUIMenu_Root* AllocateNumeric()
{
    return KELTO_NEW Kelto_GUIMenu_Widget_Numeric;
}
Kelto_GUIMenu_Root* AllocateTextBox()
{
    return KELTO_NEW Kelto_GUIMenu_Widget_TextBox;
}
Kelto_GUIMenu_Root* AllocateSlider()
{
    return KELTO_NEW Kelto_GUIMenu_Widget_Slider;
}
Kelto_GUIMenu_Root* AllocateProgressBar()
{
    return KELTO_NEW Kelto_GUIMenu_Widget_ProgressBar;
}
Kelto_GUIMenu_Root* AllocateAnimatingImage()
{
    return KELTO_NEW Kelto_GUIMenu_Widget_AnimatingImage;
}
Kelto_GUIMenu_Root* AllocateGroup()
{
    return KELTO_NEW Kelto_GUIMenu_Widget_Group;
}
Kelto_GUIMenu_Root* AllocateDropDown()
{
    return KELTO_NEW Kelto_GUIMenu_Widget_DropDown;
}
Kelto_GUIMenu_Root* AllocateTextListBox()
{
    return KELTO_NEW Kelto_GUIMenu_Widget_TextListBox;
}
Kelto_GUIMenu_Root* AllocateListView()
{
    return KELTO_NEW Kelto_GUIMenu_Widget_ListView;
}
Kelto_GUIMenu_Root* AllocateGrid()
{
    return KELTO_NEW Kelto_GUIMenu_Widget_Grid;
}
Kelto_GUIMenu_Root* AllocateListBox()
{
    return KELTO_NEW Kelto_GUIMenu_Widget_ListBox;
}
} // namespace

// A result found in a test row may stand for a type ID that the switch does not know, so tests can
// also add types.
Kelto_GUIMenu_Allocators::AllocateFunction Kelto_GUIMenu_Allocators::Find(u32 uType)
{
    // The first match is enough, since SetTestRow keeps at most one row for a type.
    for (u32 u = 0; u < s_uNumTestRows; ++u)
        if (s_axTestRows[u].uType == uType)
            return s_axTestRows[u].pfnAllocate;
    // A new menu type needs both an allocation function above and a case here. Without the case
    // the ID falls to the default and yields null, which the caller has to test before calling
    // through the result.
    switch (uType)
    {
    case KELTO_GUIMENU_TYPEID_MENUPAGE: return &AllocateMenuPage;
    case KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE: return &AllocateImage;
    case KELTO_GUIMENU_TYPEID_ELEMENT_TEXT: return &AllocateText;
    case KELTO_GUIMENU_TYPEID_ELEMENT_PATH: return &AllocatePath;
    case KELTO_GUIMENU_TYPEID_ELEMENT_ANIMATION: return &AllocateAnimation;
    case KELTO_GUIMENU_TYPEID_ELEMENT_STATUSTEXT: return &AllocateStatusText;
    case KELTO_GUIMENU_TYPEID_ELEMENT_FMV: return &AllocateFMV;
    case KELTO_GUIMENU_TYPEID_ELEMENT_CUSTOM: return &AllocateCustom;
    case KELTO_GUIMENU_TYPEID_WIDGET_BUTTON: return &AllocateButton;
    case KELTO_GUIMENU_TYPEID_WIDGET_GROUP: return &AllocateGroup;
    case KELTO_GUIMENU_TYPEID_WIDGET_LISTBOX: return &AllocateListBox;
    case KELTO_GUIMENU_TYPEID_WIDGET_LISTVIEW: return &AllocateListView;
    case KELTO_GUIMENU_TYPEID_WIDGET_TEXTLISTBOX: return &AllocateTextListBox;
    case KELTO_GUIMENU_TYPEID_WIDGET_DROPDOWN: return &AllocateDropDown;
    case KELTO_GUIMENU_TYPEID_WIDGET_GRID: return &AllocateGrid;
    case KELTO_GUIMENU_TYPEID_WIDGET_CHECKBOX: return &AllocateCheckBox;
    case KELTO_GUIMENU_TYPEID_WIDGET_NUMERIC: return &AllocateNumeric;
    case KELTO_GUIMENU_TYPEID_WIDGET_TEXTBOX: return &AllocateTextBox;
    case KELTO_GUIMENU_TYPEID_WIDGET_SLIDER: return &AllocateSlider;
    case KELTO_GUIMENU_TYPEID_WIDGET_PROGRESSBAR: return &AllocateProgressBar;
    case KELTO_GUIMENU_TYPEID_WIDGET_ANIMATINGIMAGE: return &AllocateAnimatingImage;
    default:
        return nullptr;
    }
}

// Replaces, removes or appends, depending on whether the type already has a row and whether the
// function is null.
void Kelto_GUIMenu_Allocators::SetTestRow(u32 uType, AllocateFunction pfnAllocate)
{
    for (u32 u = 0; u < s_uNumTestRows; ++u)
        if (s_axTestRows[u].uType == uType)
        {
            // Removal moves the last row into the freed slot to keep the rows packed. With types
            // A, B and C in place, removing A copies C to index 0 and leaves a count of 2, so the
            // order of the rows is not kept.
            if (pfnAllocate)
                s_axTestRows[u].pfnAllocate = pfnAllocate;
            else
                s_axTestRows[u] = s_axTestRows[--s_uNumTestRows];
            // Leaving here stops a replaced row from also being appended below as a second row for
            // the same type.
            return;
        }
    // A null function for a type without a row changes nothing. The count is tested before the
    // write, so once all eight rows are taken a further type is not stored.
    if (pfnAllocate && s_uNumTestRows < KELTO_ARRAY_SIZE(s_axTestRows))
        s_axTestRows[s_uNumTestRows++] = {uType, pfnAllocate};
}

void Kelto_GUIMenu_Allocators::ClearTestRows()
{
    // Resetting the count is enough to bring back the built-in table, since neither loop reads
    // past it.
    s_uNumTestRows = 0;
}
