/*
 * Tests the action that chooses a server entity node: it gathers the nodes within a radius, passes
 * them through the score items in order, lets a pick item choose among those left and writes the
 * choice to a blackboard variable. The choosing tests place nodes on the x axis, give the action
 * scripted items and start it; the choice is made within Activate. The variable begins with a
 * placeholder object, so an untouched output can be told from a written one. The other tests hand
 * stored blocks of several versions, whole and damaged, to the readers and check the results and
 * the bytes consumed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/entity/locations/kelto_serverentity_node.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_choosenode.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_choosenode.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_test_support.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/kelto_test_bytes.h"

using namespace vesk_bt_test;

namespace
{
// The variable that receives the choice. It has to be in the test brain beforehand with an object
// in it, because the brain's SetVariable refuses a variable that does not exist or a value of
// another kind.
const Kelto_Any_BlackboardVar xCHOSEN(0x4444, 0x5555);

// A score item of the test's own: scores by a table keyed by GUID (missing GUIDs reject), records
// the order it scored in, and can refuse its preparation.
struct RecordingItemLog
{
    std::vector<u32> auScored;
    int iPrepared = 0;
};

// The item holds a pointer to the log, so its clones write to the same one. The log must outlive
// the runs that use the item.
class RecordingScoreItem : public Vesk_ChooseNode_ScoreItem
{
public:
    RecordingScoreItem(RecordingItemLog& rxLog, std::vector<std::pair<u32, f32>> axScores, bool bPrepares = true)
        : Vesk_ChooseNode_ScoreItem(100000), m_pxLog(&rxLog), m_axScores(std::move(axScores)), m_bPrepares(bPrepares)
    {
    }
    bool PrepareForScoring(Vesk_Behaviour*) override
    {
        ++m_pxLog->iPrepared;
        return m_bPrepares;
    }
    Vesk_ChooseNode_ScoreItem* Clone() const override { return new RecordingScoreItem(*this); }
    // The GUID is recorded before its score is known, so rejected candidates appear in the log
    // too. A GUID missing from the table gets -1, and a negative score rejects.
    f32 ScoreNodeInternal(Vesk_Behaviour*, const Vesk_ChooseNode_ObjectData& xCandidate) override
    {
        const u32 uGuid = xCandidate.m_pxObject->GetGuid();
        m_pxLog->auScored.push_back(uGuid);
        for (const auto& xEntry : m_axScores)
            if (xEntry.first == uGuid)
                return xEntry.second;
        return -1.0f;
    }
    RecordingItemLog* m_pxLog;
    std::vector<std::pair<u32, f32>> m_axScores;
    bool m_bPrepares;
};

// Picks as the best-pick item does, but counts its preparations in the caller's integer, which
// must outlive the runs.
class CountingPickItem : public Vesk_ChooseNode_PickItem_Best
{
public:
    explicit CountingPickItem(int& riPrepared) : m_piPrepared(&riPrepared) {}
    bool PrepareForPicking(Vesk_Behaviour* pxBehaviour) override
    {
        ++*m_piPrepared;
        return Vesk_ChooseNode_PickItem_Best::PrepareForPicking(pxBehaviour);
    }
    int* m_piPrepared;
};

// The position marks the end of what was written. The buffer can be larger, and its unused rest
// must not get into a comparison.
std::vector<u8> ChooseStreamBytes(Kelto_Chunk_Memory_Stream& xStream)
{
    const u8* puc = xStream.GetBuffer();
    return std::vector<u8>(puc, puc + xStream.GetPosition());
}

class ChooseNodeActionTest : public BTFixture
{
protected:
    void SetUp() override
    {
        BTFixture::SetUp();
        // No test here creates a node with GUID 4242, so finding this object later means that the
        // action wrote nothing.
        m_pxBrain->m_xVariables[BTTestBrain::Key(xCHOSEN)] = Kelto_Any_Type(Kelto_Any_Object(4242, 7));
    }
    void TearDown() override
    {
        // Nodes are shut down before they are deleted, and the search tree is cleared after them
        // so that a later search cannot hand out a deleted node. The base then stops and destroys
        // the behaviours and the brain.
        for (Kelto_ServerEntity_Node* pxNode : m_apxNodes)
        {
            pxNode->PreDestructionShutdown();
            delete pxNode;
        }
        m_apxNodes.clear();
        Kelto_ServerEntity_Node::ClearKDTree();
        BTFixture::TearDown();
    }
    // Puts the nodes at (x, 0, 0), so x is the distance from the origin. Pass the full set in one
    // call: the search tree is built at the end, once the positions are set.
    void Nodes(const std::vector<std::pair<u32, f32>>& axAlongX)
    {
        for (const auto& xNode : axAlongX)
        {
            Kelto_ServerEntity_Node* pxNode = new Kelto_ServerEntity_Node(xNode.first);
            pxNode->SetPosition(Kelto_Vector_3(xNode.second, 0.0f, 0.0f));
            pxNode->SetActive(true);
            m_apxNodes.push_back(pxNode);
        }
        Kelto_ServerEntity_Node::BuildKDTree();
    }
    Vesk_BehaviourParams_BTA_ChooseNode* Params(f32 fRange = 10.0f)
    {
        Vesk_BehaviourParams_BTA_ChooseNode* pxParams = static_cast<Vesk_BehaviourParams_BTA_ChooseNode*>(Node(109));
        pxParams->m_xChoice.m_xRange = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(fRange));
        pxParams->m_xChoice.m_xChosenObject.SetValueAny(Kelto_Any_Type(xCHOSEN));
        return pxParams;
    }
    Kelto_Any_Object Chosen()
    {
        Kelto_Any_Object xObject;
        EXPECT_TRUE(m_pxBrain->m_xVariables[BTTestBrain::Key(xCHOSEN)].GetValue(xObject));
        return xObject;
    }
    std::vector<Kelto_ServerEntity_Node*> m_apxNodes;
};

// At radius 0.5 the nearest node, at 1, is out of reach. With an empty table both nodes in range
// score -1 and are rejected, while a score of 0 is kept. NaN counts as a rejection, so 6201 wins
// with 0.5 although 6202 is in range too.
TEST_F(ChooseNodeActionTest, ItWritesTheBestCandidateOrFailsLeavingTheOutput)
{
    Nodes({{6201, 1.0f}, {6202, 3.0f}, {6203, 30.0f}});
    RecordingItemLog xLog;
    struct Case
    {
        const char* szName;
        f32 fRange;
        std::vector<std::pair<u32, f32>> axScores;
        bool bChosen;
        u32 uGuid;
    } axCases[] = {
        {"nothing in the radius", 0.5f, {{6201, 1.0f}}, false, 4242},
        {"every candidate rejected", 10.0f, {}, false, 4242},
        {"a score of 0 is kept", 10.0f, {{6201, 0.0f}}, true, 6201},
        {"the higher score wins", 10.0f, {{6201, 0.5f}, {6202, 2.0f}}, true, 6202},
        {"a NaN score rejects", 10.0f, {{6201, 0.5f}, {6202, std::numeric_limits<f32>::quiet_NaN()}}, true, 6201},
    };
    for (const Case& c : axCases)
    {
        // A case that chose a node leaves it in the variable, so the placeholder is put back for a
        // failing case to find.
        m_pxBrain->m_xVariables[BTTestBrain::Key(xCHOSEN)] = Kelto_Any_Type(Kelto_Any_Object(4242, 7));
        Vesk_BehaviourParams_BTA_ChooseNode* pxParams = Params(c.fRange);
        pxParams->m_xChoice.m_xScoreItems.push_back(new RecordingScoreItem(xLog, c.axScores));
        Vesk_Behaviour* pxChoose = Build(pxParams);
        // When nothing is chosen Activate returns false, yet the node is still marked finished and
        // failed, so both ways of asking agree.
        EXPECT_EQ(pxChoose->Activate(), c.bChosen) << c.szName;
        EXPECT_TRUE(pxChoose->IsFinished()) << c.szName;
        EXPECT_EQ(pxChoose->HasFailed(), !c.bChosen) << c.szName;
        const Kelto_Any_Object xChosen = Chosen();
        EXPECT_EQ(xChosen.m_uGuid, c.uGuid) << c.szName;
        // Any node is written with the classification of nodes, not its own.
        EXPECT_EQ(xChosen.m_uClassification, c.bChosen ? 53u : 7u) << c.szName;
    }
}

// With candidates 0, 1, 2, 3 and number 1 rejected, the last one fills the gap and the list
// becomes 0, 3, 2. The first item goes on at the gap, so it scores 0, 1, 3, 2 in all, and the
// second item is given 0, 3, 2.
TEST_F(ChooseNodeActionTest, RejectionsMoveTheLastCandidateAndWeightsTurnScores)
{
    Nodes({{6301, 1.0f}, {6302, 2.0f}, {6303, 3.0f}, {6304, 4.0f}});
    // The first item sees the candidates in the tree's order; its rejection of the second moves
    // the last into its place, so the next item scores first, last, third.
    RecordingItemLog xFirst, xSecond;
    Vesk_BehaviourParams_BTA_ChooseNode* pxParams = Params();
    std::vector<std::pair<u32, f32>> axAllButOne;
    // The search need not return the nodes in the order of x, so the expected order is taken from
    // the same search, around the origin with radius 10.
    Kelto_ServerEntity_Node::FindAllInRange(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 10.0f,
                                            [&](Kelto_ServerEntity_Node* const& pxNode) {
                                                axAllButOne.push_back({pxNode->GetGuid(), 1.0f});
                                            });
    ASSERT_EQ(axAllButOne.size(), 4u);
    const std::vector<u32> auOrder = {axAllButOne[0].first, axAllButOne[1].first, axAllButOne[2].first,
                                      axAllButOne[3].first};
    // Taking the second entry out of the table makes the first item reject that node. auOrder must
    // be filled before this, as it needs all four.
    axAllButOne.erase(axAllButOne.begin() + 1);
    pxParams->m_xChoice.m_xScoreItems.push_back(new RecordingScoreItem(xFirst, axAllButOne));
    pxParams->m_xChoice.m_xScoreItems.push_back(
        new RecordingScoreItem(xSecond, {{auOrder[0], 1.0f}, {auOrder[2], 1.0f}, {auOrder[3], 1.0f}}));
    Vesk_Behaviour* pxChoose = Build(pxParams);
    EXPECT_TRUE(pxChoose->Activate());
    // The first item itself scores the moved candidate next, in the gap.
    EXPECT_EQ(xFirst.auScored, (std::vector<u32>{auOrder[0], auOrder[1], auOrder[3], auOrder[2]}));
    EXPECT_EQ(xSecond.auScored, (std::vector<u32>{auOrder[0], auOrder[3], auOrder[2]}));

    // Weight 0 turns every rejection into 0; a negative weight turns scores and rejections round.
    RecordingItemLog xWeighted;
    struct Case
    {
        f32 fWeight;
        bool bChosen;
        u32 uGuid;
    } axCases[] = {{0.0f, true, 0}, {-1.0f, true, 6304}};
    for (const Case& c : axCases)
    {
        Vesk_BehaviourParams_BTA_ChooseNode* pxWeighted = Params();
        RecordingScoreItem* pxItem =
            new RecordingScoreItem(xWeighted, {{6301, 1.0f}, {6302, 1.0f}, {6303, 1.0f}});
        // The weight is applied before the rejection test. With -1, the three scores of 1 become
        // -1 and are rejected, while the -1 of the unlisted 6304 becomes 1 and wins. With 0, no
        // product is negative, so the four candidates stay and tie; that case leaves the winner
        // unchecked.
        pxItem->SetWeight(c.fWeight);
        pxWeighted->m_xChoice.m_xScoreItems.push_back(pxItem);
        Vesk_Behaviour* pxRun = Build(pxWeighted);
        EXPECT_EQ(pxRun->Activate(), c.bChosen) << c.fWeight;
        if (c.uGuid)
        {
            EXPECT_EQ(Chosen().m_uGuid, c.uGuid) << "only the rejected one scores above 0";
        }
    }
}

// Node 6401 is in range and both items would score it 1.0, so the failure comes from the refused
// preparation. The first item is prepared but scores nothing, the second is not even prepared, and
// the pick item is still prepared once.
TEST_F(ChooseNodeActionTest, AFailingPreparationStopsTheLaterItemsButNotThePick)
{
    Nodes({{6401, 1.0f}});
    RecordingItemLog xFirst, xSecond;
    int iPickPrepared = 0;
    Vesk_BehaviourParams_BTA_ChooseNode* pxParams = Params();
    pxParams->m_xChoice.m_xScoreItems.push_back(new RecordingScoreItem(xFirst, {{6401, 1.0f}}, false));
    pxParams->m_xChoice.m_xScoreItems.push_back(new RecordingScoreItem(xSecond, {{6401, 1.0f}}));
    // The parameters come with a pick item and hold it by a raw pointer, so it is deleted before
    // another takes its place.
    delete pxParams->m_xChoice.m_pxPickItem;
    pxParams->m_xChoice.m_pxPickItem = new CountingPickItem(iPickPrepared);
    Vesk_Behaviour* pxChoose = Build(pxParams);
    EXPECT_FALSE(pxChoose->Activate());
    EXPECT_TRUE(pxChoose->HasFailed());
    EXPECT_EQ(xFirst.iPrepared, 1);
    EXPECT_EQ(xSecond.iPrepared, 0);
    EXPECT_EQ(iPickPrepared, 1);
    EXPECT_TRUE(xFirst.auScored.empty());
    EXPECT_EQ(Chosen().m_uGuid, 4242u);
}

TEST_F(ChooseNodeActionTest, ParamsBlocksOfEveryVersion)
{
    // What the newest writer writes reads back whole.
    Vesk_BehaviourParams_BTA_ChooseNode xWritten(109, 109);
    xWritten.m_xChoice.m_xScoreItems.push_back(Vesk_ChooseNode_ScoreItem::Create(VESK_CHOOSENODE_SCOREITEM_RANGE));
    delete xWritten.m_xChoice.m_pxPickItem;
    xWritten.m_xChoice.m_pxPickItem = Vesk_ChooseNode_PickItem::Create(2);
    Kelto_Chunk_Memory_Stream xOut(1024, true);
    xWritten.WriteToChunkStream(xOut);
    const std::vector<u8> aucNewest = ChooseStreamBytes(xOut);
    {
        Vesk_BehaviourParams_BTA_ChooseNode xRead(109, 109);
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(aucNewest.size()), static_cast<const void*>(aucNewest.data()));
        ASSERT_TRUE(xRead.ReadFromChunkStream(xIn));
        EXPECT_EQ(xIn.GetPosition(), aucNewest.size());
        ASSERT_EQ(xRead.m_xChoice.m_xScoreItems.size(), 1u);
        EXPECT_EQ(xRead.m_xChoice.m_xScoreItems[0]->GetType(), 4u);
        ASSERT_NE(xRead.m_xChoice.m_pxPickItem, nullptr);
        EXPECT_EQ(xRead.m_xChoice.m_pxPickItem->GetType(), 2u) << "the type-0 item is replaced";
        f32 fRange = 0.0f;
        EXPECT_TRUE(xRead.m_xChoice.m_xRange.GetValueAny().GetValue(fRange));
        EXPECT_EQ(fRange, 50.0f);
    }
    // The base block the writer put after the version word.
    Kelto_Chunk_Memory_Stream xBaseOut(256, true);
    // The qualified call writes the base part alone, which gives the bytes to put behind a version
    // word of the test's choosing.
    xWritten.Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xBaseOut);
    const std::vector<u8> aucBase = ChooseStreamBytes(xBaseOut);

    // Versions 0 and 1: radius 5000 around the origin, nodes, the best pick, the old reference.
    for (u32 uVersion : {0u, 1u})
    {
        Kelto_TestBytes xBlock;
        xBlock.U32(uVersion).Bytes(aucBase);
        // Both versions have one word at this place: in version 1 the number of score items, here
        // 0, and in version 0 a number that leaves no trace in the values checked below.
        if (uVersion == 1)
            xBlock.U32(0);
        if (uVersion == 0)
            xBlock.S32(-5);
        xBlock.U32(0x1234).U32(0x5678);
        Vesk_BehaviourParams_BTA_ChooseNode xRead(109, 109);
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(xBlock.Size()), static_cast<const void*>(xBlock.Get().data()));
        ASSERT_TRUE(xRead.ReadFromChunkStream(xIn)) << uVersion;
        EXPECT_EQ(xIn.GetPosition(), xBlock.Size()) << uVersion;
        f32 fRange = 0.0f;
        EXPECT_TRUE(xRead.m_xChoice.m_xRange.GetValueAny().GetValue(fRange));
        EXPECT_EQ(fRange, 5000.0f);
        Kelto_Vector_3 xCentre(1.0f, 1.0f, 1.0f);
        EXPECT_TRUE(xRead.m_xChoice.m_xPosition.GetValueAny().GetValue(xCentre));
        EXPECT_TRUE(xCentre == Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(xRead.m_xChoice.m_pxObjectTypeScoreItem->m_uObjectType, 2u);
        EXPECT_EQ(xRead.m_xChoice.m_pxPickItem->GetType(), 0u);
        Kelto_Any_BlackboardVar xReference;
        ASSERT_TRUE(xRead.m_xChoice.m_xChosenObject.GetValueAny().GetValue(xReference));
        EXPECT_EQ(xReference.m_uBlackboardHashID, 0x1234u);
        EXPECT_EQ(xReference.m_uVariableHashID, 0x5678u);
        EXPECT_EQ(xRead.m_xChoice.m_xChosenObject.GetSource(), VESK_METAVALUE_SOURCE_BLACKBOARD);
    }

    // Numbers are stored low byte first, so 0xFF, 0xFF, 0xFF, 0x0F is a count of 268435455 with 4
    // bytes left behind it; the reader has to refuse it as more than the stream can hold. The
    // third case counts one item and gives it type 10, which cannot be created.
    struct Refused
    {
        const char* szName;
        std::vector<u8> aucAfterBase;
        u32 uVersion;
        const char* szReport;
    } axRefused[] = {
        {"items not valid", {0}, 5, "Vesk_BehaviourParams_BTA_ChooseNode::ReadFromChunkStream - bad chunk data"},
        {"a count the bytes cannot hold", {0xFF, 0xFF, 0xFF, 0x0F, 0, 0, 0, 0}, 1,
         "Vesk_BehaviourParams_BTA_ChooseNode::ReadFromChunkStream - bad chunk data"},
        {"an unknown score item", {1, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         1, "Vesk_BehaviourParams_BTA_ChooseNode::ReadFromChunkStream - could not create score item"},
    };
    for (const Refused& r : axRefused)
    {
        Kelto_TestBytes xBlock;
        xBlock.U32(r.uVersion).Bytes(aucBase).Bytes(r.aucAfterBase);
        Vesk_BehaviourParams_BTA_ChooseNode xRead(109, 109);
        Kelto_TestAssertCapture xReports;
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(xBlock.Size()), static_cast<const void*>(xBlock.Get().data()));
        EXPECT_FALSE(xRead.ReadFromChunkStream(xIn)) << r.szName;
        EXPECT_TRUE(xReports.Has(r.szReport)) << r.szName;
        // A refused read leaves no half-read items behind, and there is still a pick item of type
        // 0 to call.
        EXPECT_TRUE(xRead.m_xChoice.m_xScoreItems.empty()) << r.szName;
        EXPECT_EQ(xRead.m_xChoice.m_pxPickItem->GetType(), 0u) << r.szName;
    }
    {
        Kelto_TestAssertCapture xReports;
        Kelto_TestBytes xBlock;
        xBlock.U32(6).Bytes(aucBase);
        Vesk_BehaviourParams_BTA_ChooseNode xRead(109, 109);
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(xBlock.Size()), static_cast<const void*>(xBlock.Get().data()));
        EXPECT_FALSE(xRead.ReadFromChunkStream(xIn));
        EXPECT_TRUE(xReports.Has("Vesk_BehaviourParams_BTA_ChooseNode::ReadFromChunkStream - unhandled chunk version (6)"));
        // The unknown version is refused after its own 4 bytes, before the base block is read.
        EXPECT_EQ(xIn.GetPosition(), 4u);
    }
}

// Version 2 is the base block and nothing more. Version 0 has two further words, and version 1
// puts a counted list of score items in front of those two; the reader has to step over what the
// older ones carry.
TEST_F(ChooseNodeActionTest, SavedBlocksOfEveryVersion)
{
    Vesk_Behaviour* pxChoose = Build(Params());
    Kelto_Chunk_Memory_Stream xOut(256, true);
    pxChoose->WriteToChunkStream(xOut);
    std::vector<u8> aucBlock = ChooseStreamBytes(xOut);
    ASSERT_GE(aucBlock.size(), 4u);
    EXPECT_EQ(aucBlock[0], 2u);
    const std::vector<u8> aucBase(aucBlock.begin() + 4, aucBlock.end());
    Vesk_ChooseNode_ScoreItem_Range xRange;
    Kelto_Chunk_Memory_Stream xItemOut(256, true);
    xRange.WriteToChunkStream(xItemOut);
    const std::vector<u8> aucRange = ChooseStreamBytes(xItemOut);
    struct Case
    {
        const char* szName;
        u32 uVersion;
        std::vector<u8> aucAfter;
        bool bRead;
        const char* szReport;
    } axCases[] = {
        {"version 2", 2, {}, true, nullptr},
        {"version 0", 0, {1, 0, 0, 0, 2, 0, 0, 0}, true, nullptr},
        {"version 1 with no items", 1, {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}, true, nullptr},
        {"version 1 with an unknown item", 1,
         {1, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0},
         false, "Vesk_ChooseNode_ScoreItem::Create - unhandled score item type (10)"},
        {"version 3", 3, {}, false, "Vesk_Behaviour_BTA_ChooseNode::ReadFromChunkStream - unhandled chunk version (3)"},
    };
    for (const Case& c : axCases)
    {
        Kelto_TestBytes xBlock;
        xBlock.U32(c.uVersion).Bytes(aucBase).Bytes(c.aucAfter);
        Kelto_TestAssertCapture xReports;
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(xBlock.Size()), static_cast<const void*>(xBlock.Get().data()));
        EXPECT_EQ(pxChoose->ReadFromChunkStream(xIn), c.bRead) << c.szName;
        if (c.bRead)
        {
            EXPECT_EQ(xIn.GetPosition(), xBlock.Size()) << c.szName;
        }
        if (c.szReport)
        {
            EXPECT_TRUE(xReports.Has(c.szReport)) << c.szName;
        }
    }
    // A known item in a version-1 block is read and dropped.
    Kelto_TestBytes xOld;
    // After the base come a count of 1, type 4 with a range item's bytes, and the two closing
    // words. A reader that took the wrong length for the item would not end at the block's size.
    xOld.U32(1).Bytes(aucBase).U32(1).U32(4).Bytes(aucRange).U32(1).U32(2);
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(xOld.Size()), static_cast<const void*>(xOld.Get().data()));
    EXPECT_TRUE(pxChoose->ReadFromChunkStream(xIn));
    EXPECT_EQ(xIn.GetPosition(), xOld.Size());
}
} // namespace

namespace
{
// Every framework score item kind and each pick kind: what the writer writes reads back whole and
// writes again the same.
TEST_F(ChooseNodeActionTest, ParamsWithEveryItemKindReadBackAsWritten)
{
    for (u32 uPick = 0; uPick < 4; ++uPick)
    {
        Vesk_BehaviourParams_BTA_ChooseNode xWritten(109, 109);
        for (u32 uType : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 9u})
            xWritten.m_xChoice.m_xScoreItems.push_back(Vesk_ChooseNode_ScoreItem::Create(uType));
        delete xWritten.m_xChoice.m_pxPickItem;
        xWritten.m_xChoice.m_pxPickItem = Vesk_ChooseNode_PickItem::Create(uPick);
        Kelto_Chunk_Memory_Stream xOut(4096, true);
        xWritten.WriteToChunkStream(xOut);
        const std::vector<u8> aucBlock = ChooseStreamBytes(xOut);
        Vesk_BehaviourParams_BTA_ChooseNode xRead(109, 109);
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(aucBlock.size()), static_cast<const void*>(aucBlock.data()));
        ASSERT_TRUE(xRead.ReadFromChunkStream(xIn)) << uPick;
        EXPECT_EQ(xIn.GetPosition(), aucBlock.size()) << uPick;
        Kelto_Chunk_Memory_Stream xAgain(4096, true);
        xRead.WriteToChunkStream(xAgain);
        // The length check above would miss two fields of equal size read into each other's place;
        // writing the object again and comparing the bytes shows that the values came back where
        // they belong.
        EXPECT_EQ(ChooseStreamBytes(xAgain), aucBlock) << uPick;
    }
}
} // namespace
