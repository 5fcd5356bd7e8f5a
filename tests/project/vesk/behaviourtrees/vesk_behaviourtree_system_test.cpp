/*
 * Checks the registry of behaviour trees and the ways trees get into it. Records are built as
 * bytes, given a chunk header in RunChunk or put into a level file, and read by
 * Vesk_Chunk_BehaviourTrees, which registers each tree under its key; the tests then ask the
 * registry what arrived. Other tests work on a Vesk_BehaviourTree directly, for its record
 * versions and node numbering, or on the registry's keys and the conversion of old object types.
 * The registry and the two project hooks are shared by the whole program, so TreeSystemTest starts
 * and ends them around each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelto/independent/blackboard/kelto_blackboard_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"
#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"
#include "project/vesk/chunksystem/vesk_chunk_behaviourtrees.h"
#include "tests/kelto/independent/chunksystem/chunk_file_builder.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/kelto_test_bytes.h"

namespace
{
// Builds chunk data by chained calls, with words stored lowest byte first. Add appends ready-made
// records as they are, without a length or padding.
struct BytesBehaviourtreeSystem
{
    std::vector<u8> auc;
    BytesBehaviourtreeSystem& U32(u32 u)
    {
        for (int i = 0; i < 4; ++i)
            auc.push_back(static_cast<u8>(u >> (8 * i)));
        return *this;
    }
    BytesBehaviourtreeSystem& Add(const std::vector<u8>& aucMore)
    {
        auc.insert(auc.end(), aucMore.begin(), aucMore.end());
        return *this;
    }
};

// A tree record as the writer makes it (version 3): a plain node with the given children types.
std::vector<u8> TreeRecord(u32 uKey, u32 uRootBehaviour, const std::vector<u32>& auChildParamsTypes = {})
{
    Vesk_BehaviourTree xTree;
    xTree.SetKey(uKey);
    Vesk_BehaviourParams* pxRoot = new Vesk_BehaviourParams(1, uRootBehaviour);
    // The nodes are made with new and not through Create, so a record can hold a parameter type
    // that no factory knows, such as 555; it is then the reader that meets the unknown type.
    for (u32 uType : auChildParamsTypes)
        pxRoot->AddChild(new Vesk_BehaviourParams(uType, 7000));
    // The tree owns the nodes from here on and frees them when it goes out of scope.
    xTree.SetRootNode(pxRoot);
    Kelto_Chunk_Memory_Stream xOut(0, true);
    xTree.WriteToChunkStream(xOut);
    // The bytes are copied out because the stream and its buffer end with this function.
    return std::vector<u8>(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
}

// An empty version-7 blackboard template.
std::vector<u8> BlackboardRecord(u32 uHash)
{
    return Kelto_TestBytes().U32(7).U32(uHash).String("Prefix").String("Board").String("dummy").S32(0).Get();
}

// A version 1 record whose root record is absent (parameter type 0).
std::vector<u8> EmptyTreeRecordV1(u32 uKey)
{
    // The words are version, key and node counter, then the one dropped field of version 1
    // (0xDEAD), then the root's record, whose second word is the parameter type.
    return BytesBehaviourtreeSystem().U32(1).U32(uKey).U32(0).U32(0xDEAD).U32(0).U32(0).U32(0).auc;
}

// uBytesRead lets a test see how far the reader got before it gave up.
struct ChunkRun
{
    bool bResult;
    u32 uBytesRead;
};

ChunkRun RunChunk(u32 uVersion, u32 uFlags, const std::vector<u8>& aucData)
{
    Vesk_Chunk_BehaviourTrees xChunk;
    // The header is set by hand because the stream holds the body alone. Its size counts the four
    // header words too, so 100 bytes of data give 116. A uFlags of 1 selects the import form,
    // where a version word stands in front of the tree count.
    xChunk.m_xHeader = {KELTO_CHUNK_ID('V', 'K', 'B', 'T'), (s32)(16 + aucData.size()), uVersion, uFlags};
    Kelto_Chunk_Memory_Stream xIn((u32)aucData.size(), static_cast<const void*>(aucData.data()));
    const bool bResult = xChunk.Process(xIn);
    return {bResult, xIn.GetPosition()};
}

// Stands in for the game's hook. False means that the game does not know the type, and ruClass is
// then left untouched for the framework to fill.
bool ConvertLikeTheGame(u32 uOldType, u16& ruClass)
{
    if (uOldType == 1000)
        ruClass = 0x8001;
    else if (uOldType == 1001)
        ruClass = 0x800F;
    else
        return false;
    return true;
}

class TreeSystemTest : public ::testing::Test
{
protected:
    // The framework's own answers: the game's hooks, installed by the program, are put back after.
    void SetUp() override
    {
        // Both hooks have to be fetched before SetProjectHooks clears them, or TearDown would have
        // nothing to put back.
        m_pfnCreate = Vesk_BehaviourTree_System::GetCreateHook();
        m_pfnConvert = Vesk_BehaviourTree_System::GetConvertHook();
        Vesk_BehaviourTree_System::SetProjectHooks(nullptr, nullptr);
        Vesk_BehaviourTree_System::Initialise();
    }
    void TearDown() override
    {
        // Shutdown ends the registry that Initialise started, so each test can count trees from
        // zero and leave its own registered.
        Vesk_BehaviourTree_System::Shutdown();
        Vesk_BehaviourTree_System::SetProjectHooks(m_pfnCreate, m_pfnConvert);
    }
    Vesk_BehaviourTree_System::CreateHook m_pfnCreate = nullptr;
    Vesk_BehaviourTree_System::ConvertOldObjectTypeHook m_pfnConvert = nullptr;
};

TEST_F(TreeSystemTest, ChunkVersionAndImportVersionAreCheckedBeforeAnyTreeIsRead)
{
    const std::vector<u8> aucTrees = BytesBehaviourtreeSystem().U32(1).Add(TreeRecord(10, 7001)).auc;
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(RunChunk(1, 0, aucTrees).bResult);
        EXPECT_TRUE(xReports.Has("Vesk_Chunk_BehaviourTrees::Process - unhandled chunk version (1)"));
    }
    {
        Kelto_TestAssertCapture xReports;
        // The leading 1 is the import version, and 0 is the one accepted. Flags of 1 with chunk
        // version 0 take this path.
        const ChunkRun xRun = RunChunk(0, 1, BytesBehaviourtreeSystem().U32(1).Add(aucTrees).auc);
        EXPECT_FALSE(xRun.bResult);
        EXPECT_EQ(xRun.uBytesRead, 4u) << "only the import version is read";
        EXPECT_TRUE(xReports.Has("Vesk_BehaviourTree_System::ImportFromChunkStream - unhandled chunk version (1)"));
    }
    // Neither refused run may have registered tree 10; otherwise the import that follows would
    // meet a duplicate key.
    EXPECT_EQ(Vesk_BehaviourTree_System::GetNumTrees(), 0u);
    // The importer reads the same records behind its version.
    EXPECT_TRUE(RunChunk(0, 1, BytesBehaviourtreeSystem().U32(0).Add(aucTrees).auc).bResult);
    ASSERT_NE(Vesk_BehaviourTree_System::FindTree(10), nullptr);
    EXPECT_EQ(Vesk_BehaviourTree_System::FindTree(10)->GetRootNode()->GetBehaviourType(), 7001u);
}

TEST_F(TreeSystemTest, LevelFilesHandTheirTreeAndBlackboardChunksToTheReadersAndSkipTheAnimTemplates)
{
    Kelto_FileAccess::Initialise();
    Kelto_Blackboard_System xBlackboards;
    // The blackboard chunks need a system to go to, so a local one is installed for the load and
    // taken out again before it goes out of scope.
    Kelto_Blackboard_System::SetInstance(&xBlackboards);
    ScratchFolder xFolder;
    const std::string sLevel =
        xFolder.Write("level.klt", ChunkFileBuilder()
                                       .Chunk("VKBT", {}, BytesBehaviourtreeSystem().U32(1).Add(TreeRecord(60, 7001)).auc)
                                       .Chunk("VKBT", {}, BytesBehaviourtreeSystem().U32(1).Add(TreeRecord(61, 7001)).auc, 1)
                                       .Chunk("VKBB", {}, BytesBehaviourtreeSystem().U32(1).Add(BlackboardRecord(0x6001)).auc)
                                       .Chunk("VKBB", {}, BytesBehaviourtreeSystem().U32(0).U32(1).Add(BlackboardRecord(0x6002)).auc, 0, 1)
                                       .Chunk("VKBB", {}, BytesBehaviourtreeSystem().U32(1).Add(BlackboardRecord(0x6003)).auc, 1)
                                       .Chunk("VKAT", {}, BytesBehaviourtreeSystem().U32(0).auc, 3)
                                       .Chunk("VKBT", {}, BytesBehaviourtreeSystem().U32(1).Add(TreeRecord(62, 7001)).auc)
                                       .End()
                                       .Bytes());
    // Starts before the load, so that the count of reports at the end covers the whole file.
    Kelto_TestAssertCapture xReports;
    // The load succeeds although two chunks are refused: a bad chunk costs its own content and not
    // the file.
    EXPECT_TRUE(Kelto_Chunk_LoadFile(sLevel.c_str()));
    Kelto_Blackboard_System::SetInstance(nullptr);
    EXPECT_NE(Vesk_BehaviourTree_System::FindTree(60), nullptr);
    EXPECT_EQ(Vesk_BehaviourTree_System::FindTree(61), nullptr);
    EXPECT_NE(Vesk_BehaviourTree_System::FindTree(62), nullptr) << "each chunk is read within its own bytes";
    // The instance is already null here, so the template lookup does not depend on it.
    EXPECT_NE(Kelto_Blackboard_System::GetBBTemplate(0x6001), nullptr) << "the template list";
    EXPECT_NE(Kelto_Blackboard_System::GetBBTemplate(0x6002), nullptr) << "the import form";
    EXPECT_EQ(Kelto_Blackboard_System::GetBBTemplate(0x6003), nullptr) << "an unknown chunk version";
    EXPECT_TRUE(xReports.Has("Vesk_Chunk_BehaviourTrees::Process - unhandled chunk version (1)"));
    EXPECT_TRUE(xReports.Has("Process - unhandled chunk version (1)"));
    // One report is for tree chunk 61 and one for template 0x6003, both with chunk version 1. The
    // VKAT chunk has version 3 and adds none, which shows that it is passed over unread.
    EXPECT_EQ(xReports.Count(), 2u) << xReports.Text();
    xBlackboards.ResetThis();
}

TEST_F(TreeSystemTest, ADuplicateKeyStopsTheChunkAndKeepsTheFirstTree)
{
    const std::vector<u8> aucData =
        BytesBehaviourtreeSystem().U32(3).Add(TreeRecord(20, 7001)).Add(TreeRecord(20, 7002)).Add(TreeRecord(21, 7003)).auc;
    // The chunk fails as a whole, but what was registered before the duplicate is not taken back:
    // key 20 stays with its first root, 7001.
    EXPECT_FALSE(RunChunk(0, 0, aucData).bResult);
    ASSERT_NE(Vesk_BehaviourTree_System::FindTree(20), nullptr);
    EXPECT_EQ(Vesk_BehaviourTree_System::FindTree(20)->GetRootNode()->GetBehaviourType(), 7001u);
    EXPECT_EQ(Vesk_BehaviourTree_System::FindTree(21), nullptr) << "reading stops at the duplicate";
    EXPECT_EQ(Vesk_BehaviourTree_System::GetNumTrees(), 1u);
}

TEST_F(TreeSystemTest, AnAbsentRootRegistersAnEmptyTreeAndAnUnknownTypeFailsTheTree)
{
    EXPECT_TRUE(RunChunk(0, 0, BytesBehaviourtreeSystem().U32(1).Add(EmptyTreeRecordV1(30)).auc).bResult);
    Vesk_BehaviourTree* pxEmpty = Vesk_BehaviourTree_System::FindTree(30);
    // The tree exists and can be found by key; it just has no nodes, so FindNode has to cope with
    // a null root.
    ASSERT_NE(pxEmpty, nullptr);
    EXPECT_EQ(pxEmpty->GetRootNode(), nullptr);
    EXPECT_EQ(pxEmpty->FindNode(1), nullptr);

    // The second child has a parameter type no factory makes: the partial tree goes (the leak
    // checker sees it), and so does the chunk.
    Kelto_TestAssertCapture xReports;
    // The root and the first child, of type 1, can be made; the failure comes at 555, when part of
    // the tree already exists.
    EXPECT_FALSE(RunChunk(0, 0, BytesBehaviourtreeSystem().U32(1).Add(TreeRecord(31, 7001, {1, 555})).auc).bResult);
    EXPECT_TRUE(xReports.Has("could not create behaviour parameters"));
    EXPECT_EQ(Vesk_BehaviourTree_System::FindTree(31), nullptr);
    // The one tree left is the empty one with key 30.
    EXPECT_EQ(Vesk_BehaviourTree_System::GetNumTrees(), 1u);
}

TEST_F(TreeSystemTest, TreeCountsAreCheckedAgainstTheData)
{
    struct Case
    {
        s32 iCount;
        bool bResult;
        bool bReported;
    };
    // A count of 0 or less means no trees and is no error, even though a record follows. A count
    // above what the bytes can hold is reported before any tree is registered, so the one real
    // record, key 40, is not taken either.
    const Case axCases[] = {{-5, true, false}, {0, true, false}, {100, false, true}, {0x7FFFFFFF, false, true}};
    for (const Case& x : axCases)
    {
        Kelto_TestAssertCapture xReports;
        const ChunkRun xRun = RunChunk(0, 0, BytesBehaviourtreeSystem().U32((u32)x.iCount).Add(TreeRecord(40, 7001)).auc);
        EXPECT_EQ(xRun.bResult, x.bResult) << x.iCount;
        EXPECT_EQ(xReports.Has("tree count"), x.bReported) << x.iCount;
        EXPECT_EQ(Vesk_BehaviourTree_System::GetNumTrees(), 0u) << x.iCount;
    }
}

TEST_F(TreeSystemTest, RecordVersionsReadTheirFieldsAndTheWriterRoundTrips)
{
    const std::vector<u8> aucV3 = TreeRecord(50, 7001, {1, 1});
    Vesk_BehaviourTree xRead;
    Kelto_Chunk_Memory_Stream xIn((u32)aucV3.size(), static_cast<const void*>(aucV3.data()));
    ASSERT_TRUE(xRead.ReadFromChunkStream(xIn));
    EXPECT_EQ(xIn.GetPosition(), aucV3.size());
    EXPECT_EQ(xRead.GetKey(), 50u);
    ASSERT_NE(xRead.GetRootNode(), nullptr);
    // With true the count covers direct children, here the two nodes of type 1.
    EXPECT_EQ(xRead.GetRootNode()->CountChildren(true), 2u);

    // Version 0 has no dropped fields, version 2 three: only the key and counter stay.
    const std::vector<u8> aucRoot(aucV3.begin() + 24, aucV3.end());
    // The head of a version 3 record is six words, so aucRoot, cut off after 24 bytes, is the bare
    // root record. Each old head is put in front of it: 12 bytes for version 0, 16 for version 1
    // and 24 for version 2.
    for (u32 uVersion : {0u, 1u, 2u})
    {
        BytesBehaviourtreeSystem xRecord;
        xRecord.U32(uVersion).U32(51).U32(9);
        if (uVersion >= 1)
            xRecord.U32(0xFFFFFFFF);
        if (uVersion >= 2)
            xRecord.U32(1).U32(2);
        xRecord.Add(aucRoot);
        Vesk_BehaviourTree xTree;
        Kelto_Chunk_Memory_Stream xOld((u32)xRecord.auc.size(), static_cast<const void*>(xRecord.auc.data()));
        ASSERT_TRUE(xTree.ReadFromChunkStream(xOld)) << uVersion;
        // A head read one field short or long would start the root at the wrong word and end
        // elsewhere.
        EXPECT_EQ(xOld.GetPosition(), xRecord.auc.size()) << uVersion;
        EXPECT_EQ(xTree.GetNodeCounter(), 9u);
        EXPECT_EQ(xTree.GetRootNode()->CountChildren(false), 2u);
    }

    Kelto_TestAssertCapture xReports;
    const std::vector<u8> aucV4 = BytesBehaviourtreeSystem().U32(4).U32(52).auc;
    Kelto_Chunk_Memory_Stream xBad((u32)aucV4.size(), static_cast<const void*>(aucV4.data()));
    Vesk_BehaviourTree xBadTree;
    EXPECT_FALSE(xBadTree.ReadFromChunkStream(xBad));
    EXPECT_TRUE(xReports.Has("Vesk_BehaviourTree::ReadFromChunkStream - bad chunk version (4)"));
}

TEST_F(TreeSystemTest, AdoptedNodesAreNumberedAfterTheCounter)
{
    Vesk_BehaviourTree xTree;
    Vesk_BehaviourParams* pxRoot = new Vesk_BehaviourParams(1, 7001);
    Vesk_BehaviourParams* pxChild = new Vesk_BehaviourParams(1, 7002);
    pxRoot->AddChild(pxChild);
    pxChild->AddChild(new Vesk_BehaviourParams(1, 7003));
    pxRoot->AddChild(new Vesk_BehaviourParams(1, 7004));
    // The counter of a new tree leads to 1 for the root, and numbering goes depth first: 7002 gets
    // 2, its child 7003 gets 3, and 7004 gets 4.
    xTree.AdoptNodes(pxRoot);
    EXPECT_EQ(pxRoot->GetNodeID(), 1u);
    EXPECT_EQ(xTree.FindNode(3)->GetBehaviourType(), 7003u);
    EXPECT_EQ(xTree.FindNode(4)->GetBehaviourType(), 7004u);

    Kelto_TestAssertCapture xReports;
    // This node lives on the stack, so the test also relies on a refused AdoptNodes not taking
    // ownership.
    Vesk_BehaviourParams xOther(1, 7009);
    xTree.AdoptNodes(&xOther);
    EXPECT_TRUE(xReports.Has("Vesk_BehaviourTree::AdoptNodes - we already have nodes"));
    EXPECT_EQ(xTree.GetRootNode(), pxRoot);
}

TEST_F(TreeSystemTest, RegistryKeysAreUniqueAndRemovable)
{
    const u32 uHash = Kelto_GetHashID("Guard Route");
    // Takes the name's own hash and the next key, so that the search for a free key has to step
    // over both.
    for (u32 uKey : {uHash, uHash + 1})
    {
        Vesk_BehaviourTree* pxTree = new Vesk_BehaviourTree();
        pxTree->SetKey(uKey);
        ASSERT_TRUE(Vesk_BehaviourTree_System::AddTree(pxTree));
    }
    // The search starts at the hash of the name and goes up by one until a key is free.
    EXPECT_EQ(Vesk_BehaviourTree_System::GenerateUniqueKey("Guard Route"), uHash + 2);
    // Keys of one bin (key & 255) stay apart.
    Vesk_BehaviourTree* pxSameBin = new Vesk_BehaviourTree();
    // Adding 256 leaves the low eight bits as they were, so both trees land in the same bin and
    // are told apart by the full key.
    pxSameBin->SetKey(uHash + 256);
    ASSERT_TRUE(Vesk_BehaviourTree_System::AddTree(pxSameBin));
    EXPECT_EQ(Vesk_BehaviourTree_System::FindTree(uHash + 256), pxSameBin);
    Vesk_BehaviourTree xTaken;
    xTaken.SetKey(uHash);
    // A refused tree stays with the caller, which is why xTaken can be a local.
    EXPECT_FALSE(Vesk_BehaviourTree_System::AddTree(&xTaken));
    Vesk_BehaviourTree_System::RemoveTree(uHash);
    EXPECT_EQ(Vesk_BehaviourTree_System::FindTree(uHash), nullptr);
    // Once removed, the plain hash is free again and is found first, although uHash + 1 is still
    // in use.
    EXPECT_EQ(Vesk_BehaviourTree_System::GenerateUniqueKey("Guard Route"), uHash);
    EXPECT_EQ(Vesk_BehaviourTree_System::GetNumTrees(), 2u);
}

TEST_F(TreeSystemTest, OldObjectTypesMapToEntityClassesWithTheGameAskedFirst)
{
    struct Case
    {
        u32 uOld;
        u16 uFramework;
        u16 uWithGame;
    };
    // Each row is the old type, the class without a hook and the class with one. The framework
    // answers 2 for 1000 and 1001, which the game maps to classes of its own; for the other four
    // rows the game declines, so both columns agree.
    const Case axCases[] = {{1, 78, 78}, {2, 53, 53}, {5, 89, 89}, {7, 2, 2}, {1000, 2, 0x8001}, {1001, 2, 0x800F}};
    for (const Case& x : axCases)
    {
        // No row expects 0, so a conversion that left uClass unset would fail the comparison.
        u16 uClass = 0;
        Vesk_BehaviourTree_System::ConvertOldObjectType(x.uOld, uClass);
        EXPECT_EQ(uClass, x.uFramework) << x.uOld;
    }
    // The create hook stays null, so the second pass differs from the first by the conversion hook
    // alone.
    Vesk_BehaviourTree_System::SetProjectHooks(nullptr, &ConvertLikeTheGame);
    for (const Case& x : axCases)
    {
        u16 uClass = 0;
        Vesk_BehaviourTree_System::ConvertOldObjectType(x.uOld, uClass);
        EXPECT_EQ(uClass, x.uWithGame) << x.uOld;
    }
}
} // namespace
