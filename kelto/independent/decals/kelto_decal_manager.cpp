/*
 * Flattens decal sets and material data into two tables that are addressed by number, and packs
 * decal requests into bit streams. Material data and sets are swapped in first; BuildTables then
 * derives the tables from them and writes each set's first template and material slot back into
 * the set. Entry 0 of both tables is a default that stands in for invalid numbers, so real entries
 * start at 1. IDs are searched for in the source data, while template and material numbers index
 * the built tables directly.
 */
#include "kelto/independent/decals/kelto_decal_manager.h"

#include <cmath>
#include <cstring>

#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/decals/kelto_decal_system.h"
#include "kelto/independent/specialfx/kelto_compressedfloat.h"
#include "kelto/pc/core/kelto_platformmaths.h"

std::vector<Kelto_Decal_Material_Data> Kelto_Decal_Manager::s_axMaterialData;
std::vector<Kelto_Decal_Set> Kelto_Decal_Manager::s_axSets;
std::vector<Kelto_Decal_Material> Kelto_Decal_Manager::s_axMaterials;
std::vector<Kelto_Decal_Template> Kelto_Decal_Manager::s_axTemplates;

namespace
{
const float ROTATION_RANGE = 6.2831855f;
// Not 2π: the set's random rotations are drawn from this range.
const float RANDOM_ROTATION_RANGE = 6.284f;
// Replaces fade times of zero or less when the material table is built.
const float MINIMUM_FADE_TIME = 0.001f;
// The reports name the counts' type as the tools that write the data do.
typedef u32 uint32;

class DecalChunkTarget : public Kelto_Chunk_DecalTarget
{
public:
    DecalChunkTarget() { Install(this); }
    void SetMaterialDefs(std::vector<Kelto_DecalMaterialDef>& raxDefs) override { Kelto_Decal_Manager::SetMaterialData(raxDefs); }
    void SetSets(std::vector<Kelto_DecalSetDef>& raxSets) override { Kelto_Decal_Manager::SetSets(raxSets); }
    void Rebuild(bool bReset) override { Kelto_Decal_Manager::BuildTables(bReset); }
};
// Its constructor installs it during static initialisation. It is defined after the manager's
// vectors, so they are constructed before it and destroyed after it.
DecalChunkTarget g_xChunkTarget;

// Writes a flag bit for scale and another for rotation, each followed by a compressed value only
// when it differs from the default. A scale within about one percent of 1, such as 1.005, costs a
// single bit and reads back as exactly 1.
void PackScaleAndRotation(Kelto_BitPacker& rxPacker, float fScale, float fRotation)
{
    if (fScale >= 0.99f && fScale <= 1.01f)
        rxPacker.PackBool(false);
    else
    {
        rxPacker.PackBool(true);
        Kelto_CompressedFloat xScale(0.0f, 10.0f, 8);
        xScale.Compress(fScale);
        xScale.Pack(rxPacker);
    }
    // fmod keeps the sign of its input, so -1 stays -1 here and becomes about 5.283 once the range
    // is added.
    float r = std::fmod(fRotation, ROTATION_RANGE);
    if (r < 0.0f)
        r += ROTATION_RANGE;
    // Adding the range to a tiny negative angle can round to the range itself; this brings it back
    // to 0, which packs as one bit.
    if (r >= ROTATION_RANGE)
        r -= ROTATION_RANGE;
    if (r != 0.0f)
    {
        rxPacker.PackBool(true);
        Kelto_CompressedFloat xRotation(0.0f, ROTATION_RANGE, 8);
        xRotation.Compress(r);
        xRotation.Pack(rxPacker);
    }
    else
        rxPacker.PackBool(false);
}

// Must read the same flags, ranges and order that PackScaleAndRotation writes, or everything after
// it in the stream is misread.
void UnpackScaleAndRotation(Kelto_BitUnpacker& rxUnpacker, float& rfScale, float& rfRotation)
{
    rfScale = 1.0f;
    if (rxUnpacker.UnpackBool())
    {
        Kelto_CompressedFloat xScale(0.0f, 10.0f, 8);
        xScale.Unpack(rxUnpacker);
        rfScale = xScale.Decompress();
    }
    rfRotation = 0.0f;
    if (rxUnpacker.UnpackBool())
    {
        Kelto_CompressedFloat xRotation(0.0f, ROTATION_RANGE, 8);
        xRotation.Unpack(rxUnpacker);
        rfRotation = xRotation.Decompress();
    }
}
} // namespace

