#ifndef KELTO_CHUNK_DECALS_H
#define KELTO_CHUNK_DECALS_H

// "DCAL" (read from the file handle, a plain 16-byte header; no version check, versions
// from 5 on read the version-5 layout): the level's decal material definitions and decal
// sets, each set a list of rectangles of a decal texture. The decal manager is reached
// through Kelto_Chunk_DecalTarget; until it is installed the definitions are read, checked
// and dropped. A chunk replaces every definition loaded before.

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_string.h"

struct Kelto_DecalMaterialDef
{
    Kelto_String m_xName;
    u32 m_uKey = 0;
    u32 m_uValue1 = 0;
    s32 m_iValue2 = 64;
    bool m_bFlag1 = false;
    bool m_bFlag2 = true;
    float m_fValue3 = 0.2f;
    float m_fValue4 = 5.0f;
    float m_fValue5 = 30.0f;
    bool m_abFlags3To5[3] = {true, true, true};
    float m_afValues6To9[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

struct Kelto_DecalRect
{
    // In the decal texture.
    float m_fU = 0.0f;
    float m_fV = 0.0f;
    float m_fWidth = 1.0f;
    float m_fHeight = 1.0f;
    float m_fSize1 = 0.25f;
    float m_fSize2 = 0.25f;
    // Bits 0 and 1 are read when the rectangle's decal template is built.
    s32 m_iFlags = 0;
};

struct Kelto_DecalSetDef
{
    Kelto_String m_xName;
    u32 m_uKey = 0;
    // The key of the material definition the set uses.
    u32 m_uMaterialKey = 0;
    bool m_bFlag = true;
    // Empty for a set of no rectangles.
    std::vector<Kelto_DecalRect> m_axRects;
    // Filled by the decal manager when it rebuilds its tables.
    s32 m_iFirstTemplate = 0;
    s32 m_iMaterialIndex = 0;
};

// What the reader needs of the decal manager (Kelto_Decal_Manager).
class Kelto_Chunk_DecalTarget
{
public:
    virtual ~Kelto_Chunk_DecalTarget() {}
    // Each takes the new definitions in place of the ones it held.
    virtual void SetMaterialDefs(std::vector<Kelto_DecalMaterialDef>& raxDefs) = 0;
    virtual void SetSets(std::vector<Kelto_DecalSetDef>& raxSets) = 0;
    // Kelto_Decal_Manager::Rebuild: the runtime decal-material and decal-template tables.
    virtual void Rebuild(bool bRefresh) = 0;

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
