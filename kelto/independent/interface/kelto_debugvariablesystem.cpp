/*
 * Lets the operator browse console variables and commands as a tree of dotted paths and change
 * them with a few controls. Each item sits both in a sorted list, which navigation walks, and in a
 * tree keyed by path hash, which lookups use. The selection is plain text rather than a pointer,
 * so it can name a group that has no item and it survives the removal of an item. Once a frame
 * Update() opens or closes the tree, reduces the held controls to one action and carries it out.
 * HandlePointerRequests() must run after it, because it depends on the action Update() recorded.
 */
#include "kelto/independent/interface/kelto_debugvariablesystem.h"

#include <cmath>

#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/input/kelto_controlmanager.h"
#include "kelto/independent/input/kelto_controlmap.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_cmd.h"
#include "kelto/independent/interface/kelto_commandconsole_scope.h"
#include "kelto/pc-cli/input/kelto_platform_inputhooks.h"

typedef Kelto_CommandConsole_VarRepository VarRepository;

namespace
{
typedef Kelto_TemplateTree<u32, Kelto_DebugVariableSystem_Item*> ItemTree;

// One past the last mapping, so it can't be mistaken for a real one.
const u32 NO_MAPPING = Kelto_DebugVariableSystem::KEYMAP_NUMMAPPINGS;
const u32 PATH_LENGTH = Kelto_DebugVariableSystem::SELECTED_PATH_LENGTH;
const Kelto_UnicodeChar UNCLASSIFIED[] = u"Unclassified.";

// All the state the system shares between calls. The items are owned here, while the variables and
// commands they point to are not.
struct State
{
    // Head of the list sorted by path; it holds the same items as xTree, so both must change
    // together.
    Kelto_DebugVariableSystem_Item* pxFirstItem = nullptr;
    ItemTree xTree;
    bool bActive = false;
    // Empty at the root of the tree; otherwise a full item path or the leading segments of one.
    Kelto_UnicodeChar awcSelectedPath[PATH_LENGTH] = {};
    Kelto_ControlMap xControlMap;
    // The mappings held in the previous frame, one bit each.
    u32 uPreviousKeys = 0;
    u32 uRepeatMapping = NO_MAPPING;
    float fRepeatTimer = 0.0f;
    u32 uLastAction = NO_MAPPING;
    int iIntegerStep = 1;
    float fFloatStep = 0.1f;
    // The power of ten by which ChangeStep() moves fFloatStep: -1 means units of 0.1.
    int iFloatStepExponent = -1;
    bool abPointerRequests[Kelto_DebugVariableSystem::NUM_POINTER_REQUESTS] = {};
    float fRepeatFirstDelay = 0.4f;
    float fRepeatLoopedDelay = 0.05f;
    bool bCollapseEnabled = false;
};

State& GetState()
{
    // Built on first use, so an item added during static initialisation finds the state ready.
    static State s_xState;
    return s_xState;
}

// Folds ASCII capitals only; other characters, accented letters included, compare as they are.
Kelto_UnicodeChar FoldCase(Kelto_UnicodeChar c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<Kelto_UnicodeChar>(c + (u'a' - u'A')) : c;
}

// Case-insensitive prefix test over the first uLength characters of the prefix.
bool StartsWith(const Kelto_UnicodeChar* wszText, const Kelto_UnicodeChar* wszPrefix, u32 uLength)
{
    for (u32 u = 0; u < uLength; ++u)
    {
        // The zero test stops at the end of a text shorter than the prefix. A length of 0 matches
        // every text, which is how an empty selection covers all items.
        if (!wszText[u] || FoldCase(wszText[u]) != FoldCase(wszPrefix[u]))
            return false;
    }
    return true;
}

// The item's path: the name when it holds a '.', else under "Unclassified.".
// Null when the path would not fit.
Kelto_UnicodeChar* MakePath(const Kelto_UnicodeChar* wszName)
{
    // A null name returns null; otherwise the caller owns the array and must release it with
    // delete[].
    if (!wszName)
        return nullptr;
    bool bDot = false;
    for (const Kelto_UnicodeChar* p = wszName; *p; ++p)
        bDot = bDot || *p == u'.';
    const u32 uNameLength = Kelto_StringUtil::Length_Wide(wszName);
    // The array size counts the terminator, so 1 is taken off: 14 - 1 = 13. A name "Speed" then
    // needs 13 + 5 + 1 = 19 characters.
    const u32 uPrefixLength = bDot ? 0 : static_cast<u32>(sizeof(UNCLASSIFIED) / sizeof(UNCLASSIFIED[0]) - 1);
    Kelto_UnicodeChar* wszPath = KELTO_NEW Kelto_UnicodeChar[uPrefixLength + uNameLength + 1];
    for (u32 u = 0; u < uPrefixLength; ++u)
        wszPath[u] = UNCLASSIFIED[u];
    // Runs to uNameLength inclusive so that the terminator is copied too.
    for (u32 u = 0; u <= uNameLength; ++u)
        wszPath[uPrefixLength + u] = wszName[u];
    return wszPath;
}

// Adding, removing and finding must all take their key from here, or an item could not be found
// again.
u32 PathHash(const Kelto_UnicodeChar* wszPath)
{
    return Kelto_CommandConsole::GetNameHash(wszPath);
}

// The number of dots is also the zero-based index of the last segment, so SelectPrevious() and
// SelectNext() pass it to SegmentEnd() to stay at the same depth.
u32 CountDots(const Kelto_UnicodeChar* wszPath)
{
    u32 uCount = 0;
    for (; *wszPath; ++wszPath)
        uCount += (*wszPath == u'.') ? 1 : 0;
    return uCount;
}

// The length of the path up to (not including) the dot that ends segment uSegment.
u32 SegmentEnd(const Kelto_UnicodeChar* wszPath, u32 uSegment)
{
    // For "A.B.C", segment 0 ends at 1 and segment 1 at 3. Segment 2 has no dot after it, so the
    // whole length, 5, is returned. The count rises only on a dot, because && skips the second
    // test otherwise.
    u32 uDots = 0;
    u32 u = 0;
    for (; wszPath[u]; ++u)
        if (wszPath[u] == u'.' && uDots++ == uSegment)
            return u;
    return u;
}

bool IsVariableReadOnly(const Kelto_CommandConsole_VarRepository::Var* pxVar)
{
    return pxVar->IsReadOnly();
}

bool Command_DVS(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("Enter the debug variable system inteface.");
        return true;
    }
    // The console gives way to the tree (a console that cannot be hidden stays).
    if (Kelto_CommandConsole::IsDown())
        Kelto_CommandConsole::Raise(false, false);
    // Update() closes the tree whenever the console is down, which is why the console is raised
    // first.
    Kelto_DebugVariableSystem::Activate();
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
// Items.

Kelto_DebugVariableSystem_Item::Kelto_DebugVariableSystem_Item(const Kelto_UnicodeChar* wszPath,
                                                               Kelto_CommandConsole_VarRepository::Var* pxVariable,
                                                               Kelto_CommandConsole_Cmd* pxCommand)
    : m_wszPath(nullptr), m_pxVariable(pxVariable), m_pxCommand(pxCommand), m_pxNext(nullptr)
{
    // The item keeps its own copy of the path, so AddItem() can release the one it built.
    const u32 uLength = Kelto_StringUtil::Length_Wide(wszPath);
    m_wszPath = KELTO_NEW Kelto_UnicodeChar[uLength + 1];
    for (u32 u = 0; u <= uLength; ++u)
        m_wszPath[u] = wszPath[u];
}

Kelto_DebugVariableSystem_Item::~Kelto_DebugVariableSystem_Item()
{
    delete[] m_wszPath;
}

// Asked afresh each time, so a change to the access flags takes effect at once. An item with
// neither a variable nor a command is refused.
bool Kelto_DebugVariableSystem_Item::IsAllowed() const
{
    if (m_pxVariable)
        return Kelto_CommandConsole::IsAccessAllowed(KELTO_CONSOLE_ACCESS_DVS, m_pxVariable->GetAccessFlags());
    if (m_pxCommand)
        return Kelto_CommandConsole::IsAccessAllowed(KELTO_CONSOLE_ACCESS_DVS,
                                                     m_pxCommand->GetItemInfo().GetAccessFlags());
    return false;
}

namespace
{
void AddItem(const Kelto_UnicodeChar* wszName, Kelto_CommandConsole_VarRepository::Var* pxVariable,
             Kelto_CommandConsole_Cmd* pxCommand)
{
    State& s = GetState();
    Kelto_UnicodeChar* wszPath = MakePath(wszName);
    if (!wszPath)
        return;
    const u32 uHash = PathHash(wszPath);
    Kelto_DebugVariableSystem_Item** ppxFound = s.xTree.Find(uHash, false);
    // The first registration of a path stays. A second one of the same kind is dropped quietly,
    // while one of the other kind also raises the assert.
    if (ppxFound && *ppxFound)
    {
        const Kelto_DebugVariableSystem_Item* pxExisting = *ppxFound;
        char szPath[128];
        Kelto_StringUtil::WideToUTF8(wszPath, szPath, sizeof(szPath));
        if (pxVariable)
            KELTO_ASSERTF(pxExisting->m_pxVariable, "DVS variable (%s) clashes with a DVS command", szPath);
        else
            KELTO_ASSERTF(pxExisting->m_pxCommand, "DVS command (%s) clashes with a DVS variable", szPath);
        delete[] wszPath;
        return;
    }
    Kelto_DebugVariableSystem_Item* pxItem = KELTO_NEW Kelto_DebugVariableSystem_Item(wszPath, pxVariable, pxCommand);
    delete[] wszPath;
    // The tree comes before the list: if it refuses the item, nothing links to it yet and it can
    // simply be deleted.
    if (!s.xTree.Add(uHash, pxItem))
    {
        delete pxItem;
        return;
    }
    // Walks the address of each link, so inserting at the head needs no special case. The sorted
    // order keeps the items of a group together, and navigation relies on that to stop at the
    // group's end.
    Kelto_DebugVariableSystem_Item** ppxLink = &s.pxFirstItem;
    while (*ppxLink && Kelto_StringUtil::Compare((*ppxLink)->m_wszPath, pxItem->m_wszPath, true) < 0)
        ppxLink = &(*ppxLink)->m_pxNext;
    pxItem->m_pxNext = *ppxLink;
    *ppxLink = pxItem;
}

void RemoveItem(const Kelto_UnicodeChar* wszName, bool bVariable)
{
    State& s = GetState();
    Kelto_UnicodeChar* wszPath = MakePath(wszName);
    if (!wszPath)
        return;
    const u32 uHash = PathHash(wszPath);
    delete[] wszPath;
    Kelto_DebugVariableSystem_Item** ppxFound = s.xTree.Find(uHash, false);
    if (!ppxFound || !*ppxFound)
        return;
    Kelto_DebugVariableSystem_Item* pxItem = *ppxFound;
    // The kind must match, so removing a variable leaves a command under the same path alone.
    if (bVariable ? !pxItem->m_pxVariable : !pxItem->m_pxCommand)
        return;
    // The item has to leave both the tree and the list before it is deleted, or one of them would
    // keep a dangling pointer.
    s.xTree.Remove(uHash);
    for (Kelto_DebugVariableSystem_Item** ppxLink = &s.pxFirstItem; *ppxLink; ppxLink = &(*ppxLink)->m_pxNext)
    {
        if (*ppxLink == pxItem)
        {
            *ppxLink = pxItem->m_pxNext;
            break;
        }
    }
    delete pxItem;
}
} // namespace

void Kelto_DebugVariableSystem::AddVariable(const Kelto_UnicodeChar* wszName, Var* pxVariable)
{
    if (pxVariable)
        AddItem(wszName, pxVariable, nullptr);
}

void Kelto_DebugVariableSystem::AddCommand(const Kelto_UnicodeChar* wszName, Kelto_CommandConsole_Cmd* pxCommand)
{
    // The command that opens the tree is left out of the tree, as are commands not marked as items
    // for it.
    if (!pxCommand || !pxCommand->IsDVSItem() || !wszName || Kelto_StringUtil::Compare(wszName, u"DVS", false) == 0)
        return;
    AddItem(wszName, nullptr, pxCommand);
}

void Kelto_DebugVariableSystem::RemoveVariable(const Kelto_UnicodeChar* wszName)
{
    RemoveItem(wszName, true);
}

void Kelto_DebugVariableSystem::RemoveCommand(const Kelto_UnicodeChar* wszName)
{
    RemoveItem(wszName, false);
}

Kelto_DebugVariableSystem::Item* Kelto_DebugVariableSystem::FindItem(const Kelto_UnicodeChar* wszPath)
{
    return wszPath ? FindItemByHash(PathHash(wszPath)) : nullptr;
}

Kelto_DebugVariableSystem::Item* Kelto_DebugVariableSystem::FindItemByHash(u32 uHashID)
{
    // A missing key may give a null slot, and callers get a null item in that case.
    Item** ppxItem = GetState().xTree.Find(uHashID, false);
    return ppxItem ? *ppxItem : nullptr;
}

Kelto_DebugVariableSystem::Item* Kelto_DebugVariableSystem::GetFirstItem()
{
    return GetState().pxFirstItem;
}

// ---------------------------------------------------------------------------
// Lifecycle.

void Kelto_DebugVariableSystem::RegisterCommand()
{
    Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_ALL);
    Kelto_CommandConsole::AddCmd_Void(u"DVS", Command_DVS);
}

