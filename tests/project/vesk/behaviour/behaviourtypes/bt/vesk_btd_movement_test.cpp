/*
 * Checks three decorators that serve movement: one supplies a speed, one supplies path search
 * settings, and one keeps a node occupied. The first two are looked up by the brain, which
 * searches upwards from a given behaviour, while the third acts between its own Start and Stop.
 * Stored params are mostly laid out by hand as bytes, in the layouts of several versions, and
 * MoveRead shows whether a reader stopped at the right byte. Reading the test parameters depends
 * on Kelto_AI_Navigation_System, so two tests initialise it and shut it down again, and another
 * checks what is refused without it.
 */
#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/ai/kelto_navigation_functorparams.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/entity/locations/kelto_serverentity_node.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_movement.h"
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_movement.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_test_support.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/kelto_test_bytes.h"

using namespace vesk_bt_test;

namespace
{
// The two keys share their first number and differ in the second, so speed and node are separate
// entries in the brain's variables.
const Kelto_Any_BlackboardVar xMOVE_SPEED(0x0E0E0001u, 1);
const Kelto_Any_BlackboardVar xMOVE_NODE(0x0E0E0001u, 2);

class MovementDecoratorsTest : public BTFixture
{
protected:
    // The speed is written into the params before any behaviour is built from them; children are
    // params too, so calls can be nested to stack decorators.
    static Vesk_BehaviourParams* SpeedNode(const Vesk_MetaValue& xSpeed, std::vector<Vesk_BehaviourParams*> apxChildren)
    {
        Vesk_BehaviourParams* pxNode = Node(812, std::move(apxChildren));
        static_cast<Vesk_BehaviourParams_BTD_Speed*>(pxNode)->m_xSpeed = xSpeed;
        return pxNode;
    }
    static Vesk_MetaValue MoveConstant(f32 f) { return Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(f)); }
    // Wraps the key itself, not a value, so the result depends on what the brain holds under that
    // key when it is asked.
    static Vesk_MetaValue MoveVariable(const Kelto_Any_BlackboardVar& xKey)
    {
        Vesk_MetaValue x;
        x.SetValueAny(Kelto_Any_Type(xKey));
        return x;
    }
    // Answers true only if the params were accepted and the next four bytes are the marker. A
    // reader that takes too few or too many bytes fails here even though it reported success. As
    // false covers both cases, tests of a refusal also look for its report.
    template <class T> static bool MoveRead(T& rxReader, Kelto_TestBytes xBytes, u32 uMarker)
    {
        // xBytes is a copy, so the marker is not added to the caller's block.
        xBytes.U32(uMarker);
        Kelto_Chunk_Memory_Stream xIn(xBytes.Size(), static_cast<const void*>(xBytes.Get().data()));
        if (!rxReader.ReadFromChunkStream(xIn))
            return false;
        u32 u = 0;
        xIn >> u;
        return u == uMarker;
    }
};

