#ifndef KELTO_CLASSIFIEDLIST_SYSTEM_H
#define KELTO_CLASSIFIEDLIST_SYSTEM_H

// The two process-wide pools from which every classified list of every element
// type takes its chain nodes and classification markers. They live from engine
// initialisation to engine shutdown; the pools lock themselves, so lists on
// different threads may allocate at the same time.

#include "kelto/independent/core/kelto_types.h"

struct Kelto_Classified_List_Node;
struct Kelto_Classified_List_Marker;

class Kelto_ClassifiedList_System
{
public:
    static const u32 NODES_PER_BLOCK = 1024;
    static const u32 MARKERS_PER_BLOCK = 50;

    static void Initialise();
    static void Shutdown();
    // Both pools must be empty.
    static void Reset();
    static bool IsInitialised();

    // Null (after a report) while the pools do not exist.
    static Kelto_Classified_List_Node* AllocateNode();
    static void FreeNode(Kelto_Classified_List_Node* pxNode);
    static Kelto_Classified_List_Marker* AllocateMarker();
    static void FreeMarker(Kelto_Classified_List_Marker* pxMarker);
};

#endif