void Kelto_DebugVariableSystem::RegisterConsoleItems()
{
    State& s = GetState();
    s.xControlMap.Allocate(KEYMAP_NUMMAPPINGS);
    Platform_DVSInitialiseHook();
    // These bind the console to fields of the static state, so a new delay is used the next time
    // ReadAction() sets its timer.
    Kelto_CommandConsole::AddVar_Float(u"DVS.RepeatFirstDelay", &s.fRepeatFirstDelay, 0.1f, 2.0f);
    // The default of 0.05 is also the lower limit, so an operator can slow the repeat but not
    // speed it up.
    Kelto_CommandConsole::AddVar_Float(u"DVS.RepeatLoopedDelay", &s.fRepeatLoopedDelay, 0.05f, 2.0f);
    Kelto_CommandConsole::AddVar_Bool(u"DVS.CollapseEnabled", &s.bCollapseEnabled);
}

void Kelto_DebugVariableSystem::Shutdown()
{
    // The map must leave the override stack before its mappings go.
    Deactivate();
    State& s = GetState();
    s.xControlMap.Free();
    // With the key state forgotten, a control still held when the system starts again counts as
    // newly pressed. Items, selection and step sizes are kept.
    s.uPreviousKeys = 0;
    s.uRepeatMapping = NO_MAPPING;
    s.uLastAction = NO_MAPPING;
}

