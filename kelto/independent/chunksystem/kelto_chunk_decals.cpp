/*
 * Reads a "DCAL" chunk into a list of decal materials and a list of decal sets, then hands both to
 * the installed target. Process limits the version and lets ReadDefinitions fill local lists,
 * which come back either complete or both empty. Every count is tested against the bytes left
 * before a list is sized by it. The target pointer is the one piece of shared state, and it has to
 * be set through Install before the chunk is processed for the definitions to be kept.
 */
#include "kelto/independent/chunksystem/kelto_chunk_decals.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_body_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// Null until Install is called. Nothing here deletes the target, so its lifetime is the
// installer's concern.
Kelto_Chunk_DecalTarget* s_pxDecalTarget = nullptr;

bool ReadDecalsChunk(u32* puHeader, s32 iFileHandle)
{
    Kelto_Chunk_Decals xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord.Process(iFileHandle);
}
const Kelto_Chunk_ReaderRegistrar g_xDecals(KELTO_CHUNK_ID('D', 'C', 'A', 'L'), &ReadDecalsChunk);

// A set takes at least its name, two keys, its flag and its rectangle count.
const u32 SET_MINIMUM_BYTES = 4 + 4 + 4 + 1 + 4;
// Four floats, the flags and two floats.
const u32 RECT_BYTES = 28;

// Any change to the fields read here must be matched in GetMinimumMaterialBytes, which adds up the
// same layout.
void ReadMaterialDef(Kelto_Chunk_Body_Stream& rxBody, s32 v, Kelto_DecalMaterialDef& rx)
{
    rxBody.ReadStringObject(&rx.m_xName);
    // The second string is present in every version and never kept. With the older extras,
    // versions 0 and 1 hold four strings, 2 and 3 hold five, and 4 onwards two.
    rxBody.SkipStringObject();
    if (v <= 3)
        rxBody.SkipStringObject().SkipStringObject();
    if (v == 2 || v == 3)
        rxBody.SkipStringObject();
    rxBody >> rx.m_uMaterialID;
    if (v >= 4)
        rxBody >> rx.m_uTextureHash;
    s32 iDropped = 0;
    rxBody >> rx.m_iMaxDecals >> iDropped;
    if (v >= 5)
        rxBody >> rx.m_bRestrictToHitObject;
    rxBody >> rx.m_bTimed >> rx.m_fFadeInTime >> rx.m_fFadeOutTime >> rx.m_fLifeTime;
    if (v >= 1)
        rxBody >> rx.m_abRendererFlags[0] >> rx.m_abRendererFlags[1] >> rx.m_abRendererFlags[2];
    if (v >= 3)
        rxBody >> rx.m_afRendererValues[0] >> rx.m_afRendererValues[1] >> rx.m_afRendererValues[2] >> rx.m_afRendererValues[3];
}

// Reports a count that does not fit the chunk; true when it fits.
bool CountFits(s32 iCount, u64 uEach, const char* szWhat, const Kelto_Chunk_Body_Stream& rxBody)
{
    // The overrun test comes first because a count read past the chunk's end means nothing. A
    // negative count is refused before the cast could make it huge; three rectangles, for example,
    // need 3 * 28 = 84 bytes.
    if (!rxBody.HasOverrun() && iCount >= 0 && (u64)iCount * uEach <= rxBody.GetBytesLeft())
        return true;
    KELTO_ASSERTF(false, "Decal chunk: %d %s do not fit the %u bytes left", iCount, szWhat, rxBody.GetBytesLeft());
    return false;
}

