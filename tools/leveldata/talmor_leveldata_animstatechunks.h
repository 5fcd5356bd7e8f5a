#ifndef TALMOR_LEVELDATA_ANIMSTATECHUNKS_H
#define TALMOR_LEVELDATA_ANIMSTATECHUNKS_H

// The anim state data ("pasd") of the generated levels: one weapon's cells of the three entry
// kinds and a cell of a class no one registered, a second chunk for the same weapon, and a chunk
// of the old version 1. Also the bodies of every entry kind and version, for the fuzz target's seeds.

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_classfactory.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "project/talmor/game/independent/chunksystem/talmor_chunk_projectchunks.h"

static const u32 TALMOR_LEVELDATA_ANIMSTATE_WEAPON = 0x5A5D0001;
static const u32 TALMOR_LEVELDATA_ANIMSTATE_UNKNOWN_CLASS = 0xC1A550FF;

// A blend-regions entry of two regions of two animations each.
inline Talmor_Actor_AnimStateData_BlendRegions* Talmor_LevelData_MakeBlendRegions()
{
    Talmor_Actor_AnimStateData_BlendRegions* pxEntry = new Talmor_Actor_AnimStateData_BlendRegions();
    pxEntry->m_uFidgetTemplate = 12;
    pxEntry->m_uNumBlendRegions = 2;
    for (u32 uRegion = 0; uRegion < 2; ++uRegion)
    {
        Talmor_Actor_AnimStateData_BlendRegion* pxRegion = new Talmor_Actor_AnimStateData_BlendRegion(pxEntry);
        pxEntry->m_apxRegions[uRegion] = pxRegion;
        pxRegion->m_fTweenStartAngle = -0.5f;
        pxRegion->m_fTweenEndAngle = 0.5f;
        pxRegion->m_uNumAnims = 2;
        for (u32 uAnim = 0; uAnim < 2; ++uAnim)
        {
            pxRegion->m_afAnimAngles[uAnim] = uAnim ? 1.0f : -1.0f;
            pxRegion->m_apxAnims[uAnim] = new Talmor_Actor_AnimStateData_RegionAnim(pxRegion);
            pxRegion->m_apxAnims[uAnim]->m_uAnimationHash = 0x5A5D1000 + uRegion * 2 + uAnim;
        }
    }
    return pxEntry;
}

// A "pasd" chunk for the weapon: Single, SingleRig and BlendRegions cells, and, when asked, one cell
// of a class that is not registered.
inline void Talmor_LevelData_WriteAnimStateChunk(Kelto_Chunk_Stream& rxStream, u32 uWeapon, u32 uVersion,
                                                 bool bUnknownClass)
{
    Talmor_Actor_AnimStateData_Single xSingle;
    xSingle.m_uAnimationHash = 0x5A5D0101;
    xSingle.m_uFidgetTemplate = 3;
    Talmor_Actor_AnimStateData_SingleRig xRig;
    xRig.m_uAnimationHash = 0x5A5D0102;
    xRig.m_auMoreRigAnimationHashes[0] = 0x5A5D0103;
    Talmor_Actor_AnimStateData_BlendRegions* pxRegions = Talmor_LevelData_MakeBlendRegions();
    const Kelto_ClassFactory<Talmor_Actor_AnimStateData>& rxFactory = Talmor_Actor_AnimStateData::GetClassFactory();
    rxStream.BeginChunk(TALMOR_CHUNK_PASD, uVersion, 0);
    rxStream << true << uWeapon << (u32)TALMOR_AIMINGSTATE_END << (u32)TALMOR_MOVESTATE_END << (u32)TALMOR_MOVESPEED_END;
    for (u32 uCell = 0; uCell < TALMOR_ACTOR_ANIMSTATEDATA_NUM_CELLS; ++uCell)
    {
        const bool bPresent = uCell < 3 || (bUnknownClass && uCell == 3);
        rxStream << bPresent;
        if (uCell == 0)
            rxFactory.WriteObject(rxStream, static_cast<const Talmor_Actor_AnimStateData*>(&xSingle));
        else if (uCell == 1)
            rxFactory.WriteObject(rxStream, static_cast<const Talmor_Actor_AnimStateData*>(&xRig));
        else if (uCell == 2)
            rxFactory.WriteObject(rxStream, static_cast<const Talmor_Actor_AnimStateData*>(pxRegions));
        else if (bPresent)
            rxStream << 2u << TALMOR_LEVELDATA_ANIMSTATE_UNKNOWN_CLASS << 8u << 1u << 2u;
    }
    rxStream.EndChunk();
    delete pxRegions;
}

// The level's anim state data: the weapon, a second chunk for it, and an old chunk.
inline void Talmor_LevelData_WriteAnimStateChunks(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteAnimStateChunk(rxStream, TALMOR_LEVELDATA_ANIMSTATE_WEAPON, 2, true);
    Talmor_LevelData_WriteAnimStateChunk(rxStream, TALMOR_LEVELDATA_ANIMSTATE_WEAPON, 2, false);
    Talmor_LevelData_WriteAnimStateChunk(rxStream, TALMOR_LEVELDATA_ANIMSTATE_WEAPON + 1, 1, false);
}

#endif
