/*
 * Sends randomly filled structs through the packing and unpacking of a Kelto_NetMsg description
 * and checks what comes back, bit for bit for the exact struct and within thresholds for the
 * compressed one. Each test registers its description under one shared ID pair, loops over fill,
 * round trip, compare, change and compare again, then destroys the description to free the pair.
 * The exact struct also serves data passed between machines: two generator state words travel
 * ahead of the packed fields, and the receiver redraws the struct from them. One generator feeds
 * every draw, so the number and order of draws decide the values.
 */
#include "kelto/independent/unittest/kelto_unittest.h"
#include "kelto/independent/unittest/kelto_unittest_netmsg.h"

#define KELTO_UNITTEST_FILE_ORDER KELTO_UNITTEST_ORDER_NETMSG

#include <cmath>
#include <cstddef>
#include <cstring>

#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/network/kelto_netmsg_system.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
// Both descriptions are registered under this one ID pair, so only one of them can exist at a
// time.
const u16 usTEST_MSG_ID = 0;
const u16 usTEST_CLASSIFICATION = 2;
const u32 uTEST_ITERATIONS = 1000;
const float fTEST_PI = 3.1415927f;

// Values that must survive the round trip bit for bit. Explicit pad members fill the alignment
// gaps, so memcmp over the whole struct never reads bytes that nobody has set. A new member needs
// a field registration, a draw in RandomiseExact, a change in ChangeExact and new size constants.
struct NetMsgExactTestData
{
    s8 m_cSignedChar;
    u8 m_ucUnsignedChar;
    s16 m_sSignedShort;
    u16 m_usUnsignedShort;
    // Not registered as a field, so it is never packed; it compares equal because both sides are
    // cleared before they are filled.
    u16 m_usPad;
    s32 m_iSignedInt;
    u32 m_uUnsignedInt;
    float m_fFloat;
    Kelto_Vector_2 m_xVector2;
    Kelto_Vector_3 m_xVector3;
    Kelto_Euler_3 m_xEuler3;
    Kelto_Quat m_xQuat;
    u32 m_uInt27bits;
    u32 m_uInt0to4;
    u8 m_bBoolAs1bit;
    u8 m_aucPad[3];
    u32 m_uCUAllFlags;
    u32 m_uBF3PhysicalFlags;
    u32 m_uComplexBitfield1;
    u32 m_uComplexBitfield2;
    // 32 UTF-16 units, the last of which stays zero because RandomString writes at most 31
    // letters.
    u16 m_awcName32[32];
    u16 m_awcName32Pad1[32];
    u16 m_awcName32Pad2[32];
    u32 m_uGuid;
    u32 m_uContainerUniqueID;
};
// The sum is 80 bytes up to m_aucPad, 16 for the four flag words, 192 for the three strings and 8
// for the two IDs.
static_assert(sizeof(NetMsgExactTestData) == 296, "the exact test struct is 296 bytes");

// Values that lose precision when packed. They are compared through each field's change threshold
// and not with memcmp.
struct NetMsgApproxTestData
{
    Kelto_Vector_3 m_xCompressedVector3;
    float m_fCompressedFloat4bits;
    float m_fCompressedFloat17bits;
    Kelto_Quat m_xCompressedQuat;
    Kelto_Quat m_xUprightQuat;
    // This member and m_xCompressedQuatOrIdentity are now and then set to exactly zero and
    // identity, so that the special case of their field types is exercised too.
    Kelto_Vector_3 m_xCompressedPositionOrZero;
    Kelto_Quat m_xCompressedQuatOrIdentity;
};
static_assert(sizeof(NetMsgApproxTestData) == 80, "the approximation test struct is 80 bytes");

// Reserved for these tests, so that a sender and a receiver can draw the same structs.
Kelto_RandomGenerator& TestRandom()
{
    // Built on the first call with a fixed seed, so the draws repeat from one start to the next as
    // long as the same calls are made in the same order.
    static Kelto_RandomGenerator s_xRandom(12345);
    return s_xRandom;
}

#define NETMSG_OFFSET(Type, member) static_cast<u32>(offsetof(Type, member))

}

