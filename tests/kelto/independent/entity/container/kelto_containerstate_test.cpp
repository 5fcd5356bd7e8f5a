/*
 * Writes state records to byte streams, reads them back as a container state machine and checks
 * what the machine answers. An input carries a state hash, which the machine resolves to a stored
 * state or to one of the built-in states on and off; a hash it lacks answers off. Health can
 * redirect a state to another one, and the resulting current states decide the inputs of child
 * containers. For transfer the hashes become small indices and back, and override masks decide
 * which inputs a merge may replace.
 */
#include "kelto/independent/entity/container/kelto_containerstate.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/container/container_test_support.h"

using namespace container_test;

namespace
{
const u32 ON = Kelto_ContainerState::uON_STATE_HASH;
const u32 OFF = Kelto_ContainerState::uOFF_STATE_HASH;
const u32 STATE_OPEN = 0x51A79DD0u;
const u32 STATE_BROKEN = 0x51A79DD1u;
const u32 STATE_BURNT = 0x51A79DD2u;
// Never stored in a machine here, so a lookup of it takes the not-found path.
const u32 STATE_UNKNOWN = 0x51A79DD3u;

// One state as WriteStateRecord puts it into a stream. The order of both lists is kept, and for
// thresholds that order matters.
struct StateRecord
{
    u32 uHash;
    std::vector<Kelto_ContainerState::ChildAssignment> axAssignments;
    std::vector<Kelto_ContainerState::HealthThreshold> axThresholds;
};

// Version 0 holds the hash and the assignments, version 1 adds the thresholds, and version 2 adds
// an input index to each assignment. A count goes before each list, so a reader has to know the
// version to find the next field.
void WriteStateRecord(Kelto_Chunk_Stream& s, const StateRecord& x, s32 iVersion = 2)
{
    s << iVersion << x.uHash << (u32)x.axAssignments.size();
    for (const auto& a : x.axAssignments)
    {
        s << a.m_uChildHash << a.m_uStateHash;
        if (iVersion >= 2)
            s << a.m_uInputIndex;
    }
    if (iVersion >= 1)
    {
        s << (u32)x.axThresholds.size();
        for (const auto& t : x.axThresholds)
            s << t.m_uStateHash << t.m_fHealthPercentage;
    }
}

// Wraps the records in a machine chunk and reads it. The order of axStates matters to callers,
// because state indices follow it. A failed ASSERT returns from this helper alone; the calling
// test goes on.
void ReadMachine(Kelto_ContainerStateMachine& rxMachine, u32 uNumInputs, const std::vector<StateRecord>& axStates)
{
    Reader xReader(Bytes([&](Kelto_Chunk_Stream& s) {
        // The 1 is the version of the machine chunk. The states inside carry their own version, 2
        // by default.
        s << (s32)1 << (u32)axStates.size() << uNumInputs;
        for (const StateRecord& x : axStates)
            WriteStateRecord(s, x);
    }));
    ASSERT_TRUE(rxMachine.ReadFromChunkStream(xReader.m_xStream));
}

class ContainerStateTest : public ContainerFixture
{
};
} // namespace

