#ifndef TALMOR_LEVELDATA_ANIMATIONCHUNKS_H
#define TALMOR_LEVELDATA_ANIMATIONCHUNKS_H

// The animation family's chunks of the generated levels: a skin with its level-of-detail
// skin, marker points and section boxes, a compressed animation with its sounds and query
// cache, a compound animation and its (empty) query cache, a ragdoll description and an IK
// template; and the damaged ones an old or newer exporter leaves (an animation of a newer
// version, a ragdoll description of a newer version, a skin of more bones than a skin holds).
// Also every stored version of skins and animations, for the fuzz target's seeds.

#include <string>
#include <vector>

#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation_blendtemplate.h"
#include "kelto/independent/core/kelto_classfactory.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_compressedquat.h"
#include "tools/leveldata/talmor_leveldata_geometry.h"

static const char* const TALMOR_LEVELDATA_SKIN = "Soldier";
static const char* const TALMOR_LEVELDATA_ANIMATION = "Soldier_Walk";
static const char* const TALMOR_LEVELDATA_RAGDOLL = "Soldier_Ragdoll";

inline void Talmor_LevelData_WriteString(Kelto_Chunk_Stream& rxStream, const char* szText)
{
    rxStream.WriteChunkString(szText, (u32)std::strlen(szText));
}

// Every generated model stands on the floor as the game's models do: the model's -y is up, so a
// body's bones, boxes and markers lie at y 0 and below, where the server puts its eyes and chest.

// A two-bone "HSKN" chunk of the version, with every block that version knows: each bone half a
// unit above its parent, and the skin's box the 2 m above its feet (or, fCube above 0, a cube of
// that half size about the root, for a small thing such as a thrown grenade).
inline void Talmor_LevelData_WriteSkinChunk(Kelto_Chunk_Stream& rxStream, const char* szName, u32 uVersion = 14,
                                            s32 iBones = 2, u32 uVertices = 1, f32 fCube = 0.0f)
{
    const u32 uFlags = uVersion >= 12 ? 0xB2u : (uVersion >= 9 ? 0x32u : (uVersion >= 8 ? 0x12u : 0x2u));
    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'S', 'K', 'N'), uVersion, uFlags);
    rxStream << uVertices << iBones;
    Talmor_LevelData_WriteString(rxStream, szName);
    for (u32 u = 0; u < uVertices * 72; ++u)
        rxStream << (u8)0;
    const s32 iWritten = iBones < 0 ? 0 : (iBones > 200 ? 200 : iBones);
    for (s32 i = 0; i < iWritten; ++i)
        rxStream << (s32)(i - 1);
    for (s32 i = 0; i < iWritten; ++i)
        rxStream << 0.0f << (f32)i * -0.5f << 0.0f << 0.0f << 0.0f << 0.0f << 1.0f;
    if (uVersion >= 10)
        rxStream << (u8)0;
    if (uVersion >= 5 && fCube > 0.0f)
        rxStream << -fCube << fCube << -fCube << fCube << -fCube << fCube;
    else if (uVersion >= 5)
        rxStream << -1.0f << 1.0f << -2.0f << 0.0f << -1.0f << 1.0f;
    if (uVersion >= 7)
        for (s32 i = 0; i < iWritten; ++i)
            rxStream << i;
    if (uVersion >= 8)
        for (s32 i = 0; i < iWritten * 28; ++i)
            rxStream << (u8)0;
    if (uVersion >= 9)
        for (s32 i = 0; i < iWritten; ++i)
            rxStream << 0u;
    if (uVersion >= 11)
        rxStream << 1u;
    if (uVersion >= 12)
    {
        rxStream << 0x5EE1u;
        for (s32 i = 0; i < iWritten; ++i)
            rxStream << (u32)(0x100 + i);
    }
    if (uVersion >= 13)
        rxStream << 80.0f;
    if (uVersion >= 14)
        rxStream << 2u << 30.0f << 1 << 60.0f << 0;
    rxStream.EndChunk();
}