// An index outside the set asks for a random decal, and an empty set yields the default template
// 0. With first template 5 and 3 decals, index 2 gives 7, while -1 or 3 gives 5 plus a random
// draw. The result is meaningful only after BuildTables has set m_iFirstTemplate.
s32 Kelto_Decal_Set::GetTemplateIndex(s32 iRequestedIndex) const
{
    const s32 iCount = GetNumDecals();
    if (iCount <= 0)
        return 0;
    if (iRequestedIndex >= 0 && iRequestedIndex < iCount)
        return m_iFirstTemplate + iRequestedIndex;
    return m_iFirstTemplate + Kelto_Random::GetIntInRange(0, iCount - 1);
}

float Kelto_Decal_Set::ChooseRotation(float fRotation) const
{
    if (!m_bRandomRotation)
        return fRotation;
    const float f = Kelto_Random::GetFloatInRange(0.0f, RANDOM_ROTATION_RANGE);
    // The generator's largest draw can round up to the range's end.
    return f < RANDOM_ROTATION_RANGE ? f : std::nextafter(RANDOM_ROTATION_RANGE, 0.0f);
}

Kelto_Decal_Info::Kelto_Decal_Info(u32 uSetID, u32 uIndex, float fScale, float fRotation, u32 uSurfaceObject)
    : m_fScale(fScale), m_fRotation(fRotation), m_uSurfaceObject(uSurfaceObject), m_uID(uSetID), m_uIndex(uIndex)
{
    // A random rotation is drawn once, at construction, so Pack sends the angle already chosen. An
    // unknown set keeps the caller's rotation.
    if (const Kelto_Decal_Set* pxSet = Kelto_Decal_Manager::FindSet(uSetID))
        m_fRotation = pxSet->ChooseRotation(fRotation);
}

// Here m_uID holds a template number instead of a set ID, which is the form that PackTemplate
// sends without an index.
Kelto_Decal_Info::Kelto_Decal_Info(u32 uTemplateID, float fScale, float fRotation, u32 uSurfaceObject)
    : m_fScale(fScale), m_fRotation(fRotation), m_uSurfaceObject(uSurfaceObject), m_uID(uTemplateID)
{
}

void Kelto_Decal_Info::Pack(Kelto_BitPacker& rxPacker) const
{
    rxPacker.Pack(m_uID, 32);
    // Indices 0 to 127 survive the trip; larger ones lose their upper bits, so 0xFFFFFFFF arrives
    // as 127. The surface object is not sent, and Unpack leaves the receiver's value as it was.
    rxPacker.Pack(m_uIndex & 0x7Fu, 7);
    PackScaleAndRotation(rxPacker, m_fScale, m_fRotation);
}

void Kelto_Decal_Info::Unpack(Kelto_BitUnpacker& rxUnpacker)
{
    m_uID = rxUnpacker.Unpack(32);
    m_uIndex = rxUnpacker.Unpack(7);
    UnpackScaleAndRotation(rxUnpacker, m_fScale, m_fRotation);
}

void Kelto_Decal_Info::PackTemplate(Kelto_BitPacker& rxPacker) const
{
    rxPacker.Pack(m_uID, 32);
    PackScaleAndRotation(rxPacker, m_fScale, m_fRotation);
}

void Kelto_Decal_Info::UnpackTemplate(Kelto_BitUnpacker& rxUnpacker)
{
    m_uID = rxUnpacker.Unpack(32);
    UnpackScaleAndRotation(rxUnpacker, m_fScale, m_fRotation);
}

void Kelto_Decal_Manager::Initialise() {}

void Kelto_Decal_Manager::Reset() {}

void Kelto_Decal_Manager::Shutdown()
{
    // Swapping with an empty temporary releases the memory, which clear() need not do. From here
    // until the next BuildTables, GetTemplate and GetMaterial return null.
    std::vector<Kelto_Decal_Material>().swap(s_axMaterials);
    std::vector<Kelto_Decal_Template>().swap(s_axTemplates);
    std::vector<Kelto_Decal_Material_Data>().swap(s_axMaterialData);
    std::vector<Kelto_Decal_Set>().swap(s_axSets);
}