// Describes NetMsgExactTestData field by field. The new object is found again by its ID pair, and
// callers here end it through Kelto_NetMsg::DestroyOne and do not delete the pointer. The pair
// must be free on entry, which the assertion checks.
Kelto_NetMsg* Kelto_UnitTest_NetMsg_RegisterExactDescription(u16 usMsgID, u16 usEntityClassification)
{
    KELTO_ASSERT(!Kelto_NetMsg::FindNetMsgObject(usMsgID, usEntityClassification), "already exists");
    typedef NetMsgExactTestData D;
    const u8 A = Kelto_Threshold_AnyChange;
    Kelto_NetMsg* px = new Kelto_NetMsg;
    // 28 is the number of registrations that follow: 22 single ones and six from the loop over
    // m_uComplexBitfield2. Adding or removing a field means changing it.
    px->BeginRegistration(usMsgID, usEntityClassification, 28, sizeof(D));
    px->RegisterField("m_cSignedChar", Kelto_FieldType_char, NETMSG_OFFSET(D, m_cSignedChar), 8, 1, A, 0.0f);
    px->RegisterField("m_ucUnsignedChar", Kelto_FieldType_uchar, NETMSG_OFFSET(D, m_ucUnsignedChar), 8, 1, A, 0.0f);
    px->RegisterField("m_sSignedShort", Kelto_FieldType_short, NETMSG_OFFSET(D, m_sSignedShort), 16, 1, A, 0.0f);
    px->RegisterField("m_usUnsignedShort", Kelto_FieldType_ushort, NETMSG_OFFSET(D, m_usUnsignedShort), 16, 1, A, 0.0f);
    px->RegisterField("m_iSignedInt", Kelto_FieldType_int, NETMSG_OFFSET(D, m_iSignedInt), 32, 1, A, 0.0f);
    px->RegisterField("m_uUnsignedInt", Kelto_FieldType_uint, NETMSG_OFFSET(D, m_uUnsignedInt), 32, 1, A, 0.0f);
    px->RegisterField("m_fFloat", Kelto_FieldType_float, NETMSG_OFFSET(D, m_fFloat), 32, 1, A, 0.0f);
    px->RegisterField("m_xVector2", Kelto_FieldType_Vector2, NETMSG_OFFSET(D, m_xVector2), 64, 1, A, 0.0f);
    px->RegisterField("m_xVector3", Kelto_FieldType_Vector3, NETMSG_OFFSET(D, m_xVector3), 96, 1, A, 0.0f);
    px->RegisterField("m_xEuler3", Kelto_FieldType_Euler3, NETMSG_OFFSET(D, m_xEuler3), 96, 1, A, 0.0f);
    px->RegisterField("m_xQuat", Kelto_FieldType_Quat, NETMSG_OFFSET(D, m_xQuat), 128, 1, A, 0.5f);
    px->RegisterField_uint_bits("m_uInt27bits", Kelto_FieldType_uint_bits, NETMSG_OFFSET(D, m_uInt27bits), 32, 27, 1, A);
    // Three bits hold 0 to 7, enough for the largest value drawn, 4; a wider range in
    // RandomiseExact or ChangeExact would need more bits here.
    px->RegisterField_uint_bits("m_uInt0to4", Kelto_FieldType_uint_bits, NETMSG_OFFSET(D, m_uInt0to4), 32, 3, 1, A);
    px->RegisterField_uint_bits("m_bBoolAs1bit", Kelto_FieldType_uint_bits, NETMSG_OFFSET(D, m_bBoolAs1bit), 8, 1, 1, A);
    px->RegisterField_uint_Bitfield("m_uCUAllFlags", Kelto_FieldType_uint_Bitfield, NETMSG_OFFSET(D, m_uCUAllFlags), 32,
                                    12, 0, A, nullptr);
    px->RegisterField_uint_Bitfield("m_uBF3PhysicalFlags", Kelto_FieldType_uint_Bitfield,
                                    NETMSG_OFFSET(D, m_uBF3PhysicalFlags), 32, 5, 0, A, nullptr);
    // Widths of the sub-fields, 32 bits in total. RandomiseExact keeps the same widths in its own
    // table, so the two must change together. Being static, the table outlives this call and the
    // pointer passed below stays valid.
    static const s8 acComplex[] = {2, 7, 1, 13, 1, 8};
    px->RegisterField_uint_Bitfield("m_uComplexBitfield1", Kelto_FieldType_uint_Bitfield,
                                    NETMSG_OFFSET(D, m_uComplexBitfield1), 32, 32, 0, A, acComplex);
    // The same split as m_uComplexBitfield1, but made of six separate fields at one byte offset.
    // Their first bits are 0, 2, 9, 10, 23 and 24, and the last field ends at bit 32.
    u8 ucFirstBit = 0;
    for (u32 u = 0; u < 6; ++u)
    {
        px->RegisterField_uint_Bitfield("m_uComplexBitfield2", Kelto_FieldType_uint_Bitfield,
                                        NETMSG_OFFSET(D, m_uComplexBitfield2), 32, static_cast<u32>(acComplex[u]),
                                        ucFirstBit, A, nullptr);
        ucFirstBit = static_cast<u8>(ucFirstBit + acComplex[u]);
    }
    px->RegisterField_UnicodeString("m_awcName32", Kelto_FieldType_UnicodeString, NETMSG_OFFSET(D, m_awcName32), 32, A);
    px->RegisterField_UnicodeString("m_awcName32Pad1", Kelto_FieldType_UnicodeString, NETMSG_OFFSET(D, m_awcName32Pad1),
                                    32, A);
    px->RegisterField_UnicodeString("m_awcName32Pad2", Kelto_FieldType_UnicodeString, NETMSG_OFFSET(D, m_awcName32Pad2),
                                    32, A);
    px->RegisterField("m_uGuid", Kelto_FieldType_Guid, NETMSG_OFFSET(D, m_uGuid), 32, 1, A, 0.0f);
    px->RegisterField("m_uContainerUniqueID", Kelto_FieldType_ContainerUniqueID, NETMSG_OFFSET(D, m_uContainerUniqueID),
                      32, 1, A, 0.0f);
    px->EndRegistration();
    return px;
}

