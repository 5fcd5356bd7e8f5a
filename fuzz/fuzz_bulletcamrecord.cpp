// Reads arbitrary bytes as the payload of a shared bullet-camera sequence, as the partner's
// machine and the server's relay check read it: a refused payload must leave the record as it
// was, and a taken one must pack again and read back to the same fields.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/core/kelto_bitpacker.h"
#include "project/talmor/game/independent/network/talmor_bulletcamrecord.h"
#include "project/talmor/game/independent/network/talmor_message_compression.h"

namespace
{
using Record = Talmor_BulletCamRecord::Record;

// Builds one record by hand, with a start node, an entity hit and a world hit, and saves its
// packed form as the seed "shot". If Pack refuses the record, no seed is written.
void WriteSeeds()
{
    Record x;
    x.uFirerGuid = 10000001;
    x.uNumNodes = 3;
    x.axNodes[0].SetKind(TALMOR_BULLETPATH_START);
    x.axNodes[1].SetKind(TALMOR_BULLETPATH_ENTITY_HIT, 7);
    // The flag shares a word with the node's kind, so it is OR-ed in after SetKind rather than
    // assigned.
    x.axNodes[1].m_uTypeAndFlags |= Talmor_BulletPathNode::FLAG_VICTIM;
    x.axNodes[1].m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 12.0f);
    x.axNodes[1].m_uEntityGuid = 2000;
    x.axNodes[2].SetKind(TALMOR_BULLETPATH_WORLD_HIT);
    x.axNodes[2].m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 30.0f);
    x.fScore = 25.0f;
    x.uSequenceBlueprint = 0x12345678u;
    x.uSequenceID = x.uTravelPhaseID = x.uHitPhaseID = 1;
    x.uNumDamagedBodyParts = 2;
    x.auDamagedBodyParts[0] = 0xABCDEF01u;
    Kelto_BitPacker xPacker(1024);
    if (!Talmor_BulletCamRecord::Pack(x, xPacker))
        return;
    u32 uLength = 0;
    const u8* puc = xPacker.GetPackedData(uLength);
    kelto_fuzz::WriteSeed("shot", std::vector<u8>(puc, puc + uLength));
}

// Compares identifiers, flags and counts exactly. Node positions, fScore and victim poses take no
// part in the comparison.
bool SameFields(const Record& a, const Record& b)
{
    // The counts are compared before the arrays, so the loops below can use a's count as the bound
    // for both records.
    if (a.uFirerGuid != b.uFirerGuid || a.uNumNodes != b.uNumNodes || a.uSequenceBlueprint != b.uSequenceBlueprint ||
        a.uSequenceID != b.uSequenceID || a.uStartPhaseID != b.uStartPhaseID || a.uTravelPhaseID != b.uTravelPhaseID ||
        a.uHitPhaseID != b.uHitPhaseID || a.bStartPhaseDropped != b.bStartPhaseDropped ||
        a.uNumDamagedBodyParts != b.uNumDamagedBodyParts)
        return false;
    for (u32 u = 0; u < a.uNumNodes; ++u)
        if (a.axNodes[u].m_uTypeAndFlags != b.axNodes[u].m_uTypeAndFlags ||
            a.axNodes[u].m_uEntityGuid != b.axNodes[u].m_uEntityGuid)
            return false;
    for (u32 u = 0; u < a.uNumDamagedBodyParts; ++u)
        if (a.auDamagedBodyParts[u] != b.auDamagedBodyParts[u])
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartTarget(&WriteSeeds);
    // Position compression is static state, set once here before the first input rather than for
    // each one.
    Talmor_MessageCompression::SetPositionCompression();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    Record xRecord;
    // A marker value: a refused Unpack must leave it in place, which the test after the refusal
    // checks.
    xRecord.uFirerGuid = 4242;
    u32 uFirer = 0;
    const char* szChecked = Talmor_BulletCamRecord::Check(pucData, static_cast<u32>(uSize), uFirer);
    const char* szWhy = Talmor_BulletCamRecord::Unpack(pucData, static_cast<u32>(uSize), xRecord);
    // Both functions return null for an accepted payload and a reason otherwise. They must agree
    // on every input, or a payload passed by one would be refused by the other.
    if ((szChecked == nullptr) != (szWhy == nullptr))
        __builtin_trap();
    if (szWhy)
    {
        if (xRecord.uFirerGuid != 4242 || xRecord.uNumNodes != 0)
            __builtin_trap();
        return 0;
    }
    // Check and Unpack must report the same firer. The count limits are tested before Pack and
    // SameFields use the counts to walk the record's arrays.
    if (xRecord.uFirerGuid != uFirer || xRecord.uNumNodes > Talmor_BulletCamRecord::uMAX_PATH_NODES ||
        xRecord.uNumDamagedBodyParts > Talmor_BulletCamRecord::uMAX_DAMAGED_BODY_PARTS ||
        xRecord.uNumVictimPoses > Talmor_BulletCamRecord::uMAX_VICTIM_POSES)
        __builtin_trap();
    // The poses are the animation handler's packing and are not packed again.
    if (xRecord.uNumVictimPoses != 0)
        return 0;
    Kelto_BitPacker xPacker(8192);
    // A record that Unpack took but Pack refuses ends the run quietly; only packed records are
    // held to the round trip.
    if (!Talmor_BulletCamRecord::Pack(xRecord, xPacker))
        return 0;
    u32 uLength = 0;
    const u8* puc = xPacker.GetPackedData(uLength);
    Record xAgain;
    // SameFields runs only when the second Unpack succeeded, because the null test comes first.
    if (Talmor_BulletCamRecord::Unpack(puc, uLength, xAgain) != nullptr || !SameFields(xRecord, xAgain))
        __builtin_trap();
    return 0;
}