TEST_F(ContainerStateTest, HealthThresholdsChooseTheFirstStateAtOrAboveTheHealth)
{
    Kelto_ContainerStateMachine xMachine;
    // Thresholds are searched in stored order, so they ascend here: up to 25 means broken, up to
    // 50 burnt, and above that the state stays open.
    ReadMachine(xMachine, 1, {{STATE_OPEN, {}, {{STATE_BROKEN, 25.0f}, {STATE_BURNT, 50.0f}}}});
    const Kelto_ContainerState& xOpen = xMachine.FindState(STATE_OPEN);
    struct Case
    {
        f32 fHealth;
        u32 uState;
    };
    // The bound is inclusive, so 25 is still broken. 30 passes the threshold of 25 and stops at
    // 50, while 60 passes both and leaves the state's own hash as the answer.
    for (const Case& x : {Case{10.0f, STATE_BROKEN}, Case{25.0f, STATE_BROKEN}, Case{30.0f, STATE_BURNT},
                          Case{60.0f, STATE_OPEN}, Case{100.0f, STATE_OPEN}})
        EXPECT_EQ(xOpen.GetStateForHealth(x.fHealth), x.uState) << x.fHealth;
    // From 100 to 40 the answer moves from open to burnt. From 20 to 5 it is broken at both ends,
    // so nothing changes.
    EXPECT_TRUE(xOpen.HasHealthStateChange(100.0f, 40.0f));
    EXPECT_FALSE(xOpen.HasHealthStateChange(20.0f, 5.0f));
    EXPECT_EQ(Kelto_ContainerState::GetOnState().GetStateForHealth(0.0f), ON);

    const Kelto_Container_InputState xInputs(STATE_OPEN);
    Kelto_ContainerCurrentStates xCurrent;
    xMachine.GetCurrentStates(xInputs, 10.0f, xCurrent);
    ASSERT_EQ(xCurrent.m_uCount, 1u);
    // Broken is not a stored state: the machine falls back to off, with its report.
    Kelto_TestAssertCapture xReports;
    xMachine.GetCurrentStates(xInputs, 10.0f, xCurrent);
    EXPECT_EQ(xCurrent.m_apxStates[0], &Kelto_ContainerState::GetOffState());
    xMachine.GetCurrentStates(xInputs, 80.0f, xCurrent);
    // The current state has the same address as the one FindState gave, so it is a pointer into
    // the machine and must not be used after the machine is gone.
    EXPECT_EQ(xCurrent.m_apxStates[0], &xOpen);
    EXPECT_EQ(xMachine.GetStateForHealth(xInputs, 30.0f, 0), STATE_BURNT);
    // With one input, index 1 is already out of range: the answer is 0, which is no state hash,
    // and not off.
    EXPECT_EQ(xMachine.GetStateForHealth(xInputs, 30.0f, 1), 0u);
    EXPECT_TRUE(xReports.Has("Input index is out of range (using 1, num-inputs 1)")) << xReports.Text();
}

TEST_F(ContainerStateTest, StatesTravelAsIndices)
{
    Kelto_ContainerStateMachine xMachine;
    ReadMachine(xMachine, 2, {{STATE_OPEN, {}, {}}, {STATE_BROKEN, {}, {}}, {STATE_BURNT, {}, {}}});
    // Indices 0 and 1 belong to off and on, and stored states follow from 2. Burnt is at position
    // 2 in the machine, so its index is 2 + 2 = 4. An unset hash of 0 shares index 0 with off.
    EXPECT_EQ(xMachine.GetStateIndex(OFF), 0u);
    EXPECT_EQ(xMachine.GetStateIndex(0), 0u);
    EXPECT_EQ(xMachine.GetStateIndex(ON), 1u);
    EXPECT_EQ(xMachine.GetStateIndex(STATE_BURNT), 4u);
    EXPECT_EQ(xMachine.GetStateFromIndex(4), STATE_BURNT);
    EXPECT_EQ(xMachine.GetStateFromIndex(0), OFF);
    EXPECT_EQ(xMachine.GetStateFromIndex(1), ON);
    {
        Kelto_TestAssertCapture xReports;
        // Taking off the two built-in indices leaves 5 - 2 = 3, one past the last of three states.
        // The report names that 3 and not the 5 that was passed in.
        EXPECT_EQ(xMachine.GetStateFromIndex(5), OFF);
        EXPECT_TRUE(xReports.Has("Container index 3 invalid, num states is 3.")) << xReports.Text();
    }
    Kelto_Container_InputState xInputs;
    xInputs.SetCount(2);
    xInputs.SetInput(0, STATE_BROKEN);
    xInputs.SetInput(1, ON);
    Kelto_ContainerStateIndices xIndices;
    // Broken is at position 1, so it travels as 3, and on travels as 1. The way back needs a
    // machine with the same states in the same order.
    Kelto_ContainerStateMachine::MakeStateIndices(xIndices, xInputs, &xMachine);
    EXPECT_EQ(xIndices.m_uCount, 2u);
    EXPECT_EQ(xIndices.m_auIndices[0], 3u);
    EXPECT_EQ(xIndices.m_auIndices[1], 1u);
    Kelto_Container_InputState xBack;
    Kelto_ContainerStateMachine::InputsFromStateIndices(xBack, xIndices, &xMachine);
    EXPECT_EQ(xBack, xInputs);
    // One index is supplied for three inputs: the count becomes 3, and the last input reads 0,
    // which means off.
    const u8 aucIndices[1] = {4};
    Kelto_ContainerStateMachine::SetStateIndices(xIndices, 3, aucIndices, 1);
    EXPECT_EQ(xIndices.m_uCount, 3u);
    EXPECT_EQ(xIndices.m_auIndices[0], 4u);
    EXPECT_EQ(xIndices.m_auIndices[2], 0u);
    // The machine written and read back is the same machine.
    Reader xReader(Bytes([&](Kelto_Chunk_Stream& s) { xMachine.WriteToChunkStream(s); }));
    Kelto_ContainerStateMachine xCopy;
    ASSERT_TRUE(xCopy.ReadFromChunkStream(xReader.m_xStream));
    EXPECT_EQ(xCopy.GetNumInputs(), 2u);
    // Asking for the index, and not just the number of states, shows that their order survived the
    // round trip.
    EXPECT_EQ(xCopy.GetStateIndex(STATE_BURNT), 4u);
}