void Kelto_DebugVariableSystem::Activate()
{
    State& s = GetState();
    // Keeps pushes and removals of the override paired: a second call must not push the same map
    // again.
    if (s.bActive)
        return;
    s.bActive = true;
    Kelto_ControlManager::PushOverride(&s.xControlMap);
}

void Kelto_DebugVariableSystem::Deactivate()
{
    State& s = GetState();
    if (!s.bActive)
        return;
    s.bActive = false;
    Kelto_ControlManager::RemoveOverride(&s.xControlMap);
}

bool Kelto_DebugVariableSystem::IsActive()
{
    return GetState().bActive;
}

bool Kelto_DebugVariableSystem::IsCollapseEnabled()
{
    return GetState().bCollapseEnabled;
}

const Kelto_UnicodeChar* Kelto_DebugVariableSystem::GetSelectedPath()
{
    return GetState().awcSelectedPath;
}

Kelto_ControlMap& Kelto_DebugVariableSystem::GetControlMap()
{
    return GetState().xControlMap;
}

void Kelto_DebugVariableSystem::RaisePointerRequest(u32 uRequest)
{
    // A request outside the range is ignored. A valid one stays raised until
    // HandlePointerRequests() clears it.
    if (uRequest < NUM_POINTER_REQUESTS)
        GetState().abPointerRequests[uRequest] = true;
}

