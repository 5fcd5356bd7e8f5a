#ifndef KELTO_GUIMENU_FACTORY_H
#define KELTO_GUIMENU_FACTORY_H

// The object factory of GUI menu data: it reads child lists (a count, then that many objects,
// each with a header of class version and type ID) and creates each object through the
// allocation function of its type, and the object reads itself (root block first) and joins
// its parent.
//
// The stream carries no object sizes, so nothing after an object that cannot be read can be
// placed: a class version above the type's highest, an unknown type, a child count the bytes
// left cannot hold (or above 65535), nesting deeper than MAX_NESTING, or an object whose own
// reader fails is reported and answers false up the chain, and the chunk's reader ends the
// chunk. The objects read and added before it are kept.
//
// Threads: on whatever thread reads the data file; the depth count is the thread's own.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Kelto_GUIMenu_Root;

class Kelto_GUIMenu_Factory
{
public:
    // The deepest nesting of child lists that is read (the readers recurse).
    static constexpr u32 MAX_NESTING = 32;
    // The highest version of a type that takes any class version.
    static constexpr u32 ANY_VERSION = 0xFFFFFFFFu;
    // The smallest object in a stream: its header and a root block of version 0 with an empty
    // name (version, name, colour, position, ID, flags, legacy condition, translucency).
    static constexpr u32 SMALLEST_OBJECT = 8 + 56;

    // The child list of an object, read into pxParent (every class reader calls it with
    // itself). False when the list or one of its objects could not be read.
    static bool ReadContainerParts(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent);
    // One object: header, creation by type ID, its own reader. False when it was refused or
    // could not be read; an object that did not join its parent is deleted.
    static bool ReadContainerPart(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent);
    // The name the widgets use.
    static bool ReadChildren(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent)
    {
        return ReadContainerParts(rxStream, pxParent);
    }

    // The highest class version of a known type ID (ANY_VERSION for the list boxes and the
    // list view); false for an unknown one.
    static bool GetHighestVersion(u32 uType, u32& ruHighest);
    // The name of a type ID or block kind; "unknown" for anything else (2012 included).
    static const char* GetTypeName(u32 uType);
};

#endif
