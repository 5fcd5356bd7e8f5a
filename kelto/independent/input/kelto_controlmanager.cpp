/*
 * Decides which control maps are active, using one stack of maps per hash and a single override
 * stack that takes precedence over all of them. The head of each list is the top of its stack.
 * Pushing the first override deactivates the maps of every default stack, and taking off the last
 * one activates them again. While an override exists, maps added to a default stack stay inactive.
 * Update still runs on every map in the lists, active or not. All state is static to this code,
 * which holds plain pointers and never deletes a map itself.
 */
#include "kelto/independent/input/kelto_controlmanager.h"

#include "kelto/independent/collections/deprecated/kelto_list.h"
#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugoverlay.h"
#include "kelto/independent/input/kelto_controlmap.h"

namespace
{
typedef Kelto_List<Kelto_ControlMap*> MapList;
typedef Kelto_TemplateTree<u32, MapList> StackTree;

struct OverrideStack : public MapList
{
    u32 GetNumEntries() const { return GetCount(); }
};

StackTree s_xDefaultStackTree;
OverrideStack s_xOverrideControlMapStack;
// Last hash given out by the AddDefaultStack overload without a hash; it is raised before use, so
// the first one is 1.
u32 s_uLastAutomaticHash = 0;

const int CONTROLS_DEBUG_MODE = 6;

// Overlay mode "Controls": the values of the top map of each default stack, one column per
// stack in traversal order, wrapping to a new column below the screen's lower part.
void DrawControlsDebugOverlay(u32)
{
    // Traverse takes a plain function and a void pointer, so the running column number travels
    // through pData.
    struct Visitor
    {
        static bool Visit(u32, MapList* pxList, void* pData)
        {
            u32& ruStack = *static_cast<u32*>(pData);
            const Kelto_ControlMap* pxTop = pxList->GetHeadItem();
            if (pxTop)
            {
                for (u32 uControl = 0; uControl < pxTop->GetNumberOfMappings(); ++uControl)
                {
                    float fX = 0.2f + 0.3f * (float)ruStack;
                    float fY = 0.3f + 0.03f * (float)uControl;
                    // Each wrap moves the text 0.1 right and 0.6 up. Control 25 of stack 1 starts
                    // at x 0.5 and y 1.05, and is drawn at 0.6 and 0.45.
                    while (fY > 0.9f)
                    {
                        fX += 0.1f;
                        fY -= 0.6f;
                    }
                    Kelto_DebugOverlay::ScreenPrintf(CONTROLS_DEBUG_MODE, Kelto_Vector_2(fX, fY), 0xFFFFFFFFu, "%.3g",
                                                     (double)pxTop->GetValue(uControl));
                }
            }
            // Counts empty stacks too, so a stack without maps leaves its column blank and the
            // others keep their places.
            ++ruStack;
            return true;
        }
    };
    u32 uStack = 0;
    s_xDefaultStackTree.Traverse(&Visitor::Visit, &uStack);
}

void UpdateList(MapList& rxList)
{
    // The link to the next node is read after the map's Update has run, so that Update must not
    // take its own map off this list.
    for (MapList::Node* pxNode = rxList.GetHead(); pxNode; pxNode = pxNode->m_pxNext)
        pxNode->m_xItem->Update();
}

void SetListActive(MapList& rxList, bool bActive)
{
    for (MapList::Node* pxNode = rxList.GetHead(); pxNode; pxNode = pxNode->m_pxNext)
    {
        if (bActive)
            pxNode->m_xItem->Activate();
        else
            pxNode->m_xItem->Deactivate();
    }
}

// Every map of every default stack, the tops and the maps below them alike.
void SetAllDefaultMapsActive(bool bActive)
{
    struct Visitor
    {
        static bool Visit(u32, MapList* pxList, void* pData)
        {
            SetListActive(*pxList, *static_cast<bool*>(pData));
            return true;
        }
    };
    s_xDefaultStackTree.Traverse(&Visitor::Visit, &bActive);
}

bool ListHolds(const MapList& rxList, const Kelto_ControlMap* pxMap)
{
    for (const MapList::Node* pxNode = rxList.GetHead(); pxNode; pxNode = pxNode->m_pxNext)
        if (pxNode->m_xItem == pxMap)
            return true;
    return false;
}
} // namespace

void Kelto_ControlManager::Initialise()
{
    Kelto_DebugOverlay::RegisterMode("Controls", CONTROLS_DEBUG_MODE, &DrawControlsDebugOverlay, 0);
}

void Kelto_ControlManager::Reset()
{
}

void Kelto_ControlManager::Shutdown()
{
    Reset();
    // The owners have to remove their stacks and overrides first; Shutdown checks for leftovers
    // but does not remove them.
    KELTO_ASSERT((s_xDefaultStackTree.GetNumberOfNodes() == 0),
                 "Failed to remove all default control-maps before shutdown.");
    KELTO_ASSERT((s_xOverrideControlMapStack.GetNumEntries() == 0),
                 "Failed to remove all control-map overrides before shutdown.");
}

