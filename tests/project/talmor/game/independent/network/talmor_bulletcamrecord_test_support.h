#ifndef TALMOR_BULLETCAMRECORD_TEST_SUPPORT_H
#define TALMOR_BULLETCAMRECORD_TEST_SUPPORT_H

// Bullet-camera records packed with the game's own packers, as a shooter's machine sends
// them: a muzzle node, a world hit, an entity hit with a wound that crossed two bones, and
// its exit; counts can be overstated to build records the partner's reader cannot hold.

#include <vector>

#include "kelto/independent/core/kelto_bitpacker.h"
#include "project/talmor/game/independent/camera/talmor_bulletpathentry.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_bulletcamvictimrecord.h"
#include "project/talmor/game/independent/network/talmor_message_compression.h"

namespace talmor_bulletcam_test
{
struct RecordShape
{
    u32 uFirer = 1001;
    u32 uNodes = 4;            // at least 4: the fixed nodes; more repeat the muzzle node
    s32 iNodeCountField = -1;  // written instead of uNodes when not -1
    u32 uNodeType7At = 99;     // the node whose type field is written as 7
    u32 uBodyParts = 2;
    s32 iBodyPartCountField = -1;
    u32 uPoses = 0;
    std::vector<u8> aucPoseBytes;  // the pose records, in their own packing
};

inline std::vector<u8> PackRecord(const RecordShape& x)
{
    using MC = Talmor_MessageCompression;
    Kelto_BitPacker xPacker(4096);
    MC::PackGuid(xPacker, x.uFirer);
    MC::PackBits(xPacker, x.iNodeCountField >= 0 ? static_cast<u32>(x.iNodeCountField) : x.uNodes, 5);
    for (u32 u = 0; u < x.uNodes; ++u)
    {
        Talmor_BulletPathEntry xNode;
        xNode.m_xPosition = Kelto_Vector_3(1.0f + u, 2.0f, 3.0f);
        const u32 uKind = u == 1 ? TALMOR_BULLETPATH_WORLD_HIT
                                 : (u == 2 ? TALMOR_BULLETPATH_ENTITY_HIT
                                           : (u == 3 ? TALMOR_BULLETPATH_ENTITY_EXIT : TALMOR_BULLETPATH_START));
        xNode.SetKind(uKind, u == 2 ? 12 : -1);
        xNode.m_uEntityGuid = u == 1 ? 0x1234ABCDu : 2000123u;
        if (u == 2)
        {
            xNode.m_uTypeAndFlags |= Talmor_BulletPathEntry::FLAG_VICTIM | Talmor_BulletPathEntry::FLAG_ACTOR;
            Talmor_BulletCamVictimRecord* pxWound = new Talmor_BulletCamVictimRecord;
            pxWound->m_xPosition = Kelto_Vector_3(4.0f, 2.0f, 3.0f);
            pxWound->m_uEntryMaterial = 0xAAAA0001u;
            pxWound->m_iPartId = 3;
            for (u32 b = 0; b < 2; ++b)
            {
                Talmor_BoneIntersection xCrossing;
                xCrossing.m_iBone = static_cast<s32>(b);
                xCrossing.m_fDistance = 0.25f * static_cast<f32>(b + 1);
                xCrossing.m_bExit = b == 1;
                pxWound->AddIntersection(xCrossing);
            }
            xNode.SetWoundRecord(pxWound);
        }
        if (u == x.uNodeType7At)
        {
            // The packer writes the kind's three bits as they are: every bit set is kind 7.
            xNode.m_uTypeAndFlags |= Talmor_BulletPathEntry::TYPE_MASK;
        }
        MC::PackImpact(xPacker, xNode);
    }
    MC::PackFloat(xPacker, 12.5f);
    MC::PackOptionalU32(xPacker, 0x5EC0B1u);
    for (u32 u = 0; u < 4; ++u)
        MC::PackBits(xPacker, u + 1, 6);
    MC::PackBool(xPacker, false);
    MC::PackBits(xPacker, x.iBodyPartCountField >= 0 ? static_cast<u32>(x.iBodyPartCountField) : x.uBodyParts, 4);
    for (u32 u = 0; u < x.uBodyParts; ++u)
        MC::PackOptionalU32(xPacker, u == 0 ? 0 : 0xB0D70000u + u);
    MC::PackBits(xPacker, x.uPoses, 3);
    for (u8 uc : x.aucPoseBytes)
        MC::PackBits(xPacker, uc, 8);
    u32 uLength = 0;
    const u8* pucData = xPacker.GetPackedData(uLength);
    return std::vector<u8>(pucData, pucData + uLength);
}
} // namespace talmor_bulletcam_test

#endif