u32 Kelto_DebugVariableSystem::GetLastAction()
{
    return GetState().uLastAction;
}

int Kelto_DebugVariableSystem::GetIntegerStep()
{
    return GetState().iIntegerStep;
}

float Kelto_DebugVariableSystem::GetFloatStep()
{
    return GetState().fFloatStep;
}

// ---------------------------------------------------------------------------
// Frame step.

void Kelto_DebugVariableSystem::Update()
{
    State& s = GetState();
    // The console takes precedence: while it is down the tree is closed and can't be opened.
    if (Kelto_CommandConsole::IsDown())
    {
        Deactivate();
        return;
    }
    if (!s.bActive)
    {
        if (Project_ShouldOpen())
            Activate();
        // Tested again because the tree may just have been opened; if so, this same frame goes on
        // to read the controls.
        if (!s.bActive)
            return;
    }
    // The number of mappings is checked before the exit value is read, since the map holds none
    // until it is allocated.
    if (!s.xControlMap.IsActive() ||
        (s.xControlMap.GetNumberOfMappings() > KEYMAP_EXIT && s.xControlMap.GetValue(KEYMAP_EXIT) != 0.0f))
    {
        Deactivate();
        return;
    }
    // Recorded before it is carried out, so that HandlePointerRequests() can later see whether the
    // pointer acted this frame.
    s.uLastAction = ReadAction();
    Act(s.uLastAction);
}

