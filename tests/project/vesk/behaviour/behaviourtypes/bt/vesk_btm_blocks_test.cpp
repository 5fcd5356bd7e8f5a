/*
 * Checks how the behaviour tree managers and their params load from and save to chunk streams. The
 * tests put blocks together field by field, usually the class's own version, then a shared base
 * block, then the class's fields, and hand them to the reader through BlocksRead. A marker behind
 * a good block shows that the reader consumed exactly its own bytes, while BlocksRefused pairs a
 * rejected block with the report it must raise. Older versions are covered by leaving out or
 * swapping the fields that changed. Where the writer is tested, its output is read back or
 * compared byte for byte, so a layout change has to be matched here.
 */
#include <functional>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_any_expression_elements.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_continuous.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_parallel.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_probability.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_reference.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_sentinel.h"
#include "project/vesk/behaviour/behaviourtypes/bt/managers/vesk_behaviour_btm_continuous.h"
#include "project/vesk/behaviour/behaviourtypes/bt/managers/vesk_behaviour_btm_parallel.h"
#include "project/vesk/behaviour/behaviourtypes/bt/managers/vesk_behaviour_btm_probability.h"
#include "project/vesk/behaviour/behaviourtypes/bt/managers/vesk_behaviour_btm_reference.h"
#include "project/vesk/behaviour/behaviourtypes/bt/managers/vesk_behaviour_btm_sentinel.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_test_support.h"
#include "tests/support/kelto_test_bytes.h"

using namespace vesk_bt_test;