void Kelto_Decal_Manager::SetMaterialData(std::vector<Kelto_Decal_Material_Data>& raxData)
{
    // Takes over the caller's vector without copying and leaves it empty. The material table keeps
    // its old contents until BuildTables runs.
    s_axMaterialData.swap(raxData);
    raxData.clear();
}

void Kelto_Decal_Manager::SetSets(std::vector<Kelto_Decal_Set>& raxSets)
{
    s_axSets.swap(raxSets);
    raxSets.clear();
}

// Rebuilds both tables from the current source data. Pointers obtained earlier from GetTemplate or
// GetMaterial must not be used afterwards, since the vectors are refilled and may be reallocated.
void Kelto_Decal_Manager::BuildTables(bool bReset)
{
    s_axMaterials.assign(s_axMaterialData.size() + 1, Kelto_Decal_Material{});
    s_axMaterials[0].m_iMaxDecals = 1;
    s_axMaterials[0].m_fFadeInTime = MINIMUM_FADE_TIME;
    s_axMaterials[0].m_fFadeOutTime = MINIMUM_FADE_TIME;
    for (size_t i = 0; i < s_axMaterialData.size(); ++i)
    {
        const Kelto_Decal_Material_Data& rxData = s_axMaterialData[i];
        Kelto_Decal_Material& rxMaterial = s_axMaterials[i + 1];
        rxMaterial.m_fLifeTime = rxData.m_bTimed ? rxData.m_fLifeTime : -1.0f;
        rxMaterial.m_fFadeInTime = rxData.m_fFadeInTime <= 0.0f ? MINIMUM_FADE_TIME : rxData.m_fFadeInTime;
        rxMaterial.m_fFadeOutTime = rxData.m_fFadeOutTime <= 0.0f ? MINIMUM_FADE_TIME : rxData.m_fFadeOutTime;
        rxMaterial.m_iMaxDecals = rxData.m_iMaxDecals;
        std::memcpy(rxMaterial.m_afRendererValues, rxData.m_afRendererValues, sizeof(rxMaterial.m_afRendererValues));
        rxMaterial.m_uTextureHash = rxData.m_uTextureHash;
    }

    size_t uTotal = 0;
    for (const Kelto_Decal_Set& rxSet : s_axSets)
        uTotal += rxSet.m_axDecals.size();
    s_axTemplates.assign(uTotal + 1, Kelto_Decal_Template{});
    s_axTemplates[0].m_iMaterialSlot = -1;
    s_axTemplates[0].m_uFlags = Kelto_Decal_Template::FLAG_STATIC_IRRADIANCE;
    s32 c = 0;
    for (Kelto_Decal_Set& rxSet : s_axSets)
    {
        // Sets with 2 and 3 decals start at templates 1 and 3, in a table of 6 entries counting
        // the default.
        rxSet.m_iFirstTemplate = c + 1;
        const s32 iMaterialIndex = GetMaterialDataIndex(rxSet.m_uMaterialID);
        // An unknown material ID gives index -1 and so lands on the default material in slot 0.
        rxSet.m_iMaterialSlot = iMaterialIndex + 1;
        const bool bRestrict = iMaterialIndex >= 0 && s_axMaterialData[(size_t)iMaterialIndex].m_bRestrictToHitObject;
        for (const Kelto_Decal_Entry& rxDecal : rxSet.m_axDecals)
        {
            Kelto_Decal_Template& t = s_axTemplates[(size_t)(c + 1)];
            t.m_fXHalfExtent = rxDecal.m_fXHalfSize;
            t.m_fYHalfExtent = rxDecal.m_fYHalfSize;
            // The depth is the mean of the two half sizes: 2 and 4 give 3.
            t.m_fDepthHalfExtent = (rxDecal.m_fXHalfSize + rxDecal.m_fYHalfSize) * 0.5f;
            t.m_fUStart = rxDecal.m_fU;
            t.m_fUSize = rxDecal.m_fWidth;
            // A flip starts at the opposite edge and walks back with a negative size. With U 0.25
            // and width 0.5, the start is 0.75 and the size -0.5, which covers the same texels
            // mirrored.
            if (rxDecal.m_iFlags & Kelto_Decal_Entry::FLIP_U)
            {
                t.m_fUStart = rxDecal.m_fU + rxDecal.m_fWidth;
                t.m_fUSize = -rxDecal.m_fWidth;
            }
            // Unflipped, the decal's v = 0 is the rectangle's bottom edge.
            t.m_fVStart = rxDecal.m_fV + rxDecal.m_fHeight;
            t.m_fVSize = -rxDecal.m_fHeight;
            // The flipped case runs from the top edge downwards, so its size is positive.
            if (rxDecal.m_iFlags & Kelto_Decal_Entry::FLIP_V)
            {
                t.m_fVStart = rxDecal.m_fV;
                t.m_fVSize = rxDecal.m_fHeight;
            }
            t.m_iMaterialSlot = rxSet.m_iMaterialSlot;
            t.m_uFlags = Kelto_Decal_Template::FLAG_STATIC_IRRADIANCE | (bRestrict ? (u32)Kelto_Decal_Template::FLAG_HIT_OBJECT_ONLY : 0u);
            ++c;
        }
    }
    if (bReset)
        Kelto_Decal_System::Reset();
}