// Yields an action only when exactly one mapping is held; none or several give NO_MAPPING. A held
// control acts at once, again after the first delay, and then at the looped delay.
u32 Kelto_DebugVariableSystem::ReadAction()
{
    State& s = GetState();
    u32 uHeld = 0;
    u32 uNumHeld = 0;
    u32 uSingle = NO_MAPPING;
    const u32 uNumMappings = s.xControlMap.GetNumberOfMappings();
    for (u32 u = 0; u < KEYMAP_NUMMAPPINGS && u < uNumMappings; ++u)
    {
        // Exit is left to Update(), so holding it does not count as a second control here.
        if (u == KEYMAP_EXIT || s.xControlMap.GetValue(u) == 0.0f)
            continue;
        // Each mapping takes one bit of a u32, so there can be no more than 32 of them.
        uHeld |= 1u << u;
        ++uNumHeld;
        uSingle = u;
    }
    u32 uAction = NO_MAPPING;
    if (uNumHeld == 1)
    {
        // Suppose A is held and B is added. Releasing A lets B act at once, because the repeat
        // mapping is still A. Releasing B instead lets A carry on with the countdown it had.
        if (!(s.uPreviousKeys & (1u << uSingle)) || s.uRepeatMapping != uSingle)
        {
            // Newly pressed, or left alone after several were held: acts now
            // and repeats from the first delay on.
            uAction = uSingle;
            s.uRepeatMapping = uSingle;
            s.fRepeatTimer = s.fRepeatFirstDelay;
        }
        else
        {
            // With the default delays, a control acts on the press, about 0.4 later, and then
            // about every 0.05. It can act at most once a frame, however long the frame was.
            s.fRepeatTimer -= Kelto_Timers::GetFrameTime();
            if (s.fRepeatTimer <= 0.0f)
            {
                uAction = uSingle;
                s.fRepeatTimer = s.fRepeatLoopedDelay;
            }
        }
    }
    // Stored even when several are held, so that the next frame can tell a new press from a
    // control already down.
    s.uPreviousKeys = uHeld;
    return uAction;
}

void Kelto_DebugVariableSystem::Act(u32 uAction)
{
    switch (uAction)
    {
    case KEYMAP_SELECT_CHILD: SelectChild(); break;
    case KEYMAP_SELECT_PARENT: SelectParent(); break;
    case KEYMAP_SELECT_PREVIOUS: SelectPrevious(); break;
    case KEYMAP_SELECT_NEXT: SelectNext(); break;
    case KEYMAP_INCREASE: Change(true); break;
    case KEYMAP_DECREASE: Change(false); break;
    case KEYMAP_INCREASE_STEP: ChangeStep(true); break;
    case KEYMAP_DECREASE_STEP: ChangeStep(false); break;
    // The pointer does nothing by itself: HandlePointerRequests() turns it into the action that
    // was asked for.
    case KEYMAP_POINTER:
    case NO_MAPPING: break;
    default: KELTO_ASSERT(0, "unhandled case"); break;
    }
}

void Kelto_DebugVariableSystem::HandlePointerRequests()
{
    State& s = GetState();
    // The pointer passes through ReadAction() like any other mapping, so holding it repeats the
    // requested action too.
    if (s.uLastAction == KEYMAP_POINTER)
    {
        // Indexed by request number, so the order here must follow that of the pointer requests.
        static const u32 s_auActions[NUM_POINTER_REQUESTS] = {KEYMAP_INCREASE,      KEYMAP_DECREASE,
                                                              KEYMAP_INCREASE_STEP, KEYMAP_DECREASE_STEP,
                                                              KEYMAP_SELECT_PREVIOUS, KEYMAP_SELECT_NEXT};
        for (u32 u = 0; u < NUM_POINTER_REQUESTS; ++u)
        {
            // When several requests are raised, the one with the lowest number wins and the others
            // are dropped.
            if (s.abPointerRequests[u])
            {
                Act(s_auActions[u]);
                break;
            }
        }
    }
    // Cleared on every call, even if the pointer did not act, so an old request can't be carried
    // out by a later press.
    for (bool& rbRequest : s.abPointerRequests)
        rbRequest = false;
}

// ---------------------------------------------------------------------------
// Navigation.

void Kelto_DebugVariableSystem::SetSelectedPath(const Kelto_UnicodeChar* wszPath, u32 uLength)
{
    State& s = GetState();
    // Cuts an overlong path so that the terminator fits inside the array. The caller must not pass
    // a length beyond the end of wszPath.
    if (uLength > PATH_LENGTH - 2)
        uLength = PATH_LENGTH - 2;
    for (u32 u = 0; u < uLength; ++u)
        s.awcSelectedPath[u] = wszPath[u];
    s.awcSelectedPath[uLength] = 0;
}

