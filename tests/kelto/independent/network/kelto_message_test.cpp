/*
 * Exercises the message pool through the Kelto_Network calls that allocate, copy, forward and free
 * messages, then the lookups that turn IDs, GUIDs, reasons and classifications into text. The pool
 * tests run against a server their fixture has started; the lookup tests and the one on an
 * uninitialised network have no fixture. Pool tests give back what they took and several end by
 * expecting an allocation count of zero, so a leaked slot shows in the test that lost it. Expected
 * reports are read through a Kelto_TestAssertCapture opened before the calls that cause them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
class MessagePool : public NetworkFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because StartServer is inherited from it. A fatal assertion
        // in SetUp makes gtest skip the test body, so no pool test runs on a server that failed to
        // start.
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
    }
};

TEST_F(MessagePool, ThePoolHoldsAThousandMessagesAndNeverGrows)
{
    std::vector<Kelto_Message*> apxMessages;
    // The messages carry no data, so neither the shared block nor the heap plays a part and the
    // number of slots is the only limit measured.
    for (u32 u = 0; u < Kelto_Network::MESSAGE_POOL_SIZE; ++u)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER, 0, 0);
        ASSERT_NE(pxMessage, nullptr) << u;
        apxMessages.push_back(pxMessage);
    }
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER, 0, 0), nullptr);
        EXPECT_TRUE(xCapture.Has("failed to allocate network message"));
    }
    // One slot given back is enough for the next request to succeed: slots are reused, and the
    // refusal above left the pool usable.
    Kelto_Network::FreeMessage(apxMessages.back());
    apxMessages.pop_back();
    Kelto_Message* pxAgain = Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER, 0, 0);
    EXPECT_NE(pxAgain, nullptr);
    apxMessages.push_back(pxAgain);
    for (Kelto_Message* pxMessage : apxMessages)
        Kelto_Network::FreeMessage(pxMessage);
    EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 0u);
}

// The one shared 1024-byte block serves one message at a time; a second one, or
// one larger than the block, gets a heap block of its own.
TEST_F(MessagePool, DataComesFromTheSharedBlockWhenFreeElseFromTheHeap)
{
    // Both messages are alive together. 100 bytes would fit the shared block for either, so being
    // second is what sends pxSecond to the heap.
    Kelto_Message* pxFirst = Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER, 100, 0);
    Kelto_Message* pxSecond = Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER, 100, 0);
    ASSERT_TRUE(pxFirst && pxSecond);
    EXPECT_TRUE(pxFirst->OwnsData());
    EXPECT_TRUE(pxSecond->OwnsData());
    // Kept as an address to compare with; it is not read through once pxFirst is freed.
    const void* pShared = pxFirst->GetConstData();
    EXPECT_NE(pxSecond->GetConstData(), pShared);
    // Both blocks are usable to their full size.
    std::memset(pxFirst->GetData(), 0xAB, 100);
    std::memset(pxSecond->GetData(), 0xCD, 100);
    // This releases the shared block before the 1025-byte request, so that request goes to the
    // heap for its size alone and not because the block is taken.
    Kelto_Network::FreeMessage(pxFirst);

    Kelto_Message* pxLarge = Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER, 1025, 0);
    ASSERT_NE(pxLarge, nullptr);
    EXPECT_NE(pxLarge->GetConstData(), pShared);
    std::memset(pxLarge->GetData(), 0xEF, 1025);

    // 1024 bytes still fit the block exactly. It is handed out again although pxSecond and pxLarge
    // are alive, since those hold heap blocks.
    Kelto_Message* pxThird = Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER, 1024, 0);
    ASSERT_NE(pxThird, nullptr);
    EXPECT_EQ(pxThird->GetConstData(), pShared);

    for (Kelto_Message* pxMessage : {pxSecond, pxLarge, pxThird})
        Kelto_Network::FreeMessage(pxMessage);
    EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 0u);
}

TEST_F(MessagePool, CallerDataIsReferencedAndSizeZeroOwnsNothing)
{
    u32 auCaller[2] = {1, 2};
    // With size 0 the caller's pointer is ignored: the message has null data instead of pointing
    // at auCaller.
    Kelto_Message* pxEmpty = Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER, 0, 0, auCaller);
    ASSERT_NE(pxEmpty, nullptr);
    EXPECT_EQ(pxEmpty->GetConstData(), nullptr);
    EXPECT_FALSE(pxEmpty->OwnsData());

    // With a size and a caller's pointer no bytes are copied, so auCaller has to outlive the
    // message.
    Kelto_Message* pxReferencing = Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER, 8, 0, auCaller);
    ASSERT_NE(pxReferencing, nullptr);
    EXPECT_EQ(pxReferencing->GetConstData(), auCaller);
    EXPECT_FALSE(pxReferencing->OwnsData());
    {
        Kelto_TestAssertCapture xCapture;
        // Non-const access to borrowed data still returns the pointer but is reported, so code
        // that only reads should use GetConstData.
        EXPECT_EQ(pxReferencing->GetData(), auCaller);
        EXPECT_TRUE(xCapture.Has("returning non-const ptr to data we don't own"));
    }
    // The shared block stayed free: the next message with data of its own takes it.
    Kelto_Message* pxOwn = Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER, 8, 0);
    // pxOwn is still alive here, so the two messages must not end up with the same address.
    Kelto_Message* pxOther = Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER, 8, 0);
    ASSERT_TRUE(pxOwn && pxOther);
    EXPECT_NE(pxOwn->GetConstData(), pxOther->GetConstData());
    for (Kelto_Message* pxMessage : {pxEmpty, pxReferencing, pxOwn, pxOther})
        Kelto_Network::FreeMessage(pxMessage);
    // Freeing a message that borrowed auCaller must leave the array alone.
    EXPECT_EQ(auCaller[0], 1u);
}

TEST_F(MessagePool, CopiesAndForwardedCopies)
{
    // Eight bytes hold exactly the two words written below, at byte offsets 0 and 4.
    Kelto_Message* pxSource = Kelto_Network::AllocateMessage(KELTO_MSG_RESET, 8, 21);
    ASSERT_NE(pxSource, nullptr);
    pxSource->WriteU32(0, 0x11223344u);
    pxSource->WriteU32(4, 7u);
    pxSource->SetToGuid(5000);
    pxSource->SetFromGuid(6000);
    pxSource->SetGuaranteedDelivery(true);

    // False asks for a data block of the copy's own: the bytes match but the address differs.
    // GUIDs, classification and the guaranteed flag come across as well.
    Kelto_Message* pxCopy = Kelto_Network::CopyMessage(pxSource, false);
    ASSERT_NE(pxCopy, nullptr);
    EXPECT_NE(pxCopy->GetConstData(), pxSource->GetConstData());
    EXPECT_EQ(See(pxCopy).auWords, (std::vector<u32>{0x11223344u, 7u}));
    EXPECT_EQ(pxCopy->GetToGuid(), 5000u);
    EXPECT_EQ(pxCopy->GetFromGuid(), 6000u);
    EXPECT_EQ(pxCopy->GetEntityClassification(), 21u);
    EXPECT_TRUE(pxCopy->IsUsingGuaranteedDelivery());
    EXPECT_FALSE(pxCopy->IsForwardedCopy());
    // True makes the copy point at the source's bytes, so it is valid only while pxSource is and
    // is freed first.
    Kelto_Message* pxShared = Kelto_Network::CopyMessage(pxSource, true);
    ASSERT_NE(pxShared, nullptr);
    EXPECT_EQ(pxShared->GetConstData(), pxSource->GetConstData());
    Kelto_Network::FreeMessage(pxCopy);
    Kelto_Network::FreeMessage(pxShared);

    // A guaranteed message forwarded with the flag false stays guaranteed; the sender
    // is kept when 999 is given.
    Kelto_Network::ForwardMessage(pxSource, KELTO_GUID_SERVER, KELTO_GUID_UNREGISTERED, false, true);
    // No Update is called in between: a forward to the server has reached its handler by the time
    // ForwardMessage returns.
    ASSERT_EQ(ServerHandlerSeen().size(), 1u);
    EXPECT_TRUE(ServerHandlerSeen()[0].bGuaranteed);
    EXPECT_EQ(ServerHandlerSeen()[0].uFrom, 6000u);
    EXPECT_EQ(ServerHandlerSeen()[0].auWords, (std::vector<u32>{0x11223344u, 7u}));
    // The source stays with the caller.
    EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 1u);
    Kelto_Network::FreeMessage(pxSource);

    Kelto_TestAssertCapture xCapture;
    Kelto_Network::ForwardMessage(nullptr, KELTO_GUID_SERVER, 0, false, false);
    EXPECT_TRUE(xCapture.Has("ERROR - message pointer is invalid"));
}

// The pool and the shared data block take no lock.
TEST_F(MessagePool, AllocatingOrFreeingOffTheMainThreadIsReported)
{
    Kelto_TestAssertCapture xCapture;
    Kelto_Message* pxMessage = nullptr;
    std::thread xThread([&pxMessage] { pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER, 0, 0); });
    // Joining first makes the thread's write to pxMessage visible here and keeps the allocation
    // report apart from the later free report.
    xThread.join();
    EXPECT_TRUE(xCapture.Has("network messages are allocated on the main thread only"));
    EXPECT_FALSE(xCapture.Has("freed on the main thread only"));
    std::thread xFree([pxMessage] { Kelto_Network::FreeMessage(pxMessage); });
    xFree.join();
    EXPECT_TRUE(xCapture.Has("network messages are freed on the main thread only"));
    EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 0u);
}

TEST(MessageNetworkDown, NothingIsAllocatedBeforeInitialisation)
{
    // No fixture has started the network, so even a request that needs no data gets null.
    EXPECT_EQ(Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER, 0, 0), nullptr);
    Kelto_TestAssertCapture xCapture;
    Kelto_Network::FreeMessage(nullptr);
    EXPECT_TRUE(xCapture.Has("network not initialised"));
}

// ---------------------------------------------------------------------------
// Names

TEST(MessageNames, MessageIDs)
{
    // A game ID has its top bit set. Without a name it prints as the full decimal value, so 0x8086
    // shows as 32902.
    const struct
    {
        u16 usID;
        const char* szName;
    } axCases[] = {
        {0, "KELTO_MSG_INVALID"},
        {2, "KELTO_MSG_DESTRUCT"},
        {83, "KELTO_MSGID_TELEPORT_ENTITY"},
        {151, "KELTO_MSG_END_OF_STATIC_MESSAGES"},
        {159, "KELTO_MSG_PLAYERDISCONNECTED"},
        {185, "KELTO_MSGID_BEGIN_PLAYER_TELEPORT"},
        {214, "KELTO_MSG_TRIGGER_ACTION"},
        // Beyond the engine's vocabulary: the game's, or the number.
        {215, "[misc (215)]"},
        {0x8001, "TALMOR_MSGID_SAVECHECKPOINT"},
        {0x8086, "[misc (32902)]"},
    };
    for (const auto& x : axCases)
        EXPECT_STREQ(Kelto_Network::GetMsgIDName(x.usID), x.szName) << x.usID;
}

TEST(MessageNames, GuidsReasonsAndClassifications)
{
    EXPECT_STREQ(Kelto_Network::GetGuidName(0), "KELTO_GUID_SERVER");
    EXPECT_STREQ(Kelto_Network::GetGuidName(11), "KELTO_GUID_PLAYERS_CLIENTMACHINE");
    // 7 has no name: its number, and the description leaves the caller's text.
    const char* szFirst = Kelto_Network::GetGuidName(7);
    // Both results are held before either is compared: the text for the second number must not
    // overwrite the text returned for the first.
    const char* szSecond = Kelto_Network::GetGuidName(1234);
    EXPECT_STREQ(szFirst, "7");
    EXPECT_STREQ(szSecond, "1234");
    const char* szStart = "start";
    // The description is passed in with the caller's fallback text, which is replaced only when
    // there is something to say about the GUID.
    Kelto_Network::GetGuidDesc(7, szStart);
    EXPECT_STREQ(szStart, "start");

    EXPECT_STREQ(Kelto_Network::GetNDRName(1), "KELTO_NDR_UNKNOWN");
    EXPECT_STREQ(Kelto_Network::GetNDRName(27), "KELTO_NDR_CLIENTQUIT");
    EXPECT_STREQ(Kelto_Network::GetNDRName(100), "KELTO_NDR_START_PROJECT_REASONS");
    {
        Kelto_TestAssertCapture xCapture;
        // Unlike a GUID, a reason without a name yields null and not its number, so callers have
        // to check before printing it.
        EXPECT_EQ(Kelto_Network::GetNDRName(29), nullptr);
        EXPECT_TRUE(xCapture.Has("Missing NDR Description"));
    }
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(Kelto_Network::GetNDRName(7), nullptr);
    }

    EXPECT_STREQ(Kelto_Network::GetEntityClassificationName(0), "KeltoEntityClass_NotSet");
    EXPECT_STREQ(Kelto_Network::GetEntityClassificationName(52), "KeltoEntityClass_ProxyTrigger");
    EXPECT_STREQ(Kelto_Network::GetEntityClassificationName(95), "KeltoEntityClass_Physics_TwoBodyConstraint");
    // 89 and 90 are named by the game or the registry; neither names them yet.
    EXPECT_STREQ(Kelto_Network::GetEntityClassificationName(89), "89");
    EXPECT_STREQ(Kelto_Network::GetEntityClassificationName(0x8005), "32773");
    const char* szClass = "no entity class";
    // The return value tells whether szClass was replaced; on false the caller's text stands.
    EXPECT_FALSE(Kelto_Network::GetEntityClassificationDesc(90, szClass));
    EXPECT_STREQ(szClass, "no entity class");
}
} // namespace
