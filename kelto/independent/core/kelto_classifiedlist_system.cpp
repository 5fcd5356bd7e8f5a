/*
 * Hands out nodes and markers for classified lists from two pools held in file-level pointers.
 * Initialise must run before the first allocation and Shutdown after the last free, because those
 * pointers alone say whether the pools exist. Without its pool, an allocation yields null and a
 * free does nothing.
 */
#include "kelto/independent/core/kelto_classifiedlist_system.h"

#include "kelto/independent/core/kelto_classified_list.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
Kelto_MemPool* s_pxNodePool = nullptr;
Kelto_MemPool* s_pxMarkerPool = nullptr;
} // namespace

void Kelto_ClassifiedList_System::Initialise()
{
    KELTO_ASSERT(!s_pxNodePool && !s_pxMarkerPool, "Kelto_ClassifiedList_System::Initialise - already initialised");
    // Tested again after the assert, so that a second call which gets this far keeps the existing
    // pool and the nodes already handed out from it.
    if (!s_pxNodePool)
        s_pxNodePool =
            KELTO_NEW Kelto_MemPool(NODES_PER_BLOCK, static_cast<u32>(sizeof(Kelto_Classified_List_Node)), __FILE__, __LINE__);
    if (!s_pxMarkerPool)
        s_pxMarkerPool = KELTO_NEW Kelto_MemPool(MARKERS_PER_BLOCK, static_cast<u32>(sizeof(Kelto_Classified_List_Marker)),
                                                 __FILE__, __LINE__);
}

void Kelto_ClassifiedList_System::Shutdown()
{
    // Deleting null does nothing, so this also works before Initialise. Clearing the pointers lets
    // a later Initialise build new pools.
    delete s_pxNodePool;
    s_pxNodePool = nullptr;
    delete s_pxMarkerPool;
    s_pxMarkerPool = nullptr;
}

void Kelto_ClassifiedList_System::Reset()
{
    if (s_pxNodePool)
        s_pxNodePool->Reset();
    if (s_pxMarkerPool)
        s_pxMarkerPool->Reset();
}

bool Kelto_ClassifiedList_System::IsInitialised()
{
    return s_pxNodePool != nullptr && s_pxMarkerPool != nullptr;
}

Kelto_Classified_List_Node* Kelto_ClassifiedList_System::AllocateNode()
{
    KELTO_ASSERT(s_pxNodePool, "Kelto_ClassifiedList_System::AllocateNode - pools not initialised");
    // The pool knows only a block size and no node constructor runs here, so the caller must set
    // the fields.
    return s_pxNodePool ? static_cast<Kelto_Classified_List_Node*>(s_pxNodePool->Allocate()) : nullptr;
}

void Kelto_ClassifiedList_System::FreeNode(Kelto_Classified_List_Node* pxNode)
{
    KELTO_ASSERT(s_pxNodePool, "Kelto_ClassifiedList_System::FreeNode - pools not initialised");
    if (s_pxNodePool && pxNode)
        s_pxNodePool->Deallocate(pxNode);
}

Kelto_Classified_List_Marker* Kelto_ClassifiedList_System::AllocateMarker()
{
    KELTO_ASSERT(s_pxMarkerPool, "Kelto_ClassifiedList_System::AllocateMarker - pools not initialised");
    return s_pxMarkerPool ? static_cast<Kelto_Classified_List_Marker*>(s_pxMarkerPool->Allocate()) : nullptr;
}

void Kelto_ClassifiedList_System::FreeMarker(Kelto_Classified_List_Marker* pxMarker)
{
    KELTO_ASSERT(s_pxMarkerPool, "Kelto_ClassifiedList_System::FreeMarker - pools not initialised");
    if (s_pxMarkerPool && pxMarker)
        s_pxMarkerPool->Deallocate(pxMarker);
}
