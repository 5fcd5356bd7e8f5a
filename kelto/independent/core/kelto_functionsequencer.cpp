/*
 * Keeps an ordered list of callbacks, runs the enabled ones from front to back and offers the
 * enable flag of each step as a console variable. The public ways to insert a step all end in Add,
 * and steps are found again by their ID. The variables carry the step's position in their names
 * and point into its node, so a change to the list or the name first removes them, then makes the
 * change, then registers them anew. The nodes come from one pool that all sequencers share.
 */
#include "kelto/independent/core/kelto_functionsequencer.h"

#include "kelto/independent/collections/kelto_collectionhelper_allocation.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"

namespace
{
typedef Kelto_Collection_LinkedList<Kelto_FunctionSequencer_Step> StepList;

// One pool of step nodes shared by every sequencer, sized from the node type
// itself. Built on first use so that it exists before any sequencer global.
struct SharedNodePool
{
    SharedNodePool()
        : xPool(static_cast<u32>(sizeof(StepList::ElementNode)), Kelto_FunctionSequencer::uNUM_SHARED_NODES),
          xAllocator(&xPool)
    {
    }
    // Declared before xAllocator, so it is built first and destroyed last; the allocator is given
    // a pointer to it.
    Kelto_FixedMemPool xPool;
    Kelto_CollectionAllocator_MemPool xAllocator;
};

SharedNodePool& GetSharedNodePool()
{
    // A sequencer's constructor calls this, so the pool is complete before that sequencer is and
    // is destroyed after it. The destructor of a global sequencer can therefore still give its
    // nodes back.
    static SharedNodePool s_xPool;
    return s_xPool;
}

const u32 uVAR_NAME_SIZE = 256;
} // namespace

// An empty callback is stored as if none had been given. The texts and the profile type stay unset
// until Add fills them in on the inserted step.
Kelto_FunctionSequencer_Step::Kelto_FunctionSequencer_Step(u32 uID, const Kelto_Callback* pxCallback)
    : m_uID(uID), m_xCallback(pxCallback && !pxCallback->IsEmpty() ? pxCallback : nullptr), m_szFunctionText(nullptr),
      m_szDisplayName(nullptr), m_uCPUProfileType(0), m_bLocked(false), m_bEnabled(true)
{
}

Kelto_FunctionSequencer::Kelto_FunctionSequencer()
    : m_xFunctionSequence(&GetSharedNodePool().xAllocator), m_wszName(nullptr)
{
}

Kelto_FunctionSequencer::~Kelto_FunctionSequencer()
{
    // Goes first, because the variables point at flags inside the nodes that the next line frees.
    RemoveConsoleVars();
    m_xFunctionSequence.Clear();
}

u32 Kelto_FunctionSequencer::GetNumSharedNodesInUse()
{
    return GetSharedNodePool().xPool.GetNumAllocated();
}

// Counts from 0, while the console variables count from 1: index 0 is the step numbered 01. An
// index past the end gives null.
const Kelto_FunctionSequencer_Step* Kelto_FunctionSequencer::GetStep(u32 uIndex) const
{
    u32 u = 0;
    for (StepList::Iterator it = m_xFunctionSequence.Begin(); it.IsValid(); ++it, ++u)
        if (u == uIndex)
            return it.GetData();
    return nullptr;
}

StepList::Node* Kelto_FunctionSequencer::FindStep(u32 uID) const
{
    for (StepList::Iterator it = m_xFunctionSequence.Begin(); it.IsValid(); ++it)
        if (it.GetData()->m_uID == uID)
            return it.GetNode();
    return nullptr;
}

