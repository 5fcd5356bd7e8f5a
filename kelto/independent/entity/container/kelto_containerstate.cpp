/*
 * Turns a container's input hashes into states, adjusts those states for health, and derives from
 * them the inputs of child containers. A state machine owns an array of states read from a chunk;
 * On and Off are shared objects outside that array and exist for each machine. GetCurrentStates
 * picks one state per input, and ComputeChildInputs merges what those states assign to a child.
 * Hashes can be packed as small indices and unpacked again. Overrides are written over the inputs
 * with ApplyInputOverride, and MergeInputs then decides which of them survive newly computed
 * inputs.
 */
#include "kelto/independent/entity/container/kelto_containerstate.h"

#include <new>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_container_system.h"

namespace
{
// A level message can set an input to any value, and every client update of the container asks
// again: such lookups are counted per site and only the first few written.
Kelto_ReportLimiter s_xFindStateReports;
// Separate from the limiter above, so that failed FindState calls do not use up the reports of
// GetStateIndex.
Kelto_ReportLimiter s_xStateIndexReports;

// The count's records must fit what is left of the chunk before anything is allocated for them.
bool CountFits(Kelto_Chunk_Stream& xStream, u32 uCount, u32 uRecordBytes, const char* szWhat)
{
    const u32 uBytesLeft = xStream.GetBytesLeft();
    // Multiplied in 64 bits because a count from the file could wrap in 32: 0x20000000 records of
    // 8 bytes would come out as 0 and seem to fit.
    if ((u64)uCount * uRecordBytes <= uBytesLeft)
        return true;
    KELTO_ASSERTF(false, "%s: %u records do not fit the %u bytes left", szWhat, uCount, uBytesLeft);
    return false;
}
} // namespace

// A fresh state has hash 0 and no arrays. The lookups treat 0 as off before they search, so a
// state left in this condition is not found by its hash.
Kelto_ContainerState::Kelto_ContainerState()
    : m_uStateHash(0), m_uNumAssignments(0), m_pxAssignments(nullptr), m_uNumThresholds(0), m_pxThresholds(nullptr)
{
}

Kelto_ContainerState::Kelto_ContainerState(u32 uStateHash) : Kelto_ContainerState()
{
    m_uStateHash = uStateHash;
}

Kelto_ContainerState::~Kelto_ContainerState()
{
    FreeArrays();
}

// Resets the pointers and counts as well as freeing, so it can run again from the destructor or
// before a reload. The loops rely on a zero count whenever the pointer is null.
void Kelto_ContainerState::FreeArrays()
{
    delete[] m_pxAssignments;
    m_pxAssignments = nullptr;
    m_uNumAssignments = 0;
    delete[] m_pxThresholds;
    m_pxThresholds = nullptr;
    m_uNumThresholds = 0;
}

// One shared object, made on first use. Callers may keep its address, unlike that of a state held
// in a machine's array.
const Kelto_ContainerState& Kelto_ContainerState::GetOnState()
{
    static const Kelto_ContainerState s_xOn(uON_STATE_HASH);
    return s_xOn;
}

const Kelto_ContainerState& Kelto_ContainerState::GetOffState()
{
    static const Kelto_ContainerState s_xOff(uOFF_STATE_HASH);
    return s_xOff;
}

// Returns the hash of the state that applies at this health: this state's own hash or that of a
// threshold. It does not look the hash up; that is left to the state machine.
u32 Kelto_ContainerState::GetStateForHealth(f32 fHealthPercentage) const
{
    if (IsInvariant())
        return m_uStateHash;
    KELTO_ASSERTF(fHealthPercentage >= 0.0f && fHealthPercentage <= 100.0f, "Out-of-range health percentage (%f)",
                  (double)fHealthPercentage);
    // Full health keeps the base state, so even a threshold of 100 takes effect only below 100.
    if (m_uNumThresholds == 0 || fHealthPercentage >= 100.0f)
        return m_uStateHash;
    // The first match in stored order wins and the reader does not sort, so thresholds need to be
    // in ascending order. With 25, 50 and 75, health 30 skips 25 and takes the state at 50; health
    // 50 takes it too, and 80 passes them all and keeps the base state.
    for (u32 u = 0; u < m_uNumThresholds; ++u)
        if (m_pxThresholds[u].m_fHealthPercentage >= fHealthPercentage)
            return m_pxThresholds[u].m_uStateHash;
    return m_uStateHash;
}