TEST_F(ContainerStateTest, AHashTheMachineLacksIsReportedAFewTimesAndAnswersOff)
{
    Kelto_ContainerStateMachine xMachine;
    ReadMachine(xMachine, 1, {{STATE_OPEN, {}, {}}});
    {
        // An input never set is off, without a word.
        Kelto_TestAssertCapture xQuiet;
        EXPECT_EQ(&xMachine.FindState(0), &Kelto_ContainerState::GetOffState());
        EXPECT_EQ(xMachine.GetStateIndex(0), 0u);
        EXPECT_EQ(xQuiet.Count(), 0u) << xQuiet.Text();
    }
    // 6667 updates of 0.09 s make about 600 s. Both calls in the loop fail each time, so without a
    // limit there would be 13334 reports.
    Kelto_TestAssertCapture xReports;
    // A client update every 0.09 s for ten minutes.
    for (int i = 0; i < 6667; ++i)
    {
        EXPECT_EQ(xMachine.GetStateIndex(STATE_UNKNOWN), 0u);
        EXPECT_EQ(&xMachine.FindState(STATE_UNKNOWN), &Kelto_ContainerState::GetOffState());
    }
    EXPECT_TRUE(xReports.Has("Container state not found (0x51a79dd3)")) << xReports.Text();
    EXPECT_TRUE(xReports.Has("Container state (0x51a79dd3) not found."));
    // The bounds cover both lookup sites together and leave the exact limit open.
    EXPECT_GE(xReports.Count(), 8u);
    EXPECT_LE(xReports.Count(), 40u) << "a handful per site, not one per call";
}

TEST_F(ContainerStateTest, ChildInputsKeepOnAndLetLaterStatesOverwrite)
{
    // The child has to be loaded first, because ComputeChildInputs looks it up by hash. The
    // unloaded hash at the end of the test shows what happens otherwise.
    ASSERT_TRUE(AddPart(KeltoContainerClass_Mesh, HASH_B));
    Kelto_ContainerStateMachine xMachine;
    // Each stored state drives child input 0 of the same part: open sends broken, broken sends
    // burnt, and burnt sends off.
    ReadMachine(xMachine, 2,
                {{STATE_OPEN, {{HASH_B, STATE_BROKEN, 0}}, {}},
                 {STATE_BROKEN, {{HASH_B, STATE_BURNT, 0}}, {}},
                 {STATE_BURNT, {{HASH_B, OFF, 0}}, {}}});
    struct Case
    {
        u32 uFirst;
        u32 uSecond;
        u32 uResult;
        bool bReported;
    };
    // The first state writes X (broken), Y (burnt) or off; on writes on.
    for (const Case& x : {Case{ON, STATE_OPEN, ON, false}, Case{STATE_OPEN, ON, ON, false},
                          Case{STATE_OPEN, STATE_BURNT, STATE_BROKEN, false},
                          Case{STATE_OPEN, STATE_BROKEN, STATE_BURNT, true}, Case{OFF, OFF, OFF, false}})
    {
        SCOPED_TRACE(testing::Message() << std::hex << x.uFirst << " " << x.uSecond);
        Kelto_Container_InputState xInputs;
        xInputs.SetCount(2);
        xInputs.SetInput(0, x.uFirst);
        xInputs.SetInput(1, x.uSecond);
        Kelto_ContainerCurrentStates xCurrent;
        // None of these states has thresholds, so the health of 100 plays no part and the inputs
        // alone choose the current states.
        xMachine.GetCurrentStates(xInputs, 100.0f, xCurrent);
        Kelto_Container_InputState xChild;
        Kelto_TestAssertCapture xReports;
        // Open then burnt writes broken and then off; off does not displace broken and is not
        // reported. Open then broken writes broken and then burnt, two real states that differ, so
        // the later one wins with a report. On holds whether it comes first or second.
        Kelto_ContainerStateMachine::ComputeChildInputs(xCurrent, HASH_B, xChild);
        EXPECT_EQ(xChild.GetCount(), 1u);
        EXPECT_EQ(xChild.GetInput(0), x.uResult);
        EXPECT_EQ(xReports.Has("Tried to write two different states to container child input. Result is undefined."),
                  x.bReported)
            << xReports.Text();
    }
    Kelto_ContainerCurrentStates xCurrent;
    xMachine.GetCurrentStates(Kelto_Container_InputState(ON), 100.0f, xCurrent);
    Kelto_Container_InputState xChild;
    Kelto_TestAssertCapture xReports;
    // The output is still filled with one off input, so the caller has a usable value after the
    // report.
    Kelto_ContainerStateMachine::ComputeChildInputs(xCurrent, HASH_UNLOADED, xChild);
    EXPECT_TRUE(xReports.Has("Container (0x51a79dcf) not found")) << xReports.Text();
    EXPECT_EQ(xChild, Kelto_Container_InputState::GetOneInputOff());
}