// Describes NetMsgApproxTestData under the same rules as the exact description: the ID pair must
// be free, and DestroyOne ends it. The last argument of each registration is the field's
// threshold, which the change functions below must exceed by a clear margin.
Kelto_NetMsg* Kelto_UnitTest_NetMsg_RegisterApproxDescription(u16 usMsgID, u16 usEntityClassification)
{
    KELTO_ASSERT(!Kelto_NetMsg::FindNetMsgObject(usMsgID, usEntityClassification), "already exists");
    typedef NetMsgApproxTestData D;
    const u8 M = Kelto_Threshold_Magnitude;
    Kelto_NetMsg* px = new Kelto_NetMsg;
    px->BeginRegistration(usMsgID, usEntityClassification, 7, sizeof(D));
    px->RegisterField("m_xCompressedVector3", Kelto_FieldType_CompressedVector3, NETMSG_OFFSET(D, m_xCompressedVector3),
                      96, 1, M, 0.1f);
    // Four bits give 16 codes for the range 0 to 1, so some values must come back at least 1/32
    // off; the threshold of 0.1 leaves room for that.
    px->RegisterField_CompressedFloat("m_fCompressedFloat4bits", Kelto_FieldType_CompressedFloat,
                                      NETMSG_OFFSET(D, m_fCompressedFloat4bits), 32, 4, 0.0f, 1.0f, 1, M, 0.1f);
    px->RegisterField_CompressedFloat("m_fCompressedFloat17bits", Kelto_FieldType_CompressedFloat,
                                      NETMSG_OFFSET(D, m_fCompressedFloat17bits), 32, 17, 0.0f, 1.0f, 1, M, 0.001f);
    px->RegisterField("m_xCompressedQuat", Kelto_FieldType_CompressedQuat, NETMSG_OFFSET(D, m_xCompressedQuat), 128, 1,
                      M, 0.1f);
    px->RegisterField("m_xUprightQuat", Kelto_FieldType_UprightQuat, NETMSG_OFFSET(D, m_xUprightQuat), 128, 1, M, 0.1f);
    px->RegisterField("m_xCompressedPositionOrZero", Kelto_FieldType_CompressedPositionOrZero,
                      NETMSG_OFFSET(D, m_xCompressedPositionOrZero), 96, 1, M, 0.1f);
    px->RegisterField("m_xCompressedQuatOrIdentity", Kelto_FieldType_CompressedQuatOrIdentity,
                      NETMSG_OFFSET(D, m_xCompressedQuatOrIdentity), 128, 1, M, 0.1f);
    px->EndRegistration();
    return px;
}

