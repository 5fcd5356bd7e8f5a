/*
 * Exercises network message descriptions: how they are registered and looked up, how their fields
 * are packed to bits and read back, and when a field counts as changed. A test builds a
 * description between BeginRegistration and EndRegistration, then takes fields from it by index
 * and drives them directly, without a whole message. Descriptions live in a registry shared by the
 * entire process, so the fixture empties it after each test, and message IDs can be used again.
 * Faults surface as asserts, which a capture object collects so that a test can demand a certain
 * report or none.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/container/kelto_container_compression.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/network/kelto_netmsg_system.h"
#include "support/kelto_test_asserts.h"

namespace
{
// Holds the helpers shared by the tests. Descriptions are created with new and never deleted here;
// DestroyAll releases them, so a pointer or field reference taken from one must not outlive the
// test body.
class NetMsgRegistration : public ::testing::Test
{
protected:
    void TearDown() override { Kelto_NetMsg::DestroyAll(); }

    // One field of the given kind in a description of its own; the struct is
    // the field alone at offset 0.
    static Kelto_NetMsg* Single(u16 usMsgID, u8 ucType, u32 uSizeInBits, u8 ucThreshold, float fThreshold = 0.0f)
    {
        Kelto_NetMsg* pxNetMsg = new Kelto_NetMsg;
        // The struct size is the field's bytes rounded up to a multiple of 4, because
        // EndRegistration compares it with the end of the last field. An 8-bit field gives (1 + 3)
        // & ~3 = 4, and a 128-bit one gives 16.
        pxNetMsg->BeginRegistration(usMsgID, 0, 1, static_cast<u16>((uSizeInBits / 8 + 3) & ~3u));
        pxNetMsg->RegisterField("f", ucType, 0, uSizeInBits, 1, ucThreshold, fThreshold);
        pxNetMsg->EndRegistration();
        return pxNetMsg;
    }

    // Encodes one field's value and decodes it into a fresh buffer; the bits written.
    static u32 RoundTrip(const Kelto_NetMsg_Field& xField, const void* pValue, void* pOut)
    {
        Kelto_BitPacker xPacker(512);
        xField.Pack(static_cast<const u8*>(pValue), xPacker);
        u32 uLength = 0;
        const u8* pData = xPacker.GetPackedData(uLength);
        Kelto_BitUnpacker xReader(pData, uLength);
        xField.Unpack(xReader, static_cast<u8*>(pOut));
        // The reader must stop on the exact bit where the writer stopped. A field that read one
        // bit more or less would shift everything packed after it, even if its own value came out
        // right.
        EXPECT_EQ(xPacker.GetNumBitsWritten(), xReader.GetNextBit());
        return xPacker.GetNumBitsWritten();
    }
};

TEST_F(NetMsgRegistration, LookupFallsBackToClassificationZeroAndRefusesDuplicates)
{
    // This one is registered under classification 0, which makes it the answer for any
    // classification of message 152 that has no description of its own.
    Kelto_NetMsg* pxAny = Single(152, Kelto_FieldType_uint, 32, Kelto_Threshold_AnyChange);
    EXPECT_EQ(Kelto_NetMsg::FindNetMsgObject(152, 7), pxAny);
    Kelto_NetMsg* pxSeven = new Kelto_NetMsg;
    pxSeven->BeginRegistration(152, 7, 1, 4);
    pxSeven->RegisterField("f", Kelto_FieldType_int, 0, 32, 1, Kelto_Threshold_AnyChange, 0.0f);
    pxSeven->EndRegistration();
    EXPECT_EQ(Kelto_NetMsg::FindNetMsgObject(152, 7), pxSeven);
    // Adding an exact match for 7 must not disturb the fallback: 8 still resolves to the
    // description under 0. The fallback stays within one message ID, so 153 finds nothing.
    EXPECT_EQ(Kelto_NetMsg::FindNetMsgObject(152, 8), pxAny);
    EXPECT_EQ(Kelto_NetMsg::FindNetMsgObject(153, 7), nullptr);
    {
        Kelto_TestAssertCapture xCapture;
        Kelto_NetMsg* pxAgain = Single(152, Kelto_FieldType_uint, 32, Kelto_Threshold_AnyChange);
        EXPECT_TRUE(xCapture.Has("already exists in hashed list"));
        // The duplicate object exists but cannot be reached by lookup, and it is left out of the
        // count of two checked below.
        EXPECT_NE(Kelto_NetMsg::FindNetMsgObject(152, 0), pxAgain);
    }
    EXPECT_EQ(Kelto_NetMsg::GetNumRegistered(), 2u);
    // The refused one is destroyed with the others (ASan would see a leak otherwise).
    Kelto_NetMsg::DestroyAll();
    EXPECT_EQ(Kelto_NetMsg::FindNetMsgObject(152, 7), nullptr);
}

TEST_F(NetMsgRegistration, ArraysBitfieldsAndTheStructEndAreChecked)
{
    Kelto_TestAssertCapture xCapture;
    Kelto_NetMsg* pxNetMsg = new Kelto_NetMsg;
    // The declared count is in expanded fields, not in register calls: 1 for "a", 3 for the array
    // and 6 bitfields make 10. The size is 96 because the bitfield word starts at byte 92 and
    // takes 4 bytes.
    pxNetMsg->BeginRegistration(152, 0, 10, 96);
    pxNetMsg->RegisterField("a", Kelto_FieldType_uint, 0, 32, 1, Kelto_Threshold_AnyChange, 0.0f);
    pxNetMsg->RegisterField("arr", Kelto_FieldType_uint, 32, 32, 3, Kelto_Threshold_AnyChange, 0.0f);
    // The six pieces tile one 32-bit word without gap or overlap: bits 0-1, 2-8, 9, 10-22, 23 and
    // 24-31. They all share byte offset 92, so this also shows that equal offsets are accepted for
    // bitfields and not taken as out of order.
    const u8 aucFirst[] = {0, 2, 9, 10, 23, 24};
    const u8 aucBits[] = {2, 7, 1, 13, 1, 8};
    for (u32 u = 0; u < 6; ++u)
        pxNetMsg->RegisterField_uint_Bitfield("bits", Kelto_FieldType_uint_Bitfield, 92, 32, aucBits[u],
                                              aucFirst[u], Kelto_Threshold_AnyChange, nullptr);
    pxNetMsg->EndRegistration();
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
    ASSERT_EQ(pxNetMsg->GetNumFields(), 10u);
    // Each array element becomes a field of its own, 4 bytes after the one before: 32, 36, 40.
    // With "a" at index 0 and the array at 1 to 3, the bitfields start at index 4, so index 8 is
    // the fifth of them, which begins at bit 23.
    EXPECT_EQ(pxNetMsg->GetField(1)->m_usByteOffset, 32u);
    EXPECT_EQ(pxNetMsg->GetField(2)->m_usByteOffset, 36u);
    EXPECT_EQ(pxNetMsg->GetField(3)->m_usByteOffset, 40u);
    EXPECT_EQ(pxNetMsg->GetField(8)->m_ucFirstBit, 23u);
    // 4 uints = 128 bits, bitfields 32 bits: 20 bytes.
    EXPECT_EQ(pxNetMsg->GetMaxPackedSize(), 20u);
    EXPECT_EQ(pxNetMsg->GetThresholdType(92), Kelto_Threshold_AnyChange);
    // The lookup goes by exact byte offset. Byte 93 lies inside the bitfield word but no field
    // starts there, so the enum's count value comes back to mean "none".
    EXPECT_EQ(pxNetMsg->GetThresholdType(93), NUM_KELTO_NETMSG_THRESHOLD_TYPES);
    // An index past the end yields null and also raises an assert, so this has to come after the
    // check that registration itself raised none.
    EXPECT_EQ(pxNetMsg->GetField(10), nullptr);
    EXPECT_TRUE(xCapture.Has("invalid field index"));

    struct Case
    {
        u16 usDataSize;
        u32 uLastOffset;
        bool bReported;
    };
    // A 2-byte struct passes with 4; a struct ending at 10 must be 12 bytes.
    const Case axCases[] = {{4, 0, false}, {2, 0, false}, {12, 8, false}, {10, 8, true}, {16, 8, true}};
    for (const Case& c : axCases)
    {
        Kelto_TestAssertCapture xSize;
        Kelto_NetMsg* px = new Kelto_NetMsg;
        // Size and offset are added to the ID to keep the five cases apart (204, 202, 220, 218,
        // 224), since a repeated ID would be refused as a duplicate.
        px->BeginRegistration(static_cast<u16>(200 + c.usDataSize + c.uLastOffset), 0, c.uLastOffset ? 2 : 1,
                              c.usDataSize);
        px->RegisterField("a", Kelto_FieldType_short, 0, 16, 1, Kelto_Threshold_AnyChange, 0.0f);
        if (c.uLastOffset)
            px->RegisterField("b", Kelto_FieldType_ushort, c.uLastOffset, 16, 1, Kelto_Threshold_AnyChange, 0.0f);
        px->EndRegistration();
        EXPECT_EQ(xSize.Has("data offsets and struct size do not match"), c.bReported) << c.usDataSize;
    }
}

TEST_F(NetMsgRegistration, FaultyRegistrationsAreReportedAndExtraFieldsNotAppended)
{
    struct Case
    {
        const char* szReport;
        void (*pfRegister)(Kelto_NetMsg&);
    };
    // Each entry makes one faulty call on a description declared with one field and 4 bytes, and
    // names a piece of the report it must raise. In the bitfield entry, for example, the parts 3 +
    // 3 = 6 exceed the 5 bits of the field. The lambdas capture nothing, which is what lets them
    // convert to plain function pointers.
    const Case axCases[] = {
        {"out-of-order",
         [](Kelto_NetMsg& x) { x.RegisterField("late", Kelto_FieldType_uint, 4, 32, 1, Kelto_Threshold_AnyChange, 0); }},
        {"invalid size for field type",
         [](Kelto_NetMsg& x) { x.RegisterField("f", Kelto_FieldType_uint, 0, 16, 1, Kelto_Threshold_AnyChange, 0); }},
        {"not supported",
         [](Kelto_NetMsg& x) { x.RegisterField("f", Kelto_FieldType_uint, 0, 32, 1, Kelto_Threshold_Magnitude, 1); }},
        {"invalid threshold for quat",
         [](Kelto_NetMsg& x) { x.RegisterField("q", Kelto_FieldType_Quat, 0, 128, 1, Kelto_Threshold_Magnitude, 1); }},
        {"invalid case",
         [](Kelto_NetMsg& x)
         { x.RegisterField("c", Kelto_FieldType_CompressedFloat, 0, 32, 1, Kelto_Threshold_AnyChange, 0); }},
        {"invalid array size",
         [](Kelto_NetMsg& x) { x.RegisterField("f", Kelto_FieldType_uint, 0, 32, 0, Kelto_Threshold_AnyChange, 0); }},
        {"invalid range",
         [](Kelto_NetMsg& x)
         {
             x.RegisterField_CompressedFloat("c", Kelto_FieldType_CompressedFloat, 0, 32, 8, 2.0f, 1.0f, 1,
                                             Kelto_Threshold_AnyChange, 0.0f);
         }},
        {"too many bits specified in bitfield desc",
         [](Kelto_NetMsg& x)
         {
             static const s8 acDesc[] = {3, 3};
             x.RegisterField_uint_Bitfield("b", Kelto_FieldType_uint_Bitfield, 0, 32, 5, 0, Kelto_Threshold_AnyChange,
                                           acDesc);
         }},
        {"string too long!",
         [](Kelto_NetMsg& x)
         { x.RegisterField_UnicodeString("s", Kelto_FieldType_UnicodeString, 0, 128, Kelto_Threshold_AnyChange); }},
        {"invaild field type",
         [](Kelto_NetMsg& x)
         { x.RegisterField_uint_bits("u", Kelto_FieldType_uint, 0, 32, 5, 1, Kelto_Threshold_AnyChange); }},
    };
    u16 usID = 300;
    for (const Case& c : axCases)
    {
        Kelto_TestAssertCapture xCapture;
        Kelto_NetMsg* px = new Kelto_NetMsg;
        px->BeginRegistration(usID++, 0, 1, 4);
        c.pfRegister(*px);
        // The check comes before EndRegistration, so the report has to come from the faulty call
        // itself and not from the closing checks. It looks for the text rather than a count
        // because one fault may raise further reports.
        EXPECT_TRUE(xCapture.Has(c.szReport)) << c.szReport << "\n" << xCapture.Text();
        // Even a faulty registration has to be closed, or the next case would begin while this one
        // is still in progress.
        px->EndRegistration();
    }

    // An array longer than the declared count stops at the count.
    Kelto_TestAssertCapture xCapture;
    Kelto_NetMsg* px = new Kelto_NetMsg;
    px->BeginRegistration(usID++, 0, 2, 8);
    // Five elements are offered where two are declared, so only those at bytes 0 and 4 are kept.
    // The field after it is turned away as well, and the count stays at 2.
    px->RegisterField("arr", Kelto_FieldType_uint, 0, 32, 5, Kelto_Threshold_AnyChange, 0.0f);
    px->RegisterField("more", Kelto_FieldType_uint, 20, 32, 1, Kelto_Threshold_AnyChange, 0.0f);
    EXPECT_EQ(px->GetNumFields(), 2u);
    EXPECT_TRUE(xCapture.Has("too many fields registered"));
    px->EndRegistration();
    // The next registration is not taken for one in progress.
    xCapture.Clear();
    Single(usID++, Kelto_FieldType_uint, 32, Kelto_Threshold_AnyChange);
    EXPECT_FALSE(xCapture.Has("registration already in progress"));
}

TEST_F(NetMsgRegistration, EveryRotationIsSentWithoutAReportAndAValueWithNoRotationIsReported)
{
    Kelto_NetMsg* px = new Kelto_NetMsg;
    px->BeginRegistration(153, 0, 1, 16);
    px->RegisterField("q", Kelto_FieldType_CompressedQuat, 0, 128, 1, Kelto_Threshold_AnyChange, 0.0f);
    px->EndRegistration();
    const Kelto_NetMsg_Field& xField = *px->GetField(0);

    // Rotations near (0.5, 0.5, 0.5, 0.5) are where the 32-bit form is least exact; the grid
    // walks every sign and a fine step around them, and the lengths are what a caller's sums drift to.
    Kelto_TestAssertCapture xCapture;
    u32 uSent = 0;
    // The stream holds a rotation, not a length, so small errors in length must neither trip the
    // assert nor spoil the result.
    for (float fLength : {1.0f, 1.0f - 2.0e-5f, 1.0f + 2.0e-5f})
        for (int i = -40; i <= 40; ++i)
            for (int j = -40; j <= 40; ++j)
                for (int k = 0; k < 16; ++k)
                {
                    // Before normalising, x runs from 0.47 to 0.52, y from 0.448 to 0.552, z from
                    // 0.46 to 0.535 and w from 0.536 down to 0.464. The four stay close to each
                    // other, and which one is largest changes across the grid.
                    Kelto_Quat xIn(0.47f + 0.00125f * static_cast<float>(i + 40) * 0.5f,
                                   0.5f + 0.0013f * static_cast<float>(j), 0.46f + 0.005f * static_cast<float>(k),
                                   0.5f - 0.0009f * static_cast<float>(i));
                    xIn.Normalise();
                    // The low four bits of k choose the signs, so its 16 values cover every
                    // combination. As k also sets z, each combination is paired with one z step.
                    const float afSigns[4] = {(k & 1) ? -1.0f : 1.0f, (k & 2) ? -1.0f : 1.0f, (k & 4) ? -1.0f : 1.0f,
                                              (k & 8) ? -1.0f : 1.0f};
                    // The length is applied after Normalise, which would otherwise remove it
                    // again.
                    const float afIn[4] = {xIn.x * afSigns[0] * fLength, xIn.y * afSigns[1] * fLength,
                                           xIn.z * afSigns[2] * fLength, xIn.w * afSigns[3] * fLength};
                    float afOut[4] = {};
                    EXPECT_EQ(RoundTrip(xField, afIn, afOut), 32u);
                    const Kelto_Quat xOut(afOut[0], afOut[1], afOut[2], afOut[3]);
                    const Kelto_Quat xWant(afIn[0], afIn[1], afIn[2], afIn[3]);
                    // A quaternion and its negative are the same rotation, hence the absolute
                    // value. Dividing by the length takes out the scale given to the input. The
                    // bound allows a half angle of about sqrt(2 * 4.0e-6) = 0.0028 radians, which
                    // is a rotation error of roughly a third of a degree.
                    EXPECT_GE(std::fabs(xOut.Dot(xWant)) / fLength, 1.0f - 4.0e-6f);
                    ++uSent;
                }
    // Comes to 314928 rotations; the count shows that the loops really covered the full grid,
    // since an empty loop would pass without checking anything.
    EXPECT_EQ(uSent, 3u * 81u * 81u * 16u);
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();

    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    // Neither value can be normalised into a rotation: the first has length zero, and a NaN
    // spreads through every sum. What is decoded from them is left unchecked; only the report
    // matters.
    const float afBroken[][4] = {{0.0f, 0.0f, 0.0f, 0.0f}, {fNaN, 0.0f, 0.0f, 1.0f}};
    for (const float* pfBroken : afBroken)
    {
        xCapture.Clear();
        float afOut[4] = {};
        RoundTrip(xField, pfBroken, afOut);
        EXPECT_TRUE(xCapture.Has("Bad quat approximation")) << pfBroken[0] << " " << pfBroken[3];
    }
}

TEST_F(NetMsgRegistration, FieldsRoundTripAndTakeTheirWireWidths)
{
    Kelto_NetMsg* px = new Kelto_NetMsg;
    // The indices used below follow the order of these calls, from "c" at 0 to "str" at 11, so a
    // field inserted in the middle shifts every later index. The string's size counts 16-bit
    // units: 6 of them from byte 52 end at 64, the struct size.
    px->BeginRegistration(152, 0, 12, 64);
    px->RegisterField("c", Kelto_FieldType_char, 0, 8, 1, Kelto_Threshold_AnyChange, 0.0f);
    px->RegisterField_uint_bits("u5", Kelto_FieldType_uint_bits, 1, 8, 5, 1, Kelto_Threshold_AnyChange);
    px->RegisterField("s", Kelto_FieldType_short, 2, 16, 1, Kelto_Threshold_NotEqual, 0.0f);
    px->RegisterField("g", Kelto_FieldType_Guid, 4, 32, 1, Kelto_Threshold_AnyChange, 0.0f);
    px->RegisterField("id", Kelto_FieldType_ContainerUniqueID, 8, 32, 1, Kelto_Threshold_AnyChange, 0.0f);
    px->RegisterField("v", Kelto_FieldType_CompressedPositionOrZero, 12, 96, 1, Kelto_Threshold_Magnitude, 0.1f);
    px->RegisterField("q", Kelto_FieldType_CompressedQuatOrIdentity, 24, 128, 1, Kelto_Threshold_AnyChange, 0.0f);
    px->RegisterField_CompressedFloat("cf", Kelto_FieldType_CompressedFloat, 40, 32, 4, 0.0f, 2.0f, 1,
                                      Kelto_Threshold_Magnitude, 0.5f);
    // The parts of the description add up to the width of the bitfield it belongs to, 2 + 7 = 9.
    static const s8 acDesc[] = {2, 7};
    px->RegisterField_uint_Bitfield("b", Kelto_FieldType_uint_Bitfield, 44, 32, 9, 3, Kelto_Threshold_AnyChange,
                                    acDesc);
    px->RegisterField_uint_Bitfield("b2", Kelto_FieldType_uint_Bitfield, 44, 32, 4, 20, Kelto_Threshold_AnyChange,
                                    nullptr);
    px->RegisterField("f", Kelto_FieldType_float, 48, 32, 1, Kelto_Threshold_AnyChange, 0.0f);
    px->RegisterField_UnicodeString("str", Kelto_FieldType_UnicodeString, 52, 6, Kelto_Threshold_AnyChange);
    Kelto_TestAssertCapture xCapture;
    px->EndRegistration();
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();

    struct Case
    {
        u32 uField;
        std::vector<u8> aucValue;
        u32 uBits;
    };
    auto Bytes = [](const void* p, u32 u)
    { return std::vector<u8>(static_cast<const u8*>(p), static_cast<const u8*>(p) + u); };
    // Small values take fewer bits. 262143 is 2^18 - 1, the last value to fit in 20 bits, and the
    // next one needs 26.
    const u32 auGuid[] = {3, 2047, 262143, 262144};
    const u32 auGuidBits[] = {4, 14, 20, 26};
    // The invalid ID is the cheapest at 2 bits. 0x3F3F sets only the low six bits of each of its
    // two bytes and takes 14 bits; 0x4000 sets a bit outside those and goes to 34, more than the
    // raw 32.
    const u32 auID[] = {Kelto_Container_Compression::INVALID_UNIQUE_ID, 63, 0x3F3F, 0x4000};
    const u32 auIDBits[] = {2, 8, 14, 34};
    const float afZero[3] = {0.0f, 0.0f, 0.0f};
    // These numbers have to survive the 44-bit form exactly, because the result is compared byte
    // for byte. Coordinates that get rounded on the way would fail here.
    const float afPoint[3] = {1.5f, -2.25f, 100.0f};
    const float afIdentity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const u16 ausAscii[6] = {'a', 'b', 'c', 0, 0, 0};
    const u16 ausWide[6] = {'a', 0x20AC, 0, 0, 0, 0};
    const u16 ausLatin[6] = {0xE9, 0, 0, 0, 0, 0};
    const s8 c = -5;
    const u8 uc = 31;
    // Widths are written as sums to show their parts. Positions and rotations spend one flag bit,
    // and nothing more for zero or identity. A string has a 7-bit length, a 2-bit width code and
    // then its characters, all as wide as the widest one needs: "abc" takes 7 + 2 + 21 = 30 bits,
    // while one 0x20AC makes the 'a' beside it cost 16 bits too.
    std::vector<Case> axCases = {
        {0, Bytes(&c, 1), 8},
        {1, Bytes(&uc, 1), 5},
        {5, Bytes(afZero, 12), 1},
        {5, Bytes(afPoint, 12), 1 + 44},
        {6, Bytes(afIdentity, 16), 1},
        {10, Bytes(afPoint, 4), 32},
        {11, Bytes(ausAscii, 12), 7 + 2 + 3 * 7},
        {11, Bytes(ausWide, 12), 7 + 2 + 2 * 16},
        {11, Bytes(ausLatin, 12), 7 + 2 + 8},
    };
    for (u32 u = 0; u < 4; ++u)
    {
        axCases.push_back({3, Bytes(&auGuid[u], 4), auGuidBits[u]});
        axCases.push_back({4, Bytes(&auID[u], 4), auIDBits[u]});
    }
    for (const Case& x : axCases)
    {
        u8 aucOut[16] = {};
        EXPECT_EQ(RoundTrip(*px->GetField(x.uField), x.aucValue.data(), aucOut), x.uBits) << x.uField;
        EXPECT_EQ(std::memcmp(aucOut, x.aucValue.data(), x.aucValue.size()), 0) << x.uField;
    }
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();

    // Bitfields: only the field's own bits are sent and replaced.
    const u32 uWord = (0xFFFFFFFFu & ~(0x1FFu << 3)) | (0x155u << 3);
    u32 uOut = 0x80000000u;
    EXPECT_EQ(RoundTrip(*px->GetField(8), &uWord, &uOut), 9u);
    EXPECT_EQ(uOut, 0x80000000u | (0x155u << 3));

    // A string without a terminator is reported and cut; out-of-range bits keep their low bits.
    const u16 ausFull[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    // Filled with ones so that the zero found in the last unit must have been written by Unpack.
    // Six units hold five characters and a terminator, so 'f' is dropped and 5 * 7 character bits
    // are sent.
    u16 ausOut[6] = {1, 1, 1, 1, 1, 1};
    EXPECT_EQ(RoundTrip(*px->GetField(11), ausFull, ausOut), 7u + 2u + 5u * 7u);
    EXPECT_TRUE(xCapture.Has("string buffer overrun"));
    EXPECT_EQ(ausOut[4], 'e');
    EXPECT_EQ(ausOut[5], 0);
    // A shorter string leaves nothing of the longer one it replaces.
    RoundTrip(*px->GetField(11), ausAscii, ausOut);
    EXPECT_EQ(std::memcmp(ausOut, ausAscii, sizeof(ausAscii)), 0);
    // 0x25 is binary 100101; keeping the low five bits leaves 00101, which is 5.
    const u8 ucBig = 0x25;
    u8 ucOut = 0;
    RoundTrip(*px->GetField(1), &ucBig, &ucOut);
    EXPECT_TRUE(xCapture.Has("out of range for 5 bits (u5)"));
    EXPECT_EQ(ucOut, 0x05);

    // Compressed quaternion: 1 + 32 bits, the same rotation back.
    Kelto_Quat xQuat;
    xQuat.FromEuler(Kelto_Euler_3(0.3f, -1.2f, 0.7f));
    Kelto_Quat xQuatOut;
    // A rotation other than identity costs the flag bit on top of the 32. That form loses
    // precision, so the comparison uses a tolerance instead of memcmp.
    EXPECT_EQ(RoundTrip(*px->GetField(6), &xQuat, &xQuatOut), 33u);
    EXPECT_TRUE(xQuatOut.ApproximatelyEquals(xQuat, 1.0e-4f));
}

// Long strings go out several characters a step and are read back from windows, with
// the last characters read one at a time near the end of the data: the bits must be
// those of one character at a time, at every length and width.
TEST_F(NetMsgRegistration, LongStringsTakeTheBitsOfOneCharacterAtATime)
{
    Kelto_NetMsg* px = new Kelto_NetMsg;
    px->BeginRegistration(0x7100, 0, 1, 128);
    px->RegisterField_UnicodeString("s", Kelto_FieldType_UnicodeString, 0, 64, Kelto_Threshold_AnyChange);
    px->EndRegistration();
    const Kelto_NetMsg_Field& xField = *px->GetField(0);
    struct Width
    {
        u16 usHighest;
        u32 uCode;
        u32 uCharBits;
    };
    // Each row gives the highest character of a width, its 2-bit code in the stream and the bits
    // per character.
    const Width axWidths[] = {{0x7F, 0, 7}, {0xFF, 1, 8}, {0xFFFF, 2, 16}};
    // The lengths fall on and beside 4 and 8, where a step of several characters would begin or
    // end, and go up to 63, the most that 64 units can hold with a terminator.
    for (const Width& xWidth : axWidths)
        for (u32 uLength : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 9u, 10u, 17u, 18u, 31u, 63u})
        {
            u16 ausIn[64] = {};
            // The first character is the highest of its width and so forces that width on the
            // whole string. The others lie between 1 and that highest value, never 0, which would
            // end the string early: for 0x7F and u = 4, 148 % 127 = 21 gives 22.
            for (u32 u = 0; u < uLength; ++u)
                ausIn[u] = static_cast<u16>(u == 0 ? xWidth.usHighest : 1 + (u * 37u) % xWidth.usHighest);
            // The reference stream is built by hand, one character per call, so it does not depend
            // on the field's own packing code.
            Kelto_BitPacker xExpected(256);
            xExpected.Pack(uLength, 7);
            // An empty string has no character to widen it.
            xExpected.Pack(uLength ? xWidth.uCode : 0u, 2);
            for (u32 u = 0; u < uLength; ++u)
                xExpected.Pack(ausIn[u], xWidth.uCharBits);
            u32 uExpected = 0;
            const u8* pucExpected = xExpected.GetPackedData(uExpected);

            Kelto_BitPacker xPacker(256);
            xField.Pack(reinterpret_cast<const u8*>(ausIn), xPacker);
            u32 uLengthOut = 0;
            const u8* pucData = xPacker.GetPackedData(uLengthOut);
            // This stops the test on a mismatch because the memcmp after it reads as many bytes as
            // the reference has, which is only valid if both streams are equally long.
            ASSERT_EQ(xPacker.GetNumBitsWritten(), xExpected.GetNumBitsWritten()) << uLength;
            EXPECT_EQ(std::memcmp(pucData, pucExpected, uExpected), 0) << xWidth.uCharBits << " bits, " << uLength;

            // Read from data that ends where the string does, and from data with room after it.
            for (u32 uBytes : {uLengthOut, uLengthOut + 8})
            {
                u16 ausOut[64];
                // The fill pattern makes leftovers visible. All 64 units are compared, so Unpack
                // has to clear everything behind the string and not just write one terminator.
                std::memset(ausOut, 0xAB, sizeof(ausOut));
                Kelto_BitUnpacker xReader(pucData, uBytes);
                xField.Unpack(xReader, reinterpret_cast<u8*>(ausOut));
                EXPECT_EQ(xReader.GetNextBit(), xPacker.GetNumBitsWritten());
                EXPECT_EQ(std::memcmp(ausOut, ausIn, sizeof(ausIn)), 0) << xWidth.uCharBits << " bits, " << uLength;
            }
        }
}

TEST_F(NetMsgRegistration, ChangeRulesFollowTheThresholds)
{
    Kelto_NetMsg* px = new Kelto_NetMsg;
    px->BeginRegistration(152, 0, 6, 56);
    px->RegisterField("v", Kelto_FieldType_Vector3, 0, 96, 1, Kelto_Threshold_Magnitude, 0.1f);
    px->RegisterField("s", Kelto_FieldType_short, 12, 16, 1, Kelto_Threshold_NotEqual, 0.0f);
    px->RegisterField("c", Kelto_FieldType_uchar, 14, 8, 1, Kelto_Threshold_ConstantValue, 0.0f);
    px->RegisterField("f", Kelto_FieldType_float, 16, 32, 1, Kelto_Threshold_Magnitude, 0.5f);
    px->RegisterField("q", Kelto_FieldType_Quat, 20, 128, 1, Kelto_Threshold_Magnitude, 0.01f);
    px->RegisterField_uint_Bitfield("b", Kelto_FieldType_uint_Bitfield, 36, 32, 4, 4, Kelto_Threshold_AnyChange,
                                    nullptr);
    px->EndRegistration();
    // For vectors the threshold is stored squared, 0.1 * 0.1 = 0.01, so it can be held against a
    // squared distance without taking a root.
    EXPECT_NEAR(px->GetField(0)->m_fThresholdValue, 0.01f, 1.0e-7f);

    struct Case
    {
        u32 uField;
        std::vector<float> afCurrent;
        std::vector<float> afLast;
        bool bChanged;
    };
    // The edges differ by type. A vector that moved by exactly its threshold counts as changed,
    // and 0.099 (squared 0.0098) does not. A float has to exceed its threshold: 1.0 against 0.5 is
    // a difference of exactly 0.5 and stays unchanged. A quaternion compared with its negative is
    // the same rotation, so it is unchanged as well.
    const Case axCases[] = {
        {0, {0.1f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, true},
        {0, {0.099f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, false},
        {3, {1.0f}, {0.5f}, false},
        {3, {1.01f}, {0.5f}, true},
        {4, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, -1.0f}, false},
        {4, {0.0f, 0.7071068f, 0.0f, 0.7071068f}, {0.0f, 0.0f, 0.0f, 1.0f}, true},
    };
    for (const Case& c : axCases)
    {
        const Kelto_NetMsg_Field& xField = *px->GetField(c.uField);
        // HasChanged writes to the last value, so it works on a copy of the constant case.
        std::vector<float> afLast = c.afLast;
        EXPECT_EQ(xField.HasChanged(reinterpret_cast<const u8*>(c.afCurrent.data()),
                                    reinterpret_cast<u8*>(afLast.data()), true),
                  c.bChanged)
            << c.uField;
        // The last value is replaced only when a change is reported. Small steps therefore add up
        // against the old value until they pass the threshold, instead of being lost one by one.
        EXPECT_EQ(afLast == c.afCurrent, c.bChanged) << c.uField;
    }
    const s16 sZero = 0;
    const s16 sOne = 1;
    // NotEqual does not look at the last value: 0 is no change although the last value is 1, and 1
    // is a change although it equals the last value. The results fit a comparison with the
    // registered threshold, 0.
    s16 sLast = 1;
    EXPECT_FALSE(px->GetField(1)->HasChanged(reinterpret_cast<const u8*>(&sZero), reinterpret_cast<u8*>(&sLast), true));
    EXPECT_TRUE(px->GetField(1)->HasChanged(reinterpret_cast<const u8*>(&sOne), reinterpret_cast<u8*>(&sLast), true));
    // A field with a constant value is never reported, however far the two values are apart.
    const u8 ucNew = 9;
    u8 ucLast = 1;
    EXPECT_FALSE(px->GetField(2)->HasChanged(&ucNew, &ucLast, true));
    // Bitfields: only the field's bits count and only they are copied.
    const u32 uCurrent = 0xF00000F0u;
    u32 uLast = 0x0000000Fu;
    EXPECT_TRUE(px->GetField(5)->HasChanged(reinterpret_cast<const u8*>(&uCurrent), reinterpret_cast<u8*>(&uLast), true));
    // Only bits 4 to 7 are taken over: the old 0x0F stays, 0xF0 is added, and the top nibble of
    // the current word is not copied. The second call still sees that top nibble differ but
    // reports nothing, as the field's own bits now agree.
    EXPECT_EQ(uLast, 0x000000FFu);
    EXPECT_FALSE(px->GetField(5)->HasChanged(reinterpret_cast<const u8*>(&uCurrent), reinterpret_cast<u8*>(&uLast), true));
}
}