// Finds the place, inserts the step and completes it. uReferenceID matters for ADD_BEFORE and
// ADD_AFTER alone. The early returns register the variables again too, since they were removed on
// entry.
void Kelto_FunctionSequencer::Add(AddPosition ePosition, u32 uID, const Kelto_Callback* pxCallback, u32 uReferenceID,
                                  const char* szFunctionText, const char* szDisplayName, u32 uCPUProfileType)
{
    RemoveConsoleVars();
    const Kelto_FunctionSequencer_Step xNodeToAdd(uID, pxCallback);
    // A step already in the list stays as it is, with its old place, texts and flags.
    if (m_xFunctionSequence.Contains(xNodeToAdd))
    {
        KELTO_ASSERTF(!m_xFunctionSequence.Contains(xNodeToAdd), "Function '%s' already in function sequencer.\n",
                      szDisplayName ? szDisplayName : "NULL");
        RegisterConsoleVars();
        return;
    }

    StepList::Node* pxPrevious = nullptr;
    StepList::Node* pxNext = nullptr;
    const char* szFailure = "Add failed?";
    switch (ePosition)
    {
    case ADD_FRONT:
        // The sentinels bound the list and hold no step, so an empty list needs no case of its
        // own.
        pxPrevious = m_xFunctionSequence.GetFrontSentinel();
        pxNext = pxPrevious->GetNext();
        szFailure = "PushFront failed?";
        break;
    case ADD_BACK:
        pxNext = m_xFunctionSequence.GetBackSentinel();
        pxPrevious = pxNext->GetPrevious();
        szFailure = "PushBack failed?";
        break;
    case ADD_BEFORE:
    case ADD_AFTER:
    {
        StepList::Node* pxReference = FindStep(uReferenceID);
        if (!pxReference)
        {
            if (ePosition == ADD_BEFORE)
                KELTO_ASSERT(false, "Unable to find existing function to add before.\n");
            else
                KELTO_ASSERT(false, "Unable to find existing function to add after.\n");
            RegisterConsoleVars();
            return;
        }
        // In the list A B C, adding before B gives the neighbours A and B, and adding after B
        // gives B and C.
        pxPrevious = ePosition == ADD_BEFORE ? pxReference->GetPrevious() : pxReference;
        pxNext = pxPrevious->GetNext();
        break;
    }
    }

    (void)pxPrevious;
    // pxNext alone decides the place: the new step goes directly in front of it.
    StepList::Node* pxNode = m_xFunctionSequence.InsertBefore(StepList::Iterator(&m_xFunctionSequence, pxNext), xNodeToAdd);
    if (!pxNode)
    {
        KELTO_ASSERT(false, szFailure);
    }
    else
    {
        // Written to the step in the list, not to the local one. It has to happen before the
        // variables are registered, as their names use the display name.
        Kelto_FunctionSequencer_Step* pxStep = pxNode->GetData();
        pxStep->m_szFunctionText = szFunctionText;
        pxStep->m_szDisplayName = szDisplayName;
        pxStep->m_uCPUProfileType = uCPUProfileType;
    }
    RegisterConsoleVars();
}

void Kelto_FunctionSequencer::PushFront(u32 uID, const Kelto_Callback& xCallback, const char* szFunctionText,
                                        const char* szDisplayName, u32 uCPUProfileType)
{
    Add(ADD_FRONT, uID, &xCallback, 0, szFunctionText, szDisplayName, uCPUProfileType);
}

void Kelto_FunctionSequencer::PushBack(u32 uID, const Kelto_Callback& xCallback, const char* szFunctionText,
                                       const char* szDisplayName, u32 uCPUProfileType)
{
    Add(ADD_BACK, uID, &xCallback, 0, szFunctionText, szDisplayName, uCPUProfileType);
}

void Kelto_FunctionSequencer::AddBefore(u32 uID, const Kelto_Callback& xCallback, u32 uReferenceID,
                                        const char* szFunctionText, const char* szDisplayName, u32 uCPUProfileType)
{
    Add(ADD_BEFORE, uID, &xCallback, uReferenceID, szFunctionText, szDisplayName, uCPUProfileType);
}

void Kelto_FunctionSequencer::AddAfter(u32 uID, const Kelto_Callback& xCallback, u32 uReferenceID,
                                       const char* szFunctionText, const char* szDisplayName, u32 uCPUProfileType)
{
    Add(ADD_AFTER, uID, &xCallback, uReferenceID, szFunctionText, szDisplayName, uCPUProfileType);
}

void Kelto_FunctionSequencer::PushFront(u32 uID, Function pfnFunction, const char* szFunctionText,
                                        const char* szDisplayName, u32 uCPUProfileType)
{
    const Kelto_Callback_Function xCallback(pfnFunction);
    PushFront(uID, xCallback, szFunctionText, szDisplayName, uCPUProfileType);
}

void Kelto_FunctionSequencer::PushBack(u32 uID, Function pfnFunction, const char* szFunctionText,
                                       const char* szDisplayName, u32 uCPUProfileType)
{
    const Kelto_Callback_Function xCallback(pfnFunction);
    PushBack(uID, xCallback, szFunctionText, szDisplayName, uCPUProfileType);
}

// An unknown ID is reported and leaves the list unchanged.
void Kelto_FunctionSequencer::Remove(u32 uID)
{
    RemoveConsoleVars();
    StepList::Node* pxNodeToRemove = FindStep(uID);
    KELTO_ASSERT(pxNodeToRemove != nullptr, "Function not in list. Unable to remove.\n");
    if (pxNodeToRemove)
        m_xFunctionSequence.RemoveNode(pxNodeToRemove);
    RegisterConsoleVars();
}