namespace
{
// The description is the only one of its pair while a test runs.
void DestroyTestDescription(Kelto_NetMsg* pxNetMsg)
{
    (void)pxNetMsg;
    // Works by the ID pair, so the caller's pointer must not be used afterwards.
    Kelto_NetMsg::DestroyOne(usTEST_MSG_ID, usTEST_CLASSIFICATION);
}

// A whole part plus thousandths that are always added upwards: -5 and 250 give -4.75. The result
// lies between -9999 and 9999.999.
float Coordinate(Kelto_RandomGenerator& r)
{
    return static_cast<float>(r.GetInt(-9999, 9999)) + static_cast<float>(r.GetInt(0, 999)) / 1000.0f;
}

// Radians from -3 to 3.1415, since the fraction is added upwards: 3 + 1415 / 10000 = 3.1415 stays
// just below pi.
float Angle(Kelto_RandomGenerator& r)
{
    return static_cast<float>(r.GetInt(-3, 3)) + static_cast<float>(r.GetInt(0, 1415)) / 10000.0f;
}

// With bCut each component is cut to three decimals towards zero, so -0.70710 becomes -0.707. The
// cut quaternion is only roughly of unit length, and two nearby sets of angles can give the same
// one.
Kelto_Quat QuatFromAngles(const Kelto_Euler_3& xAngles, bool bCut)
{
    Kelto_Quat xQuat;
    xQuat.FromEuler(xAngles);
    if (bCut)
    {
        xQuat.x = std::trunc(xQuat.x * 1000.0f) / 1000.0f;
        xQuat.y = std::trunc(xQuat.y * 1000.0f) / 1000.0f;
        xQuat.z = std::trunc(xQuat.z * 1000.0f) / 1000.0f;
        xQuat.w = std::trunc(xQuat.w * 1000.0f) / 1000.0f;
    }
    return xQuat;
}

// The random bits stay at their place in the word and are not shifted down: first bit 10 and 13
// bits give the mask 0x7FFC00. A width of 32 has its own case because shifting a 32-bit value by
// 32 is undefined.
u32 RandomBits(Kelto_RandomGenerator& r, u32 uFirstBit, u32 uBits)
{
    const u32 uMask = (uBits >= 32 ? 0xFFFFFFFFu : (1u << uBits) - 1) << uFirstBit;
    return r.GetRawValue() & uMask;
}

// Fills all 32 units: up to 31 letters, then zeros. The cleared tail matters because the whole
// array is compared with memcmp, and a length of 0 gives the empty string.
void RandomString(Kelto_RandomGenerator& r, u16* pwc)
{
    const u32 uLength = static_cast<u32>(r.GetInt(0, 31));
    for (u32 u = 0; u < 32; ++u)
        pwc[u] = u < uLength ? static_cast<u16>('A' + r.GetInt(0, 25)) : 0;
}

// Draws a complete struct. Sender and receiver both rebuild it from the same generator state, so a
// draw that is added, removed or moved changes every value after it, and both ends must then be
// rebuilt together.
void RandomiseExact(Kelto_RandomGenerator& r, NetMsgExactTestData& x)
{
    // Clears the pad members for memcmp and the two complex bitfields, which the loop below only
    // ORs into.
    std::memset(&x, 0, sizeof(x));
    x.m_cSignedChar = static_cast<s8>(r.GetInt(-128, 127));
    x.m_ucUnsignedChar = static_cast<u8>(r.GetInt(0, 255));
    x.m_sSignedShort = static_cast<s16>(r.GetInt(-32768, 32767));
    x.m_usUnsignedShort = static_cast<u16>(r.GetInt(0, 65535));
    x.m_iSignedInt = r.GetInt(-2147483647, 2147483647);
    // Two draws are added to reach values above the signed range: the sum runs from 1 to
    // 4294967294 and cannot overflow.
    x.m_uUnsignedInt = static_cast<u32>(r.GetInt(0, 2147483647)) + static_cast<u32>(r.GetInt(1, 2147483647));
    x.m_fFloat = Coordinate(r);
    x.m_xVector2 = Kelto_Vector_2(Coordinate(r), Coordinate(r));
    x.m_xVector3 = Kelto_Vector_3(Coordinate(r), Coordinate(r), Coordinate(r));
    x.m_xEuler3 = Kelto_Euler_3(Angle(r), Angle(r), Angle(r));
    // Built from the Euler angles drawn just above, so it must follow them.
    x.m_xQuat = QuatFromAngles(x.m_xEuler3, true);
    x.m_uInt27bits = static_cast<u32>(r.GetInt(0, (1 << 27) - 1));
    x.m_uInt0to4 = static_cast<u32>(r.GetInt(0, 4));
    x.m_bBoolAs1bit = static_cast<u8>(r.GetInt(0, 1));
    x.m_uCUAllFlags = RandomBits(r, 0, 12);
    x.m_uBF3PhysicalFlags = RandomBits(r, 0, 5);
    static const u32 auWidths[] = {2, 7, 1, 13, 1, 8};
    u32 uBit = 0;
    // uBit takes the first bits 0, 2, 9, 10, 23 and 24; the six pieces do not overlap and together
    // fill each word.
    for (u32 uWidth : auWidths)
    {
        x.m_uComplexBitfield1 |= RandomBits(r, uBit, uWidth);
        x.m_uComplexBitfield2 |= RandomBits(r, uBit, uWidth);
        uBit += uWidth;
    }
    RandomString(r, x.m_awcName32);
    RandomString(r, x.m_awcName32Pad1);
    RandomString(r, x.m_awcName32Pad2);
    x.m_uGuid = static_cast<u32>(r.GetInt(0, 200000));
    static const u32 auMasks[] = {0x3F, 0x3F3F, 0x3F3F3F, 0xFFFFFFFF, 0xF0F, 0x0F0F0F0F, 0x1F1F1F, 0x1F1F1F1F};
    const s32 iKind = r.GetInt(0, 8);
    // Kinds 0 to 7 pick a mask; kind 8 must be caught first, as it would index past the table of
    // eight.
    x.m_uContainerUniqueID = iKind == 8 ? 0xFFFFFFFFu : (r.GetRawValue() & auMasks[iKind]);
}

// Draws until the bytes differ from the old value, so pfnDraw must be able to give at least two
// different values or the loop never ends. It draws from TestRandom() itself, which is also the
// generator the callers pass around as r.
template <class T> T Redrawn(const T& xOld, T (*pfnDraw)(Kelto_RandomGenerator&))
{
    T xNew = pfnDraw(TestRandom());
    while (std::memcmp(&xNew, &xOld, sizeof(T)) == 0)
        xNew = pfnDraw(TestRandom());
    return xNew;
}

// Gives every registered field a new value, as EveryFieldChangedOnce demands. T is spelled out in
// the Redrawn calls with lambdas because a lambda converts to the function pointer only once T is
// known.
void ChangeExact(Kelto_RandomGenerator& r, NetMsgExactTestData& x)
{
    x.m_cSignedChar = Redrawn<s8>(x.m_cSignedChar, [](Kelto_RandomGenerator& g) { return static_cast<s8>(g.GetInt(-128, 127)); });
    x.m_ucUnsignedChar = Redrawn<u8>(x.m_ucUnsignedChar, [](Kelto_RandomGenerator& g) { return static_cast<u8>(g.GetInt(0, 255)); });
    x.m_sSignedShort = Redrawn<s16>(x.m_sSignedShort, [](Kelto_RandomGenerator& g) { return static_cast<s16>(g.GetInt(-32768, 32767)); });
    x.m_usUnsignedShort = Redrawn<u16>(x.m_usUnsignedShort, [](Kelto_RandomGenerator& g) { return static_cast<u16>(g.GetInt(0, 65535)); });
    x.m_iSignedInt = Redrawn<s32>(x.m_iSignedInt, [](Kelto_RandomGenerator& g) { return g.GetInt(-2147483647, 2147483647); });
    x.m_uUnsignedInt = Redrawn<u32>(x.m_uUnsignedInt, [](Kelto_RandomGenerator& g) { return g.GetRawValue(); });
    x.m_fFloat = Redrawn<float>(x.m_fFloat, &Coordinate);
    // One component is enough to make a vector field differ, so x, y and z are each tried on one
    // of the three types.
    x.m_xVector2.x = Redrawn<float>(x.m_xVector2.x, &Coordinate);
    x.m_xVector3.y = Redrawn<float>(x.m_xVector3.y, &Coordinate);
    x.m_xEuler3.z = Redrawn<float>(x.m_xEuler3.z, &Angle);
    Kelto_Euler_3 xAngles = x.m_xEuler3;
    Kelto_Quat xQuat = x.m_xQuat;
    // Redraws the yaw until the cut quaternion differs, since new angles alone may be cut to the
    // same components. xQuat starts equal to the old value, so the body runs at least once.
    while (xQuat == x.m_xQuat)
    {
        xAngles.y = Angle(r);
        xQuat = QuatFromAngles(xAngles, true);
    }
    x.m_xQuat = xQuat;
    x.m_uInt27bits = Redrawn<u32>(x.m_uInt27bits, [](Kelto_RandomGenerator& g) { return static_cast<u32>(g.GetInt(0, (1 << 27) - 1)); });
    x.m_uInt0to4 = Redrawn<u32>(x.m_uInt0to4, [](Kelto_RandomGenerator& g) { return static_cast<u32>(g.GetInt(0, 4)); });
    x.m_bBoolAs1bit = static_cast<u8>(!x.m_bBoolAs1bit);
    // Every flag bit toggled, and so every sub-field different.
    x.m_uCUAllFlags ^= 0xFFFu;
    // Covers exactly the five registered bits; a change in any higher bit would not be packed.
    x.m_uBF3PhysicalFlags ^= 0x1Fu;
    x.m_uComplexBitfield1 ^= 0xFFFFFFFFu;
    x.m_uComplexBitfield2 ^= 0xFFFFFFFFu;
    u16* apwc[] = {x.m_awcName32, x.m_awcName32Pad1, x.m_awcName32Pad2};
    for (u16* pwc : apwc)
    {
        // A filled string becomes empty and an empty one becomes "A", so the text differs either
        // way. 64 bytes are the 32 units of the array, and the unit after the 'A' is already zero.
        if (pwc[0] != 0)
            std::memset(pwc, 0, 64);
        else
            pwc[0] = 'A';
    }
    x.m_uGuid = Redrawn<u32>(x.m_uGuid, [](Kelto_RandomGenerator& g) { return static_cast<u32>(g.GetInt(0, 200000)); });
    // 5 becomes 6 and any other value becomes 5, so the ID differs without a redraw.
    x.m_uContainerUniqueID = x.m_uContainerUniqueID == 5 ? 6u : 5u;
}

// Packs every field of pucA and unpacks it into pucB.
void PackAndUnpack(const Kelto_NetMsg& xNetMsg, const u8* pucA, u8* pucB)
{
    // Sized for the largest update package; the fields go into this single packer, passed as an
    // array of one.
    Kelto_BitPacker xPacker(uKELTO_NETMSG_UPDATE_PACKAGE_MAX_SIZE);
    Kelto_BitPacker* apxPackers[] = {&xPacker};
    xNetMsg.PackAllFields(pucA, {apxPackers, 1});
    u32 uLength = 0;
    // Sets uLength as well, so it must run before the reader is built. The packer stays alive
    // until the unpacking is done.
    const u8* pucData = xPacker.GetPackedData(uLength);
    Kelto_BitUnpacker xReader(pucData, uLength);
    xNetMsg.UnpackAllFields(pucB, xReader);
}

// Stops at the first field that differs by its own threshold. Passing false leaves pucLast as it
// is, so the caller can compare the same pair again.
bool AnyFieldChanged(const Kelto_NetMsg& xNetMsg, const u8* pucCurrent, u8* pucLast)
{
    for (u32 u = 0; u < xNetMsg.GetNumFields(); ++u)
    {
        const Kelto_NetMsg_Field& xField = *xNetMsg.GetField(u);
        if (xField.HasChanged(pucCurrent + xField.m_usByteOffset, pucLast + xField.m_usByteOffset, false))
            return true;
    }
    return false;
}

// Whether every field counts as changed, and none does after its update.
bool EveryFieldChangedOnce(const Kelto_NetMsg& xNetMsg, const u8* pucCurrent, u8* pucLast)
{
    bool bAll = true;
    for (u32 u = 0; u < xNetMsg.GetNumFields(); ++u)
    {
        const Kelto_NetMsg_Field& xField = *xNetMsg.GetField(u);
        const u8* puc = pucCurrent + xField.m_usByteOffset;
        u8* pucL = pucLast + xField.m_usByteOffset;
        // The three calls depend on their order: the first sees the change, the second sees it and
        // brings pucLast up to date, and the third must then see none. &= calls HasChanged even
        // when bAll is already false, so later fields are still updated. For the six fields that
        // share m_uComplexBitfield2, an update must touch only its own bits, or the next field
        // would no longer count as changed.
        bAll &= xField.HasChanged(puc, pucL, false);
        bAll &= xField.HasChanged(puc, pucL, true);
        bAll &= !xField.HasChanged(puc, pucL, false);
    }
    return bAll;
}

Kelto_Vector_3 SmallVector(Kelto_RandomGenerator& r) { return Kelto_Vector_3(Angle(r), Angle(r), Angle(r)); }

// Uncut, unlike QuatFromAngles with bCut, because the result is only compared by threshold.
Kelto_Quat RandomRotation(Kelto_RandomGenerator& r)
{
    Kelto_Quat xQuat;
    xQuat.FromEuler(Kelto_Euler_3(r.GetFloat(-fTEST_PI, fTEST_PI), r.GetFloat(-fTEST_PI, fTEST_PI),
                                  r.GetFloat(-fTEST_PI, fTEST_PI)));
    return xQuat;
}

// A turn by the second Euler angle alone, the one kind of rotation drawn for the upright field.
Kelto_Quat Upright(float fYaw)
{
    Kelto_Quat xQuat;
    xQuat.FromEuler(Kelto_Euler_3(0.0f, fYaw, 0.0f));
    return xQuat;
}

// Sets every member, and the struct has no padding, so nothing needs clearing first.
void RandomiseApprox(Kelto_RandomGenerator& r, NetMsgApproxTestData& x)
{
    x.m_xCompressedVector3 = SmallVector(r);
    x.m_fCompressedFloat4bits = static_cast<float>(r.GetInt(0, 9999)) / 10000.0f;
    x.m_fCompressedFloat17bits = static_cast<float>(r.GetInt(0, 9999)) / 10000.0f;
    x.m_xCompressedQuat = RandomRotation(r);
    // Uses the float drawn two lines earlier as its angle in radians, 0 to 0.9999, so that draw
    // must come first.
    x.m_xUprightQuat = Upright(x.m_fCompressedFloat17bits);
    // About one draw in 51, or some 20 of the 1000 iterations, gives exact zero and identity; both
    // members take the special case together.
    if (r.GetInt(0, 50) == 0)
    {
        x.m_xCompressedPositionOrZero = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        x.m_xCompressedQuatOrIdentity.SetIdentity();
    }
    else
    {
        x.m_xCompressedPositionOrZero = SmallVector(r);
        x.m_xCompressedQuatOrIdentity = RandomRotation(r);
    }
}

// Keeps the new vector at least the square root of 0.1, about 0.316, away from the old one. That
// is three times the registered threshold of 0.1, so the change still shows after the precision
// lost in packing.
Kelto_Vector_3 FarVector(Kelto_RandomGenerator& r, const Kelto_Vector_3& xOld)
{
    Kelto_Vector_3 xNew = SmallVector(r);
    while ((xNew - xOld).MagnitudeSquared() < 0.1f)
        xNew = SmallVector(r);
    return xNew;
}

// Redraws while the rotations agree within 0.2, twice the registered threshold. bUpright must be
// set for the upright field, so that its new value is again a turn by yaw alone.
Kelto_Quat FarRotation(Kelto_RandomGenerator& r, const Kelto_Quat& xOld, bool bUpright)
{
    Kelto_Quat xNew = bUpright ? Upright(r.GetFloat(0.0f, 2.0f * fTEST_PI)) : RandomRotation(r);
    while (xNew.ApproximatelyEquals(xOld, 0.2f))
        xNew = bUpright ? Upright(r.GetFloat(0.0f, 2.0f * fTEST_PI)) : RandomRotation(r);
    return xNew;
}

void ChangeApprox(Kelto_RandomGenerator& r, NetMsgApproxTestData& x)
{
    x.m_xCompressedVector3 = FarVector(r, x.m_xCompressedVector3);
    // Starts at the old value, so the loop draws at least once. The distance must exceed 0.2,
    // twice the threshold of 0.1: from 0.5, only values below 0.3 or above 0.7 are taken.
    float f = x.m_fCompressedFloat4bits;
    while (std::fabs(f - x.m_fCompressedFloat4bits) <= 0.2f)
        f = static_cast<float>(r.GetInt(0, 9999)) / 10000.0f;
    x.m_fCompressedFloat4bits = f;
    f = x.m_fCompressedFloat17bits;
    // The same rule for the finer field: 0.002 is twice its threshold of 0.001.
    while (std::fabs(f - x.m_fCompressedFloat17bits) <= 0.002f)
        f = static_cast<float>(r.GetInt(0, 9999)) / 10000.0f;
    x.m_fCompressedFloat17bits = f;
    x.m_xCompressedQuat = FarRotation(r, x.m_xCompressedQuat, false);
    x.m_xUprightQuat = FarRotation(r, x.m_xUprightQuat, true);
    x.m_xCompressedPositionOrZero = FarVector(r, x.m_xCompressedPositionOrZero);
    x.m_xCompressedQuatOrIdentity = FarRotation(r, x.m_xCompressedQuatOrIdentity, false);
}
}