void Kelto_DebugVariableSystem::SelectItem(const Item& xItem, u32 uLevel)
{
    if (!xItem.IsAllowed())
    {
        KELTO_ASSERT(xItem.IsAllowed(),
                     "Trying to set a DVS item that has restrictions associated with it, process aborted.");
        return;
    }
    // Levels count from 0: level 1 of "A.B.C" selects "A.B". A level deeper than the path selects
    // all of it.
    SetSelectedPath(xItem.m_wszPath, SegmentEnd(xItem.m_wszPath, uLevel));
}

void Kelto_DebugVariableSystem::SelectChild()
{
    State& s = GetState();
    const u32 uSelectedLength = Kelto_StringUtil::Length_Wide(s.awcSelectedPath);
    const int iSelectedLength = static_cast<int>(uSelectedLength);
    KELTO_ASSERT(iSelectedLength < 1023, "DVS selected path is too long.");
    if (iSelectedLength >= 1023)
        return;
    for (const Item* pxItem = s.pxFirstItem; pxItem; pxItem = pxItem->m_pxNext)
    {
        // The first permitted item that begins with the selection, other than the selection
        // itself, leads to the child. If there is none, the selection stays as it is.
        if (!pxItem->IsAllowed() || !StartsWith(pxItem->m_wszPath, s.awcSelectedPath, uSelectedLength) ||
            Kelto_StringUtil::Compare(pxItem->m_wszPath, s.awcSelectedPath, true) == 0)
            continue;
        // Cut at the first dot at or after one past the selection.
        u32 uEnd = uSelectedLength + 1;
        // Starting one past the selection steps over its dot: from "A", the item "A.B.C" is
        // scanned from 2 and cut at 3, giving "A.B". From an empty selection it is cut at 1,
        // giving "A".
        const u32 uPathLength = Kelto_StringUtil::Length_Wide(pxItem->m_wszPath);
        while (uEnd < uPathLength && pxItem->m_wszPath[uEnd] != u'.')
            ++uEnd;
        if (uEnd > uPathLength)
            uEnd = uPathLength;
        SetSelectedPath(pxItem->m_wszPath, uEnd);
        return;
    }
}

void Kelto_DebugVariableSystem::SelectParent()
{
    State& s = GetState();
    const u32 uLength = Kelto_StringUtil::Length_Wide(s.awcSelectedPath);
    KELTO_ASSERT(uLength < 1023, "DVS selected path is too long.");
    // Stays 0 when there is no dot, which empties the selection: "A.B" becomes "A", then the root.
    u32 uCut = 0;
    for (u32 u = 0; u < uLength; ++u)
        if (s.awcSelectedPath[u] == u'.')
            uCut = u;
    s.awcSelectedPath[uCut] = 0;
}

void Kelto_DebugVariableSystem::SelectPrevious()
{
    State& s = GetState();
    const u32 uSelectedPathLength = Kelto_StringUtil::Length_Wide(s.awcSelectedPath);
    KELTO_ASSERT(uSelectedPathLength < 1023, "DVS selected path is too long.");
    if (uSelectedPathLength >= 1023)
        return;
    const u32 uDots = CountDots(s.awcSelectedPath);
    // The parent prefix, up to and including the last dot.
    u32 uPrefixLength = 0;
    // For "A.C" the prefix is "A.", length 2. Items that share it are the selection's siblings and
    // whatever lies below them.
    for (u32 u = 0; u < uSelectedPathLength; ++u)
        if (s.awcSelectedPath[u] == u'.')
            uPrefixLength = u + 1;

    // pxBefore is the last permitted item ahead of the selection, and pxLast ends up as the last
    // in the group. Among "A.B", "A.C" and "A.D", "A.C" goes back to "A.B", while "A.B" has
    // nothing before it and wraps to "A.D".
    const Item* pxBefore = nullptr;
    const Item* pxLast = nullptr;
    bool bSeenInside = false;
    bool bReachedSelection = false;
    for (const Item* pxItem = s.pxFirstItem; pxItem; pxItem = pxItem->m_pxNext)
    {
        const bool bInside = StartsWith(pxItem->m_wszPath, s.awcSelectedPath, uPrefixLength);
        if (!bInside)
        {
            // The list is sorted, so the first item outside the group after one inside ends the
            // search.
            if (bSeenInside)
                break;
            continue;
        }
        // Tested ahead of the access check, so a restricted item can still mark where the
        // selection lies.
        if (!bReachedSelection && StartsWith(pxItem->m_wszPath, s.awcSelectedPath, uSelectedPathLength))
        {
            bReachedSelection = true;
            pxBefore = pxLast;
        }
        if (!pxItem->IsAllowed())
            continue;
        bSeenInside = true;
        pxLast = pxItem;
    }
    const Item* pxChosen = pxBefore ? pxBefore : pxLast;
    // Cut to the selection's own depth: from "A.C", a previous item "A.B.X" selects "A.B".
    if (pxChosen)
        SetSelectedPath(pxChosen->m_wszPath, SegmentEnd(pxChosen->m_wszPath, uDots));
}

