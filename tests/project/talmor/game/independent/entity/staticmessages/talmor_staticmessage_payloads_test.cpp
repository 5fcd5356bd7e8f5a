/*
 * Checks that static messages stored in current and older layouts end up as the right in-memory
 * records. Most tests build a payload byte by byte and pass it to Load, which finds the
 * descriptor, allocates and defaults the record, lets the descriptor read the payload and returns
 * how many bytes it took; the test then looks at the newest record through Last. The move start
 * test feeds a whole stored record to the chunk reader instead. Loaded messages stay in the
 * fixture until teardown, which frees their payloads before shutting the message system down.
 */
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_staticmessages.h"
#include "kelto/independent/entity/kelto_staticmessage.h"
#include "kelto/independent/entity/staticmessages/kelto_staticmessage_catalogue.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/entity/staticmessages/talmor_staticmessage_payloads.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "support/kelto_test_bytes.h"

namespace
{
class TalmorStaticMessageTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_StaticMessage_System::Initialise(); }
    void TearDown() override
    {
        // Payloads are kept until here so that tests can go on reading the records through Last.
        for (Kelto_StaticMessage& x : m_axMessages)
            x.FreeData();
        Kelto_StaticMessage_System::Shutdown();
    }

    // Loads one message of the id as the level loader does: sized and defaulted by the
    // descriptor, then read from the stored payload. Returns the bytes the reader took.
    u32 Load(u16 usID, const Kelto_TestBytes& xPayload)
    {
        Kelto_StaticMessage_ClassBase* pxClass = Kelto_StaticMessage_Catalogue::FindClass(usID);
        // ASSERT_NE cannot be used in a function that returns a value, so the failure is noted
        // here and the null is handled by returning 0.
        EXPECT_NE(pxClass, nullptr) << usID;
        if (!pxClass)
            return 0;
        m_axMessages.emplace_back();
        Kelto_StaticMessage& rx = m_axMessages.back();
        rx.m_usID = usID;
        rx.AllocateData((u16)pxClass->GetDataSize(rx), true);
        // Defaults have to be in place before the read: a field that an older layout does not
        // store keeps the value set here.
        pxClass->InitialiseData(rx);
        const std::vector<u8>& auc = xPayload.Get();
        // An empty vector may give a null data pointer, so an empty payload gets the address of an
        // empty string instead.
        Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), auc.empty() ? (const void*)"" : (const void*)auc.data());
        pxClass->ReadFromChunkStream(xStream, rx);
        // This can be less than the payload size, which is how tests see that a reader stopped
        // early.
        return xStream.GetPosition();
    }
    // The bytes are reinterpreted without a check, so T must be the record type of the id loaded
    // last.
    template <class T> const T& Last() const { return *reinterpret_cast<const T*>(m_axMessages.back().m_pData); }

    // A deque keeps each message in place: a copy would allocate a payload nobody frees.
    std::deque<Kelto_StaticMessage> m_axMessages;
};