namespace
{
// The test description for the length of one use: registered when absent, destroyed after.
struct ExactDescriptionScope
{
    ExactDescriptionScope()
        : m_bOwn(!Kelto_NetMsg::FindNetMsgObject(usTEST_MSG_ID, usTEST_CLASSIFICATION)),
          m_pxNetMsg(m_bOwn ? Kelto_UnitTest_NetMsg_RegisterExactDescription(usTEST_MSG_ID, usTEST_CLASSIFICATION)
                            : Kelto_NetMsg::FindNetMsgObject(usTEST_MSG_ID, usTEST_CLASSIFICATION))
    {
    }
    ~ExactDescriptionScope()
    {
        if (m_bOwn)
            Kelto_NetMsg::DestroyOne(usTEST_MSG_ID, usTEST_CLASSIFICATION);
    }
    // Must stay declared before m_pxNetMsg: members are initialised in declaration order, and the
    // pointer's initialiser reads it. False means the description was found and is left in place.
    bool m_bOwn;
    const Kelto_NetMsg* m_pxNetMsg;
};

// The single place where a state pair becomes a struct, so equal pairs give equal values. It moves
// the shared generator, and later test draws go on from there.
void DrawFromState(u32 uFirst, u32 uSecond, NetMsgExactTestData& x)
{
    Kelto_RandomGenerator& r = TestRandom();
    r.SetState(static_cast<int>(uSecond), static_cast<int>(uFirst));
    RandomiseExact(r, x);
}
}