// A one-bone "HCAN" chunk of the version: two rotation keys, one constant position, a flag
// range, a sound marker and a tag list as that version stores them.
inline void Talmor_LevelData_WriteCompressedAnimChunk(Kelto_Chunk_Stream& rxStream, const char* szName,
                                                      u32 uVersion = 11)
{
    const bool bShortTracks = uVersion >= 5;
    const u32 uFlags = 0x1u | 0x8u | (bShortTracks ? 0x20u : 0u) | (uVersion >= 9 ? 0x1000u : 0u);
    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'C', 'A', 'N'), uVersion, uFlags);
    rxStream << 1 << 1.0f << 1.5f << 0.0f << 2u << 1u << 1;
    Talmor_LevelData_WriteString(rxStream, szName);
    if (bShortTracks)
        rxStream << (u16)2 << (u16)0 << (s16)1 << (u16)0;
    else
        rxStream << 2u << 0u << 1u << 0u;
    rxStream << (uVersion >= 5 ? 0x3u : 0x400u) << (uVersion >= 5 ? 0x3u : 1024u);
    rxStream << (u16)0 << (u16)65535;
    rxStream << 0.0f << -1.0f << 0.0f;
    rxStream << 0.5f;
    rxStream << 1 << 0.0f << 0.5f;
    if (uVersion >= 8)
        rxStream << 6u;
    if (uVersion >= 1)
        rxStream << -1.0f << 1.0f << -2.0f << 0.0f << -1.0f << 1.0f;
    if (uVersion >= 2)
        rxStream << 0.5f;
    if (uVersion >= 3)
    {
        rxStream << 1 << 0.25f << 1;
        if (uVersion >= 6)
            rxStream << 0.25f;
        if (uVersion >= 7)
            rxStream << 6u;
        if (uVersion >= 11)
            rxStream << 0u;
    }
    if (uVersion >= 9)
        rxStream << 0x5EE1u << 0x100u;
    if (uVersion >= 10)
        rxStream << 1u << 0u;
    rxStream.EndChunk();
}

// The end of a generated "HCAN" chunk (version 11) of a skin's bones: the box of the 2 m above the
// feet, the normalised value, no sound markers, the skeleton's and the bones' hashes and no tags.
inline void Talmor_LevelData_EndGeneratedAnimChunk(Kelto_Chunk_Stream& rxStream, s32 iBones)
{
    rxStream << -1.0f << 1.0f << -2.0f << 0.0f << -1.0f << 1.0f;
    rxStream << 0.5f << 0;
    rxStream << 0x5EE1u;
    for (s32 i = 0; i < iBones; ++i)
        rxStream << (u32)(0x100 + i);
    rxStream << 1u << 0u;
    rxStream.EndChunk();
}

// A "HCAN" chunk (version 11) of a skin's bones held still and, with a root track, a root that
// goes fDistance along z (and fSide along x) over the animation's length: two keys on each track,
// the bones' keys shared, each bone half a unit above its parent as the generated skins are. A
// tagged range given (flags not 0) is played forwards and backwards from its start to the end.
inline void Talmor_LevelData_WriteRootMotionAnimChunk(Kelto_Chunk_Stream& rxStream, const char* szName, s32 iBones,
                                                      f32 fLength, bool bRootTrack, f32 fDistance,
                                                      s32 iRangeFlags = 0, f32 fRangeStart = 0.0f, f32 fSide = 0.0f)
{
    const u32 uFlags = 0x1u | 0x8u | 0x20u | 0x1000u | (bRootTrack ? 0x10u : 0u);
    const u32 uPositions = bRootTrack ? 3u : 1u;
    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'C', 'A', 'N'), 11, uFlags);
    rxStream << iBones << fLength << 1.0f << 0.0f << 2u << uPositions << (s32)(iRangeFlags ? 1 : 0);
    Talmor_LevelData_WriteString(rxStream, szName);
    for (s32 i = 0; i < iBones; ++i)
        rxStream << (u16)2 << (u16)0 << (u16)1 << (u16)0;
    if (bRootTrack)
        rxStream << (u16)2 << (u16)0 << (u16)2 << (u16)1;
    const u32 uIdentity = Kelto_CompressedQuatF(Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f)).GetBits();
    rxStream << uIdentity << uIdentity;
    rxStream << (u16)0 << (u16)65535;
    rxStream << 0.0f << -0.5f << 0.0f;
    if (bRootTrack)
        rxStream << 0.0f << 0.0f << 0.0f << fSide << 0.0f << fDistance;
    // The root bone sits at the origin: the bone after it is the length the skin is scaled by.
    for (s32 i = 0; i < iBones; ++i)
        rxStream << (i == 0 ? 0.0f : 0.5f);
    if (iRangeFlags)
        rxStream << iRangeFlags << fRangeStart << 1.0f << 6u;
    Talmor_LevelData_EndGeneratedAnimChunk(rxStream, iBones);
}

