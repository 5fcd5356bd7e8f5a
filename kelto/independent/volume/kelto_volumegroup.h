#ifndef KELTO_VOLUMEGROUP_H
#define KELTO_VOLUMEGROUP_H

// The region of one entity: a set of volume slots (a slot may be empty) that
// answers the single-volume questions for the union of its volumes, moves
// them together, and may carry a prebuilt box tree from level data whose leaf
// i is slot i. Changing or moving the slots drops that tree: it no longer
// describes them, and every query then asks the volumes in slot order.

#include "kelto/independent/volume/kelto_volume.h"

class Kelto_LBAABB_RunTimeTree;

class Kelto_VolumeGroup
{
public:
    static const u32 s_uCHUNKVERSION = 1;
    static const u32 FLAG_HAS_VOLUME_TREE = 1u;

    // Called with the slot index of each volume that contains the point.
    typedef void (*VolumeCallback)(u32 uVolumeIndex);

    Kelto_VolumeGroup();
    virtual ~Kelto_VolumeGroup();
    Kelto_VolumeGroup(const Kelto_VolumeGroup&) = delete;
    Kelto_VolumeGroup& operator=(const Kelto_VolumeGroup&) = delete;

    void Clear();
    // Only on an empty group; a group with slots keeps them.
    void SetCapacity(u32 uCount);
    // Into the first empty slot, else into a new last slot.
    void AddVolume(Kelto_Volume* pxVolume);
    void RemoveAndDestroyVolume(Kelto_Volume* pxVolume);
    // The later slots move down by one.
    void RemoveAndDestroyVolumeAt(u32 uIndex);
    u32 GetNumberOfVolumes() const { return m_uNumberOfVolumes; }
    // Null for an empty slot or an index out of range.
    Kelto_Volume* GetVolume(u32 uIndex) const;
    Kelto_Quat* GetVolumeOrient(u32 uIndex) const;
    // Clones of the other group's volumes, slot for slot; no tree is copied.
    void CopyFrom(const Kelto_VolumeGroup& xOther);
    // uCount plain cuboids (box, then orientation) into an empty group; false
    // when the group was not empty or the stream ended first.
    bool ReadCuboids(Kelto_Chunk_Stream& xStream, u32 uCount);

    // False when reading stopped early (an unknown version or volume code, a
    // count the data cannot hold, a damaged tree): the volumes read so far stay,
    // and the owner should stop reading too.
    bool Read(Kelto_Chunk_Stream& xStream);
    void Write(Kelto_Chunk_Stream& xStream, bool bAddLBAABBTree) const;

    bool ContainsPoint(const Kelto_Vector_3& xPoint) const;
    bool ContainsPoint(const Kelto_Vector_3& xPoint, VolumeCallback pfnCallback) const;
    bool IntersectsBoundingBox(const Kelto_Bounding_Box& xBox) const;
    bool IntersectsOBB(const Kelto_OBB& xBox) const;
    // fRadius comes back as the smallest clamped distance found, 0 when the
    // centre lies inside a volume.
    bool IntersectsSphere(const Kelto_Vector_3& xCentre, float& fRadius) const;
    // The nearest hit over all volumes; the outputs are set only on a hit.
    bool IntersectsRay(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection, float* pfDistance,
                       Kelto_Vector_3* pxHit, bool* pbStartedInside, Kelto_Vector_3* pxNormal) const;
    // Empty (minima 1e30, maxima -1e30) without volumes.
    void GetBoundingBox(Kelto_Bounding_Box& xOut) const;
    // Negative inside, positive outside.
    float GetSignedDistance(const Kelto_Vector_3& xPoint) const;

    void Translate(const Kelto_Vector_3& xOffset);
    void RotateAboutPoint(const Kelto_Vector_3& xPivot, const Kelto_Matrix_3x3& xRotation);
    void Transform(const Kelto_Quat& xRotation, const Kelto_Vector_3& xOffset);
    void TransformByMatrix(const Kelto_Matrix_3x3& xRotation, const Kelto_Vector_3& xOffset);
    // Carries the volumes from one parent frame to another.
    void Reposition(const Kelto_Vector_3& xOldPosition, const Kelto_Vector_3& xNewPosition,
                    const Kelto_Matrix_3x3& xOldOrientation, const Kelto_Matrix_3x3& xNewOrientation);

    virtual int RenderDebugLines(u32 uARGB, Kelto_DebugLineRender& xLines) const;

    bool HasVolumeTree() const { return m_pxVolumeTree != nullptr; }
    const Kelto_LBAABB_RunTimeTree* GetVolumeTree() const { return m_pxVolumeTree; }

private:
    struct TestParams
    {
        const Kelto_VolumeGroup* m_pxGroup;
        const Kelto_Vector_3* m_pxPosition;
        const Kelto_Bounding_Box* m_pxBB;
        const Kelto_OBB* m_pxOBB;
        float* m_pfRadius;
        bool m_bFound;
        VolumeCallback m_pfnCallback;
    };
    // Parameters of the tree query that is running; tree queries are not re-entrant.
    static TestParams s_xTestParams;

    static bool LeafContainsPoint(u32 uLeaf);
    static bool LeafIntersectsBoundingBox(u32 uLeaf);
    static bool LeafIntersectsOBB(u32 uLeaf);
    static bool LeafIntersectsSphere(u32 uLeaf);
    static Kelto_Volume* GetLeafVolume(u32 uLeaf);

    // False (reported) when a tree query is already running.
    bool BeginTreeQuery() const;
    void RunTreeQuery(const Kelto_Bounding_Box& xQuery, bool (*pfnLeaf)(u32)) const;
    void DropVolumeTree();
    void FreeSlots();

    u32 m_uNumberOfVolumes;
    Kelto_Volume** m_ppxVolumes;
    Kelto_LBAABB_RunTimeTree* m_pxVolumeTree;
};

#endif
