#ifndef KELTO_CHUNK_DECALS_H
#define KELTO_CHUNK_DECALS_H

// "DCAL" (read from the file handle, a plain 16-byte header; no version check, versions
// from 5 on read the version-5 layout): the level's decal material definitions and decal
// sets, each set a list of rectangles of a decal texture. The decal manager is reached
// through Kelto_Chunk_DecalTarget; while none is installed the definitions are read, checked
// and dropped. A chunk replaces every definition loaded before.

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_string.h"

// A decal material as the level data gives it (the manager's runtime material is built from it).
struct Kelto_Decal_Material_Data
{
    Kelto_String m_xName;
    u32 m_uMaterialID = 0;
    u32 m_uTextureHash = 0;
    s32 m_iMaxDecals = 64;
    // Decals of this material are projected only onto the object that was hit.
    bool m_bRestrictToHitObject = false;
    bool m_bTimed = true;
    float m_fFadeInTime = 0.2f;
    float m_fFadeOutTime = 5.0f;
    float m_fLifeTime = 30.0f;
    bool m_abRendererFlags[3] = {true, true, true};
    float m_afRendererValues[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
typedef Kelto_Decal_Material_Data Kelto_DecalMaterialDef;

// One decal of a set: a rectangle of the material's texture atlas and the decal's size.
struct Kelto_Decal_Entry
{
    u32 m_uUnused = 0;
    float m_fU = 0.0f;
    float m_fV = 0.0f;
    float m_fWidth = 1.0f;
    float m_fHeight = 1.0f;
    float m_fXHalfSize = 0.25f;
    float m_fYHalfSize = 0.25f;
    // FLIP_U and FLIP_V.
    s32 m_iFlags = 0;

    enum
    {
        FLIP_U = 0x1,
        FLIP_V = 0x2,
    };
};
typedef Kelto_Decal_Entry Kelto_DecalRect;

struct Kelto_Decal_Set
{
    Kelto_String m_xName;
    u32 m_uSetID = 0;
    // The material ID of the set's material data.
    u32 m_uMaterialID = 0;
    bool m_bRandomRotation = true;
    // Empty for a set of no decals.
    std::vector<Kelto_Decal_Entry> m_axDecals;
    // Filled by the decal manager when it builds its tables.
    s32 m_iFirstTemplate = 0;
    s32 m_iMaterialSlot = 0;

    s32 GetNumDecals() const { return (s32)m_axDecals.size(); }
    // A requested index outside the set picks one of its decals at random; an empty set gives
    // template 0, which places nothing.
    s32 GetTemplateIndex(s32 iRequestedIndex) const;
    // With random rotation a random angle in [0, 6.284), else the given one.
    float ChooseRotation(float fRotation) const;
};
typedef Kelto_Decal_Set Kelto_DecalSetDef;

// What the reader needs of the decal manager (Kelto_Decal_Manager).
class Kelto_Chunk_DecalTarget
{
public:
    virtual ~Kelto_Chunk_DecalTarget() {}
    // Each takes the new definitions in place of the ones it held.
    virtual void SetMaterialDefs(std::vector<Kelto_DecalMaterialDef>& raxDefs) = 0;
    virtual void SetSets(std::vector<Kelto_DecalSetDef>& raxSets) = 0;
    // Kelto_Decal_Manager::BuildTables: the runtime decal-material and decal-template tables.
    virtual void Rebuild(bool bReset) = 0;

    // Null for none; the caller keeps ownership.
    static void Install(Kelto_Chunk_DecalTarget* pxTarget);
    static Kelto_Chunk_DecalTarget* GetInstance();
};

struct Kelto_Chunk_Decals
{
    Kelto_Chunk_Header m_xHeader;

    // The bytes a material definition takes at least in a chunk of this version (its
    // strings empty).
    static u32 GetMinimumMaterialBytes(s32 iVersion);
    // True in every case.
    bool Process(s32 iFileHandle) const;
};
static_assert(sizeof(Kelto_Chunk_Decals) == 16, "the decal header record is the plain 16-byte header");

#endif
