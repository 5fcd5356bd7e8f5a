/*
 * Describes network messages as ordered lists of typed fields over a plain struct, and turns such
 * a struct into a bit stream and back. A description is built by BeginRegistration, then the
 * RegisterField calls in rising offset order, then EndRegistration; static registration state is
 * shared, so one description is built at a time. Sending code asks HasChanged which fields moved
 * since the last send and packs through Encode, while receiving code runs Unpack over the same
 * fields. The stream carries no field tags, so both ends must register the same fields in the same
 * order with the same settings. The registry finds descriptions by message ID and classification
 * and owns them until DestroyOne or DestroyAll.
 */
#include "kelto/independent/network/kelto_netmsg.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/maths/kelto_compressedquat.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/container/kelto_container_compression.h"
#include "kelto/independent/network/kelto_netmsg_system.h"

// The declared field count of the registration in progress. EndRegistration and DestroyAll put it
// back to zero, and BeginRegistration asserts that it is zero.
u8 Kelto_NetMsg::s_ucMaxFields = 0;
// Added to each offset passed to the RegisterField calls, so the members of a nested struct can be
// registered with offsets relative to that struct.
u32 Kelto_NetMsg::s_uRegistrationBaseOffset = 0;

namespace
{
// The 32-bit form's own worst error: with every component near 0.5, each stored
// component is off by up to half a step (0.00069) and the rebuilt one gathers three
// of those, so a unit rotation read back can sit 2.9e-6 from where it started. A
// tighter bound reports rotations the form holds as well as it can.
const float dbg_fCompQuatFastApproximationThreshold = 4.0e-6f;
// A Guid is sent as a two-bit range index followed by as many value bits as that range has in
// auGUID_BITS.
const u32 uGUID_RANGE_BITS = 2;
// The largest value each range takes. Encode picks the first range whose limit is not exceeded, so
// small values get the short forms.
const u32 auGUID_RANGE_LIMIT[4] = {3, 2047, 262143, 0xFFFFFFFFu};
const u32 auGUID_BITS[4] = {2, 12, 18, 24};
// Seven bits hold lengths 0 to 127, which is why uMAX_STRING_CHARS is an exclusive limit of 128.
const u32 uSTRING_LENGTH_BITS = 7;
const u32 uSTRING_WIDTH_BITS = 2;
const u32 uMAX_STRING_CHARS = 128;
// One field's encoding, and the word read past its last bits.
const u32 uSCRATCH_BYTES = 512 + 4;

// Keeps two views of the descriptions: m_xList is searched by key, while m_apxOwned decides what
// gets deleted. A description can be in the second without being in the first.
struct Registry
{
    Kelto_HashedList<Kelto_NetMsg> m_xList{5, true};
    // Every description begun, refused duplicates included, so that all are destroyed.
    std::vector<Kelto_NetMsg*> m_apxOwned;
};

Registry& TheRegistry()
{
    // Built on the first call, so the registry exists even if a description is registered while
    // other static objects are still being constructed.
    static Registry s_xRegistry;
    return s_xRegistry;
}

// Copies bytes instead of casting the pointer, because a field may sit at an address that is not
// aligned for T and a cast would also break the aliasing rules.
template <class T> T Load(const u8* puc)
{
    T x;
    std::memcpy(&x, puc, sizeof(T));
    return x;
}

// The object's own bytes are what lands in the buffer. Storing a Kelto_Quat therefore relies on
// its layout being the same four floats that LoadQuat reads.
template <class T> void Store(u8* puc, const T& x) { std::memcpy(puc, &x, sizeof(T)); }

// Size in memory, in bits, of the plain types; 0 for those registered by their own calls.
u32 PlainTypeBits(u8 ucType)
{
    // RegisterField compares the caller's size with this table, so a member whose type does not
    // match its field type is reported at registration.
    switch (ucType)
    {
    case Kelto_FieldType_char:
    case Kelto_FieldType_uchar:
        return 8;
    case Kelto_FieldType_short:
    case Kelto_FieldType_ushort:
        return 16;
    case Kelto_FieldType_int:
    case Kelto_FieldType_uint:
    case Kelto_FieldType_float:
    case Kelto_FieldType_Guid:
    case Kelto_FieldType_ContainerUniqueID:
        return 32;
    case Kelto_FieldType_Vector3:
    case Kelto_FieldType_Euler3:
    case Kelto_FieldType_CompressedVector3:
    case Kelto_FieldType_CompressedPositionOrZero:
        return 96;
    case Kelto_FieldType_Vector2:
        return 64;
    case Kelto_FieldType_Quat:
    case Kelto_FieldType_UprightQuat:
    case Kelto_FieldType_CompressedQuat:
    case Kelto_FieldType_CompressedQuatOrIdentity:
        return 128;
    default:
        return 0;
    }
}

bool IsQuatType(u8 ucType)
{
    // Used to hold quaternion magnitude thresholds strictly between 0 and 1.
    return ucType == Kelto_FieldType_Quat || ucType == Kelto_FieldType_UprightQuat ||
           ucType == Kelto_FieldType_CompressedQuat || ucType == Kelto_FieldType_CompressedQuatOrIdentity;
}

bool IsVectorType(u8 ucType)
{
    // These are the types whose threshold RegisterField squares. Euler3 is left out because
    // HasChanged compares its three values one by one, without squaring.
    return ucType == Kelto_FieldType_Vector3 || ucType == Kelto_FieldType_Vector2 ||
           ucType == Kelto_FieldType_CompressedVector3 || ucType == Kelto_FieldType_CompressedPositionOrZero;
}

// The threshold types a field type accepts.
bool ThresholdSupported(u8 ucType, u8 ucThreshold)
{
    // Mirrors the branches HasChanged has for each type: a combination refused here would mostly
    // end in its unhandled-threshold asserts. Integers have no magnitude test, and the composite
    // types in the default case have no not-equal test.
    switch (ucType)
    {
    case Kelto_FieldType_char:
    case Kelto_FieldType_uchar:
    case Kelto_FieldType_int:
    case Kelto_FieldType_uint:
    case Kelto_FieldType_Guid:
    case Kelto_FieldType_ContainerUniqueID:
        return ucThreshold == Kelto_Threshold_ConstantValue || ucThreshold == Kelto_Threshold_AnyChange ||
               ucThreshold == Kelto_Threshold_NeverSent;
    case Kelto_FieldType_short:
    case Kelto_FieldType_ushort:
        return ucThreshold != Kelto_Threshold_Magnitude;
    case Kelto_FieldType_float:
        return true;
    default:
        return ucThreshold != Kelto_Threshold_NotEqual;
    }
}

// Widens without sign extension, so a signed char of -1 loads as 255. Comparing and packing need
// just the bit pattern, and StoreInteger cuts it back to the same byte.
u32 LoadInteger(const u8* puc, u32 uBytes)
{
    switch (uBytes)
    {
    case 1:
        return puc[0];
    case 2:
        return Load<u16>(puc);
    default:
        return Load<u32>(puc);
    }
}

void StoreInteger(u8* puc, u32 uBytes, u32 uValue)
{
    switch (uBytes)
    {
    case 1:
        puc[0] = static_cast<u8>(uValue);
        break;
    case 2:
        Store<u16>(puc, static_cast<u16>(uValue));
        break;
    default:
        Store<u32>(puc, uValue);
        break;
    }
}

// Builds a mask of uBits ones starting at uFirstBit: first bit 3 with 4 bits gives 15 << 3 = 0x78.
// Both 32 cases are handled apart because shifting a 32-bit value by 32 is undefined.
u32 BitRangeMask(u32 uFirstBit, u32 uBits)
{
    const u32 uLow = uBits >= 32 ? 0xFFFFFFFFu : (1u << uBits) - 1;
    return uFirstBit >= 32 ? 0u : uLow << uFirstBit;
}

// Compares 16-bit characters up to the first shared terminator, so leftovers behind the terminator
// do not count as a change. Without a terminator the comparison ends with the buffer.
bool StringsDiffer(const u8* pucA, const u8* pucB, u32 uBufferBytes)
{
    for (u32 u = 0; u + 1 < uBufferBytes; u += 2)
    {
        const u16 usA = Load<u16>(pucA + u);
        if (usA != Load<u16>(pucB + u))
            return true;
        if (usA == 0)
            return false;
    }
    return false;
}

Kelto_Quat LoadQuat(const u8* puc)
{
    return Kelto_Quat(Load<float>(puc), Load<float>(puc + 4), Load<float>(puc + 8), Load<float>(puc + 12));
}

// Packs the 32-bit form, and also unpacks it again to report a rotation that did not survive the
// round trip. The report does not stop the packing, so the stream keeps its length either way.
void PackCompressedQuat(const Kelto_Quat& xQuat, Kelto_BitPacker& xPacker)
{
    const Kelto_CompressedQuatF xPacked(xQuat);
    Kelto_Quat xCheck;
    xCheck.Unpak(xPacked.GetBits());
    // The form reads back a unit rotation, so it is judged against the input's own rotation:
    // a rotation that has drifted a little off unit length in its owner's sums is no fault.
    // A zero or non-finite value has no rotation and is still reported.
    const float fLength = std::sqrt(xQuat.Dot(xQuat));
    // A zero length is passed through unscaled to avoid dividing by zero; the assert below then
    // reports it.
    const Kelto_Quat xRotation = fLength > 0.0f ? xQuat * (1.0f / fLength) : xQuat;
    KELTO_ASSERT(std::isfinite(fLength) && fLength > 0.0f &&
                     xCheck.ApproximatelyEquals(xRotation, dbg_fCompQuatFastApproximationThreshold),
                 "Bad quat approximation");
    xPacker.Pack(xPacked.GetBits(), 32);
}
}