TEST_F(MovementDecoratorsTest, TheNearestMovementSpeedAboveAnswersAndIsReadAfreshEachTime)
{
    Actions()[A1].iUpdates = 1000;
    // The outer node holds 0.2, the inner one 0.9, and the action sits below both. Asked for the
    // action, the search meets 0.9 first; asked for the inner node, it starts above it and finds
    // 0.2.
    Vesk_Behaviour* pxOuter = Build(SpeedNode(MoveConstant(0.2f), {SpeedNode(MoveConstant(0.9f), {Node(A1)})}));
    Vesk_Behaviour* pxMover = Child(Child(pxOuter, 0), 0);
    EXPECT_FLOAT_EQ(m_pxBrain->GetMovementSpeed(pxMover), 0.9f);
    EXPECT_FLOAT_EQ(m_pxBrain->GetMovementSpeed(Child(pxOuter, 0)), 0.2f) << "the behaviour itself is not asked";
    EXPECT_FLOAT_EQ(m_pxBrain->GetMovementSpeed(pxOuter), 0.0f) << "nothing above";
    Kelto_String sText;
    ASSERT_TRUE(static_cast<Vesk_Behaviour_BTD_Speed*>(pxOuter)->GetDebugText(sText));
    EXPECT_STREQ(sText.GetString(), "D: Movement Speed: 0.20");

    m_pxBrain->m_xVariables[BTTestBrain::Key(xMOVE_SPEED)] = Kelto_Any_Type(0.3f);
    Vesk_Behaviour* pxFed = Build(SpeedNode(MoveVariable(xMOVE_SPEED), {Node(A1)}));
    EXPECT_FLOAT_EQ(m_pxBrain->GetMovementSpeed(Child(pxFed, 0)), 0.3f);
    // Only the variable changes; the tree is not rebuilt, so a speed cached at build time or at
    // the first query would still give 0.3.
    m_pxBrain->m_xVariables[BTTestBrain::Key(xMOVE_SPEED)] = Kelto_Any_Type(0.8f);
    EXPECT_FLOAT_EQ(m_pxBrain->GetMovementSpeed(Child(pxFed, 0)), 0.8f);
    // Not a float: the decorator's own default.
    m_pxBrain->m_xVariables[BTTestBrain::Key(xMOVE_SPEED)] = Kelto_Any_Type(static_cast<s32>(1));
    // An s32 of 1 is not converted to 1.0, nor is the last good value of 0.8 kept.
    EXPECT_FLOAT_EQ(m_pxBrain->GetMovementSpeed(Child(pxFed, 0)), 0.5f);
}

TEST_F(MovementDecoratorsTest, ModifyPathFindParamsAreFoundAboveAndReadFromEveryLayoutTheyCanBe)
{
    Actions()[A1].iUpdates = 1000;
    Vesk_BehaviourParams* pxInner = Node(811, {Node(A1)});
    Vesk_Behaviour* pxOuter = Build(Node(811, {pxInner}));
    // The search yields the params object, not the behaviour built from it. With two modifiers
    // stacked, the pointer comparison proves that the inner one wins.
    EXPECT_EQ(m_pxBrain->FindPathFindModifier(Child(Child(pxOuter, 0), 0)), pxInner);
    EXPECT_EQ(m_pxBrain->FindPathFindModifier(pxOuter), nullptr);

    // Appends the fields shared by these params, which come after the version number and before
    // the data of the decorator itself. It returns the same block, so a caller can write the
    // version in the argument and chain the remaining fields behind the call.
    auto xParamsBase = [](Kelto_TestBytes& rx) -> Kelto_TestBytes& { return rx.U32(0).U32(0).U32(3).U32(8).String("").U8(0); };
    const u32 uMarker = 0x7A7A0001u;
    {
        Vesk_BehaviourParams_BTD_ModifyPathFind xParams(811, 811);
        Kelto_TestBytes xBlock;
        // Version 3 stores the search type, the test parameter type, that type's block if it has
        // one, and the refine type. Here 12, 0 and 520 follow one another, so 520 must be taken as
        // the refine type.
        xParamsBase(xBlock.U32(3)).S32(12).S32(0).S32(520);
        EXPECT_TRUE(MoveRead(xParams, xBlock, uMarker)) << "type 0 has no block of its own";
        EXPECT_EQ(xParams.m_iSearchFunctorType, 12);
        EXPECT_EQ(xParams.m_iRefineFunctorType, 520);
    }
    {
        Vesk_BehaviourParams_BTD_ModifyPathFind xParams(811, 811);
        Kelto_TestBytes xBlock;
        // Version 0 has a single number here. It must be consumed for the marker to line up, but
        // 77 ends up in neither type: they read 10 and 511.
        xParamsBase(xBlock.U32(0)).S32(77);
        EXPECT_TRUE(MoveRead(xParams, xBlock, uMarker));
        EXPECT_EQ(xParams.m_iSearchFunctorType, 10);
        EXPECT_EQ(xParams.m_iRefineFunctorType, 511);
    }
    // Without a navigation system no block of test parameters can be read: refused, not read out of step.
    struct Refused
    {
        u32 uVersion;
        s32 iTestType;
        const char* szReport;
    } axRefused[] = {
        {3, 10, "the block of test parameters of type 10 cannot be read"},
        {3, 101, "the block of test parameters of type 101 cannot be read"},
        {1, 0, "version 1 needs the test parameters of search type 11"},
        {2, 0, "version 2 needs the test parameters of search type 11"},
    };
    for (const Refused& xCase : axRefused)
    {
        Vesk_BehaviourParams_BTD_ModifyPathFind xParams(811, 811);
        Kelto_TestBytes xBlock;
        xParamsBase(xBlock.U32(xCase.uVersion));
        // Only version 3 stores a search type and a test parameter type. Versions 1 and 2 go from
        // the shared fields straight to the parameters, so they have no type to vary and their
        // rows leave iTestType at 0.
        if (xCase.uVersion == 3)
            xBlock.S32(10).S32(xCase.iTestType);
        xBlock.S32(511);
        // Made anew for each row, so a report from an earlier row cannot satisfy this one.
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(MoveRead(xParams, xBlock, uMarker)) << xCase.szReport;
        EXPECT_TRUE(xReports.Has(xCase.szReport)) << xCase.szReport;
    }

    // Speed params of the first layout: the float becomes the constant.
    Vesk_BehaviourParams_BTD_Speed xSpeed(812, 812);
    Kelto_TestBytes xBlock;
    xParamsBase(xBlock.U32(0)).F32(0.75f);
    ASSERT_TRUE(MoveRead(xSpeed, xBlock, uMarker));
    Kelto_Any_Type xValue;
    f32 fSpeed = 0.0f;
    EXPECT_EQ(xSpeed.m_xSpeed.GetSource(), VESK_METAVALUE_SOURCE_CONSTANT);
    // Reading the value out as f32 also shows that it is held as a float, the type the speed
    // decorator needs to avoid its default.
    EXPECT_TRUE(xSpeed.m_xSpeed.GetValueAny().GetValue(fSpeed));
    EXPECT_FLOAT_EQ(fSpeed, 0.75f);
}