// False, with both lists left empty, when a count does not fit or the chunk ends early.
bool ReadDefinitions(Kelto_Chunk_Body_Stream& rxBody, s32 v, std::vector<Kelto_DecalMaterialDef>& raxMaterials,
                     std::vector<Kelto_DecalSetDef>& raxSets)
{
    s32 iMaterials = 0;
    rxBody >> iMaterials;
    if (!CountFits(iMaterials, Kelto_Chunk_Decals::GetMinimumMaterialBytes(v), "material definitions", rxBody))
        return false;
    raxMaterials.resize((u32)iMaterials);
    for (Kelto_DecalMaterialDef& rxMaterial : raxMaterials)
        ReadMaterialDef(rxBody, v, rxMaterial);
    s32 iSets = 0;
    rxBody >> iSets;
    if (!CountFits(iSets, SET_MINIMUM_BYTES, "decal sets", rxBody))
    {
        raxMaterials.clear();
        return false;
    }
    // Sets are gathered in a local list and swapped out only on success, so a failure has just the
    // materials to clear.
    std::vector<Kelto_DecalSetDef> axSets((u32)iSets);
    for (Kelto_DecalSetDef& rxSet : axSets)
    {
        rxBody.ReadStringObject(&rxSet.m_xName);
        s32 iRects = 0;
        rxBody >> rxSet.m_uMaterialID >> rxSet.m_uSetID >> rxSet.m_bRandomRotation >> iRects;
        if (!CountFits(iRects, RECT_BYTES, "rectangles", rxBody))
        {
            raxMaterials.clear();
            return false;
        }
        rxSet.m_axDecals.resize((u32)iRects);
        for (Kelto_DecalRect& rxRect : rxSet.m_axDecals)
            rxBody >> rxRect.m_fU >> rxRect.m_fV >> rxRect.m_fWidth >> rxRect.m_fHeight >> rxRect.m_iFlags >>
                rxRect.m_fXHalfSize >> rxRect.m_fYHalfSize;
    }
    // The count checks only prove that the shortest possible records fit. Longer names can still
    // run past the end, and that shows up here.
    if (rxBody.HasOverrun())
    {
        KELTO_ASSERTF(false, "Decal chunk: the definitions are cut short by the chunk's end");
        raxMaterials.clear();
        return false;
    }
    raxSets.swap(axSets);
    return true;
}
} // namespace

// Replaces any earlier target; passing null uninstalls it.
void Kelto_Chunk_DecalTarget::Install(Kelto_Chunk_DecalTarget* pxTarget)
{
    s_pxDecalTarget = pxTarget;
}

Kelto_Chunk_DecalTarget* Kelto_Chunk_DecalTarget::GetInstance()
{
    return s_pxDecalTarget;
}

// The smallest size of one material, with each string at its 4-byte minimum. Version 5 gives 8 + 4
// + 4 + 8 + 1 + 1 + 12 + 3 + 16 = 57 bytes, version 0 gives 16 + 4 + 8 + 1 + 12 = 41.
u32 Kelto_Chunk_Decals::GetMinimumMaterialBytes(s32 iVersion)
{
    const s32 v = iVersion;
    const u32 uStrings = 2 + (v <= 3 ? 2 : 0) + (v == 2 || v == 3 ? 1 : 0);
    return uStrings * 4 + 4 + (v >= 4 ? 4 : 0) + 8 + (v >= 5 ? 1 : 0) + 1 + 12 + (v >= 1 ? 3 : 0) + (v >= 3 ? 16 : 0);
}

bool Kelto_Chunk_Decals::Process(s32 iFileHandle) const
{
    // Compared as a signed number: every version from 5 on is read as 5.
    const s32 iVersion = (s32)m_xHeader.m_uVersion > 5 ? 5 : (s32)m_xHeader.m_uVersion;
    Kelto_Chunk_Body_Stream xBody(iFileHandle, &m_xHeader.m_uType, sizeof(*this));
    std::vector<Kelto_DecalMaterialDef> axMaterials;
    std::vector<Kelto_DecalSetDef> axSets;
    // The result is not needed: after a failure both lists are empty, and the target is given
    // those.
    ReadDefinitions(xBody, iVersion, axMaterials, axSets);
    // The decal manager installs itself at start-up; without it the definitions are dropped.
    if (Kelto_Chunk_DecalTarget* pxTarget = s_pxDecalTarget)
    {
        pxTarget->SetMaterialDefs(axMaterials);
        pxTarget->SetSets(axSets);
        pxTarget->Rebuild(true);
    }
    // Returned even when the definitions were refused or no target is installed.
    return true;
}