// ---------------------------------------------------------------------------------------------
// Fields

u32 Kelto_NetMsg_Field::GetSizeInMemory() const
{
    // A string's size is kept in bytes in its own member because the bit size is stored in eight
    // bits, and a 254-byte buffer would be 2032 bits.
    return m_ucFieldType == Kelto_FieldType_UnicodeString ? m_ucFieldSizeInBytes
                                                           : m_ucFieldDataSourceSizeInBits / uKELTO_NETMSG_BITS_PER_BYTE;
}

// The part of a field's largest packing that is counted in bytes. EndRegistration adds it to the
// bits from GetMaxPackedBits, so the two must together cover what Encode can write. A string
// counts its whole buffer here, as if each character took 16 bits.
u32 Kelto_NetMsg_Field::GetMaxPackedWholeBytes() const
{
    if (m_ucFieldType == Kelto_FieldType_UprightQuat)
        return 2;
    if (m_ucFieldType == Kelto_FieldType_UnicodeString)
        return m_ucFieldSizeInBytes;
    return 0;
}

// The part counted in bits. Position widths come from the current compression settings, and
// EndRegistration stores the total, so the settings in force at that moment decide
// m_usMaxPackedSize.
u32 Kelto_NetMsg_Field::GetMaxPackedBits() const
{
    const Kelto_NetMsg_CompressionSettings& xSettings = Kelto_NetMsg_System::GetCompressionSettings();
    const u32 uPositionBits = xSettings.GetBitsX() + xSettings.GetBitsY() + xSettings.GetBitsZ();
    switch (m_ucFieldType)
    {
    case Kelto_FieldType_UprightQuat:
        return 0;
    case Kelto_FieldType_UnicodeString:
        // The length and the width code; the characters are counted by GetMaxPackedWholeBytes.
        return uSTRING_LENGTH_BITS + uSTRING_WIDTH_BITS;
    case Kelto_FieldType_Quat:
        return 128;
    case Kelto_FieldType_CompressedVector3:
        return uPositionBits;
    case Kelto_FieldType_CompressedPositionOrZero:
        return 1 + uPositionBits;
    case Kelto_FieldType_CompressedQuat:
    // An upper bound for the Guid: Encode writes two range bits and at most 24 value bits.
    case Kelto_FieldType_Guid:
        return 32;
    case Kelto_FieldType_CompressedQuatOrIdentity:
        // One flag bit and the 32-bit form, the longer of the two encodings.
        return 33;
    case Kelto_FieldType_ContainerUniqueID:
        return Kelto_Container_Compression::GetMaxNumBitsForUniqueID();
    default:
        return m_ucFieldDataSendSizeInBits;
    }
}