bool Kelto_ContainerState::HasHealthStateChange(f32 fPercentageA, f32 fPercentageB) const
{
    if (IsInvariant() || m_uNumThresholds == 0)
        return false;
    // Compares the resulting hashes, not the bands. With thresholds 50 and 75, going from 60 to 55
    // changes nothing, while 55 to 50 does if the two entries name different states.
    return GetStateForHealth(fPercentageA) != GetStateForHealth(fPercentageB);
}

u32 Kelto_ContainerState::GetChildInputState(u32 uInputIndex, u32 uChildHash) const
{
    // On writes on to every child input and off writes off.
    if (IsInvariant())
        return m_uStateHash;
    // Both the child and the input must match. If the same pair is listed twice, the first entry
    // counts.
    for (u32 u = 0; u < m_uNumAssignments; ++u)
        if (m_pxAssignments[u].m_uChildHash == uChildHash && m_pxAssignments[u].m_uInputIndex == uInputIndex)
            return m_pxAssignments[u].m_uStateHash;
    // An unlisted input reads as off, which ComputeChildInputs takes as having no opinion.
    return uOFF_STATE_HASH;
}

// Replaces the contents with what the stream holds. Version 0 has only assignments, version 1 adds
// thresholds, and version 2 adds an input index to each assignment. After a false return the state
// may be partly filled, but its arrays and counts still agree and the destructor frees them.
bool Kelto_ContainerState::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    FreeArrays();
    s32 iVersion = 0;
    xStream >> iVersion;
    if (iVersion < 0 || iVersion > iVERSION)
    {
        KELTO_ASSERTF(false, "Unknown chunk version (%d) in Kelto_ContainerState", (int)iVersion);
        return false;
    }
    xStream >> m_uStateHash;
    u32 uNumAssignments = 0;
    xStream >> uNumAssignments;
    // An assignment takes three 4-byte values from version 2 on and two before that.
    if (!CountFits(xStream, uNumAssignments, iVersion >= 2 ? 12u : 8u, "Kelto_ContainerState assignments"))
        return false;
    if (uNumAssignments)
    {
        m_pxAssignments = new (std::nothrow) ChildAssignment[uNumAssignments];
        if (!m_pxAssignments)
        {
            KELTO_ASSERT(false, "Null pointer");
            return false;
        }
        // Set only once the allocation has succeeded, so a failure leaves a null array with a
        // count of 0.
        m_uNumAssignments = uNumAssignments;
        for (u32 u = 0; u < uNumAssignments; ++u)
        {
            ChildAssignment& rx = m_pxAssignments[u];
            // Records before version 2 carry no index, and their assignments apply to the child's
            // first input.
            rx.m_uInputIndex = 0;
            xStream >> rx.m_uChildHash >> rx.m_uStateHash;
            if (iVersion >= 2)
                xStream >> rx.m_uInputIndex;
        }
    }
    if (iVersion >= 1)
    {
        u32 uNumThresholds = 0;
        xStream >> uNumThresholds;
        if (!CountFits(xStream, uNumThresholds, 8u, "Kelto_ContainerState thresholds"))
            return false;
        if (uNumThresholds)
        {
            m_pxThresholds = new (std::nothrow) HealthThreshold[uNumThresholds];
            if (!m_pxThresholds)
            {
                KELTO_ASSERT(false, "Null pointer");
                return false;
            }
            m_uNumThresholds = uNumThresholds;
            for (u32 u = 0; u < uNumThresholds; ++u)
                xStream >> m_pxThresholds[u].m_uStateHash >> m_pxThresholds[u].m_fHealthPercentage;
        }
    }
    return true;
}