void Kelto_ControlManager::Update()
{
    // The override maps are updated before the default ones.
    UpdateList(s_xOverrideControlMapStack);
    struct Visitor
    {
        static bool Visit(u32, MapList* pxList, void*)
        {
            UpdateList(*pxList);
            return true;
        }
    };
    s_xDefaultStackTree.Traverse(&Visitor::Visit, nullptr);
}

void Kelto_ControlManager::ResetAllControlMaps()
{
    struct Visitor
    {
        static bool Visit(u32, MapList* pxList, void*)
        {
            for (MapList::Node* pxNode = pxList->GetHead(); pxNode; pxNode = pxNode->m_pxNext)
                pxNode->m_xItem->ResetMappings();
            return true;
        }
    };
    s_xDefaultStackTree.Traverse(&Visitor::Visit, nullptr);
    for (MapList::Node* pxNode = s_xOverrideControlMapStack.GetHead(); pxNode; pxNode = pxNode->m_pxNext)
        pxNode->m_xItem->ResetMappings();
    // The updates follow the resets of both kinds of stack, so every map is updated from its reset
    // state.
    Update();
    Update();
}

bool Kelto_ControlManager::AddDefaultStack(u32 uHash, Kelto_ControlMap* pxMap)
{
    // A hash names one stack only. A duplicate is refused and the existing stack keeps its maps.
    if (s_xDefaultStackTree.Find(uHash, false))
    {
        KELTO_ASSERT(false, "Already have a default control-map stack with this hash.");
        return false;
    }
    MapList* pxList = s_xDefaultStackTree.Add(uHash);
    if (!pxList)
    {
        KELTO_ASSERT(false, "Failed to add a new default control-map stack to our tree.");
        return false;
    }
    // A null map is allowed and leaves an empty stack, ready for PushControlMap.
    if (!pxMap)
        return true;
    pxList->AddToList(pxMap, true);
    pxMap->ResetMappings();
    // Under an override the new map must wait; it becomes active when the last override goes and
    // SetAllDefaultMapsActive runs.
    if (HasOverrides())
        pxMap->Deactivate();
    else
        pxMap->Activate();
    return true;
}

bool Kelto_ControlManager::AddDefaultStack(Kelto_ControlMap* pxMap)
{
    // The hash is not handed back to the caller, who can remove the stack later through
    // RemoveDefaultStackContaining. If the number is already taken by an explicit hash, the call
    // fails, and the next call tries the following number.
    ++s_uLastAutomaticHash;
    return AddDefaultStack(s_uLastAutomaticHash, pxMap);
}

bool Kelto_ControlManager::RemoveDefaultStack(u32 uHash)
{
    if (!s_xDefaultStackTree.Remove(uHash))
        KELTO_ASSERT(false, "Failed to find default control-map stack to delete.");
    return true;
}

bool Kelto_ControlManager::RemoveDefaultStackContaining(Kelto_ControlMap* pxMap)
{
    // Carries the map to look for into the traversal and the hash of its stack back out.
    struct Search
    {
        const Kelto_ControlMap* pxMap;
        bool bFound;
        u32 uHash;
        static bool Visit(u32 uHash, MapList* pxList, void* pData)
        {
            Search* pxSearch = static_cast<Search*>(pData);
            // The map may sit at any depth of the stack, not just on top.
            if (!ListHolds(*pxList, pxSearch->pxMap))
                return true;
            pxSearch->bFound = true;
            pxSearch->uHash = uHash;
            return false;
        }
    } xSearch = {pxMap, false, 0};
    s_xDefaultStackTree.Traverse(&Search::Visit, &xSearch);
    if (!xSearch.bFound)
    {
        KELTO_ASSERT(false, "Couldn't find control-map to remove.");
        return false;
    }
    // The removal waits until the traversal is over, so the tree does not change while it is being
    // walked. The whole stack goes, along with any other maps in it.
    if (!s_xDefaultStackTree.Remove(xSearch.uHash))
    {
        KELTO_ASSERT(false, "Failed to delete default control-map stack specified.");
        return false;
    }
    return true;
}

Kelto_ControlMap* Kelto_ControlManager::PushControlMap(u32 uHash, Kelto_ControlMap* pxMap)
{
    MapList* pxList = s_xDefaultStackTree.Find(uHash, false);
    if (!pxList)
    {
        KELTO_ASSERT(false, "Cannot find default control-map stack to push the specified control-map to.");
        return nullptr;
    }
    // Checked before the old top is touched, so a null map leaves the stack as it was.
    if (!pxMap)
        return nullptr;
    // Only the top of a default stack is meant to take part, so the old top is deactivated before
    // the new map covers it.
    if (Kelto_ControlMap* pxTop = pxList->GetHeadItem())
        pxTop->Deactivate();
    pxMap->ResetMappings();
    if (HasOverrides())
        pxMap->Deactivate();
    else
        pxMap->Activate();
    pxList->AddToList(pxMap, true);
    return pxMap;
}

