/*
 * Checks the behaviour-tree actions that set blackboard variables: one assigns a constant or
 * another variable, the other evaluates an expression. Parameters are filled in, turned into a
 * behaviour through the fixture and activated; the tests then look at the finished and failed
 * flags, the debug text and the variable map of the test brain. Stream tests lay out older blocks
 * by hand and put a marker word behind them, so a reader that takes too few or too many bytes is
 * noticed.
 */
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_any_expression_elements.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_exprsetvariable.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_setvariable.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_exprsetvariable.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_setvariable.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_test_support.h"
#include "tests/support/kelto_test_bytes.h"

using namespace vesk_bt_test;

namespace
{
// Both references share their first number and differ in the second. Only the health variable is
// ever put into the brain's map; the other has to stay absent for the cases that expect a failure.
const Kelto_Any_BlackboardVar xHEALTH_VARIABLE(0x1111, 0x2222);
const Kelto_Any_BlackboardVar xMISSING_VARIABLE(0x1111, 0x3333);

class SetVariableTest : public BTFixture
{
protected:
    // Wraps parameter creation and building, so a case only supplies the two sides. The cast
    // relies on Node(110) handing out SetVariable parameters.
    Vesk_Behaviour* SetVariable(const Vesk_MetaValue& xVariable, const Vesk_MetaValue& xValue)
    {
        Vesk_BehaviourParams_BTA_SetVariable* pxParams = static_cast<Vesk_BehaviourParams_BTA_SetVariable*>(Node(110));
        pxParams->m_xVariable = xVariable;
        pxParams->m_xValue = xValue;
        return Build(pxParams);
    }
    // Yields a meta value that refers to a variable instead of holding its content, so it can
    // stand on either side of an assignment.
    static Vesk_MetaValue Variable(const Kelto_Any_BlackboardVar& xReference)
    {
        Vesk_MetaValue xValue;
        xValue.SetValueAny(Kelto_Any_Type(xReference));
        return xValue;
    }
    static Vesk_MetaValue Constant(const Kelto_Any_Type& xValue)
    {
        return Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, xValue);
    }
};

TEST_F(SetVariableTest, ItWritesOnlyAVariableThatExistsAndFinishesAtOnce)
{
    // Set once, ahead of the loop, and not reset between cases. The first case turns 5 into 42,
    // and the later ones must leave that 42 alone, so the order of the table matters.
    m_pxBrain->m_xVariables[BTTestBrain::Key(xHEALTH_VARIABLE)] = Kelto_Any_Type(s32(5));
    struct Case
    {
        const char* szName;
        Vesk_MetaValue xVariable;
        Vesk_MetaValue xValue;
        bool bSucceeds;
        // This is the running value after the case, not the value the case tries to write: the
        // refused writes of 7 and 8 still expect 42.
        s32 iHealthAfter;
        // Kept apart from bSucceeds because the debug text reports only the right side. An
        // undefined left side fails the node, yet its line shows no error.
        bool bRightSideResolves;
    } axCases[] = {
        {"a constant into a defined variable", Variable(xHEALTH_VARIABLE), Constant(Kelto_Any_Type(s32(42))), true, 42,
         true},
        {"an undefined left side", Variable(xMISSING_VARIABLE), Constant(Kelto_Any_Type(s32(7))), false, 42, true},
        {"a constant left side", Constant(Kelto_Any_Type(s32(1))), Constant(Kelto_Any_Type(s32(8))), false, 42, true},
        {"a right side that does not resolve", Variable(xHEALTH_VARIABLE), Variable(xMISSING_VARIABLE), false, 42,
         false},
        {"a variable copied into itself", Variable(xHEALTH_VARIABLE), Variable(xHEALTH_VARIABLE), true, 42, true},
    };
    for (const Case& xCase : axCases)
    {
        Vesk_Behaviour* pxSet = SetVariable(xCase.xVariable, xCase.xValue);
        // Activate's answer and HasFailed must be opposites here, while IsFinished holds either
        // way: the assignment is done within the activation and needs no update.
        EXPECT_EQ(pxSet->Activate(), xCase.bSucceeds) << xCase.szName;
        EXPECT_TRUE(pxSet->IsFinished()) << xCase.szName;
        EXPECT_EQ(pxSet->HasFailed(), !xCase.bSucceeds) << xCase.szName;
        s32 iHealth = 0;
        EXPECT_TRUE(m_pxBrain->m_xVariables[BTTestBrain::Key(xHEALTH_VARIABLE)].GetValue(iHealth));
        EXPECT_EQ(iHealth, xCase.iHealthAfter) << xCase.szName;
        // Uses count because operator[] on the map would itself insert the missing key and spoil
        // the check. The lookup of the health key above can use operator[], as that entry exists.
        EXPECT_EQ(m_pxBrain->m_xVariables.count(BTTestBrain::Key(xMISSING_VARIABLE)), 0u) << "nothing created";
        Kelto_String sLine;
        ASSERT_TRUE(static_cast<Vesk_Behaviour_BT_Base*>(pxSet)->GetDebugText(sLine));
        EXPECT_STREQ(sLine.GetString(), xCase.bRightSideResolves ? "A: Set Variable"
                                                                 : "A: Set Variable - ERROR - can't resolve RHS to a value")
            << xCase.szName;
    }

    // Bound to parameters of another kind: finished, not failed, and its start says no.
    Vesk_Behaviour* pxStray = m_pxBrain->CreateBehaviour(110);
    m_apxRoots.push_back(pxStray);
    // A refused start and a failure are separate results: the failing cases above also answer
    // false, but they set HasFailed, and this one does not.
    EXPECT_FALSE(pxStray->Activate());
    EXPECT_TRUE(pxStray->IsFinished());
    EXPECT_FALSE(pxStray->HasFailed());
}

