/*
 * Checks the score items that rate candidates while a behaviour tree chooses a node, an actor or
 * an object. The scoring tests build real entities, pass them to an item through the fixture's
 * Score helper and compare the number: -1 rejects the candidate, 0 gives no opinion and values up
 * to 1 favour it. Items with a configured target must go through PrepareForScoring first, and the
 * object type item is driven through BuildObjectDataList, which fills an array with candidates.
 * The placement hook is a static function pointer that reports through file-level variables, so
 * SetUp resets them and TearDown removes the hook.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_compressedquat.h"
#include "project/talmor/game/independent/entity/anchorpoint/talmor_servernode_anchorpoint.h"
#include "project/talmor/game/independent/entity/locations/sniperpoint/talmor_servernode_sniperpoint.h"
#include "project/talmor/game/independent/entity/locations/tacticalnode/talmor_serverentity_tacticalnode.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/physicsobject/talmor_serverentity_physicsobject.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_choosenode_scoreitems.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_choosenode_pickitems.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/entity/locations/kelto_node_test_support.h"
#include "tests/project/talmor/vesk/behaviour/talmor_bt_test_support.h"

namespace
{
// Guid of the actor the chooser's brain stands for. Tests fetch the actor by it to give the
// chooser a squad, an anchor or some health.
const u32 uSCORE_OWNER = 6101;

// The node a choice runs for: a plain tree node of the owner's brain.
class ScoreChooser : public Vesk_Behaviour_BT_Base
{
public:
    explicit ScoreChooser(Vesk_Brain* pxBrain) : Vesk_Behaviour_BT_Base(5191, pxBrain) {}
};

// Points handed to the placement hook, in call order. They live at file level because the hook is
// a plain function and cannot reach the fixture.
std::vector<Kelto_Vector_3> s_axScorePlacements;
// The answer the hook gives: true means the box has room at the point.
bool s_bScoreFits = true;
bool ScorePlacement(const Kelto_Vector_3& xPoint, const Kelto_Bounding_Box&)
{
    // The box itself is ignored. Recording the point before answering means a refused placement is
    // logged too, which DropBodyOk relies on for its second entry.
    s_axScorePlacements.push_back(xPoint);
    return s_bScoreFits;
}

class ScoreItemTest : public talmor_bt_test::GameNodeFixture
{
protected:
    void SetUp() override
    {
        GameNodeFixture::SetUp();
        Talmor_ServerEntity_Actor::Create(uSCORE_OWNER);
        m_pxBrain.reset(new talmor_bt_test::ActorBrain(&m_xOwner));
        // The chooser keeps working through this raw brain pointer, so the brain has to exist
        // first and go last.
        m_pxChooser.reset(new ScoreChooser(m_pxBrain.get()));
        // Both variables outlive a test. Without the reset, the false left by the drop body test
        // would decide placements in a later one.
        s_axScorePlacements.clear();
        s_bScoreFits = true;
        Talmor_ChooseNode_ScoreItem_Coverpoint_DropBodyOk::SetPlacementTest(&ScorePlacement);
    }
    void TearDown() override
    {
        // The hook is static on the score item class, so it would stay installed for whatever runs
        // next.
        Talmor_ChooseNode_ScoreItem_Coverpoint_DropBodyOk::SetPlacementTest(nullptr);
        // Chooser before brain, the reverse of SetUp, so the node never holds a pointer to a
        // deleted brain.
        m_pxChooser.reset();
        m_pxBrain.reset();
        for (Kelto_Entity_Server* px : m_apxEntities)
        {
            // Each entity is shut down while it is still whole, then deleted, in the order in
            // which it was handed over.
            px->PreDestructionShutdown();
            delete px;
        }
        m_apxEntities.clear();
        // The tree is static and may have been built over the nodes deleted just above, so it must
        // not reach the next test.
        Kelto_ServerEntity_Node::ClearKDTree();
        GameNodeFixture::TearDown();
        // After the entities, whose bodies it holds.
        if (m_bPhysicsUp)
            Kelto_Physics_System::Shutdown();
    }
    // A crate with a body at the point, kept until the test ends.
    Talmor_ServerEntity_PhysicsObject* MakeCrate(u32 uGuid, const Kelto_Vector_3& xAt, bool bActive = true)
    {
        // Physics starts with the first crate only. Tests without crates never start it, and the
        // flag tells TearDown whether there is anything to shut down.
        if (!m_bPhysicsUp)
        {
            Kelto_Physics_System::Initialise();
            m_bPhysicsUp = true;
        }
        // A null or unexpected entity turns into nullptr here, which the caller can assert on
        // before any use.
        auto* pxCrate = dynamic_cast<Talmor_ServerEntity_PhysicsObject*>(Talmor_ServerEntity_PhysicsObject::Create(uGuid));
        if (!pxCrate)
            return nullptr;
        pxCrate->SetPhysicsType(KELTO_PHYSICS_OBJECT_DYNAMIC, false);
        pxCrate->SetPosition(xAt);
        pxCrate->SetActive(bActive);
        m_apxEntities.push_back(pxCrate);
        return pxCrate;
    }
    // Set by the first MakeCrate and read at the very end of TearDown.
    bool m_bPhysicsUp = false;
    // Takes ownership of the entity for TearDown and returns the same pointer with its own type,
    // so creating and keeping fit in one expression.
    template <class E> E* Keep(E* px)
    {
        m_apxEntities.push_back(px);
        return px;
    }
    // An active, enabled, free node read from its block.
    Kelto_ServerEntity_Node* MakeNode(u32 uGuid, const Kelto_Vector_3& xAt)
    {
        // The position reaches the node through its serialised block rather than a setter. The
        // guid is not part of the block and goes to the constructor.
        Kelto_TestBytes b;
        kelto_node_test::NodePart(b, 3, 0x2001, {xAt.x, xAt.y, xAt.z});
        Kelto_ServerEntity_Node* pxNode = Keep(new Kelto_ServerEntity_Node(uGuid));
        EXPECT_EQ(kelto_node_test::ReadInto(*pxNode, b.Get()), 0u);
        return pxNode;
    }
    Talmor_ServerEntity_TacticalNode* MakeTactical(u32 uGuid, const std::vector<u32>& auLinks)
    {
        // The fields carry no names, so their order must match what the class reads: a leading
        // number, the node part, the link count and then that many guids. A linked guid need not
        // exist; 8514 below is never created.
        Kelto_TestBytes b;
        b.S32(1);
        kelto_node_test::NodePart(b, 3, 0x2001, {0, 0, 0});
        b.U32(static_cast<u32>(auLinks.size()));
        for (u32 u : auLinks)
            b.U32(u);
        Talmor_ServerEntity_TacticalNode* pxNode = Keep(new Talmor_ServerEntity_TacticalNode(uGuid));
        EXPECT_EQ(kelto_node_test::ReadInto(*pxNode, b.Get()), 0u);
        return pxNode;
    }
    Kelto_Blueprint* AddBlueprint(u32 uHash, const std::vector<std::pair<u32, f32>>& axParams)
    {
        // The blueprint type is created by the first call in a test, and later calls add to the
        // same one. Until then the item has no blueprint to find.
        if (!m_pxDropType)
            m_pxDropType = Kelto_Blueprint_System::CreateType(Talmor_ChooseNode_ScoreItem_Coverpoint_DropBodyOk::uBLUEPRINT_TYPE, 8);
        Kelto_Blueprint* pxBlueprint = KELTO_NEW Kelto_Blueprint;
        pxBlueprint->SetHashes(uHash, 0);
        pxBlueprint->GetParameterTable().Preallocate(static_cast<u32>(axParams.size()) + 1);
        for (const auto& x : axParams)
        {
            Kelto_Blueprint_Parameter xRecord;
            xRecord.m_uHashID = x.first;
            xRecord.m_xValue.SetFloat(x.second);
            pxBlueprint->GetParameterTable().Add(xRecord);
        }
        // Inserted under the same hash that the blueprint itself carries.
        m_pxDropType->GetBlueprints().Insert(uHash, pxBlueprint);
        return pxBlueprint;
    }
    f32 Score(Vesk_ChooseNode_ScoreItem& rxItem, Kelto_Entity* pxCandidate)
    {
        // Position and starting score are fixed at zero, so differences between results come from
        // the item and the entity. The helper does not call PrepareForScoring; an item with a
        // target must be prepared by the test beforehand.
        const Vesk_ChooseNode_ObjectData xData = {pxCandidate, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 0.0f};
        return rxItem.ScoreNode(m_pxChooser.get(), xData);
    }
    std::unique_ptr<talmor_bt_test::ActorBrain> m_pxBrain;
    std::unique_ptr<ScoreChooser> m_pxChooser;
    std::vector<Kelto_Entity_Server*> m_apxEntities;
    // Stays null until AddBlueprint runs, which the drop body test uses for its case without
    // blueprints.
    Kelto_Blueprint_Type* m_pxDropType = nullptr;
};

TEST_F(ScoreItemTest, TheHooksAnswerTheGamesKindsAndLeaveTheRestToTheFramework)
{
    // The game's creator answers 0 and 8 itself besides its own range from 100000 to 100007. For
    // other types it returns nullptr, which leaves the choice to the framework.
    for (u32 uType : {0u, 8u, 100000u, 100001u, 100002u, 100003u, 100004u, 100005u, 100006u, 100007u})
    {
        SCOPED_TRACE(uType);
        std::unique_ptr<Vesk_ChooseNode_ScoreItem> pxItem(Talmor_ChooseNode_CreateScoreItem(uType));
        ASSERT_NE(pxItem, nullptr);
        EXPECT_EQ(pxItem->GetType(), uType);
        // Each reads back what it wrote, to the last byte, and copies itself whole.
        const std::vector<u8> au = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { pxItem->WriteToChunkStream(x); });
        std::unique_ptr<Vesk_ChooseNode_ScoreItem> pxRead(Talmor_ChooseNode_CreateScoreItem(uType));
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
        EXPECT_TRUE(pxRead->ReadFromChunkStream(xIn));
        EXPECT_EQ(xIn.GetPosition(), au.size());
        std::unique_ptr<Vesk_ChooseNode_ScoreItem> pxCopy(pxItem->Clone());
        // Comparing the written bytes covers every serialised member without the test knowing the
        // concrete class.
        EXPECT_EQ(Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { pxCopy->WriteToChunkStream(x); }), au);
    }
    // These calls go straight to the game's creators, so nullptr means only that the game does not
    // supply the type. Pick item 0 is refused here, yet is created further down through the
    // framework's Create.
    EXPECT_EQ(Talmor_ChooseNode_CreateScoreItem(9), nullptr);
    EXPECT_EQ(Talmor_ChooseNode_CreateScoreItem(100008), nullptr);
    EXPECT_EQ(Talmor_ChooseNode_CreatePickItem(0), nullptr);

    // Installed by the game's AI system: 9 still reaches the framework's class, 100008 nothing.
    Talmor_ChooseNode_InstallHooks(true);
    std::unique_ptr<Vesk_ChooseNode_ScoreItem> pxZone(Vesk_ChooseNode_ScoreItem::Create(9));
    ASSERT_NE(pxZone, nullptr);
    // The cast tells which side made the object: a framework class for 9, the game's class for 8.
    EXPECT_NE(dynamic_cast<Vesk_ChooseNode_ScoreItem_WaypointZone*>(pxZone.get()), nullptr);
    std::unique_ptr<Vesk_ChooseNode_ScoreItem> pxObject(Vesk_ChooseNode_ScoreItem::Create(8));
    EXPECT_NE(dynamic_cast<Talmor_ChooseNode_ScoreItem_ObjectType*>(pxObject.get()), nullptr);
    {
        Kelto_TestAssertCapture xReports;
        // When neither side knows the type, the caller gets nullptr and a report that carries the
        // number.
        EXPECT_EQ(Vesk_ChooseNode_ScoreItem::Create(100008), nullptr);
        EXPECT_TRUE(xReports.Has("Vesk_ChooseNode_ScoreItem::Create - unhandled score item type (100008)"));
    }
    std::unique_ptr<Vesk_ChooseNode_PickItem> pxPick(Vesk_ChooseNode_PickItem::Create(0));
    EXPECT_NE(pxPick, nullptr);
}

TEST_F(ScoreItemTest, ABlockOfANewerVersionIsReportedAndReadAsVersionZero)
{
    Talmor_ChooseNode_ScoreItem_Set_For_Search xSet;
    // False is the opposite of the value a new item holds, so a flag that was skipped can be told
    // from one that was read.
    xSet.m_bInSet = false;
    std::vector<u8> au = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xSet.WriteToChunkStream(x); });
    // The block opens with its version number, and byte 0 is the low byte of it. Patching it turns
    // a valid block into one of version 1.
    au[0] = 1;
    Talmor_ChooseNode_ScoreItem_Set_For_Search xIn;
    Kelto_TestAssertCapture xReports;
    Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
    EXPECT_TRUE(xIn.ReadFromChunkStream(xStream));
    EXPECT_TRUE(xReports.Has("Talmor_ChooseNode_ScoreItem_Set_For_Search::ReadFromChunkStream - unhandled chunk version (1)"))
        << xReports.Text();
    // Version 1 is not known to carry the flag: it keeps its value.
    EXPECT_TRUE(xIn.m_bInSet);
    // The flag is the last byte of the block and stays unread, so the stream stops one byte short
    // of the end.
    EXPECT_EQ(xStream.GetPosition(), au.size() - 1);

    Talmor_ChooseNode_ScoreItem_IsDead xDead;
    // This item treats an unknown version differently: it reports it but still reads the flag, so
    // the false written here arrives in xDeadIn.
    xDead.m_bWantDead = false;
    std::vector<u8> auDead = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xDead.WriteToChunkStream(x); });
    auDead[0] = 1;
    Talmor_ChooseNode_ScoreItem_IsDead xDeadIn;
    Kelto_TestAssertCapture xDeadReports;
    Kelto_Chunk_Memory_Stream xDeadStream(static_cast<u32>(auDead.size()), static_cast<const void*>(auDead.data()));
    EXPECT_TRUE(xDeadIn.ReadFromChunkStream(xDeadStream));
    EXPECT_FALSE(xDeadIn.m_bWantDead);
    EXPECT_TRUE(xDeadReports.Has("Talmor_ChooseNode_ScoreItem_IsDead::ReadFromChunkStream - unhandled chunk version (1)"))
        << xDeadReports.Text();
}

TEST_F(ScoreItemTest, SniperPointKindsScoreExposureScoreAndTheCurrentPoint)
{
    Talmor_ServerNode_SniperPoint* pxExposed = Keep(new Talmor_ServerNode_SniperPoint(8501));
    // Exposure counts against a point: 100 scores 0 and 0 scores 1.
    pxExposed->m_fExposure = 100.0f;
    Talmor_ServerNode_SniperPoint* pxHidden = Keep(new Talmor_ServerNode_SniperPoint(8502));
    pxHidden->m_fExposure = 0.0f;
    pxHidden->m_fScore = 250.0f;
    // An ordinary node, to show that the exposure and score items give 0, not -1, to something
    // that is no sniper point.
    Kelto_ServerEntity_Node* pxPlain = MakeNode(8503, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    Talmor_ChooseNode_ScoreItem_SniperPoint_Exposure xExposure;
    Talmor_ChooseNode_ScoreItem_SniperPoint_Score xScore;
    struct Case
    {
        Vesk_ChooseNode_ScoreItem* pxItem;
        Kelto_Entity* pxCandidate;
        f32 fScore;
    };
    // A point score of 250 gives 1. pxExposed keeps the score it was constructed with, which comes
    // out as 0.6.
    const Case axCases[] = {
        {&xExposure, pxExposed, 0.0f}, {&xExposure, pxHidden, 1.0f}, {&xExposure, pxPlain, 0.0f},
        {&xScore, pxHidden, 1.0f},     {&xScore, pxExposed, 0.6f},   {&xScore, pxPlain, 0.0f},
    };
    for (const Case& c : axCases)
        EXPECT_FLOAT_EQ(Score(*c.pxItem, c.pxCandidate), c.fScore) << c.pxItem->GetType() << " " << c.pxCandidate->GetGuid();

    Talmor_ChooseNode_ScoreItem_SniperPoint_ExcludeCurrent xExclude;
    // Names 8502 as the point the brain is at. Asserted, because the checks below mean nothing if
    // the brain has no such property.
    ASSERT_TRUE(m_pxBrain->SetProperty(Talmor_ChooseNode_ScoreItem_SniperPoint_ExcludeCurrent::uCURRENT_SNIPER_POINT,
                                       Kelto_Any_Type(Kelto_Any_Object(8502, 0x8009)), Kelto_Any_Type()));
    EXPECT_EQ(Score(xExclude, pxHidden), -1.0f);
    EXPECT_EQ(Score(xExclude, pxExposed), 1.0f);
    // A brain that has no such variable removes nothing.
    vesk_test::TestBrain xPlainBrain(&m_xOwner);
    // Score passes the fixture's chooser every time, so the other brain needs its own chooser and
    // a direct call to ScoreNode.
    ScoreChooser xOther(&xPlainBrain);
    const Vesk_ChooseNode_ObjectData xData = {pxHidden, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 0.0f};
    // Even the point that was rejected above now gets 0: without the variable the item has no
    // opinion.
    EXPECT_EQ(xExclude.ScoreNode(&xOther, xData), 0.0f);
}

TEST_F(ScoreItemTest, IsConnectedToNeedsATacticalNodeAndAcceptsOnlyItsLinks)
{
    // One tactical node without links and one with two, so both an empty and a filled link list
    // are tried.
    MakeTactical(8510, {});
    MakeTactical(8511, {8513, 8514});
    Kelto_ServerEntity_Node* pxLinked = MakeNode(8513, Kelto_Vector_3(0, 0, 0));
    Kelto_ServerEntity_Node* pxOther = MakeNode(8515, Kelto_Vector_3(0, 0, 0));
    Talmor_ChooseNode_ScoreItem_IsConnectedTo xItem;
    // The guid is that of a real tactical node, but the object's class value is not the tactical
    // node class, so preparing fails.
    xItem.m_xTarget = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Any_Object(8511, 56)));
    EXPECT_FALSE(xItem.PrepareForScoring(m_pxChooser.get()));
    // A number instead of an object is refused in the same way.
    xItem.m_xTarget = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(3.0f));
    EXPECT_FALSE(xItem.PrepareForScoring(m_pxChooser.get()));

    xItem.m_xTarget = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT,
                                     Kelto_Any_Type(Kelto_Any_Object(8511, TALMOR_ENTITYCLASS_TACTICALNODE)));
    // Preparing fixes the target that later scores use. Changing m_xTarget therefore needs another
    // call before the next Score.
    ASSERT_TRUE(xItem.PrepareForScoring(m_pxChooser.get()));
    EXPECT_EQ(Score(xItem, pxLinked), 1.0f);
    EXPECT_EQ(Score(xItem, pxOther), -1.0f);
    xItem.m_xTarget = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT,
                                     Kelto_Any_Type(Kelto_Any_Object(8510, TALMOR_ENTITYCLASS_TACTICALNODE)));
    ASSERT_TRUE(xItem.PrepareForScoring(m_pxChooser.get()));
    // Node 8513 was accepted a moment ago. Rejecting it now shows that preparing again leaves
    // nothing of the earlier target's links.
    EXPECT_EQ(Score(xItem, pxLinked), -1.0f);
    EXPECT_EQ(Score(xItem, pxOther), -1.0f);
}

// The score is the dot product of the node's facing and the flattened, normalised direction to the
// target, held at zero from below. For (10, 0, 10) the direction is (0.707, 0, 0.707), which
// against +z gives 0.707. For a target straight behind, -1 becomes 0.
TEST_F(ScoreItemTest, FacesTowardsNeverGoesBelowZero)
{
    Kelto_ServerEntity_Node* pxNode = MakeNode(8520, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    Talmor_ChooseNode_ScoreItem_FacesTowards xItem;
    struct Case
    {
        Kelto_Vector_3 xTarget;
        f32 fScore;
    };
    // The node faces +z; straight above it the flattened direction is zero.
    const Case axCases[] = {{Kelto_Vector_3(0.0f, 0.0f, 10.0f), 1.0f},
                            {Kelto_Vector_3(0.0f, 0.0f, -10.0f), 0.0f},
                            {Kelto_Vector_3(10.0f, 0.0f, 10.0f), 0.70710677f},
                            {Kelto_Vector_3(0.0f, -10.0f, 0.0f), 0.0f}};
    for (const Case& c : axCases)
    {
        // The target is a constant of the item, so each case has to prepare it again.
        xItem.m_xTargetPosition = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(c.xTarget));
        ASSERT_TRUE(xItem.PrepareForScoring(m_pxChooser.get()));
        EXPECT_NEAR(Score(xItem, pxNode), c.fScore, 1e-5f) << c.xTarget.x << " " << c.xTarget.y << " " << c.xTarget.z;
    }
    xItem.m_xTargetPosition = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(3.0f));
    EXPECT_FALSE(xItem.PrepareForScoring(m_pxChooser.get()));
}

TEST_F(ScoreItemTest, DropBodyOkTestsTheBoxBehindTheCoverPoint)
{
    Kelto_TestBytes b;
    b.U32(12);
    // The identity orientation makes the cover point face +z, which is why the boxes below land at
    // negative z.
    kelto_node_test::OrientedPart(b, Kelto_CompressedQuatF(Kelto_Maths::IdentityQuat).GetBits(), 0x2001, {0, 0, 0});
    b.F32(90.0f).F32(0.0f).F32(40.0f).U32(0xFFFF0000u);
    Kelto_ServerNode_Coverpoint* pxCover = Keep(new Kelto_ServerNode_Coverpoint(8530));
    ASSERT_EQ(kelto_node_test::ReadInto(*pxCover, b.Get()), 0u);
    Kelto_ServerEntity_Node* pxPlain = MakeNode(8531, Kelto_Vector_3(0, 0, 0));
    Talmor_ChooseNode_ScoreItem_Coverpoint_DropBodyOk xItem;
    {
        // Without the box blueprint every candidate is rejected.
        Kelto_TestAssertCapture xReports;
        // A missing blueprint is no neutral result: the cover point gets -1 with a report.
        EXPECT_EQ(Score(xItem, pxCover), -1.0f);
        EXPECT_TRUE(xReports.Has("Could not load volume test params from blueprint, test will fail"));
        EXPECT_EQ(Score(xItem, pxPlain), -1.0f);
    }
    // Two of the box's three sides get a size here, 1 and 0.2. The third pair is left out and
    // counts as zero.
    Kelto_Blueprint* pxBox = AddBlueprint(Talmor_ChooseNode_ScoreItem_Coverpoint_DropBodyOk::uBOX_BLUEPRINT,
                                          {{0x47E96FB3, -0.5f}, {0x47E96EC5, 0.5f}, {0x47E9E412, -0.2f}, {0x47E9E324, 0.0f}});
    {
        // The depth is zero.
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(Score(xItem, pxCover), -1.0f);
        EXPECT_TRUE(xReports.Has("Width and/or height and/or depth of volume test is Zero!!, test will fail"));
        // An empty box is refused before the placement hook is asked.
        EXPECT_TRUE(s_axScorePlacements.empty());
    }
    // Adds the missing pair, -1 to 1, to the blueprint already in the table. The same item then
    // succeeds, so an earlier failure is not remembered.
    Kelto_Blueprint_Parameter xMinZ;
    xMinZ.m_uHashID = 0x47EA5871;
    xMinZ.m_xValue.SetFloat(-1.0f);
    pxBox->GetParameterTable().Add(xMinZ);
    Kelto_Blueprint_Parameter xMaxZ;
    xMaxZ.m_uHashID = 0x47EA5783;
    xMaxZ.m_xValue.SetFloat(1.0f);
    pxBox->GetParameterTable().Add(xMaxZ);
    // Without the drop blueprint the box goes 1.5 behind the point (it faces +z); with it, its distance.
    EXPECT_EQ(Score(xItem, pxCover), 1.0f);
    // One score makes one placement attempt.
    ASSERT_EQ(s_axScorePlacements.size(), 1u);
    EXPECT_EQ(s_axScorePlacements[0], Kelto_Vector_3(0.0f, 0.0f, -1.5f));
    // The distance now comes from a blueprint. The item that used 1.5 a moment ago takes 3, so the
    // distance is looked up again for each score.
    AddBlueprint(Talmor_ChooseNode_ScoreItem_Coverpoint_DropBodyOk::uDROP_BLUEPRINT,
                 {{Talmor_ChooseNode_ScoreItem_Coverpoint_DropBodyOk::uDROP_DISTANCE, 3.0f}});
    // Something in the way there: rejected.
    s_bScoreFits = false;
    EXPECT_EQ(Score(xItem, pxCover), -1.0f);
    // The refused attempt was recorded as well, 3 behind the point.
    ASSERT_EQ(s_axScorePlacements.size(), 2u);
    EXPECT_EQ(s_axScorePlacements[1], Kelto_Vector_3(0.0f, 0.0f, -3.0f));
}

TEST_F(ScoreItemTest, SetForSearchAndIsDeadFollowTheirFlags)
{
    Kelto_ServerEntity_Node* pxSearched = MakeNode(8540, Kelto_Vector_3(0, 0, 0));
    Kelto_ServerEntity_Node* pxUnsearched = MakeNode(8541, Kelto_Vector_3(0, 0, 0));
    Talmor_ChooseNode_ScoreItem_Set_For_Search xSet;
    // No squad: rejected whatever the flag.
    for (bool bInSet : {true, false})
    {
        xSet.m_bInSet = bInSet;
        EXPECT_EQ(Score(xSet, pxSearched), -1.0f);
    }
    Talmor_ServerEntity_Squad_Infantry* pxSquad =
        static_cast<Talmor_ServerEntity_Squad_Infantry*>(Talmor_ServerEntity_Squad_Infantry::Create(8542));
    ASSERT_NE(pxSquad, nullptr);
    pxSquad->SetActive(true);
    // The actor is tied to the squad by guid. From here the item can reach the squad's list of
    // searched nodes through the chooser's owner.
    Talmor_ServerEntity_Actor::FindByGUID(uSCORE_OWNER)->SetSquad(8542);
    // Only 8540 is marked, so 8541 serves as the node nobody has searched.
    pxSquad->AddSearchedNode(8540);
    struct Case
    {
        // The struct serves two tables: the flag is m_bInSet in the first and m_bWantDead in the
        // second.
        bool bFlag;
        Kelto_Entity* pxCandidate;
        f32 fScore;
    };
    const Case axSearch[] = {{true, pxSearched, 1.0f}, {true, pxUnsearched, -1.0f}, {false, pxSearched, -1.0f},
                             {false, pxUnsearched, 1.0f}};
    for (const Case& c : axSearch)
    {
        xSet.m_bInSet = c.bFlag;
        EXPECT_EQ(Score(xSet, c.pxCandidate), c.fScore) << c.bFlag << " " << c.pxCandidate->GetGuid();
    }

    Talmor_ServerEntity_Actor::Create(8543);
    Talmor_ServerEntity_Actor* pxDead = Talmor_ServerEntity_Actor::FindByGUID(8543);
    // Zero health makes the actor count as dead; the other one is given 50.
    pxDead->SetHealth(0.0f);
    Talmor_ServerEntity_Actor* pxAlive = Talmor_ServerEntity_Actor::FindByGUID(uSCORE_OWNER);
    pxAlive->SetHealth(50.0f);
    Talmor_ChooseNode_ScoreItem_IsDead xDead;
    // With the flag turned round, the scores of both actors swap. The last row is a node, which
    // can be neither dead nor alive and gets 0.
    const Case axDead[] = {{true, pxDead, 1.0f}, {true, pxAlive, -1.0f}, {false, pxDead, -1.0f},
                           {false, pxAlive, 1.0f}, {true, pxSearched, 0.0f}};
    for (const Case& c : axDead)
    {
        xDead.m_bWantDead = c.bFlag;
        EXPECT_EQ(Score(xDead, c.pxCandidate), c.fScore) << c.bFlag << " " << c.pxCandidate->GetGuid();
    }
}

TEST_F(ScoreItemTest, ObjectTypeGathersFreeNodesInsideTheAnchorAndNeverMoreThanAsked)
{
    for (u32 u = 0; u < 6; ++u)
        MakeNode(8550 + u, Kelto_Vector_3(static_cast<f32>(u), 0.0f, 0.0f));
    // Lies well within the range, so only its occupied state can keep it out.
    MakeNode(8556, Kelto_Vector_3(0.5f, 0.0f, 0.0f))->SetOccupied(true);
    // Has to follow the creation of the nodes, since the search for nodes goes through this tree.
    Kelto_ServerEntity_Node::BuildKDTree();
    Talmor_ChooseNode_ScoreItem_ObjectType xItem;
    EXPECT_EQ(xItem.GetObjectClassification(), KeltoEntityClass_Node);
    // More room than the seven nodes need, so the limit passed to Gather is what cuts a list
    // short.
    std::vector<Vesk_ChooseNode_ObjectData> axData(16);
    // Collects within 10 of the origin and returns the guids. It holds the item by reference, so
    // flags and types changed later take effect in the next call.
    auto Gather = [&](u32 uMax) {
        u32 uCount = 0;
        xItem.BuildObjectDataList(m_pxChooser.get(), 10.0f, Kelto_Vector_3(0.0f, 0.0f, 0.0f), axData.data(), uCount, uMax);
        std::vector<u32> auGuids;
        for (u32 u = 0; u < uCount; ++u)
            auGuids.push_back(axData[u].m_pxObject->GetGuid());
        return auGuids;
    };
    // No anchor: the whole range, without the occupied node unless asked.
    std::vector<u32> auAll = Gather(16);
    EXPECT_EQ(auAll.size(), 6u);
    for (u32 uGuid : auAll)
        EXPECT_NE(uGuid, 8556u);
    xItem.m_bIncludeOccupied = true;
    EXPECT_EQ(Gather(16).size(), 7u);
    // Seven nodes would fit the range, but the limit stops the list at three.
    EXPECT_EQ(Gather(3).size(), 3u);
    xItem.m_bIncludeOccupied = false;

    // An anchor of radius 2.5 at the origin keeps the soldier's choice inside it.
    Talmor_ServerNode_AnchorPoint* pxAnchor = Keep(new Talmor_ServerNode_AnchorPoint(8557));
    // The nodes at x 0, 1 and 2 lie within 2.5 of the origin, those at 3, 4 and 5 outside,
    // although all are within the search range.
    pxAnchor->m_fRadius = 2.5f;
    pxAnchor->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    Talmor_ServerEntity_Actor::FindByGUID(uSCORE_OWNER)->SetAnchorPointGuid(8557);
    std::vector<u32> auAnchored = Gather(16);
    ASSERT_FALSE(auAnchored.empty());
    for (u32 uGuid : auAnchored)
        EXPECT_TRUE(uGuid == 8550 || uGuid == 8551 || uGuid == 8552) << uGuid;

    // Actors and tactical nodes: by controller, within the range.
    Talmor_ServerEntity_Actor::FindByGUID(uSCORE_OWNER)->SetActive(true);
    // The chooser's actor has no player in control, so the AI type finds it and the player type
    // below finds nobody.
    xItem.m_uObjectType = TALMOR_CHOOSENODE_OBJECT_AI_ACTOR;
    EXPECT_EQ(xItem.GetObjectClassification(), TALMOR_ENTITYCLASS_ACTOR);
    EXPECT_EQ(Gather(16), std::vector<u32>({uSCORE_OWNER}));
    xItem.m_uObjectType = TALMOR_CHOOSENODE_OBJECT_PLAYER_ACTOR;
    EXPECT_TRUE(Gather(16).empty());
    MakeTactical(8558, {})->SetActive(true);
    xItem.m_uObjectType = TALMOR_CHOOSENODE_OBJECT_TACTICAL_NODE;
    EXPECT_EQ(xItem.GetObjectClassification(), TALMOR_ENTITYCLASS_TACTICALNODE);
    // The plain nodes from above are not gathered, since the type asks for tactical nodes alone.
    EXPECT_EQ(Gather(16), std::vector<u32>({8558}));
    // The maximum is the size of the whole list, whatever the range: an upper bound for a caller's
    // array.
    EXPECT_EQ(xItem.GetMaxObjectCount(), Talmor_ServerEntity_TacticalNode::GetList().GetNumEntries());
}

TEST_F(ScoreItemTest, ObjectTypeFourGathersTheActivePhysicalObjectsWithinTheRange)
{
    const Kelto_HashedList<Kelto_ServerEntity_PhysicalObject>* pxRegistry = Kelto_ServerEntity_PhysicalObject::GetRegistry();
    ASSERT_NE(pxRegistry, nullptr);
    // 3 along x and 4 along z put this crate 5 from the origin, well inside the range of 10.
    Talmor_ServerEntity_PhysicsObject* pxNear = MakeCrate(8570, Kelto_Vector_3(3.0f, 0.0f, 4.0f));
    ASSERT_NE(pxNear, nullptr);
    MakeCrate(8571, Kelto_Vector_3(0.0f, 0.0f, 9.0f), false); // inactive
    MakeCrate(8572, Kelto_Vector_3(0.0f, 0.0f, 11.0f));       // out of range
    MakeCrate(8573, Kelto_Vector_3(-6.0f, 0.0f, 8.0f));       // on the range's edge
    Talmor_ChooseNode_ScoreItem_ObjectType xItem;
    xItem.m_uObjectType = VESK_CHOOSENODE_OBJECT_PHYSICALOBJECT;
    EXPECT_EQ(xItem.GetObjectClassification(), KeltoEntityClass_PhysicalObject);
    // The bound counts registered objects, so the inactive and the distant crate are included in
    // it.
    EXPECT_EQ(xItem.GetMaxObjectCount(), pxRegistry->GetNumEntries());
    EXPECT_GE(xItem.GetMaxObjectCount(), 4u);
    std::vector<Vesk_ChooseNode_ObjectData> axData(16);
    auto Gather = [&](u32 uMax) {
        u32 uCount = 0;
        xItem.BuildObjectDataList(m_pxChooser.get(), 10.0f, Kelto_Vector_3(0.0f, 0.0f, 0.0f), axData.data(), uCount, uMax);
        std::vector<u32> auGuids;
        for (u32 u = 0; u < uCount; ++u)
        {
            auGuids.push_back(axData[u].m_pxObject->GetGuid());
            // Each entry starts with a score of 0 and carries the object's position, which is
            // checked on the near crate.
            EXPECT_EQ(axData[u].m_fScore, 0.0f);
            if (axData[u].m_pxObject == pxNear)
            {
                EXPECT_EQ(axData[u].m_xPosition, pxNear->GetPosition());
            }
        }
        // Sorted so that the comparison does not depend on the registry's order.
        std::sort(auGuids.begin(), auGuids.end());
        return auGuids;
    };
    // The soldier's own actor has no body, so stands at the origin too.
    std::vector<u32> auFound = Gather(16);
    // Removes the owner's actor if it was gathered, leaving the crates alone to compare.
    auFound.erase(std::remove(auFound.begin(), auFound.end(), uSCORE_OWNER), auFound.end());
    // Crate 8573 is at (-6, 0, 8), exactly 10 away, so the range includes its edge.
    EXPECT_EQ(auFound, (std::vector<u32>{8570, 8573}));
    EXPECT_EQ(Gather(1).size(), 1u) << "never more than asked";
}
} // namespace