// Compares one field with the value last sent, and with bUpdate copies the new value over the old
// when it counts as changed. Both pointers address the field itself, not the start of the struct.
// Because the stored value stays put while the answer is false, small steps add up against a
// magnitude threshold instead of being lost.
bool Kelto_NetMsg_Field::HasChanged(const u8* pucCurrent, u8* pucLastSent, bool bUpdate) const
{
    // These two types report no change whatever the data holds, so neither buffer is read.
    if (m_ucThresholdType == Kelto_Threshold_ConstantValue || m_ucThresholdType == Kelto_Threshold_NeverSent)
        return false;
    const u8 ucThreshold = m_ucThresholdType;
    bool bChanged = false;
    switch (m_ucFieldType)
    {
    case Kelto_FieldType_char:
    case Kelto_FieldType_uchar:
    case Kelto_FieldType_short:
    case Kelto_FieldType_ushort:
    case Kelto_FieldType_int:
    case Kelto_FieldType_uint:
    case Kelto_FieldType_uint_bits:
    case Kelto_FieldType_Guid:
    case Kelto_FieldType_ContainerUniqueID:
    {
        const u32 uBytes = m_ucFieldDataSourceSizeInBits / uKELTO_NETMSG_BITS_PER_BYTE;
        if (uBytes != 1 && uBytes != 2 && uBytes != 4)
        {
            KELTO_ASSERT(false, "unhandled field size");
            return false;
        }
        const u32 uCurrent = LoadInteger(pucCurrent, uBytes);
        if (ucThreshold == Kelto_Threshold_AnyChange)
            bChanged = uCurrent != LoadInteger(pucLastSent, uBytes);
        else if (ucThreshold == Kelto_Threshold_NotEqual)
        {
            // Integers are compared with zero and not with a stored value, and the last sent value
            // plays no part. The field therefore reports a change on each call while it is
            // nonzero.
            KELTO_ASSERT(m_fThresholdValue == 0.0f, "only supporting != 0");
            bChanged = uCurrent != 0;
        }
        else
        {
            KELTO_ASSERT(false, "unhandled threshold type");
            return false;
        }
        // Integers are stored and returned here, so the shared copy at the end of the method
        // serves the other types.
        if (bChanged && bUpdate)
            StoreInteger(pucLastSent, uBytes, uCurrent);
        return bChanged;
    }
    case Kelto_FieldType_float:
    case Kelto_FieldType_CompressedFloat:
    {
        const float fCurrent = Load<float>(pucCurrent);
        const float fLast = Load<float>(pucLastSent);
        // With a magnitude threshold of 0.5 and steps of 0.2 from the last sent value, the first
        // two steps report nothing and the third, about 0.6 away, does. Under the any-change test
        // a NaN differs from itself and is reported each time, while 0 and -0 count as equal.
        if (ucThreshold == Kelto_Threshold_AnyChange)
            bChanged = fCurrent != fLast;
        else if (ucThreshold == Kelto_Threshold_NotEqual)
            bChanged = fCurrent != m_fThresholdValue;
        else if (ucThreshold == Kelto_Threshold_Magnitude)
            bChanged = std::fabs(fCurrent - fLast) > m_fThresholdValue;
        else
        {
            KELTO_ASSERT(false, "unhandled threshold type");
            return false;
        }
        break;
    }
    case Kelto_FieldType_Vector3:
    case Kelto_FieldType_CompressedVector3:
    case Kelto_FieldType_CompressedPositionOrZero:
    {
        const Kelto_Vector_3 xCurrent(Load<float>(pucCurrent), Load<float>(pucCurrent + 4), Load<float>(pucCurrent + 8));
        const Kelto_Vector_3 xLast(Load<float>(pucLastSent), Load<float>(pucLastSent + 4), Load<float>(pucLastSent + 8));
        if (ucThreshold == Kelto_Threshold_AnyChange)
            bChanged = xCurrent.x != xLast.x || xCurrent.y != xLast.y || xCurrent.z != xLast.z;
        else if (ucThreshold == Kelto_Threshold_Magnitude)
        {
            // The threshold was squared at registration, which saves a square root here. A
            // threshold of 2 is stored as 4, so a move of (2, 0, 1) with squared length 5 is a
            // change. A move exactly at the threshold counts too.
            const float fX = xCurrent.x - xLast.x;
            const float fY = xCurrent.y - xLast.y;
            const float fZ = xCurrent.z - xLast.z;
            bChanged = fX * fX + fY * fY + fZ * fZ >= m_fThresholdValue;
        }
        else
        {
            KELTO_ASSERT(false, "unhandled threshold type");
            return false;
        }
        break;
    }
    case Kelto_FieldType_Vector2:
        bChanged = Load<float>(pucCurrent) != Load<float>(pucLastSent) ||
                   Load<float>(pucCurrent + 4) != Load<float>(pucLastSent + 4);
        break;
    case Kelto_FieldType_Euler3:
        // Each of the three values is tested against the threshold by itself, and one that exceeds
        // it is enough.
        if (ucThreshold == Kelto_Threshold_AnyChange || ucThreshold == Kelto_Threshold_Magnitude)
        {
            for (u32 u = 0; u < 12; u += 4)
            {
                const float fDifference = Load<float>(pucCurrent + u) - Load<float>(pucLastSent + u);
                bChanged |= ucThreshold == Kelto_Threshold_AnyChange
                                ? Load<float>(pucCurrent + u) != Load<float>(pucLastSent + u)
                                : std::fabs(fDifference) > m_fThresholdValue;
            }
        }
        else
        {
            KELTO_ASSERT(false, "unhandled threshold type");
            return false;
        }
        break;
    case Kelto_FieldType_Quat:
    case Kelto_FieldType_UprightQuat:
    case Kelto_FieldType_CompressedQuat:
    case Kelto_FieldType_CompressedQuatOrIdentity:
    {
        // The threshold goes to ApproximatelyEquals as its tolerance, unsquared, unlike that of
        // the vectors.
        const Kelto_Quat xCurrent = LoadQuat(pucCurrent);
        const Kelto_Quat xLast = LoadQuat(pucLastSent);
        if (ucThreshold == Kelto_Threshold_AnyChange)
            bChanged = xCurrent != xLast;
        else if (ucThreshold == Kelto_Threshold_Magnitude)
            bChanged = !xCurrent.ApproximatelyEquals(xLast, m_fThresholdValue);
        else
        {
            KELTO_ASSERT(false, "unhandled threshold type");
            return false;
        }
        break;
    }
    case Kelto_FieldType_uint_Bitfield:
    {
        if (ucThreshold != Kelto_Threshold_AnyChange)
        {
            KELTO_ASSERT(false, "unhandled threshold type");
            return false;
        }
        // Several bitfield fields may share one 32-bit word, so the comparison looks just at the
        // bits this field covers.
        const u32 uMask = BitRangeMask(m_ucFirstBit, m_ucFieldDataSendSizeInBits);
        const u32 uCurrent = Load<u32>(pucCurrent);
        const u32 uLast = Load<u32>(pucLastSent);
        bChanged = ((uCurrent ^ uLast) & uMask) != 0;
        // Merges this field's bits into the stored word. Copying the whole word would mark the
        // neighbouring fields as sent before they were compared.
        if (bChanged && bUpdate)
            Store<u32>(pucLastSent, (uLast & ~uMask) | (uCurrent & uMask));
        return bChanged;
    }
    case Kelto_FieldType_UnicodeString:
        if (ucThreshold != Kelto_Threshold_AnyChange)
        {
            KELTO_ASSERT(false, "unhandled threshold type");
            return false;
        }
        bChanged = StringsDiffer(pucCurrent, pucLastSent, m_ucFieldSizeInBytes);
        break;
    default:
        KELTO_ASSERT(false, "unhandled case");
        return false;
    }
    // For a string this copies the whole buffer, including whatever lies behind the terminator.
    if (bChanged && bUpdate)
        std::memcpy(pucLastSent, pucCurrent, GetSizeInMemory());
    return bChanged;
}

