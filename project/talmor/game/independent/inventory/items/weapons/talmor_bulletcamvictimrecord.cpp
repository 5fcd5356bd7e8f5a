/*
 * Keeps the bone crossings of one bullet victim and moves them in and out of a bit stream.
 * Crossings arrive from an intersection list or from unpacking, and can be searched for the first
 * entry or exit. Packing and unpacking must handle the same fields in the same order, since
 * nothing in the stream names a field. The victim's position, materials and part ids are not
 * written here.
 */
#include "project/talmor/game/independent/inventory/items/weapons/talmor_bulletcamvictimrecord.h"

#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_bonesurfaceintersectionlist.h"
#include "project/talmor/game/independent/network/talmor_message_compression.h"

typedef Talmor_MessageCompression MC;

// The copy constructor and the assignment operator both come here, so a new member has to be added
// to this list or copies will miss it.
void Talmor_BulletCamVictimRecord::CopyFrom(const Talmor_BulletCamVictimRecord& xOther)
{
    if (&xOther == this)
        return;
    m_xPosition = xOther.m_xPosition;
    m_uEntryMaterial = xOther.m_uEntryMaterial;
    m_uExitMaterial = xOther.m_uExitMaterial;
    m_uCollisionType = xOther.m_uCollisionType;
    m_uHitRecordHash = xOther.m_uHitRecordHash;
    m_iPartId = xOther.m_iPartId;
    m_iExitPartId = xOther.m_iExitPartId;
    m_axIntersections = xOther.m_axIntersections;
}

void Talmor_BulletCamVictimRecord::AddIntersections(const Talmor_BoneSurfaceIntersectionList* pxSource)
{
    if (!pxSource)
        return;
    for (u32 u = 0; u < pxSource->GetNumEntries(); ++u)
    {
        const Talmor_BoneSurfaceIntersection& xFrom = pxSource->GetEntry(u);
        Talmor_BoneIntersection xCopy;
        xCopy.m_xPoint = xFrom.m_xPosition;
        xCopy.m_xNormal = xFrom.m_xNormal;
        // The source's effect hash is what this record calls the material.
        xCopy.m_uMaterial = xFrom.m_uEffectHash;
        xCopy.m_iBone = xFrom.m_iBone;
        xCopy.m_fDistance = xFrom.m_fDistance;
        xCopy.m_bExit = xFrom.m_bExit;
        m_axIntersections.push_back(xCopy);
    }
}

// First means first in stored order, not the smallest m_fDistance. The pointer leads into the
// vector, so adding, clearing or unpacking crossings can invalidate it.
const Talmor_BoneIntersection* Talmor_BulletCamVictimRecord::GetFirstEntry() const
{
    for (const Talmor_BoneIntersection& x : m_axIntersections)
        if (!x.m_bExit)
            return &x;
    return nullptr;
}

const Talmor_BoneIntersection* Talmor_BulletCamVictimRecord::GetFirstExit() const
{
    for (const Talmor_BoneIntersection& x : m_axIntersections)
        if (x.m_bExit)
            return &x;
    return nullptr;
}

void Talmor_BulletCamVictimRecord::PackIntersections(Kelto_BitPacker& xPacker) const
{
    u32 uNumIntersections = GetIntersectionCount();
    KELTO_ASSERTF(uNumIntersections <= uMAX_INTERSECTIONS, "Too many bone intersections to pack (%u)", uNumIntersections);
    // The count field holds 16 bits: anything beyond it is left out, so the count stays true.
    if (uNumIntersections > uMAX_INTERSECTIONS)
        uNumIntersections = uMAX_INTERSECTIONS;
    // The limited number is used for both the count and the loop: 70000 crossings write a count of
    // 65535 and then exactly that many entries.
    MC::PackU16(xPacker, uNumIntersections);
    u32 uActualCount = 0;
    for (u32 u = 0; u < uNumIntersections; ++u)
    {
        const Talmor_BoneIntersection& x = m_axIntersections[u];
        MC::PackPosition(xPacker, x.m_xPoint);
        MC::PackUnitVector(xPacker, x.m_xNormal);
        MC::PackOptionalU32(xPacker, x.m_uMaterial);
        MC::PackIntPlusOne(xPacker, x.m_iBone);
        MC::PackFloat(xPacker, x.m_fDistance);
        MC::PackBool(xPacker, x.m_bExit);
        ++uActualCount;
    }
    KELTO_ASSERT(uActualCount == uNumIntersections, "Bone intersection packing count mismatch.");
}

bool Talmor_BulletCamVictimRecord::UnpackIntersections(Kelto_BitUnpacker& xReader)
{
    m_axIntersections.clear();
    // With 200 bits left, a count of 2 needs at least 188 and is read, while a count of 3 needs
    // 282 and is refused.
    const u32 uCount = MC::UnpackU16(xReader);
    // The count comes from a peer: each crossing takes at least its smallest packed size.
    if (static_cast<u64>(uCount) * uMIN_PACKED_INTERSECTION_BITS > xReader.GetNumBitsRemaining())
        return false;
    // Reserving after the check bounds the memory asked for by the data that really arrived.
    m_axIntersections.reserve(uCount);
    for (u32 u = 0; u < uCount; ++u)
    {
        Talmor_BoneIntersection x;
        MC::UnpackPosition(xReader, x.m_xPoint);
        MC::UnpackUnitVector(xReader, x.m_xNormal);
        x.m_uMaterial = MC::UnpackOptionalU32(xReader);
        x.m_iBone = MC::UnpackIntPlusOne(xReader);
        x.m_fDistance = MC::UnpackFloat(xReader);
        x.m_bExit = MC::UnpackBool(xReader);
        m_axIntersections.push_back(x);
    }
    return true;
}