// Writes the fields in the order the reader expects from version 2 on. A change of layout here
// needs a new version and a matching branch in the reader.
void Kelto_ContainerState::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    KELTO_ASSERT(!IsInvariant(), "Writing an invariant state");
    xStream << iVERSION << m_uStateHash << m_uNumAssignments;
    for (u32 u = 0; u < m_uNumAssignments; ++u)
        xStream << m_pxAssignments[u].m_uChildHash << m_pxAssignments[u].m_uStateHash << m_pxAssignments[u].m_uInputIndex;
    xStream << m_uNumThresholds;
    for (u32 u = 0; u < m_uNumThresholds; ++u)
        xStream << m_pxThresholds[u].m_uStateHash << m_pxThresholds[u].m_fHealthPercentage;
}

// ---------------------------------------------------------------------------

Kelto_ContainerStateMachine::Kelto_ContainerStateMachine() : m_uNumStates(0), m_pxState(nullptr), m_uNumInputs(1) {}

Kelto_ContainerStateMachine::~Kelto_ContainerStateMachine()
{
    DestroyStates();
}

// Ends the life of every state in the array. References from FindState and the pointers stored by
// GetCurrentStates must not be used after this, nor after a reload, which calls it first.
void Kelto_ContainerStateMachine::DestroyStates()
{
    delete[] m_pxState;
    m_pxState = nullptr;
    m_uNumStates = 0;
}

// Returns a reference in every case: an unknown hash gives the off state after a limited report.
// The result may point into this machine's array, so it must not outlive the machine.
const Kelto_ContainerState& Kelto_ContainerStateMachine::FindState(u32 uStateHash) const
{
    // An input never set (a record older than its inputs) is off, as the state indices take it.
    if (uStateHash == 0 || uStateHash == Kelto_ContainerState::uOFF_STATE_HASH)
        return Kelto_ContainerState::GetOffState();
    if (uStateHash == Kelto_ContainerState::uON_STATE_HASH)
        return Kelto_ContainerState::GetOnState();
    for (u32 u = 0; u < m_uNumStates; ++u)
        if (m_pxState[u].GetStateHash() == uStateHash)
            return m_pxState[u];
    KELTO_LIMITED_ASSERTF(s_xFindStateReports,
                          "Container state (0x%08x) not found. Please use the Verify option on the 'Container File "
                          "Overlay' to find and fix the error. If the state has been renamed then going in to object "
                          "mode and saving out the entity file will automatically fix the problem.",
                          uStateHash);
    return Kelto_ContainerState::GetOffState();
}

// Packs a hash into a small number: 0 is off, 1 is on, and the machine's own states follow from 2,
// so the third state gives 4. The number depends on the order of states in the file and means
// nothing to a machine with another order.
u32 Kelto_ContainerStateMachine::GetStateIndex(u32 uStateHash) const
{
    if (uStateHash == 0 || uStateHash == Kelto_ContainerState::uOFF_STATE_HASH)
        return 0;
    if (uStateHash == Kelto_ContainerState::uON_STATE_HASH)
        return 1;
    for (u32 u = 0; u < m_uNumStates; ++u)
        if (m_pxState[u].GetStateHash() == uStateHash)
            return u + 2;
    KELTO_LIMITED_ASSERTF(s_xStateIndexReports, "Container state not found (0x%08x)", uStateHash);
    return 0;
}

u32 Kelto_ContainerStateMachine::GetStateFromIndex(u32 uIndex) const
{
    if (uIndex == 0)
        return Kelto_ContainerState::uOFF_STATE_HASH;
    if (uIndex == 1)
        return Kelto_ContainerState::uON_STATE_HASH;
    // Indices 0 and 1 have been handled, so the subtraction cannot wrap. With three states, 4
    // gives the last one, and 5 is reported and becomes off.
    if (uIndex - 2 < m_uNumStates)
        return m_pxState[uIndex - 2].GetStateHash();
    KELTO_ASSERTF(false, "Container index %u invalid, num states is %u.", uIndex - 2, m_uNumStates);
    return Kelto_ContainerState::uOFF_STATE_HASH;
}

