#ifndef KELTO_ATTRACTOR_COMPILED_H
#define KELTO_ATTRACTOR_COMPILED_H

// Attractors: capsules placed in a level (an axis between two nodes and a radius) with an
// ID, a flags word whose bit 0 enables them, and a list of link values. Compiled
// attractors are fixed in the level; relative ones keep their nodes in the frame of a
// parent entity and follow it, refreshed at most once a frame.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Matrix_3x3;

class Kelto_Attractor
{
public:
    Kelto_Attractor() = default;
    virtual ~Kelto_Attractor();
    Kelto_Attractor(const Kelto_Attractor&) = delete;
    Kelto_Attractor& operator=(const Kelto_Attractor&) = delete;

    f32 GetRadius() const { return m_fRadius; }
    u32 GetID() const { return m_uID; }
    u32 GetFlags() const { return m_uFlags; }
    void SetFlags(u32 uFlags) { m_uFlags = uFlags; }
    bool IsEnabled() const { return (m_uFlags & FLAG_ENABLED) != 0; }
    u32 GetDataWord() const { return m_uDataWord; }
    u32 GetNumLinks() const { return m_uNumLinks; }
    const u32* GetLinks() const { return m_puLinks; }

    // Points the attractor at links it does not own (the level's link table); the previous
    // pointer is overwritten, not freed.
    void SetLinks(u32 uNumLinks, const u32* puLinks);
    // Hands the attractor an array of its own (null for none), freeing the one it owned
    // before; links into the level's table are never freed here.
    void SetOwnLinks(u32 uNumLinks, u32* puLinks);
    bool OwnsLinks() const { return m_bOwnsLinks; }

    // Level loading fills these.
    void SetRadius(f32 fRadius) { m_fRadius = fRadius; }
    void SetID(u32 uID) { m_uID = uID; }
    void SetDataWord(u32 uDataWord) { m_uDataWord = uDataWord; }

    // For the ID index, which is keyed like the entity lists.
    u32 GetGuid() const { return m_uID; }
    bool IsMarkedForDestruction() const { return false; }

    static const u32 FLAG_ENABLED = 1;

protected:
    // Takes over another attractor's fields, links included; the other keeps no links.
    void TakeOver(Kelto_Attractor& rxOther);

private:
    void FreeOwnLinks();

    f32 m_fRadius = 1.0f;
    u32 m_uDataWord = 0;
    u32 m_uID = 0;
    u32 m_uFlags = 1;
    u32 m_uNumLinks = 0;
    const u32* m_puLinks = nullptr;
    bool m_bOwnsLinks = false;
};

class Kelto_Attractor_Compiled : public Kelto_Attractor
{
public:
    Kelto_Attractor_Compiled();
    ~Kelto_Attractor_Compiled() override;

    virtual void GetDirection(Kelto_Vector_3& rxDirection);

    const Kelto_Vector_3& GetNode(s32 iIndex) const;
    void SetNode(s32 iIndex, const Kelto_Vector_3& xNode);
    void SetDirection(const Kelto_Vector_3& xDirection) { m_xDirection = xDirection; }

    f32 GetAxisLength() const;
    void GetAxisDirection(Kelto_Vector_3& rxDirection) const;
    bool IsPointWithin(const Kelto_Vector_3& xPoint, f32 fMargin, f32 fRadiusOverride) const;
    void GetClosestPoint(const Kelto_Vector_3& xPoint, f32 fMargin, f32* pfParameter, Kelto_Vector_3* pxClosest,
                         f32* pfDistance, Kelto_Vector_3* pxOffset, bool bClamp) const;
    // The segment from xStart along the unit direction over fLength.
    bool IntersectsRay(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, f32 fLength) const;
    bool IntersectsBox(const Kelto_Bounding_Box& xBox) const;
    // The box around both nodes grown by the radius.
    Kelto_Bounding_Box GetBounds() const;

    // Moves another compiled attractor into this one (used when reordering by tree leaf).
    void TakeOverCompiled(Kelto_Attractor_Compiled& rxOther);

protected:
    // The unit axis and its length; a degenerate axis is reported and returned as it is.
    f32 GetAxis(Kelto_Vector_3& rxAxis) const;
    bool PassesBodyTest(const Kelto_Vector_3& xPoint, const Kelto_Vector_3& xAxis, f32 fRadiusSquared) const;

    Kelto_Vector_3 m_axNodes[2];
    Kelto_Vector_3 m_xDirection;
};

class Kelto_Attractor_Relative : public Kelto_Attractor_Compiled
{
public:
    // Finds a parent's world position and orientation; false when it is not there.
    typedef bool (*ParentLookup)(u32 uParentGuid, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation);

    Kelto_Attractor_Relative();
    ~Kelto_Attractor_Relative() override;

    void GetDirection(Kelto_Vector_3& rxDirection) override;
    // Recomputes the world nodes from the parent once a frame; answers whether it was found.
    bool Refresh();

    u32 GetParentGuid() const { return m_uParentGuid; }
    void SetParentGuid(u32 uGuid) { m_uParentGuid = uGuid; }
    const Kelto_Vector_3& GetLocalNode(s32 iIndex) const { return m_axLocalNodes[iIndex & 1]; }
    void SetLocalNode(s32 iIndex, const Kelto_Vector_3& xNode) { m_axLocalNodes[iIndex & 1] = xNode; }
    bool IsValid() const { return m_bValid; }

    // The lookup among the physical objects of this machine by default; tests install a double.
    static void SetParentLookup(ParentLookup pfnLookup);
    static bool FindParent(u32 uParentGuid, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation);

private:
    u32 m_uParentGuid;
    Kelto_Vector_3 m_axLocalNodes[2];
    u32 m_uRefreshedFrame;
    bool m_bValid;
};

#endif
