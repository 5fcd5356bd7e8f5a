// Reads arbitrary bytes as a run of bullet path entries through the message
// compression's impact reader: every entity hit or exit may carry a victim record
// whose bone crossings a peer counts. Each entry read must pack again and read back
// to the same entry, victim record and crossings included.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/core/kelto_bitpacker.h"
#include "project/talmor/game/independent/camera/talmor_bulletpathentry.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_bulletcamvictimrecord.h"
#include "project/talmor/game/independent/network/talmor_message_compression.h"

typedef Talmor_MessageCompression MC;

namespace
{
void WriteSeeds()
{
    Kelto_BitPacker xPacker(512);
    Talmor_BulletPathEntry xEntry;
    xEntry.SetKind(TALMOR_BULLETPATH_ENTITY_HIT, 4);
    xEntry.m_uEntityGuid = 1003;
    Talmor_BulletCamVictimRecord* pxRecord = new Talmor_BulletCamVictimRecord;
    Talmor_BoneIntersection xCrossing;
    xCrossing.m_xPoint = Kelto_Vector_3(3.0f, 1.5f, -2.0f);
    xCrossing.m_iBone = 10;
    xCrossing.m_uMaterial = 0x1234u;
    xCrossing.m_fDistance = 0.75f;
    pxRecord->AddIntersection(xCrossing);
    xCrossing.m_bExit = true;
    xCrossing.m_fDistance = 1.25f;
    pxRecord->AddIntersection(xCrossing);
    xEntry.SetCameraRecord(pxRecord);
    MC::PackImpact(xPacker, xEntry);
    u32 uLength = 0;
    const u8* puc = xPacker.GetPackedData(uLength);
    kelto_fuzz::WriteSeed("entityhit", std::vector<u8>(puc, puc + uLength));
}

bool SameCrossing(const Talmor_BoneIntersection& a, const Talmor_BoneIntersection& b)
{
    return a.m_xPoint.x == b.m_xPoint.x && a.m_xPoint.y == b.m_xPoint.y && a.m_xPoint.z == b.m_xPoint.z &&
           a.m_uMaterial == b.m_uMaterial && a.m_iBone == b.m_iBone && a.m_fDistance == b.m_fDistance &&
           a.m_bExit == b.m_bExit;
}

void CheckAgain(const Talmor_BulletPathEntry& xEntry)
{
    const Talmor_BulletCamVictimRecord* pxRecord = xEntry.GetCameraRecord();
    // A normal read back may be slightly off unit length, which the packer reports but packs.
    // The widest crossing packs in 136 bits: position 46, normal 17, material 33, bone 16, distance 23, exit 1.
    const u32 uWidestCrossingBytes = 17;
    Kelto_BitPacker xPacker(64 + (pxRecord ? pxRecord->GetIntersectionCount() * uWidestCrossingBytes : 0));
    MC::PackImpact(xPacker, xEntry);
    u32 uLength = 0;
    const u8* puc = xPacker.GetPackedData(uLength);
    Kelto_BitUnpacker xReader(puc, uLength);
    Talmor_BulletPathEntry xAgain;
    xAgain.m_uEntityGuid = xEntry.m_uEntityGuid;
    MC::UnpackImpact(xReader, xAgain);
    const Talmor_BulletCamVictimRecord* pxAgain = xAgain.GetCameraRecord();
    if (xAgain.m_uTypeAndFlags != xEntry.m_uTypeAndFlags || xAgain.m_uEntityGuid != xEntry.m_uEntityGuid ||
        (pxAgain == nullptr) != (pxRecord == nullptr))
        __builtin_trap();
    if (!pxRecord)
        return;
    if (pxAgain->GetIntersectionCount() != pxRecord->GetIntersectionCount() ||
        pxAgain->m_iPartId != pxRecord->m_iPartId || pxAgain->m_uEntryMaterial != pxRecord->m_uEntryMaterial)
        __builtin_trap();
    for (u32 u = 0; u < pxRecord->GetIntersectionCount(); ++u)
        if (!SameCrossing(pxAgain->GetIntersection(u), pxRecord->GetIntersection(u)))
            __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartTarget(&WriteSeeds);
    MC::SetPositionCompression();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    Kelto_BitUnpacker xReader(pucData, static_cast<u32>(uSize));
    // One entry reads at least its position and descriptor bits, so the loop ends.
    for (u32 uSteps = 0; uSteps < 256 && xReader.GetNumBitsRemaining() >= 58; ++uSteps)
    {
        Talmor_BulletPathEntry xEntry;
        MC::UnpackImpact(xReader, xEntry);
        CheckAgain(xEntry);
    }
    return 0;
}