TEST_F(TalmorStaticMessageTest, TheCatalogueHoldsTheGamesDescriptors)
{
    struct Case
    {
        u16 usID;
        u32 uSize;
    } axCases[] = {
        {KELTO_MSG_SPAWN, 28},
        {TALMOR_MSGID_SAVECHECKPOINT, 1},
        {TALMOR_MSGID_END_LEVEL, 16},
        {TALMOR_MSGID_FORCE_STATE, 16},
        {TALMOR_MSGID_PHYSICALOBJECT_SETHEALTH, 16},
        {TALMOR_MSGID_DISABLECONTROLS, 12},
        {TALMOR_MSGID_ENABLECONTROLS, 12},
        {TALMOR_MSGID_INCOMING_WAVE_DESCRIPTION, 188},
        {TALMOR_MSGID_SET_BULLETCAM_OVERRIDE_BLUEPRINT, 4},
    };
    // The sizes are asked for a message without id or data, so they come from the descriptor
    // alone.
    Kelto_StaticMessage xEmpty;
    for (const Case& x : axCases)
    {
        Kelto_StaticMessage_ClassBase* pxClass = Kelto_StaticMessage_Catalogue::FindClass(x.usID);
        ASSERT_NE(pxClass, nullptr) << x.usID;
        EXPECT_EQ(pxClass->GetID(), x.usID);
        EXPECT_EQ(pxClass->GetDataSize(xEmpty), x.uSize) << x.usID;
    }
    // Ids inside the range that are unassigned, and the two markers that bound it, must find no
    // descriptor.
    for (u16 usUnused : {u16(TALMOR_MSGID_INFILTRATE_MODE_UNUSED), u16(0x800E), u16(0x800F),
                         u16(TALMOR_MSGID_START_OF_STATIC_MESSAGES), u16(TALMOR_MSGID_END_OF_STATIC_MESSAGES)})
        EXPECT_EQ(Kelto_StaticMessage_Catalogue::FindClass(usUnused), nullptr) << usUnused;
    u32 uGameIds = 0;
    // Both markers are without a descriptor, so the sum counts the real messages between them.
    // Adding or removing a game message changes the 47 below.
    for (u32 u = TALMOR_MSGID_START_OF_STATIC_MESSAGES; u < TALMOR_MSGID_END_OF_STATIC_MESSAGES; ++u)
        uGameIds += Kelto_StaticMessage_Catalogue::FindClass((int)u) != nullptr;
    EXPECT_EQ(uGameIds, 47u);

    // A second registration of the game's list leaves one descriptor per id.
    const u32 uBefore = Kelto_StaticMessage_Catalogue::GetNumClasses();
    // The first registration already happened, so each class offered here meets an id that is
    // taken.
    Kelto_StaticMessage_Catalogue::Project_RegisterClasses();
    EXPECT_EQ(Kelto_StaticMessage_Catalogue::GetNumClasses(), uBefore);
}

TEST_F(TalmorStaticMessageTest, DefaultsAreSetWithoutAllocatingTwice)
{
    Kelto_StaticMessage_ClassBase* pxClass = Kelto_StaticMessage_Catalogue::FindClass(TALMOR_MSGID_FORCE_STATE);
    ASSERT_NE(pxClass, nullptr);
    m_axMessages.emplace_back();
    Kelto_StaticMessage& rx = m_axMessages.back();
    // The message has no data yet, so this call allocates the 16 bytes as well as setting the
    // defaults.
    pxClass->InitialiseData(rx);
    ASSERT_NE(rx.m_pData, nullptr);
    EXPECT_EQ(rx.m_usDataSize, 16);
    const u8* pucFirst = rx.m_pData;
    pxClass->InitialiseData(rx);
    // The same pointer shows that the second call set the defaults in the existing block. A new
    // block would leave the first one without an owner.
    EXPECT_EQ(rx.m_pData, pucFirst);
    const Talmor_Message_ForceState& x = Last<Talmor_Message_ForceState>();
    EXPECT_EQ(x.m_uWeaponIndex, 4u);
    EXPECT_EQ(x.m_uStance, 4u);
    EXPECT_FALSE(x.m_bInstant);
    // The padding the wire carries stays zero.
    EXPECT_EQ(rx.m_pData[13] | rx.m_pData[14] | rx.m_pData[15], 0);

    // No data at all: the reader does nothing.
    Kelto_StaticMessage xNoData;
    Kelto_TestBytes xBytes;
    xBytes.U32(1);
    Kelto_Chunk_Memory_Stream xStream((u32)xBytes.Get().size(), xBytes.Get().data());
    pxClass->ReadFromChunkStream(xStream, xNoData);
    // Four bytes were available, yet the position stays at 0: the reader does not take even the
    // version word when there is no record to fill.
    EXPECT_EQ(xStream.GetPosition(), 0u);
}

