// Reads arbitrary bytes as the game's compressed message fields: the bit stream
// is a sequence of a 5-bit operation code followed by what that unpack operation
// reads, until the bits run out. Every unpack operation and the bullet path node
// are reached. GUIDs, floats and positions read back must pack again to the same
// value; a difference stops the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/talmor/game/independent/camera/talmor_bulletpathnode.h"
#include "project/talmor/game/independent/network/talmor_message_compression.h"

typedef Talmor_MessageCompression MC;

namespace
{
const u32 uOP_BITS = 5;

void WriteSeeds()
{
    Kelto_BitPacker xPacker(256);
    // A GUID, a float, a position, a flag value and a hit node with a wound record.
    xPacker.Pack(0, uOP_BITS);
    MC::PackGuid(xPacker, 5000);
    xPacker.Pack(1, uOP_BITS);
    MC::PackFloat(xPacker, -12.5f);
    xPacker.Pack(2, uOP_BITS);
    MC::PackPosition(xPacker, Kelto_Vector_3(10.0f, -5.5f, 300.25f));
    xPacker.Pack(13, uOP_BITS);
    MC::PackFlagValue(xPacker, 0x3000);
    xPacker.Pack(15, uOP_BITS);
    Talmor_BulletPathNode xNode;
    xNode.m_uTypeAndFlags = Talmor_BulletPathNode::TYPE_HITENT;
    xNode.m_uEntityGuid = 1003;
    MC::PackImpact(xPacker, xNode);
    u32 uLength = 0;
    const u8* puc = xPacker.GetPackedData(uLength);
    kelto_fuzz::WriteSeed("fields", std::vector<u8>(puc, puc + uLength));
}

template <class T> bool Same(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

// Packs a value read back and reads it again: the two must agree.
template <class T, class Pack, class Unpack> void CheckAgain(const T& xValue, Pack fnPack, Unpack fnUnpack)
{
    Kelto_BitPacker xPacker(64);
    fnPack(xPacker, xValue);
    u32 uLength = 0;
    const u8* puc = xPacker.GetPackedData(uLength);
    Kelto_BitUnpacker xReader(puc, uLength);
    const T xAgain = fnUnpack(xReader);
    if (!(xAgain == xValue) && !Same(xAgain, xValue))
        __builtin_trap();
}

void RunOne(Kelto_BitUnpacker& xReader, u32 uOp)
{
    switch (uOp)
    {
    case 0:
        CheckAgain(MC::UnpackGuid(xReader), &MC::PackGuid, &MC::UnpackGuid);
        break;
    case 1:
    {
        const float f = MC::UnpackFloat(xReader);
        CheckAgain(f, &MC::PackFloat, &MC::UnpackFloat);
        break;
    }
    case 2:
    {
        Kelto_Vector_3 x;
        MC::UnpackPosition(xReader, x);
        CheckAgain(x, &MC::PackPosition, [](Kelto_BitUnpacker& r) {
            Kelto_Vector_3 y;
            MC::UnpackPosition(r, y);
            return y;
        });
        break;
    }
    case 3:
    {
        Kelto_Vector_3 x;
        MC::UnpackVector(xReader, x);
        break;
    }
    case 4:
    {
        Kelto_Quat x;
        MC::UnpackQuat(xReader, x);
        break;
    }
    case 5:
    {
        Kelto_Vector_3 x;
        MC::UnpackUnitVector(xReader, x);
        break;
    }
    case 6:
        MC::UnpackOptionalU32(xReader);
        MC::UnpackOptionalS32(xReader);
        break;
    case 7:
        MC::UnpackU16(xReader);
        MC::UnpackIntPlusOne(xReader);
        break;
    case 8:
    {
        float f = 0.0f;
        MC::UnpackOptionalFloat(xReader, f);
        break;
    }
    case 9:
        MC::UnpackSmallFloat(xReader);
        MC::UnpackMediumFloat(xReader);
        break;
    case 10:
        MC::UnpackDamage(xReader);
        break;
    case 11:
        MC::UnpackWeapon(xReader);
        MC::UnpackSkinElementFlags(xReader);
        break;
    case 12:
        MC::UnpackDamageType(xReader);
        break;
    case 13:
        MC::UnpackFlagValue(xReader);
        break;
    case 14:
        MC::UnpackBits(xReader, xReader.Unpack(5) + 1);
        MC::UnpackBool(xReader);
        break;
    default:
    {
        Talmor_BulletPathNode xNode;
        MC::UnpackImpact(xReader, xNode);
        // A node read over a node that holds a wound record replaces it.
        MC::UnpackImpact(xReader, xNode);
        Talmor_BulletPathNode xCopy(xNode);
        Kelto_BitPacker xPacker(256);
        MC::PackImpact(xPacker, xCopy);
        break;
    }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartTarget(&WriteSeeds);
    MC::SetPositionCompression();
    // No blueprints here: the table is empty and damage types take no bits.
    MC::InitialiseDamageTypes();
    std::atexit([] { MC::ShutdownDamageTypes(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    Kelto_BitUnpacker xReader(pucData, static_cast<u32>(uSize));
    // Each operation reads at least its code, so the loop ends.
    for (u32 uSteps = 0; uSteps < 4096 && xReader.GetNumBitsRemaining() >= uOP_BITS; ++uSteps)
        RunOne(xReader, xReader.Unpack(uOP_BITS));
    return 0;
}
