/*
 * Checks how behaviour nodes are made, read and written. Creation is tried with and without a game
 * factory, then single base blocks of several versions, then a whole tree that goes through a
 * memory stream and back, and last tree records with a bad count, version or depth. Most input is
 * put together word by word in Words, so the tests pin the byte layout itself and do not lean on
 * the writer. The state the tests share is the installed factory, which ParamsTest clears and puts
 * back. Expected error reports are gathered by a Kelto_TestAssertCapture while it is in scope.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
// Gives the tests a type that dynamic_cast can tell from the framework's plain node. It matches
// its own parameter type first and leaves every other type to the base class.
class GameParams : public Vesk_BehaviourParams
{
public:
    GameParams(u32 uParamsType, u32 uBehaviourType) : Vesk_BehaviourParams(uParamsType, uBehaviourType) {}
    bool IsBaseOrDerivativeOf(u32 uType) const override
    {
        return uType == GetParamsType() || Vesk_BehaviourParams::IsBaseOrDerivativeOf(uType);
    }
};

Vesk_BehaviourParams* GameFactory(u32 uParamsType, u32 uBehaviourType)
{
    // Null means the game declines this type; Create then goes on to the framework, as the later
    // call with type 1 shows. A node made here is deleted by whoever called Create.
    return uParamsType == 1002 ? new GameParams(uParamsType, uBehaviourType) : nullptr;
}

// Builds stream input by chained calls: the order of the calls is the order of the bytes, and
// nothing is aligned except inside Text.
struct Words
{
    std::vector<u8> aucBytes;
    Words& U32(u32 u)
    {
        // The lowest byte goes first, so 0xABCD1234 is stored as 34 12 CD AB.
        for (int i = 0; i < 4; ++i)
            aucBytes.push_back(static_cast<u8>(u >> (8 * i)));
        return *this;
    }
    Words& Byte(u8 uc)
    {
        aucBytes.push_back(uc);
        return *this;
    }
    // A chunk string: the text, its zero, zeros up to a multiple of four.
    Words& Text(const char* sz)
    {
        size_t n = 0;
        for (; sz[n]; ++n)
            aucBytes.push_back(static_cast<u8>(sz[n]));
        // The body runs at least once, so a text whose length is already a multiple of four still
        // gets its zero: "a" takes 4 bytes, "name" takes 8 and "" takes 4. The count starts at the
        // text, not at the block, so a text after a single Byte stays unaligned.
        do
            aucBytes.push_back(0);
        while (++n % 4);
        return *this;
    }
};

class ParamsTest : public ::testing::Test
{
protected:
    // The game's hook is installed once for the whole program: each test starts without it and
    // leaves it as it found it.
    void SetUp() override
    {
        m_pfnGameFactory = Vesk_BehaviourParams::GetProjectFactory();
        Vesk_BehaviourParams::SetProjectFactory(nullptr);
    }
    // gtest runs this even when an ASSERT leaves the test body early, so a factory set by one test
    // does not reach the next.
    void TearDown() override { Vesk_BehaviourParams::SetProjectFactory(m_pfnGameFactory); }
    Vesk_BehaviourParams::Factory m_pfnGameFactory = nullptr;
};

TEST_F(ParamsTest, CreateAsksTheGameFirstAndRefusesUnknownTypes)
{
    Vesk_BehaviourParams* pxPlain = Vesk_BehaviourParams::Create(1, 5);
    ASSERT_NE(pxPlain, nullptr);
    EXPECT_EQ(pxPlain->GetParamsType(), 1u);
    EXPECT_EQ(pxPlain->GetBehaviourType(), 5u);
    EXPECT_STREQ(pxPlain->GetName(), "BT Node");
    EXPECT_TRUE(pxPlain->IsBaseOrDerivativeOf(1));
    EXPECT_FALSE(pxPlain->IsBaseOrDerivativeOf(99));
    delete pxPlain;

    {
        Kelto_TestAssertCapture xReports;
        // With no game factory installed nobody knows type 902, so the result is null and a report
        // is made, which the capture in this scope picks up.
        EXPECT_EQ(Vesk_BehaviourParams::Create(902, 902), nullptr);
        EXPECT_TRUE(xReports.Has("Vesk_BehaviourParams::Create - could not create behaviour parameters"));
    }

    Vesk_BehaviourParams::SetProjectFactory(&GameFactory);
    Vesk_BehaviourParams* pxGame = Vesk_BehaviourParams::Create(1002, 1002);
    ASSERT_NE(pxGame, nullptr);
    EXPECT_NE(dynamic_cast<GameParams*>(pxGame), nullptr);
    delete pxGame;
    // The game declines the plain node; the framework makes it.
    Vesk_BehaviourParams* pxStill = Vesk_BehaviourParams::Create(1, 7);
    ASSERT_NE(pxStill, nullptr);
    EXPECT_EQ(dynamic_cast<GameParams*>(pxStill), nullptr);
    delete pxStill;
}

TEST_F(ParamsTest, BaseBlockVersions)
{
    // One base block and what must come out of it. For a refused version, uNodeID and the two
    // flags are the values of a node that has just been constructed.
    struct Case
    {
        const char* szName;
        Words xBlock;
        bool bOk;
        u32 uNodeID;
        bool bEnabled;
        bool bNotify;
        const char* szReport;
    };
    // From v5 on a byte right after the node ID holds the enabled flag: in v7 it is 1 while the
    // last byte is 0, and the node must be enabled. v8 puts the notify flag behind it. The refused
    // blocks carry the IDs 21 and 91, yet the expected ID is 0, so nothing of them may reach the
    // node.
    Case axCases[] = {
        {"v3", Words().U32(3).U32(31).Text("a").Byte(1), true, 31, true, false, nullptr},
        {"v4", Words().U32(4).U32(41).Text("name").Text("").Byte(1), true, 41, true, false, nullptr},
        {"v5", Words().U32(5).U32(51).Byte(0).Text("").Text("x").Byte(0), true, 51, false, false, nullptr},
        {"v6", Words().U32(6).U32(61).Byte(0).Text("").Text("").Byte(0).U32(1).U32(2).U32(3), true, 61, false, false,
         nullptr},
        {"v7", Words().U32(7).U32(71).Byte(1).Text("").Text("").Byte(0).U32(9), true, 71, true, false, nullptr},
        {"v8", Words().U32(8).U32(81).Byte(1).Byte(1).Text("").Text("").Byte(0).U32(9), true, 81, true, true, nullptr},
        {"v2", Words().U32(2).U32(21), false, 0, true, false, "version 2 is only supported in tools"},
        {"v9", Words().U32(9).U32(91), false, 0, true, false, "unhandled chunk version (9)"},
    };
    for (Case& xCase : axCases)
    {
        // A marker word after the block tells whether the reader stayed in step.
        xCase.xBlock.U32(0xABCD1234);
        Kelto_TestAssertCapture xReports;
        Vesk_BehaviourParams xNode(1, 5);
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(xCase.xBlock.aucBytes.size()),
                                      static_cast<const void*>(xCase.xBlock.aucBytes.data()));
        EXPECT_EQ(xNode.ReadFromChunkStream(xIn), xCase.bOk) << xCase.szName;
        EXPECT_EQ(xNode.GetNodeID(), xCase.uNodeID) << xCase.szName;
        EXPECT_EQ(xNode.IsEnabled(), xCase.bEnabled) << xCase.szName;
        EXPECT_EQ(xNode.GetNotifyBrainOnFinish(), xCase.bNotify) << xCase.szName;
        // After a refused version the stream position means nothing, so the marker is compared for
        // accepted blocks alone.
        if (xCase.bOk)
        {
            u32 uMarker = 0;
            xIn >> uMarker;
            EXPECT_EQ(uMarker, 0xABCD1234u) << xCase.szName;
        }
        if (xCase.szReport)
        {
            EXPECT_TRUE(xReports.Has(xCase.szReport)) << xCase.szName;
        }
        else
        {
            EXPECT_EQ(xReports.Count(), 0u) << xCase.szName;
        }
    }
}

TEST_F(ParamsTest, TreeRecordsRoundTripAndAbsentNodes)
{
    Vesk_BehaviourParams* pxRoot = Vesk_BehaviourParams::Create(1, 701);
    Vesk_BehaviourParams* pxChild = Vesk_BehaviourParams::Create(1, 103);
    Vesk_BehaviourParams* pxGrandchild = Vesk_BehaviourParams::Create(1, 104);
    pxRoot->AddChild(pxChild);
    pxChild->AddChild(pxGrandchild);
    pxRoot->AddChild(Vesk_BehaviourParams::Create(1, 105));
    u32 uNext = 10;
    // Numbering is depth first: the root gets 10, its first child 11 and the grandchild 12. Going
    // level by level would have given 12 to the node of type 105.
    pxRoot->RenumberNodes(uNext);
    pxChild->SetEnabled(false);
    pxGrandchild->SetNotifyBrainOnFinish(true);
    EXPECT_EQ(pxRoot->FindNode(10), pxRoot);
    EXPECT_EQ(pxRoot->FindNode(12), pxGrandchild);
    // RemoveChild looks at direct children, so a grandchild is refused and the tree stays whole
    // for the writing below.
    EXPECT_FALSE(pxRoot->RemoveChild(pxGrandchild));

    Kelto_Chunk_Memory_Stream xOut(64, true);
    Vesk_BehaviourParams::WriteTreeToChunkStream(pxRoot, xOut);
    // The length is the position reached by the writer, so the reader sees exactly the bytes
    // written and not the spare room in the buffer.
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
    bool bOk = true;
    Vesk_BehaviourParams* pxCopy = Vesk_BehaviourParams::ReadTreeFromChunkStream(xIn, bOk);
    ASSERT_TRUE(bOk);
    ASSERT_NE(pxCopy, nullptr);
    EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
    // With false the count takes in all levels: two children and one grandchild.
    EXPECT_EQ(pxCopy->CountChildren(false), 3u);
    EXPECT_EQ(pxCopy->GetBehaviourType(), 701u);
    EXPECT_FALSE(pxCopy->GetFirstChild()->IsEnabled());
    Vesk_BehaviourParams* pxCopiedGrandchild = pxCopy->FindNode(12);
    ASSERT_NE(pxCopiedGrandchild, nullptr);
    EXPECT_EQ(pxCopiedGrandchild->GetBehaviourType(), 104u);
    EXPECT_TRUE(pxCopiedGrandchild->GetNotifyBrainOnFinish());
    // Every node here has parameter type 1, so this shows that the search starts above the node
    // itself and stops at the nearest match, before the root.
    EXPECT_EQ(pxCopiedGrandchild->FindParentWithType(1), pxCopy->GetFirstChild());
    delete pxCopy;
    // The nodes below are not deleted one by one, since a parent owns the children given to
    // AddChild.
    delete pxRoot;

    // An absent node at the root is no failure; as a child it is.
    Kelto_Chunk_Memory_Stream xAbsentOut(16, true);
    Vesk_BehaviourParams::WriteTreeToChunkStream(nullptr, xAbsentOut);
    Kelto_Chunk_Memory_Stream xAbsent(xAbsentOut.GetPosition(), static_cast<const void*>(xAbsentOut.GetBuffer()));
    bOk = true;
    // The pointer alone does not tell success: here it is null with bOk true, while the next
    // record gives a node with bOk false.
    EXPECT_EQ(Vesk_BehaviourParams::ReadTreeFromChunkStream(xAbsent, bOk), nullptr);
    EXPECT_TRUE(bOk);

    Words xParent;
    // The first four words are the parent's head, with parameter type 1, behaviour type 5 and a
    // child count of 1. The child's head follows at once with parameter type 0, which marks an
    // absent node. The parent survives without children.
    xParent.U32(0).U32(1).U32(5).U32(1).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    Kelto_Chunk_Memory_Stream xWithAbsent(static_cast<u32>(xParent.aucBytes.size()),
                                          static_cast<const void*>(xParent.aucBytes.data()));
    bOk = true;
    Vesk_BehaviourParams* pxPartial = Vesk_BehaviourParams::ReadTreeFromChunkStream(xWithAbsent, bOk);
    EXPECT_FALSE(bOk);
    ASSERT_NE(pxPartial, nullptr);
    EXPECT_EQ(pxPartial->CountChildren(false), 0u);
    delete pxPartial;
}

TEST_F(ParamsTest, DamagedTreeRecordsFail)
{
    Words xHugeCount;
    // The fourth word announces 0xFFFFFFF0 children while four words are left in the data.
    xHugeCount.U32(0).U32(1).U32(5).U32(0xFFFFFFF0u).U32(0).U32(1).U32(5).U32(0);
    Words xOldChildBlock;
    // One child whose base block is version 2: the tree is discarded.
    xOldChildBlock.U32(0).U32(1).U32(5).U32(1).U32(0).U32(1).U32(6).U32(0).U32(2).U32(0).U32(0).U32(0).U32(0).U32(0);
    Words xDeep;
    // Children stand between a node's head and its base block, so 80 heads that each announce one
    // child nest 80 levels deep, 16 past the limit, before the first block is reached.
    for (int i = 0; i < 80; ++i)
        xDeep.U32(0).U32(1).U32(5).U32(1);
    for (int i = 0; i < 80; ++i)
        xDeep.U32(8).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    struct Case
    {
        const char* szName;
        Words* pxWords;
        const char* szReport;
    } axCases[] = {
        {"child count", &xHugeCount, "does not fit the data"},
        {"old base block", &xOldChildBlock, "version 2 is only supported in tools"},
        {"depth", &xDeep, "nested deeper than 64 levels"},
    };
    for (const Case& xCase : axCases)
    {
        Kelto_TestAssertCapture xReports;
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(xCase.pxWords->aucBytes.size()),
                                      static_cast<const void*>(xCase.pxWords->aucBytes.data()));
        bool bOk = true;
        Vesk_BehaviourParams* pxTree = Vesk_BehaviourParams::ReadTreeFromChunkStream(xIn, bOk);
        EXPECT_FALSE(bOk) << xCase.szName;
        EXPECT_TRUE(xReports.Has(xCase.szReport)) << xCase.szName;
        // Deleting null does nothing, so the loop need not know whether a failed read gave back a
        // partial tree.
        delete pxTree;
    }
}
} // namespace