TEST_F(TalmorStaticMessageTest, OlderLayoutsReadTheirBytes)
{
    Kelto_TestBytes xNoData;
    // Only a version word is stored, and it is consumed although no field follows.
    xNoData.U32(7);
    EXPECT_EQ(Load(TALMOR_MSGID_AUTO_TAG, xNoData), 4u);

    Kelto_TestBytes xAlert;
    // Version 0 stores the alert state alone: 4 + 4 = 8 bytes. The target-players flag is not in
    // the payload and keeps its default of true.
    xAlert.U32(0).S32(2);
    EXPECT_EQ(Load(TALMOR_MSGID_SET_ALERT_STATE, xAlert), 8u);
    EXPECT_EQ(Last<Talmor_Message_SetAlertState>().m_iAlertState, 2);
    EXPECT_TRUE(Last<Talmor_Message_SetAlertState>().m_bTargetPlayers);

    Kelto_TestBytes xForce;
    // Version 0 has three words and eight single bytes, 12 + 8 = 20, which are read into a record
    // of 16.
    xForce.U32(0).U32(1).U32(2).U8(1).U8(1).U8(0).U8(1).U8(1).U8(0).U8(0).U8(0);
    EXPECT_EQ(Load(TALMOR_MSGID_FORCE_STATE, xForce), 20u);
    EXPECT_EQ(Last<Talmor_Message_ForceState>().m_uStance, 2u);
    EXPECT_TRUE(Last<Talmor_Message_ForceState>().m_bInstant);

    Kelto_TestBytes xEnd;
    // Version 2 takes 20 bytes: the version, four bytes, two words and four bytes. The end reason
    // is the second of the two words, 5 and not 7.
    xEnd.U32(2).U8(0).U8(0).U8(0).U8(0).U32(7).U32(5).U8(1).U8(0).U8(0).U8(0);
    EXPECT_EQ(Load(TALMOR_MSGID_END_LEVEL, xEnd), 20u);
    EXPECT_FALSE(Last<Talmor_Message_EndLevel>().m_bSuccess);
    EXPECT_EQ(Last<Talmor_Message_EndLevel>().m_uEndReason, 5u);
    EXPECT_TRUE(Last<Talmor_Message_EndLevel>().m_bReservedFlag);

    Kelto_TestBytes xUnknown;
    // Version 3 is not a layout the reader knows: it takes the version word, leaves the other four
    // bytes, and the guid keeps its default of 999.
    xUnknown.U32(3).U32(1);
    EXPECT_EQ(Load(TALMOR_MSGID_ADD_OR_REMOVE_SQUAD_MEMBER, xUnknown), 4u);
    EXPECT_EQ(Last<Talmor_Message_SquadMember>().m_uActorGuid, 999u);

    Kelto_TestBytes xHealth;
    // The version word is read but not stored, so 20 payload bytes fill a record of 16.
    xHealth.U32(0).F32(0.5f).U32(1).U32(0xABCD).U32(1234);
    EXPECT_EQ(Load(TALMOR_MSGID_PHYSICALOBJECT_SETHEALTH, xHealth), 20u);
    EXPECT_EQ(Last<Talmor_Message_PhysicalObject_SetHealth>().m_uSetMethod, 1u);
    EXPECT_EQ(Last<Talmor_Message_PhysicalObject_SetHealth>().m_uAttackerGuid, 1234u);
}