namespace
{
// Written after every fixture: the reader must stop right before it.
const u32 uBLOCK_MARKER = 0xABCD1234u;

// The manager behaviour base block: its version, the tree-node block (node 1, key 0), the state
// word and the policy.
Kelto_TestBytes& BlocksManagerBase(Kelto_TestBytes& rxBytes, s32 iPolicy)
{
    // The caller appends the derived class's version to rxBytes before calling, since that word
    // comes first in the stream. The same object is returned, so the class's own fields can be
    // chained straight after the policy.
    return rxBytes.U32(0).U32(2).U32(3).U32(Vesk_Behaviour::STATE_ACTIVE).U32(1).U32(0).S32(iPolicy);
}

// The manager params base block: its version, the tree-node params block (node 8) and the policy.
Kelto_TestBytes& BlocksParamsBase(Kelto_TestBytes& rxBytes, s32 iPolicy)
{
    // The policy comes last here as well, so the fields of the params class follow it directly.
    // The string and the byte before it belong to the tree-node part, whose length therefore
    // depends on how the string is stored.
    return rxBytes.U32(0).U32(0).U32(3).U32(8).String("").U8(0).S32(iPolicy);
}

// Appends what an object's own writer produces, for parts nested inside a hand-built block. The
// tests then depend on where such a part sits and not on its inner layout. Only the bytes up to
// the stream position are copied, because the buffer may have room beyond what was written.
template <class T>
Kelto_TestBytes& BlocksWritten(Kelto_TestBytes& rxBytes, const T& xWritable)
{
    Kelto_Chunk_Memory_Stream xOut(64, true);
    xWritable.WriteToChunkStream(xOut);
    return rxBytes.Raw(xOut.GetBuffer(), xOut.GetPosition());
}

// Makes an expression whose root is a single constant, which is the smallest one that is not
// empty. The reference test needs it to tell a stored condition from an absent one.
Kelto_Any_Expression BlocksCondition(bool bValue)
{
    // The cast relies on the factory returning the constant element for this type ID; another ID
    // here would make the SetValue call below invalid.
    Kelto_Any_Expression xExpression;
    auto* pxConstant = static_cast<Kelto_Any_ExpressionElement_Constant*>(CreateTreeNode(KELTO_EXPRESSION_CONSTANT));
    pxConstant->SetValue(Kelto_Any_Type(bValue));
    xExpression.SetRoot(pxConstant);
    return xExpression;
}

// Reads the block and checks that the reader stopped at the marker (or refused it).
template <class T>
bool BlocksRead(T& rxReader, Kelto_TestBytes xBytes, bool bMarker = true)
{
    // The bytes were taken by value, so the marker goes on a copy and the caller's block stays as
    // it was. Passing false suits blocks that must be refused: should such a read succeed, the
    // marker check below still runs and has no marker to find.
    if (bMarker)
        xBytes.U32(uBLOCK_MARKER);
    // The stream is given exactly the block's size, which is what the readers' checks of counts
    // against the remaining data work with. It is built over the bytes of xBytes, so that object
    // has to stay alive while reading.
    Kelto_Chunk_Memory_Stream xIn(xBytes.Size(), static_cast<const void*>(xBytes.Get().data()));
    if (!rxReader.ReadFromChunkStream(xIn))
        return false;
    // A reader that takes too few or too many bytes leaves the position off the marker, so a wrong
    // field width shows up even when the values checked by the test happen to be right.
    u32 uMarker = 0;
    xIn >> uMarker;
    EXPECT_EQ(uMarker, uBLOCK_MARKER) << "the reader did not stop at the block's end";
    return uMarker == uBLOCK_MARKER;
}

// Whether reading the block is refused with the report. Every class's version check is one report
// site, reported once per capture: each refusal gets a capture of its own.
template <class T>
bool BlocksRefused(T& rxReader, const Kelto_TestBytes& xBytes, const std::string& sReport)
{
    // The capture has to exist before the read, or the report would not land in it. The report is
    // checked with EXPECT and not ASSERT, so the function still returns whether the read was
    // refused.
    Kelto_TestAssertCapture xReports;
    const bool bRead = BlocksRead(rxReader, xBytes, false);
    EXPECT_TRUE(xReports.Has(sReport)) << sReport;
    return !bRead;
}

// Supplies managers with a known number of children. Stored child indices can then be checked
// against the pointers they must turn into.
class ManagerBlocksTest : public BTFixture
{
protected:
    // Builds a manager of the given type over the actions A1, A1 + 1 and so on. T must be the
    // class that uType creates, as the cast is unchecked. The manager is not activated here: the
    // running state the tests look at comes from the blocks they read.
    template <class T>
    T* Built(u32 uType, u32 uNumChildren)
    {
        std::vector<Vesk_BehaviourParams*> apxChildren;
        for (u32 u = 0; u < uNumChildren; ++u)
            apxChildren.push_back(Node(A1 + u));
        Actions()[A1].iUpdates = 1000;
        return static_cast<T*>(Build(Node(uType, apxChildren)));
    }
};

// One manager reads three versions in turn, so each read also has to replace what the previous one
// left. If the finished children were only added to, the second pass would find four of them
// instead of two.
TEST_F(ManagerBlocksTest, ProbabilityBehaviourBlocks)
{
    Vesk_Behaviour_BTM_Probability* pxManager = Built<Vesk_Behaviour_BTM_Probability>(702, 3);
    struct Case
    {
        // Version 0 has no success flag, so it must come out as false; from version 1 on the block
        // carries it.
        u32 uVersion;
        bool bSucceeded;
    } axCases[] = {{0, false}, {1, true}, {2, true}};
    for (const Case& xCase : axCases)
    {
        Kelto_TestBytes xBlock;
        BlocksManagerBase(xBlock.U32(xCase.uVersion), EXECUTE_ALL);
        // The old blocks' weights and total are dropped.
        if (xCase.uVersion < 2)
            xBlock.U32(2).F32(1.0f).F32(2.0f).F32(3.0f);
        // Two finished children by index, 2 and then 0, followed by the failure flag. The
        // descending order shows that the record keeps the order of the block and not that of the
        // children.
        xBlock.U32(2).U32(2).U32(0).U8(1);
        if (xCase.uVersion >= 1)
            xBlock.U8(1);
        // A flag that a child is running, then its index 1. The index is present only because the
        // flag is set.
        xBlock.U8(1).U32(1);
        ASSERT_TRUE(BlocksRead(*pxManager, xBlock)) << xCase.uVersion;
        EXPECT_EQ(pxManager->GetExecutionMode(), EXECUTE_ALL);
        ASSERT_EQ(pxManager->GetFinishedChildren().GetSize(), 2u) << xCase.uVersion;
        EXPECT_EQ(pxManager->GetFinishedChildren()[0], Child(pxManager, 2));
        EXPECT_EQ(pxManager->GetFinishedChildren()[1], Child(pxManager, 0));
        // Room is kept for all three children although only two are recorded, so the last child
        // can still be added.
        EXPECT_EQ(pxManager->GetFinishedChildren().GetCapacity(), 3u);
        EXPECT_TRUE(pxManager->HasAnyChildFailed());
        EXPECT_EQ(pxManager->HasAnyChildSucceeded(), xCase.bSucceeded) << xCase.uVersion;
        EXPECT_EQ(pxManager->GetActiveChild(), Child(pxManager, 1));
    }

    // Written and read back whole.
    Kelto_Chunk_Memory_Stream xOut(64, true);
    // The manager holds the state from the version 2 block at this point, the last one read in the
    // loop.
    pxManager->WriteToChunkStream(xOut);
    // The copy has a tree of its own, so the stored indices must resolve to the copy's children.
    // Comparing with Child(pxCopy, ...) would fail if the links still led to the first manager.
    Vesk_Behaviour_BTM_Probability* pxCopy = Built<Vesk_Behaviour_BTM_Probability>(702, 3);
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
    ASSERT_TRUE(pxCopy->ReadFromChunkStream(xIn));
    // Equal positions mean the reader consumed everything the writer produced, so both agree on
    // the length of the block.
    EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
    EXPECT_EQ(pxCopy->GetFinishedChildren()[0], Child(pxCopy, 2));
    EXPECT_EQ(pxCopy->GetActiveChild(), Child(pxCopy, 1));

    // Counts the data cannot hold.
    struct Bad
    {
        const char* szName;
        Kelto_TestBytes xBlock;
        // The old weight count 0x40000000 times 4 bytes is 2 to the power of 32, which becomes 0
        // in 32 bits, so a size computed that way would seem to fit. In the second block all four
        // indices are present, 16 bytes, so it is the limit of three children that refuses it.
        const char* szReport;
    } axBad[] = {
        {"old weights", BlocksManagerBase(Kelto_TestBytes().U32(0), 0).U32(0x40000000u).F32(1.0f),
         "Vesk_Behaviour_BTM_Probability::ReadFromChunkStream - 1073741824 weights do not fit the data"},
        {"recorded children", BlocksManagerBase(Kelto_TestBytes().U32(2), 0).U32(4).U32(0).U32(1).U32(2).U32(0),
         "Vesk_Behaviour_BTM_Probability::ReadFromChunkStream - 4 finished children do not fit the data or the 3 "
         "children"},
        {"version 3", Kelto_TestBytes().U32(3),
         "Vesk_Behaviour_BTM_Probability::ReadFromChunkStream - unhandled chunk version (3)"},
    };
    for (const Bad& xBad : axBad)
    {
        // A fresh capture for each block keeps a report from an earlier case from satisfying a
        // later one.
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(BlocksRead(*pxManager, xBad.xBlock, false)) << xBad.szName;
        EXPECT_TRUE(xReports.Has(xBad.szReport)) << xBad.szName;
    }
}

// Covers the two managers whose blocks grew by single flags from version to version, then the
// shared round trip and the refusals.
TEST_F(ManagerBlocksTest, ParallelAndContinuousBehaviourBlocks)
{
    Vesk_Behaviour_BTM_Parallel* pxParallel = Built<Vesk_Behaviour_BTM_Parallel>(703, 3);
    for (u32 uVersion = 0; uVersion <= 2; ++uVersion)
    {
        Kelto_TestBytes xBlock;
        // One finished child, index 2, and the failure flag are common to the three versions.
        // Version 1 adds the success flag and version 2 the stopping flag, each as one byte at the
        // end.
        BlocksManagerBase(xBlock.U32(uVersion), EXECUTE_UNTIL_SUCCESS).U32(1).U32(2).U8(1);
        if (uVersion >= 1)
            xBlock.U8(1);
        if (uVersion >= 2)
            xBlock.U8(1);
        ASSERT_TRUE(BlocksRead(*pxParallel, xBlock)) << uVersion;
        EXPECT_EQ(pxParallel->GetExecutionMode(), EXECUTE_UNTIL_SUCCESS);
        ASSERT_EQ(pxParallel->GetFinishedChildren().GetSize(), 1u);
        EXPECT_EQ(pxParallel->GetFinishedChildren()[0], Child(pxParallel, 2));
        EXPECT_EQ(pxParallel->GetFinishedChildren().GetCapacity(), 3u);
        EXPECT_TRUE(pxParallel->HasAnyChildFailed());
        // A flag that the version does not carry must read as false. Version 0 gives neither
        // success nor stopping, version 1 gives success only.
        EXPECT_EQ(pxParallel->HasAnyChildSucceeded(), uVersion >= 1) << uVersion;
        EXPECT_EQ(pxParallel->IsStopping(), uVersion >= 2) << uVersion;
    }

    Vesk_Behaviour_BTM_Continuous* pxContinuous = Built<Vesk_Behaviour_BTM_Continuous>(704, 3);
    for (u32 uVersion = 0; uVersion <= 3; ++uVersion)
    {
        Kelto_TestBytes xBlock;
        // Period, time since the last evaluation, then two finished indices. Index 7 is beyond the
        // three children: here it is skipped and the block is still accepted, so one entry remains
        // of the two.
        BlocksManagerBase(xBlock.U32(uVersion), EXECUTE_CONTINUOUSLY).F32(0.5f).F32(0.125f).U32(2).U32(1).U32(7);
        // Version 3 keeps the flag word, older versions one bool more each (all set here).
        if (uVersion == 3)
            xBlock.U32(0xFFu);
        else
            for (u32 u = 0; u <= uVersion; ++u)
                xBlock.U8(1);
        xBlock.U8(1).U32(2);
        ASSERT_TRUE(BlocksRead(*pxContinuous, xBlock)) << uVersion;
        EXPECT_FLOAT_EQ(pxContinuous->GetPeriod(), 0.5f);
        EXPECT_FLOAT_EQ(pxContinuous->GetTimeSinceEvaluation(), 0.125f);
        ASSERT_EQ(pxContinuous->GetFinishedChildren().GetCount(), 1u) << "index 7 finds no child";
        EXPECT_EQ(pxContinuous->GetFinishedChildren().GetHead()->GetValue(), Child(pxContinuous, 1));
        // The separate bools become the low bits of the flag word: one bool gives 1, two give 3
        // and three give 7, which is (2 << version) - 1. Version 3 stores the word itself, and of
        // 0xFF only the four known bits survive as 0xF.
        EXPECT_EQ(pxContinuous->GetFlags(), uVersion == 3 ? 0xFu : (2u << uVersion) - 1u) << uVersion;
        EXPECT_EQ(pxContinuous->GetActiveChild(), Child(pxContinuous, 2));
    }

    // Without a running child no index follows.
    Kelto_TestBytes xIdle;
    // The last byte says that no child is running. A reader that took an index anyway would
    // swallow the marker.
    BlocksManagerBase(xIdle.U32(3), EXECUTE_CONTINUOUSLY).F32(0.25f).F32(0.0f).U32(0).U32(0).U8(0);
    ASSERT_TRUE(BlocksRead(*pxContinuous, xIdle));
    // The loop above left child 2 active, so null here also proves that the read clears the old
    // pointer.
    EXPECT_EQ(pxContinuous->GetActiveChild(), nullptr);

    // Each manager reads back its own output. Only the length is compared: the parallel manager
    // goes through with a finished child and its flags set, the continuous one in the idle state
    // read just before.
    for (auto* pxManager : std::initializer_list<Vesk_Behaviour*>{pxParallel, pxContinuous})
    {
        Kelto_Chunk_Memory_Stream xOut(64, true);
        pxManager->WriteToChunkStream(xOut);
        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
        ASSERT_TRUE(pxManager->ReadFromChunkStream(xIn));
        EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
    }

    EXPECT_TRUE(BlocksRefused(*pxParallel, Kelto_TestBytes().U32(3),
                              "Vesk_Behaviour_BTM_Parallel::ReadFromChunkStream - unhandled chunk version (3)"));
    EXPECT_TRUE(BlocksRefused(*pxContinuous, Kelto_TestBytes().U32(4),
                              "Vesk_Behaviour_BTM_Continuous::ReadFromChunkStream - unhandled chunk version (4)"));
    // The count claims 100 indices while a single word follows, so the reader has to compare the
    // count with the bytes left before it takes them.
    EXPECT_TRUE(BlocksRefused(*pxContinuous,
                              BlocksManagerBase(Kelto_TestBytes().U32(3), 4).F32(0.0f).F32(0.0f).U32(100).U32(0),
                              "Vesk_Behaviour_BTM_Continuous::ReadFromChunkStream - 100 finished children"));
}

// These two managers have one block version each: a tree key for the reference, a state number and
// three flags for the sentinel.
TEST_F(ManagerBlocksTest, ReferenceAndSentinelBehaviourBlocks)
{
    Vesk_Behaviour_BTM_Reference* pxReference = Built<Vesk_Behaviour_BTM_Reference>(705, 0);
    Kelto_TestBytes xReferenceBlock;
    BlocksManagerBase(xReferenceBlock.U32(0), EXECUTE_UNTIL_FAILURE).U32(0x12345678u);
    ASSERT_TRUE(BlocksRead(*pxReference, xReferenceBlock));
    EXPECT_EQ(pxReference->GetReferencedTreeKey(), 0x12345678u);

    Vesk_Behaviour_BTM_Sentinel* pxSentinel = Built<Vesk_Behaviour_BTM_Sentinel>(706, 2);
    Kelto_TestBytes xSentinelBlock;
    // State 4, then interrupt requested, main failed and success failed. The middle flag is clear
    // between two set ones, so reading the flags one byte off would be noticed.
    BlocksManagerBase(xSentinelBlock.U32(0), EXECUTE_UNTIL_FAILURE).U32(4).U8(1).U8(0).U8(1);
    ASSERT_TRUE(BlocksRead(*pxSentinel, xSentinelBlock));
    EXPECT_EQ(pxSentinel->GetStateNumber(), 4u);
    EXPECT_TRUE(pxSentinel->IsInterruptRequested());
    EXPECT_FALSE(pxSentinel->HasMainFailed());
    EXPECT_TRUE(pxSentinel->HasSuccessFailed());

    EXPECT_TRUE(BlocksRefused(*pxReference, Kelto_TestBytes().U32(1),
                              "Vesk_Behaviour_BTM_Reference::ReadFromChunkStream - unhandled chunk version (1)"));
    EXPECT_TRUE(BlocksRefused(*pxSentinel, Kelto_TestBytes().U32(1),
                              "Vesk_Behaviour_BTM_Sentinel::ReadFromChunkStream - unhandled chunk version (1)"));
    // The three flag bytes are present, so the refusal comes from the range of the state number
    // and not from missing data.
    EXPECT_TRUE(BlocksRefused(*pxSentinel, BlocksManagerBase(Kelto_TestBytes().U32(0), 1).U32(11).U8(0).U8(0).U8(0),
                              "Vesk_Behaviour_BTM_Sentinel::ReadFromChunkStream - state 11 is not a state"));
}

// Weights belong to node IDs in version 1 and to the position among the children in version 0.
// Both forms have to end up in the same table, which FindWeight looks up by node ID.
TEST_F(ManagerBlocksTest, ProbabilityParamsBlocks)
{
    // Version 1: pairs of a node ID and a meta value.
    Vesk_BehaviourParams_BTM_Probability xV1(702, 702);
    Kelto_TestBytes xPairs;
    // Two weights follow, the first for node 3 and the second for node 11. Each ID stands directly
    // before its meta value.
    BlocksParamsBase(xPairs.U32(1), EXECUTE_UNTIL_FAILURE).U32(2).U32(3);
    BlocksWritten(xPairs, Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(2.5f))).U32(11);
    BlocksWritten(xPairs, Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(0.5f)));
    ASSERT_TRUE(BlocksRead(xV1, xPairs));
    EXPECT_EQ(xV1.GetExecutionMode(), EXECUTE_UNTIL_FAILURE);
    EXPECT_EQ(xV1.GetNumWeights(), 2u);
    ASSERT_NE(xV1.FindWeight(11), nullptr);
    f32 fWeight = 0.0f;
    EXPECT_TRUE(xV1.FindWeight(11)->GetValueAny().GetValue(fWeight));
    EXPECT_FLOAT_EQ(fWeight, 0.5f);

    // Written in table order (bucket by bucket) and read back the same.
    Kelto_Chunk_Memory_Stream xOut(64, true);
    xV1.WriteToChunkStream(xOut);
    Vesk_BehaviourParams_BTM_Probability xCopy(702, 702);
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
    ASSERT_TRUE(xCopy.ReadFromChunkStream(xIn));
    EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
    // The round trip is checked for node 3 because node 11 was looked up before it; together they
    // show that neither entry hides the other.
    ASSERT_NE(xCopy.FindWeight(3), nullptr);
    EXPECT_TRUE(xCopy.FindWeight(3)->GetValueAny().GetValue(fWeight));
    EXPECT_FLOAT_EQ(fWeight, 2.5f);
    // Nodes 3 and 11 share a bucket: the copy writes them in the same order.
    Kelto_Chunk_Memory_Stream xAgain(64, true);
    xCopy.WriteToChunkStream(xAgain);
    ASSERT_EQ(xAgain.GetPosition(), xOut.GetPosition());
    // Looking weights up by ID cannot show a changed order within a bucket, but comparing the
    // bytes does. Only the written part of each buffer is compared.
    EXPECT_EQ(std::vector<u8>(xAgain.GetBuffer(), xAgain.GetBuffer() + xAgain.GetPosition()),
              std::vector<u8>(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition()));

    // Version 0: floats for the children in order, up to the count; the surplus is read and dropped.
    struct Case
    {
        // The count stored in the block and the number of weights that must result for three
        // children: 2 gives 2, and 5 gives only 3.
        u32 uCount;
        u32 uWeighted;
    } axCases[] = {{2, 2}, {3, 3}, {5, 3}};
    for (const Case& xCase : axCases)
    {
        Vesk_BehaviourParams_BTM_Probability xV0(702, 702);
        for (u32 u = 0; u < 3; ++u)
        {
            // The children must be there before the read, since version 0 stores no IDs and the
            // reader takes them from the children. The IDs 2, 3 and 4 differ from the positions 0,
            // 1 and 2, so a table keyed by position would give wrong answers.
            Vesk_BehaviourParams* pxChild = Node(A1 + u);
            pxChild->SetNodeID(2 + u);
            xV0.AddChild(pxChild);
        }
        Kelto_TestBytes xFloats;
        BlocksParamsBase(xFloats.U32(0), EXECUTE_ONE).U32(xCase.uCount);
        // The weights are 1, 2, 3 and so on, so each child can be matched to its own float. With a
        // count of 5 the floats 4 and 5 have no child, and the marker check proves they were still
        // consumed.
        for (u32 u = 0; u < xCase.uCount; ++u)
            xFloats.F32(1.0f + static_cast<f32>(u));
        ASSERT_TRUE(BlocksRead(xV0, xFloats)) << xCase.uCount;
        EXPECT_EQ(xV0.GetNumWeights(), xCase.uWeighted) << xCase.uCount;
        for (u32 u = 0; u < 3; ++u)
        {
            const Vesk_MetaValue* pxWeight = xV0.FindWeight(2 + u);
            // With a count of 2 the third child has no entry at all, so null is the right answer
            // for it and there is no value to compare.
            ASSERT_EQ(pxWeight != nullptr, u < xCase.uWeighted) << xCase.uCount << " child " << u;
            if (!pxWeight)
                continue;
            EXPECT_EQ(pxWeight->GetSource(), VESK_METAVALUE_SOURCE_CONSTANT);
            EXPECT_TRUE(pxWeight->GetValueAny().GetValue(fWeight));
            EXPECT_FLOAT_EQ(fWeight, 1.0f + static_cast<f32>(u));
        }
    }

    // A stored "all" runs as "one", with a report.
    Kelto_TestAssertCapture xReports;
    Vesk_BehaviourParams_BTM_Probability xAll(702, 702);
    ASSERT_TRUE(BlocksRead(xAll, BlocksParamsBase(Kelto_TestBytes().U32(1), EXECUTE_ALL).U32(0)));
    EXPECT_EQ(xAll.GetExecutionMode(), EXECUTE_ONE);
    EXPECT_TRUE(xReports.Has("Changed Probability manager 'Probability' to use EXECUTE_ONE execution scheme."));
    // Counts the bytes left cannot hold: the block is refused.
    for (u32 uVersion : {0u, 1u})
    {
        Vesk_BehaviourParams_BTM_Probability xBad(702, 702);
        // One word follows a count of 268435456. Both versions must refuse it and leave the table
        // empty, with no entry taken from the bytes that are there.
        EXPECT_FALSE(BlocksRead(xBad, BlocksParamsBase(Kelto_TestBytes().U32(uVersion), 0).U32(0x10000000u).U32(0), false));
        EXPECT_EQ(xBad.GetNumWeights(), 0u);
    }
    EXPECT_TRUE(xReports.Has("Vesk_BehaviourParams_BTM_Probability::ReadFromChunkStream - 268435456 weights do not fit"));
    Vesk_BehaviourParams_BTM_Probability xNewer(702, 702);
    EXPECT_FALSE(BlocksRead(xNewer, Kelto_TestBytes().U32(2), false));
    EXPECT_TRUE(xReports.Has("Vesk_BehaviourParams_BTM_Probability::ReadFromChunkStream - unhandled chunk version (2)"));
}

