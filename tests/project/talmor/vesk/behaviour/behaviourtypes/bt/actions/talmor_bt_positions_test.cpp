/*
 * Runs the position and emerge-point behaviour nodes against a small hand-built world and checks
 * their answers, their blackboard writes and their saved blocks. The fixture hangs each node under
 * a holder that keeps the variables in a map, and a counting brain creates the nodes and lends
 * them path searches. A test fills a params object, attaches a node, starts or tests it, then
 * reads the outputs back from the holder. To run a node again, the tests edit the same params or
 * variables and call Stop before Activate. The serialization tests write params to bytes, patch
 * single bytes to imitate other versions, and check how far the reader got.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_compressedquat.h"
#include "kelto/independent/entity/locations/orientednode/coverpointnode/kelto_servernode_coverpoint.h"
#include "project/talmor/game/independent/ai/talmor_navigation_types.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_positions.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/conditions/talmor_behaviourparams_btc_positions.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_positions.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/conditions/talmor_behaviour_btc_positions.h"
#include "project/talmor/vesk/core/vesk_project_system.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/entity/locations/kelto_node_test_support.h"
#include "tests/project/talmor/vesk/behaviour/talmor_bt_test_support.h"

namespace
{
// A parent node holding the blackboard variables the nodes under test read and write.
class PositionsVariables : public Vesk_Behaviour_BT_Base
{
public:
    explicit PositionsVariables(Vesk_Brain* pxBrain) : Vesk_Behaviour_BT_Base(5190, pxBrain) {}
    // Reports a missing key by returning false and leaves rxValue untouched. Erasing a key from
    // m_xValues is therefore how a test makes a variable impossible to find.
    bool GetOwnVariable(const Kelto_Any_BlackboardVar& xKey, Kelto_Any_Type& rxValue) override
    {
        auto it = m_xValues.find(Key(xKey));
        if (it == m_xValues.end())
            return false;
        rxValue = it->second;
        return true;
    }
    // Only overwrites a variable that already has an entry and refuses an unknown key, so outputs
    // must be seeded before a node can write them. m_uWrites counts the accepted writes, which
    // lets a test prove that nothing was written even when an earlier result is still stored.
    bool SetOwnVariable(const Kelto_Any_BlackboardVar& xKey, const Kelto_Any_Type& xValue) override
    {
        auto it = m_xValues.find(Key(xKey));
        if (it == m_xValues.end())
            return false;
        it->second = xValue;
        ++m_uWrites;
        return true;
    }
    static std::pair<u32, u32> Key(const Kelto_Any_BlackboardVar& x) { return {x.m_uBlackboardHashID, x.m_uVariableHashID}; }
    std::map<std::pair<u32, u32>, Kelto_Any_Type> m_xValues;
    u32 m_uWrites = 0;
};

// A cover point whose emerge points see as far as the test says in every direction.
class PositionsCoverpoint : public Kelto_ServerNode_Coverpoint
{
public:
    using Kelto_ServerNode_Coverpoint::Kelto_ServerNode_Coverpoint;
    // Replaces the whole sight grid of one emerge point with a single distance. The cell count is
    // rows times columns of that point, so the cover block must have been read before this is
    // called. The new array takes the place of the old one in m_apxEmergeGrids, and since a cell
    // holds a byte, 255 is the farthest sight that can be set.
    void SetSight(u32 uIndex, u8 ucDistance)
    {
        const Kelto_Coverpoint_EmergePoint& rxPoint = m_axEmergePoints[uIndex];
        const u32 uCells = rxPoint.m_uAllocatedRows * rxPoint.m_uAllocatedColumns;
        delete[] m_apxEmergeGrids[uIndex];
        m_apxEmergeGrids[uIndex] = KELTO_NEW Kelto_Coverpoint_Cell[uCells];
        for (u32 u = 0; u < uCells; ++u)
            m_apxEmergeGrids[uIndex][u].m_ucClearDistance = ucDistance;
    }
};

// Counts the functors lent and given back.
class PositionsBrain : public talmor_bt_test::ActorBrain
{
public:
    using talmor_bt_test::ActorBrain::ActorBrain;
    // Counts a loan only when the base class really hands out a functor; a null result changes
    // neither counter. ReleasePathSearch ignores null in the same way, so the balance stays exact
    // when a search could not be lent.
    Kelto_Navigation::NavigationFunctor* AcquirePathSearch(u32 uType) override
    {
        Kelto_Navigation::NavigationFunctor* px = talmor_bt_test::ActorBrain::AcquirePathSearch(uType);
        m_iLent += px ? 1 : 0;
        m_iEverLent += px ? 1 : 0;
        return px;
    }
    void ReleasePathSearch(Kelto_Navigation::NavigationFunctor* pxFunctor) override
    {
        m_iLent -= pxFunctor ? 1 : 0;
        talmor_bt_test::ActorBrain::ReleasePathSearch(pxFunctor);
    }
    // Functors currently out. It is back at 0 once each loan has been returned.
    s32 m_iLent = 0;
    // Total loans so far, never lowered. A balance of 0 alone could also mean that nothing was
    // ever borrowed, so tests check both counters.
    s32 m_iEverLent = 0;
};

u32 s_uPositionsLastCount = 0;
u32 s_uPositionsPick = 0;
// Stands in for the random choice: it records how many candidates the node offered and returns a
// fixed index. The callback receives nothing but the count, so its state lives in file-level
// variables, which SetUp resets for each test.
u32 PositionsPicker(u32 uCount)
{
    s_uPositionsLastCount = uCount;
    return s_uPositionsPick;
}

// The keys share one blackboard hash and differ only in the variable hash. SetUp seeds the four
// outputs but not xTHREAT_IN, so a test that wants a threat variable has to add it itself.
const Kelto_Any_BlackboardVar xPOSITION_OUT(0xB0A4D001u, 1);
const Kelto_Any_BlackboardVar xORIENTATION_OUT(0xB0A4D001u, 2);
const Kelto_Any_BlackboardVar xEMERGE_ANIM_OUT(0xB0A4D001u, 3);
const Kelto_Any_BlackboardVar xRETURN_ANIM_OUT(0xB0A4D001u, 4);
const Kelto_Any_BlackboardVar xTHREAT_IN(0xB0A4D001u, 5);

// Builds a value that refers to a variable: the source says blackboard, and the stored Any holds
// the key, not the variable's content.
Vesk_MetaValue PositionsVariable(const Kelto_Any_BlackboardVar& xKey)
{
    Vesk_MetaValue xValue(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type());
    xValue.SetValueAny(xKey);
    return xValue;
}

Vesk_MetaValue PositionsConstant(const Kelto_Any_Type& xValue) { return Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, xValue); }

// Owns the world of one test. Nodes hang under m_pxHolder but are created and destroyed by
// m_pxBrain, while entities are raw pointers that TearDown deletes.
class PositionNodeTest : public talmor_bt_test::GameNodeFixture
{
protected:
    void SetUp() override
    {
        GameNodeFixture::SetUp();
        m_pxBrain.reset(new PositionsBrain(&m_xOwner));
        m_pxHolder.reset(new PositionsVariables(m_pxBrain.get()));
        // Each output starts as a float, a type that none of them is meant to receive. Reading a
        // vector, quaternion or hash from an output therefore fails until a node has written it.
        for (const Kelto_Any_BlackboardVar& x : {xPOSITION_OUT, xORIENTATION_OUT, xEMERGE_ANIM_OUT, xRETURN_ANIM_OUT})
            m_pxHolder->m_xValues[PositionsVariables::Key(x)] = Kelto_Any_Type(0.0f);
        // Each hash reveals its slot: slot 0 holds 100 and slot 9 holds 109. The ten slots form
        // five pairs, an even slot for emerging and the next odd one for returning.
        for (u32 u = 0; u < 10; ++u)
            Talmor_AI_EmergeAnimations[u] = 100 + u;
        s_uPositionsPick = 0;
        s_uPositionsLastCount = 0;
        Talmor_Behaviour_BTA_SelectEmergePoint::SetIndexPicker(&PositionsPicker);
    }
    void TearDown() override
    {
        // The picker is set on the class and not on a node, so it would stay in force for later
        // tests if it were not cleared here.
        Talmor_Behaviour_BTA_SelectEmergePoint::SetIndexPicker(nullptr);
        // Children go first, while both holder and brain still exist: the holder has to unlink
        // them and the brain has to destroy them. The loop asks for the first child again each
        // time because removing one changes the list.
        while (Vesk_Behaviour* pxChild = m_pxHolder->GetFirstChild())
        {
            pxChild->Stop();
            m_pxHolder->RemoveChild(pxChild);
            m_pxBrain->DestroyBehaviour(pxChild);
        }
        m_pxHolder.reset();
        m_pxBrain.reset();
        // Entities are deleted after the nodes that refer to them, each one shut down before its
        // delete. The node tree is shared by the class, so it is emptied before the next test
        // places its own nodes.
        for (Kelto_Entity_Server* px : m_apxEntities)
        {
            px->PreDestructionShutdown();
            delete px;
        }
        m_apxEntities.clear();
        Kelto_ServerEntity_Node::ClearKDTree();
        GameNodeFixture::TearDown();
    }
    // A cover point at the origin facing +z, read from its block, with emerge points.
    PositionsCoverpoint* MakeCover(u32 uGuid, bool bLow, const std::vector<Kelto_Vector_3>& axEmerge)
    {
        Kelto_TestBytes b;
        b.U32(12);
        kelto_node_test::OrientedPart(b, Kelto_CompressedQuatF(Kelto_Maths::IdentityQuat).GetBits(), 0x2001, {0, 0, 0});
        // The last word packs the shape of the cover: bit 0 marks low cover and the bits above it
        // hold the number of emerge points. Low cover with two points gives (2 << 1) | 1 = 5, so
        // the word is 0xFFFF0005.
        b.F32(90.0f).F32(0.0f).F32(40.0f).U32(0xFFFF0000u | (static_cast<u32>(axEmerge.size()) << 1) | (bLow ? 1u : 0u));
        // One byte for each emerge point, all of them ahead of the point records. Both loops must
        // run as often as the count packed above, or the reader loses its place.
        for (size_t u = 0; u < axEmerge.size(); ++u)
            b.U8(0);
        for (const Kelto_Vector_3& x : axEmerge)
            b.F32(x.x).F32(x.y).F32(x.z).F32(0).F32(0).F32(0).F32(90.0f).F32(60.0f).U32(4).U32(8).U32(4).U32(8);
        PositionsCoverpoint* pxCover = new PositionsCoverpoint(uGuid);
        EXPECT_EQ(kelto_node_test::ReadInto(*pxCover, b.Get()), 0u);
        // From here the fixture owns the cover point and TearDown deletes it.
        m_apxEntities.push_back(pxCover);
        EXPECT_EQ(Kelto_ServerNode_Coverpoint::FindCoverpoint(uGuid), pxCover);
        return pxCover;
    }
    // Creates a node through the brain, gives it its params and then hangs it under the holder.
    // Tests change xParams after attaching and expect the next run to see the new values, so pass
    // a named object and not a temporary. The cast is unchecked: uType must be the type number of
    // B.
    template <class B> B& Attach(u32 uType, const Vesk_BehaviourParams& xParams)
    {
        Vesk_Behaviour* pxNode = m_pxBrain->CreateBehaviour(uType);
        EXPECT_NE(pxNode, nullptr);
        pxNode->HandleParams(&xParams);
        m_pxHolder->AddChild(pxNode);
        return *static_cast<B*>(pxNode);
    }
    // Gives direct access to a stored variable without counting a write. Looking up a missing key
    // creates an empty entry, so use erase on the map, not this, to make a variable absent.
    Kelto_Any_Type& Out(const Kelto_Any_BlackboardVar& x) { return m_pxHolder->m_xValues[PositionsVariables::Key(x)]; }
    std::unique_ptr<PositionsBrain> m_pxBrain;
    std::unique_ptr<PositionsVariables> m_pxHolder;
    std::vector<Kelto_Entity_Server*> m_apxEntities;
};

TEST_F(PositionNodeTest, FindPositionBehindNodeWritesThePointBehindTheNodesFacing)
{
    Kelto_ServerEntity_Node* pxNode = new Kelto_ServerEntity_Node(8461);
    m_apxEntities.push_back(pxNode);
    Talmor_BehaviourParams_BTA_FindPositionBehindNode xParams(1013, 1013);
    xParams.m_xNode = PositionsConstant(Kelto_Any_Type(Kelto_Any_Guid(8461)));
    xParams.m_xDistance = PositionsConstant(Kelto_Any_Type(2.0f));
    xParams.m_xOutput = xPOSITION_OUT;
    auto& xNode = Attach<Talmor_Behaviour_BTA_FindPositionBehindNode>(1013, xParams);
    EXPECT_TRUE(xNode.Activate());
    EXPECT_TRUE(xNode.IsFinished());
    EXPECT_FALSE(xNode.HasFailed());
    // Starts with a value the node would not produce, so the comparison below can only succeed on
    // what was really read back.
    Kelto_Vector_3 xBehind(9.0f, 9.0f, 9.0f);
    ASSERT_TRUE(Out(xPOSITION_OUT).GetValue(xBehind));
    EXPECT_EQ(xBehind, Kelto_Vector_3(0.0f, 0.0f, -2.0f));

    // No such node: nothing written, and the resolved parameters stand as a success.
    xParams.m_xNode = PositionsConstant(Kelto_Any_Type(Kelto_Any_Guid(8462)));
    // The output still holds the point from the first run, so its value could not show whether the
    // second run wrote anything. The write counter can.
    const u32 uWrites = m_pxHolder->m_uWrites;
    xNode.Stop();
    EXPECT_TRUE(xNode.Activate());
    EXPECT_FALSE(xNode.HasFailed());
    EXPECT_EQ(m_pxHolder->m_uWrites, uWrites);
    // A distance that is no float fails.
    xParams.m_xDistance = PositionsConstant(Kelto_Any_Type(Kelto_Any_Guid(3)));
    xNode.Stop();
    EXPECT_TRUE(xNode.Activate());
    EXPECT_TRUE(xNode.HasFailed());
}

TEST_F(PositionNodeTest, TheCoverAnimationPairFollowsTheSideAndTheKindOfCover)
{
    struct Case
    {
        bool bLow;
        Kelto_Vector_3 xEmerge;
        bool bHasPair;
        u32 uEmerge;
    };
    // Pairs run low +x, low -x, low straight ahead, high +x, high -x, which puts the emerge hashes
    // at 100, 102, 104, 106 and 108. High cover with its point straight ahead has no pair.
    const Case axCases[] = {
        {true, Kelto_Vector_3(1.0f, 0.0f, 0.0f), true, 100},  {true, Kelto_Vector_3(-1.0f, 0.0f, 0.0f), true, 102},
        {true, Kelto_Vector_3(0.0f, 0.0f, 1.0f), true, 104},  {false, Kelto_Vector_3(1.0f, 0.0f, 0.0f), true, 106},
        {false, Kelto_Vector_3(-1.0f, 0.0f, 0.0f), true, 108}, {false, Kelto_Vector_3(0.0f, 0.0f, 1.0f), false, 0},
    };
    // Each case gets its own GUID because the earlier cover points stay alive until TearDown and
    // are looked up by GUID.
    u32 uGuid = 8470;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(uGuid);
        PositionsCoverpoint* pxCover = MakeCover(uGuid++, c.bLow, {c.xEmerge});
        u32 uEmerge = 0;
        u32 uReturn = 0;
        EXPECT_EQ(Talmor_GetCoverAnimations(*pxCover, c.xEmerge, uEmerge, uReturn), c.bHasPair);
        if (c.bHasPair)
        {
            EXPECT_EQ(uEmerge, c.uEmerge);
            EXPECT_EQ(uReturn, c.uEmerge + 1);
        }
    }
}

TEST_F(PositionNodeTest, SelectEmergePointPicksAmongThePointsThatSeeTheThreat)
{
    // Low cover (1 high): the sight lines start at y = -1.
    PositionsCoverpoint* pxCover = MakeCover(8480, true, {Kelto_Vector_3(1.0f, 0.0f, 0.0f), Kelto_Vector_3(-1.0f, 0.0f, 0.0f)});
    pxCover->SetSight(0, 100);
    pxCover->SetSight(1, 10);
    Talmor_BehaviourParams_BTA_SelectEmergePoint xParams(1014, 1014);
    xParams.m_xCoverPoint = PositionsConstant(Kelto_Any_Type(Kelto_Any_Guid(8480)));
    xParams.m_xThreatPosition = PositionsVariable(xTHREAT_IN);
    xParams.m_xEmergePosition = PositionsVariable(xPOSITION_OUT);
    xParams.m_xEmergeOrientation = PositionsVariable(xORIENTATION_OUT);
    xParams.m_xEmergeAnimation = PositionsVariable(xEMERGE_ANIM_OUT);
    xParams.m_xReturnAnimation = PositionsVariable(xRETURN_ANIM_OUT);
    m_pxHolder->m_xValues[PositionsVariables::Key(xTHREAT_IN)] = Kelto_Any_Type(Kelto_Vector_3(1.0f, -1.0f, 50.0f));
    auto& xNode = Attach<Talmor_Behaviour_BTA_SelectEmergePoint>(1014, xParams);

    struct Case
    {
        Kelto_Vector_3 xThreat;
        u32 uCandidates;
    };
    // 50 away from the first point, which sees 100; 255.5 or more from both, which no point sees.
    const Case axCases[] = {{Kelto_Vector_3(1.0f, -1.0f, 50.0f), 1}, {Kelto_Vector_3(1.0f, -1.0f, 255.5f), 2},
                            {Kelto_Vector_3(1.0f, -1.0f, 400.0f), 2}};
    pxCover->SetSight(0, 255);
    pxCover->SetSight(1, 255);
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.xThreat.z);
        // 50 is exactly representable as a float, so the equality test reliably picks out the
        // first case.
        if (c.xThreat.z == 50.0f)
        {
            pxCover->SetSight(0, 100);
            pxCover->SetSight(1, 10);
        }
        else
        {
            pxCover->SetSight(0, 255);
            pxCover->SetSight(1, 255);
        }
        Out(xTHREAT_IN) = Kelto_Any_Type(c.xThreat);
        xNode.Stop();
        ASSERT_TRUE(xNode.Activate());
        EXPECT_TRUE(xNode.IsFinished());
        EXPECT_FALSE(xNode.HasFailed());
        EXPECT_EQ(s_uPositionsLastCount, c.uCandidates);
    }
    // The first of them, on the +x side of low cover: pair 1.
    Kelto_Vector_3 xAt(9.0f, 9.0f, 9.0f);
    // These values come from the last case, with the threat at 400. Both points were offered there
    // and the picker returned index 0, which is the point at +x.
    ASSERT_TRUE(Out(xPOSITION_OUT).GetValue(xAt));
    EXPECT_EQ(xAt, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    Kelto_Quat xOrientation(1.0f, 1.0f, 1.0f, 1.0f);
    ASSERT_TRUE(Out(xORIENTATION_OUT).GetValue(xOrientation));
    EXPECT_EQ(xOrientation.w, 1.0f);
    Kelto_Any_HashID xEmerge;
    Kelto_Any_HashID xReturn;
    ASSERT_TRUE(Out(xEMERGE_ANIM_OUT).GetValue(xEmerge));
    ASSERT_TRUE(Out(xRETURN_ANIM_OUT).GetValue(xReturn));
    EXPECT_EQ(xEmerge.m_uHashID, 100u);
    EXPECT_EQ(xReturn.m_uHashID, 101u);
    EXPECT_EQ(xEmerge.m_uCategory, 0x002DC211u);

    // A threat that once could not be found leaves every later start choosing among all.
    m_pxHolder->m_xValues.erase(PositionsVariables::Key(xTHREAT_IN));
    xNode.Stop();
    ASSERT_TRUE(xNode.Activate());
    EXPECT_EQ(s_uPositionsLastCount, 2u);
    m_pxHolder->m_xValues[PositionsVariables::Key(xTHREAT_IN)] = Kelto_Any_Type(Kelto_Vector_3(1.0f, -1.0f, 50.0f));
    pxCover->SetSight(0, 100);
    pxCover->SetSight(1, 10);
    xNode.Stop();
    ASSERT_TRUE(xNode.Activate());
    // The same threat and the same sight gave one candidate in the first case of the loop. Two
    // here shows that the node still remembers the failed lookup.
    EXPECT_EQ(s_uPositionsLastCount, 2u);
}

TEST_F(PositionNodeTest, StraightAheadOfHighCoverHasNoAnimationsAndACoverWithoutEmergePointsIsReported)
{
    MakeCover(8490, false, {Kelto_Vector_3(0.0f, 0.0f, 1.0f)});
    MakeCover(8491, false, {});
    Talmor_BehaviourParams_BTA_SelectEmergePoint xSelect(1014, 1014);
    xSelect.m_xCoverPoint = PositionsConstant(Kelto_Any_Type(Kelto_Any_Guid(8490)));
    // The cover has a single emerge point, so it is chosen whether or not it sees this threat, and
    // the failure comes from the missing animation pair.
    xSelect.m_xThreatPosition = PositionsConstant(Kelto_Any_Type(Kelto_Vector_3(0.0f, 0.0f, 20.0f)));
    xSelect.m_xEmergePosition = PositionsVariable(xPOSITION_OUT);
    xSelect.m_xEmergeOrientation = PositionsVariable(xORIENTATION_OUT);
    xSelect.m_xEmergeAnimation = PositionsVariable(xEMERGE_ANIM_OUT);
    xSelect.m_xReturnAnimation = PositionsVariable(xRETURN_ANIM_OUT);
    auto& xNode = Attach<Talmor_Behaviour_BTA_SelectEmergePoint>(1014, xSelect);
    ASSERT_TRUE(xNode.Activate());
    EXPECT_TRUE(xNode.HasFailed());
    Kelto_Any_HashID xAnimation;
    // The output still holds the seeded float, so a failed start has not written an animation.
    EXPECT_FALSE(Out(xEMERGE_ANIM_OUT).GetValue(xAnimation));

    Talmor_BehaviourParams_BTC_IsAtEmergePoint xAt(4002, 4002);
    xAt.m_xCoverPoint = PositionsConstant(Kelto_Any_Type(Kelto_Any_Object(8490, 56)));
    xAt.m_xPosition = PositionsConstant(Kelto_Any_Type(Kelto_Vector_3(0.0f, 0.0f, 1.0f)));
    xAt.m_xDistance = PositionsConstant(Kelto_Any_Type(0.5f));
    xAt.m_xReturnAnimation = PositionsVariable(xRETURN_ANIM_OUT);
    auto& xCondition = Attach<Talmor_Behaviour_BTC_IsAtEmergePoint>(4002, xAt);
    // The tested position lies exactly on the emerge point, so it is within 0.5 and the answer is
    // true. The missing animation pair does not turn it false; the variable just keeps its float.
    EXPECT_TRUE(xCondition.DoTest(VESK_TEST_REASON_START));
    EXPECT_FALSE(Out(xRETURN_ANIM_OUT).GetValue(xAnimation));

    xSelect.m_xCoverPoint = PositionsConstant(Kelto_Any_Type(Kelto_Any_Guid(8491)));
    // Set up before the restart so that it collects the report raised inside Activate.
    Kelto_TestAssertCapture xReports;
    xNode.Stop();
    ASSERT_TRUE(xNode.Activate());
    EXPECT_TRUE(xNode.HasFailed());
    EXPECT_TRUE(xReports.Has("Coverpoint 8491 has no emerge points")) << xReports.Text();
}

TEST_F(PositionNodeTest, IsAtEmergePointNeedsAPositiveDistanceAndHandsBackTheReturnAnimationOnlyWhenRun)
{
    MakeCover(8495, true, {Kelto_Vector_3(-1.0f, 0.0f, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f)});
    Talmor_BehaviourParams_BTC_IsAtEmergePoint xAt(4002, 4002);
    xAt.m_xCoverPoint = PositionsConstant(Kelto_Any_Type(Kelto_Any_Object(8495, 56)));
    xAt.m_xPosition = PositionsConstant(Kelto_Any_Type(Kelto_Vector_3(-1.0f, 0.0f, 0.0f)));
    xAt.m_xReturnAnimation = PositionsVariable(xRETURN_ANIM_OUT);
    auto& xCondition = Attach<Talmor_Behaviour_BTC_IsAtEmergePoint>(4002, xAt);
    struct Case
    {
        f32 fDistance;
        s32 iReason;
        bool bAnswer;
        bool bWritten;
    };
    // The position matches the emerge point exactly in all three cases, so the first is false
    // purely because its distance is 0. The other two differ only in the reason: evaluating
    // answers without side effects, while updating also writes the animation.
    const Case axCases[] = {{0.0f, VESK_TEST_REASON_START, false, false},
                            {0.5f, VESK_TEST_REASON_EVALUATE, true, false},
                            {0.5f, VESK_TEST_REASON_UPDATE, true, true}};
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.iReason);
        // Puts the float back before each case, so a hash written earlier cannot pass for a new
        // write.
        Out(xRETURN_ANIM_OUT) = Kelto_Any_Type(0.0f);
        xAt.m_xDistance = PositionsConstant(Kelto_Any_Type(c.fDistance));
        EXPECT_EQ(xCondition.DoTest(c.iReason), c.bAnswer);
        Kelto_Any_HashID xReturn;
        EXPECT_EQ(Out(xRETURN_ANIM_OUT).GetValue(xReturn), c.bWritten);
        if (c.bWritten)
        {
            // The point at -x of low cover uses slots 2 and 3, that is 102 to emerge and 103 to
            // return.
            EXPECT_EQ(xReturn.m_uHashID, 103u);
        }
    }
    // No such cover point.
    xAt.m_xCoverPoint = PositionsConstant(Kelto_Any_Type(Kelto_Any_Object(8496, 56)));
    EXPECT_FALSE(xCondition.DoTest(VESK_TEST_REASON_START));
}

TEST_F(PositionNodeTest, CanChoosePositionAnswersFalseForAnotherSearchKindAndGivesItBack)
{
    Kelto_AI_Navigation_System::Initialise();
    Talmor_BehaviourParams_BTC_CanChoosePosition xParams(4004, 4004);
    xParams.m_xSearchPosition = PositionsConstant(Kelto_Any_Type(Kelto_Vector_3(0.0f, 0.0f, 0.0f)));
    xParams.m_xResult = PositionsVariable(xPOSITION_OUT);
    auto& xCondition = Attach<Talmor_Behaviour_BTC_CanChoosePosition>(4004, xParams);
    struct Case
    {
        s32 iKind;
        bool bParams;
    };
    // Path finding is no position search; the position search without its parameters finds nothing.
    const Case axCases[] = {{10, true}, {2003, false}, {2003, true}};
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.iKind);
        xParams.m_iFunctorKind = c.iKind;
        xParams.SetFunctorParams(c.bParams ? 1000 : 0,
                                 c.bParams ? Kelto_Navigation::CreateFunctorParamsOfKind(1000) : nullptr);
        const s32 iEverLent = m_pxBrain->m_iEverLent;
        EXPECT_FALSE(xCondition.DoTest(VESK_TEST_REASON_START));
        // Exactly one functor was borrowed in this case, and the balance of 0 below shows it was
        // returned although the answer was false.
        EXPECT_EQ(m_pxBrain->m_iEverLent, iEverLent + 1);
        EXPECT_EQ(m_pxBrain->m_iLent, 0);
    }
    // xParams lives on past the shutdown, so its last parameter object is dropped while the
    // navigation system is still running.
    xParams.SetFunctorParams(0, nullptr);
    Kelto_AI_Navigation_System::Shutdown();
}

TEST_F(PositionNodeTest, CanChoosePositionParamsReadTheParameterObjectOfAKindTheNavigationKnows)
{
    Kelto_AI_Navigation_System::Initialise();
    Talmor_BehaviourParams_BTC_CanChoosePosition xOut(4004, 4004);
    xOut.m_iFunctorKind = 2003;
    xOut.SetFunctorParams(Talmor_Navigation::FUNCTOR_PARAMS_THREAT,
                          Kelto_Navigation::CreateFunctorParamsOfKind(Talmor_Navigation::FUNCTOR_PARAMS_THREAT));
    xOut.m_xSearchPosition = PositionsConstant(Kelto_Any_Type(Kelto_Vector_3(1.0f, 2.0f, 3.0f)));
    std::vector<u8> au = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xOut.WriteToChunkStream(x); });
    {
        Talmor_BehaviourParams_BTC_CanChoosePosition xIn(4004, 4004);
        Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
        ASSERT_TRUE(xIn.ReadFromChunkStream(xStream));
        // A reader that stops early or runs on would shift whatever follows in a stream, so the
        // position must match the written size exactly.
        EXPECT_EQ(xStream.GetPosition(), au.size());
        EXPECT_EQ(xIn.m_iFunctorKind, 2003);
        ASSERT_NE(xIn.m_pxFunctorParams, nullptr);
        EXPECT_TRUE(xIn.m_pxFunctorParams->IsOfType(Talmor_Navigation::FUNCTOR_PARAMS_THREAT));
    }
    // Kinds without an object carry no block.
    for (s32 iKind : {0, 12, 510, 511})
    {
        SCOPED_TRACE(iKind);
        Talmor_BehaviourParams_BTC_CanChoosePosition xNone(4004, 4004);
        xNone.SetFunctorParams(iKind, nullptr);
        const std::vector<u8> auNone = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xNone.WriteToChunkStream(x); });
        Talmor_BehaviourParams_BTC_CanChoosePosition xIn(4004, 4004);
        Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(auNone.size()), static_cast<const void*>(auNone.data()));
        ASSERT_TRUE(xIn.ReadFromChunkStream(xStream));
        EXPECT_EQ(xStream.GetPosition(), auNone.size());
        // The kind survives the round trip even though no object goes with it.
        EXPECT_EQ(xIn.m_iFunctorParamsKind, iKind);
        EXPECT_EQ(xIn.m_pxFunctorParams, nullptr);
    }
    // A kind the navigation system does not know: the block after it cannot be found, refused.
    Talmor_BehaviourParams_BTC_CanChoosePosition xUnknown(4004, 4004);
    xUnknown.SetFunctorParams(0, nullptr);
    std::vector<u8> auUnknown = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xUnknown.WriteToChunkStream(x); });
    Talmor_BehaviourParams_BTC_CanChoosePosition xProbe(4004, 4004);
    xProbe.SetFunctorParams(77, nullptr);
    // The kind word follows the functor kind; find it by writing kind 77 with no object.
    const std::vector<u8> auProbe = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) {
        // Writes only a four-byte word and the base class block, so the length of auProbe is the
        // offset at which the functor kind begins.
        x << 0u;
        xProbe.Vesk_BehaviourParams_BTC_Base::WriteToChunkStream(x);
    });
    // Adding 4 steps over the functor kind to the parameter kind. That word was written as 0, so
    // setting its lowest byte, which comes first, makes it read as 77.
    auUnknown[auProbe.size() + 4] = 77;
    Kelto_TestAssertCapture xReports;
    Talmor_BehaviourParams_BTC_CanChoosePosition xIn(4004, 4004);
    Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(auUnknown.size()), static_cast<const void*>(auUnknown.data()));
    EXPECT_FALSE(xIn.ReadFromChunkStream(xStream));
    EXPECT_TRUE(xReports.Has("Talmor_BehaviourParams_BTC_CanChoosePosition::ReadFromChunkStream - unknown functor "
                             "parameter kind (77)"))
        << xReports.Text();
    Kelto_AI_Navigation_System::Shutdown();
}

TEST_F(PositionNodeTest, SelectEmergePointParamsOfTheOlderVersionsNameTheirOutputsAsVariables)
{
    Talmor_BehaviourParams_BTA_SelectEmergePoint xOut(1014, 1014);
    const std::vector<u8> au2 = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xOut.WriteToChunkStream(x); });
    // The size of one default output value. Version 2 ends with four of these, so cutting four
    // times this size from au2 leaves the part the older versions share.
    const std::vector<u8> auMeta = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xOut.m_xEmergePosition.WriteToChunkStream(x); });
    // Versions 0 and 1: the head up to the threat, then pairs of variable hashes.
    const std::vector<u8> auHead(au2.begin(), au2.end() - 4 * auMeta.size());
    struct Case
    {
        u32 uVersion;
        u32 uNumOutputs;
    };
    for (const Case& c : {Case{0, 2}, Case{1, 4}})
    {
        SCOPED_TRACE(c.uVersion);
        Kelto_TestBytes b;
        for (u8 uc : auHead)
            b.U8(uc);
        std::vector<u8> au = b.Get();
        // The version number leads the block with its lowest byte first, so for small numbers
        // patching one byte is enough.
        au[0] = static_cast<u8>(c.uVersion);
        // Appends the blackboard hash and then the variable hash for each output, lowest byte
        // first, so variable 2 becomes 02 00 00 00. That adds 16 bytes for version 0 and 32 for
        // version 1.
        for (u32 u = 0; u < c.uNumOutputs; ++u)
            for (u32 uWord : {0xB0A4D001u, u + 1})
                for (int i = 0; i < 4; ++i)
                    au.push_back(static_cast<u8>(uWord >> (8 * i)));
        Talmor_BehaviourParams_BTA_SelectEmergePoint xIn(1014, 1014);
        Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
        ASSERT_TRUE(xIn.ReadFromChunkStream(xStream));
        EXPECT_EQ(xStream.GetPosition(), au.size());
        const Vesk_MetaValue* apxOutputs[] = {&xIn.m_xEmergePosition, &xIn.m_xEmergeOrientation, &xIn.m_xEmergeAnimation,
                                              &xIn.m_xReturnAnimation};
        for (u32 u = 0; u < 4; ++u)
        {
            EXPECT_EQ(apxOutputs[u]->GetSource(), VESK_METAVALUE_SOURCE_BLACKBOARD);
            Kelto_Any_BlackboardVar xVariable;
            ASSERT_TRUE(apxOutputs[u]->GetValueAny().GetValue(xVariable));
            // Version 0 names only position and orientation. Its two animation outputs still come
            // back as blackboard variables, but with variable hash 0.
            EXPECT_EQ(xVariable.m_uVariableHashID, u < c.uNumOutputs ? u + 1 : 0u) << u;
        }
    }
    // Version 2 round-trips; version 3 is refused.
    Talmor_BehaviourParams_BTA_SelectEmergePoint xIn(1014, 1014);
    {
        Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(au2.size()), static_cast<const void*>(au2.data()));
        ASSERT_TRUE(xIn.ReadFromChunkStream(xStream));
        EXPECT_EQ(xStream.GetPosition(), au2.size());
    }
    std::vector<u8> au3 = au2;
    au3[0] = 3;
    Kelto_TestAssertCapture xReports;
    Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(au3.size()), static_cast<const void*>(au3.data()));
    EXPECT_FALSE(xIn.ReadFromChunkStream(xStream));
    EXPECT_TRUE(xReports.Has("Talmor_BehaviourParams_BTA_SelectEmergePoint::ReadFromChunkStream - unhandled chunk version (3)"))
        << xReports.Text();
}

TEST_F(PositionNodeTest, SavedBlocksRoundTripAndTheRemainingParamsReadTheirVersions)
{
    // This node and xRead are built directly on the stack and never attached, since saving and
    // loading need neither params nor a parent.
    Talmor_Behaviour_BTA_SelectEmergePoint xSelect(m_pxBrain.get());
    xSelect.m_xThreatPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    xSelect.m_uCoverPointGUID = 8499;
    xSelect.m_xEmergeOrientation = Kelto_Quat(0.0f, 1.0f, 0.0f, 0.0f);
    const std::vector<u8> au = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xSelect.WriteToChunkStream(x); });
    Talmor_Behaviour_BTA_SelectEmergePoint xRead(m_pxBrain.get());
    Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
    ASSERT_TRUE(xRead.ReadFromChunkStream(xStream));
    EXPECT_EQ(xStream.GetPosition(), au.size());
    EXPECT_EQ(xRead.m_uCoverPointGUID, 8499u);
    EXPECT_EQ(xRead.m_xThreatPosition, Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(xRead.m_xEmergeOrientation.y, 1.0f);

    // Should Use Tactical Node reads a newer block as its own, after a report.
    Talmor_BehaviourParams_BTC_HasEncounteredEnemy xTactical(4001, 4001);
    std::vector<u8> auTactical = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xTactical.WriteToChunkStream(x); });
    EXPECT_EQ(auTactical[0], 1u);
    // Only the version byte changes and the layout stays that of version 1. The read therefore
    // succeeds and consumes the whole block, unlike the select params, which refuse a version they
    // do not know.
    auTactical[0] = 2;
    Kelto_TestAssertCapture xReports;
    Talmor_BehaviourParams_BTC_HasEncounteredEnemy xTacticalIn(4001, 4001);
    Kelto_Chunk_Memory_Stream xTacticalStream(static_cast<u32>(auTactical.size()), static_cast<const void*>(auTactical.data()));
    EXPECT_TRUE(xTacticalIn.ReadFromChunkStream(xTacticalStream));
    EXPECT_EQ(xTacticalStream.GetPosition(), auTactical.size());
    EXPECT_TRUE(xReports.Has("Talmor_BehaviourParams_BTC_HasEncounteredEnemy::ReadFromChunkStream\nUnknown chunck version "
                             "( 2 ) being read in"))
        << xReports.Text();
    // Get Squad Targeting Data only finishes.
    Talmor_BehaviourParams_BTA_GetSquadTargetingData xSquad(1015, 1015);
    auto& xNode = Attach<Talmor_Behaviour_BTA_GetSquadTargetingData>(1015, xSquad);
    EXPECT_TRUE(xNode.Activate());
    EXPECT_TRUE(xNode.IsFinished());
    EXPECT_FALSE(xNode.HasFailed());
}
} // namespace