TEST_F(TalmorStaticMessageTest, OldTutorialPromptsAreRenumbered)
{
    // The shift depends on the stored version and on the id: in version 0 requests 8 stays, 9
    // becomes 12 and 33 becomes 46. Requests are renumbered up to version 9 and removals up to
    // version 1; from versions 10 and 2 on, 40 stays 40.
    struct Case
    {
        u16 usID;
        u32 uVersion;
        u32 uStored;
        u32 uExpected;
    } axCases[] = {
        {TALMOR_MSGID_REQUEST_TUTORIAL_PROMPT, 0, 8, 8},   {TALMOR_MSGID_REQUEST_TUTORIAL_PROMPT, 0, 9, 12},
        {TALMOR_MSGID_REQUEST_TUTORIAL_PROMPT, 0, 33, 46}, {TALMOR_MSGID_REQUEST_TUTORIAL_PROMPT, 0, 51, 63},
        {TALMOR_MSGID_REQUEST_TUTORIAL_PROMPT, 9, 40, 42}, {TALMOR_MSGID_REQUEST_TUTORIAL_PROMPT, 10, 40, 40},
        {TALMOR_MSGID_REMOVE_TUTORIAL_PROMPT, 0, 40, 43},  {TALMOR_MSGID_REMOVE_TUTORIAL_PROMPT, 1, 40, 42},
        {TALMOR_MSGID_REMOVE_TUTORIAL_PROMPT, 2, 40, 40},
    };
    for (const Case& x : axCases)
    {
        Kelto_TestBytes xBytes;
        xBytes.U32(x.uVersion).U32(x.uStored);
        // Requests from version 8 on carry three more bytes and two words, 19 bytes in all. The
        // rows with older versions end after the id, at 8 bytes.
        if (x.usID == TALMOR_MSGID_REQUEST_TUTORIAL_PROMPT && x.uVersion >= 8)
            xBytes.U8(0).U8(0).U8(1).U32(0).U32(0);
        const u32 uRead = Load(x.usID, xBytes);
        EXPECT_EQ(uRead, (u32)xBytes.Get().size()) << x.usID << " v" << x.uVersion;
        // The two messages have different record types, so the id decides which one the payload is
        // read as.
        const u32 uId = x.usID == TALMOR_MSGID_REQUEST_TUTORIAL_PROMPT
                            ? Last<Talmor_Message_RequestTutorialPrompt>().m_uPromptId
                            : Last<Talmor_Message_RemoveTutorialPrompt>().m_uPromptId;
        EXPECT_EQ(uId, x.uExpected) << x.usID << " v" << x.uVersion << " id " << x.uStored;
    }

    // Version 7 reads the priority flag and clears it; version 4 skips 3 bytes after has-text.
    Kelto_TestBytes xSeven;
    // 4 + 4 + 3 + 4 + 4 = 19 bytes. The flag bytes are all 1, so a false priority shows that it
    // was cleared and not just read as 0.
    xSeven.U32(7).U32(54).U8(1).U8(1).U8(1).U32(3).U32(0x1234);
    EXPECT_EQ(Load(TALMOR_MSGID_REQUEST_TUTORIAL_PROMPT, xSeven), 19u);
    EXPECT_FALSE(Last<Talmor_Message_RequestTutorialPrompt>().m_bPriority);
    EXPECT_EQ(Last<Talmor_Message_RequestTutorialPrompt>().m_uTextString, 0x1234u);
    Kelto_TestBytes xFour;
    // 4 + 4 + 1 + 3 + 4 + 4 + 1 = 21 bytes. The page of 3 and the timed flag come out right only
    // if exactly three bytes are skipped after the first flag.
    xFour.U32(4).U32(54).U8(1).U8(0).U8(0).U8(0).U32(3).U32(0x99).U8(1);
    EXPECT_EQ(Load(TALMOR_MSGID_REQUEST_TUTORIAL_PROMPT, xFour), 21u);
    EXPECT_EQ(Last<Talmor_Message_RequestTutorialPrompt>().m_uTextPage, 3u);
    EXPECT_TRUE(Last<Talmor_Message_RequestTutorialPrompt>().m_bTimed);
}

