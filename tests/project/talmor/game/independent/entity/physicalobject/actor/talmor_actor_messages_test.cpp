/*
 * Tests the two messages that carry an actor's state: the update record the server sends and the
 * commands a player sends. The update record is described field by field in a process-wide table,
 * which the tests register and destroy themselves. The commands travel in a plain 72-byte form or
 * a bit-packed one, and both must reject short input without changing the receiver. The last tests
 * join the parts: an actor's record goes through the server's package and the client's reader,
 * with one package dropped on purpose, and an observer collects what the client got. Those tests
 * need the message system started afresh and the description registered before the first pass.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/network/kelto_netmsg_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_message_playercommands.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_msg_actor_clientupdate.h"
#include "project/talmor/game/independent/network/talmor_message_compression.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "tests/kelto/independent/debugging/kelto_logtest_support.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

namespace
{
// Goes with a message ID to form the key under which a record description is registered, found and
// destroyed.
const u16 ACTOR_CLASS = 0x8001;

// The field registered at an offset.
const Kelto_NetMsg_Field* FieldAt(const Kelto_NetMsg& xNetMsg, u32 uOffset)
{
    for (u32 u = 0; u < xNetMsg.GetNumFields(); ++u)
        if (xNetMsg.GetField(u)->m_usByteOffset == uOffset)
            return xNetMsg.GetField(u);
    return nullptr;
}

// Destroys an earlier description first, because a second registration under the same key is
// declined. The new one outlives the call and stays until DestroyOne removes it.
Kelto_NetMsg* Register()
{
    Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, ACTOR_CLASS);
    EXPECT_TRUE(Talmor_Msg_Actor_ClientUpdate::RegisterUpdateMessage(KELTO_MSG_CLIENTUPDATE, ACTOR_CLASS));
    return Kelto_NetMsg::FindNetMsgObject(KELTO_MSG_CLIENTUPDATE, ACTOR_CLASS);
}

TEST(TalmorActorRecord, RegistersThirtyThreeFieldsOverOneHundredSeventyTwoBytes)
{
    Kelto_TestAssertCapture xCapture;
    Kelto_NetMsg* pxNetMsg = Register();
    ASSERT_NE(pxNetMsg, nullptr);
    EXPECT_EQ(pxNetMsg->GetNumFields(), 33u);
    // The last field starts at 168 and takes 4 bytes, which gives 172.
    EXPECT_EQ(pxNetMsg->GetDataSize(), 172u);
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();

    struct Case
    {
        const char* szName;
        u32 uOffset;
        u8 ucType;
        // This is the width on the wire, not in memory. m_uActorFlags fills 4 bytes of the record
        // but sends 25 bits, just enough for a transition stance in bits 22 to 24. A time sends 26
        // bits over 0 to 65535, which is steps of about 1/1024.
        u32 uSendBits;
        // The range is compared only for compressed floats; the zeros in the other rows are not
        // checked.
        f32 fMin;
        f32 fMax;
    };
    const Case axCases[] = {
        {"m_uTalmorPhysicalObjectFlags", 0, Kelto_FieldType_uint_Bitfield, 2, 0, 0},
        {"m_uBlueprintHashID", 48, Kelto_FieldType_uint, 32, 0, 0},
        {"m_fStartTimer", 52, Kelto_FieldType_float, 32, 0, 0},
        {"m_uAnimTemplateSequenceID", 56, Kelto_FieldType_uint, 32, 0, 0},
        {"m_xPosition", 60, Kelto_FieldType_CompressedVector3, 96, 0, 0},
        {"m_xOrientQ", 72, Kelto_FieldType_CompressedQuat, 128, 0, 0},
        {"m_uFlags", 88, Kelto_FieldType_uint_Bitfield, 3, 0, 0},
        {"m_xAimDirection.x", 92, Kelto_FieldType_CompressedFloat, 8, -1, 1},
        {"m_xMovementDirection.z", 112, Kelto_FieldType_CompressedFloat, 8, -1, 1},
        {"m_eMovementSpeed", 116, Kelto_FieldType_uint_bits, 2, 0, 0},
        {"m_eCoverState", 120, Kelto_FieldType_uint_bits, 4, 0, 0},
        {"m_uActorFlags", 124, Kelto_FieldType_uint_Bitfield, 25, 0, 0},
        {"m_uVehiclePassengerFlags", 128, Kelto_FieldType_uint_Bitfield, 13, 0, 0},
        {"m_eGroundType", 132, Kelto_FieldType_uint_bits, 2, 0, 0},
        {"m_fClientPosAndOriTime", 136, Kelto_FieldType_CompressedFloat, 26, 0, 65535},
        {"m_uPlayerInfoGuid", 140, Kelto_FieldType_Guid, 32, 0, 0},
        {"m_uCurrentAlertState", 144, Kelto_FieldType_uint_bits, 2, 0, 0},
        {"m_fVisionTimer_Player1", 148, Kelto_FieldType_CompressedFloat, 8, -1, 1},
        {"m_fVisionTimer_Player2", 152, Kelto_FieldType_CompressedFloat, 8, -1, 1},
        {"m_uForcedFidgetTemplateOverride", 156, Kelto_FieldType_uint, 32, 0, 0},
        {"m_uCurrentAITarget", 160, Kelto_FieldType_Guid, 32, 0, 0},
        {"m_fIncapacitationEndTime", 164, Kelto_FieldType_CompressedFloat, 26, 0, 65535},
        {"m_fResuscitationEndTime", 168, Kelto_FieldType_CompressedFloat, 26, 0, 65535},
    };
    for (const Case& x : axCases)
    {
        const Kelto_NetMsg_Field* pxField = FieldAt(*pxNetMsg, x.uOffset);
        ASSERT_NE(pxField, nullptr) << x.szName;
        EXPECT_EQ(std::string(pxField->GetName()), x.szName);
        EXPECT_EQ(pxField->m_ucFieldType, x.ucType) << x.szName;
        EXPECT_EQ(pxField->m_ucFieldDataSendSizeInBits, x.uSendBits) << x.szName;
        // From offset 52 on, a field must be sent on any change. The fields before it aren't held
        // to that here.
        if (x.uOffset >= 52)
        {
            EXPECT_EQ(pxField->m_ucThresholdType, Kelto_Threshold_AnyChange) << x.szName;
        }
        if (x.ucType == Kelto_FieldType_CompressedFloat)
        {
            EXPECT_EQ(pxField->m_fMinValue, x.fMin) << x.szName;
            EXPECT_EQ(pxField->m_fMaxValue, x.fMax) << x.szName;
        }
    }
    // Offsets ascend through the whole record.
    for (u32 u = 1; u < pxNetMsg->GetNumFields(); ++u)
        EXPECT_GT(pxNetMsg->GetField(u)->m_usByteOffset, pxNetMsg->GetField(u - 1)->m_usByteOffset);
    Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, ACTOR_CLASS);
}

TEST(TalmorActorRecord, RegistrationDeclinesOtherMessagesAndASecondDescription)
{
    Register();
    {
        // The block ends this capture before the next one starts, which must count no report at
        // all.
        Kelto_TestAssertCapture xCapture;
        EXPECT_FALSE(Talmor_Msg_Actor_ClientUpdate::RegisterUpdateMessage(KELTO_MSG_CLIENTUPDATE, ACTOR_CLASS));
        EXPECT_TRUE(xCapture.Has("already exists"));
    }
    Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, ACTOR_CLASS);
    Kelto_TestAssertCapture xCapture;
    // A repeated description is refused with a report, a message of another kind without one, and
    // nothing may be left registered for it.
    EXPECT_FALSE(Talmor_Msg_Actor_ClientUpdate::RegisterUpdateMessage(KELTO_MSG_CLIENTCREATE, ACTOR_CLASS));
    EXPECT_EQ(Kelto_NetMsg::FindNetMsgObject(KELTO_MSG_CLIENTCREATE, ACTOR_CLASS), nullptr);
    EXPECT_EQ(xCapture.Count(), 0u);
}

TEST(TalmorActorRecord, ConstructedRecordIsEmptyWithNoTarget)
{
    const Talmor_Msg_Actor_ClientUpdate xRecord;
    EXPECT_EQ(xRecord.m_uActorFlags, 0u);
    // No target is 999, while no player info is 0, so a test for "none" can't use one value for
    // both GUID fields.
    EXPECT_EQ(xRecord.m_uCurrentAITarget, 999u);
    EXPECT_EQ(xRecord.m_uPlayerInfoGuid, 0u);
    EXPECT_EQ(xRecord.m_xAimDirection.z, 0.0f);
    EXPECT_EQ(xRecord.m_xAnimSequence.m_uAnimTemplateSequenceID, 0xFFFFFFFFu);
}

TEST(TalmorActorRecord, VisionTimersAndAwarenessByPlayerSlot)
{
    struct Case
    {
        const char* szName;
        s32 iSlot;
        f32 fPercent;
        f32 fExpect1;
        f32 fExpect2;
        const char* szReport;
    };
    // A percentage is divided by 100 and held between 0 and 1: 25 gives 0.25, 250 gives 1 and -5
    // gives 0. Addressing every player ignores the percentage and sets both timers to 1. Slot 2 is
    // reported and changes neither.
    const Case axCases[] = {
        {"every player", Talmor_Msg_Actor_ClientUpdate::iALL_PLAYERS, 25.0f, 1.0f, 1.0f, nullptr},
        {"player 1", 0, 25.0f, 0.25f, 0.0f, nullptr},
        {"player 2", 1, 50.0f, 0.0f, 0.5f, nullptr},
        // A notice timer past 100 (a player half-seen for long) is carried as the field's most.
        {"past a hundred", 0, 250.0f, 1.0f, 0.0f, nullptr},
        {"below nothing", 1, -5.0f, 0.0f, 0.0f, nullptr},
        {"a third player", 2, 50.0f, 0.0f, 0.0f, "Vision timers currently cannot be set for more than 2 players."},
    };
    for (const Case& x : axCases)
    {
        Kelto_TestAssertCapture xCapture;
        Talmor_Msg_Actor_ClientUpdate xRecord;
        xRecord.SetVisionTimer(x.fPercent, x.iSlot);
        EXPECT_FLOAT_EQ(xRecord.m_fVisionTimer_Player1, x.fExpect1) << x.szName;
        EXPECT_FLOAT_EQ(xRecord.m_fVisionTimer_Player2, x.fExpect2) << x.szName;
        EXPECT_EQ(xCapture.Count(), x.szReport ? 1u : 0u) << x.szName;
        if (x.szReport)
        {
            EXPECT_TRUE(xCapture.Has(x.szReport)) << x.szName;
        }
    }

    Talmor_Msg_Actor_ClientUpdate xRecord;
    xRecord.SetVisionTimer(40.0f, 1);
    EXPECT_FLOAT_EQ(xRecord.GetVisionTimer(1), 40.0f);
    // The getter turns the fraction back into a percentage, 0.4 into 40. A slot without a timer
    // reads as the full 100.
    EXPECT_FLOAT_EQ(xRecord.GetVisionTimer(5), 100.0f);

    // Each slot has its own bit. Clearing slot 1 must leave the bit just set for slot 0, and a
    // refused slot must leave both as they were.
    xRecord.SetAwareOfPlayer(true, 1);
    EXPECT_EQ(xRecord.m_uActorFlags, TALMOR_ACTORFLAG_AWARE_OF_PLAYER2);
    xRecord.SetAwareOfPlayer(true, 0);
    xRecord.SetAwareOfPlayer(false, 1);
    EXPECT_EQ(xRecord.m_uActorFlags, TALMOR_ACTORFLAG_AWARE_OF_PLAYER1);
    Kelto_TestAssertCapture xCapture;
    xRecord.SetAwareOfPlayer(true, 2);
    EXPECT_TRUE(xCapture.Has("Ai Awareness currently limited to 2 players."));
    EXPECT_EQ(xRecord.m_uActorFlags, TALMOR_ACTORFLAG_AWARE_OF_PLAYER1);
}

TEST(TalmorActorRecord, TransitionStanceLivesInBitsTwentyTwoToTwentyFour)
{
    Talmor_Msg_Actor_ClientUpdate xRecord;
    // All 25 bits are set, so the old stance reads 7 and its neighbours are ones. Writing 4,
    // binary 100, keeps bit 24 and clears 22 and 23: 0x1FFFFFF less 0xC00000 is 0x13FFFFF. Merely
    // or-ing the value in would leave 7.
    xRecord.m_uActorFlags = 0x1FFFFFFu;
    xRecord.SetTransitionStance(TALMOR_TRANSITION_STANCE_NONE);
    EXPECT_EQ(xRecord.GetTransitionStance(), 4u);
    EXPECT_EQ(xRecord.m_uActorFlags, 0x13FFFFFu);
}

// One set of values shared by the tests of both forms. The velocity parts differ widely in size,
// the flags are a mix of true and false so that swapped ones can show, and the stance is not the 4
// that a new object holds.
Talmor_Message_PlayerCommands SampleCommands()
{
    Talmor_Message_PlayerCommands xCommands;
    xCommands.m_xAimDirection = Kelto_Vector_3(0.6f, 0.0f, -0.8f);
    xCommands.m_xVelocity = Kelto_Vector_3(0.5f, -3.25f, 100.0f);
    xCommands.m_xPosition = Kelto_Vector_3(12.5f, -3.0f, 250.25f);
    xCommands.m_xOrientation = Kelto_Quat(0.0f, 0.70710678f, 0.0f, 0.70710678f);
    xCommands.m_uMoveSpeed = 3;
    xCommands.m_uCoverState = 13;
    xCommands.m_bCrouching = true;
    xCommands.m_bProne = false;
    xCommands.m_bIncapacitated = true;
    xCommands.m_bScoped = false;
    xCommands.m_bFalling = true;
    xCommands.m_bUsingBinoculars = true;
    xCommands.m_bStateFlag = false;
    xCommands.m_bInputFlag = true;
    xCommands.m_uTransitionStance = 1;
    return xCommands;
}

// The bytes are copied out before the local packer goes away. The optional bit count is exact,
// while the length is in whole bytes, so the last byte may hold unused bits.
std::vector<u8> PackCommands(const Talmor_Message_PlayerCommands& xCommands, u32* puBits = nullptr)
{
    Kelto_BitPacker xPacker(Talmor_Message_PlayerCommands::uMAX_PACKED_SIZE);
    xCommands.Pack(xPacker);
    EXPECT_FALSE(xPacker.HasOverflowed());
    u32 uLength = 0;
    const u8* pucData = xPacker.GetPackedData(uLength);
    if (puBits)
        *puBits = xPacker.GetNumBitsWritten();
    return std::vector<u8>(pucData, pucData + uLength);
}

// Compares the fields that must survive exactly in either form. The floats are left to the
// callers, because the packed form rounds them.
void ExpectSameFlags(const Talmor_Message_PlayerCommands& a, const Talmor_Message_PlayerCommands& b)
{
    EXPECT_EQ(a.m_uMoveSpeed, b.m_uMoveSpeed);
    EXPECT_EQ(a.m_uCoverState, b.m_uCoverState);
    EXPECT_EQ(a.m_bCrouching, b.m_bCrouching);
    EXPECT_EQ(a.m_bProne, b.m_bProne);
    EXPECT_EQ(a.m_bIncapacitated, b.m_bIncapacitated);
    EXPECT_EQ(a.m_bScoped, b.m_bScoped);
    EXPECT_EQ(a.m_bFalling, b.m_bFalling);
    EXPECT_EQ(a.m_bUsingBinoculars, b.m_bUsingBinoculars);
    EXPECT_EQ(a.m_bStateFlag, b.m_bStateFlag);
    EXPECT_EQ(a.m_bInputFlag, b.m_bInputFlag);
    EXPECT_EQ(a.m_uTransitionStance, b.m_uTransitionStance);
}

TEST(TalmorPlayerCommands, PlainRecordIsSeventyTwoBytesWithTheTransitionStanceLast)
{
    const Talmor_Message_PlayerCommands xSent = SampleCommands();
    // The filler makes a byte that was never written visible, as in the three upper bytes of the
    // stance, which must be 0.
    std::vector<u8> aucPlain(72, 0xEE);
    ASSERT_TRUE(xSent.WritePlain(aucPlain.data(), 72));
    EXPECT_FALSE(xSent.WritePlain(aucPlain.data(), 71));
    // Little-endian fields at their offsets: the transition stance at 68, the bools from 60.
    EXPECT_EQ(aucPlain[68], 1);
    EXPECT_EQ(aucPlain[69] | aucPlain[70] | aucPlain[71], 0);
    EXPECT_EQ(aucPlain[52], 3);
    EXPECT_EQ(aucPlain[56], 13);
    const u8 aucBools[8] = {0, 1, 1, 0, 1, 1, 0, 1}; // scoped, binoculars, crouching, prone, incap., falling, state, input
    for (u32 u = 0; u < 8; ++u)
        EXPECT_EQ(aucPlain[60 + u], aucBools[u]) << "byte " << 60 + u;
    // 12.5 is 1.5625 times 8, stored as 0x41480000, so its lowest byte comes first as 00 00 48 41.
    const u8 aucPositionX[4] = {0x00, 0x00, 0x48, 0x41}; // 12.5f
    for (u32 u = 0; u < 4; ++u)
        EXPECT_EQ(aucPlain[24 + u], aucPositionX[u]);

    Talmor_Message_PlayerCommands xRead;
    ASSERT_TRUE(xRead.ReadPlain(aucPlain.data(), 72));
    // Exact equality is right here: the plain form stores the floats without rounding.
    EXPECT_EQ(xRead.m_xPosition.z, 250.25f);
    EXPECT_EQ(xRead.m_xVelocity.y, -3.25f);
    EXPECT_EQ(xRead.m_xOrientation.y, xSent.m_xOrientation.y);
    ExpectSameFlags(xRead, xSent);

    Kelto_TestAssertCapture xCapture;
    Talmor_Message_PlayerCommands xShort;
    EXPECT_FALSE(xShort.ReadPlain(aucPlain.data(), 71));
    // 4 is the stance of a newly made object, so the refused read has left it alone.
    EXPECT_EQ(xShort.m_uTransitionStance, 4u);
}

TEST(TalmorPlayerCommands, CompressedRoundTrip)
{
    const Talmor_Message_PlayerCommands xSent = SampleCommands();
    u32 uBits = 0;
    const std::vector<u8> aucPacked = PackCommands(xSent, &uBits);
    // 72 is the size of the plain form; the packed one must not be larger for this sample.
    EXPECT_LE(aucPacked.size(), 72u);

    Talmor_Message_PlayerCommands xRead;
    Kelto_TestAssertCapture xCapture;
    ASSERT_TRUE(xRead.Unpack(aucPacked.data(), static_cast<u32>(aucPacked.size())));
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
    EXPECT_NEAR(xRead.m_xAimDirection.x, 0.6f, 1.0f / 64);
    EXPECT_NEAR(xRead.m_xAimDirection.z, -0.8f, 0.03f);
    // The tolerance grows with the size of the value: 1/1024 for 0.5, 1/256 for 3.25 and 1/64 for
    // 100. A larger velocity is carried less finely.
    EXPECT_NEAR(xRead.m_xVelocity.x, 0.5f, 1.0f / 1024);
    EXPECT_NEAR(xRead.m_xVelocity.y, -3.25f, 1.0f / 256);
    EXPECT_NEAR(xRead.m_xVelocity.z, 100.0f, 1.0f / 64);
    EXPECT_NEAR(xRead.m_xPosition.x, 12.5f, 1.0f / 64);
    EXPECT_NEAR(xRead.m_xPosition.y, -3.0f, 1.0f / 64);
    EXPECT_NEAR(xRead.m_xPosition.z, 250.25f, 1.0f / 64);
    EXPECT_NEAR(xRead.m_xOrientation.y, 0.7071f, 0.002f);
    EXPECT_NEAR(xRead.m_xOrientation.w, 0.7071f, 0.002f);
    ExpectSameFlags(xRead, xSent);

}

TEST(TalmorPlayerCommands, PackedLengthFollowsEveryFloatClass)
{
    // The reader's length walk must agree with the packer bit for bit in each magnitude class.
    const f32 afValues[] = {0.0f, -0.99f, 1.0f, -15.5f, 16.0f, 511.0f, -512.0f, 4000.0f, 65535.0f};
    // The values stand close to both sides of 1, 16 and 512, such as -15.5 and 16 or 511 and -512,
    // where the packed length may change.
    for (f32 fVelocity : afValues)
        for (f32 fQuat : {0.0f, 0.5f, -1.0f})
        {
            Talmor_Message_PlayerCommands xSent = SampleCommands();
            // Halving and negating y puts both signs in one record, and often two magnitudes: 16
            // comes with -8.
            xSent.m_xVelocity = Kelto_Vector_3(fVelocity, -fVelocity * 0.5f, 0.25f);
            xSent.m_xOrientation = Kelto_Quat(fQuat, 0.0f, 0.0f, 1.0f);
            u32 uBits = 0;
            const std::vector<u8> aucPacked = PackCommands(xSent, &uBits);
            // The length is worked out from the packed bytes alone and must equal the bits the
            // packer counted, without the padding of the last byte.
            EXPECT_EQ(Talmor_Message_PlayerCommands::GetPackedBits(aucPacked.data(),
                                                                     static_cast<u32>(aucPacked.size())),
                      uBits)
                << fVelocity << " " << fQuat;
        }
}

TEST(TalmorPlayerCommands, ShortStreamIsRefusedWhole)
{
    // The report is limited for the whole process: from its first, the first short stream's is written.
    Talmor_Message_PlayerCommands::GetShortStreamReportLimiter().Reset();
    const Talmor_Message_PlayerCommands xSent = SampleCommands();
    const std::vector<u8> aucPacked = PackCommands(xSent);
    // A newly made object gives the values that a refused read must leave in place.
    const Talmor_Message_PlayerCommands xUntouched;
    Kelto_TestAssertCapture xCapture;
    // Tries each length from nothing to one byte less than the whole, so a cut in the middle of a
    // field is covered too.
    for (u32 uSize = 0; uSize < aucPacked.size(); ++uSize)
    {
        Talmor_Message_PlayerCommands xRead;
        // A copy of exactly uSize bytes, so that a read past its end shows under the sanitiser.
        std::vector<u8> aucShort(aucPacked.begin(), aucPacked.begin() + uSize);
        EXPECT_FALSE(xRead.Unpack(uSize ? aucShort.data() : nullptr, uSize)) << uSize;
        EXPECT_EQ(xRead.m_xPosition.x, xUntouched.m_xPosition.x) << uSize;
        EXPECT_EQ(xRead.m_uTransitionStance, xUntouched.m_uTransitionStance) << uSize;
        EXPECT_EQ(xRead.m_bCrouching, xUntouched.m_bCrouching) << uSize;
    }
    EXPECT_TRUE(xCapture.Has("is too short, ignored"));
}

TEST(TalmorPlayerCommands, ReportsOfShortStreamsAreRateLimited)
{
    Talmor_Message_PlayerCommands::GetShortStreamReportLimiter().Reset();
    const u8 aucByte[1] = {0xFF};
    Kelto_TestAssertCapture xCapture;
    for (u32 u = 0; u < 200; ++u)
    {
        Talmor_Message_PlayerCommands xRead;
        EXPECT_FALSE(xRead.Unpack(aucByte, 1));
    }
    // A peer's short streams are its notes, a few of them, and no assertion report.
    const int iNotes = Kelto_Occurrences(xCapture.DebugOutput(), "is too short, ignored");
    EXPECT_GE(iNotes, 1);
    EXPECT_LT(iNotes, 20);
    EXPECT_EQ(xCapture.Count(), 0u);
}

class TalmorPlayerCommandsMessage : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // The tests allocate their messages through the network layer, so it is started first. A
        // failure here ends the set-up, and gtest then skips the test body.
        ASSERT_TRUE(StartServer(false));
    }
    // The message is freed before the caller looks at rxOut, so the result must not rely on the
    // message's memory.
    bool Read(u16 usID, const std::vector<u8>& aucData, Talmor_Message_PlayerCommands& rxOut)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, static_cast<u32>(aucData.size()), ACTOR_CLASS,
                                                                  aucData.empty() ? nullptr : aucData.data());
        const bool bRead = rxOut.ReadFromMessage(*pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return bRead;
    }
};

// The message ID alone tells the reader which form to expect. The refusals are a well-formed plain
// record under a foreign ID, an empty packed one and a plain one cut to 40 of its 72 bytes. They
// share one object, which must still hold its initial stance at the end.
TEST_F(TalmorPlayerCommandsMessage, EitherFormByItsIdAndNoOther)
{
    const Talmor_Message_PlayerCommands xSent = SampleCommands();
    std::vector<u8> aucPlain(72, 0);
    xSent.WritePlain(aucPlain.data(), 72);
    const std::vector<u8> aucPacked = PackCommands(xSent);

    Talmor_Message_PlayerCommands xPlain;
    ASSERT_TRUE(Read(TALMOR_MSGID_PLAYERCOMMANDS, aucPlain, xPlain));
    ExpectSameFlags(xPlain, xSent);
    Talmor_Message_PlayerCommands xPacked;
    ASSERT_TRUE(Read(TALMOR_MSGID_PLAYERCOMMANDS_COMPRESSED, aucPacked, xPacked));
    ExpectSameFlags(xPacked, xSent);

    Kelto_TestAssertCapture xCapture;
    Talmor_Message_PlayerCommands xOther;
    EXPECT_FALSE(Read(TALMOR_MSGID_END_LEVEL, aucPlain, xOther));
    EXPECT_FALSE(Read(TALMOR_MSGID_PLAYERCOMMANDS_COMPRESSED, {}, xOther));
    EXPECT_FALSE(Read(TALMOR_MSGID_PLAYERCOMMANDS, std::vector<u8>(aucPlain.begin(), aucPlain.begin() + 40), xOther));
    EXPECT_EQ(xOther.m_uTransitionStance, 4u);
}

// The actor's records through the server's update writer and a client's reader, on a link that
// loses the first record of a change.
std::vector<std::vector<u8>>& ActorRecordsRead()
{
    static std::vector<std::vector<u8>> s_aauc;
    return s_aauc;
}

void ObserveActorRecords(const Kelto_Message* pxMessage)
{
    const u8* puc = static_cast<const u8*>(pxMessage->GetConstData());
    // Copies the bytes, so the list doesn't depend on how long the message lives.
    ActorRecordsRead().push_back(std::vector<u8>(puc, puc + pxMessage->GetDataSize()));
}

class TalmorActorRecordsOverLoss : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
        // Fresh packages and entity states, whatever ran before, in one package for every client
        // (the game's start allows one a player).
        if (Kelto_NetMsg_System::IsInitialised())
            Kelto_NetMsg_System::Shutdown();
        // This is set before Initialise, while the player class, the observer and the field
        // description follow it. All of them must be in place before the first Pass.
        Kelto_NetMsg_System::SetLODUpdatesAllowed(false);
        Kelto_NetMsg_System::Initialise();
        Kelto_NetMsg_System::SetPlayerEntityClassForProject(ACTOR_CLASS);
        Kelto_NetMsg_System::SetDeliveryObserver(&ObserveActorRecords);
        ActorRecordsRead().clear();
        Register();
    }
    void TearDown() override
    {
        // The observer goes first, so nothing is recorded during the shutdown. The player class is
        // put back to 0 because it is set on the system as a whole and not on this fixture.
        Kelto_NetMsg_System::SetDeliveryObserver(nullptr);
        Kelto_NetMsg_System::Shutdown();
        Kelto_NetMsg_System::SetPlayerEntityClassForProject(0);
        NetworkFixture::TearDown();
    }
    // One pass of the server's updates: the actor, a step further on, sends its record into the
    // package, which the client reads unless the link loses it. True when the package held a whole
    // record of the actor.
    static bool Pass(u32 uGuid, Talmor_Msg_Actor_ClientUpdate& xRecord, bool bLost)
    {
        // The previous package is sent off and a new one prepared before the actor's record goes
        // in, so what is read below belongs to this pass.
        Kelto_NetMsg_System::SendUpdatePackages();
        Kelto_NetMsg_System::PrepareUpdatePackages();
        // The position is sent on any change, so moving it gives each pass something to carry even
        // when health and flags stand still. The change is made in the caller's record and adds
        // up: three passes move it by 1.5.
        xRecord.m_xPhysicalObject.m_xPosition.x += 0.5f;
        u8 aucRecord[Talmor_Msg_Actor_ClientUpdate::uSIZE];
        xRecord.Serialise(aucRecord);
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, sizeof(aucRecord), ACTOR_CLASS,
                                                                  aucRecord);
        // The sender's GUID ties the record to one entity; ForceFullUpdate names the same entity
        // by the same GUID.
        pxMessage->SetFromGuid(uGuid);
        EXPECT_TRUE(Kelto_NetMsg_System::ProcessMessageOnServer(pxMessage));
        Kelto_Network::FreeMessage(pxMessage);
        u32 uBits = 0;
        const u8* puc = Kelto_NetMsg_System::GetPackageData(0, uBits);
        // Rounds the bits up to whole bytes: 17 bits need (17 + 7) / 8 = 3.
        const std::vector<u8> aucPackage(puc, puc + (uBits + 7) / 8);
        bool bWhole = false;
        // An empty package, or one whose first byte is 0, is neither examined nor delivered, and
        // the pass returns false.
        if (!aucPackage.empty() && aucPackage[0] > 0)
        {
            u8 ucHeaderBits;
            u16 usID, usClassification, usBodyBits;
            u32 uFrom;
            bool bTimeOffset;
            Kelto_NetMsg_System::GetPackageSummary(aucPackage.data(), static_cast<u32>(aucPackage.size()), 1,
                                                   &ucHeaderBits, &usID, &usClassification, &uFrom, &usBodyBits,
                                                   &bWhole, &bTimeOffset);
            // The summary is taken before this point, so the result tells what the server packed
            // even when the client never gets it.
            if (!bLost)
                Kelto_NetMsg_System::ProcessPacketOnClient(aucPackage.data(), static_cast<u16>(aucPackage.size()),
                                                           1.0f);
        }
        return bWhole;
    }
    // Reads the newest record, so there must be at least one; the test asserts that before
    // calling. memcpy is used because the value lies in a plain byte buffer.
    static f32 HealthRead()
    {
        f32 f = -1.0f;
        std::memcpy(&f, ActorRecordsRead().back().data() + uHEALTH_OFFSET, sizeof(f));
        return f;
    }
    static u32 ActorFlagsRead()
    {
        u32 u = 0;
        std::memcpy(&u, ActorRecordsRead().back().data() + uACTOR_FLAGS_OFFSET, sizeof(u));
        return u;
    }
    static constexpr u32 uHEALTH_OFFSET = 32;
    // The same offset at which the description registers m_uActorFlags; if the record's layout
    // moves, both must change.
    static constexpr u32 uACTOR_FLAGS_OFFSET = 124;
};

// A change's first record lost, the three records of its resend span each bring the client the
// newest value, whether that record was an ordinary one or a whole one (the death's, which the
// server asks for): the whole record also carries a change smaller than the field's threshold, a
// downed player's last point of health.
TEST_F(TalmorActorRecordsOverLoss, TheRecordsAfterALostChangeCarryTheNewValue)
{
    const struct
    {
        const char* szCase;
        f32 fHealthBefore;
        f32 fHealthAfter;
        u32 uFlagsBefore;
        u32 uFlagsAfter;
        bool bWholeRecordFirst;
    } axCases[] = {
        {"health to 0 from its last point, first told by a whole record", 1.0f, 0.0f, TALMOR_ACTORFLAG_INCAPACITATED,
         TALMOR_ACTORFLAG_INCAPACITATED, true},
        {"health to 0 from 30, first told by an ordinary record", 30.0f, 0.0f, 0, 0, false},
        {"the down bit cleared, first told by a whole record", 1.0f, 1.0f, TALMOR_ACTORFLAG_INCAPACITATED, 0, true},
        {"the down bit set, first told by an ordinary record", 1.0f, 1.0f, 0, TALMOR_ACTORFLAG_INCAPACITATED, false},
    };
    u32 uGuid = 10000001;
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szCase);
        // Each case speaks for a new entity. The first record of an entity is whole, and a reused
        // GUID would bring along the state of the case before.
        ++uGuid;
        Talmor_Msg_Actor_ClientUpdate xRecord;
        xRecord.m_xPhysicalObject.m_fHealth = x.fHealthBefore;
        xRecord.m_uActorFlags = x.uFlagsBefore;
        ActorRecordsRead().clear();
        ASSERT_TRUE(Pass(uGuid, xRecord, false)) << "an entity's first record is whole";
        // The second pass is an ordinary record, so the entity is past its first whole one before
        // the change is made.
        ASSERT_FALSE(Pass(uGuid, xRecord, false));
        ASSERT_FALSE(ActorRecordsRead().empty());
        ASSERT_EQ(HealthRead(), x.fHealthBefore);
        ASSERT_EQ(ActorFlagsRead(), x.uFlagsBefore);

        xRecord.m_xPhysicalObject.m_fHealth = x.fHealthAfter;
        xRecord.m_uActorFlags = x.uFlagsAfter;
        // Asked for after the new values are set and just before the pass that is lost, so the
        // whole record is the one that goes missing.
        if (x.bWholeRecordFirst)
            Kelto_NetMsg_System::ForceFullUpdate(KELTO_MSG_CLIENTUPDATE, ACTOR_CLASS, uGuid);
        // Counted before the lost pass, which adds nothing because the client never reads that
        // package. The first growth must come from a later record.
        const size_t uReadBefore = ActorRecordsRead().size();
        EXPECT_EQ(Pass(uGuid, xRecord, true), x.bWholeRecordFirst);
        for (u32 uResend = 1; uResend <= 3; ++uResend)
        {
            SCOPED_TRACE("record " + std::to_string(uResend) + " after the lost one");
            // The records that follow must be ordinary ones even when the lost one was whole. The
            // new health and flags therefore have to reach the client through the resend, not
            // through a second whole record.
            EXPECT_FALSE(Pass(uGuid, xRecord, false));
            ASSERT_GT(ActorRecordsRead().size(), uReadBefore) << "the record carried nothing";
            EXPECT_EQ(HealthRead(), x.fHealthAfter);
            EXPECT_EQ(ActorFlagsRead(), x.uFlagsAfter);
        }
    }
}
} // namespace
