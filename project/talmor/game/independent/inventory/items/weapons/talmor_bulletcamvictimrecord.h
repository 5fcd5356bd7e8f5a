#ifndef TALMOR_BULLETCAMVICTIMRECORD_H
#define TALMOR_BULLETCAMVICTIMRECORD_H

// What the bullet camera needs of one victim of a shot: where the victim stood,
// the materials and parts the bullet entered and left by, and every bone the
// bullet crossed. A path entry owns its record; the bullet camera keeps copies.
// The record travels inside the bullet path of the game's packed messages, so
// its reader trusts nothing it is given.

#include <vector>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_BitPacker;
class Kelto_BitUnpacker;
class Talmor_BoneSurfaceIntersectionList;

struct Talmor_BoneIntersection
{
    Kelto_Vector_3 m_xPoint = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xNormal = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    // A 32-bit reference to the crossed shape's material response, 0 for none.
    u32 m_uMaterial = 0;
    s32 m_iBone = -1;
    f32 m_fDistance = 0.0f;
    bool m_bExit = false;
};

class Talmor_BulletCamVictimRecord
{
public:
    // The fewest bits one packed crossing takes: position 46, unit normal 17, an absent
    // material 1, bone 16, the smallest distance class 13, exit 1.
    static constexpr u32 uMIN_PACKED_INTERSECTION_BITS = 94;
    static constexpr u32 uMAX_INTERSECTIONS = 0xFFFF;

    Talmor_BulletCamVictimRecord() = default;
    Talmor_BulletCamVictimRecord(const Talmor_BulletCamVictimRecord& xOther) { CopyFrom(xOther); }
    Talmor_BulletCamVictimRecord& operator=(const Talmor_BulletCamVictimRecord& xOther)
    {
        CopyFrom(xOther);
        return *this;
    }

    // A deep copy: the crossings are the copy's own.
    void CopyFrom(const Talmor_BulletCamVictimRecord& xOther);
    // Appends the crossings a damaged object's bone test recorded; null adds nothing.
    void AddIntersections(const Talmor_BoneSurfaceIntersectionList* pxSource);
    const Talmor_BoneIntersection* GetFirstEntry() const;
    const Talmor_BoneIntersection* GetFirstExit() const;
    u32 GetIntersectionCount() const { return static_cast<u32>(m_axIntersections.size()); }
    const Talmor_BoneIntersection& GetIntersection(u32 uIndex) const { return m_axIntersections[uIndex]; }
    void AddIntersection(const Talmor_BoneIntersection& xIntersection) { m_axIntersections.push_back(xIntersection); }
    void ClearIntersections() { m_axIntersections.clear(); }

    void PackIntersections(Kelto_BitPacker& xPacker) const;
    // Replaces the crossings held. A count that the bits left cannot hold is refused and the
    // record then keeps none; false in that case.
    bool UnpackIntersections(Kelto_BitUnpacker& xReader);

    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    u32 m_uEntryMaterial = 0;
    u32 m_uExitMaterial = 0;
    u32 m_uCollisionType = 0;
    u32 m_uHitRecordHash = 0;
    s32 m_iPartId = -1;
    s32 m_iExitPartId = -1;

private:
    std::vector<Talmor_BoneIntersection> m_axIntersections;
};

#endif