TEST_F(MovementDecoratorsTest, ModifyPathFindParamsKeepTheSettingsObjectTheNavigationSystemMakes)
{
    // Needed before any read below: it is the system that makes the settings object for a stored
    // type, and without it type 11 would be refused.
    Kelto_AI_Navigation_System::Initialise();
    ASSERT_NE(Kelto_AI_Navigation_System::GetInstance(), nullptr);
    const u32 uMarker = 0x7A7A0002u;
    {
        Vesk_BehaviourParams_BTD_ModifyPathFind xWritten(811, 811);
        xWritten.m_iSearchFunctorType = 11;
        xWritten.m_iTestParamsType = 11;
        auto* pxProximity = new Kelto_Navigation::ProximityPathParams();
        pxProximity->m_fRadius = 7.5f;
        // The params take the object over; the test does not delete it.
        xWritten.SetTestParams(pxProximity);
        xWritten.m_iRefineFunctorType = 510;
        Kelto_Chunk_Memory_Stream xOut(256, true);
        xWritten.WriteToChunkStream(xOut);
        // Written straight after the params, so it is found again only if the reader consumes
        // exactly what the writer produced.
        xOut << uMarker;

        Vesk_BehaviourParams_BTD_ModifyPathFind xRead(811, 811);
        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), xOut.GetBuffer());
        ASSERT_TRUE(xRead.ReadFromChunkStream(xIn));
        u32 u = 0;
        xIn >> u;
        EXPECT_EQ(u, uMarker) << "the object's block is read whole, then the refine type";
        ASSERT_NE(xRead.m_pxTestParams, nullptr);
        // Checked before the cast below, which would otherwise read a radius from an object of
        // another class. The type comes from the stored number 11 alone, as xRead was given no
        // object.
        ASSERT_TRUE(xRead.m_pxTestParams->IsOfType(Kelto_Navigation::FUNCTOR_PARAMS_PROXIMITY_PATH));
        EXPECT_FLOAT_EQ(static_cast<Kelto_Navigation::ProximityPathParams*>(xRead.m_pxTestParams)->m_fRadius, 7.5f);
        EXPECT_EQ(xRead.m_iRefineFunctorType, 510);
    }
    auto xParamsBase = [](Kelto_TestBytes& rx) -> Kelto_TestBytes& { return rx.U32(0).U32(0).U32(3).U32(8).String("").U8(0); };
    {
        // A type the system makes nothing of has no block: the refine type follows at once.
        Vesk_BehaviourParams_BTD_ModifyPathFind xParams(811, 811);
        Kelto_TestBytes xBlock;
        // With the system present, an unknown type such as 777 is told apart from one that cannot
        // be read: no object, no block, and 520 is next. Without the system the question cannot be
        // settled, which is why the other test expects a refusal.
        xParamsBase(xBlock.U32(3)).S32(10).S32(777).S32(520);
        EXPECT_TRUE(MoveRead(xParams, xBlock, uMarker));
        EXPECT_EQ(xParams.m_pxTestParams, nullptr);
        EXPECT_EQ(xParams.m_iRefineFunctorType, 520);
    }
    {
        // The object's block of a version it does not know: the params are refused, nothing kept.
        Vesk_BehaviourParams_BTD_ModifyPathFind xParams(811, 811);
        Kelto_TestBytes xBlock;
        // After search type 10 and parameter type 11 comes the object's own version number, here
        // 1, which the object rejects. The 511 behind it is not reached as a refine type.
        xParamsBase(xBlock.U32(3)).S32(10).S32(11).U32(1).S32(511);
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(MoveRead(xParams, xBlock, uMarker));
        EXPECT_TRUE(xReports.Has("the block of test parameters of type 11 was refused"));
        EXPECT_EQ(xParams.m_pxTestParams, nullptr);
    }
    Kelto_AI_Navigation_System::Shutdown();
}

