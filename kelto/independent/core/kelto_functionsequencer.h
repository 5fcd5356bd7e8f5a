#ifndef KELTO_FUNCTIONSEQUENCER_H
#define KELTO_FUNCTIONSEQUENCER_H

// An ordered list of named per-frame steps. Each step has a hash ID, a display
// name and, once the sequence is named, a bool console variable
// ("<sequence>.<nn>_<display name>") bound to its enabled flag.

#include "kelto/independent/collections/kelto_collection_linkedlist.h"
#include "kelto/independent/core/kelto_callback.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_FunctionSequencer_Step
{
public:
    Kelto_FunctionSequencer_Step(u32 uID, const Kelto_Callback* pxCallback);

    // Two steps are equal when their IDs are.
    bool operator==(const Kelto_FunctionSequencer_Step& xOther) const { return m_uID == xOther.m_uID; }

    u32 m_uID;
    Kelto_CallbackHolder m_xCallback;
    const char* m_szFunctionText;
    const char* m_szDisplayName;
    u32 m_uCPUProfileType;
    bool m_bLocked;
    bool m_bEnabled;
};

class Kelto_FunctionSequencer
{
public:
    typedef void (*Function)();

    Kelto_FunctionSequencer();
    ~Kelto_FunctionSequencer();
    Kelto_FunctionSequencer(const Kelto_FunctionSequencer&) = delete;
    Kelto_FunctionSequencer& operator=(const Kelto_FunctionSequencer&) = delete;

    void PushFront(u32 uID, const Kelto_Callback& xCallback, const char* szFunctionText, const char* szDisplayName,
                   u32 uCPUProfileType);
    void PushBack(u32 uID, const Kelto_Callback& xCallback, const char* szFunctionText, const char* szDisplayName,
                  u32 uCPUProfileType);
    void AddBefore(u32 uID, const Kelto_Callback& xCallback, u32 uReferenceID, const char* szFunctionText,
                   const char* szDisplayName, u32 uCPUProfileType);
    void AddAfter(u32 uID, const Kelto_Callback& xCallback, u32 uReferenceID, const char* szFunctionText,
                  const char* szDisplayName, u32 uCPUProfileType);
    // Plain-function forms of PushFront and PushBack.
    void PushFront(u32 uID, Function pfnFunction, const char* szFunctionText, const char* szDisplayName,
                   u32 uCPUProfileType);
    void PushBack(u32 uID, Function pfnFunction, const char* szFunctionText, const char* szDisplayName,
                  u32 uCPUProfileType);

    void Remove(u32 uID);
    void MoveAfter(u32 uID, u32 uReferenceID);
    bool IsEnabled(u32 uID) const;
    void SetEnabled(u32 uID, bool bEnabled);
    void Lock(u32 uID);
    void Clear();
    // The name is kept by pointer, not copied.
    void SetName(const Kelto_UnicodeChar* wszName);
    void Run();

    u32 GetNumSteps() const { return m_xFunctionSequence.GetSize(); }
    const Kelto_FunctionSequencer_Step* GetStep(u32 uIndex) const;

    // Nodes of every sequencer come from one shared pool of this many steps.
    static constexpr u32 uNUM_SHARED_NODES = 256;
    static u32 GetNumSharedNodesInUse();

private:
    enum AddPosition
    {
        ADD_FRONT,
        ADD_BACK,
        ADD_BEFORE,
        ADD_AFTER,
    };
    typedef Kelto_Collection_LinkedList<Kelto_FunctionSequencer_Step> StepList;

    void Add(AddPosition ePosition, u32 uID, const Kelto_Callback* pxCallback, u32 uReferenceID,
             const char* szFunctionText, const char* szDisplayName, u32 uCPUProfileType);
    StepList::Node* FindStep(u32 uID) const;
    void RegisterConsoleVars();
    void RemoveConsoleVars();
    void MakeVarName(Kelto_UnicodeChar* wszName, u32 uSize, u32 uNumber, const char* szDisplayName) const;

    StepList m_xFunctionSequence;
    const Kelto_UnicodeChar* m_wszName;
};

#endif