inline void Talmor_LevelData_WriteRagdollChunk(Kelto_Chunk_Stream& rxStream, const char* szName, u32 uVersion = 19)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('R', 'A', 'G', 'D'), uVersion, 0);
    Talmor_LevelData_WriteString(rxStream, szName);
    const std::vector<u8> aucBody = Talmor_LevelData_WriteRagdollBody();
    rxStream.Write((u32)aucBody.size(), aucBody.data());
    rxStream.EndChunk();
}

// The chunks of a skin and its animation that load without a report.
inline void Talmor_LevelData_WriteAnimationChunks(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_SKIN);

    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'S', 'K', 'L'), 0, 1);
    Talmor_LevelData_WriteString(rxStream, TALMOR_LEVELDATA_SKIN);
    Talmor_LevelData_WriteString(rxStream, "Soldier_LOD1");
    rxStream << 1 << 25.0f;
    rxStream.EndChunk();

    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'M', 'P', 'T'), 0, 0);
    rxStream << 1;
    Talmor_LevelData_WriteString(rxStream, TALMOR_LEVELDATA_SKIN);
    rxStream << 0.0f << -1.5f << 0.2f;
    for (int i = 0; i < 9; ++i)
        rxStream << (i % 4 == 0 ? 1.0f : 0.0f);
    rxStream << 1;
    Talmor_LevelData_WriteString(rxStream, "Muzzle");
    rxStream.EndChunk();

    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'S', 'B', 'B'), 1, 0);
    Talmor_LevelData_WriteString(rxStream, TALMOR_LEVELDATA_SKIN);
    rxStream << 2u;
    for (int i = 0; i < 2; ++i)
        rxStream << -0.5f << 0.5f << -(f32)i - 1.0f << -(f32)i << -0.5f << 0.5f << 1u;
    rxStream.EndChunk();

    Talmor_LevelData_WriteCompressedAnimChunk(rxStream, TALMOR_LEVELDATA_ANIMATION);

    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'S', 'N', 'D'), 6, 1);
    rxStream << 1;
    Talmor_LevelData_WriteString(rxStream, TALMOR_LEVELDATA_ANIMATION);
    rxStream << 1 << 1.0f << 1.0f << 10.0f << 1.0f << Kelto_GetHashID("Footstep") << 0u << 0u;
    Talmor_LevelData_WriteString(rxStream, "");
    rxStream.EndChunk();

    rxStream.BeginChunk(KELTO_CHUNK_ID('Q', 'C', 'H', 'A'), 1, 0);
    rxStream << 2u << 1u << 1u << 1u << Kelto_GetHashID("Walking") << 4u << 0u << 1u
             << Kelto_GetHashID(TALMOR_LEVELDATA_ANIMATION);
    rxStream.EndChunk();

    rxStream.BeginChunk(KELTO_CHUNK_ID('C', 'P', 'A', 'N'), 1, 0);
    rxStream << Kelto_GetHashID("Soldier_Blend");
    {
        const Kelto_CompoundAnimation_BlendTemplate xBlend;
        Kelto_CompoundAnimation::GetClassFactory().WriteObject(rxStream, &xBlend);
    }
    rxStream.EndChunk();

    rxStream.BeginChunk(KELTO_CHUNK_ID('Q', 'C', 'C', 'A'), 1, 0);
    rxStream << 2u << 0u;
    rxStream.EndChunk();

    Talmor_LevelData_WriteRagdollChunk(rxStream, TALMOR_LEVELDATA_RAGDOLL);

    rxStream.BeginChunk(KELTO_CHUNK_ID('I', 'K', 'T', 'M'), 0, 0);
    Talmor_LevelData_WriteString(rxStream, "Soldier_ArmIK");
    rxStream << 0 << 0u << 0u;
    rxStream.EndChunk();
}

// What an exporter of another build leaves: each is reported and skipped, and loading goes on.
// A second skin of a loaded name (of another bone count) is skipped without a report.
inline void Talmor_LevelData_WriteDamagedAnimationChunks(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_SKIN, 14, 3);
    Talmor_LevelData_WriteCompressedAnimChunk(rxStream, "Soldier_Run", 12);
    Talmor_LevelData_WriteRagdollChunk(rxStream, "Giant_Ragdoll", 20);
    Talmor_LevelData_WriteSkinChunk(rxStream, "Giant", 14, 129, 0);
}

#endif