u32 Kelto_ContainerStateMachine::GetStateForHealth(const Kelto_Container_InputState& xInputs, f32 fHealthPercentage,
                                                   u32 uInputIndex) const
{
    if (uInputIndex >= xInputs.GetCount())
    {
        KELTO_ASSERTF(false, "Input index is out of range (using %d, num-inputs %d)", (int)uInputIndex,
                      (int)xInputs.GetCount());
        // Zero is not the off hash, but the lookups read it as off.
        return 0;
    }
    return FindState(xInputs.GetInput(uInputIndex)).GetStateForHealth(fHealthPercentage);
}

// True as soon as one input's state would differ between the two health values, which tells a
// caller whether a health change needs the states worked out again.
bool Kelto_ContainerStateMachine::HasHealthStateChange(const Kelto_Container_InputState& xInputs, f32 fPercentageA,
                                                       f32 fPercentageB) const
{
    for (u32 u = 0; u < xInputs.GetCount(); ++u)
        if (FindState(xInputs.GetInput(u)).HasHealthStateChange(fPercentageA, fPercentageB))
            return true;
    return false;
}

// Fills one state pointer per input, already adjusted for health. The pointers stay valid only as
// long as this machine's array does.
void Kelto_ContainerStateMachine::GetCurrentStates(const Kelto_Container_InputState& xInputs, f32 fHealthPercentage,
                                                   Kelto_ContainerCurrentStates& rxStates) const
{
    rxStates = Kelto_ContainerCurrentStates();
    rxStates.m_uCount = xInputs.GetCount();
    for (u32 u = 0; u < xInputs.GetCount(); ++u)
    {
        const u32 uInput = xInputs.GetInput(u);
        const Kelto_ContainerState* pxState = &FindState(uInput);
        const u32 uForHealth = pxState->GetStateForHealth(fHealthPercentage);
        // Health is applied once: if the input's state leads to another at this health, the
        // thresholds of that second state are not consulted.
        if (uForHealth != uInput)
            pxState = &FindState(uForHealth);
        rxStates.m_apxStates[u] = pxState;
    }
}

bool Kelto_ContainerStateMachine::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    DestroyStates();
    s32 iVersion = 0;
    xStream >> iVersion;
    if (iVersion < 0 || iVersion > iVERSION)
    {
        KELTO_ASSERTF(false, "Unknown chunk version (%d) in Kelto_ContainerStateMachine", (int)iVersion);
        return false;
    }
    u32 uNumStates = 0;
    xStream >> uNumStates;
    // Version 0 has no input count, so the member keeps its value, which is 1 in a newly
    // constructed machine.
    if (iVersion >= 1)
        xStream >> m_uNumInputs;
    // A state takes at least its version, hash and assignment count.
    if (!CountFits(xStream, uNumStates, 12u, "Kelto_ContainerStateMachine states"))
        return false;
    if (uNumStates == 0)
        return true;
    m_pxState = new (std::nothrow) Kelto_ContainerState[uNumStates];
    if (!m_pxState)
    {
        KELTO_ASSERT(false, "Null pointer");
        return false;
    }
    m_uNumStates = uNumStates;
    // Each state checks its own counts against the stream, since the check above covers only the
    // smallest possible size. A failure leaves the array in place with its full count, and states
    // not yet reached have hash 0.
    for (u32 u = 0; u < uNumStates; ++u)
        if (!m_pxState[u].ReadFromChunkStream(xStream))
            return false;
    return true;
}

void Kelto_ContainerStateMachine::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << iVERSION << m_uNumStates << m_uNumInputs;
    for (u32 u = 0; u < m_uNumStates; ++u)
        m_pxState[u].WriteToChunkStream(xStream);
}