TEST_F(TalmorStaticMessageTest, StoredCountsStayInsideTheRecord)
{
    // Controls: words past the second are dropped, missing ones stay 0, and a count larger
    // than the payload reads only what is there.
    Kelto_TestBytes xThree;
    // The third word is dropped from the record but still read past, so 4 + 4 + 12 = 20 bytes are
    // taken.
    xThree.U32(0).U32(3).U32(1).U32(2).U32(3);
    EXPECT_EQ(Load(TALMOR_MSGID_DISABLECONTROLS, xThree), 20u);
    EXPECT_EQ(Last<Talmor_Message_Controls>().m_uWordCount, 2u);
    EXPECT_EQ(Last<Talmor_Message_Controls>().m_auWords[1], 2u);
    // Control 33 is bit 1 of word 1, and that word holds 2. Control 64 would be in a third word,
    // which the record does not have, so it reads as not set.
    EXPECT_TRUE(Last<Talmor_Message_Controls>().IsControlSet(33));
    EXPECT_FALSE(Last<Talmor_Message_Controls>().IsControlSet(64));
    Kelto_TestBytes xOne;
    // The highest bit of word 0 is control 31.
    xOne.U32(0).U32(1).U32(0x80000000u);
    EXPECT_EQ(Load(TALMOR_MSGID_ENABLECONTROLS, xOne), 12u);
    EXPECT_TRUE(Last<Talmor_Message_Controls>().IsControlSet(31));
    EXPECT_EQ(Last<Talmor_Message_Controls>().m_auWords[1], 0u);
    Kelto_TestBytes xHuge;
    // The count is far larger than the single word that follows, so reading ends with the payload
    // at 12 bytes.
    xHuge.U32(0).U32(0xFFFFFFFFu).U32(5);
    EXPECT_EQ(Load(TALMOR_MSGID_ENABLECONTROLS, xHuge), 12u);
    EXPECT_EQ(Last<Talmor_Message_Controls>().m_auWords[0], 5u);

    // Wave v0 with 2 entries: count, the entries, then the rest of the stored array and 60 bytes.
    Kelto_TestBytes xWave;
    // Each entry is three words, with the count last: (11, 12, 3) and (21, 22, 4).
    xWave.U32(0).U32(2).U32(11).U32(12).U32(3).U32(21).U32(22).U32(4);
    // The record has room for 15 entries of 12 bytes: 13 unused ones make 156, and 156 + 60 = 216.
    // The filler value would show up if any of it were stored.
    for (u32 u = 0; u < 216; ++u)
        xWave.U8(0xEE);
    EXPECT_EQ(Load(TALMOR_MSGID_INCOMING_WAVE_DESCRIPTION, xWave), 4u + 4u + 24u + 216u);
    EXPECT_EQ(Last<Talmor_Message_IncomingWaveDescription>().m_uEntryCount, 2u);
    EXPECT_EQ(Last<Talmor_Message_IncomingWaveDescription>().m_axEntries[1].m_uCount, 4u);
    // An entry past the stored count keeps its default of 1, so the skipped filler did not reach
    // it.
    EXPECT_EQ(Last<Talmor_Message_IncomingWaveDescription>().m_axEntries[2].m_uCount, 1u);

    // Seventeen stored entries (v2): fifteen kept, the two extra passed over.
    Kelto_TestBytes xLong;
    // Version 2 has one more word between the count and the entries.
    xLong.U32(2).U32(17).U32(9);
    for (u32 u = 0; u < 17; ++u)
        xLong.U32(u).U32(100 + u).U32(200 + u);
    // All 12 + 17 * 12 = 216 bytes are taken, including those of the two entries that are not
    // kept.
    EXPECT_EQ(Load(TALMOR_MSGID_INCOMING_WAVE_DESCRIPTION, xLong), (u32)xLong.Get().size());
    EXPECT_EQ(Last<Talmor_Message_IncomingWaveDescription>().m_uEntryCount, 15u);
    // The last entry kept is number 14, with a count of 200 + 14.
    EXPECT_EQ(Last<Talmor_Message_IncomingWaveDescription>().m_axEntries[14].m_uCount, 214u);
    // An old (v1) record claiming 30 entries: no negative skip, the reader stops at the payload's end.
    Kelto_TestBytes xOld;
    // Filling up to 15 from a count of 30 would mean skipping -15 entries. The payload holds 20
    // entries, 252 bytes in all, and the read must end there.
    xOld.U32(1).U32(30).U32(0);
    for (u32 u = 0; u < 20; ++u)
        xOld.U32(u).U32(u).U32(u);
    EXPECT_EQ(Load(TALMOR_MSGID_INCOMING_WAVE_DESCRIPTION, xOld), (u32)xOld.Get().size());
    EXPECT_EQ(Last<Talmor_Message_IncomingWaveDescription>().m_uEntryCount, 15u);
}

TEST_F(TalmorStaticMessageTest, SpawnRecordsOfEveryGameVersion)
{
    // The first word tells the layouts apart: an engine version of 6 starts an engine record,
    // while 1000 or 1003 is a game version stored ahead of it. Where a layout leaves out the guid,
    // alert state or flag, the row expects the defaults 999, 0 and true.
    struct Case
    {
        const char* szName;
        std::vector<u32> auLead; // before the engine record
        u32 uEngineVersion;
        std::vector<u32> auTail; // after the engine record (words)
        bool bFlag;
        // Written as the sum of the parts read. The current layout takes one flag byte of the four
        // stored, while the 1003 layout takes the flag and the three bytes after it.
        u32 uExpectedRead;
        s32 iAlert;
        bool bTargetPlayers;
        u32 uGuid;
    } axCases[] = {
        {"current", {}, 6, {1004, 3}, true, 4 + 16 + 2 + 4 + 4 + 1, 3, false, 77},
        {"game 1000 first", {}, 1000, {2}, false, 4 + 4, 2, true, 999},
        {"game 1003 first", {1003}, 6, {1}, true, 4 + 4 + 16 + 2 + 4 + 1 + 3, 1, false, 77},
        {"engine only, game 999", {}, 6, {999}, false, 4 + 16 + 2 + 4, 0, true, 77},
    };
    for (const Case& x : axCases)
    {
        Kelto_TestBytes xBytes;
        for (u32 u : x.auLead)
            xBytes.U32(u);
        xBytes.U32(x.uEngineVersion);
        // Only an engine record is followed by these fields, with the guid 77 as the last of the
        // four words. In the row with 1000 the word is a game version and the tail comes straight
        // after it.
        if (x.uEngineVersion == 6)
            xBytes.U32(1).U32(2).U32(3).U32(77).U8(1).U8(0);
        for (u32 u : x.auTail)
            xBytes.U32(u);
        // The stored flag is 0 and the default is true, so a false result shows that the flag was
        // read.
        if (x.bFlag)
            xBytes.U8(0).U8(0).U8(0).U8(0);
        EXPECT_EQ(Load(KELTO_MSG_SPAWN, xBytes), x.uExpectedRead) << x.szName;
        const Talmor_Message_Spawn& xSpawn = Last<Talmor_Message_Spawn>();
        EXPECT_EQ(xSpawn.m_uGuid, x.uGuid) << x.szName;
        EXPECT_EQ(xSpawn.m_iInitialAlertState, x.iAlert) << x.szName;
        EXPECT_EQ(xSpawn.m_bTargetPlayers, x.bTargetPlayers) << x.szName;
    }
}
} // namespace