TEST_F(MovementDecoratorsTest, AnOlderModifyPathFindTakesTheTypeElevenSearchesTestParametersAndItsTreeRuns)
{
    Kelto_AI_Navigation_System::Initialise();
    ASSERT_NE(Kelto_AI_Navigation_System::GetInstance(), nullptr);
    const u32 uMarker = 0x7A7A0003u;
    const Vesk_MetaValue xTarget(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Vector_3(1.0f, 2.0f, 3.0f)));
    const Vesk_MetaValue xRadius(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(6.5f));
    const Vesk_MetaValue xAvoid(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Vector_3(-4.0f, 0.0f, 9.0f)));
    for (const u32 uVersion : {1u, 2u})
    {
        SCOPED_TRACE(uVersion);
        // Every field of the type-10 parameters, stored whatever its switch; version 1 lacks the
        // three factors.
        Kelto_Chunk_Memory_Stream xFields(256, true);
        // The order of the writes below is the stored layout. Version 2 puts a factor behind each
        // of the three switches, and version 1 has the same sequence without them, so a wrong
        // guess of the version shifts all later fields.
        const bool bFactors = uVersion == 2;
        xFields << true;
        if (bFactors)
            xFields << 2.5f;
        xFields << true;
        xTarget.WriteToChunkStream(xFields);
        // The cover switch is off, yet its factor and the distance of 12.0 are still written, and
        // both are expected back. Skipping the fields of a switch that is off would put the reader
        // out of step.
        xFields << false;
        if (bFactors)
            xFields << 3.5f;
        xFields << 12.0f << true;
        if (bFactors)
            xFields << 4.5f;
        xRadius.WriteToChunkStream(xFields);
        xAvoid.WriteToChunkStream(xFields);
        Kelto_TestBytes xBlock;
        xBlock.U32(uVersion).U32(0).U32(0).U32(3).U32(8).String("").U8(0);
        // Only the bytes up to the write position are taken. No search, parameter or refine type
        // is stored in these versions, so the reader has to supply all three.
        xBlock.Bytes(std::vector<u8>(xFields.GetBuffer(), xFields.GetBuffer() + xFields.GetPosition()));

        Actions()[A1].iUpdates = 1000;
        Vesk_BehaviourParams* pxModifier = Node(811, {Node(A1)});
        // The read goes into params that already have their child, and the tree is built from the
        // same object afterwards.
        auto& rxParams = *static_cast<Vesk_BehaviourParams_BTD_ModifyPathFind*>(pxModifier);
        Kelto_TestAssertCapture xReports;
        ASSERT_TRUE(MoveRead(rxParams, xBlock, uMarker)) << xReports.Text();
        // Converting an old layout is a normal read, so it must not leave a report behind even
        // though it succeeds.
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
        // The search type becomes 11 while the parameter type is 10: the two numbers are
        // independent, and the object made is the tactical one.
        EXPECT_EQ(rxParams.m_iSearchFunctorType, 11);
        EXPECT_EQ(rxParams.m_iTestParamsType, 10);
        EXPECT_EQ(rxParams.m_iRefineFunctorType, 511);
        ASSERT_NE(rxParams.m_pxTestParams, nullptr);
        ASSERT_TRUE(rxParams.m_pxTestParams->IsOfType(Kelto_Navigation::FUNCTOR_PARAMS_TACTICAL_PATH));
        const Kelto_Navigation::TacticalParamsBlock& rxRead =
            static_cast<Kelto_Navigation::TacticalPathParams*>(rxParams.m_pxTestParams)->m_xTactical;
        // A freshly made block gives the expected factors for version 1, so the test follows the
        // class if its defaults change.
        const Kelto_Navigation::TacticalParamsBlock xDefaults;
        EXPECT_TRUE(rxRead.m_bUseLineOfFire);
        EXPECT_FLOAT_EQ(rxRead.m_fLineOfFireFactor, bFactors ? 2.5f : xDefaults.m_fLineOfFireFactor);
        EXPECT_TRUE(rxRead.m_bWantLineOfFire);
        Kelto_Vector_3 xRead(0.0f, 0.0f, 0.0f);
        EXPECT_TRUE(rxRead.m_xLineOfFireTarget.GetValueAny().GetValue(xRead));
        EXPECT_EQ(xRead, Kelto_Vector_3(1.0f, 2.0f, 3.0f));
        EXPECT_FALSE(rxRead.m_bUseCoverDistance);
        EXPECT_FLOAT_EQ(rxRead.m_fCoverDistanceFactor, bFactors ? 3.5f : xDefaults.m_fCoverDistanceFactor);
        EXPECT_FLOAT_EQ(rxRead.m_fCoverReferenceDistance, 12.0f);
        EXPECT_TRUE(rxRead.m_bAvoid);
        EXPECT_FLOAT_EQ(rxRead.m_fAvoidFactor, bFactors ? 4.5f : xDefaults.m_fAvoidFactor);
        f32 fRadius = 0.0f;
        EXPECT_TRUE(rxRead.m_xAvoidRadius.GetValueAny().GetValue(fRadius));
        EXPECT_FLOAT_EQ(fRadius, 6.5f);
        // xRead still holds the target from above; the avoid position has other numbers, so a read
        // that left it untouched would show.
        EXPECT_TRUE(rxRead.m_xAvoidPosition.GetValueAny().GetValue(xRead));
        EXPECT_EQ(xRead, Kelto_Vector_3(-4.0f, 0.0f, 9.0f));

        // The tree built from it runs, and the mover below finds the modifier.
        const int iSeen = Actions()[A1].iUpdatesSeen;
        Vesk_Behaviour* pxRoot = Build(pxModifier);
        ASSERT_NE(pxRoot, nullptr);
        ASSERT_TRUE(pxRoot->Start());
        Tick(pxRoot);
        // The action table is not cleared between the two versions, so the count is compared with
        // its value before this run rather than with zero.
        EXPECT_GT(Actions()[A1].iUpdatesSeen, iSeen);
        EXPECT_FALSE(pxRoot->HasFailed());
        pxRoot->Stop();
        EXPECT_EQ(m_pxBrain->FindPathFindModifier(Child(pxRoot, 0)), pxModifier);
    }
    {
        // Stored fields that run short refuse the block with nothing kept.
        Vesk_BehaviourParams_BTD_ModifyPathFind xParams(811, 811);
        Kelto_TestBytes xBlock;
        // Only the first switch follows the shared fields, plus the four marker bytes added by
        // MoveRead, which is far less than version 2 needs.
        xBlock.U32(2).U32(0).U32(0).U32(3).U32(8).String("").U8(0).U8(1);
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(MoveRead(xParams, xBlock, uMarker));
        EXPECT_TRUE(xReports.Has("the version 2 block of test parameters runs short")) << xReports.Text();
        EXPECT_EQ(xParams.m_pxTestParams, nullptr);
    }
    Kelto_AI_Navigation_System::Shutdown();
}