// Works out a child's inputs from all of the parent's current states. The number of inputs comes
// from the child's definition, so the child must be known to the container system.
void Kelto_ContainerStateMachine::ComputeChildInputs(const Kelto_ContainerCurrentStates& xStates, u32 uChildHash,
                                                     Kelto_Container_InputState& rxInputs)
{
    const Kelto_Container* pxChild = Kelto_Container_System::FindContainer(uChildHash);
    if (!pxChild)
    {
        KELTO_ASSERTF(false, "Container (0x%08x) not found", uChildHash);
        // The caller still gets a usable result: a single input that is off.
        rxInputs = Kelto_Container_InputState::GetOneInputOff();
        return;
    }
    const u32 uOff = Kelto_ContainerState::uOFF_STATE_HASH;
    const u32 uOn = Kelto_ContainerState::uON_STATE_HASH;
    rxInputs.SetCount(pxChild->GetNumInputs());
    // Off is the starting value that the merge below builds on, so an input that no state assigns
    // ends as off.
    for (u32 i = 0; i < rxInputs.GetCount(); ++i)
        rxInputs.SetInput(i, uOff);
    for (u32 s = 0; s < xStates.m_uCount && s < uKELTO_MAX_NUM_CONTAINER_INPUTS; ++s)
    {
        const Kelto_ContainerState* pxState = xStates.m_apxStates[s];
        if (!pxState)
        {
            KELTO_ASSERT(false, "Null state pointer");
            continue;
        }
        for (u32 i = 0; i < rxInputs.GetCount(); ++i)
        {
            const u32 uNew = pxState->GetChildInputState(i, uChildHash);
            if (uNew == uOff)
                continue;
            const u32 uHeld = rxInputs.GetInput(i);
            // On is sticky; off means no opinion; a later state overwrites an earlier one.
            if (uHeld == uOn)
                continue;
            // Suppose one parent state gives hash A. If the next gives on, the result is on
            // without a report; if it gives B, that is reported and B stands. Had on come first,
            // neither A nor B would replace it.
            KELTO_ASSERT(uHeld == uOff || uNew == uHeld || uNew == uOn,
                         "Tried to write two different states to container child input. Result is undefined.");
            rxInputs.SetInput(i, uNew);
        }
    }
}

// Packs the inputs into indices with the given machine. Without a machine only the count is filled
// in.
void Kelto_ContainerStateMachine::MakeStateIndices(Kelto_ContainerStateIndices& rxIndices,
                                                   const Kelto_Container_InputState& xInputs,
                                                   const Kelto_ContainerStateMachine* pxMachine)
{
    rxIndices = Kelto_ContainerStateIndices();
    rxIndices.m_uCount = xInputs.GetCount();
    if (!pxMachine)
    {
        KELTO_ASSERT(false, "Null container state machine");
        return;
    }
    for (u32 u = 0; u < xInputs.GetCount(); ++u)
        rxIndices.m_auIndices[u] = pxMachine->GetStateIndex(xInputs.GetInput(u));
}

// The reverse of MakeStateIndices, and correct only with a machine whose states are in the same
// order. Without a machine every input becomes off.
void Kelto_ContainerStateMachine::InputsFromStateIndices(Kelto_Container_InputState& rxInputs,
                                                         const Kelto_ContainerStateIndices& xIndices,
                                                         const Kelto_ContainerStateMachine* pxMachine)
{
    rxInputs.SetCount(xIndices.m_uCount);
    if (!pxMachine)
        KELTO_ASSERT(false, "Null container state machine");
    for (u32 u = 0; u < rxInputs.GetCount(); ++u)
        rxInputs.SetInput(u, pxMachine ? pxMachine->GetStateFromIndex(xIndices.m_auIndices[u])
                                       : Kelto_ContainerState::uOFF_STATE_HASH);
}

void Kelto_ContainerStateMachine::SetStateIndices(Kelto_ContainerStateIndices& rxIndices, u32 uCount,
                                                  const u8* pucIndices, u32 uArrayLength)
{
    rxIndices = Kelto_ContainerStateIndices();
    rxIndices.m_uCount = uCount > uKELTO_MAX_NUM_CONTAINER_INPUTS ? uKELTO_MAX_NUM_CONTAINER_INPUTS : uCount;
    if (!pucIndices)
    {
        KELTO_ASSERT(false, "Null array!");
        return;
    }
    // An array shorter than the count is padded with 0, the index of off: a count of 3 with two
    // bytes gives off for the third input.
    for (u32 u = 0; u < rxIndices.m_uCount; ++u)
        rxIndices.m_auIndices[u] = u < uArrayLength ? pucIndices[u] : 0u;
}