TEST_F(SetVariableTest, OlderParametersBecomeAVariableAndAConstant)
{
    // Version 1: the action base's block, a reference and a float 2.5 in the versioned layout.
    Kelto_TestBytes xBlock;
    // The leading 1 is the block's version, and the next line adds the reference, the value and
    // the marker. In the value, the S32 of 3 is the kind that makes the following four bytes a
    // float.
    xBlock.U32(1).U32(0).U32(0).U32(3).U32(6).String("").U8(0);
    xBlock.U32(0x1111).U32(0x2222).U32(1).S32(3).F32(2.5f).U32(0xABCD1234);
    Vesk_BehaviourParams_BTA_SetVariable xParams(110, 110);
    Kelto_Chunk_Memory_Stream xIn(xBlock.Size(), static_cast<const void*>(xBlock.Get().data()));
    ASSERT_TRUE(xParams.ReadFromChunkStream(xIn));
    u32 uMarker = 0;
    xIn >> uMarker;
    // The marker is not part of the block. Reading it intact straight afterwards shows that the
    // reader stopped exactly at the block's end.
    EXPECT_EQ(uMarker, 0xABCD1234u);
    EXPECT_EQ(xParams.m_xValue.GetSource(), VESK_METAVALUE_SOURCE_CONSTANT);
    f32 fValue = 0.0f;
    EXPECT_TRUE(xParams.m_xValue.GetValueAny().GetValue(fValue));
    EXPECT_EQ(fValue, 2.5f);
    EXPECT_EQ(xParams.m_xVariable.GetSource(), VESK_METAVALUE_SOURCE_BLACKBOARD);
    const Kelto_Any_BlackboardVar* pxReference = xParams.m_xVariable.GetValueAny().GetValuePointer<Kelto_Any_BlackboardVar>();
    // The pointer is null when the stored value is of another type, so this has to abort the test
    // before the dereference below.
    ASSERT_NE(pxReference, nullptr);
    EXPECT_TRUE(*pxReference == xHEALTH_VARIABLE);

    // The newest block reads back what was written; an unknown kind of old value is refused.
    Kelto_Chunk_Memory_Stream xOut(64, true);
    xParams.WriteToChunkStream(xOut);
    Vesk_BehaviourParams_BTA_SetVariable xAgain(110, 110);
    // The length is the write position, not the buffer's capacity, so the reader is given just the
    // bytes that were written. Equal positions afterwards mean that it used them up.
    Kelto_Chunk_Memory_Stream xBack(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
    ASSERT_TRUE(xAgain.ReadFromChunkStream(xBack));
    EXPECT_EQ(xBack.GetPosition(), xOut.GetPosition());
    EXPECT_TRUE(xAgain.m_xValue.GetValueAny() == xParams.m_xValue.GetValueAny());

    Kelto_TestBytes xBad;
    // Version 0 has no extra word between the reference and the kind, unlike the version 1 block
    // above. The kind is 77, which the reader does not know, so it must return false rather than
    // leave a half-read value in use.
    xBad.U32(0).U32(0).U32(0).U32(3).U32(6).String("").U8(0).U32(0x1111).U32(0x2222).S32(77);
    // Has to be alive before the read, so that what the refused block reports is captured.
    Kelto_TestAssertCapture xReports;
    Vesk_BehaviourParams_BTA_SetVariable xRefused(110, 110);
    Kelto_Chunk_Memory_Stream xBadIn(xBad.Size(), static_cast<const void*>(xBad.Get().data()));
    EXPECT_FALSE(xRefused.ReadFromChunkStream(xBadIn));
}

TEST_F(SetVariableTest, OlderBehaviourBlocksAreConsumedWhole)
{
    Kelto_TestBytes xMeta;
    // One stored meta value of twelve 4-byte words, 48 bytes. Its content is never checked; it
    // only has to be skipped at the right length.
    xMeta.U32(7).S32(3).U32(1).S32(2).S32(9).U32(3).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    // The versions share the first seven words and differ in what follows. Version 2 adds four
    // words and one meta value, 16 + 48 = 64 bytes; version 3 adds two meta values, 96 bytes;
    // version 4 adds nothing. A wrong branch in the reader would therefore miss the marker.
    for (u32 uVersion : {2u, 3u, 4u})
    {
        Kelto_TestBytes xBlock;
        xBlock.U32(uVersion).U32(0).U32(2).U32(3).U32(0).U32(1).U32(2);
        if (uVersion == 2)
            xBlock.U32(1).U32(2).U32(3).U32(4).Bytes(xMeta.Get());
        if (uVersion == 3)
            xBlock.Bytes(xMeta.Get()).Bytes(xMeta.Get());
        xBlock.U32(0xABCD1234);
        Vesk_Behaviour* pxSet = m_pxBrain->CreateBehaviour(110);
        Kelto_Chunk_Memory_Stream xIn(xBlock.Size(), static_cast<const void*>(xBlock.Get().data()));
        EXPECT_TRUE(pxSet->ReadFromChunkStream(xIn)) << uVersion;
        u32 uMarker = 0;
        xIn >> uMarker;
        EXPECT_EQ(uMarker, 0xABCD1234u) << uVersion;
        // This behaviour is never activated or added to m_apxRoots, so the loop destroys it itself
        // before the next version.
        m_pxBrain->DestroyBehaviour(pxSet);
    }
}

TEST_F(SetVariableTest, ExprSetVariableFailsWithoutAnExpressionAndShowsIt)
{
    // Fresh parameters have no expression root. The node must then finish as failed at once, and
    // its debug line prints *unset* in place of an expression.
    Vesk_Behaviour* pxEmpty = Build(Node(121));
    EXPECT_FALSE(pxEmpty->Activate());
    EXPECT_TRUE(pxEmpty->IsFinished());
    EXPECT_TRUE(pxEmpty->HasFailed());
    Kelto_String sLine;
    ASSERT_TRUE(static_cast<Vesk_Behaviour_BT_Base*>(pxEmpty)->GetDebugText(sLine));
    EXPECT_STREQ(sLine.GetString(), "A: Expr. Set Variable: *unset*");

    Vesk_BehaviourParams_BTA_ExprSetVariable* pxParams = static_cast<Vesk_BehaviourParams_BTA_ExprSetVariable*>(Node(121));
    // The smallest tree that evaluates: a single constant, 3. It names no variable to assign, so
    // success here depends on the expression having a value and not on a write.
    auto* pxConstant = static_cast<Kelto_Any_ExpressionElement_Constant*>(CreateTreeNode(KELTO_EXPRESSION_CONSTANT));
    pxConstant->SetValue(Kelto_Any_Type(s32(3)));
    pxParams->m_xExpression.SetRoot(pxConstant);
    Vesk_Behaviour* pxEvaluated = Build(pxParams);
    EXPECT_TRUE(pxEvaluated->Activate());
    EXPECT_TRUE(pxEvaluated->IsFinished());
    EXPECT_FALSE(pxEvaluated->HasFailed());
}
} // namespace