TEST_F(ContainerStateTest, OneShotOverridesSurviveOneMergeAndHeldOnesEvery)
{
    // Both inputs start off and the override holds other states, so applying it has to change
    // something and return true.
    Kelto_Container_InputState xCurrent;
    xCurrent.SetCount(2);
    xCurrent.SetInput(0, OFF);
    xCurrent.SetInput(1, OFF);
    Kelto_Container_InputState xOverride;
    xOverride.SetCount(2);
    xOverride.SetInput(0, STATE_OPEN);
    xOverride.SetInput(1, STATE_BROKEN);
    u32 uMask = 0;
    // Input 0 one-shot, input 1 held, and "just applied".
    EXPECT_TRUE(Kelto_ContainerStateMachine::ApplyInputOverride(xCurrent, uMask, xOverride,
                                                                (1u << 16) | (1u << 1) | 0x80000000u));
    // Held bits sit at the input's number and one-shot bits 16 higher, so this mask is 0x80010002.
    EXPECT_EQ(uMask, (1u << 16) | (1u << 1) | 0x80000000u);
    EXPECT_FALSE(Kelto_ContainerStateMachine::ApplyInputOverride(xCurrent, uMask, xOverride, (1u << 16) | (1u << 1)))
        << "the same override again changes nothing";
    Kelto_Container_InputState xComputed;
    xComputed.SetCount(2);
    xComputed.SetInput(0, ON);
    xComputed.SetInput(1, ON);
    // The just-applied bit protects the one-shot input during this merge, which clears the bit. No
    // input changes, so the result is false even though the mask did change.
    EXPECT_FALSE(Kelto_ContainerStateMachine::MergeInputs(xCurrent, uMask, xComputed));
    EXPECT_EQ(xCurrent.GetInput(0), STATE_OPEN);
    EXPECT_EQ(xCurrent.GetInput(1), STATE_BROKEN);
    EXPECT_EQ(uMask & 0x80000000u, 0u);
    // With the bit gone, input 0 takes the computed on, and the result is true. Input 1 is held
    // and ignores the computed value.
    EXPECT_TRUE(Kelto_ContainerStateMachine::MergeInputs(xCurrent, uMask, xComputed));
    EXPECT_EQ(xCurrent.GetInput(0), ON);
    EXPECT_EQ(xCurrent.GetInput(1), STATE_BROKEN);
    // Input 0 already equals the computed value and input 1 is still held, so a further merge has
    // nothing to change.
    EXPECT_FALSE(Kelto_ContainerStateMachine::MergeInputs(xCurrent, uMask, xComputed));
    EXPECT_EQ(xCurrent.GetInput(1), STATE_BROKEN);
    // Without overrides the computed inputs are taken whole.
    u32 uNone = 0;
    Kelto_Container_InputState xPlain;
    EXPECT_TRUE(Kelto_ContainerStateMachine::MergeInputs(xPlain, uNone, xComputed));
    EXPECT_EQ(xPlain, xComputed);
    Kelto_TestAssertCapture xReports;
    // A mask of 0 names no input, so the call returns false and reports.
    EXPECT_FALSE(Kelto_ContainerStateMachine::ApplyInputOverride(xPlain, uNone, xOverride, 0));
    EXPECT_TRUE(xReports.Has("Expected an override flag to be set."));
    // A stored mask is marked just applied.
    Reader xMask(Bytes([](Kelto_Chunk_Stream& s) { s << 0x3u; }));
    u32 uRead = 0;
    Kelto_ContainerStateMachine::ReadOverrideMask(xMask.m_xStream, uRead);
    // The stored 0x3 gains the top bit, so the first merge after reading leaves a one-shot
    // override alone, just as after applying it directly.
    EXPECT_EQ(uRead, 0x80000003u);
}