// Writes one field in its wire form. Unpack must read the same bits in the same order, because a
// difference of one bit would shift each field after it; change the two together.
void Kelto_NetMsg_Field::Encode(const u8* pucValue, Kelto_BitPacker& xPacker) const
{
    switch (m_ucFieldType)
    {
    case Kelto_FieldType_char:
    case Kelto_FieldType_uchar:
    case Kelto_FieldType_short:
    case Kelto_FieldType_ushort:
    case Kelto_FieldType_int:
    case Kelto_FieldType_uint:
    case Kelto_FieldType_float:
        // A float goes out as its raw 32-bit pattern, so it comes back exactly, NaN included.
        xPacker.Pack(LoadInteger(pucValue, m_ucFieldDataSourceSizeInBits / 8), m_ucFieldDataSourceSizeInBits);
        break;
    case Kelto_FieldType_Vector3:
    case Kelto_FieldType_Vector2:
    case Kelto_FieldType_Euler3:
    case Kelto_FieldType_Quat:
        // Four bytes at a time: a Vector2 takes two words, a Vector3 or Euler3 three and a Quat
        // four.
        for (u32 u = 0; u < m_ucFieldDataSourceSizeInBits / 8; u += 4)
            xPacker.Pack(Load<u32>(pucValue + u), 32);
        break;
    case Kelto_FieldType_UprightQuat:
        Kelto_NetMsg_System::PackUprightQuat(LoadQuat(pucValue), xPacker);
        break;
    case Kelto_FieldType_CompressedVector3:
        Kelto_NetMsg_System::PackPosition(
            Kelto_Vector_3(Load<float>(pucValue), Load<float>(pucValue + 4), Load<float>(pucValue + 8)), xPacker);
        break;
    case Kelto_FieldType_CompressedPositionOrZero:
    {
        const Kelto_Vector_3 xPosition(Load<float>(pucValue), Load<float>(pucValue + 4), Load<float>(pucValue + 8));
        const bool bZero = xPosition.x == 0.0f && xPosition.y == 0.0f && xPosition.z == 0.0f;
        // The flag says that a position follows, so a position at the origin costs one bit. A
        // component of -0 passes the zero test and comes back as +0.
        xPacker.PackBool(!bZero);
        if (!bZero)
            Kelto_NetMsg_System::PackPosition(xPosition, xPacker);
        break;
    }
    case Kelto_FieldType_CompressedFloat:
    {
        // Named here, where the field is known: the quantiser only sees a number.
        float fValue = Load<float>(pucValue);
        // Written as a negated range test so that NaN, which fails both comparisons, is caught as
        // well. It is then sent as the minimum, since it is not greater than the maximum.
        if (!(fValue >= m_fMinValue && fValue <= m_fMaxValue))
        {
            KELTO_ASSERTF(false, "float value out of range: %g not in [%g, %g] (%s)", fValue, m_fMinValue, m_fMaxValue,
                          GetName());
            fValue = fValue > m_fMaxValue ? m_fMaxValue : m_fMinValue;
        }
        xPacker.Pack(Kelto_NetMsg_System::CompressFloat(fValue, m_fMinValue, m_fMaxValue, m_ucFieldDataSendSizeInBits),
                     m_ucFieldDataSendSizeInBits);
        break;
    }
    case Kelto_FieldType_uint_bits:
    {
        const u32 uValue = m_ucFieldDataSourceSizeInBits == 8 ? pucValue[0] : Load<u32>(pucValue);
        const u32 uBits = m_ucFieldDataSendSizeInBits;
        // The test for 32 comes first because 1u << 32 is undefined.
        KELTO_ASSERTF(uBits >= 32 || uValue < (1u << uBits), "value %u (0x%x) out of range for %u bits (%s)", uValue,
                      uValue, uBits, GetName());
        // Masking keeps an oversized value from spilling into its neighbours in the stream: 9 in a
        // 3-bit field goes out as 1.
        xPacker.Pack(uValue & BitRangeMask(0, uBits), uBits);
        break;
    }
    case Kelto_FieldType_CompressedQuat:
        PackCompressedQuat(LoadQuat(pucValue), xPacker);
        break;
    case Kelto_FieldType_CompressedQuatOrIdentity:
    {
        const Kelto_Quat xQuat = LoadQuat(pucValue);
        const bool bIdentity = xQuat == Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
        // The flag says that a rotation follows: the identity costs 1 bit, and any other value 33.
        xPacker.PackBool(!bIdentity);
        if (!bIdentity)
            PackCompressedQuat(xQuat, xPacker);
        break;
    }
    case Kelto_FieldType_uint_Bitfield:
    {
        const u32 uWord = Load<u32>(pucValue);
        // Sends each member of the bitfield separately, from the lowest bit of the word upwards.
        // With first bit 4 and widths 3 and 5, bits 4 to 6 go out first and then bits 7 to 11. The
        // loop ends once the field's send size is covered, so later widths are not looked at.
        u32 uBit = m_ucFirstBit;
        for (u32 u = 0; u < 32 && uBit < static_cast<u32>(m_ucFirstBit) + m_ucFieldDataSendSizeInBits; ++u)
        {
            const s32 iWidth = m_acBitfieldDesc[u];
            // A width of zero would not advance uBit, and a negative one would become a huge count
            // when cast, so the walk stops here.
            if (iWidth <= 0)
            {
                KELTO_ASSERT(false, "invalid number of bits for bitfield");
                break;
            }
            xPacker.Pack((uWord & BitRangeMask(uBit, static_cast<u32>(iWidth))) >> uBit, static_cast<u32>(iWidth));
            uBit += static_cast<u32>(iWidth);
        }
        break;
    }
    case Kelto_FieldType_UnicodeString:
    {
        const u32 uCapacity = m_ucFieldSizeInBytes / 2;
        u32 uLength = 0;
        u32 uWidthCode = 0;
        // The capacity test comes before the load, so a buffer without a terminator is not read
        // past its end.
        while (uLength < uCapacity && Load<u16>(pucValue + 2 * uLength) != 0)
            ++uLength;
        if (uCapacity > 0 && uLength >= uCapacity)
        {
            KELTO_ASSERT(false, "string buffer overrun");
            // One place is given up for the terminator, because Unpack accepts lengths below the
            // capacity and no more.
            uLength = uCapacity - 1;
        }
        // The widest character sets the width for the whole string: below 128 takes 7 bits, below
        // 256 takes 8, and anything above takes 16. Two plain ASCII letters cost 7 + 2 + 14 = 23
        // bits.
        for (u32 u = 0; u < uLength; ++u)
        {
            const u16 usChar = Load<u16>(pucValue + 2 * u);
            if (usChar >= 256)
                uWidthCode = 2;
            else if (usChar >= 128 && uWidthCode < 1)
                uWidthCode = 1;
        }
        const u32 uCharBits = uWidthCode == 2 ? 16 : (uWidthCode == 1 ? 8 : 7);
        xPacker.Pack(uLength, uSTRING_LENGTH_BITS);
        xPacker.Pack(uWidthCode, uSTRING_WIDTH_BITS);
        // As many characters a step as fit in 64 bits: the same bits as one at a time.
        const u32 uPerStep = 64 / uCharBits;
        for (u32 u = 0; u < uLength;)
        {
            const u32 uEnd = uLength - u < uPerStep ? uLength : u + uPerStep;
            u64 uGroup = 0;
            // Earlier characters end up in the higher bits of the group, so they leave first. A
            // group holds up to nine characters of 7 bits, eight of 8 bits or four of 16 bits.
            for (u32 uChar = u; uChar < uEnd; ++uChar)
                uGroup = (uGroup << uCharBits) | Load<u16>(pucValue + 2 * uChar);
            xPacker.PackWide(uGroup, (uEnd - u) * uCharBits);
            u = uEnd;
        }
        break;
    }
    case Kelto_FieldType_Guid:
    {
        const u32 uGuid = Load<u32>(pucValue);
        u32 uRange = 0;
        // The value 5000 passes the limits 3 and 2047 and stops at 262143, so it is sent as range
        // 2 with 18 value bits, 20 bits in all. The test for 3 keeps the index inside the table.
        while (uRange < 3 && uGuid > auGUID_RANGE_LIMIT[uRange])
            ++uRange;
        xPacker.Pack(uRange, uGUID_RANGE_BITS);
        xPacker.Pack(uGuid & BitRangeMask(0, auGUID_BITS[uRange]), auGUID_BITS[uRange]);
        break;
    }
    case Kelto_FieldType_ContainerUniqueID:
        Kelto_Container_Compression::WriteUniqueID(Load<u32>(pucValue), xPacker);
        break;
    default:
        KELTO_ASSERT(false, "unhandled case");
        break;
    }
}

void Kelto_NetMsg_Field::Pack(const u8* pucValue, Kelto_BitPacker& xPacker) const { Encode(pucValue, xPacker); }

void Kelto_NetMsg_Field::Pack(const u8* pucValue, const Kelto_NetMsg_PackageList& xList) const
{
    // A single receiver needs no copy, so the field is encoded straight into its package.
    if (xList.m_uNumPackers == 1)
    {
        Encode(pucValue, *xList.m_apxPackers[0]);
        return;
    }
    // Encoded once, so that every report is made once, then copied into each package a
    // word at a time. The scratch buffer is kept: fields are packed on the main thread only.
    static u8 s_aucScratch[uSCRATCH_BYTES];
    Kelto_BitPacker xScratch(s_aucScratch, sizeof(s_aucScratch));
    Encode(pucValue, xScratch);
    const u32 uNumBits = xScratch.GetNumBitsWritten();
    for (u32 uPacker = 0; uPacker < xList.m_uNumPackers; ++uPacker)
    {
        const u8* puc = s_aucScratch;
        for (u32 uLeft = uNumBits; uLeft > 0; puc += 4)
        {
            // The first byte becomes the top of the word, so the bits of a partly filled last word
            // sit at its upper end and must be shifted down. A field of 40 bits goes out as one
            // full word and then the next word shifted right by 24, as 8 bits.
            const u32 uWord = (static_cast<u32>(puc[0]) << 24) | (static_cast<u32>(puc[1]) << 16) |
                              (static_cast<u32>(puc[2]) << 8) | static_cast<u32>(puc[3]);
            const u32 uBits = uLeft < 32 ? uLeft : 32;
            xList.m_apxPackers[uPacker]->Pack(uBits == 32 ? uWord : uWord >> (32 - uBits), uBits);
            uLeft -= uBits;
        }
    }
}

