#ifndef KELTO_ANIMATION_MARKERPOINTDATA_H
#define KELTO_ANIMATION_MARKERPOINTDATA_H

// Marker points of an animation's skins resolved against its current pose, cached by marker
// hash ID until the bone data changes. Entries depend on the skins: the animation clears the
// cache whenever a skin slot changes.

#include "kelto/independent/collections/kelto_collection_hashtable.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Animation;
class Kelto_Matrix_3x3;

struct Kelto_Animation_CachedMarkerPoint
{
    Kelto_Quat m_xOrientation;
    Kelto_Vector_3 m_xPosition;
    u32 m_uBoneDataVersion;
    // A marker on a bone of a world-space pose is already in world space.
    bool m_bWorldSpace;
};

class Kelto_Animation_MarkerPointData
{
public:
    Kelto_Animation_MarkerPointData();
    ~Kelto_Animation_MarkerPointData();
    Kelto_Animation_MarkerPointData(const Kelto_Animation_MarkerPointData&) = delete;
    Kelto_Animation_MarkerPointData& operator=(const Kelto_Animation_MarkerPointData&) = delete;

    void Clear();
    // From the skins and the current pose; the cache is not touched.
    bool Resolve(const Kelto_Animation& xAnimation, u32 uMarkerHashID, Kelto_Animation_CachedMarkerPoint& rxEntry);
    void Refresh(Kelto_Animation* pxAnimation, u32 uMarkerHashID);
    // Outputs may be null; nothing is written on failure.
    bool GetTransform(u32 uMarkerHashID, Kelto_Vector_3* pxPosition, Kelto_Matrix_3x3* pxOrientation,
                      const Kelto_Animation* pxAnimation, bool bWorldSpace);
    // Resolved against the pose as it is now, whatever the cache holds, for a pose built only as
    // far as the marker's bone (which the bone data version does not count); the cache is not touched.
    bool GetTransformFromPose(u32 uMarkerHashID, Kelto_Vector_3* pxPosition, Kelto_Matrix_3x3* pxOrientation,
                              const Kelto_Animation& xAnimation, bool bWorldSpace);

    u32 GetNumCached() const { return m_xCachedMarkerPoints.GetSize(); }
    bool IsCached(u32 uMarkerHashID) const { return m_xCachedMarkerPoints.Contains(uMarkerHashID); }
    // Resolutions made so far, so that callers can see the cache hold.
    u32 GetResolveCount() const { return m_uResolveCount; }

private:
    Kelto_Collection_HashTable<u32, Kelto_Animation_CachedMarkerPoint> m_xCachedMarkerPoints;
    u32 m_uResolveCount;
};

#endif