TEST_F(MovementDecoratorsTest, LockNodeHoldsItsNodeFromStartToStop)
{
    Kelto_ServerEntity_Node xNode(5300);
    xNode.SetActive(true);
    // The decorator gets the node's GUID through a variable, and 5300 matches the entity made
    // above, so the lock can find it.
    m_pxBrain->m_xVariables[BTTestBrain::Key(xMOVE_NODE)] = Kelto_Any_Type(Kelto_Any_Object(5300));
    Vesk_BehaviourParams* pxParams = Node(806, {Node(A1)});
    static_cast<Vesk_BehaviourParams_BTD_LockNode*>(pxParams)->m_xNode = MoveVariable(xMOVE_NODE);
    Actions()[A1].iUpdates = 1;
    auto* pxLock = static_cast<Vesk_Behaviour_BTD_LockNode*>(Build(pxParams));
    ASSERT_TRUE(pxLock->Start());
    EXPECT_TRUE(xNode.IsOccupied());
    Tick(pxLock);
    EXPECT_TRUE(pxLock->IsFinished());
    // Ticks after the end must neither release the node nor fail; the release belongs to Stop
    // alone.
    for (int i = 0; i < 5; ++i)
        Tick(pxLock);
    EXPECT_TRUE(xNode.IsOccupied()) << "held until the stop, not the child's end";
    Kelto_String sText;
    ASSERT_TRUE(pxLock->GetDebugText(sText));
    EXPECT_STREQ(sText.GetString(), "D: Lock Node: 5300");
    pxLock->Stop();
    EXPECT_FALSE(xNode.IsOccupied());

    // The default params name no node: finished, failed, nothing locked.
    auto* pxDefault = static_cast<Vesk_Behaviour_BTD_LockNode*>(Build(Node(806, {Node(A2)})));
    // Unlike a GUID that matches no node, a missing one stops the start before the child is
    // reached, hence the zero starts of A2.
    EXPECT_FALSE(pxDefault->Start());
    EXPECT_TRUE(pxDefault->IsFinished());
    EXPECT_TRUE(pxDefault->HasFailed());
    EXPECT_EQ(Actions()[A2].iStarts, 0);

    // A GUID of no node: runs as its child does.
    m_pxBrain->m_xVariables[BTTestBrain::Key(xMOVE_NODE)] = Kelto_Any_Type(Kelto_Any_Object(5399));
    // The child ends within its start, so the decorator is finished as soon as Start returns.
    Actions()[A3].iUpdates = 0;
    Vesk_BehaviourParams* pxNowhere = Node(806, {Node(A3)});
    static_cast<Vesk_BehaviourParams_BTD_LockNode*>(pxNowhere)->m_xNode = MoveVariable(xMOVE_NODE);
    auto* pxNoNode = static_cast<Vesk_Behaviour_BTD_LockNode*>(Build(pxNowhere));
    EXPECT_TRUE(pxNoNode->Start());
    EXPECT_TRUE(pxNoNode->IsFinished());
    EXPECT_FALSE(pxNoNode->HasFailed());
    // The GUID is kept although no entity answers to it, and the Stop that follows has nothing to
    // release.
    EXPECT_EQ(pxNoNode->GetNodeGUID(), 5399u);
    pxNoNode->Stop();
    EXPECT_FALSE(xNode.IsOccupied());
    // The entity is a local object, so it is shut down here, before it is destroyed at the end of
    // the scope.
    xNode.PreDestructionShutdown();
}
} // namespace
