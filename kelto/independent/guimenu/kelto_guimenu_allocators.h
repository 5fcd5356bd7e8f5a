#ifndef KELTO_GUIMENU_ALLOCATORS_H
#define KELTO_GUIMENU_ALLOCATORS_H

// The allocation functions of the GUI menu objects that menu data creates: one per type ID,
// all in one source file so that the memory tracker records every object read from data under
// that file and a line of its own per type. They take the ordinary tracked heap (no pool); an
// allocation that yields nothing gives null and constructs nothing. The caller owns the object.
//
// A type whose class is not part of the program has no function and reads as unknown.
// List-box entries have none: the object factory makes them itself.
//
// Threads: called by the menu chunk reader, on whatever thread reads the data file. Test rows
// are set on the main thread before anything is read.

#include "kelto/independent/core/kelto_types.h"

class Kelto_GUIMenu_Root;

class Kelto_GUIMenu_Allocators
{
public:
    typedef Kelto_GUIMenu_Root* (*AllocateFunction)();

    // The function of the type ID, null for none.
    static AllocateFunction Find(u32 uType);

    // Tests: a function for a type ID that comes before the table's (null removes it).
    static void SetTestRow(u32 uType, AllocateFunction pfnAllocate);
    static void ClearTestRows();
};

#endif
