/*
 * Tests the game's LOS Check condition, which wraps the framework's condition and adds an AI flag
 * to its params and its queries. Params are written and read as blocks to check the version word,
 * the flag and the query class derived from it. For the query itself, a box is placed across the
 * sight line and records the state in which the line reaches it, because the AI flag is up only
 * during the query. Further tests cover the choice of bounding boxes by the target's movement
 * state and the node's saved state.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "project/talmor/game/independent/core/talmor_los.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/conditions/talmor_behaviourparams_btc_loscheck.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/conditions/talmor_behaviour_btc_loscheck.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/entity/kelto_los_test_support.h"
#include "tests/project/talmor/vesk/behaviour/talmor_bt_test_support.h"

namespace
{
using talmor_bt_test::ActorBrain;

const u32 uLOSCHECK_TARGET = 6701;

// Notes, for every sight line that reaches it, whether the line ran as an AI query and
// which settings it carried.
class LOSCheckRecordingBox : public kelto_los_test::BoxRenderable
{
public:
    // Kelto_Entity is a virtual base, so this most derived class has to construct it itself. The
    // class and GUID given here are the ones that count.
    LOSCheckRecordingBox(u32 uGuid, const Kelto_Bounding_Box& xBox)
        : Kelto_Entity(KeltoEntityClass_Objective, uGuid), BoxRenderable(uGuid, xBox)
    {
    }
    bool TestLineOfSight(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult) override
    {
        // The flag has to be sampled here, in the middle of a query, since it is down again once
        // Test returns. Both lists grow by one per line, so the same index in each belongs to the
        // same line.
        m_abAIQuery.push_back(Talmor_LOS::IsAIQuery());
        m_axInputs.push_back(xInput);
        // Passes the line on to the real box test, so recording does not change whether the box
        // blocks it.
        return BoxRenderable::TestLineOfSight(xInput, rxResult);
    }
    std::vector<bool> m_abAIQuery;
    std::vector<Kelto_LOS_InputData> m_axInputs;
};

Vesk_MetaValue LOSCheckConstant(const Kelto_Any_Type& xValue)
{
    return Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, xValue);
}

std::vector<u8> LOSCheckWrite(const Vesk_BehaviourParams& xParams)
{
    return Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xParams.WriteToChunkStream(x); });
}

class LOSCheckTest : public talmor_bt_test::GameNodeFixture
{
protected:
    void SetUp() override
    {
        GameNodeFixture::SetUp();
        // The tree of renderables is static and outlasts a single test. Resetting it before and
        // after keeps the boxes of one test out of the sight lines of another.
        Kelto_Entity_Renderable::ResetRenderableBVH();
    }
    void TearDown() override
    {
        Kelto_Entity_Renderable::ResetRenderableBVH();
        GameNodeFixture::TearDown();
    }
    // Call this after creating a box: it moves time on by a frame and updates the tree, so that
    // the following query can find the box.
    void LOSCheckUpdateBVH()
    {
        Frame(0.02);
        Kelto_Entity_Renderable::UpdateRenderableBVH();
        Kelto_Entity_Renderable::EndRenderableBVHUse();
    }
    // A check along x from the origin against entities, read back from the game's block.
    static std::unique_ptr<Talmor_BehaviourParams_BTC_LOSCheck> LOSCheckParams(f32 fToX, bool bAILineOfSight)
    {
        // Setting m_bAILineOfSight on an object does not alter its m_uQueryClass, whereas reading
        // a block sets both. The params therefore go through a block before a node gets them.
        Talmor_BehaviourParams_BTC_LOSCheck xWritten(0, 905);
        xWritten.m_xFrom = LOSCheckConstant(Kelto_Any_Type(Kelto_Vector_3(0, 0, 0)));
        xWritten.m_xTo = LOSCheckConstant(Kelto_Any_Type(Kelto_Vector_3(fToX, 0, 0)));
        xWritten.m_iTestAgainst = VESK_LOS_TEST_AGAINST_ENTITIES;
        xWritten.m_bAILineOfSight = bAILineOfSight;
        const std::vector<u8> au = LOSCheckWrite(xWritten);
        auto pxRead = std::make_unique<Talmor_BehaviourParams_BTC_LOSCheck>(0, 905);
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
        EXPECT_TRUE(pxRead->ReadFromChunkStream(xIn));
        return pxRead;
    }
};

TEST_F(LOSCheckTest, TheGameParamsWrapTheFrameworkBlockAndOlderBlocksReadWithoutTheAIFlag)
{
    std::unique_ptr<Vesk_BehaviourParams> pxMade(Vesk_BehaviourParams::Create(905, 905));
    // The factory must give the game's class for type 905 and not the framework's, so the test
    // looks at the real type of the object.
    ASSERT_NE(dynamic_cast<Talmor_BehaviourParams_BTC_LOSCheck*>(pxMade.get()), nullptr) << "the game's class";
    EXPECT_STREQ(pxMade->GetName(), "LOS Check");

    Vesk_BehaviourParams_BTC_LOSCheck xFramework(905, 905);
    xFramework.m_fMaxRange = 42.0f;
    Talmor_BehaviourParams_BTC_LOSCheck xGame(0, 905);
    xGame.m_fMaxRange = 42.0f;
    const std::vector<u8> auFramework = LOSCheckWrite(xFramework);
    // With the flag on, reading adds the bit 0x8000 to the default query class 10. The framework
    // block has no flag and must read as if it were off.
    struct Case
    {
        const char* szName;
        bool bGameBlock;
        bool bAILineOfSight;
        u32 uQueryClass;
    } axCases[] = {
        {"a framework block alone", false, false, 10u},
        {"the game's block without the AI flag", true, false, 10u},
        {"the game's block with the AI flag", true, true, 10u | 0x8000u},
    };
    for (const Case& c : axCases)
    {
        xGame.m_bAILineOfSight = c.bAILineOfSight;
        const std::vector<u8> au = c.bGameBlock ? LOSCheckWrite(xGame) : auFramework;
        if (c.bGameBlock)
        {
            // The game's block is a version word of 4 bytes, the whole framework block and 1 byte
            // for the flag. That last byte is the one checked with au.back() below.
            ASSERT_EQ(au.size(), 4 + auFramework.size() + 1) << c.szName;
            // Puts the low two bytes of the version together: 0xE8 | 0x03 << 8 is 232 + 768 =
            // 1000.
            EXPECT_EQ(au[0] | au[1] << 8, 1000) << c.szName;
            EXPECT_EQ(au.back(), c.bAILineOfSight ? 1 : 0) << c.szName;
        }
        Talmor_BehaviourParams_BTC_LOSCheck xRead(0, 905);
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
        ASSERT_TRUE(xRead.ReadFromChunkStream(xIn)) << c.szName;
        EXPECT_EQ(xIn.GetPosition(), au.size()) << c.szName;
        EXPECT_EQ(xRead.m_bAILineOfSight, c.bAILineOfSight) << c.szName;
        EXPECT_EQ(xRead.m_uQueryClass, c.uQueryClass) << c.szName;
        EXPECT_EQ(xRead.m_fMaxRange, 42.0f) << c.szName;
    }

    xGame.m_bAILineOfSight = true;
    std::vector<u8> au = LOSCheckWrite(xGame);
    // The version 1000 is 0x03E8, so raising the low byte from 0xE8 to 0xE9 is enough.
    au[0] = 0xE9; // 1001
    Talmor_BehaviourParams_BTC_LOSCheck xRead(0, 905);
    Kelto_TestAssertCapture xReports;
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
    EXPECT_FALSE(xRead.ReadFromChunkStream(xIn));
    EXPECT_TRUE(xReports.Has("Talmor_BehaviourParams_BTC_LOSCheck::ReadFromChunkStream - Unhandled chunk version (1001)"))
        << xReports.Text();
    // The block holds a set flag and a range of 42, but the object must show neither: the version
    // is refused before any value is taken over.
    EXPECT_FALSE(xRead.m_bAILineOfSight);
    EXPECT_EQ(xRead.m_fMaxRange, 100.0f) << "left at its default";
    EXPECT_EQ(xRead.m_uQueryClass, 10u);
}

TEST_F(LOSCheckTest, TheAIFlagIsSetOnlyWhileTheQueryRunsAndOnlyWhenAskedFor)
{
    // The box lies around x = 5, and the line runs along x from 0 to 20, so it has to pass through
    // the box.
    auto* pxBox = new LOSCheckRecordingBox(6702, kelto_los_test::BoxAround(5, 0, 0));
    LOSCheckUpdateBVH();
    ActorBrain xBrain(&m_xOwner);
    Vesk_Behaviour* pxBuilt = xBrain.CreateBehaviour(TALMOR_BT_TYPE_BTC_LOS_CHECK);
    auto* pxNode = dynamic_cast<Talmor_Behaviour_BTC_LOSCheck*>(pxBuilt);
    ASSERT_NE(pxNode, nullptr);
    EXPECT_TRUE(pxNode->IsBaseOrDerivativeOf(TALMOR_BT_TYPE_BTC_LOS_CHECK));
    for (bool bAI : {true, false})
    {
        // Emptied in each round, so that the size of 1 checked below counts this round's query
        // alone.
        pxBox->m_abAIQuery.clear();
        pxBox->m_axInputs.clear();
        std::unique_ptr<Talmor_BehaviourParams_BTC_LOSCheck> pxParams = LOSCheckParams(20.0f, bAI);
        pxNode->HandleParams(pxParams.get());
        // A condition tests again once game time has moved on.
        Frame(0.1);
        EXPECT_FALSE(pxNode->Test(VESK_TEST_REASON_EVALUATE)) << "the box stands in the way";
        // The flag is shared by all sight lines and not part of the node. Left set, it would mark
        // the next query as an AI query, whoever makes it.
        EXPECT_FALSE(Talmor_LOS::IsAIQuery()) << "clear after the query";
        ASSERT_EQ(pxBox->m_abAIQuery.size(), 1u) << bAI;
        EXPECT_EQ(pxBox->m_abAIQuery[0], bAI);
        // The AI setting also arrives in the query's own data: bit 0x8000 is among the polygon
        // flags to ignore, and only when the params ask for AI sight.
        EXPECT_EQ(pxBox->m_axInputs[0].m_uPolyFlagsToIgnore & 0x8000u, bAI ? 0x8000u : 0u);
        // Takes the params off the node before pxParams frees them at the end of the round.
        pxNode->HandleParams(nullptr);
    }
    // Ends too close for a ray: the framework answers before any query.
    std::unique_ptr<Talmor_BehaviourParams_BTC_LOSCheck> pxParams = LOSCheckParams(0.0f, true);
    pxNode->HandleParams(pxParams.get());
    Frame(0.1);
    EXPECT_FALSE(pxNode->Test(VESK_TEST_REASON_EVALUATE));
    EXPECT_FALSE(Talmor_LOS::IsAIQuery()) << "also clear after an answer at once";
    pxNode->HandleParams(nullptr);
    xBrain.DestroyBehaviour(pxBuilt);
}

TEST_F(LOSCheckTest, BoundingBoxesOnlyFollowTheTargetActorsMovementState)
{
    ActorBrain xBrain(&m_xOwner);
    Vesk_Behaviour* pxBuilt = xBrain.CreateBehaviour(TALMOR_BT_TYPE_BTC_LOS_CHECK);
    auto* pxNode = dynamic_cast<Talmor_Behaviour_BTC_LOSCheck*>(pxBuilt);
    ASSERT_NE(pxNode, nullptr);
    Talmor_BehaviourParams_BTC_LOSCheck xParams(0, 905);
    // Switched off so that the answer depends on the target alone. The end of the test switches it
    // on again.
    xParams.m_bQueryFlag = false;
    xParams.m_xTargetObject = LOSCheckConstant(Kelto_Any_Type(Kelto_Any_Object(uLOSCHECK_TARGET, 0x8001)));
    // At this point the GUID belongs to no client actor, and the node must answer false instead of
    // relying on one.
    EXPECT_FALSE(pxNode->UseBoundingBoxesOnly(xParams)) << "no client actor";

    // The GUID has to be announced before the actor is constructed, so that the new actor can be
    // found under it, as the assertion checks.
    Kelto_Entity_System::SetPendingCreationGuid(uLOSCHECK_TARGET);
    auto* pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
    ASSERT_EQ(Talmor_ClientEntity_Actor::FindByGUID(uLOSCHECK_TARGET), pxActor);
    struct Case
    {
        u32 uState;
        bool bBoxesOnly;
    } axCases[] = {{0, false}, {4, false}, {5, false}, {6, false}, {8, false}, {9, false},
                   {1, true},  {2, true},  {3, true},  {7, true},  {11, true}, {13, true}};
    for (const Case& c : axCases)
    {
        pxActor->SetMovementState(c.uState);
        EXPECT_EQ(pxNode->UseBoundingBoxesOnly(xParams), c.bBoxesOnly) << c.uState;
    }
    // State 11 gave true in the table. The false that follows can then only come from the changed
    // object, which still carries the GUID of an existing actor.
    pxActor->SetMovementState(11);
    xParams.m_xTargetObject = LOSCheckConstant(Kelto_Any_Type(Kelto_Any_Object(uLOSCHECK_TARGET, 3)));
    EXPECT_FALSE(pxNode->UseBoundingBoxesOnly(xParams)) << "an object that is no actor";
    xParams.m_bQueryFlag = true;
    // State 0 alone gives false, so a true here must come from m_bQueryFlag, which is decided
    // before the target is looked at.
    pxActor->SetMovementState(0);
    EXPECT_TRUE(pxNode->UseBoundingBoxesOnly(xParams)) << "the params' own setting holds first";

    pxActor->PreDestructionShutdown();
    delete pxActor;
    xBrain.DestroyBehaviour(pxBuilt);
}

TEST_F(LOSCheckTest, SavedStateWrapsTheFrameworkBlockAndRefusesOtherVersions)
{
    ActorBrain xBrain(&m_xOwner);
    Vesk_Behaviour* pxNode = xBrain.CreateBehaviour(TALMOR_BT_TYPE_BTC_LOS_CHECK);
    ASSERT_NE(pxNode, nullptr);
    std::vector<u8> au = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { pxNode->WriteToChunkStream(x); });
    // Guards the eight index reads of the next check.
    ASSERT_GE(au.size(), 8u);
    // The OR is 0 only if all eight bytes are, which checks both version words at once: the game's
    // in the first four bytes and the framework's in the next four.
    EXPECT_EQ(au[0] | au[1] | au[2] | au[3] | au[4] | au[5] | au[6] | au[7], 0) << "0, then the framework's 0";
    {
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
        EXPECT_TRUE(pxNode->ReadFromChunkStream(xIn));
        EXPECT_EQ(xIn.GetPosition(), au.size());
    }
    // Changes only the outer version word. The framework's block behind it stays valid, so the
    // report has to name the game's class.
    au[0] = 3;
    Kelto_TestAssertCapture xReports;
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
    EXPECT_FALSE(pxNode->ReadFromChunkStream(xIn));
    EXPECT_TRUE(xReports.Has("Talmor_Behaviour_BTC_LOSCheck::ReadFromChunkStream - unhandled chunk version (3)"));
    xBrain.DestroyBehaviour(pxNode);
}
} // namespace
