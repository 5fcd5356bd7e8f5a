#ifndef KELTO_ATTRACTOR_SYSTEM_H
#define KELTO_ATTRACTOR_SYSTEM_H

// Every attractor of the current level: the compiled ones (index = leaf of the level's box
// tree), the relative ones, the level's shared link table and an index by ID. The level
// loader fills it; clients apply the flag and link messages; game code queries it along a
// segment or within a box. Queries keep their state in statics: never nest them.

#include "kelto/independent/attractors/kelto_attractor_compiled.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/maths/kelto_lbaabb_tree.h"

class Kelto_Matrix_3x3;
class Kelto_Message;

class Kelto_Attractor_System
{
public:
    // Called for each attractor a query finds; the answer is not used.
    typedef bool (*QueryCallback)(void* pUserValue, Kelto_Attractor_Compiled* pxAttractor);
    static const u32 INDEX_LOG2_BINS = 5;

    static void Create();
    static void Destroy();
    static void Reset();
    static Kelto_Attractor_System* GetInstance();
    // Without the report GetInstance makes when there is none.
    static bool IsCreated() { return s_pxInstance != nullptr; }

    void Clear();

    s32 GetNumCompiledAttractors() const { return m_iNumCompiledAttractors; }
    Kelto_Attractor_Compiled* GetCompiledAttractor(s32 iIndex) { return &m_pxCompiledAttractors[iIndex]; }
    s32 GetNumRelativeAttractors() const { return m_iNumRelativeAttractors; }
    Kelto_Attractor_Relative* GetRelativeAttractor(s32 iIndex) { return &m_pxRelativeAttractors[iIndex]; }
    Kelto_Attractor* FindAttractor(u32 uID) const { return m_xIndex.FindEntity(uID, false); }

    void QueryRay(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection, f32 fNear, f32 fFar,
                  QueryCallback pfnCallback, void* pUserValue, bool bIncludeDisabled);
    // The direction is the matrix's third column.
    void QueryRay(const Kelto_Vector_3& xOrigin, const Kelto_Matrix_3x3& xOrientation, f32 fNear, f32 fFar,
                  QueryCallback pfnCallback, void* pUserValue, bool bIncludeDisabled);
    void QueryBox(const Kelto_Bounding_Box& xBox, QueryCallback pfnCallback, void* pUserValue);

    // Applies the flag and link messages (on client machines).
    static void HandleMessage(Kelto_Message* pxMessage);

    // Filling by the level loader. Each Allocate refuses (false) while attractors of that
    // kind exist; the system owns what it is given.
    bool AllocateCompiledAttractors(s32 iCount);
    bool AllocateRelativeAttractors(s32 iCount);
    void SetLinkTable(u32 uNumLinks, u32* puLinks);
    u32 GetNumLinks() const { return m_uNumLinks; }
    const u32* GetLinkTable() const { return m_puLinks; }
    // False (reported by the index) when the ID is taken; the attractor stays findable by index.
    bool AddToIndex(Kelto_Attractor* pxAttractor);
    Kelto_LBAABB_RunTimeTree& GetTree() { return m_xTree; }
    // For level writers and tools: builds the tree over the compiled attractors and reorders
    // them so that attractor i is leaf i, then indexes every attractor again.
    void BuildTree();

private:
    Kelto_Attractor_System();
    ~Kelto_Attractor_System();

    static bool RayLeaf(u32 uLeaf);
    static bool BoxLeaf(u32 uLeaf);
    void RebuildIndex();

    QueryCallback m_pfnQueryCallback;
    void* m_pQueryUserValue;
    s32 m_iNumCompiledAttractors;
    Kelto_Attractor_Compiled* m_pxCompiledAttractors;
    s32 m_iNumRelativeAttractors;
    Kelto_Attractor_Relative* m_pxRelativeAttractors;
    Kelto_LBAABB_RunTimeTree m_xTree;
    Kelto_HashedList<Kelto_Attractor> m_xIndex;
    u32 m_uNumLinks;
    u32* m_puLinks;
    bool m_bIncludeDisabled;

    static Kelto_Attractor_System* s_pxInstance;
    static Kelto_Attractor_System* s_pxHandlerForCallback;
    static Kelto_Vector_3 s_xRayStart;
    static Kelto_Vector_3 s_xRayDirection;
    static f32 s_fRayLength;
};

#endif