TEST_F(ManagerBlocksTest, ParallelContinuousAndSentinelParamsBlocks)
{
    // A new parallel manager starts with EXECUTE_ONE, so EXECUTE_ALL after the read must come from
    // the block. Unlike the probability params, this class keeps that policy.
    Vesk_BehaviourParams_BTM_Parallel xParallel(703, 703);
    EXPECT_EQ(xParallel.GetExecutionMode(), EXECUTE_ONE);
    ASSERT_TRUE(BlocksRead(xParallel, BlocksParamsBase(Kelto_TestBytes().U32(0), EXECUTE_ALL)));
    EXPECT_EQ(xParallel.GetExecutionMode(), EXECUTE_ALL);

    // Any other policy than continuously is changed, with a line in the debug output.
    struct Case
    {
        s32 iStored;
        bool bNote;
    } axCases[] = {{EXECUTE_UNTIL_FAILURE, true}, {EXECUTE_CONTINUOUSLY, false}};
    for (const Case& xCase : axCases)
    {
        // The debug output is collected per case; with a shared capture the line from the first
        // case would also be found in the second, where none is expected.
        Kelto_TestAssertCapture xReports;
        Vesk_BehaviourParams_BTM_Continuous xContinuous(704, 704);
        ASSERT_TRUE(BlocksRead(xContinuous, BlocksParamsBase(Kelto_TestBytes().U32(0), xCase.iStored).F32(0.75f)));
        EXPECT_EQ(xContinuous.GetExecutionMode(), EXECUTE_CONTINUOUSLY);
        EXPECT_FLOAT_EQ(xContinuous.GetPeriod(), 0.75f);
        EXPECT_EQ(xReports.DebugOutput().find(
                      "Changed Continuous manager 'Continuous' to use EXECUTE_CONTINUOUSLY execution scheme.\n") !=
                      std::string::npos,
                  xCase.bNote)
            << xCase.iStored;
        EXPECT_EQ(xReports.Count(), 0u) << "a note, not an assertion";
    }

    struct SentinelCase
    {
        const char* szName;
        // The IDs go to main, success and final in this order. A missing one stays 0, as for final
        // with two IDs, and those after the third are read and dropped.
        std::vector<u32> auIDs;
        u32 auExpected[3];
    } axSentinel[] = {
        {"two IDs", {5, 6}, {5, 6, 0}},
        {"three IDs", {5, 6, 7}, {5, 6, 7}},
        {"five IDs", {5, 6, 7, 8, 9}, {5, 6, 7}},
    };
    for (const SentinelCase& xCase : axSentinel)
    {
        Vesk_BehaviourParams_BTM_Sentinel xSentinel(706, 706);
        Kelto_TestBytes xBlock;
        BlocksParamsBase(xBlock.U32(0), EXECUTE_UNTIL_FAILURE).U32(static_cast<u32>(xCase.auIDs.size()));
        for (u32 uID : xCase.auIDs)
            xBlock.U32(uID);
        ASSERT_TRUE(BlocksRead(xSentinel, xBlock)) << xCase.szName;
        EXPECT_EQ(xSentinel.m_uMainNodeID, xCase.auExpected[0]) << xCase.szName;
        EXPECT_EQ(xSentinel.m_uSuccessNodeID, xCase.auExpected[1]) << xCase.szName;
        EXPECT_EQ(xSentinel.m_uFinalNodeID, xCase.auExpected[2]) << xCase.szName;
    }
    // Neither the policy nor the success node is set here, so the written block must hold the
    // default EXECUTE_UNTIL_FAILURE and a 0 for the success node.
    Vesk_BehaviourParams_BTM_Sentinel xWritten(706, 706);
    xWritten.m_uMainNodeID = 3;
    xWritten.m_uFinalNodeID = 4;
    Kelto_TestBytes xWrittenBytes;
    BlocksWritten(xWrittenBytes, xWritten);
    Kelto_TestBytes xExpected;
    // After the policy come the count 3 and the three IDs 3, 0 and 4. That makes five words, the
    // 20 bytes compared below.
    BlocksParamsBase(xExpected.U32(0), EXECUTE_UNTIL_FAILURE).S32(3).U32(3).U32(0).U32(4);
    // The written tree-node params block is the newest version; compare the policy and what follows it.
    ASSERT_GE(xWrittenBytes.Size(), 20u);
    EXPECT_EQ(std::vector<u8>(xWrittenBytes.Get().end() - 20, xWrittenBytes.Get().end()),
              std::vector<u8>(xExpected.Get().end() - 20, xExpected.Get().end()));

    Vesk_BehaviourParams_BTM_Sentinel xBad(706, 706);
    // Four IDs would take 16 bytes and only 8 follow.
    EXPECT_TRUE(BlocksRefused(xBad, BlocksParamsBase(Kelto_TestBytes().U32(0), 1).U32(4).U32(1).U32(2),
                              "Vesk_BehaviourParams_BTM_Sentinel::ReadFromChunkStream - 4 node IDs do not fit the data"));
    Vesk_BehaviourParams_BTM_Continuous xContinuous(704, 704);
    Vesk_BehaviourParams_BTM_Parallel xParallelNewer(703, 703);
    EXPECT_TRUE(BlocksRefused(xBad, Kelto_TestBytes().U32(1),
                              "Vesk_BehaviourParams_BTM_Sentinel::ReadFromChunkStream - unhandled chunk version (1)"));
    EXPECT_TRUE(BlocksRefused(xContinuous, Kelto_TestBytes().U32(1),
                              "Vesk_BehaviourParams_BTM_Continuous::ReadFromChunkStream - unhandled chunk version (1)"));
    EXPECT_TRUE(BlocksRefused(xParallelNewer, Kelto_TestBytes().U32(1),
                              "Vesk_BehaviourParams_BTM_Parallel::ReadFromChunkStream - unhandled chunk version (1)"));
}