void Kelto_Decal_Manager::RefreshTextureHashes()
{
    // The second bound matters when new material data has been set but the table has not been
    // rebuilt, as the table may then be shorter than the data.
    for (size_t i = 0; i < s_axMaterialData.size() && i + 1 < s_axMaterials.size(); ++i)
        s_axMaterials[i + 1].m_uTextureHash = s_axMaterialData[i].m_uTextureHash;
}

const Kelto_Decal_Template* Kelto_Decal_Manager::GetTemplate(u32 uDecalTemplateID)
{
    const s32 s_iNumDecalTemplates = GetNumTemplates();
    // The fallback to template 0 does not depend on the assertion, so a bad number still yields a
    // usable entry once the tables are built.
    if (!(uDecalTemplateID < (uint32)s_iNumDecalTemplates))
    {
        KELTO_ASSERT(uDecalTemplateID < (uint32)s_iNumDecalTemplates, "Invalid decal ID");
        uDecalTemplateID = 0;
    }
    return s_axTemplates.empty() ? nullptr : &s_axTemplates[uDecalTemplateID];
}

const Kelto_Decal_Material* Kelto_Decal_Manager::GetMaterial(u32 uDecalMaterialID)
{
    const s32 s_iNumDecalMaterials = GetNumMaterials();
    if (!(uDecalMaterialID < (uint32)s_iNumDecalMaterials))
    {
        KELTO_ASSERT(uDecalMaterialID < (uint32)s_iNumDecalMaterials, "Invalid decal material ID");
        uDecalMaterialID = 0;
    }
    return s_axMaterials.empty() ? nullptr : &s_axMaterials[uDecalMaterialID];
}

const Kelto_Decal_Set* Kelto_Decal_Manager::FindSet(u32 uSetID)
{
    const s32 i = GetSetIndex(uSetID);
    // Points into the set vector, so it is valid only until SetSets or Shutdown.
    return i < 0 ? nullptr : &s_axSets[(size_t)i];
}

s32 Kelto_Decal_Manager::GetSetIndex(u32 uSetID)
{
    // A linear search in which the first match wins if an ID occurs twice.
    for (size_t i = 0; i < s_axSets.size(); ++i)
        if (s_axSets[i].m_uSetID == uSetID)
            return (s32)i;
    return -1;
}

const Kelto_Decal_Material_Data* Kelto_Decal_Manager::FindMaterialData(u32 uMaterialID)
{
    const s32 i = GetMaterialDataIndex(uMaterialID);
    return i < 0 ? nullptr : &s_axMaterialData[(size_t)i];
}

s32 Kelto_Decal_Manager::GetMaterialDataIndex(u32 uMaterialID)
{
    for (size_t i = 0; i < s_axMaterialData.size(); ++i)
        if (s_axMaterialData[i].m_uMaterialID == uMaterialID)
            return (s32)i;
    return -1;
}

s32 Kelto_Decal_Manager::GetRandomTemplateOfSet(u32 uSetID)
{
    const Kelto_Decal_Set* pxSet = FindSet(uSetID);
    // The index -1 is out of range on purpose, which makes GetTemplateIndex draw at random. A
    // result of 0 means that the set is unknown or empty.
    return pxSet ? pxSet->GetTemplateIndex(-1) : 0;
}
