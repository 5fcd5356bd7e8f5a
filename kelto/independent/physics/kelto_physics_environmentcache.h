#ifndef KELTO_PHYSICS_ENVIRONMENTCACHE_H
#define KELTO_PHYSICS_ENVIRONMENTCACHE_H

// The faces, edges and corners of the static environment around one object.
// Collision code walks these lists instead of the whole environment; the
// cache gathers afresh only when the object's box leaves the cached box.
// Entries come from three shared pools that lock themselves, so caches of
// different bodies may refresh on different physics tasks.

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/physics/kelto_physics_environmentfeatures.h"

// Polygons that only the renderer uses; caches ignore them unless told otherwise.
#define KeltoPolygonFlag_NoCollisions 0x0004

struct Kelto_Physics_EnvironmentCache_Face
{
    u32 m_uFaceID;
    u32 m_uInUse;
    u32 m_uReserved;
    Kelto_Physics_EnvironmentCache_Face* m_pxNext;
};

struct Kelto_Physics_EnvironmentCache_Edge
{
    u32 m_uVertexA;
    u32 m_uVertexB;
    u32 m_uInUse;
    Kelto_Physics_EnvironmentCache_Edge* m_pxNext;
};

struct Kelto_Physics_EnvironmentCache_Corner
{
    u32 m_uVertexID;
    u32 m_uReserved;
    u32 m_uInUse;
    Kelto_Physics_EnvironmentCache_Corner* m_pxNext;
};

class Kelto_Physics_EnvironmentCache
{
public:
    enum
    {
        OPTION_FACES_ONLY = 0x0001,
    };

    Kelto_Physics_EnvironmentCache();
    ~Kelto_Physics_EnvironmentCache();
    Kelto_Physics_EnvironmentCache(const Kelto_Physics_EnvironmentCache&) = delete;
    Kelto_Physics_EnvironmentCache& operator=(const Kelto_Physics_EnvironmentCache&) = delete;

    // Clear, then any material, edges and corners too, and the render-only polygons ignored.
    void Reset();
    // Every entry back to its pool and the box emptied: the next update gathers.
    void Clear();
    // Gathers around the box grown by the margin unless the box lies inside the cached one.
    void Update(const Kelto_Bounding_Box& xBox, float fGrowthMargin);

    void SetIgnoreFlags(u16 uFlags) { m_uIgnoreFlags = uFlags; }
    u16 GetIgnoreFlags() const { return m_uIgnoreFlags; }
    void SetFacesOnly(bool bFacesOnly);
    bool IsFacesOnly() const { return (m_uOptions & OPTION_FACES_ONLY) != 0; }
    void SetRequiredMaterial(u32 uMaterialHash) { m_uRequiredMaterial = uMaterialHash; }
    u32 GetRequiredMaterial() const { return m_uRequiredMaterial; }
    u16 GetOptions() const { return m_uOptions; }
    const Kelto_Bounding_Box& GetBoundingBox() const { return m_xBox; }

    const Kelto_Physics_EnvironmentCache_Face* GetFirst() const { return m_pxFirstFace; }
    const Kelto_Physics_EnvironmentCache_Edge* GetFirstEdge() const { return m_pxFirstEdge; }
    const Kelto_Physics_EnvironmentCache_Corner* GetFirstCorner() const { return m_pxFirstCorner; }

    // Used by the environment's gathering step; each drops duplicates, and an
    // edge whose segment misses the cached box is not added.
    void AddFace(u32 uFaceID);
    void AddEdge(u32 uVertexA, u32 uVertexB);
    void AddVertex(u32 uVertexID);

private:
    // Moves every entry whose in-use word is 0 to the spare lists, which the
    // gathering takes from before the pools; what is left goes back afterwards.
    void SweepUnused();
    void ReleaseSpares();

    Kelto_Bounding_Box m_xBox;
    Kelto_Physics_EnvironmentCache_Face* m_pxFirstFace;
    Kelto_Physics_EnvironmentCache_Edge* m_pxFirstEdge;
    Kelto_Physics_EnvironmentCache_Corner* m_pxFirstCorner;
    Kelto_Physics_EnvironmentCache_Face* m_pxSpareFaces;
    Kelto_Physics_EnvironmentCache_Edge* m_pxSpareEdges;
    Kelto_Physics_EnvironmentCache_Corner* m_pxSpareCorners;
    u32 m_uRequiredMaterial;
    u16 m_uIgnoreFlags;
    u16 m_uOptions;
};

// A cache as the collision tests read it: faces, edges and corners of the
// static environment by their entries.
class Kelto_Physics_EnvironmentCacheFeatures : public Kelto_Physics_EnvironmentFeatures
{
public:
    explicit Kelto_Physics_EnvironmentCacheFeatures(Kelto_Physics_EnvironmentCache& xCache) : m_xCache(xCache) {}

    void Update(const Kelto_Bounding_Box& xBox, float fMargin, u16 uFlagsToIgnore, u32 uOptions) override;
    const void* GetFirst() const override { return m_xCache.GetFirst(); }
    const void* GetNextFace(const void* pEntry) const override
    {
        return static_cast<const Kelto_Physics_EnvironmentCache_Face*>(pEntry)->m_pxNext;
    }
    u32 GetFaceID(const void* pEntry) const override
    {
        return static_cast<const Kelto_Physics_EnvironmentCache_Face*>(pEntry)->m_uFaceID;
    }
    void GetFaceVertices(u32 uFaceID, Kelto_AVector3* axCorners) const override;
    u16 GetFaceFlags(u32 uFaceID) const override;
    const void* GetFirstEdge() const override { return m_xCache.GetFirstEdge(); }
    const void* GetNextEdge(const void* pEntry) const override
    {
        return static_cast<const Kelto_Physics_EnvironmentCache_Edge*>(pEntry)->m_pxNext;
    }
    void GetEdge(const void* pEntry, Kelto_AVector3& xA, Kelto_AVector3& xB) const override;
    const void* GetFirstVertex() const override { return m_xCache.GetFirstCorner(); }
    const void* GetNextVertex(const void* pEntry) const override
    {
        return static_cast<const Kelto_Physics_EnvironmentCache_Corner*>(pEntry)->m_pxNext;
    }
    Kelto_AVector3 GetVertex(const void* pEntry) const override;

private:
    Kelto_Physics_EnvironmentCache& m_xCache;
};

#endif
