#ifndef KELTO_DECAL_MANAGER_H
#define KELTO_DECAL_MANAGER_H

// The level's decal materials and sets, as loaded from its "DCAL" chunk, turned into two flat
// runtime tables: materials by slot and templates (one per decal of every set) by ID. Slot 0
// of each table is a default entry that places nothing.

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_decals.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_BitPacker;
class Kelto_BitUnpacker;

struct Kelto_Decal_Material
{
    u32 m_uTextureHash;
    s32 m_iMaxDecals;
    float m_fFadeInTime;
    float m_fFadeOutTime;
    // -1 for a material whose decals stay until their room is needed.
    float m_fLifeTime;
    float m_afRendererValues[4];
};

struct Kelto_Decal_Template
{
    enum
    {
        FLAG_STATIC_IRRADIANCE = 0x04,
        FLAG_HIT_OBJECT_ONLY = 0x10,
    };

    // The atlas rectangle's starting corner and its signed size.
    float m_fUStart;
    float m_fVStart;
    float m_fUSize;
    float m_fVSize;
    float m_fYHalfExtent;
    float m_fXHalfExtent;
    float m_fDepthHalfExtent;
    // 0 for none (nothing is placed), -1 in the default slot.
    s32 m_iMaterialSlot;
    u32 m_uFlags;
};

// What a caller asks for: a decal of a set (by set ID and index) or a template by ID, its
// scale, its rotation about the surface normal and the surface object it may be restricted to.
struct Kelto_Decal_Info
{
    Kelto_Decal_Info() = default;
    // The rotation is the set's choice when a set has that ID.
    Kelto_Decal_Info(u32 uSetID, u32 uIndex, float fScale, float fRotation, u32 uSurfaceObject);
    Kelto_Decal_Info(u32 uTemplateID, float fScale, float fRotation, u32 uSurfaceObject);

    // The set form: set ID (32 bits), index (7 bits), scale, rotation.
    void Pack(Kelto_BitPacker& rxPacker) const;
    void Unpack(Kelto_BitUnpacker& rxUnpacker);
    // The template form: template ID (32 bits), scale, rotation.
    void PackTemplate(Kelto_BitPacker& rxPacker) const;
    void UnpackTemplate(Kelto_BitUnpacker& rxUnpacker);

    float m_fScale = 1.0f;
    float m_fRotation = 0.0f;
    u32 m_uSurfaceObject = 0;
    u32 m_uID = 0;
    u32 m_uIndex = 0;
};
typedef Kelto_Decal_Info Kelto_DecalParameters;
typedef Kelto_Decal_Info Kelto_DecalInfo;

class Kelto_Decal_Manager
{
public:
    static void Initialise();
    static void Reset();
    // Frees the tables and the loaded records.
    static void Shutdown();

    // With bReset the decal system is reset too (its decals name the old tables).
    static void BuildTables(bool bReset);
    static void RefreshTextureHashes();

    // Slot 0 (null before any chunk) for an ID out of range, with a report.
    static const Kelto_Decal_Template* GetTemplate(u32 uDecalTemplateID);
    static const Kelto_Decal_Material* GetMaterial(u32 uDecalMaterialID);

    static const Kelto_Decal_Set* FindSet(u32 uSetID);
    static s32 GetSetIndex(u32 uSetID);
    static const Kelto_Decal_Material_Data* FindMaterialData(u32 uMaterialID);
    static s32 GetMaterialDataIndex(u32 uMaterialID);
    // 0 when no set has the ID.
    static s32 GetRandomTemplateOfSet(u32 uSetID);

    static s32 GetNumMaterials() { return (s32)s_axMaterials.size(); }
    static s32 GetNumTemplates() { return (s32)s_axTemplates.size(); }
    static const std::vector<Kelto_Decal_Material_Data>& GetMaterialData() { return s_axMaterialData; }
    static const std::vector<Kelto_Decal_Set>& GetSets() { return s_axSets; }

    // The chunk reader's way in: the loaded records are taken in place of the old ones.
    static void SetMaterialData(std::vector<Kelto_Decal_Material_Data>& raxData);
    static void SetSets(std::vector<Kelto_Decal_Set>& raxSets);

private:
    static std::vector<Kelto_Decal_Material_Data> s_axMaterialData;
    static std::vector<Kelto_Decal_Set> s_axSets;
    static std::vector<Kelto_Decal_Material> s_axMaterials;
    static std::vector<Kelto_Decal_Template> s_axTemplates;
};

#endif