// A level's move start goes through the real record reader: the record keeps its authored size and
// every byte, whatever the move it names reads from it.
TEST_F(TalmorStaticMessageTest, AMoveStartKeepsTheAuthoredRecordByteForByte)
{
    // The size follows the authored one but is at least 8, so 4 becomes 8 with the last four bytes
    // zero. With an unknown version the record still gets its 60 bytes, and they are all zero.
    struct Case
    {
        const char* szWhat;
        u16 usAuthoredSize;
        u32 uVersion;
        u32 uStoredBytes;
        u16 usExpectedSize;
        u32 uExpectedBytes; // of the record equal to the stored ones; the rest are zero
    } axCases[] = {
        {"a turn record", 64, 0, 64, 64, 64},
        {"a plain start", 60, 0, 60, 60, 60},
        {"an unknown version", 60, 1, 0, 60, 0},
        {"a record shorter than the header", 4, 0, 4, 8, 4},
    };
    for (const Case& x : axCases)
    {
        std::vector<u8> aucRecord(x.uStoredBytes);
        // The values run from 0xA0 to at most 0xDF: each is different and none is 0, so a byte
        // that was moved or not copied is noticed.
        for (u32 u = 0; u < x.uStoredBytes; ++u)
            aucRecord[u] = static_cast<u8>(0xA0 + u);
        Kelto_TestBytes xChunk;
        xChunk.U16(KELTO_MSG_MOVE_START).U16(x.usAuthoredSize).U32(8600).F32(0.0f).F32(1.0f).U32(0);
        // The length covers the version word as well as the stored bytes: 68 for a record of 64.
        xChunk.U32(4 + x.uStoredBytes).U32(x.uVersion).Bytes(aucRecord);
        const std::vector<u8>& auc = xChunk.Get();
        Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), auc.data());
        // The message is kept in the fixture's deque, so teardown frees the payload that the
        // reader allocates.
        m_axMessages.emplace_back();
        Kelto_StaticMessage& rx = m_axMessages.back();
        Kelto_Chunk_StaticMessages::ReadMessage(KELTO_CHUNK_STATICMESSAGES_VERSION, xStream, rx, false);
        EXPECT_EQ(xStream.GetBytesLeft(), 0u) << x.szWhat;
        EXPECT_EQ(rx.m_usID, KELTO_MSG_MOVE_START) << x.szWhat;
        // These two stop the test on failure, because the loop below indexes the data by this
        // size.
        ASSERT_EQ(rx.m_usDataSize, x.usExpectedSize) << x.szWhat;
        ASSERT_NE(rx.m_pData, nullptr) << x.szWhat;
        // The stored bytes are looked up only below uExpectedBytes, which is never more than
        // uStoredBytes in the table, so aucRecord is not read past its end.
        for (u32 u = 0; u < rx.m_usDataSize; ++u)
            EXPECT_EQ(rx.m_pData[u], u < x.uExpectedBytes ? aucRecord[u] : 0) << x.szWhat << " byte " << u;
    }
}