// Reads back what Encode wrote and stores it at the field's place in the struct. The reader is
// moved on by what was read, so fields must be unpacked in packing order.
void Kelto_NetMsg_Field::Unpack(Kelto_BitUnpacker& xReader, u8* pucValue) const
{
    switch (m_ucFieldType)
    {
    case Kelto_FieldType_char:
    case Kelto_FieldType_uchar:
    case Kelto_FieldType_short:
    case Kelto_FieldType_ushort:
    case Kelto_FieldType_int:
    case Kelto_FieldType_uint:
    case Kelto_FieldType_float:
        StoreInteger(pucValue, m_ucFieldDataSourceSizeInBits / 8, xReader.Unpack(m_ucFieldDataSourceSizeInBits));
        break;
    case Kelto_FieldType_Vector3:
    case Kelto_FieldType_Vector2:
    case Kelto_FieldType_Euler3:
    case Kelto_FieldType_Quat:
        for (u32 u = 0; u < m_ucFieldDataSourceSizeInBits / 8; u += 4)
            Store<u32>(pucValue + u, xReader.Unpack(32));
        break;
    case Kelto_FieldType_UprightQuat:
    {
        Kelto_Quat xQuat;
        Kelto_NetMsg_System::UnpackUprightQuat(xReader, xQuat);
        Store(pucValue, xQuat);
        break;
    }
    case Kelto_FieldType_CompressedVector3:
    case Kelto_FieldType_CompressedPositionOrZero:
    {
        // Zero is the value left in place when the flag says that no position follows. The plain
        // compressed vector has no flag, and the order of the condition makes sure none is read
        // for it.
        Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
        if (m_ucFieldType == Kelto_FieldType_CompressedVector3 || xReader.UnpackBool())
            Kelto_NetMsg_System::UnpackPosition(xReader, xPosition);
        Store<float>(pucValue, xPosition.x);
        Store<float>(pucValue + 4, xPosition.y);
        Store<float>(pucValue + 8, xPosition.z);
        break;
    }
    case Kelto_FieldType_CompressedFloat:
        Store<float>(pucValue, Kelto_NetMsg_System::DecompressFloat(xReader.Unpack(m_ucFieldDataSendSizeInBits),
                                                                    m_fMinValue, m_fMaxValue,
                                                                    m_ucFieldDataSendSizeInBits));
        break;
    case Kelto_FieldType_uint_bits:
    {
        const u32 uValue = xReader.Unpack(m_ucFieldDataSendSizeInBits);
        KELTO_ASSERT(m_ucFieldDataSourceSizeInBits == 8 || m_ucFieldDataSourceSizeInBits == 32,
                     "only expecting 8 or 32-bit fields for this");
        if (m_ucFieldDataSourceSizeInBits == 8)
            pucValue[0] = static_cast<u8>(uValue);
        else
            Store<u32>(pucValue, uValue);
        break;
    }
    case Kelto_FieldType_CompressedQuat:
    case Kelto_FieldType_CompressedQuatOrIdentity:
    {
        // Starts as the identity, which is the result when the flag is clear. For the plain
        // compressed form the condition is settled by the type, so no flag bit is consumed.
        Kelto_Quat xQuat(0.0f, 0.0f, 0.0f, 1.0f);
        if (m_ucFieldType == Kelto_FieldType_CompressedQuat || xReader.UnpackBool())
            xQuat.Unpak(xReader.Unpack(32));
        Store(pucValue, xQuat);
        break;
    }
    case Kelto_FieldType_uint_Bitfield:
    {
        // The mask separates this field's bits from those of other fields in the same word.
        const u32 uMask = BitRangeMask(m_ucFirstBit, m_ucFieldDataSendSizeInBits);
        u32 uDecoded = 0;
        u32 uBit = m_ucFirstBit;
        for (u32 u = 0; u < 32 && uBit < static_cast<u32>(m_ucFirstBit) + m_ucFieldDataSendSizeInBits; ++u)
        {
            const s32 iWidth = m_acBitfieldDesc[u];
            if (iWidth <= 0)
            {
                KELTO_ASSERT(false, "invalid number of bits for bitfield");
                break;
            }
            // Members come back lowest first, as Encode sent them. The mask keeps a width that
            // reaches past the field's end from touching bits that belong to another field.
            uDecoded |= (xReader.Unpack(static_cast<u32>(iWidth)) << uBit) & uMask;
            uBit += static_cast<u32>(iWidth);
        }
        // The word is merged and not overwritten, because fields sharing it are unpacked one after
        // another and each must keep what the others stored.
        Store<u32>(pucValue, (Load<u32>(pucValue) & ~uMask) | uDecoded);
        break;
    }
    case Kelto_FieldType_UnicodeString:
    {
        const u32 uCapacity = m_ucFieldSizeInBytes / 2;
        u32 uLength = xReader.Unpack(uSTRING_LENGTH_BITS);
        // A received length may be up to 127 whatever the buffer holds, so it is cut to leave room
        // for the terminator. Without this the character writes below would run past the field.
        if (uLength >= uCapacity)
        {
            KELTO_ASSERT(false, "length too long");
            uLength = uCapacity > 0 ? uCapacity - 1 : 0;
        }
        const u32 uWidthCode = xReader.Unpack(uSTRING_WIDTH_BITS);
        // Encode writes the codes 0, 1 and 2. A code of 3 in received data is read as the 7-bit
        // form.
        const u32 uCharBits = uWidthCode == 2 ? 16 : (uWidthCode == 1 ? 8 : 7);
        // As many characters a step as one window shows, then the rest one at a time.
        const u32 uPerWindow = 57 / uCharBits;
        const u32 uMask = (1u << uCharBits) - 1u;
        u32 u = 0;
        // A window gives eight 7-bit, seven 8-bit or three 16-bit characters at once. The
        // subtraction cannot wrap, because u grows by a full window only when that many characters
        // remain. When PeekWindow declines, the loop below reads the rest.
        for (u64 uWindow; uLength - u >= uPerWindow && xReader.PeekWindow(uPerWindow * uCharBits, uWindow);)
        {
            // The next unread bits sit at the top of the window. With 7-bit characters the first
            // is found by shifting right by 57 and the second by 50.
            for (u32 uChar = 0; uChar < uPerWindow; ++uChar)
                Store<u16>(pucValue + 2 * (u + uChar),
                           static_cast<u16>((uWindow >> (64 - (uChar + 1) * uCharBits)) & uMask));
            xReader.SkipBits(uPerWindow * uCharBits);
            u += uPerWindow;
        }
        for (; u < uLength; ++u)
            Store<u16>(pucValue + 2 * u, static_cast<u16>(xReader.Unpack(uCharBits)));
        // The rest of the buffer is cleared, not only the terminator: a shorter string would
        // otherwise keep the tail of the longer one before it, and the struct would differ
        // from the sender's.
        if (uCapacity > 0)
            std::memset(pucValue + 2 * uLength, 0, 2 * (uCapacity - uLength));
        break;
    }
    case Kelto_FieldType_Guid:
    {
        // Two bits can hold only 0 to 3, so the index fits the table of four widths.
        const u32 uRange = xReader.Unpack(uGUID_RANGE_BITS);
        Store<u32>(pucValue, xReader.Unpack(auGUID_BITS[uRange & 3]));
        break;
    }
    case Kelto_FieldType_ContainerUniqueID:
        Store<u32>(pucValue, Kelto_Container_Compression::ReadUniqueID(xReader));
        break;
    default:
        KELTO_ASSERT(false, "unhandled case");
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Descriptions

Kelto_NetMsg_ServerEntityState::Kelto_NetMsg_ServerEntityState(u32 uGuid, Kelto_NetMsg* pxNetMsg,
                                                               const u8* pucData, u32 uNumLODSlots)
    : m_uGuid(uGuid), m_pxNetMsg(pxNetMsg), m_aucCurrent(pucData, pucData + pxNetMsg->GetDataSize()),
      m_aucLastSent(m_aucCurrent), m_acResendCounters(pxNetMsg->GetNumFields(), 0), m_uTimeOfNextFullUpdate(0),
      m_uFullUpdateInterval(0), m_bWroteLast(true), m_uPackageSerial(0), m_aucLODCounters(uNumLODSlots, 0)
{
}

// The buffer starts as zeros at the size given to BeginRegistration, so bytes that no field covers
// have a known value before anything is unpacked.
Kelto_NetMsg_ClientEntityState::Kelto_NetMsg_ClientEntityState(u32 uGuid, Kelto_NetMsg* pxNetMsg)
    : m_uGuid(uGuid), m_pxNetMsg(pxNetMsg), m_aucData(pxNetMsg->GetDataSize(), 0)
{
}

// An empty description. The field array and the two state lists are made by BeginRegistration, and
// the destructor copes with their absence.
Kelto_NetMsg::Kelto_NetMsg()
    : m_axFields(nullptr), m_pxServerStates(nullptr), m_pxClientStates(nullptr), m_ucDeclaredFields(0), m_ucNumFields(0), m_usMsgID(0), m_usEntityClassification(0),
      m_usDataSize(0), m_usMaxPackedSize(0)
{
}

Kelto_NetMsg::~Kelto_NetMsg()
{
    // Must come before the lists are deleted, since it walks them to reach the states.
    DestroyStates();
    delete m_pxServerStates;
    delete m_pxClientStates;
    delete[] m_axFields;
}

// Deletes the entity states of both lists but keeps the lists, so new states can still be added
// afterwards.
void Kelto_NetMsg::DestroyStates()
{
    if (m_pxServerStates)
        for (Kelto_HashedList_RemovingIt<Kelto_NetMsg_ServerEntityState> xIt(m_pxServerStates); !xIt.IsFinished();)
        {
            // The pointer is fetched before the entry is removed, and the object is deleted after
            // it, so the list does not hold a pointer to a dead object at any step.
            Kelto_NetMsg_ServerEntityState* pxState = xIt.GetCurrent();
            xIt.RemoveCurrent();
            delete pxState;
        }
    if (m_pxClientStates)
        for (Kelto_HashedList_RemovingIt<Kelto_NetMsg_ClientEntityState> xIt(m_pxClientStates); !xIt.IsFinished();)
        {
            Kelto_NetMsg_ClientEntityState* pxState = xIt.GetCurrent();
            xIt.RemoveCurrent();
            delete pxState;
        }
}

// Visits descriptions in the order they were begun, including those that lookup does not find. The
// callback must not begin or destroy a description, because that changes the vector being walked.
void Kelto_NetMsg::ForEach(void (*pfnVisit)(Kelto_NetMsg& xNetMsg, void* pContext), void* pContext)
{
    for (Kelto_NetMsg* pxNetMsg : TheRegistry().m_apxOwned)
        pfnVisit(*pxNetMsg, pContext);
}

// Starts a description and hands it to the registry. From here on the registry deletes it, so it
// must have been created with new and must not be deleted by the caller.
void Kelto_NetMsg::BeginRegistration(u16 usMsgID, u16 usEntityClassification, u8 ucNumFields, u16 usDataSize)
{
    // The IDs are set before AddToList is called, since that call receives nothing else from which
    // to form the lookup key.
    m_usMsgID = usMsgID;
    m_usEntityClassification = usEntityClassification;
    m_usDataSize = usDataSize;
    m_ucNumFields = 0;
    // The limits are static, so starting a second description before EndRegistration would
    // overwrite those of the first.
    KELTO_ASSERT(s_ucMaxFields == 0 && s_uRegistrationBaseOffset == 0, "registration already in progress");
    KELTO_ASSERT(ucNumFields <= uMAX_FIELDID, "too many fields");
    delete[] m_axFields;
    // At least one element is allocated, so a message without fields still has a valid array. The
    // trailing parentheses value-initialise the elements.
    m_axFields = new Kelto_NetMsg_Field[ucNumFields > 0 ? ucNumFields : 1]();
    // The two lists are created together, so testing one of them is enough.
    if (!m_pxServerStates)
    {
        m_pxServerStates = new Kelto_HashedList<Kelto_NetMsg_ServerEntityState>(4, true);
        m_pxClientStates = new Kelto_HashedList<Kelto_NetMsg_ClientEntityState>(4, true);
    }
    m_ucDeclaredFields = ucNumFields;
    s_ucMaxFields = ucNumFields;
    Registry& xRegistry = TheRegistry();
    xRegistry.m_apxOwned.push_back(this);
    xRegistry.m_xList.AddToList(this, true);
}

// Must follow BeginRegistration, which asserts that the base is zero. With a base of 16, a field
// registered at offset 4 lands at 20. The base stays in force until it is set again or
// registration ends.
void Kelto_NetMsg::SetRegistrationBaseOffset(u32 uOffset) { s_uRegistrationBaseOffset = uOffset; }

// Only the lack of room refuses the field; the other checks report and let it through. Room for
// one element is tested here, and AppendField repeats the test for each further element of an
// array.
bool Kelto_NetMsg::CheckCanAppend(const char* szName, u8 ucFieldType, u8 ucArraySize, u8 ucThresholdType) const
{
    (void)szName;
    // Appending stops at the declared count: the field array holds no more.
    const bool bRoom = m_ucNumFields < s_ucMaxFields && m_ucNumFields < m_ucDeclaredFields;
    KELTO_ASSERT(bRoom, "too many fields registered");
    KELTO_ASSERT(ucFieldType < NUM_KELTO_NETMSG_FIELD_TYPES, "invalid field type");
    KELTO_ASSERT(ucArraySize != 0, "invalid array size");
    KELTO_ASSERT(ucThresholdType < NUM_KELTO_NETMSG_THRESHOLD_TYPES, "invalid threshold type");
    return bRoom;
}

// Offsets must rise from field to field, beginning at 0, because EndRegistration works out the
// struct's end from the last field alone. Bitfields may repeat the previous offset, as several can
// lie in one word. The callers go on after a report and append the field anyway.
bool Kelto_NetMsg::CheckOrder(const char* szName, u32 uOffset, bool bMayShareOffset) const
{
    const char* szShown = szName ? szName : "N/A";
    bool bInOrder;
    if (m_ucNumFields == 0)
        bInOrder = uOffset == 0;
    else
    {
        const u32 uPrevious = m_axFields[m_ucNumFields - 1].m_usByteOffset;
        bInOrder = bMayShareOffset ? uOffset >= uPrevious : uOffset > uPrevious;
    }
    KELTO_ASSERTF(bInOrder, "field %s registered out-of-order", szShown);
    return bInOrder;
}

// Adds one element at the end and returns it, so that a caller can fill in what is special to its
// type. The result is null once the declared count is reached, and callers must check it.
Kelto_NetMsg_Field* Kelto_NetMsg::AppendField(const char* szName, u8 ucFieldType, u32 uOffset, u32 uSourceBits,
                                              u32 uSendBits, u8 ucThresholdType, float fThresholdValue)
{
    if (m_ucNumFields >= m_ucDeclaredFields)
    {
        KELTO_ASSERT(false, "too many fields registered");
        return nullptr;
    }
    // Checked before the casts below, which would otherwise silently cut the offset to 16 bits and
    // the sizes to 8.
    KELTO_ASSERT(uOffset < uMAX_BYTE_OFFSET && uSourceBits < 255 && uSendBits < 255, "out of range");
    Kelto_NetMsg_Field& xField = m_axFields[m_ucNumFields++];
    // Resets the slot first, so members that are not set below have their default values.
    xField = Kelto_NetMsg_Field();
    xField.m_szName = szName;
    xField.m_ucFieldType = ucFieldType;
    xField.m_usByteOffset = static_cast<u16>(uOffset);
    xField.m_ucFieldDataSourceSizeInBits = static_cast<u8>(uSourceBits);
    xField.m_ucFieldDataSendSizeInBits = static_cast<u8>(uSendBits);
    xField.m_ucThresholdType = ucThresholdType;
    xField.m_fThresholdValue = fThresholdValue;
    return &xField;
}

// Registers the types that need nothing beyond a size and a threshold. An array becomes one field
// per element, so each is compared and packed separately and each counts towards the number given
// to BeginRegistration.
void Kelto_NetMsg::RegisterField(const char* szName, u8 ucFieldType, u32 uByteOffset, u32 uSizeInBits,
                                 u8 ucArraySize, u8 ucThresholdType, float fThresholdValue)
{
    if (!CheckCanAppend(szName, ucFieldType, ucArraySize, ucThresholdType))
        return;
    KELTO_ASSERT(uSizeInBits % uKELTO_NETMSG_BITS_PER_BYTE == 0, "field size must be whole number of bytes");
    KELTO_ASSERT(uSizeInBits < 256, "field size in bits must fit in u_char");
    // The four types rejected here carry extra data, such as a range or a bit count, which their
    // own calls supply.
    switch (ucFieldType)
    {
    case Kelto_FieldType_CompressedFloat:
    case Kelto_FieldType_uint_bits:
    case Kelto_FieldType_uint_Bitfield:
    case Kelto_FieldType_UnicodeString:
        KELTO_ASSERT(false, "invalid case");
        break;
    default:
        KELTO_ASSERT(uSizeInBits == PlainTypeBits(ucFieldType), "invalid size for field type");
        break;
    }
    KELTO_ASSERT(ThresholdSupported(ucFieldType, ucThresholdType), "not supported");
    KELTO_ASSERT(!IsQuatType(ucFieldType) || ucThresholdType != Kelto_Threshold_Magnitude ||
                     (fThresholdValue > 0.0f && fThresholdValue < 1.0f),
                 "invalid threshold for quat");
    const u32 uOffset = uByteOffset + s_uRegistrationBaseOffset;
    CheckOrder(szName, uOffset, false);
    // Vector thresholds are compared with squared distances.
    const float fStored = IsVectorType(ucFieldType) ? fThresholdValue * fThresholdValue : fThresholdValue;
    // The offset moves on by the element size: an array of three Vector3 at offset 8 gives fields
    // at 8, 20 and 32.
    for (u32 u = 0; u < ucArraySize; ++u)
        if (!AppendField(szName, ucFieldType, uOffset + u * uSizeInBits / 8, uSizeInBits, uSizeInBits,
                         ucThresholdType, fStored))
            break;
}

void Kelto_NetMsg::RegisterField_uint_bits(const char* szName, u8 ucFieldType, u32 uByteOffset,
                                           u32 uSourceSizeInBits, u32 uBits, u8 ucArraySize, u8 ucThresholdType)
{
    KELTO_ASSERT(ucFieldType == Kelto_FieldType_uint_bits, "invaild field type");
    KELTO_ASSERT(uBits < 32, "invalid number of bits");
    KELTO_ASSERT(uSourceSizeInBits == 8 || uSourceSizeInBits == 32, "untested case");
    if (!CheckCanAppend(szName, ucFieldType, ucArraySize, ucThresholdType))
        return;
    const u32 uOffset = uByteOffset + s_uRegistrationBaseOffset;
    CheckOrder(szName, uOffset, false);
    // The threshold value is stored as zero, which is what the not-equal test in HasChanged
    // expects of an integer.
    for (u32 u = 0; u < ucArraySize; ++u)
        if (!AppendField(szName, ucFieldType, uOffset + u * uSourceSizeInBits / 8, uSourceSizeInBits, uBits,
                         ucThresholdType, 0.0f))
            break;
}

void Kelto_NetMsg::RegisterField_uint_Bitfield(const char* szName, u8 ucFieldType, u32 uByteOffset,
                                               u32 uSizeInBits, u32 uBits, u8 ucFirstBit, u8 ucThresholdType,
                                               const s8* pcBitfieldDesc)
{
    KELTO_ASSERT(ucFieldType == Kelto_FieldType_uint_Bitfield, "invaild field type");
    KELTO_ASSERT(uSizeInBits == 32, "only expecting 32-bit bitfields");
    KELTO_ASSERT(uBits + ucFirstBit <= uSizeInBits, "too many bits for bitfield");
    if (!CheckCanAppend(szName, ucFieldType, 1, ucThresholdType))
        return;
    const u32 uOffset = uByteOffset + s_uRegistrationBaseOffset;
    // May share its offset with the previous field, so one 32-bit word can be split over several
    // fields with different threshold types.
    CheckOrder(szName, uOffset, true);
    Kelto_NetMsg_Field* pxField =
        AppendField(szName, ucFieldType, uOffset, uSizeInBits, uBits, ucThresholdType, 0.0f);
    if (!pxField)
        return;
    pxField->m_ucFirstBit = ucFirstBit;
    // Without a description each bit is treated as a member of its own. All 32 entries are filled,
    // and Encode and Unpack stop at the field's send size.
    if (!pcBitfieldDesc)
    {
        for (u32 u = 0; u < 32; ++u)
            pxField->m_acBitfieldDesc[u] = 1;
        return;
    }
    u32 uSum = 0;
    // Reading stops as soon as the widths reach uBits, so the description needs no end marker. For
    // 8 bits, widths 3 and 5 match, while 3 and 6 add up to 9 and trip the assert below.
    for (u32 u = 0; u < 32 && uSum < uBits; ++u)
    {
        const s8 cWidth = pcBitfieldDesc[u];
        KELTO_ASSERT(cWidth > 0, "invalid number of bits in bitfield desc");
        if (cWidth <= 0)
            break;
        pxField->m_acBitfieldDesc[u] = cWidth;
        uSum += static_cast<u32>(cWidth);
    }
    KELTO_ASSERT(uSum == uBits, "too many bits specified in bitfield desc");
}

void Kelto_NetMsg::RegisterField_UnicodeString(const char* szName, u8 ucFieldType, u32 uByteOffset,
                                               u32 uLengthInChars, u8 ucThresholdType)
{
    KELTO_ASSERT(ucFieldType == Kelto_FieldType_UnicodeString, "invaild field type");
    KELTO_ASSERT(ucThresholdType == Kelto_Threshold_AnyChange, "invalid threshold type");
    KELTO_ASSERT(uLengthInChars < uMAX_STRING_CHARS, "string too long!");
    if (!CheckCanAppend(szName, ucFieldType, 1, ucThresholdType))
        return;
    const u32 uOffset = uByteOffset + s_uRegistrationBaseOffset;
    CheckOrder(szName, uOffset, false);
    // Both bit sizes are zero because a string's packed length varies; the buffer size below takes
    // their place. uLengthInChars is the full capacity, terminator included, so 16 leaves room for
    // 15 characters.
    Kelto_NetMsg_Field* pxField = AppendField(szName, ucFieldType, uOffset, 0, 0, ucThresholdType, 0.0f);
    if (pxField)
        pxField->m_ucFieldSizeInBytes = static_cast<u8>(2 * (uLengthInChars < uMAX_STRING_CHARS ? uLengthInChars : 127));
}

void Kelto_NetMsg::RegisterField_CompressedFloat(const char* szName, u8 ucFieldType, u32 uByteOffset,
                                                 u32 uSizeInBits, u32 uBits, float fMin, float fMax, u8 ucArraySize,
                                                 u8 ucThresholdType, float fThresholdValue)
{
    KELTO_ASSERT(ucFieldType == Kelto_FieldType_CompressedFloat, "invaild field type");
    KELTO_ASSERT(uSizeInBits == 32, "incorrect field size");
    // The range test keeps the send size below a full word.
    KELTO_ASSERT(uBits < 32, "invalid number of bits");
    KELTO_ASSERT(fMin < fMax, "invalid range");
    KELTO_ASSERT(fThresholdValue >= 0.0f && fThresholdValue < fMax - fMin, "invalid threshold");
    if (!CheckCanAppend(szName, ucFieldType, ucArraySize, ucThresholdType))
        return;
    const u32 uOffset = uByteOffset + s_uRegistrationBaseOffset;
    CheckOrder(szName, uOffset, false);
    for (u32 u = 0; u < ucArraySize; ++u)
    {
        Kelto_NetMsg_Field* pxField = AppendField(szName, ucFieldType, uOffset + u * uSizeInBits / 8, uSizeInBits,
                                                  uBits, ucThresholdType, fThresholdValue);
        if (!pxField)
            break;
        // The range is stored with each element, because Encode and DecompressFloat must use the
        // same limits for a value to come back close to the original.
        pxField->m_fMinValue = fMin;
        pxField->m_fMaxValue = fMax;
    }
}

// Closes the description: checks that the fields reach the end of the struct, works out the
// largest packed size, and frees the static state for the next registration.
void Kelto_NetMsg::EndRegistration()
{
    KELTO_ASSERT(m_ucNumFields == m_ucDeclaredFields, "didn't register all fields");
    u32 uEnd = 0;
    u32 uWholeBytes = 0;
    u32 uBits = 0;
    if (m_ucNumFields > 0)
    {
        const Kelto_NetMsg_Field& xLast = m_axFields[m_ucNumFields - 1];
        // Rounds the end of the last field up to a multiple of four, matching the tail padding of
        // a struct with 4-byte alignment. A 2-byte field at offset 20 ends at 22, which becomes
        // 24.
        uEnd = (xLast.m_usByteOffset + xLast.GetSizeInMemory() + 3) & ~3u;
    }
    for (u32 u = 0; u < m_ucNumFields; ++u)
    {
        uWholeBytes += m_axFields[u].GetMaxPackedWholeBytes();
        uBits += m_axFields[u].GetMaxPackedBits();
    }
    // A struct smaller than four bytes has no such padding, so its rounded end of 4 is accepted
    // too.
    KELTO_ASSERT(uEnd == m_usDataSize || (m_usDataSize < 4 && uEnd == 4),
                 "data offsets and struct size do not match. didn't register all data in struct?");
    // Bits are added up over all the fields before rounding, since fields are packed without gaps:
    // three 7-bit fields need 21 bits, which is 3 bytes.
    const u32 uMaxPacked = uWholeBytes + (uBits + 7) / 8;
    KELTO_ASSERT(uMaxPacked <= 65535, "total size too large");
    m_usMaxPackedSize = static_cast<u16>(uMaxPacked);
    s_ucMaxFields = 0;
    s_uRegistrationBaseOffset = 0;
}

// Looks for the exact classification first and then falls back to classification 0 as the general
// description. For message 5 and classification 7 the keys tried are 0x00050007 and 0x00050000.
Kelto_NetMsg* Kelto_NetMsg::FindNetMsgObject(u16 usMsgID, u16 usEntityClassification)
{
    const Kelto_HashedList<Kelto_NetMsg>& xList = TheRegistry().m_xList;
    const u32 uKey = static_cast<u32>(usMsgID) << 16;
    if (Kelto_NetMsg* pxExact = xList.FindEntity(uKey | usEntityClassification))
        return pxExact;
    return xList.FindEntity(uKey);
}

// The list is emptied before the objects are deleted, so it does not point at freed memory in
// between. Pointers obtained from FindNetMsgObject are invalid afterwards.
void Kelto_NetMsg::DestroyAll()
{
    Registry& xRegistry = TheRegistry();
    xRegistry.m_xList.Clear();
    for (Kelto_NetMsg* pxNetMsg : xRegistry.m_apxOwned)
        delete pxNetMsg;
    xRegistry.m_apxOwned.clear();
    // Also ends a registration that was begun but not finished, so the next BeginRegistration
    // starts from zero.
    s_ucMaxFields = 0;
    s_uRegistrationBaseOffset = 0;
}

// Removes the description with exactly this classification; there is no fallback to 0 as in
// FindNetMsgObject. Its entity states are deleted with it. A refused duplicate under the same key
// stays in m_apxOwned until DestroyAll.
void Kelto_NetMsg::DestroyOne(u16 usMsgID, u16 usEntityClassification)
{
    Registry& xRegistry = TheRegistry();
    Kelto_NetMsg* pxNetMsg =
        xRegistry.m_xList.FindEntity((static_cast<u32>(usMsgID) << 16) | usEntityClassification);
    if (!pxNetMsg)
        return;
    xRegistry.m_xList.RemoveFromList(pxNetMsg);
    for (std::size_t u = 0; u < xRegistry.m_apxOwned.size(); ++u)
        if (xRegistry.m_apxOwned[u] == pxNetMsg)
        {
            // Leaves the ownership list before the delete below, or DestroyAll would delete the
            // object a second time.
            xRegistry.m_apxOwned.erase(xRegistry.m_apxOwned.begin() + static_cast<std::ptrdiff_t>(u));
            break;
        }
    delete pxNetMsg;
}

// Counts what lookup can find, which may be fewer than ForEach visits.
u32 Kelto_NetMsg::GetNumRegistered() { return TheRegistry().m_xList.GetNumEntries(); }

const Kelto_NetMsg_Field* Kelto_NetMsg::GetField(u32 uIndex) const
{
    KELTO_ASSERT(uIndex < m_ucNumFields, "invalid field index");
    return uIndex < m_ucNumFields ? &m_axFields[uIndex] : nullptr;
}

// Returns the type of the first field at the offset, or NUM_KELTO_NETMSG_THRESHOLD_TYPES when
// there is none. Bitfields that share an offset cannot be told apart here. The base offset is zero
// outside a registration.
u8 Kelto_NetMsg::GetThresholdType(u32 uByteOffset) const
{
    const u32 uOffset = uByteOffset + s_uRegistrationBaseOffset;
    for (u32 u = 0; u < m_ucNumFields; ++u)
        if (m_axFields[u].m_usByteOffset == uOffset)
            return m_axFields[u].m_ucThresholdType;
    return NUM_KELTO_NETMSG_THRESHOLD_TYPES;
}

// Changes the type for ucArraySize consecutive fields from the first match, stopping at the last
// field. The stored threshold value is left as registered, so a new type that uses one works with
// the old number.
void Kelto_NetMsg::ChangeThresholdType(u32 uByteOffset, u8 ucArraySize, u8 ucThresholdType)
{
    for (u32 u = 0; u < m_ucNumFields; ++u)
        if (m_axFields[u].m_usByteOffset == uByteOffset)
        {
            for (u32 k = u; k < m_ucNumFields && k < u + ucArraySize; ++k)
                m_axFields[k].m_ucThresholdType = ucThresholdType;
            return;
        }
    KELTO_ASSERT(false, "Couldnt find that field to change");
}

// Writes the full state: neither threshold types nor earlier values are consulted, so fields
// marked as constant or never sent are included.
void Kelto_NetMsg::PackAllFields(const u8* pucData, const Kelto_NetMsg_PackageList& xList) const
{
    for (u32 u = 0; u < m_ucNumFields; ++u)
        m_axFields[u].Pack(pucData + m_axFields[u].m_usByteOffset, xList);
}

// Bytes of the struct that no field covers are left as they were.
void Kelto_NetMsg::UnpackAllFields(u8* pucData, Kelto_BitUnpacker& xReader) const
{
    for (u32 u = 0; u < m_ucNumFields; ++u)
        m_axFields[u].Unpack(xReader, pucData + m_axFields[u].m_usByteOffset);
}

bool Kelto_NetMsg::UnpackAllFieldsFrom(u8* pucData, const u8* pucSource, u32 uNumBytes) const
{
    // A null source is accepted together with a length of zero, which then reads as all zeros from
    // the padded copy.
    if (!pucSource && uNumBytes != 0)
        return false;
    // The fields never read more than the largest packing of them: data as long as that is read in place.
    if (uNumBytes >= m_usMaxPackedSize)
    {
        // Bytes beyond what the fields use are ignored.
        Kelto_BitUnpacker xReader(pucSource, uNumBytes);
        UnpackAllFields(pucData, xReader);
        return true;
    }
    // Shorter data (a string shorter than its field's capacity, or a datagram cut short) is
    // read from a copy that zeros extend to that length, and refused when the fields went
    // past the end of what was sent.
    u8 aucLocal[512];
    std::vector<u8> aucLarge;
    u8* pucPadded = aucLocal;
    // Messages of up to 512 packed bytes use the stack buffer, and larger ones allocate.
    if (m_usMaxPackedSize > sizeof(aucLocal))
    {
        aucLarge.resize(m_usMaxPackedSize);
        pucPadded = aucLarge.data();
    }
    // Skipped at zero because the source may then be null, which memcpy does not allow even for no
    // bytes.
    if (uNumBytes != 0)
        std::memcpy(pucPadded, pucSource, uNumBytes);
    std::memset(pucPadded + uNumBytes, 0, m_usMaxPackedSize - uNumBytes);
    Kelto_BitUnpacker xReader(pucPadded, m_usMaxPackedSize);
    UnpackAllFields(pucData, xReader);
    // With 10 bytes received the fields may end at bit 80 at the latest, so ending at bit 83 gives
    // false. pucData has been written by then, so a caller that gets false must discard its
    // contents.
    return xReader.GetNextBit() <= static_cast<u64>(uNumBytes) * 8;
}
