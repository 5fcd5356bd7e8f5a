/*
 * Checks the score items that rate candidate places and the pick items that choose one from the
 * rated list. Both take their inputs as metavalues: a prepare call resolves them and can fail, and
 * after it ScoreNode rates one candidate at a time, or PickNode sorts the whole list and returns
 * an index into it. A test that changes such an input therefore prepares again before it goes on.
 * The tests also lean on global state, namely the random generator, the game's item factory, the
 * node list with its KD tree and the navigation system, which they seed, install or shut down
 * themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/entity/locations/kelto_serverentity_node.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_choosenode_pickitems.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_choosenode_scoreitems.h"
#include "tests/kelto/independent/ai/kelto_ai_test_graph.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_test_support.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/kelto_test_bytes.h"

using namespace vesk_bt_test;

namespace
{
// A constant resolves without a behaviour to look it up in, which is why the tests can pass
// nullptr to the prepare calls.
Vesk_MetaValue ChooseConstant(const Kelto_Any_Type& xValue) { return Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, xValue); }

// The object may stay null for items that judge by position alone. Items that look at the object
// itself, such as the node type or set item, are given one.
Vesk_ChooseNode_ObjectData CandidateAt(const Kelto_Vector_3& xPosition, Kelto_Entity* pxObject = nullptr)
{
    Vesk_ChooseNode_ObjectData xData;
    xData.m_pxObject = pxObject;
    xData.m_xPosition = xPosition;
    xData.m_fScore = 0.0f;
    return xData;
}

// A game item the double factory makes for 100000.
class GameScoreItem : public Vesk_ChooseNode_ScoreItem
{
public:
    GameScoreItem() : Vesk_ChooseNode_ScoreItem(100000) {}
    Vesk_ChooseNode_ScoreItem* Clone() const override { return new GameScoreItem(*this); }
    f32 ScoreNodeInternal(Vesk_Behaviour*, const Vesk_ChooseNode_ObjectData&) override { return 0.25f; }
};

// Returning null for other types is what lets Create go on to the framework's own kinds. Each call
// makes a new item, which the caller has to delete.
Vesk_ChooseNode_ScoreItem* GameScoreItemFactory(u32 uType) { return uType == 100000 ? new GameScoreItem : nullptr; }

// Copies just the bytes written so far, up to the stream's position, not the whole buffer. The
// result stays valid after the stream is gone.
std::vector<u8> StreamBytes(Kelto_Chunk_Memory_Stream& xStream)
{
    const u8* puc = xStream.GetBuffer();
    return std::vector<u8>(puc, puc + xStream.GetPosition());
}

// The base block every score item carries, as the framework writes it.
std::vector<u8> ScoreItemBaseBlock(u32 uType, f32 fWeight)
{
    GameScoreItem xItem;
    Kelto_Chunk_Memory_Stream xStream(64, true);
    // The order is fixed: a zero word, the type word, the weight and a string, empty here. The u32
    // casts matter because the stream writes each value by its type.
    xStream << u32(0) << uType << fWeight;
    xStream.WriteStringObject(Kelto_String());
    (void)xItem;
    return StreamBytes(xStream);
}

class ChooseNodeItemTest : public BTFixture
{
protected:
    void TearDown() override
    {
        // The factory pointer is static and would still answer Create in later tests.
        Vesk_ChooseNode_ScoreItem::SetProjectFactory(nullptr);
        for (Kelto_ServerEntity_Node* pxNode : m_apxNodes)
        {
            // Each node is shut down before it is deleted. The KD tree is static and was built
            // over these nodes, so it is cleared too, before another test can query it.
            pxNode->PreDestructionShutdown();
            delete pxNode;
        }
        m_apxNodes.clear();
        Kelto_ServerEntity_Node::ClearKDTree();
        BTFixture::TearDown();
    }
    // The fixture owns the node and deletes it in TearDown, so callers must not. The KD tree does
    // not learn of it here: BuildKDTree has to follow once the nodes are placed.
    Kelto_ServerEntity_Node* MakeNode(u32 uGuid, const Kelto_Vector_3& xAt, bool bActive = true, bool bOccupied = false)
    {
        Kelto_ServerEntity_Node* pxNode = new Kelto_ServerEntity_Node(uGuid);
        pxNode->SetPosition(xAt);
        pxNode->SetActive(bActive);
        pxNode->SetOccupied(bOccupied);
        m_apxNodes.push_back(pxNode);
        return pxNode;
    }
    std::vector<Kelto_ServerEntity_Node*> m_apxNodes;
};

TEST_F(ChooseNodeItemTest, TheFactoryAsksTheGameFirstAndRefusesUnknownTypes)
{
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(Vesk_ChooseNode_ScoreItem::Create(10), nullptr);
        EXPECT_TRUE(xReports.Has("Vesk_ChooseNode_ScoreItem::Create - unhandled score item type (10)"));
        // While no factory is installed, the game's type is as unknown as 10, the first number
        // past the framework's kinds 0 to 9.
        EXPECT_EQ(Vesk_ChooseNode_ScoreItem::Create(100000), nullptr);
    }
    Vesk_ChooseNode_ScoreItem::SetProjectFactory(&GameScoreItemFactory);
    std::unique_ptr<Vesk_ChooseNode_ScoreItem> pxGame(Vesk_ChooseNode_ScoreItem::Create(100000));
    ASSERT_NE(pxGame, nullptr);
    EXPECT_EQ(pxGame->GetType(), 100000u);
    // The game's answer of none falls through to the framework's kinds.
    for (u32 uType = 0; uType <= 9; ++uType)
    {
        std::unique_ptr<Vesk_ChooseNode_ScoreItem> pxItem(Vesk_ChooseNode_ScoreItem::Create(uType));
        ASSERT_NE(pxItem, nullptr) << uType;
        EXPECT_EQ(pxItem->GetType(), uType);
        EXPECT_EQ(pxItem->GetWeight(), 1.0f);
        // Each kind reads back what it wrote, to the last byte.
        Kelto_Chunk_Memory_Stream xOut(256, true);
        pxItem->WriteToChunkStream(xOut);
        const std::vector<u8> aucBlock = StreamBytes(xOut);
        std::unique_ptr<Vesk_ChooseNode_ScoreItem> pxRead(Vesk_ChooseNode_ScoreItem::Create(uType));
        // The stream is exactly as long as the block, so a reader that takes too little shows up
        // in the position check below.
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(aucBlock.size()), static_cast<const void*>(aucBlock.data()));
        EXPECT_TRUE(pxRead->ReadFromChunkStream(xIn)) << uType;
        EXPECT_EQ(xIn.GetPosition(), aucBlock.size()) << uType;
        // The constant has to stay a true lower bound: a kind whose block becomes shorter must
        // lower it as well.
        EXPECT_GE(aucBlock.size(), Vesk_ChooseNode_ScoreItem::uMIN_BLOCK_BYTES) << uType;
    }
}

TEST_F(ChooseNodeItemTest, TheStoredTypeWordNeverChangesAnItemsType)
{
    // A range item's block whose base names the random-rejection type: the item stays a range
    // item and writes itself as one.
    Kelto_TestBytes xBlock;
    // The item's own version comes first, then the base block with the wrong type word, then the
    // scheme. The three metavalues are appended further down.
    xBlock.U32(0).Bytes(ScoreItemBaseBlock(7, 2.0f)).U32(1);
    Vesk_MetaValue xFloat(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(3.0f));
    Vesk_MetaValue xVector(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Vector_3(0.0f, 0.0f, 0.0f)));
    Kelto_Chunk_Memory_Stream xMetas(256, true);
    // The same float is written twice because the item stores two bounds ahead of its position.
    xFloat.WriteToChunkStream(xMetas);
    xFloat.WriteToChunkStream(xMetas);
    xVector.WriteToChunkStream(xMetas);
    xBlock.Bytes(StreamBytes(xMetas));
    Vesk_ChooseNode_ScoreItem_Range xRange;
    Kelto_TestAssertCapture xReports;
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(xBlock.Size()), static_cast<const void*>(xBlock.Get().data()));
    EXPECT_TRUE(xRange.ReadFromChunkStream(xIn));
    EXPECT_EQ(xIn.GetPosition(), xBlock.Size());
    EXPECT_EQ(xRange.GetType(), 4u);
    // The weight behind the wrong type word is still taken, so the mismatch is reported without
    // abandoning the rest of the block.
    EXPECT_EQ(xRange.GetWeight(), 2.0f);
    EXPECT_EQ(xRange.m_uScheme, 1u);
    EXPECT_TRUE(xReports.Has("stored type 7 is not the item's type 4"));
}

TEST_F(ChooseNodeItemTest, RangeScoresBySchemeWithReversedAndEqualBounds)
{
    Vesk_ChooseNode_ScoreItem_Range xRange;
    xRange.m_xPosition = ChooseConstant(Kelto_Any_Type(Kelto_Vector_3(0.0f, 0.0f, 0.0f)));
    struct Case
    {
        f32 fMin, fMax;
        u32 uScheme;
        f32 fDistance;
        // Inside 2 to 10, scheme 0 gives a flat 1, scheme 1 falls from 1 at the near bound to 0 at
        // the far one, scheme 2 rises the other way and scheme 3 peaks in the middle. At distance
        // 6, (10 - 6) / 8 and (6 - 2) / 8 are both 0.5, while scheme 3 gives 1. Outside the bounds
        // it is -1 under every scheme. With equal bounds the width is 0, so no such division can
        // supply the score.
        f32 fScore;
    } axCases[] = {
        // Bounds given in reverse order score as 2 to 10.
        {10, 2, 1, 2, 1.0f}, {10, 2, 2, 2, 0.0f}, {10, 2, 3, 2, 0.0f},
        {10, 2, 1, 6, 0.5f}, {10, 2, 2, 6, 0.5f}, {10, 2, 3, 6, 1.0f},
        {10, 2, 0, 6, 1.0f}, {10, 2, 0, 11, -1.0f}, {10, 2, 1, 11, -1.0f}, {10, 2, 3, 1, -1.0f},
        // Equal bounds: only the bound itself passes, under every scheme.
        {5, 5, 0, 5, 1.0f}, {5, 5, 1, 5, 1.0f}, {5, 5, 2, 5, 1.0f}, {5, 5, 3, 5, 1.0f},
        {5, 5, 0, 4, -1.0f}, {5, 5, 1, 6, -1.0f}, {5, 5, 2, 4, -1.0f}, {5, 5, 3, 6, -1.0f},
    };
    for (const Case& c : axCases)
    {
        xRange.m_xMinRange = ChooseConstant(Kelto_Any_Type(c.fMin));
        xRange.m_xMaxRange = ChooseConstant(Kelto_Any_Type(c.fMax));
        xRange.m_uScheme = c.uScheme;
        // The bounds are resolved here, so the call has to follow every change to them.
        ASSERT_TRUE(xRange.PrepareForScoring(nullptr));
        EXPECT_NEAR(xRange.ScoreNode(nullptr, CandidateAt(Kelto_Vector_3(0.0f, c.fDistance, 0.0f))), c.fScore, 1e-6f)
            << c.fMin << ".." << c.fMax << " scheme " << c.uScheme << " at " << c.fDistance;
    }
    // An unknown scheme is reported and scores as "inside".
    xRange.m_xMinRange = ChooseConstant(Kelto_Any_Type(2.0f));
    xRange.m_xMaxRange = ChooseConstant(Kelto_Any_Type(10.0f));
    xRange.m_uScheme = 7;
    ASSERT_TRUE(xRange.PrepareForScoring(nullptr));
    Kelto_TestAssertCapture xReports;
    EXPECT_EQ(xRange.ScoreNode(nullptr, CandidateAt(Kelto_Vector_3(6.0f, 0.0f, 0.0f))), 1.0f);
    // The bounds still count under an unknown scheme: 12 lies beyond 10 and is rejected.
    EXPECT_EQ(xRange.ScoreNode(nullptr, CandidateAt(Kelto_Vector_3(12.0f, 0.0f, 0.0f))), -1.0f);
    EXPECT_TRUE(xReports.Has("Vesk_ChooseNode_ScoreItem_Range::ScoreNodeInternal - unhandled scheme (7)"));
    // A bound that does not resolve (an empty variable) fails the preparation.
    xRange.m_xMaxRange = Vesk_MetaValue();
    // The failure comes from the prepare call, before a candidate could be scored against a
    // missing bound.
    EXPECT_FALSE(xRange.PrepareForScoring(nullptr));
    // The weight scales the raw score, a negative one turns it round.
    xRange.m_xMaxRange = ChooseConstant(Kelto_Any_Type(10.0f));
    xRange.m_uScheme = 1;
    ASSERT_TRUE(xRange.PrepareForScoring(nullptr));
    xRange.SetWeight(-2.0f);
    EXPECT_NEAR(xRange.ScoreNode(nullptr, CandidateAt(Kelto_Vector_3(6.0f, 0.0f, 0.0f))), -1.0f, 1e-6f);
    // The raw -1 of a candidate out of range is multiplied too: -1 times -2 is 2. Under a negative
    // weight the sign of the result therefore no longer tells a rejected candidate from a kept
    // one, as the 0.5 above has become -1.
    EXPECT_NEAR(xRange.ScoreNode(nullptr, CandidateAt(Kelto_Vector_3(12.0f, 0.0f, 0.0f))), 2.0f, 1e-6f);
}

TEST_F(ChooseNodeItemTest, DirectionScoresByAngleFromThePreferredOne)
{
    Vesk_ChooseNode_ScoreItem_Direction xDirection;
    xDirection.m_xOrigin = ChooseConstant(Kelto_Any_Type(Kelto_Vector_3(0.0f, 0.0f, 0.0f)));
    // The direction is the line from start to end, here straight along +y, and is separate from
    // the origin the candidates are seen from. Its length of 4 must not affect the score.
    xDirection.m_xDirectionStart = ChooseConstant(Kelto_Any_Type(Kelto_Vector_3(1.0f, 1.0f, 0.0f)));
    xDirection.m_xDirectionEnd = ChooseConstant(Kelto_Any_Type(Kelto_Vector_3(1.0f, 5.0f, 0.0f)));
    const f32 fDEG = 3.14159265358979f / 180.0f;
    // Angles are measured from +y towards +x, hence sine for x and cosine for y. The radius of 3
    // keeps the offsets from being unit vectors, so the item has to normalise them.
    auto At = [&](f32 fDegrees) {
        return CandidateAt(Kelto_Vector_3(std::sin(fDegrees * fDEG) * 3.0f, std::cos(fDegrees * fDEG) * 3.0f, 0.0f));
    };
    struct Case
    {
        // The score is 1 - |angle - preferred| / spread, where the spread is the larger of the
        // preferred angle and maximum - preferred. For 0/90 at 60 that is 1 - 60/90 = 1/3, and for
        // 30/40 at 40 it is 1 - 10/30 = 2/3. Beyond the maximum it is -1. The pair -20/400 becomes
        // 0/180, so 90 degrees scores 0.5.
        f32 fPreferred, fMaximum, fAngle, fScore;
    } axCases[] = {
        {0, 90, 0, 1.0f}, {0, 90, 45, 0.5f}, {0, 90, 60, 1.0f / 3.0f}, {0, 90, 91, -1.0f},
        // Preferred above half the maximum: the spread is the preferred angle.
        {30, 40, 0, 0.0f}, {30, 40, 30, 1.0f}, {30, 40, 40, 2.0f / 3.0f}, {30, 40, 41, -1.0f},
        // Bounds beyond [0, 180] are clamped.
        {-20, 400, 90, 0.5f},
    };
    for (const Case& c : axCases)
    {
        xDirection.m_xAngle = ChooseConstant(Kelto_Any_Type(c.fPreferred));
        xDirection.m_xMaxAngle = ChooseConstant(Kelto_Any_Type(c.fMaximum));
        ASSERT_TRUE(xDirection.PrepareForScoring(nullptr));
        EXPECT_NEAR(xDirection.ScoreNode(nullptr, At(c.fAngle)), c.fScore, 1e-4f)
            << c.fPreferred << "/" << c.fMaximum << " at " << c.fAngle;
    }
    // On the origin: kept without gain.
    EXPECT_EQ(xDirection.ScoreNode(nullptr, CandidateAt(Kelto_Vector_3(0.0f, 0.0f, 0.0f))), 0.0f);

    // Rounding can put the dot product of two unit vectors above 1: the candidate straight
    // ahead still scores full, never as no number.
    u32 uAboveOne = 0;
    // Starts at 1 because 0 would give a zero vector, which has no direction. The vectors all
    // point the same way but round differently when normalised.
    for (u32 u = 1; u < 400; ++u)
    {
        const Kelto_Vector_3 xAhead(0.1f * static_cast<f32>(u), 0.37f * static_cast<f32>(u), 0.73f * static_cast<f32>(u));
        xDirection.m_xDirectionStart = ChooseConstant(Kelto_Any_Type(Kelto_Vector_3(0.0f, 0.0f, 0.0f)));
        xDirection.m_xDirectionEnd = ChooseConstant(Kelto_Any_Type(xAhead));
        xDirection.m_xAngle = ChooseConstant(Kelto_Any_Type(0.0f));
        xDirection.m_xMaxAngle = ChooseConstant(Kelto_Any_Type(90.0f));
        ASSERT_TRUE(xDirection.PrepareForScoring(nullptr));
        Kelto_Vector_3 xUnit = xAhead;
        xUnit.Normalise();
        // Repeats the item's dot product to count the vectors that really go above 1. The arc
        // cosine of such a value is not a number, so without a clamp the score would be lost.
        if (xUnit.Dot(xDirection.m_xCachedDirection) > 1.0f)
            ++uAboveOne;
        const f32 fScore = xDirection.ScoreNode(nullptr, CandidateAt(xAhead * 2.0f));
        EXPECT_FALSE(std::isnan(fScore)) << u;
        // The true angle is 0, and 0.99 leaves room for rounding of up to 0.9 of the 90 degrees.
        EXPECT_GE(fScore, 0.99f) << u;
    }
    // If no vector went above 1, the loop would pass without ever having touched the case it is
    // there for.
    EXPECT_GT(uAboveOne, 0u) << "no vector of the table rounds above 1";

    // A maximum of 0 rejects every candidate, the one straight ahead as no number.
    xDirection.m_xMaxAngle = ChooseConstant(Kelto_Any_Type(0.0f));
    ASSERT_TRUE(xDirection.PrepareForScoring(nullptr));
    // Preferred and maximum are both 0, so the spread is 0 as well, and straight ahead the formula
    // divides 0 by 0. The direction is still the one from the loop's last round, on whose line
    // this candidate lies.
    EXPECT_TRUE(std::isnan(xDirection.ScoreNode(nullptr, CandidateAt(Kelto_Vector_3(0.1f, 0.37f, 0.73f)))));
    // Coinciding start and end give no direction: the preparation fails.
    xDirection.m_xDirectionEnd = xDirection.m_xDirectionStart;
    EXPECT_FALSE(xDirection.PrepareForScoring(nullptr));
}

TEST_F(ChooseNodeItemTest, RandomRejectionClampsItsProbability)
{
    Vesk_ChooseNode_ScoreItem_RandomRejection xRandom;
    const Vesk_ChooseNode_ObjectData xAny = CandidateAt(Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    // A fixed seed makes the hundred draws that follow the same in every run.
    Kelto_Random::SetSeed(77);
    // 1.5 counts as 1, and since a draw up to and including the chance rejects, no draw gets past
    // it.
    xRandom.m_xRejectionChance = ChooseConstant(Kelto_Any_Type(1.5f));
    ASSERT_TRUE(xRandom.PrepareForScoring(nullptr));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(xRandom.ScoreNode(nullptr, xAny), -1.0f);
    // -0.5 counts as 0, so every draw above 0 passes. A draw of exactly 0 still rejects, because
    // the comparison includes equality.
    xRandom.m_xRejectionChance = ChooseConstant(Kelto_Any_Type(-0.5f));
    ASSERT_TRUE(xRandom.PrepareForScoring(nullptr));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(xRandom.ScoreNode(nullptr, xAny), 1.0f);
    // A generator whose next draw is exactly 0 rejects even then.
    Kelto_Random::SetState(0, 0);
    EXPECT_EQ(xRandom.ScoreNode(nullptr, xAny), -1.0f);
    // Each candidate takes one draw: the item follows the generator.
    xRandom.m_xRejectionChance = ChooseConstant(Kelto_Any_Type(0.5f));
    ASSERT_TRUE(xRandom.PrepareForScoring(nullptr));
    Kelto_Random::SetSeed(91);
    // The copy starts from the same seed and draws once per candidate. If the item drew twice or
    // not at all, the two sequences would drift apart and the results would soon differ.
    Kelto_RandomGenerator xCopy(91);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(xRandom.ScoreNode(nullptr, xAny), xCopy.GetUnitFloat() <= 0.5f ? -1.0f : 1.0f);
    // A value that is no float fails the preparation.
    xRandom.m_xRejectionChance = ChooseConstant(Kelto_Any_Type(s32(1)));
    // An integer is not converted, even though 1 would be a valid chance.
    EXPECT_FALSE(xRandom.PrepareForScoring(nullptr));
}

TEST_F(ChooseNodeItemTest, ObjectTypeBlocksOfEveryVersion)
{
    const std::vector<u8> aucBase = ScoreItemBaseBlock(8, 1.0f);
    struct Case
    {
        // The version decides how a stored 0 is read: version 0 turns it into type 2, version 1
        // keeps it. Other stored types are taken as they are, and the byte for occupied nodes
        // exists from version 2 on.
        u32 uVersion;
        u32 uStoredType;
        bool bWithFlag;
        u32 uType;
        bool bIncludeOccupied;
    } axCases[] = {
        {0, 0, false, 2, false}, {0, 4, false, 4, false}, {1, 0, false, 0, false}, {1, 4, false, 4, false},
        {2, 2, true, 2, true},
    };
    for (const Case& c : axCases)
    {
        Kelto_TestBytes xBlock;
        xBlock.U32(c.uVersion).Bytes(aucBase).U32(c.uStoredType);
        if (c.bWithFlag)
            xBlock.U8(1);
        Vesk_ChooseNode_ScoreItem_ObjectType xItem;
        // Set to true beforehand so that the blocks without the byte have to switch it off. With a
        // fresh item, a flag left untouched could go unnoticed.
        xItem.m_bIncludeOccupied = true;
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(xBlock.Size()), static_cast<const void*>(xBlock.Get().data()));
        EXPECT_TRUE(xItem.ReadFromChunkStream(xIn)) << c.uVersion;
        EXPECT_EQ(xIn.GetPosition(), xBlock.Size()) << c.uVersion;
        EXPECT_EQ(xItem.m_uObjectType, c.uType) << c.uVersion;
        EXPECT_EQ(xItem.m_bIncludeOccupied, c.bIncludeOccupied) << c.uVersion;
    }
    Kelto_TestAssertCapture xReports;
    Kelto_TestBytes xNewer;
    xNewer.U32(3).Bytes(aucBase).U32(4).U8(1);
    Vesk_ChooseNode_ScoreItem_ObjectType xItem;
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(xNewer.Size()), static_cast<const void*>(xNewer.Get().data()));
    EXPECT_FALSE(xItem.ReadFromChunkStream(xIn));
    EXPECT_TRUE(xReports.Has("Vesk_ChooseNode_ScoreItem_ObjectType::ReadFromChunkStream - unhandled chunk version (3)"));
    // The refused block names type 4, so the constructed 2 shows that nothing of it was taken
    // over.
    EXPECT_EQ(xItem.m_uObjectType, 2u);
    // Just the version word was consumed: the refusal comes before the base block is read.
    EXPECT_EQ(xIn.GetPosition(), 4u);
    // Classifications and unknown object types.
    EXPECT_EQ(xItem.GetObjectClassification(), 53u);
    xItem.m_uObjectType = 4;
    EXPECT_EQ(xItem.GetObjectClassification(), 2u);
    xItem.m_uObjectType = 3;
    // An unknown type answers 0 for both its classification and its count, so a caller gets a
    // report and an empty answer rather than a stale one.
    EXPECT_EQ(xItem.GetObjectClassification(), 0u);
    EXPECT_EQ(xItem.GetMaxObjectCount(), 0u);
    EXPECT_TRUE(xReports.Has("Vesk_ChooseNode_ScoreItem_ObjectType::GetObjectClassification - unhandled object type"));
    EXPECT_TRUE(xReports.Has("Vesk_ChooseNode_ScoreItem_ObjectType::GetMaxObjectCount - unhandled object type"));
}

TEST_F(ChooseNodeItemTest, NodesAreGatheredFreeAndActiveWithinTheRange)
{
    // The node list is global and may already hold entries, so the count below is checked relative
    // to this one.
    const u32 uBefore = Kelto_ServerEntity_Node::GetList().GetNumEntries();
    MakeNode(6101, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    MakeNode(6102, Kelto_Vector_3(2.0f, 0.0f, 0.0f), true, true);   // occupied
    MakeNode(6103, Kelto_Vector_3(3.0f, 0.0f, 0.0f), false, false); // inactive
    MakeNode(6104, Kelto_Vector_3(4.0f, 0.0f, 0.0f), false, true);  // inactive and occupied
    MakeNode(6105, Kelto_Vector_3(40.0f, 0.0f, 0.0f));              // out of range
    // Built after all five nodes are in place, since MakeNode does not add them to the tree.
    Kelto_ServerEntity_Node::BuildKDTree();

    Vesk_ChooseNode_ScoreItem_ObjectType xItem;
    // The maximum counts the whole list, including occupied, inactive and distant nodes. It is an
    // upper bound for sizing, not the number that will be gathered.
    EXPECT_EQ(xItem.GetMaxObjectCount(), uBefore + 5);
    auto Gather = [&](bool bIncludeOccupied, u32 uMax) {
        xItem.m_bIncludeOccupied = bIncludeOccupied;
        // Eight elements are the room BuildObjectDataList writes into, so uMax must not be larger
        // than that.
        std::vector<Vesk_ChooseNode_ObjectData> axData(8);
        u32 uCount = 0;
        xItem.BuildObjectDataList(nullptr, 10.0f, Kelto_Vector_3(0.0f, 0.0f, 0.0f), axData.data(), uCount, uMax);
        std::vector<u32> auGuids;
        for (u32 u = 0; u < uCount; ++u)
        {
            auGuids.push_back(axData[u].m_pxObject->GetGuid());
            EXPECT_EQ(axData[u].m_fScore, 0.0f);
            EXPECT_TRUE(axData[u].m_xPosition == static_cast<Kelto_ServerEntity_Node*>(axData[u].m_pxObject)->GetPosition());
        }
        // Sorted because the order in which the nodes are found is not part of what is checked.
        std::sort(auGuids.begin(), auGuids.end());
        return auGuids;
    };
    EXPECT_EQ(Gather(false, 8), (std::vector<u32>{6101}));
    // The flag lets in 6102 but not 6104, which is inactive as well as occupied. 6105 lies at 40,
    // outside the radius of 10.
    EXPECT_EQ(Gather(true, 8), (std::vector<u32>{6101, 6102}));
    // Two nodes qualify, but the limit stops the list at one. Which of them it is stays open.
    EXPECT_EQ(Gather(true, 1).size(), 1u);

    // The node type item answers for base classes: every node is a 53.
    Vesk_ChooseNode_ScoreItem_NodeType xNodeType;
    const Vesk_ChooseNode_ObjectData xNode = CandidateAt(Kelto_Vector_3(1.0f, 0.0f, 0.0f), m_apxNodes[0]);
    EXPECT_EQ(xNodeType.ScoreNode(nullptr, xNode), -1.0f) << "a plain node is no cover point (56)";
    // The item is constructed to look for cover points. Asking for the node class instead makes
    // the same candidate pass.
    xNodeType.m_uNodeType = KeltoEntityClass_Node;
    EXPECT_EQ(xNodeType.ScoreNode(nullptr, xNode), 1.0f);

    // A set item that leaves out an object not among the candidates passes them all.
    Vesk_ChooseNode_ScoreItem_Set xSet;
    xSet.m_bInSet = false;
    xSet.m_xObject = ChooseConstant(Kelto_Any_Type(Kelto_Any_Object(7777, 53)));
    // The object is resolved here, so it needs a new prepare call after each change, and an object
    // that matches none of the nodes is no error.
    ASSERT_TRUE(xSet.PrepareForScoring(nullptr));
    for (Kelto_ServerEntity_Node* pxNode : m_apxNodes)
        EXPECT_EQ(xSet.ScoreNode(nullptr, CandidateAt(pxNode->GetPosition(), pxNode)), 1.0f);
    xSet.m_xObject = ChooseConstant(Kelto_Any_Type(Kelto_Any_Object(6102, 53)));
    ASSERT_TRUE(xSet.PrepareForScoring(nullptr));
    EXPECT_EQ(xSet.ScoreNode(nullptr, CandidateAt(m_apxNodes[1]->GetPosition(), m_apxNodes[1])), -1.0f);
    // No new preparation follows: the flag is read while scoring, so flipping it turns the answer
    // for 6102 round at once.
    xSet.m_bInSet = true;
    EXPECT_EQ(xSet.ScoreNode(nullptr, CandidateAt(m_apxNodes[1]->GetPosition(), m_apxNodes[1])), 1.0f);
    EXPECT_EQ(xSet.ScoreNode(nullptr, xNode), -1.0f);

    // A cover item rejects a candidate that is no cover point.
    Vesk_ChooseNode_ScoreItem_CoverFrom xCover;
    xCover.m_xTargetPosition = ChooseConstant(Kelto_Any_Type(Kelto_Vector_3(0.0f, 10.0f, 0.0f)));
    // Preparation succeeds with the target position alone, so the -1 below comes from the
    // candidate being a plain node.
    ASSERT_TRUE(xCover.PrepareForScoring(nullptr));
    EXPECT_EQ(xCover.ScoreNode(nullptr, xNode), -1.0f);
}

TEST_F(ChooseNodeItemTest, NavigationItemsFailWithoutAGraph)
{
    // Without waypoints no target waypoint is found and no zone exists.
    Vesk_ChooseNode_ScoreItem_LOF xLOF;
    xLOF.m_xTargetPosition = ChooseConstant(Kelto_Any_Type(Kelto_Vector_3(0.0f, 10.0f, 0.0f)));
    EXPECT_FALSE(xLOF.PrepareForScoring(nullptr));
    Vesk_ChooseNode_ScoreItem_WaypointZone xZone;
    xZone.m_xPosition = ChooseConstant(Kelto_Any_Type(Kelto_Vector_3(0.0f, 10.0f, 0.0f)));
    EXPECT_FALSE(xZone.PrepareForScoring(nullptr));
    // 0xFFFF stands for "no zone", so a failed preparation does not leave a real group number such
    // as 0 behind.
    EXPECT_EQ(xZone.m_uCachedZone, 0xFFFFu);
}

TEST_F(ChooseNodeItemTest, WaypointZonePassesCandidatesWhoseNearestWaypointIsOfThePositionsGroup)
{
    // The system is global, so this test starts it and shuts it down again at its end. The
    // preceding test relies on there being no graph.
    Kelto_AI_Navigation_System::Initialise();
    // Two joined waypoints of group 0 and one of group 1 far off.
    std::vector<kelto_ai_test::WaypointDesc> axGraph(3);
    axGraph[0].xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    // Links are one-way, so joining the two waypoints takes an entry on each side.
    axGraph[0].ausTargets = {1};
    axGraph[1].xPosition = Kelto_Vector_3(4.0f, 0.0f, 0.0f);
    axGraph[1].ausTargets = {0};
    axGraph[2].xPosition = Kelto_Vector_3(40.0f, 0.0f, 0.0f);
    axGraph[2].usGroup = 1;
    // Link flags run parallel to the targets, one per link, so both lists need the same length.
    // The third waypoint has no links and gets an empty list.
    for (kelto_ai_test::WaypointDesc& x : axGraph)
        x.ausLinkFlags.assign(x.ausTargets.size(), 0);
    ASSERT_TRUE(Kelto_AI_Navigation_System::InstallNavigationData(kelto_ai_test::MakeGraph(axGraph)));
    Vesk_ChooseNode_ScoreItem_WaypointZone xZone;
    xZone.m_xPosition = ChooseConstant(Kelto_Any_Type(Kelto_Vector_3(0.2f, 0.0f, 0.0f)));
    // The position at 0.2 is nearest to waypoint 0, so its group 0 becomes the cached zone that
    // candidates are compared with.
    ASSERT_TRUE(xZone.PrepareForScoring(nullptr));
    EXPECT_EQ(xZone.m_uCachedZone, 0u);
    // This candidate is nearest to waypoint 1, not to the position's own waypoint, so it is the
    // group that counts and not the waypoint.
    EXPECT_EQ(xZone.ScoreNode(nullptr, CandidateAt(Kelto_Vector_3(4.0f, 0.0f, 0.3f))), 1.0f) << "the same group";
    EXPECT_EQ(xZone.ScoreNode(nullptr, CandidateAt(Kelto_Vector_3(40.0f, 0.0f, 0.0f))), -1.0f) << "another group";
    // 39.8 is nearest to the far waypoint of group 1, which reverses the answer for candidates
    // around x = 4.
    xZone.m_xPosition = ChooseConstant(Kelto_Any_Type(Kelto_Vector_3(39.8f, 0.0f, 0.0f)));
    ASSERT_TRUE(xZone.PrepareForScoring(nullptr));
    EXPECT_EQ(xZone.m_uCachedZone, 1u);
    EXPECT_EQ(xZone.ScoreNode(nullptr, CandidateAt(Kelto_Vector_3(4.0f, 0.0f, 0.0f))), -1.0f);
    Kelto_AI_Navigation_System::Shutdown();
}

// ---------------------------------------------------------------- pick items

std::vector<Vesk_ChooseNode_ObjectData> Scored(const std::vector<f32>& afScores)
{
    std::vector<Vesk_ChooseNode_ObjectData> axData;
    for (size_t u = 0; u < afScores.size(); ++u)
    {
        // The x coordinate records the original index, so a test can still tell after the sort
        // which candidate ended up where.
        Vesk_ChooseNode_ObjectData xData = CandidateAt(Kelto_Vector_3(static_cast<f32>(u), 0.0f, 0.0f));
        xData.m_fScore = afScores[u];
        axData.push_back(xData);
    }
    return axData;
}

// The pick draws once in [0, uPool - 1] from the global generator: over many seeds its index
// is what a copy of the generator draws with that pool, and the pool is exactly uPool.
void ExpectPoolOf(Vesk_ChooseNode_PickItem& rxPick, const std::vector<f32>& afScores, u32 uPool, const char* szCase)
{
    for (u32 uSeed = 1; uSeed <= 40; ++uSeed)
    {
        // Made anew for every seed because PickNode reorders the list it is given.
        std::vector<Vesk_ChooseNode_ObjectData> axData = Scored(afScores);
        Kelto_Random::SetSeed(uSeed);
        Kelto_RandomGenerator xCopy(static_cast<int>(uSeed));
        // 99 lies outside every list used with this helper, so an index that was never written
        // would not match the expected draw.
        u32 uIndex = 99;
        ASSERT_TRUE(rxPick.PickNode(axData.data(), static_cast<u32>(axData.size()), uIndex)) << szCase;
        EXPECT_EQ(uIndex, static_cast<u32>(xCopy.GetInt(0, static_cast<int>(uPool) - 1))) << szCase << " seed " << uSeed;
        // Sorted best first.
        for (size_t u = 1; u < axData.size(); ++u)
            EXPECT_GE(axData[u - 1].m_fScore, axData[u].m_fScore) << szCase;
    }
}

TEST_F(ChooseNodeItemTest, BestPicksAmongTheEqualHighest)
{
    Vesk_ChooseNode_PickItem_Best xBest;
    ASSERT_TRUE(xBest.PrepareForPicking(nullptr));
    for (u32 uSeed = 1; uSeed <= 20; ++uSeed)
    {
        std::vector<Vesk_ChooseNode_ObjectData> axData = Scored({2, 5, 5, 1});
        Kelto_Random::SetSeed(uSeed);
        Kelto_RandomGenerator xCopy(static_cast<int>(uSeed));
        u32 uIndex = 99;
        ASSERT_TRUE(xBest.PickNode(axData.data(), 4, uIndex));
        // The two fives form the pool, so the draw is 0 or 1 and the 2 and the 1 can never be
        // picked.
        EXPECT_EQ(uIndex, static_cast<u32>(xCopy.GetInt(0, 1)));
        // The two fives lead, in their order.
        EXPECT_EQ(axData[0].m_xPosition.x, 1.0f);
        EXPECT_EQ(axData[1].m_xPosition.x, 2.0f);
        EXPECT_EQ(axData[uIndex].m_fScore, 5.0f);
    }
    // A single best takes no draw.
    std::vector<Vesk_ChooseNode_ObjectData> axData = Scored({3, 1});
    Kelto_Random::SetSeed(5);
    u32 uIndex = 99;
    ASSERT_TRUE(xBest.PickNode(axData.data(), 2, uIndex));
    EXPECT_EQ(uIndex, 0u);
    int iLow = 0, iHigh = 0;
    // The generator's state after the pick has to equal that of a fresh one with seed 5. A draw,
    // even one whose result was ignored, would have moved it on and shifted later random results.
    Kelto_Random::GetState(iLow, iHigh);
    Kelto_RandomGenerator xFresh(5);
    int iFreshLow = 0, iFreshHigh = 0;
    xFresh.GetState(iFreshLow, iFreshHigh);
    EXPECT_EQ(iLow, iFreshLow);
    EXPECT_EQ(iHigh, iFreshHigh);
}

TEST_F(ChooseNodeItemTest, RandomPicksDrawFromTheirPool)
{
    Vesk_ChooseNode_PickItem_RandomFromTopCount xCount;
    struct CountCase
    {
        // With three candidates, 5 is cut to 3, 0 is raised to 1 and a negative count means all of
        // them.
        s32 iCount;
        u32 uPool;
    } axCounts[] = {{5, 3}, {0, 1}, {-1, 3}, {2, 2}};
    for (const CountCase& c : axCounts)
    {
        xCount.m_xCount = ChooseConstant(Kelto_Any_Type(c.iCount));
        ASSERT_TRUE(xCount.PrepareForPicking(nullptr));
        ExpectPoolOf(xCount, {1, 3, 2}, c.uPool, "top count");
    }
    xCount.m_xCount = ChooseConstant(Kelto_Any_Type(2.0f));
    EXPECT_FALSE(xCount.PrepareForPicking(nullptr)) << "a count must be an int";

    Vesk_ChooseNode_PickItem_RandomFromTopPercent xPercent;
    struct PercentCase
    {
        // Ten percent of 25 is 2.5 and gives 2, and 30 percent of 5 is 1.5 and also gives 2, so
        // halves go to the even number. The pool has at least one candidate and at most all of
        // them. Half a percent of 250 would be 1.25, but the expected 2 fits a lower limit of one
        // percent, which gives 2.5.
        f32 fPercent;
        u32 uCandidates;
        u32 uPool;
    } axPercents[] = {{10, 25, 2}, {10, 5, 1}, {30, 5, 2}, {0.5f, 25, 1}, {0.5f, 250, 2}, {250, 5, 5}};
    for (const PercentCase& c : axPercents)
    {
        xPercent.m_xPercent = ChooseConstant(Kelto_Any_Type(c.fPercent));
        ASSERT_TRUE(xPercent.PrepareForPicking(nullptr));
        std::vector<f32> afScores;
        // Multiplying by 7 modulo 11 gives scores out of order, 0, 7, 3, 10 and so on, with
        // repeats after eleven, so the pick really has to sort.
        for (u32 u = 0; u < c.uCandidates; ++u)
            afScores.push_back(static_cast<f32>((u * 7) % 11));
        ExpectPoolOf(xPercent, afScores, c.uPool, "top percent");
    }

    Vesk_ChooseNode_PickItem_RandomNearBest xNear;
    struct NearCase
    {
        // The percentage is taken off the best score: 10 percent below 10 is 9, so 9 itself still
        // counts and 8.9 does not. At 100 percent the limit is 0 and everything passes, and at 0
        // percent only the equal best remain. A best score of 0 leaves the limit at 0, so all
        // three zeros are in.
        f32 fPercent;
        std::vector<f32> afScores;
        u32 uPool;
    } axNear[] = {{10, {9, 10, 8.9f, 9.5f}, 3}, {100, {9, 10, 8.9f, 9.5f}, 4}, {10, {0, 0, 0}, 3}, {0, {4, 2, 4}, 2}};
    for (const NearCase& c : axNear)
    {
        xNear.m_xPercent = ChooseConstant(Kelto_Any_Type(c.fPercent));
        ASSERT_TRUE(xNear.PrepareForPicking(nullptr));
        ExpectPoolOf(xNear, c.afScores, c.uPool, "near best");
    }
}

TEST_F(ChooseNodeItemTest, PickItemFactoryAndBlocks)
{
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(Vesk_ChooseNode_PickItem::Create(4), nullptr);
        EXPECT_TRUE(xReports.Has("Vesk_ChooseNode_PickItem::Create - unhandled item type (4)"));
    }
    for (u32 uType = 0; uType <= 3; ++uType)
    {
        std::unique_ptr<Vesk_ChooseNode_PickItem> pxItem(Vesk_ChooseNode_PickItem::Create(uType));
        ASSERT_NE(pxItem, nullptr);
        EXPECT_EQ(pxItem->GetType(), uType);
        Kelto_Chunk_Memory_Stream xOut(128, true);
        pxItem->WriteToChunkStream(xOut);
        const std::vector<u8> aucBlock = StreamBytes(xOut);
        // Bytes 0 and 4 are the low bytes of the two leading words, so the OR is 0 only if both
        // are.
        EXPECT_EQ(aucBlock[0] | aucBlock[4], 0) << "two zero versions lead";
        if (uType == 0)
        {
            // Kind 0 has no settings, so its block is nothing but the two version words.
            EXPECT_EQ(aucBlock.size(), 8u);
        }
        std::unique_ptr<Vesk_ChooseNode_PickItem> pxRead(Vesk_ChooseNode_PickItem::Create(uType));
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(aucBlock.size()), static_cast<const void*>(aucBlock.data()));
        EXPECT_TRUE(pxRead->ReadFromChunkStream(xIn));
        EXPECT_EQ(xIn.GetPosition(), aucBlock.size());
    }
    // A kind-2 block of version 1 is refused and keeps the constructed 10 percent.
    Vesk_ChooseNode_PickItem_RandomFromTopPercent xPercent;
    Kelto_Chunk_Memory_Stream xOut(128, true);
    Vesk_MetaValue xFifty = ChooseConstant(Kelto_Any_Type(50.0f));
    // The kind's own version leads and the base's follows. Just the first is set to 1, so that is
    // the one the refusal is about.
    xOut << u32(1) << u32(0);
    xFifty.WriteToChunkStream(xOut);
    const std::vector<u8> aucBlock = StreamBytes(xOut);
    Kelto_TestAssertCapture xReports;
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(aucBlock.size()), static_cast<const void*>(aucBlock.data()));
    EXPECT_FALSE(xPercent.ReadFromChunkStream(xIn));
    // The 50 in the block is a valid percentage, so had the refused read taken it over, the
    // preparation would cache 50 instead of 10.
    ASSERT_TRUE(xPercent.PrepareForPicking(nullptr));
    EXPECT_EQ(xPercent.m_fCachedPercent, 10.0f);
}
} // namespace