Kelto_ControlMap* Kelto_ControlManager::PopControlMap(u32 uHash)
{
    MapList* pxList = s_xDefaultStackTree.Find(uHash, false);
    if (!pxList)
    {
        KELTO_ASSERT(false, "Cannot find default control-map stack to pop the specified control-map from.");
        return nullptr;
    }
    // Popping an empty stack is no error and gives null.
    if (!pxList->GetHead())
        return nullptr;
    Kelto_ControlMap* pxRemoved = pxList->RemoveHead();
    if (pxRemoved)
        pxRemoved->Deactivate();
    // The map now on top is returned, not the one that came off; null means the stack is empty.
    // The empty stack keeps its hash and can be pushed to again.
    Kelto_ControlMap* pxTop = pxList->GetHeadItem();
    // With an override in place the uncovered map stays inactive.
    if (pxTop && !HasOverrides())
        pxTop->Activate();
    return pxTop;
}

Kelto_ControlMap* Kelto_ControlManager::PushOverride(Kelto_ControlMap* pxMap)
{
    if (!pxMap)
        return nullptr;
    // The stack has to be examined before the new map is added, because the head tells whether
    // this is the first override. Pushing A and then B deactivates the default maps for A, but
    // only A for B.
    if (Kelto_ControlMap* pxTop = s_xOverrideControlMapStack.GetHeadItem())
        pxTop->Deactivate();
    else
        SetAllDefaultMapsActive(false);
    pxMap->ResetMappings();
    pxMap->Activate();
    s_xOverrideControlMapStack.AddToList(pxMap, true);
    return pxMap;
}

Kelto_ControlMap* Kelto_ControlManager::PopOverride(Kelto_ControlMap* pxMap)
{
    if (!s_xOverrideControlMapStack.GetHead())
    {
        KELTO_ASSERT(false, "Null control map pointer");
        return nullptr;
    }
    Kelto_ControlMap* pxRemoved = s_xOverrideControlMapStack.RemoveHead();
    // pxMap serves only as a check on the caller's order; what comes off is the head, whichever
    // map that is.
    KELTO_ASSERT(pxRemoved == pxMap, "Pushed and popped temp controls must match - this is a stack!");
    if (pxRemoved)
        pxRemoved->Deactivate();
    Kelto_ControlMap* pxTop = s_xOverrideControlMapStack.GetHeadItem();
    // Either the next override takes over or, after the last one, control goes back to the default
    // stacks.
    if (pxTop)
        pxTop->Activate();
    else
        SetAllDefaultMapsActive(true);
    return pxTop;
}

// Unlike PopOverride, this takes a map from any depth, for owners that do not finish in stack
// order.
bool Kelto_ControlManager::RemoveOverride(Kelto_ControlMap* pxMap)
{
    if (!pxMap || !ListHolds(s_xOverrideControlMapStack, pxMap))
    {
        KELTO_ASSERT(false, "Cannot find control-map to remove from the override stack.");
        return false;
    }
    // Has to be read before the removal, which changes the head. Removing a map from below the top
    // leaves the active override in charge, so nothing is activated then.
    const bool bWasTop = s_xOverrideControlMapStack.GetHeadItem() == pxMap;
    s_xOverrideControlMapStack.RemoveFromList(pxMap);
    if (bWasTop)
    {
        if (Kelto_ControlMap* pxTop = s_xOverrideControlMapStack.GetHeadItem())
            pxTop->Activate();
        else
            SetAllDefaultMapsActive(true);
    }
    return true;
}

Kelto_ControlMap* Kelto_ControlManager::GetActiveControlMap(u32 uHash)
{
    // An override answers for every hash, even one that has no default stack.
    if (Kelto_ControlMap* pxTop = s_xOverrideControlMapStack.GetHeadItem())
        return pxTop;
    MapList* pxList = s_xDefaultStackTree.Find(uHash, false);
    // Null stands both for an unknown hash and for a stack without maps.
    return pxList ? pxList->GetHeadItem() : nullptr;
}

Kelto_ControlMap* Kelto_ControlManager::GetTopOverride()
{
    return s_xOverrideControlMapStack.GetHeadItem();
}

bool Kelto_ControlManager::HasOverrides()
{
    return s_xOverrideControlMapStack.GetCount() != 0;
}

bool Kelto_ControlManager::IsOverride(const Kelto_ControlMap* pxMap)
{
    // Finds the map at any depth of the override stack, so true does not mean that it is the
    // active one. Null gives false.
    return pxMap && ListHolds(s_xOverrideControlMapStack, pxMap);
}

u32 Kelto_ControlManager::GetNumDefaultStacks()
{
    // Stacks without maps are counted too, since they stay in the tree until removed.
    return static_cast<u32>(s_xDefaultStackTree.GetNumberOfNodes());
}