// Writes the unpacked struct, 296 bytes, and takes no capacity, so pucOut must have room for
// uKELTO_UNITTEST_NETMSG_EXACT_DATA_SIZE bytes.
void Kelto_UnitTest_NetMsg_DrawExactData(u32 uFirst, u32 uSecond, u8* pucOut)
{
    static_assert(sizeof(NetMsgExactTestData) == uKELTO_UNITTEST_NETMSG_EXACT_DATA_SIZE, "the exact struct's size");
    NetMsgExactTestData x;
    DrawFromState(uFirst, uSecond, x);
    std::memcpy(pucOut, &x, sizeof(x));
}

// Writes the two state words in 4 bytes each and then the packed fields, and returns the total
// length. Returns 0 with nothing written when that does not fit: 93 packed bytes need 101, which
// is too many for a capacity of 100.
u32 Kelto_UnitTest_NetMsg_BuildTestData(u32 uFirst, u32 uSecond, u8* pucOut, u32 uCapacity)
{
    ExactDescriptionScope xScope;
    NetMsgExactTestData x;
    DrawFromState(uFirst, uSecond, x);
    Kelto_BitPacker xPacker(uKELTO_NETMSG_UPDATE_PACKAGE_MAX_SIZE);
    Kelto_BitPacker* apxPackers[] = {&xPacker};
    xScope.m_pxNetMsg->PackAllFields(reinterpret_cast<const u8*>(&x), {apxPackers, 1});
    u32 uLength = 0;
    const u8* pucPacked = xPacker.GetPackedData(uLength);
    if (uLength + 8 > uCapacity)
        return 0;
    std::memcpy(pucOut, &uFirst, 4);
    std::memcpy(pucOut + 4, &uSecond, 4);
    std::memcpy(pucOut + 8, pucPacked, uLength);
    // Reads the finished buffer back as a receiver would. The scope opened inside that call finds
    // this function's description and leaves it registered.
    const bool bMatch = Kelto_UnitTest_NetMsg_CheckReceivedTestData(pucOut, uLength + 8);
    KELTO_ASSERT(bMatch, "netmsg data sent over network will not match");
    return uLength + 8;
}