TEST_F(ContainerStateTest, OlderStateRecordsAndDamagedCountsAreRead)
{
    // HASH_B is assigned to input 1 and not to 0, so a lost input index can be noticed.
    const StateRecord xRecord{STATE_OPEN, {{HASH_B, STATE_BROKEN, 1}, {HASH_C, ON, 0}}, {{STATE_BURNT, 10.0f}}};
    Kelto_ContainerState xOld;
    Reader xOldReader(Bytes([&](Kelto_Chunk_Stream& s) { WriteStateRecord(s, xRecord, 1); }));
    ASSERT_TRUE(xOld.ReadFromChunkStream(xOldReader.m_xStream));
    ASSERT_EQ(xOld.GetNumChildAssignments(), 2u);
    // Version 1 has no input index in the stream. It reads as 0, which moves the assignment for
    // HASH_B from input 1 to input 0.
    EXPECT_EQ(xOld.GetChildAssignment(0).m_uInputIndex, 0u);
    EXPECT_EQ(xOld.GetChildInputState(0, HASH_B), STATE_BROKEN);
    EXPECT_EQ(xOld.GetNumHealthThresholds(), 1u);
    Kelto_ContainerState xNew;
    Reader xNewReader(Bytes([&](Kelto_Chunk_Stream& s) { WriteStateRecord(s, xRecord, 2); }));
    ASSERT_TRUE(xNew.ReadFromChunkStream(xNewReader.m_xStream));
    EXPECT_EQ(xNew.GetChildInputState(1, HASH_B), STATE_BROKEN);
    // With the index read, input 0 has no assignment for HASH_B, and a missing assignment answers
    // off.
    EXPECT_EQ(xNew.GetChildInputState(0, HASH_B), OFF);
    // Written at version 2 and read back.
    Reader xBack(Bytes([&](Kelto_Chunk_Stream& s) { xNew.WriteToChunkStream(s); }));
    Kelto_ContainerState xCopy;
    ASSERT_TRUE(xCopy.ReadFromChunkStream(xBack.m_xStream));
    EXPECT_EQ(xCopy.GetChildAssignment(0).m_uInputIndex, 1u);
    Kelto_ContainerState xZero;
    Reader xZeroReader(Bytes([&](Kelto_Chunk_Stream& s) { WriteStateRecord(s, xRecord, 0); }));
    ASSERT_TRUE(xZero.ReadFromChunkStream(xZeroReader.m_xStream));
    // A version 0 record ends after its assignments, so the threshold in xRecord was never
    // written.
    EXPECT_EQ(xZero.GetNumHealthThresholds(), 0u);

    struct Case
    {
        std::vector<u8> aucRecord;
        const char* szReport;
    };
    // The first record has a version above 2. The others claim 0x20000000 assignments with 4 bytes
    // left and 0x7FFFFFFF thresholds with none left, so each count has to be compared with the
    // bytes that remain.
    const std::vector<Case> axCases = {
        {Bytes([](Kelto_Chunk_Stream& s) { s << (s32)3 << STATE_OPEN; }), "Unknown chunk version (3) in Kelto_ContainerState"},
        {Bytes([](Kelto_Chunk_Stream& s) { s << (s32)2 << STATE_OPEN << 0x20000000u << 0u; }),
         "Kelto_ContainerState assignments: 536870912 records do not fit the 4 bytes left"},
        {Bytes([](Kelto_Chunk_Stream& s) { s << (s32)1 << STATE_OPEN << 0u << 0x7FFFFFFFu; }),
         "Kelto_ContainerState thresholds: 2147483647 records do not fit the 0 bytes left"},
    };
    for (const Case& x : axCases)
    {
        Kelto_TestAssertCapture xReports;
        Kelto_ContainerState xState;
        Reader xReader(x.aucRecord);
        EXPECT_FALSE(xState.ReadFromChunkStream(xReader.m_xStream));
        EXPECT_TRUE(xReports.Has(x.szReport)) << xReports.Text();
        // A failed read leaves both lists empty, so no part of a damaged record shows up as data.
        EXPECT_EQ(xState.GetNumChildAssignments(), 0u);
        EXPECT_EQ(xState.GetNumHealthThresholds(), 0u);
    }
}