// Writes requested values over the current inputs and records in the mask how long each one lasts.
// Bit s marks input s as held, and bit s + 16 marks it as one-shot. Inputs beyond the shorter of
// the two lists are left alone.
bool Kelto_ContainerStateMachine::ApplyInputOverride(Kelto_Container_InputState& rxCurrent, u32& ruCurrentMask,
                                                     const Kelto_Container_InputState& xOverride, u32 uRequestedMask)
{
    bool bChanged = false;
    for (u32 s = 0; s < rxCurrent.GetCount() && s < xOverride.GetCount(); ++s)
    {
        const u32 uValue = xOverride.GetInput(s);
        // Zero means that this input is not overridden.
        if (uValue == 0)
            continue;
        const u32 uHeldBit = 1u << s;
        const u32 uOneShotBit = 1u << (s + 16);
        if (!(uRequestedMask & (uHeldBit | uOneShotBit)))
        {
            KELTO_ASSERT(false, "Expected an override flag to be set.");
            continue;
        }
        // If both bits are requested, held wins.
        const bool bHeld = (uRequestedMask & uHeldBit) != 0;
        const u32 uKindBit = bHeld ? uHeldBit : uOneShotBit;
        const u32 uOtherBit = bHeld ? uOneShotBit : uHeldBit;
        // Both value and kind must match to be skipped. Turning a one-shot into a held override
        // with the same value still updates the mask and counts as a change.
        if (rxCurrent.GetInput(s) == uValue && (ruCurrentMask & uKindBit))
            continue;
        ruCurrentMask = (ruCurrentMask | uKindBit) & ~uOtherBit;
        rxCurrent.SetInput(s, uValue);
        bChanged = true;
    }
    // Passed on even when nothing changed, because a repeated one-shot still needs its protection
    // in the next merge.
    if (uRequestedMask & uKELTO_CONTAINER_OVERRIDE_JUST_APPLIED)
        ruCurrentMask |= uKELTO_CONTAINER_OVERRIDE_JUST_APPLIED;
    return bChanged;
}

// Takes over newly computed inputs except where an override protects the current value. Returns
// whether anything changed; a protected input does not count, however much the computed value
// differs.
bool Kelto_ContainerStateMachine::MergeInputs(Kelto_Container_InputState& rxCurrent, u32& ruMask,
                                              const Kelto_Container_InputState& xComputed)
{
    u32 uProtected = 0;
    if (ruMask & uKELTO_CONTAINER_OVERRIDE_JUST_APPLIED)
    {
        ruMask &= ~uKELTO_CONTAINER_OVERRIDE_JUST_APPLIED;
        // In the first merge after an override, both kinds protect their input. A one-shot on
        // input 1 is bit 17, and shifted down by 16 it becomes bit 1, so input 1 is kept.
        uProtected = (ruMask | (ruMask >> 16)) & 0xFFu;
    }
    else
        uProtected = ruMask & 0x7FFFu;
    if (uProtected == 0)
    {
        // Compared before the assignment, which would make the two equal.
        const bool bChanged = rxCurrent != xComputed;
        rxCurrent = xComputed;
        return bChanged;
    }
    bool bChanged = rxCurrent.GetCount() != xComputed.GetCount();
    rxCurrent.SetCount(xComputed.GetCount());
    for (u32 s = 0; s < rxCurrent.GetCount(); ++s)
    {
        if (uProtected & (1u << s))
            continue;
        if (rxCurrent.GetInput(s) != xComputed.GetInput(s))
        {
            rxCurrent.SetInput(s, xComputed.GetInput(s));
            bChanged = true;
        }
    }
    return bChanged;
}

void Kelto_ContainerStateMachine::ReadOverrideMask(Kelto_Chunk_Stream& xStream, u32& ruMask)
{
    xStream >> ruMask;
    // Set on loading, so that the first merge afterwards keeps the inputs of both held and
    // one-shot overrides, whether or not the flag was in the saved mask.
    ruMask |= uKELTO_CONTAINER_OVERRIDE_JUST_APPLIED;
}

void Kelto_ContainerStateMachine::WriteOverrideMask(Kelto_Chunk_Stream& xStream, u32 uMask)
{
    xStream << uMask;
}
