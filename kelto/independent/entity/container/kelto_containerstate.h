#ifndef KELTO_CONTAINERSTATE_H
#define KELTO_CONTAINERSTATE_H

// The states of a collection and its state machine. A collection instance holds up to 8 inputs,
// each a state hash; the machine looks each up, lets the collection's health move it to another
// state, and the resulting states tell every child which state it receives on each of its inputs.
// "on" and "off" exist in every machine without being stored. In messages a state travels as an
// index: 0 off, 1 on, 2 + n the machine's state n.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/entity/container/kelto_container_uid.h"

class Kelto_Chunk_Stream;

class Kelto_ContainerState
{
public:
    struct ChildAssignment
    {
        u32 m_uChildHash;
        u32 m_uStateHash;
        u32 m_uInputIndex;
    };
    struct HealthThreshold
    {
        u32 m_uStateHash;
        f32 m_fHealthPercentage;
    };

    static const s32 iVERSION = 2;
    static const u32 uON_STATE_HASH = 0x00000DDFu;   // "on"
    static const u32 uOFF_STATE_HASH = 0x0001AD6Fu;  // "off"

    Kelto_ContainerState();
    explicit Kelto_ContainerState(u32 uStateHash);
    ~Kelto_ContainerState();
    Kelto_ContainerState(const Kelto_ContainerState&) = delete;
    Kelto_ContainerState& operator=(const Kelto_ContainerState&) = delete;

    static u32 GetOnStateHash() { return uON_STATE_HASH; }
    static u32 GetOffStateHash() { return uOFF_STATE_HASH; }
    static const Kelto_ContainerState& GetOnState();
    static const Kelto_ContainerState& GetOffState();

    u32 GetStateHash() const { return m_uStateHash; }
    bool IsInvariant() const { return m_uStateHash == uON_STATE_HASH || m_uStateHash == uOFF_STATE_HASH; }
    u32 GetStateForHealth(f32 fHealthPercentage) const;
    bool HasHealthStateChange(f32 fPercentageA, f32 fPercentageB) const;
    u32 GetChildInputState(u32 uInputIndex, u32 uChildHash) const;

    u32 GetNumChildAssignments() const { return m_uNumAssignments; }
    const ChildAssignment& GetChildAssignment(u32 uIndex) const { return m_pxAssignments[uIndex]; }
    u32 GetNumHealthThresholds() const { return m_uNumThresholds; }
    const HealthThreshold& GetHealthThreshold(u32 uIndex) const { return m_pxThresholds[uIndex]; }

    // False when the record stopped early (an unknown version, a count the data cannot hold).
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;

private:
    void FreeArrays();

    u32 m_uStateHash;
    u32 m_uNumAssignments;
    ChildAssignment* m_pxAssignments;
    u32 m_uNumThresholds;
    HealthThreshold* m_pxThresholds;
};

// One entry per input of a collection instance.
struct Kelto_ContainerCurrentStates
{
    u32 m_uCount = 0;
    const Kelto_ContainerState* m_apxStates[uKELTO_MAX_NUM_CONTAINER_INPUTS] = {};
};

// The form in which states travel in messages.
struct Kelto_ContainerStateIndices
{
    u32 m_uCount = 0;
    u32 m_auIndices[uKELTO_MAX_NUM_CONTAINER_INPUTS] = {};
};

// Bits of the override mask kept beside an instance's inputs: bit s a held override of input s,
// bit s + 16 a one-shot override, bit 31 an override just applied.
const u32 uKELTO_CONTAINER_OVERRIDE_JUST_APPLIED = 0x80000000u;
// The bits that hold an override of an input.
const u32 uKELTO_CONTAINER_OVERRIDE_IN_EFFECT_MASK = 0x7FFF7FFFu;

class Kelto_ContainerStateMachine
{
public:
    static const s32 iVERSION = 1;

    Kelto_ContainerStateMachine();
    ~Kelto_ContainerStateMachine();
    Kelto_ContainerStateMachine(const Kelto_ContainerStateMachine&) = delete;
    Kelto_ContainerStateMachine& operator=(const Kelto_ContainerStateMachine&) = delete;

    u32 GetNumStates() const { return m_uNumStates; }
    u32 GetNumInputs() const { return m_uNumInputs; }
    const Kelto_ContainerState& GetState(u32 uIndex) const { return m_pxState[uIndex]; }

    // Never null: the off state for a hash no state has (reported).
    const Kelto_ContainerState& FindState(u32 uStateHash) const;
    u32 GetStateIndex(u32 uStateHash) const;
    u32 GetStateFromIndex(u32 uIndex) const;
    u32 GetStateForHealth(const Kelto_Container_InputState& xInputs, f32 fHealthPercentage, u32 uInputIndex) const;
    bool HasHealthStateChange(const Kelto_Container_InputState& xInputs, f32 fPercentageA, f32 fPercentageB) const;
    void GetCurrentStates(const Kelto_Container_InputState& xInputs, f32 fHealthPercentage,
                          Kelto_ContainerCurrentStates& rxStates) const;

    // False when the record stopped early.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;

    // The inputs a child receives from the current states of its collection.
    static void ComputeChildInputs(const Kelto_ContainerCurrentStates& xStates, u32 uChildHash,
                                   Kelto_Container_InputState& rxInputs);
    static void MakeStateIndices(Kelto_ContainerStateIndices& rxIndices, const Kelto_Container_InputState& xInputs,
                                 const Kelto_ContainerStateMachine* pxMachine);
    static void InputsFromStateIndices(Kelto_Container_InputState& rxInputs, const Kelto_ContainerStateIndices& xIndices,
                                       const Kelto_ContainerStateMachine* pxMachine);
    static void SetStateIndices(Kelto_ContainerStateIndices& rxIndices, u32 uCount, const u8* pucIndices,
                                u32 uArrayLength);
    static bool ApplyInputOverride(Kelto_Container_InputState& rxCurrent, u32& ruCurrentMask,
                                   const Kelto_Container_InputState& xOverride, u32 uRequestedMask);
    static bool MergeInputs(Kelto_Container_InputState& rxCurrent, u32& ruMask,
                            const Kelto_Container_InputState& xComputed);
    // The override mask's stream form: the word itself; a read mask is marked just applied.
    static void ReadOverrideMask(Kelto_Chunk_Stream& xStream, u32& ruMask);
    static void WriteOverrideMask(Kelto_Chunk_Stream& xStream, u32 uMask);

private:
    void DestroyStates();

    u32 m_uNumStates;
    Kelto_ContainerState* m_pxState;
    u32 m_uNumInputs;
};

#endif
