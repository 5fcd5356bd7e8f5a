/*
 * Builds flow graph block entities from hand-written chunk bytes and checks how they answer
 * network messages, property calls and repeated chunk reads. BlockChunk composes the bytes and
 * MakeBlock turns them into an initialised entity, which a test then addresses by its GUID or
 * calls directly. In a freshly loaded graph node 0 is the start and node 1 the end, so it finishes
 * as soon as it is triggered; tests that need a running graph add a pause node after loading. The
 * level test reaches the block through the static message system instead, which has to be started
 * after the server.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/blackboard/kelto_blackboard_fetcher.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_flowgraph.h"
#include "kelto/independent/core/kelto_flowgraph_nodes.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/entity/triggers/flowgraphblock/kelto_serverentity_flowgraphblock.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/triggers/kelto_triggers_test_support.h"
#include "tools/leveldata/talmor_leveldata_levels.h"

using namespace kelto_triggers_test;

namespace
{
typedef Kelto_ServerEntity_FlowGraphBlock BlockFlowgraphblock;
// Base GUID. Blocks made later in the same test add an offset, because messages find their target
// by GUID alone.
const u32 FLOWGRAPHBLOCK_GUID = 26000;

struct Input
{
    // Written exactly as given and not derived from szName, so a test can repeat a hash or pair 7
    // with "Seven".
    u32 uHash;
    bool bValue;
    const char* szName;
};

// The block's chunk: version, activatable part, graph flag and graph, inputs (version 1).
std::vector<u8> BlockChunk(const std::vector<Input>& axInputs, u32 uVersion = 1, bool bHasGraph = true,
                           bool bActive = true, u32 uCount = 0xFFFFFFFF)
{
    return Bytes([&](Kelto_Chunk_Stream& x) {
        x << uVersion << (s32)4;
        ServerEntityPart(x, bActive, false);
        x << bHasGraph;
        if (bHasGraph)
        {
            Kelto_FlowGraph xGraph;
            xGraph.WriteToChunkStream(x);
        }
        // A version 0 chunk ends here, so inputs passed with version 0 are dropped. Versions above
        // 1 still get them, which gives the reader real bytes to ignore.
        if (uVersion < 1)
            return;
        // 0xFFFFFFFF stands for the true number of inputs. Any other value is written as it is, so
        // the count can disagree with the entries that follow.
        x << (uCount == 0xFFFFFFFF ? (u32)axInputs.size() : uCount);
        for (const Input& i : axInputs)
        {
            x << i.uHash << i.bValue;
            x.WriteStringObject(Kelto_String(i.szName));
        }
    });
}

// Message payload of one u32 in the machine's own byte order; on a little-endian machine 7 becomes
// 07 00 00 00.
std::vector<u8> WordFlowgraphblock(u32 u)
{
    std::vector<u8> auc(4);
    std::memcpy(auc.data(), &u, 4);
    return auc;
}

// Sends a message as if from the server. The message is not freed here after SendMessage, and
// callers check the block right after the call with no frame in between, so they count on
// immediate delivery.
void MessageFlowgraphblock(u16 usID, u32 uTo, const std::vector<u8>& aucData)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, (u32)aucData.size(), 0, aucData.data());
    pxMessage->SetToGuid(uTo);
    pxMessage->SetFromGuid(KELTO_GUID_SERVER);
    Kelto_Network::SendMessage(pxMessage, true, false);
}

// True only if the property exists and holds a bool. If GetProperty fails, GetValue is skipped and
// rbValue keeps its old value.
bool Property(BlockFlowgraphblock& xBlock, u32 uHash, bool& rbValue)
{
    Kelto_Any_Type xValue;
    return xBlock.GetProperty(uHash, xValue, Kelto_Any_Type()) && xValue.GetValue(rbValue);
}

class FlowGraphBlockTest : public TriggerFixture
{
protected:
    BlockFlowgraphblock* MakeBlock(const std::vector<u8>& aucChunk, u32 uGuid = FLOWGRAPHBLOCK_GUID)
    {
        BlockFlowgraphblock* px = static_cast<BlockFlowgraphblock*>(BlockFlowgraphblock::Create(uGuid));
        Read(*px, aucChunk);
        px->PostLoadInitialise();
        return px;
    }
    // Start -> a pause node that waits far longer than any test -> end.
    Kelto_FlowGraph_PauseNode* GiveWaitingGraph(BlockFlowgraphblock& xBlock)
    {
        Kelto_FlowGraph* pxGraph = xBlock.GetFlowGraph();
        // Needs a block that was loaded with a graph, as GetFlowGraph returns null otherwise.
        // CreateNode gives an index, which GetNode turns into the node.
        auto* pxPause = static_cast<Kelto_FlowGraph_PauseNode*>(pxGraph->GetNode(pxGraph->CreateNode(KELTO_FLOWGRAPH_NODE_PAUSE)));
        pxPause->m_fDuration = 1000.0f;
        pxGraph->GetNode(0)->AddOutput(pxPause);
        pxPause->AddOutput(1);
        return pxPause;
    }
};
} // namespace

TEST_F(FlowGraphBlockTest, InputMessagesSwitchTheFirstInputOfAHashAndUnknownHashesChangeNothing)
{
    const u32 DOOR = Kelto_GetHashID("Door");
    // The two "Door" inputs start with different values. Switching on makes both true and cannot
    // show which one was addressed; switching off afterwards leaves false and true, which can.
    BlockFlowgraphblock* px = MakeBlock(BlockChunk({{DOOR, false, "Door"}, {DOOR, true, "Door again"}, {7, false, "Seven"}}));
    ASSERT_EQ(px->GetNumInputs(), 3u);

    MessageFlowgraphblock(KELTO_MSG_SET_INPUT_ON, FLOWGRAPHBLOCK_GUID, WordFlowgraphblock(DOOR));
    EXPECT_TRUE(px->GetInputValue(0));
    EXPECT_TRUE(px->GetInputValue(1));
    MessageFlowgraphblock(KELTO_MSG_SET_INPUT_OFF, FLOWGRAPHBLOCK_GUID, WordFlowgraphblock(DOOR));
    EXPECT_FALSE(px->GetInputValue(0));
    EXPECT_TRUE(px->GetInputValue(1)) << "only the first input of a hash is addressed";
    bool bValue = true;
    ASSERT_TRUE(Property(*px, DOOR, bValue));
    EXPECT_FALSE(bValue);

    // Handed to the block directly so that the return value can be seen: an unknown hash still
    // counts as handled.
    const std::vector<u8> aucUnknown = WordFlowgraphblock(12345);
    Kelto_Message* pxUnknown = Kelto_Network::AllocateMessage(KELTO_MSG_SET_INPUT_ON, 4, 0, aucUnknown.data());
    pxUnknown->SetToGuid(FLOWGRAPHBLOCK_GUID);
    pxUnknown->SetFromGuid(KELTO_GUID_SERVER);
    EXPECT_TRUE(px->HandleMessage(pxUnknown));
    // This message never went through SendMessage, so the test has to free it.
    Kelto_Network::FreeMessage(pxUnknown);
    EXPECT_FALSE(px->GetInputValue(0));
    EXPECT_TRUE(px->GetInputValue(1));
    EXPECT_FALSE(px->GetInputValue(2));

    // Inputs change whether the block is active or not, and a short message changes nothing.
    Kelto_TestAssertCapture xAsserts;
    MessageFlowgraphblock(KELTO_MSG_DEACTIVATE, FLOWGRAPHBLOCK_GUID, {});
    MessageFlowgraphblock(KELTO_MSG_SET_INPUT_ON, FLOWGRAPHBLOCK_GUID, WordFlowgraphblock(7));
    EXPECT_TRUE(px->GetInputValue(2));
    // Only two of the four bytes of a hash, starting like 7 on a little-endian machine. Input 2 is
    // on at this point, so a wrongly accepted message would show.
    MessageFlowgraphblock(KELTO_MSG_SET_INPUT_OFF, FLOWGRAPHBLOCK_GUID, {0x07, 0x00});
    EXPECT_TRUE(px->GetInputValue(2));

    // Properties: set takes only a bool; an input lists as a settable "Input".
    EXPECT_FALSE(px->SetProperty(7, Kelto_Any_Type(0)));
    // Had the int 0 been converted to false, the input would now be off.
    EXPECT_TRUE(px->GetInputValue(2));
    EXPECT_TRUE(px->SetProperty(7, Kelto_Any_Type(false)));
    EXPECT_FALSE(px->GetInputValue(2));
}

TEST_F(FlowGraphBlockTest, TriggerPauseAndUntriggerDriveTheGraph)
{
    BlockFlowgraphblock* px = MakeBlock(BlockChunk({}));
    Kelto_FlowGraph_PauseNode* pxPause = GiveWaitingGraph(*px);
    Kelto_TestAssertCapture xAsserts;

    kelto_network_test::Send(KELTO_MSG_TRIGGER, FLOWGRAPHBLOCK_GUID, KELTO_GUID_SERVER);
    EXPECT_TRUE(px->IsRunning());
    EXPECT_TRUE(pxPause->IsActivated());
    MessageFlowgraphblock(KELTO_MSG_FLOWGRAPH_PAUSE, FLOWGRAPHBLOCK_GUID, {});
    EXPECT_TRUE(px->GetFlowGraph()->IsPaused());
    // A frame passes while paused, and the waiting node must still be the active one afterwards.
    Pass();
    EXPECT_TRUE(pxPause->IsActivated());

    // The second trigger resumes at the waiting node rather than starting again.
    kelto_network_test::Send(KELTO_MSG_TRIGGER, FLOWGRAPHBLOCK_GUID, KELTO_GUID_SERVER);
    EXPECT_FALSE(px->GetFlowGraph()->IsPaused());
    EXPECT_TRUE(pxPause->IsActivated());
    // A restart could also leave the pause node activated, so the missing report is what tells
    // resuming from starting again.
    EXPECT_FALSE(xAsserts.Has("is already executing")) << xAsserts.Text();

    kelto_network_test::Send(KELTO_MSG_UNTRIGGER, FLOWGRAPHBLOCK_GUID, KELTO_GUID_SERVER);
    EXPECT_FALSE(px->IsRunning());
    EXPECT_FALSE(pxPause->IsActivated());
    // Untriggering a running graph moves it to its end node rather than just stopping it where it
    // waits.
    EXPECT_TRUE(px->GetFlowGraph()->GetNode(1)->IsActivated());
}

TEST_F(FlowGraphBlockTest, AFinishedGraphIgnoresUntriggerAndInactiveBlocksIgnoreTriggers)
{
    // The empty graph runs from start to end at once.
    BlockFlowgraphblock* px = MakeBlock(BlockChunk({}));
    kelto_network_test::Send(KELTO_MSG_TRIGGER, FLOWGRAPHBLOCK_GUID, KELTO_GUID_SERVER);
    EXPECT_FALSE(px->IsRunning());
    ASSERT_TRUE(px->GetFlowGraph()->GetNode(1)->IsActivated());
    Kelto_TestAssertCapture xAsserts;
    kelto_network_test::Send(KELTO_MSG_UNTRIGGER, FLOWGRAPHBLOCK_GUID, KELTO_GUID_SERVER);
    EXPECT_TRUE(px->GetFlowGraph()->GetNode(1)->IsActivated());
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();

    BlockFlowgraphblock* pxInactive = MakeBlock(BlockChunk({}, 1, true, false), FLOWGRAPHBLOCK_GUID + 1);
    Kelto_FlowGraph_PauseNode* pxPause = GiveWaitingGraph(*pxInactive);
    kelto_network_test::Send(KELTO_MSG_TRIGGER, FLOWGRAPHBLOCK_GUID + 1, KELTO_GUID_SERVER);
    // The waiting node makes this check meaningful: an empty graph would not be running after a
    // trigger either, since it finishes at once.
    EXPECT_FALSE(pxPause->IsActivated());
    EXPECT_FALSE(pxInactive->IsRunning());
}

TEST_F(FlowGraphBlockTest, ChunksOfEachVersionAndWithoutAGraph)
{
    const u32 DOOR = Kelto_GetHashID("Door");
    {
        BlockFlowgraphblock* px = MakeBlock(BlockChunk({{DOOR, true, "Door"}}, 0));
        EXPECT_NE(px->GetFlowGraph(), nullptr);
        EXPECT_EQ(px->GetNumInputs(), 0u);
    }
    {
        // Written and read back: the same bytes.
        const std::vector<u8> auc = BlockChunk({{DOOR, true, "Door"}, {5, false, "Five"}});
        BlockFlowgraphblock* px = MakeBlock(auc, FLOWGRAPHBLOCK_GUID + 1);
        ASSERT_EQ(px->GetNumInputs(), 2u);
        EXPECT_STREQ(px->GetInputName(0).GetString(), "Door");
        EXPECT_TRUE(px->GetInputValue(0));
        EXPECT_EQ(px->GetInputHash(1), 5u);
        // Compares the whole chunk, so the entity part and the graph must survive the round trip
        // as well as the inputs.
        EXPECT_EQ(Bytes([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); }), auc);
        // Reading again replaces the inputs.
        Read(*px, BlockChunk({{9, false, "Nine"}}));
        // Appending would have given 3 inputs here.
        ASSERT_EQ(px->GetNumInputs(), 1u);
        EXPECT_EQ(px->GetInputHash(0), 9u);
    }
    {
        // No graph: triggers do nothing and there is no blackboard to hand out.
        BlockFlowgraphblock* px = MakeBlock(BlockChunk({}, 1, false), FLOWGRAPHBLOCK_GUID + 2);
        EXPECT_EQ(px->GetFlowGraph(), nullptr);
        kelto_network_test::Send(KELTO_MSG_TRIGGER, FLOWGRAPHBLOCK_GUID + 2, KELTO_GUID_SERVER);
        MessageFlowgraphblock(KELTO_MSG_FLOWGRAPH_PAUSE, FLOWGRAPHBLOCK_GUID + 2, {});
        EXPECT_FALSE(px->IsRunning());
        Kelto_Any_Type xValue;
        EXPECT_FALSE(px->GetProperty(Kelto_Entity::PROPERTY_BLACKBOARD, xValue, Kelto_Any_Type()));
    }
    {
        Kelto_TestAssertCapture xAsserts;
        // The capture has to exist before MakeBlock, because the report is raised while the chunk
        // is read. The graph is kept and only the inputs are ignored.
        BlockFlowgraphblock* px = MakeBlock(BlockChunk({{DOOR, true, "Door"}}, 2), FLOWGRAPHBLOCK_GUID + 3);
        EXPECT_TRUE(xAsserts.Has("Kelto_ServerEntity_FlowGraphBlock::ReadFromChunkStream - unhandled chunk version"));
        EXPECT_NE(px->GetFlowGraph(), nullptr);
        EXPECT_EQ(px->GetNumInputs(), 0u);
    }
    {
        // An input count the chunk cannot hold is refused before anything is allocated.
        Kelto_TestAssertCapture xAsserts;
        // One entry is present but 1,073,741,824 are claimed. Their 4-byte hashes alone come to
        // 2^32 bytes, which a 32-bit product would turn into 0.
        BlockFlowgraphblock* px = MakeBlock(BlockChunk({{DOOR, true, "Door"}}, 1, true, true, 0x40000000), FLOWGRAPHBLOCK_GUID + 4);
        EXPECT_EQ(px->GetNumInputs(), 0u);
        EXPECT_TRUE(xAsserts.Has("inputs do not fit"));
    }
}

TEST_F(FlowGraphBlockTest, TheBlackboardPropertyHandsOutAFetcherOnTheGraph)
{
    BlockFlowgraphblock* px = MakeBlock(BlockChunk({}));
    Kelto_Any_Type xValue;
    ASSERT_TRUE(px->GetProperty(Kelto_Entity::PROPERTY_BLACKBOARD, xValue, Kelto_Any_Type()));
    Kelto_Blackboard_FetcherHandle xHandle;
    ASSERT_TRUE(xValue.GetValue(xHandle));
    ASSERT_NE(xHandle.GetFetcher(), nullptr);
    // The static_cast below checks nothing itself; this type value is what shows that it fits.
    EXPECT_EQ(xHandle.GetFetcher()->GetType(), Kelto_Blackboard_Fetcher_FlowGraph::uTYPE);
    EXPECT_EQ(static_cast<const Kelto_Blackboard_Fetcher_FlowGraph*>(xHandle.GetFetcher())->GetTarget(),
              px->GetFlowGraph());
    EXPECT_TRUE(px->IsClassification(KeltoEntityClass_FlowGraphBlock));
    EXPECT_EQ(px->GetFlowGraph()->GetOwnerGUID(), FLOWGRAPHBLOCK_GUID);
}

// The level the script tests play: its fifth message block switches the block's input "Door" on.
class FlowGraphBlockLevelTest : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // A fatal failure here makes gtest skip the test body.
        ASSERT_TRUE(StartServer(false, 1));
        Kelto_StaticMessage_System::Initialise();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the static messages go down while the network is still up.
        Kelto_StaticMessage_System::Shutdown();
        NetworkFixture::TearDown();
    }
};

TEST_F(FlowGraphBlockLevelTest, TheLevelsDoorBlockSetsTheInput)
{
    Kelto_Chunk_Memory_Stream xWrite(256, true);
    Talmor_LevelData_Level xLogic;
    xLogic.axParts = {Talmor_LevelData_Part::LevelLogic};
    Talmor_LevelData_WriteStaticMessagesChunk(xWrite, xLogic);
    const std::vector<u8> auc(xWrite.GetBuffer(), xWrite.GetBuffer() + xWrite.GetPosition());
    Kelto_Chunk_Memory_Stream xRead((u32)auc.size(), (const void*)auc.data());
    alignas(4) u32 auHeader[5] = {};
    // The chunk ID is read before the rest of the header, both into the same five words; 20 is
    // their size in bytes.
    ASSERT_TRUE(xRead.GetNewChunkID(auHeader));
    ASSERT_TRUE(xRead.GetNewChunkHeader(auHeader, 20));
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(Kelto_Chunk_StaticMessages::Process(auHeader, xRead));
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();

    const u32 DOOR = Kelto_GetHashID("Door");
    // The block must carry the GUID used by the level data, or the message sent below would not
    // find it.
    BlockFlowgraphblock* px = static_cast<BlockFlowgraphblock*>(BlockFlowgraphblock::Create(TALMOR_LEVELDATA_FLOWGRAPH_BLOCK_GUID));
    Read(*px, BlockChunk({{DOOR, false, "Door"}}));
    px->PostLoadInitialise();
    Kelto_StaticMessageBlockRef(4).Send(TALMOR_LEVELDATA_DOOR_TRIGGER_GUID, 0.0f);
    // The input is checked only after this update has given the sent block its chance to go out.
    // Index 4 above is the fifth block, counting from 0.
    Kelto_StaticMessage_System::Update();
    EXPECT_TRUE(px->GetInputValue(0)) << xAsserts.Text();
}
