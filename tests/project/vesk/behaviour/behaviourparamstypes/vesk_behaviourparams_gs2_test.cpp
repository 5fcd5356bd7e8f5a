/*
 * Checks the three GS2 behaviour parameter records: their defaults from the factory, the message
 * that overwrites a node's fields, and their stored form across versions. The helpers turn records
 * into bytes and back, so a test can compare whole records or build an older layout by hand around
 * BaseBlock. Read returns the bytes left over, and 0 there shows that the reader took the layout
 * exactly. Messages are allocated from the network layer, which the fixture starts as a server
 * first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/vesk/behaviour/behaviourparamstypes/vesk_behaviourparams_gs2.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/kelto_test_bytes.h"

namespace
{
class GS2ParamsTest : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false));
    }
    // The base record's block with its report-to-brain flag.
    static std::vector<u8> BaseBlock(bool bNotify)
    {
        Vesk_BehaviourParams xBase(7);
        xBase.SetNotifyBrainOnFinish(bNotify);
        Kelto_Chunk_Memory_Stream xOut(64, true);
        xBase.WriteToChunkStream(xOut);
        // Cut at the write position, so the unused rest of the stream's buffer does not get into
        // the bytes.
        return std::vector<u8>(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
    }
    // Reads the record; the bytes left unread come back.
    static u32 Read(Vesk_BehaviourParams& rxParams, const std::vector<u8>& au, bool bExpectOk = true)
    {
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), au.data());
        EXPECT_EQ(rxParams.ReadFromChunkStream(xIn), bExpectOk);
        return xIn.GetBytesLeft();
    }
    static std::vector<u8> Written(const Vesk_BehaviourParams& xParams)
    {
        Kelto_Chunk_Memory_Stream xOut(64, true);
        xParams.WriteToChunkStream(xOut);
        return std::vector<u8>(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
    }
    // Passes the bytes to the record as a node-parameters message and returns whether the record
    // took it. The message is released here, after the handler has returned.
    static bool Offer(Vesk_BehaviourParams& rxParams, const std::vector<u8>& au)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_VESK_GS2_SET_NODE_PARAMS,
                                                                  static_cast<u32>(au.size()), 0, au.data());
        const bool bHandled = rxParams.HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return bHandled;
    }
};

TEST_F(GS2ParamsTest, TheFactoryMakesEachRecordWithItsDefaults)
{
    struct Case
    {
        u32 uType;
        const char* szName;
    } axCases[] = {{2, "GS2 Node"}, {3, "GS2 Spline"}, {4, "GS2 Attractor En-Route"}};
    for (const Case& c : axCases)
    {
        // The behaviour type is the record type plus 5, so 2 is made with 7. Two different numbers
        // expose a factory that mixes them up.
        Vesk_BehaviourParams* pxParams = Vesk_BehaviourParams::Create(c.uType, c.uType + 5);
        ASSERT_NE(pxParams, nullptr) << c.uType;
        EXPECT_STREQ(pxParams->GetName(), c.szName);
        EXPECT_TRUE(pxParams->IsBaseOrDerivativeOf(c.uType));
        EXPECT_TRUE(pxParams->IsBaseOrDerivativeOf(1));
        // A node is tested against 3 and the others against 2, so no record is asked about its own
        // type. Type 1 above is the common base they all answer to.
        EXPECT_FALSE(pxParams->IsBaseOrDerivativeOf(c.uType == 2 ? 3 : 2));
        EXPECT_EQ(pxParams->GetBehaviourType(), c.uType + 5);
        delete pxParams;
    }
    Vesk_BehaviourParams_GS2Spline xSpline;
    EXPECT_EQ(xSpline.m_eMoveMode, 3);
    EXPECT_EQ(xSpline.m_iRetries, 1);
    EXPECT_TRUE(xSpline.GetNotifyBrainOnFinish());
    Vesk_BehaviourParams_GS2Node xNode;
    EXPECT_EQ(xNode.m_uAnimTemplateId, 0xFFFFFFFFu);
    EXPECT_TRUE(xNode.GetNotifyBrainOnFinish());
    Vesk_BehaviourParams_GS2AttractorEnRoute xAttractor;
    EXPECT_FALSE(xAttractor.GetNotifyBrainOnFinish());
}

TEST_F(GS2ParamsTest, SetNodeParamsReplacesTheMaskedFieldsAndIgnoresShortPayloads)
{
    Kelto_TestBytes b;
    // The payload is 24 bytes: the mask at 0, the finish byte at 4 with three filler bytes, the
    // template at 8, the exit condition at 12, and the minimum and maximum timeouts at 16 and 20.
    // A mask of 0 is accepted and changes nothing.
    b.U32(0).U8(1).U8(0).U8(0).U8(0).U32(42).S32(3).F32(1.5f).F32(2.5f);
    std::vector<u8> au = b.Get();
    Vesk_BehaviourParams_GS2Node xNode;
    EXPECT_TRUE(Offer(xNode, au));
    EXPECT_FALSE(xNode.m_bFinishAtOnce);
    EXPECT_EQ(xNode.m_uAnimTemplateId, 0xFFFFFFFFu);
    // Sets the five lowest bits of the mask, one for each field.
    au[0] = 0x1F;
    // One byte short, 23 instead of 24. The message still counts as handled, but no field may
    // change, not even those whose bytes are complete.
    std::vector<u8> auShort(au.begin(), au.end() - 1);
    EXPECT_TRUE(Offer(xNode, auShort));
    EXPECT_FALSE(xNode.m_bFinishAtOnce);
    EXPECT_EQ(xNode.m_fMaxTimeout, 0.0f);
    EXPECT_TRUE(Offer(xNode, au));
    EXPECT_TRUE(xNode.m_bFinishAtOnce);
    EXPECT_EQ(xNode.m_uAnimTemplateId, 42u);
    EXPECT_EQ(xNode.m_eExitCondition, 3);
    EXPECT_EQ(xNode.m_fMinTimeout, 1.5f);
    EXPECT_EQ(xNode.m_fMaxTimeout, 2.5f);
    // One bit: only the maximum.
    au[0] = 0x10;
    // Bytes 20 to 23 hold the maximum timeout, which becomes 0.0. The minimum keeps its 1.5
    // because its mask bit is now clear.
    au[20] = au[21] = au[22] = au[23] = 0;
    EXPECT_TRUE(Offer(xNode, au));
    EXPECT_EQ(xNode.m_fMaxTimeout, 0.0f);
    EXPECT_EQ(xNode.m_fMinTimeout, 1.5f);
    // Other messages are not the record's.
    Kelto_Message* pxOther = Kelto_Network::AllocateMessage(KELTO_MSG_VESK_GS2_USE_NODE, 8, 0);
    EXPECT_FALSE(xNode.HandleMessage(pxOther));
    Kelto_Network::FreeMessage(pxOther);
    Vesk_BehaviourParams_GS2Spline xSpline;
    // The same payload is refused by a spline record: the message belongs to nodes.
    EXPECT_FALSE(Offer(xSpline, au));
}

TEST_F(GS2ParamsTest, RecordsRoundTripAndOldVersionsDeriveWhatTheyLack)
{
    Vesk_BehaviourParams_GS2Node xNode;
    xNode.m_bFinishAtOnce = true;
    xNode.m_eExitCondition = 2;
    xNode.m_fMaxTimeout = 4.0f;
    Vesk_BehaviourParams_GS2Node xNodeCopy;
    EXPECT_EQ(Read(xNodeCopy, Written(xNode)), 0u);
    EXPECT_EQ(Written(xNodeCopy), Written(xNode));
    Vesk_BehaviourParams_GS2Spline xSpline;
    // The values differ from the defaults, mode 3 and 1 retry, so a field lost on the way would
    // show up in the comparison of bytes.
    xSpline.m_eMoveMode = 1;
    xSpline.m_bAuxFlag = true;
    xSpline.m_iRetries = 4;
    Vesk_BehaviourParams_GS2Spline xSplineCopy;
    EXPECT_EQ(Read(xSplineCopy, Written(xSpline)), 0u);
    EXPECT_EQ(Written(xSplineCopy), Written(xSpline));
    Vesk_BehaviourParams_GS2AttractorEnRoute xAttractor;
    xAttractor.m_fOffsetRadius = 2.0f;
    xAttractor.m_iRetries = 3;
    Vesk_BehaviourParams_GS2AttractorEnRoute xAttractorCopy;
    EXPECT_EQ(Read(xAttractorCopy, Written(xAttractor)), 0u);
    EXPECT_EQ(Written(xAttractorCopy), Written(xAttractor));

    // Version 0 attractor records: the use flag from the radius.
    for (float fRadius : {0.004f, 0.006f})
    {
        Kelto_TestBytes b;
        b.U32(0).Bytes(BaseBlock(false)).U32(77).F32(fRadius);
        Vesk_BehaviourParams_GS2AttractorEnRoute x;
        EXPECT_EQ(Read(x, b.Get()), 0u);
        EXPECT_EQ(x.m_bUseOffsetRadius, fRadius > 0.005f) << fRadius;
        EXPECT_EQ(x.m_fOffsetRadius, fRadius);
        EXPECT_EQ(x.m_iRetries, 1);
    }
    // Version 1 spline: use flag derived, retries 1, aux false, report-to-brain forced on.
    {
        Kelto_TestBytes b;
        b.U32(1).Bytes(BaseBlock(false)).U32(9).S32(2).F32(0.5f).U8(1);
        Vesk_BehaviourParams_GS2Spline x;
        // Set beforehand to show that reading resets the flag when the stored version has no value
        // for it.
        x.m_bAuxFlag = true;
        EXPECT_EQ(Read(x, b.Get()), 0u);
        EXPECT_TRUE(x.m_bUseOffsetRadius);
        EXPECT_TRUE(x.m_bKeepMomentum);
        EXPECT_EQ(x.m_iRetries, 1);
        EXPECT_FALSE(x.m_bAuxFlag);
        EXPECT_TRUE(x.GetNotifyBrainOnFinish());
    }
    // Version 5 keeps the stored flag; version 0 node records force it on.
    {
        Kelto_TestBytes b;
        b.U32(5).Bytes(BaseBlock(false)).U32(9).S32(2).F32(0.5f).U8(0).U8(0).S32(2).U8(1);
        Vesk_BehaviourParams_GS2Spline x;
        EXPECT_EQ(Read(x, b.Get()), 0u);
        EXPECT_FALSE(x.GetNotifyBrainOnFinish());
        // The radius of 0.5 would turn the flag on if it were derived as in version 1. Here the
        // stored 0 wins.
        EXPECT_FALSE(x.m_bUseOffsetRadius);
        EXPECT_EQ(x.m_iRetries, 2);
        Kelto_TestBytes n0, n1;
        // The two records differ in the version word alone, so the different flags below can come
        // only from the version.
        n0.U32(0).Bytes(BaseBlock(false)).U8(0).U32(5).S32(1).F32(1.0f).F32(2.0f);
        n1.U32(1).Bytes(BaseBlock(false)).U8(0).U32(5).S32(1).F32(1.0f).F32(2.0f);
        Vesk_BehaviourParams_GS2Node xOld, xNew;
        EXPECT_EQ(Read(xOld, n0.Get()), 0u);
        EXPECT_EQ(Read(xNew, n1.Get()), 0u);
        EXPECT_TRUE(xOld.GetNotifyBrainOnFinish());
        EXPECT_FALSE(xNew.GetNotifyBrainOnFinish());
    }
    // Unknown versions report and read nothing after the version word.
    struct Case
    {
        Vesk_BehaviourParams* pxParams;
        u32 uVersion;
        const char* szReport;
    } axCases[] = {
        {new Vesk_BehaviourParams_GS2Node, 2, "Vesk_BehaviourParams_GS2Node::ReadFromChunkStream - unhandled chunk version (2)"},
        {new Vesk_BehaviourParams_GS2Spline, 6, "Vesk_BehaviourParams_GS2Spline::ReadFromChunkStream - unhandled chunk version (6)"},
        {new Vesk_BehaviourParams_GS2AttractorEnRoute, 4,
         "Vesk_BehaviourParams_GS2AttractorEnRoute::ReadFromChunkStream - unhandled chunk version (4)"},
    };
    for (Case& c : axCases)
    {
        // A capture per case, so a report is looked for among those of its own record.
        Kelto_TestAssertCapture xCapture;
        Kelto_TestBytes b;
        b.U32(c.uVersion).Bytes(BaseBlock(true)).U32(0).U32(0);
        const std::vector<u8> au = b.Get();
        // What remains is the whole record less the 4 bytes of the version word, so the reader
        // stopped before the base block.
        EXPECT_EQ(Read(*c.pxParams, au, false), au.size() - 4);
        EXPECT_TRUE(xCapture.Has(c.szReport)) << c.szReport;
        delete c.pxParams;
    }
}
} // namespace
