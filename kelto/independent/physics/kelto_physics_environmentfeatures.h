#ifndef KELTO_PHYSICS_ENVIRONMENTFEATURES_H
#define KELTO_PHYSICS_ENVIRONMENTFEATURES_H

// What the collision tests read of an environment cache: the faces gathered
// around a box (each an environment face ID with its three corners and its
// flags) and the convex edges and corners of those faces, each list walked
// from its first entry through opaque entry pointers in cache order.

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"

class Kelto_Physics_EnvironmentFeatures
{
public:
    static const u32 OPTION_FACES_ONLY = 1;

    virtual ~Kelto_Physics_EnvironmentFeatures() {}

    // Gathers the features meeting the box grown by the margin, skipping
    // polygons whose flags share a bit with uFlagsToIgnore.
    virtual void Update(const Kelto_Bounding_Box& xBox, float fMargin, u16 uFlagsToIgnore, u32 uOptions) = 0;

    virtual const void* GetFirst() const = 0;
    virtual const void* GetNextFace(const void* pEntry) const = 0;
    virtual u32 GetFaceID(const void* pEntry) const = 0;
    virtual void GetFaceVertices(u32 uFaceID, Kelto_AVector3* axCorners) const = 0;
    virtual u16 GetFaceFlags(u32 uFaceID) const = 0;

    virtual const void* GetFirstEdge() const = 0;
    virtual const void* GetNextEdge(const void* pEntry) const = 0;
    virtual void GetEdge(const void* pEntry, Kelto_AVector3& xA, Kelto_AVector3& xB) const = 0;

    virtual const void* GetFirstVertex() const = 0;
    virtual const void* GetNextVertex(const void* pEntry) const = 0;
    virtual Kelto_AVector3 GetVertex(const void* pEntry) const = 0;
};

#endif