// Unpacks the fields, redraws the struct from the two leading state words and compares both byte
// by byte.
bool Kelto_UnitTest_NetMsg_MatchesReceivedTestData(const u8* pucData, u32 uNumBytes)
{
    // Besides null, this keeps uNumBytes - 8 from wrapping: 5 bytes would otherwise give a length
    // of 4294967293.
    if (!pucData || uNumBytes < 8)
        return false;
    ExactDescriptionScope xScope;
    NetMsgExactTestData xReceived;
    // Unpacking leaves the pad members alone, yet they take part in the memcmp, so they must be
    // zero here as they are in the redrawn struct.
    std::memset(&xReceived, 0, sizeof(xReceived));
    // The data came from another machine: data too short for the struct matches nothing.
    if (!xScope.m_pxNetMsg->UnpackAllFieldsFrom(reinterpret_cast<u8*>(&xReceived), pucData + 8, uNumBytes - 8))
        return false;
    // Copied bytewise because pucData need not be aligned for a u32.
    u32 uFirst;
    u32 uSecond;
    std::memcpy(&uFirst, pucData, 4);
    std::memcpy(&uSecond, pucData + 4, 4);
    NetMsgExactTestData xExpected;
    DrawFromState(uFirst, uSecond, xExpected);
    return std::memcmp(&xReceived, &xExpected, sizeof(xExpected)) == 0;
}