void Kelto_DebugVariableSystem::SelectNext()
{
    State& s = GetState();
    const u32 uSelectedPathLength = Kelto_StringUtil::Length_Wide(s.awcSelectedPath);
    KELTO_ASSERT(uSelectedPathLength < 1023, "DVS selected path is too long.");
    if (uSelectedPathLength >= 1023)
        return;
    const u32 uDots = CountDots(s.awcSelectedPath);
    u32 uPrefixLength = 0;
    for (u32 u = 0; u < uSelectedPathLength; ++u)
        if (s.awcSelectedPath[u] == u'.')
            uPrefixLength = u + 1;

    const Item* pxFirst = nullptr;
    const Item* pxChosen = nullptr;
    bool bPassed = false;
    for (const Item* pxItem = s.pxFirstItem; pxItem; pxItem = pxItem->m_pxNext)
    {
        if (!pxItem->IsAllowed())
            continue;
        const bool bInside = StartsWith(pxItem->m_wszPath, s.awcSelectedPath, uPrefixLength);
        // Remembered for wrapping round from the end of the group.
        if (bInside && !pxFirst)
            pxFirst = pxItem;
        const bool bBeginsWithSelection =
            StartsWith(pxItem->m_wszPath, s.awcSelectedPath, uSelectedPathLength);
        // Skips everything up to and including the first permitted item that begins with the
        // selection; the search for the next sibling starts after it.
        if (!bPassed)
        {
            bPassed = bBeginsWithSelection;
            continue;
        }
        if (!bInside)
            break;
        // The character after the match tells a child from a sibling with a longer name. With
        // "A.Fog" selected, "A.Fog.Density" has a dot there and is skipped, while "A.FogColour"
        // has a letter and is chosen.
        const Kelto_UnicodeChar cAfter = bBeginsWithSelection ? pxItem->m_wszPath[uSelectedPathLength] : 0;
        const bool bSelfOrBelow = bBeginsWithSelection && (cAfter == 0 || cAfter == u'.');
        if (!bSelfOrBelow)
        {
            pxChosen = pxItem;
            break;
        }
    }
    // Reached after the last sibling, and also when no permitted item begins with the selection;
    // both go to the first of the group.
    if (!pxChosen)
        pxChosen = pxFirst;
    if (pxChosen)
        SetSelectedPath(pxChosen->m_wszPath, SegmentEnd(pxChosen->m_wszPath, uDots));
}

// ---------------------------------------------------------------------------
// Values and steps.

void Kelto_DebugVariableSystem::Change(bool bIncrease)
{
    State& s = GetState();
    Item* pxItem = FindItem(s.awcSelectedPath);
    // A selected group finds no item, so there is nothing to change.
    if (!pxItem)
        return;
    if (pxItem->m_pxCommand)
    {
        // A command has no value to step, so the direction reaches it as its argument.
        pxItem->m_pxCommand->Execute(bIncrease ? u"1" : u"0", false);
        return;
    }
    Var* pxVar = pxItem->m_pxVariable;
    if (!pxVar || IsVariableReadOnly(pxVar) || !pxVar->m_xData.uPtrVal.pv)
        return;
    VarRepository::Data& rxData = pxVar->m_xData;
    bool bChanged = false;
    switch (pxVar->GetType())
    {
    // A boolean flips whichever direction was asked for.
    case VarRepository::TYPE_BOOLEAN:
        *rxData.uPtrVal.pb = !*rxData.uPtrVal.pb;
        bChanged = true;
        break;
    case VarRepository::TYPE_INT: {
        // Worked out in 64 bits so that the sum can't overflow before it is limited: 2147483647
        // plus 1 is held correctly and then brought down to the upper limit.
        const s64 iOld = *rxData.uPtrVal.pi;
        s64 iNew = bIncrease ? iOld + s.iIntegerStep : iOld - s.iIntegerStep;
        if (bIncrease && iNew > rxData.xUpperLimit.i)
            iNew = rxData.xUpperLimit.i;
        // Only the limit in the direction of travel is applied. With an upper limit of 10 and a
        // step of 1, a value of 50 goes down to 49, but an increase brings it to 10.
        if (!bIncrease && iNew < rxData.xLowerLimit.i)
            iNew = rxData.xLowerLimit.i;
        bChanged = iNew != iOld;
        *rxData.uPtrVal.pi = static_cast<int>(iNew);
        break;
    }
    case VarRepository::TYPE_FLOAT: {
        const float fOld = *rxData.uPtrVal.pf;
        float fNew = bIncrease ? fOld + s.fFloatStep : fOld - s.fFloatStep;
        if (bIncrease && fNew > rxData.xUpperLimit.f)
            fNew = rxData.xUpperLimit.f;
        if (!bIncrease && fNew < rxData.xLowerLimit.f)
            fNew = rxData.xLowerLimit.f;
        // Pressing on at a limit does not count as a change, nor does a step too small for the
        // float to show, such as 0.1 on 100000000.
        bChanged = fNew != fOld;
        *rxData.uPtrVal.pf = fNew;
        break;
    }
    default:
        break;
    }
    // The value is written first, so code that reacts to the flag finds the new value in place.
    if (bChanged)
        pxVar->SetModified();
}