void Kelto_FunctionSequencer::MoveAfter(u32 uID, u32 uReferenceID)
{
    RemoveConsoleVars();
    StepList::Node* pxEltToMove = FindStep(uID);
    StepList::Node* pxEltToMoveAfter = FindStep(uReferenceID);
    const bool bBothFound = pxEltToMove != nullptr && pxEltToMoveAfter != nullptr;
    KELTO_ASSERT(bBothFound,
                 "Unable to move function, as one or more of the functions specified are not in the list.\n");
    // Moving a step behind itself is left out, because the reference node would be the one just
    // removed.
    if (bBothFound && pxEltToMove != pxEltToMoveAfter)
    {
        // Copied before its node goes, so the lock, the enable flag and the texts move along.
        const Kelto_FunctionSequencer_Step xCopy = *pxEltToMove->GetData();
        m_xFunctionSequence.RemoveNode(pxEltToMove);
        // The next node is read after the removal. Moving B behind A in A B C first leaves A C, so
        // B goes in front of C again.
        m_xFunctionSequence.InsertBefore(StepList::Iterator(&m_xFunctionSequence, pxEltToMoveAfter->GetNext()), xCopy);
    }
    RegisterConsoleVars();
}

// An unknown ID counts as switched off.
bool Kelto_FunctionSequencer::IsEnabled(u32 uID) const
{
    const StepList::Node* pxNode = FindStep(uID);
    return pxNode && pxNode->GetData()->m_bEnabled;
}

// Needs no new registration, because the console variable points at this same flag. An unknown ID
// is ignored.
void Kelto_FunctionSequencer::SetEnabled(u32 uID, bool bEnabled)
{
    if (StepList::Node* pxNode = FindStep(uID))
        pxNode->GetData()->m_bEnabled = bEnabled;
}

// Registers the variables again because read-only is set during registration.
void Kelto_FunctionSequencer::Lock(u32 uID)
{
    StepList::Node* pxNode = FindStep(uID);
    if (!pxNode)
        return;
    RemoveConsoleVars();
    pxNode->GetData()->m_bLocked = true;
    RegisterConsoleVars();
}

void Kelto_FunctionSequencer::Clear()
{
    RemoveConsoleVars();
    m_xFunctionSequence.Clear();
}

void Kelto_FunctionSequencer::SetName(const Kelto_UnicodeChar* wszName)
{
    // Must use the old name, with which the existing variables were made.
    RemoveConsoleVars();
    m_wszName = wszName;
    RegisterConsoleVars();
}

// The flag is read when the step's turn comes, so a step can switch off a later one in the same
// run. A step must not remove or move itself here, as the iterator still stands on its node.
void Kelto_FunctionSequencer::Run()
{
    for (StepList::Iterator it = m_xFunctionSequence.Begin(); it.IsValid(); ++it)
    {
        Kelto_FunctionSequencer_Step* pxStep = it.GetData();
        if (pxStep->m_bEnabled)
            pxStep->m_xCallback.Call();
    }
}

// Sequence "UpdateSequence", number 1 and "Input Update" give "UpdateSequence.01_Input_Update".
// Spaces in the sequence's name are replaced as well.
void Kelto_FunctionSequencer::MakeVarName(Kelto_UnicodeChar* wszName, u32 uSize, u32 uNumber,
                                          const char* szDisplayName) const
{
    Kelto_PrintfToBfr_Wide(wszName, u"%s.%02u_%S", uSize, true, m_wszName, uNumber, szDisplayName);
    for (Kelto_UnicodeChar* p = wszName; *p; ++p)
        if (*p == u' ')
            *p = u'_';
}

void Kelto_FunctionSequencer::RegisterConsoleVars()
{
    // Steps added before the name is set or the console is up get their variables at a later
    // registration.
    if (!m_wszName || !Kelto_CommandConsole::IsInitialised())
        return;
    Kelto_CommandConsole_AccessScope xScope(2);
    u32 uNumber = 1;
    for (StepList::Iterator it = m_xFunctionSequence.Begin(); it.IsValid(); ++it, ++uNumber)
    {
        Kelto_FunctionSequencer_Step* pxStep = it.GetData();
        Kelto_UnicodeChar wszName[uVAR_NAME_SIZE];
        MakeVarName(wszName, uVAR_NAME_SIZE, uNumber, pxStep->m_szDisplayName);
        // Bound to the flag itself, so a change in the console takes effect without a call to
        // SetEnabled.
        Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::AddVar_Bool(wszName, &pxStep->m_bEnabled);
        if (pxVar && pxStep->m_bLocked)
            pxVar->SetReadOnly();
    }
}

// Builds the names from the current order, so it has to run before the list or the name changes.
void Kelto_FunctionSequencer::RemoveConsoleVars()
{
    if (!m_wszName || !Kelto_CommandConsole::IsInitialised())
        return;
    u32 uNumber = 1;
    for (StepList::Iterator it = m_xFunctionSequence.Begin(); it.IsValid(); ++it, ++uNumber)
    {
        Kelto_UnicodeChar wszName[uVAR_NAME_SIZE];
        MakeVarName(wszName, uVAR_NAME_SIZE, uNumber, it.GetData()->m_szDisplayName);
        // A step may have no variable, for instance when it was added before the console was up.
        if (Kelto_CommandConsole::VarExists(wszName))
            Kelto_CommandConsole::RemoveVar(wszName, false);
    }
}
