#ifndef TALMOR_BONESURFACEINTERSECTIONLIST_H
#define TALMOR_BONESURFACEINTERSECTIONLIST_H

// Where a bullet entered and left the bones of one object, sorted by distance
// along the ray. The ranged weapon reads it to work out penetration and the
// entry and exit effects. One list per object, reused from test to test.

#include <vector>

#include "kelto/independent/core/maths/kelto_vector.h"

struct Talmor_BoneSurfaceIntersection
{
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xNormal = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    u32 m_uEffectHash = 0;
    s32 m_iBone = -1;
    f32 m_fDistance = 0.0f;
    bool m_bExit = false;
};

class Talmor_BoneSurfaceIntersectionList
{
public:
    Talmor_BoneSurfaceIntersectionList();
    ~Talmor_BoneSurfaceIntersectionList();
    Talmor_BoneSurfaceIntersectionList(const Talmor_BoneSurfaceIntersectionList&) = delete;
    Talmor_BoneSurfaceIntersectionList& operator=(const Talmor_BoneSurfaceIntersectionList&) = delete;

    // Empties the list for a test over uNumBones bones; the per-bone array is resized only when the count changes.
    void Reset(u32 uNumBones);
    // Inserted before the first element (searched from uFrom) whose distance is not smaller; answers its index.
    u32 Insert(const Talmor_BoneSurfaceIntersection& xEntry, u32 uFrom);
    void MarkBoneHit(s32 iBone);
    // Keeps the outermost entry and exit of every overlapping run (reports what cannot be).
    void Clean();

    u32 GetNumEntries() const { return static_cast<u32>(m_axEntries.size()); }
    const Talmor_BoneSurfaceIntersection& GetEntry(u32 uIndex) const { return m_axEntries[uIndex]; }
    const Talmor_BoneSurfaceIntersection* GetFirstEntry() const;
    const Talmor_BoneSurfaceIntersection* GetLastExit() const;
    u32 GetEntryEffect() const { return m_uEntryEffect; }
    u32 GetExitEffect() const { return m_uExitEffect; }
    const Kelto_Vector_3& GetExitPosition() const { return m_xExitPosition; }
    bool IsBoneHit(u32 uBone) const { return uBone < m_uNumBones && m_aucBoneHit[uBone] != 0; }
    bool IsAnyBoneHit() const { return m_bAnyBoneHit; }
    u32 GetNumBones() const { return m_uNumBones; }
    u32 GetFrame() const { return m_uFrame; }
    s32 GetNearestAttachmentID() const { return m_iNearestAttachmentID; }
    f32 GetNearestAttachmentDistance() const { return m_fNearestAttachmentDistance; }
    s32 GetExitAttachmentID() const { return m_iExitAttachmentID; }

    Kelto_Vector_3 m_xExitPosition;
    u32 m_uEntryEffect;
    u32 m_uExitEffect;
    s32 m_iNearestAttachmentID;
    f32 m_fNearestAttachmentDistance;
    s32 m_iExitAttachmentID;

private:
    u32 m_uNumBones;
    std::vector<u8> m_aucBoneHit;
    bool m_bAnyBoneHit;
    u32 m_uFrame;
    std::vector<Talmor_BoneSurfaceIntersection> m_axEntries;
};

#endif