// Changes the step for the selected variable's type. There is one integer step and one float step,
// shared by all variables; other types have none.
void Kelto_DebugVariableSystem::ChangeStep(bool bIncrease)
{
    State& s = GetState();
    const Item* pxItem = FindItem(s.awcSelectedPath);
    if (!pxItem || !pxItem->m_pxVariable)
        return;
    const int eType = pxItem->m_pxVariable->GetType();
    if (eType == VarRepository::TYPE_INT)
    {
        // Moves by 1 and stops at 0, where Change() adds nothing to an integer.
        if (bIncrease)
            ++s.iIntegerStep;
        else if (s.iIntegerStep > 0)
            --s.iIntegerStep;
        return;
    }
    if (eType != VarRepository::TYPE_FLOAT)
        return;
    // The float step climbs through 0.1, 0.2 and so on to 0.9, then 1, 2, 3, always moving by one
    // unit of its current power of ten.
    double dUnit = std::pow(10.0, s.iFloatStepExponent);
    double dStep = s.fFloatStep;
    if (bIncrease)
    {
        dStep += dUnit;
        // Compares within half a unit because repeated additions are not exact. At 0.9 + 0.1 the
        // step is set to 1 and the exponent goes from -1 to 0, so the next increase gives 2.
        if (std::fabs(dStep - 10.0 * dUnit) < 0.5 * dUnit)
        {
            dStep = 10.0 * dUnit;
            ++s.iFloatStepExponent;
        }
    }
    else
    {
        // At one unit, a further decrease would reach 0, so it moves to the next smaller power
        // first: 1 becomes 0.9, and 0.1 becomes 0.09.
        if (dStep < 1.5 * dUnit)
        {
            dStep = dUnit;
            --s.iFloatStepExponent;
            dUnit = std::pow(10.0, s.iFloatStepExponent);
        }
        dStep -= dUnit;
    }
    s.fFloatStep = static_cast<float>(dStep);
}

// Writes the text that follows an item's name, starting with " : ". A missing variable, one
// without storage or one of an unknown type reads as invalid.
void Kelto_DebugVariableSystem::FormatValue(const Var* pxVariable, Kelto_UnicodeChar* wszDest, u32 uDestLength)
{
    // Without room for even a terminator, nothing is written.
    if (!wszDest || uDestLength == 0)
        return;
    if (!pxVariable || !pxVariable->m_xData.uPtrVal.pv)
    {
        Kelto_PrintfToBfr_Wide(wszDest, u" : Invalid", uDestLength, true);
        return;
    }
    const VarRepository::Data& rxData = pxVariable->m_xData;
    switch (pxVariable->GetType())
    {
    case VarRepository::TYPE_BOOLEAN:
        Kelto_PrintfToBfr_Wide(wszDest, u" : %s", uDestLength, true, *rxData.uPtrVal.pb ? u"true" : u"false");
        return;
    case VarRepository::TYPE_INT:
        Kelto_PrintfToBfr_Wide(wszDest, u" : %i", uDestLength, true, *rxData.uPtrVal.pi);
        return;
    case VarRepository::TYPE_FLOAT:
        Kelto_PrintfToBfr_Wide(wszDest, u" : %f", uDestLength, true, static_cast<double>(*rxData.uPtrVal.pf));
        return;
    case VarRepository::TYPE_STRING:
        Kelto_PrintfToBfr_Wide(wszDest, u" : %s", uDestLength, true, rxData.uPtrVal.pw);
        return;
    default:
        Kelto_PrintfToBfr_Wide(wszDest, u" : Invalid", uDestLength, true);
        return;
    }
}