// Adds an assertion to the comparison and still returns its answer, so a caller can act on a
// mismatch.
bool Kelto_UnitTest_NetMsg_CheckReceivedTestData(const u8* pucData, u32 uNumBytes)
{
    const bool bMatch = Kelto_UnitTest_NetMsg_MatchesReceivedTestData(pucData, uNumBytes);
    KELTO_ASSERT(bMatch, "netmsg data sent over network doesn't match");
    return bMatch;
}

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_NetMsg_ExactTests, "ExactTests: NetMsg");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_NetMsg_Approximations, "Approximations: NetMsg");

void Kelto_UnitTest_NetMsg_ExactTests::Run()
{
    Kelto_NetMsg* pxNetMsg = Kelto_UnitTest_NetMsg_RegisterExactDescription(usTEST_MSG_ID, usTEST_CLASSIFICATION);
    Kelto_RandomGenerator& r = TestRandom();
    NetMsgExactTestData xData;
    NetMsgExactTestData xCompareData;
    for (u32 uIteration = 0; uIteration < uTEST_ITERATIONS; ++uIteration)
    {
        // A failed check does not leave the loop, so later iterations still run and the
        // description is destroyed at the end.
        RandomiseExact(r, xData);
        std::memset(&xCompareData, 0, sizeof(xCompareData));
        PackAndUnpack(*pxNetMsg, reinterpret_cast<const u8*>(&xData), reinterpret_cast<u8*>(&xCompareData));
        // Compares raw bytes, which also covers the pad members; the next check asks the same
        // question through each field's own HasChanged.
        KELTO_CHECK(!std::memcmp(&xData, &xCompareData, sizeof(xData)));
        KELTO_CHECK(!AnyFieldChanged(*pxNetMsg, reinterpret_cast<const u8*>(&xData),
                                     reinterpret_cast<u8*>(&xCompareData)));
        // xCompareData still holds the old values here, so each field now has to count as changed.
        ChangeExact(r, xData);
        KELTO_CHECK(EveryFieldChangedOnce(*pxNetMsg, reinterpret_cast<const u8*>(&xData),
                                          reinterpret_cast<u8*>(&xCompareData)));
    }
    // Frees the ID pair; a description left behind would trip the assertion of the next
    // registration.
    DestroyTestDescription(pxNetMsg);
}

void Kelto_UnitTest_NetMsg_Approximations::Run()
{
    Kelto_NetMsg* pxNetMsg = Kelto_UnitTest_NetMsg_RegisterApproxDescription(usTEST_MSG_ID, usTEST_CLASSIFICATION);
    Kelto_RandomGenerator& r = TestRandom();
    NetMsgApproxTestData xData;
    NetMsgApproxTestData xCompareData;
    for (u32 uIteration = 0; uIteration < uTEST_ITERATIONS; ++uIteration)
    {
        RandomiseApprox(r, xData);
        std::memset(&xCompareData, 0, sizeof(xCompareData));
        // A cleared quaternion has zero length and is no rotation, so the three targets start as
        // identity.
        xCompareData.m_xCompressedQuat.SetIdentity();
        xCompareData.m_xUprightQuat.SetIdentity();
        xCompareData.m_xCompressedQuatOrIdentity.SetIdentity();
        PackAndUnpack(*pxNetMsg, reinterpret_cast<const u8*>(&xData), reinterpret_cast<u8*>(&xCompareData));
        // No memcmp here, because packing loses precision; a field passes when its difference
        // stays within its threshold.
        KELTO_CHECK(!AnyFieldChanged(*pxNetMsg, reinterpret_cast<const u8*>(&xData),
                                     reinterpret_cast<u8*>(&xCompareData)));
        ChangeApprox(r, xData);
        KELTO_CHECK(EveryFieldChangedOnce(*pxNetMsg, reinterpret_cast<const u8*>(&xData),
                                          reinterpret_cast<u8*>(&xCompareData)));
    }
    DestroyTestDescription(pxNetMsg);
}

// Entered first and so run second: the approximation test has by then destroyed its description
// and moved the shared generator on.
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_NetMsg_ExactTests);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_NetMsg_Approximations);