// A reference grew from one tree key to a list of conditions with keys plus a flag, and the old
// form must load as a list of one.
TEST_F(ManagerBlocksTest, ReferenceParamsBlocks)
{
    // Version 0: one entry with an empty condition, no flag.
    Vesk_BehaviourParams_BTM_Reference xV0(705, 705);
    ASSERT_TRUE(BlocksRead(xV0, BlocksParamsBase(Kelto_TestBytes().U32(0), EXECUTE_UNTIL_FAILURE).U32(0x77u)));
    ASSERT_EQ(xV0.GetNumReferences(), 1u);
    EXPECT_TRUE(xV0.GetReference(0).m_xCondition.IsEmpty());
    EXPECT_EQ(xV0.GetReference(0).m_uTreeKey, 0x77u);

    // Version 1: the entries in order and the flag.
    Vesk_BehaviourParams_BTM_Reference xV1(705, 705);
    Kelto_TestBytes xEntries;
    BlocksParamsBase(xEntries.U32(1), EXECUTE_UNTIL_FAILURE).U32(2);
    // Each entry is a condition followed by its key. The first condition is a constant and the
    // second is empty, so both kinds are read from one block and the second key is right only if
    // both lengths were consumed correctly.
    BlocksWritten(xEntries, BlocksCondition(false)).U32(0x11u);
    BlocksWritten(xEntries, Kelto_Any_Expression()).U32(0x22u).U8(1);
    ASSERT_TRUE(BlocksRead(xV1, xEntries));
    ASSERT_EQ(xV1.GetNumReferences(), 2u);
    EXPECT_FALSE(xV1.GetReference(0).m_xCondition.IsEmpty());
    EXPECT_EQ(xV1.GetReference(0).m_uTreeKey, 0x11u);
    EXPECT_TRUE(xV1.GetReference(1).m_xCondition.IsEmpty());
    EXPECT_EQ(xV1.GetReference(1).m_uTreeKey, 0x22u);
    EXPECT_TRUE(xV1.GetStoredFlag());

    Kelto_Chunk_Memory_Stream xOut(64, true);
    xV1.WriteToChunkStream(xOut);
    Vesk_BehaviourParams_BTM_Reference xCopy(705, 705);
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
    ASSERT_TRUE(xCopy.ReadFromChunkStream(xIn));
    EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
    ASSERT_EQ(xCopy.GetNumReferences(), 2u);
    EXPECT_EQ(xCopy.GetReference(1).m_uTreeKey, 0x22u);

    // An entry count the bytes left cannot hold (13 bytes the smallest entry) is refused before any room
    // is taken; the entries read before stay.
    Kelto_TestAssertCapture xReports;
    Kelto_TestBytes xTooMany;
    BlocksParamsBase(xTooMany.U32(1), EXECUTE_UNTIL_FAILURE).U32(2);
    BlocksWritten(xTooMany, Kelto_Any_Expression()).U32(0x33u);
    for (int i = 0; i < 12; ++i)
        xTooMany.U8(0);
    // 13 + 12 bytes follow the count of 2: a byte short of two entries.
    EXPECT_FALSE(BlocksRead(xV1, xTooMany, false));
    EXPECT_TRUE(xReports.Has("Vesk_BehaviourParams_BTM_Reference::ReadFromChunkStream - 2 references do not fit the data"));
    // xV1 still holds its two earlier entries with the keys 0x11 and 0x22. The key 0x33 from the
    // refused block must not appear, so the count has to be checked before the old list is
    // touched.
    EXPECT_EQ(xV1.GetNumReferences(), 2u);
    EXPECT_EQ(xV1.GetReference(1).m_uTreeKey, 0x22u);
    // The largest possible count with no entry bytes behind it must be refused in the same way.
    EXPECT_FALSE(BlocksRead(xV1, BlocksParamsBase(Kelto_TestBytes().U32(1), 1).U32(0xFFFFFFFFu), false));
    EXPECT_FALSE(BlocksRead(xV1, Kelto_TestBytes().U32(2), false));
    EXPECT_TRUE(xReports.Has("Vesk_BehaviourParams_BTM_Reference::ReadFromChunkStream - unhandled chunk version (2)"));
}
} // namespace
