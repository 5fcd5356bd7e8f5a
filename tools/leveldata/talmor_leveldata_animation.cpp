// Skins, animations and their templates, state data and IK, and their damaged forms. The parts it
// writes, and the levels that hold them: IKTemplates (TestLevel19); CompoundAnimations
// (TestLevel20); AnimTemplates (TestLevel21); AnimPreview (TestLevel83).

#include "tools/leveldata/talmor_leveldata_levels.h"

// The length is passed beside the text and leaves out the terminating zero, so a four-letter name
// has length 4. A null pointer must not come in here, because strlen reads through it.
void Talmor_LevelData_WriteString(Kelto_Chunk_Stream& rxStream, const char* szText)
{
    rxStream.WriteChunkString(szText, (u32)std::strlen(szText));
}

// Gives every bone the same box by building a list of uBones copies of xHalf and handing it to the
// overload below. With uBones 0 the chunk still appears, with a count of 0 and no boxes.
void Talmor_LevelData_WriteSectionBoxes(Kelto_Chunk_Stream& rxStream, const char* szSkin, u32 uBones,
                                        const Kelto_Vector_3& xHalf)
{
    Talmor_LevelData_WriteSectionBoxes(rxStream, szSkin, std::vector<Kelto_Vector_3>(uBones, xHalf));
}

// Takes half extents, one per bone, and turns each into a box centred on zero. Half extents of
// (0.5, 1, 0.25) become -0.5 to 0.5, -1 to 1 and -0.25 to 0.25, followed by a word of 1. The count
// comes from the list itself, so it cannot disagree with the boxes written.
void Talmor_LevelData_WriteSectionBoxes(Kelto_Chunk_Stream& rxStream, const char* szSkin,
                                        const std::vector<Kelto_Vector_3>& axHalves)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'S', 'B', 'B'), 1, 0);
    Talmor_LevelData_WriteString(rxStream, szSkin);
    rxStream << (u32)axHalves.size();
    for (const Kelto_Vector_3& xHalf : axHalves)
        rxStream << -xHalf.x << xHalf.x << -xHalf.y << xHalf.y << -xHalf.z << xHalf.z << 1u;
    rxStream.EndChunk();
}

// Writes a skin in the layout of the version asked for. The version tests are cumulative: each
// adds its fields after those of the lower versions, so their order must stay as it is. Vertices
// are zero bytes, 72 for each. A version above 14 gets the fields of 14, with only the number in
// the header different.
void Talmor_LevelData_WriteSkinChunk(Kelto_Chunk_Stream& rxStream, const char* szName, u32 uVersion,
                                     s32 iBones, u32 uVertices, f32 fCube)
{
    // Each threshold adds one bit to 0x2: 0x10 from version 8, 0x20 from 9 and 0x80 from 12. Those
    // are also the versions at which the 28-byte block, the zero word per bone and the 0x5EE1
    // block start below, so a flag and its block have to move together.
    const u32 uFlags = uVersion >= 12 ? 0xB2u : (uVersion >= 9 ? 0x32u : (uVersion >= 8 ? 0x12u : 0x2u));
    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'S', 'K', 'N'), uVersion, uFlags);
    // The bone count goes out as given, even when it is negative or above 200; only the arrays
    // below use the limited count.
    rxStream << uVertices << iBones;
    Talmor_LevelData_WriteString(rxStream, szName);
    for (u32 u = 0; u < uVertices * 72; ++u)
        rxStream << (u8)0;
    // Keeps the per-bone arrays between 0 and 200 entries whatever the header claims. A count of
    // -1 writes none, 129 writes all 129, and 250 writes 200.
    const s32 iWritten = iBones < 0 ? 0 : (iBones > 200 ? 200 : iBones);
    // Makes the bones a single chain: bone 0 gets -1, for no parent, bone 1 gets 0 and bone 2 gets
    // 1.
    for (s32 i = 0; i < iWritten; ++i)
        rxStream << (s32)(i - 1);
    // Seven floats for each bone: a position half a unit further down y than the bone before, then
    // the identity quaternion. Bone 2 sits at (0, -1, 0).
    for (s32 i = 0; i < iWritten; ++i)
        rxStream << 0.0f << (f32)i * -0.5f << 0.0f << 0.0f << 0.0f << 0.0f << 1.0f;
    if (uVersion >= 10)
        rxStream << (u8)0;
    // The box is a cube of half size fCube when that is positive, and otherwise the fixed one,
    // which reaches from -2 to 0 in y. Both arms repeat the version test so that nothing is
    // written below version 5.
    if (uVersion >= 5 && fCube > 0.0f)
        rxStream << -fCube << fCube << -fCube << fCube << -fCube << fCube;
    else if (uVersion >= 5)
        rxStream << -1.0f << 1.0f << -2.0f << 0.0f << -1.0f << 1.0f;
    // An identity table: the entry for bone i is i itself.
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
    // The animation writers in this document put out the same 0x5EE1 and the same 0x100 + i for
    // their bones, so skins and animations carry matching values. A change here has to be made
    // there too.
    if (uVersion >= 12)
    {
        rxStream << 0x5EE1u;
        for (s32 i = 0; i < iWritten; ++i)
            rxStream << (u32)(0x100 + i);
    }
    if (uVersion >= 13)
        rxStream << 80.0f;
    // The 2 counts the two pairs of a float and an integer that follow, (30, 1) and (60, 0).
    if (uVersion >= 14)
        rxStream << 2u << 30.0f << 1 << 60.0f << 0;
    rxStream.EndChunk();
}

// Writes an animation of one bone, again with fields that build up by version. The highest version
// tested is 11, so a chunk asked for as version 12 has the body of version 11 under a newer
// header.
void Talmor_LevelData_WriteCompressedAnimChunk(Kelto_Chunk_Stream& rxStream, const char* szName,
                                               u32 uVersion)
{
    const bool bShortTracks = uVersion >= 5;
    // The flags follow the layout chosen below: version 4 gives 0x9, version 5 gives 0x29 for the
    // 16-bit track, and version 9 gives 0x1029 for the 0x5EE1 block near the end.
    const u32 uFlags = 0x1u | 0x8u | (bShortTracks ? 0x20u : 0u) | (uVersion >= 9 ? 0x1000u : 0u);
    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'C', 'A', 'N'), uVersion, uFlags);
    rxStream << 1 << 1.0f << 1.5f << 0.0f << 2u << 1u << 1;
    Talmor_LevelData_WriteString(rxStream, szName);
    // The same four track numbers in either width: two rotation keys starting at 0, then one
    // position key starting at 0. They agree with the 2 and the 1 in the header. The track takes 8
    // bytes from version 5 on and 16 bytes before it.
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
    // The leading 1 counts a single entry, whose fields grow with the version: 0.25 and 1 at
    // version 3, another 0.25 from 6, a word from 7 and a last word from 11. The generated
    // animations write a count of 0 in this place and so have no entry.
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

// Writes the closing fields in full, without version tests, and ends the chunk. The caller must
// have begun the chunk at version 11 with the same iBones in its header, and must not end it
// again.
void Talmor_LevelData_EndGeneratedAnimChunk(Kelto_Chunk_Stream& rxStream, s32 iBones)
{
    rxStream << -1.0f << 1.0f << -2.0f << 0.0f << -1.0f << 1.0f;
    rxStream << 0.5f << 0;
    rxStream << 0x5EE1u;
    for (s32 i = 0; i < iBones; ++i)
        rxStream << (u32)(0x100 + i);
    rxStream << 1u << 0u;
    rxStream.EndChunk();
}

// Writes a version 11 animation in which the bones hold still and, if bRootTrack is set, an extra
// track moves the whole from the origin to (fSide, 0, fDistance). All bones share one set of keys,
// so the key data does not grow with iBones; only the tracks, the lengths and the closing words
// do. Without bRootTrack, fDistance and fSide go unused.
void Talmor_LevelData_WriteRootMotionAnimChunk(Kelto_Chunk_Stream& rxStream, const char* szName, s32 iBones,
                                               f32 fLength, bool bRootTrack, f32 fDistance,
                                               s32 iRangeFlags, f32 fRangeStart, f32 fSide)
{
    // Comes to 0x1029 without the root track and 0x1039 with it. The 0x10 bit must be set exactly
    // when the extra track and its two positions are written.
    const u32 uFlags = 0x1u | 0x8u | 0x20u | 0x1000u | (bRootTrack ? 0x10u : 0u);
    // One position serves all the bones, and the root track adds a start and an end, which makes
    // 3.
    const u32 uPositions = bRootTrack ? 3u : 1u;
    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'C', 'A', 'N'), 11, uFlags);
    // The last word is the number of ranges, 1 for any nonzero iRangeFlags and 0 otherwise, and
    // has to agree with the test that writes the range further down.
    rxStream << iBones << fLength << 1.0f << 0.0f << 2u << uPositions << (s32)(iRangeFlags ? 1 : 0);
    Talmor_LevelData_WriteString(rxStream, szName);
    for (s32 i = 0; i < iBones; ++i)
        rxStream << (u16)2 << (u16)0 << (u16)1 << (u16)0;
    // The root track comes after those of the bones. It reuses the two rotations from index 0 and
    // takes two positions from index 1, because index 0 is the position the bones share.
    if (bRootTrack)
        rxStream << (u16)2 << (u16)0 << (u16)2 << (u16)1;
    // The engine's own compression makes the bits, so they stay right if its packing changes. Both
    // rotation keys hold the same identity value, and nothing turns between them.
    const u32 uIdentity = Kelto_CompressedQuatF(Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f)).GetBits();
    rxStream << uIdentity << uIdentity;
    // The two key times, at the lowest and highest 16-bit values, so they span the whole range.
    rxStream << (u16)0 << (u16)65535;
    rxStream << 0.0f << -0.5f << 0.0f;
    // Positions 1 and 2 of the shared list, the two the root track points at. With fDistance 3 and
    // fSide 0 the movement runs from (0, 0, 0) to (0, 0, 3).
    if (bRootTrack)
        rxStream << 0.0f << 0.0f << 0.0f << fSide << 0.0f << fDistance;
    // The root bone sits at the origin: the bone after it is the length the skin is scaled by.
    for (s32 i = 0; i < iBones; ++i)
        rxStream << (i == 0 ? 0.0f : 0.5f);
    if (iRangeFlags)
        rxStream << iRangeFlags << fRangeStart << 1.0f << 6u;
    Talmor_LevelData_EndGeneratedAnimChunk(rxStream, iBones);
}

// The version reaches only the chunk header: the body is the same whatever number is given, so a
// ragdoll of version 20 differs from the normal one in nothing but its header and name.
void Talmor_LevelData_WriteRagdollChunk(Kelto_Chunk_Stream& rxStream, const char* szName, u32 uVersion)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('R', 'A', 'G', 'D'), uVersion, 0);
    Talmor_LevelData_WriteString(rxStream, szName);
    // The body arrives as finished bytes and is copied in raw. The vector needs a name here
    // because both its size and its data are used in the write.
    const std::vector<u8> aucBody = Talmor_LevelData_WriteRagdollBody();
    rxStream.Write((u32)aucBody.size(), aucBody.data());
    rxStream.EndChunk();
}

// Writes one small chunk of each animation kind. They refer to each other by name or by the hash
// of a name, so the skin and animation constants must be the same throughout.
void Talmor_LevelData_WriteAnimationChunks(Kelto_Chunk_Stream& rxStream)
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
    // The 3 by 3 identity matrix: i % 4 is 0 at 0, 4 and 8, which are the diagonal.
    for (int i = 0; i < 9; ++i)
        rxStream << (i % 4 == 0 ? 1.0f : 0.0f);
    rxStream << 1;
    Talmor_LevelData_WriteString(rxStream, "Muzzle");
    rxStream.EndChunk();

    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'S', 'B', 'B'), 1, 0);
    Talmor_LevelData_WriteString(rxStream, TALMOR_LEVELDATA_SKIN);
    rxStream << 2u;
    // Boxes stacked downwards, unlike the centred ones of the section box helper: y runs from -1
    // to 0 for the first and from -2 to -1 for the second. The count of 2 above has to match this
    // loop.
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
    // One answer: the last 1 counts the animations in it, and the hash after it names the
    // animation written above.
    rxStream << 2u << 1u << 1u << 1u << Kelto_GetHashID("Walking") << 4u << 0u << 1u
             << Kelto_GetHashID(TALMOR_LEVELDATA_ANIMATION);
    rxStream.EndChunk();

    rxStream.BeginChunk(KELTO_CHUNK_ID('C', 'P', 'A', 'N'), 1, 0);
    rxStream << Kelto_GetHashID("Soldier_Blend");
    {
        // This template is left as constructed, with nothing added to it. A filled one is written
        // by the compound animation level.
        const Kelto_CompoundAnimation_BlendTemplate xBlend;
        Kelto_CompoundAnimation::GetClassFactory().WriteObject(rxStream, &xBlend);
    }
    rxStream.EndChunk();

    rxStream.BeginChunk(KELTO_CHUNK_ID('Q', 'C', 'C', 'A'), 1, 0);
    // The same opening as the filled cache chunk of the compound animations, but with an answer
    // count of 0, so nothing follows.
    rxStream << 2u << 0u;
    rxStream.EndChunk();

    Talmor_LevelData_WriteRagdollChunk(rxStream, TALMOR_LEVELDATA_RAGDOLL);

    // The layout of the IK template writer with a chain count of 0.
    rxStream.BeginChunk(KELTO_CHUNK_ID('I', 'K', 'T', 'M'), 0, 0);
    Talmor_LevelData_WriteString(rxStream, "Soldier_ArmIK");
    rxStream << 0 << 0u << 0u;
    rxStream.EndChunk();
}

// Reuses the normal writers with unusual arguments: the known skin again with 3 bones, an
// animation version past the last one its writer tests, a ragdoll of version 20, and a skin of 129
// bones and no vertices. Since 129 is below the writer's limit of 200, that skin's bone arrays are
// complete.
void Talmor_LevelData_WriteDamagedAnimationChunks(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_SKIN, 14, 3);
    Talmor_LevelData_WriteCompressedAnimChunk(rxStream, "Soldier_Run", 12);
    Talmor_LevelData_WriteRagdollChunk(rxStream, "Giant_Ragdoll", 20);
    Talmor_LevelData_WriteSkinChunk(rxStream, "Giant", 14, 129, 0);
}

// Builds an entry of two regions with two animations each. The caller owns the entry and has to
// delete it. The counts set here must equal the slots filled, and each region and animation is
// constructed with a pointer to its parent.
Talmor_Actor_AnimStateData_BlendRegions* Talmor_LevelData_MakeBlendRegions()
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
            // Gives each animation its own hash: region 0 has 0x5A5D1000 and 0x5A5D1001, region 1
            // has 0x5A5D1002 and 0x5A5D1003.
            pxRegion->m_apxAnims[uAnim]->m_uAnimationHash = 0x5A5D1000 + uRegion * 2 + uAnim;
        }
    }
    return pxEntry;
}

// Writes a table for one weapon in which only the first cells are filled: a single animation, a
// rig and blend regions, then on request a class that does not exist. uVersion changes the header
// alone.
void Talmor_LevelData_WriteAnimStateChunk(Kelto_Chunk_Stream& rxStream, u32 uWeapon, u32 uVersion,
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
    // Each cell gets a presence flag, even an empty one, so the loop has to run over the full
    // number of cells or the table would end early.
    for (u32 uCell = 0; uCell < TALMOR_ACTOR_ANIMSTATEDATA_NUM_CELLS; ++uCell)
    {
        // Cells 0 to 2 are present every time and cell 3 only with bUnknownClass, so 3 or 4 flags
        // are true.
        const bool bPresent = uCell < 3 || (bUnknownClass && uCell == 3);
        rxStream << bPresent;
        // The casts go to the base class because the factory is the one for
        // Talmor_Actor_AnimStateData. Cell 3 has no object behind it and is written by hand: its
        // size word of 8 covers the two words after it.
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
    // Deleted only here, since cell 2 is written from it inside the loop.
    delete pxRegions;
}

// The first two chunks are for the same weapon, once with the unknown class in cell 3 and once
// without it. The third takes the next weapon number and version 1, so it does not collide with
// them.
void Talmor_LevelData_WriteAnimStateChunks(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteAnimStateChunk(rxStream, TALMOR_LEVELDATA_ANIMSTATE_WEAPON, 2, true);
    Talmor_LevelData_WriteAnimStateChunk(rxStream, TALMOR_LEVELDATA_ANIMSTATE_WEAPON, 2, false);
    Talmor_LevelData_WriteAnimStateChunk(rxStream, TALMOR_LEVELDATA_ANIMSTATE_WEAPON + 1, 1, false);
}

void Talmor_LevelData_WriteIKString(Kelto_Chunk_Stream& rxStream, const char* szText)
{
    rxStream.WriteChunkString(szText, static_cast<u32>(std::strlen(szText)));
}

// Writes one chain. The type picks both the word after it and the closing fields, with a common
// middle part between them. Types other than 0, 1 and 2 leave just their type word in the stream.
void Talmor_LevelData_WriteIKChain(Kelto_Chunk_Stream& rxStream, const Talmor_LevelData_IKChain& rxChain)
{
    rxStream << rxChain.iType;
    if (rxChain.iType == 0)
        rxStream << 1u;
    else if (rxChain.iType == 1)
        rxStream << 0;
    else if (rxChain.iType == 2)
        rxStream << 4;
    else
        return;  // nothing of an unknown type is read after its type word
    // The count includes the closing -1 of the list: {1, 2, 3, -1} gives a count of 4 and four
    // indices.
    rxStream << 5 << static_cast<u32>(rxChain.aiBones.size()) << 0x7u;
    for (s32 iBone : rxChain.aiBones)
        rxStream << iBone;
    rxStream << 2.0f << 3.1415927f << 15.0f << 30.0f << 46.7f << 0.05f << 0.5f << rxChain.uKey;
    Talmor_LevelData_WriteIKString(rxStream, "chain");
    // One name fewer than there are entries, so a list of four gets three. Comparing u + 1 with
    // the size, and not u with the size less one, keeps an empty list from wrapping round to a
    // huge count.
    for (std::size_t u = 0; u + 1 < rxChain.aiBones.size(); ++u)
        Talmor_LevelData_WriteIKString(rxStream, "bone");
    if (rxChain.iType == 0)
        rxStream << 0.0f << 1.0f << 0.0f << 0;
    else if (rxChain.iType == 1)
    {
        rxStream << 0x5A1D0001u << 1u;
        Talmor_LevelData_WriteIKString(rxStream, "grip");
    }
    else
        rxStream << 0.5f << 0.65f << 0.01f << 0.2f << 0.5f << 0.05f << false;
}

// The header holds the full number of chains even if writing stops early. For types 0, 3 and 1 the
// count is 3, but the chunk ends after the type word of the second.
void Talmor_LevelData_WriteIKTemplate(Kelto_Chunk_Stream& rxStream, const char* szName,
                                      const std::vector<Talmor_LevelData_IKChain>& axChains)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('I', 'K', 'T', 'M'), 0, 0);
    Talmor_LevelData_WriteIKString(rxStream, szName);
    rxStream << 0 << 0u << static_cast<u32>(axChains.size());
    for (const Talmor_LevelData_IKChain& rxChain : axChains)
    {
        Talmor_LevelData_WriteIKChain(rxStream, rxChain);
        // Must stop here, because a chain written after a bare type word would be taken for the
        // fields of the unknown one.
        if (rxChain.iType > 2)
            break;
    }
    rxStream.EndChunk();
}

// The first template has one chain of each type. The damaged name is used twice, first with an
// unknown type in the middle and then with a single complete chain. The last template has a 4
// where the other lists end in -1.
void Talmor_LevelData_WriteIKChunks(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteIKTemplate(rxStream, "ik_level_body",
                                     {{0, {1, 2, 3, -1}, 1}, {1, {5, 6, 7, -1}, 2}, {2, {8, 9, 10, 11, -1}, 3}});
    Talmor_LevelData_WriteIKTemplate(rxStream, "ik_level_damaged",
                                     {{0, {1, 2, 3, -1}, 1}, {3, {}, 0}, {1, {5, 6, 7, -1}, 2}});
    Talmor_LevelData_WriteIKTemplate(rxStream, "ik_level_damaged", {{2, {8, 9, 10, 11, -1}, 3}});
    Talmor_LevelData_WriteIKTemplate(rxStream, "ik_level_bad_bones", {{0, {1, 2, 3, 4}, 1}});
}

// Writes the key and then the object through the class factory. Taking the base class lets the
// blend, flinch and random kinds share this function.
void Talmor_LevelData_WriteCompoundChunk(Kelto_Chunk_Stream& rxStream, u32 uHash, const Kelto_CompoundAnimation& xAnimation)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('C', 'P', 'A', 'N'), 1, 0);
    rxStream << uHash;
    Kelto_CompoundAnimation::GetClassFactory().WriteObject(rxStream, &xAnimation);
    rxStream.EndChunk();
}

// Writes one filled compound of each of three kinds, then two that cannot be built, then a cached
// answer that refers to the blend by its hash. Each list reserves as many places as it is given
// entries, so the two numbers should be changed together.
void Talmor_LevelData_WriteCompoundAnimations(Kelto_Chunk_Stream& rxStream)
{
    Kelto_CompoundAnimation_BlendTemplate xBlend;
    {
        Kelto_CompoundAnimation_BlendTemplate_Entry xEntry;
        xEntry.m_fFirstValue = 0.5f;
        xEntry.m_xKeys.Reserve(2);
        xEntry.m_xKeys.PushBack(Kelto_CompoundAnimation_BlendTemplate_Key{0.0f, 0x51A79610});
        xEntry.m_xKeys.PushBack(Kelto_CompoundAnimation_BlendTemplate_Key{1.0f, 0x51A79611});
        xBlend.GetEntries().Reserve(1);
        xBlend.GetEntries().PushBack(xEntry);
    }
    Talmor_LevelData_WriteCompoundChunk(rxStream, TALMOR_LEVELDATA_COMPOUND_BLEND, xBlend);

    Kelto_CompoundAnimation_FlinchTemplate xFlinch;
    {
        Kelto_CompoundAnimation_FlinchTemplate_Entry xEntry;
        // The minimum is above the maximum, so this is not a plain interval. Taken as radians it
        // runs from 5.5 through the full turn at about 6.283 and on to 0.8, roughly 1.58 wide.
        xEntry.m_fMinAngle = 5.5f;
        xEntry.m_fMaxAngle = 0.8f;
        xEntry.m_xAnimations.Reserve(2);
        xEntry.m_xAnimations.PushBack(0x51A79612);
        xEntry.m_xAnimations.PushBack(0x51A79613);
        xFlinch.GetEntries().Reserve(1);
        xFlinch.GetEntries().PushBack(xEntry);
    }
    Talmor_LevelData_WriteCompoundChunk(rxStream, TALMOR_LEVELDATA_COMPOUND_FLINCH, xFlinch);

    Kelto_CompoundAnimation_RandomAnim xRandom;
    xRandom.GetAnimations().Reserve(2);
    xRandom.GetAnimations().PushBack(0x51A79614);
    xRandom.GetAnimations().PushBack(0x51A79615);
    Talmor_LevelData_WriteCompoundChunk(rxStream, TALMOR_LEVELDATA_COMPOUND_RANDOM, xRandom);

    // A kind this server does not have, stepped over by its size; and no class at all.
    rxStream.BeginChunk(KELTO_CHUNK_ID('C', 'P', 'A', 'N'), 1, 0);
    // The 8 is the byte size of the two words after it. If more words are added, it has to grow by
    // 4 for each.
    rxStream << TALMOR_LEVELDATA_COMPOUND_UNKNOWN << 2u << TALMOR_LEVELDATA_COMPOUND_UNKNOWN_CLASS << 8u << 1u << 2u;
    rxStream.EndChunk();
    rxStream.BeginChunk(KELTO_CHUNK_ID('C', 'P', 'A', 'N'), 1, 0);
    rxStream << TALMOR_LEVELDATA_COMPOUND_NO_CLASS << 2u << 0u;
    rxStream.EndChunk();

    // One cached answer of two animations, the second never loaded.
    rxStream.BeginChunk(KELTO_CHUNK_ID('Q', 'C', 'C', 'A'), 1, 0);
    rxStream << 2u << 1u;
    rxStream << 1u << 1u << 0x51A79620u << 1u;
    // The 2 counts the hashes, of which the first is the blend written above.
    rxStream << 0u << 2u << TALMOR_LEVELDATA_COMPOUND_BLEND << TALMOR_LEVELDATA_COMPOUND_MISSING;
    rxStream.EndChunk();
}

void Talmor_LevelData_WriteTemplateEntry(Kelto_Chunk_Stream& rxStream, u32 uAnim)
{
    // Version 8: flags (names its animation), repeat, blend type, blend time, in curve, blend-out
    // time, out curve, random start range, animation, extra, no tags.
    rxStream << 8u << 0x40u << 0u << 2u << 0.2f << 0u << 0.0f << 0u << 0.0f << 1.0f << uAnim << 0u << 0u;
}

// The version written here belongs to the template block, not to the chunk. It decides which
// fields the caller must write next, so the two have to be changed together.
void Talmor_LevelData_WriteTemplateHead(Kelto_Chunk_Stream& rxStream, u32 uVersion, u32 uID, const char* szName)
{
    rxStream << uVersion << uID;
    rxStream.WriteChunkString(szName, (u32)std::strlen(szName));
}

// Writes five chunks of the same kind with versions 3, 2, 0, 1 and 4. Content that ends a chunk is
// put last in it, so that the templates before it are still read.
void Talmor_LevelData_WriteAnimTemplates(Kelto_Chunk_Stream& rxStream)
{
    const u32 uVKAT = KELTO_CHUNK_ID('V', 'K', 'A', 'T');
    rxStream.BeginChunk(uVKAT, 3, 0);
    // Counts the two tagged templates, the fidgets and the broken one, which makes 4.
    rxStream << 4u;
    // A tagged template linking the fidgets, twice under one ID: the second is refused.
    for (int i = 0; i < 2; ++i)
    {
        rxStream << 0u;
        // The ID is the same in both passes and only the name differs, which tells the two apart.
        Talmor_LevelData_WriteTemplateHead(rxStream, 6, TALMOR_LEVELDATA_ANIMTEMPLATE_SIT, i ? "SitAgain" : "Sit");
        rxStream << 1u << TALMOR_LEVELDATA_ANIMTEMPLATE_TAG;
        rxStream << 1u;
        Talmor_LevelData_WriteTemplateEntry(rxStream, TALMOR_LEVELDATA_ANIMTEMPLATE_ANIM);
        // The link names the fidget template by its ID before that template's own block appears,
        // since it comes later in this chunk.
        rxStream << 1u << (u8)1 << TALMOR_LEVELDATA_ANIMTEMPLATE_FIDGETS;
        rxStream << (u8)0 << 0u;
    }
    // A fidget template without tags: one fidget entry, weighted.
    rxStream << 1u << 3u;
    Talmor_LevelData_WriteTemplateHead(rxStream, 4, TALMOR_LEVELDATA_ANIMTEMPLATE_FIDGETS, "Fidgets");
    rxStream << 0u << 1u << 2u;
    Talmor_LevelData_WriteTemplateEntry(rxStream, TALMOR_LEVELDATA_ANIMTEMPLATE_ANIM);
    rxStream << 1.0f << 0u;
    rxStream << 30.0f << 10.0f << 1.0f << 0u << 5.0f << 6.0f << (u8)0;
    // An entry block of a version this server does not know ends the chunk.
    rxStream << 0u;
    Talmor_LevelData_WriteTemplateHead(rxStream, 6, TALMOR_LEVELDATA_ANIMTEMPLATE_BROKEN_ENTRY, "BrokenEntry");
    // The 9 stands where the entry writer puts its version 8, and no fields come after it.
    rxStream << 0u << 1u << 9u;
    rxStream.EndChunk();

    // A template block of a version this server does not know.
    rxStream.BeginChunk(uVKAT, 2, 0);
    rxStream << 1u << 0u << 7u << 0x51A797FFu;
    rxStream.EndChunk();

    // Version 0: a fidget template of the old kind 3; version 1: a plain one of no old type, then
    // the trailing word.
    rxStream.BeginChunk(uVKAT, 0, 0);
    rxStream << (s32)1 << 3u << 0u;
    Talmor_LevelData_WriteTemplateHead(rxStream, 2, TALMOR_LEVELDATA_ANIMTEMPLATE_OLD_FIDGETS, "OldFidgets");
    rxStream << 0u << 0u << 20.0f << 5.0f << 0.0f;
    rxStream.EndChunk();
    rxStream.BeginChunk(uVKAT, 1, 0);
    rxStream << (s32)1 << 0xFFFFFFFFu;
    Talmor_LevelData_WriteTemplateHead(rxStream, 5, TALMOR_LEVELDATA_ANIMTEMPLATE_OLD_PLAIN, "OldPlain");
    rxStream << 0u << 1u;
    Talmor_LevelData_WriteTemplateEntry(rxStream, TALMOR_LEVELDATA_ANIMTEMPLATE_ANIM);
    rxStream << 0u << (u8)0 << (s32)-1;
    rxStream.EndChunk();

    // The highest version used here, with nothing but a zero word for a body.
    rxStream.BeginChunk(uVKAT, 4, 0);
    rxStream << 0u;
    rxStream.EndChunk();
}

// Builds the entity's body in memory and returns its bytes, because the entity writer takes a
// finished body. The names go in as Kelto_String objects after their count, and the skin goes in
// as a hash.
std::vector<u8> Talmor_LevelData_AnimPreviewBody(const Kelto_Vector_3& xPosition,
                                                 const std::vector<const char*>& aszNames)
{
    Kelto_Chunk_Memory_Stream s(256, true);
    s << 3u;
    s << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)0;
    s << xPosition << Kelto_Matrix_3x3(Kelto_Maths::IdentityMatrix3x3);
    s << 1u << (u32)aszNames.size();
    for (const char* szName : aszNames)
        s << Kelto_String(szName);
    s << 1u << 3u << Kelto_GetHashID(TALMOR_LEVELDATA_PREVIEW_SKIN) << 0u << 0u;
    return Talmor_LevelData_Bytes(s);
}

// Writes everything the preview object names before the object itself. Two bones is the number
// used for the skin, the boxes and both animations, and it has to be changed in all of them at
// once.
void Talmor_LevelData_WriteAnimPreviewLevel(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_PREVIEW_SKIN, 14, 2, 0);
    // A section box a metre across around each bone: a model drawn every frame needs them.
    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'S', 'B', 'B'), 1, 0);
    Talmor_LevelData_WriteString(rxStream, TALMOR_LEVELDATA_PREVIEW_SKIN);
    rxStream << 2u;
    // Each box is centred where the skin writer places the bone, at y = -0.5 * i: from -0.5 to 0.5
    // for the first bone and from -1 to 0 for the second.
    for (int i = 0; i < 2; ++i)
        rxStream << -0.5f << 0.5f << (f32)i * -0.5f - 0.5f << (f32)i * -0.5f + 0.5f << -0.5f << 0.5f << 1u;
    rxStream.EndChunk();
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_PREVIEW_IDLE, 2, 1.0f, false, 0.0f);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_PREVIEW_WAVE, 2, 2.0f, false, 0.0f);
    Talmor_LevelData_WriteEntityBody(
        rxStream, TALMOR_LEVELDATA_PREVIEW_GUID, KeltoEntityClass_AnimPreviewObject,
        Talmor_LevelData_AnimPreviewBody(Kelto_Vector_3(4.0f, 0.0f, 12.0f),
                                         {TALMOR_LEVELDATA_PREVIEW_IDLE, TALMOR_LEVELDATA_PREVIEW_WAVE}),
        true);
}

// Reads exactly four characters, so the text must have at least that many; further ones are
// ignored.
u32 Talmor_LevelData_TableCode(const char* szCode)
{
    return KELTO_CHUNK_ID(szCode[0], szCode[1], szCode[2], szCode[3]);
}

// For chunks whose body is nothing but 32-bit words. An empty list gives a chunk without a body.
void Talmor_LevelData_WriteTableChunk(Kelto_Chunk_Stream& s, const char* szCode, u32 uVersion,
                                      std::initializer_list<u32> auWords, u32 uFlags)
{
    s.BeginChunk(Talmor_LevelData_TableCode(szCode), uVersion, uFlags);
    for (u32 u : auWords)
        s << u;
    s.EndChunk();
}

void Talmor_LevelData_WriteBlackboardTemplate(Kelto_Chunk_Stream& s, const char* szName)
{
    Kelto_Blackboard xTemplate;
    xTemplate.SetPrefix("Level");
    xTemplate.SetName(szName);
    // The hash is that of the prefix, a dot and the name, so Squad is hashed as Level.Squad. The
    // prefix is spelled out again here and has to be kept the same as the one set above.
    xTemplate.SetHashID(Kelto_GetHashID((std::string("Level.") + szName).c_str()));
    xTemplate.WriteToChunkStream(s);
}

// Writes one sequence, with fields that build up by version: version 2 adds the block with the
// GUIMenu.Fade text, and 3, 4 and 5 each add their own after it. Version 6 gets the same body as
// 5.
void Talmor_LevelData_WriteGUISequence(Kelto_Chunk_Stream& s, const char* szName, u32 uVersion)
{
    s.WriteChunkString(szName, (u32)std::string(szName).size());
    s << uVersion << 0x2u << 15u << (s32)1 << 2u << 0.0f << 0.5f << 0.0f << 1.0f << 1.0f << 0x3u;
    if (uVersion >= 2)
    {
        s << 0u;
        // The 12 is the length of the text and must be changed with it.
        s.WriteChunkString("GUIMenu.Fade", 12);
        s << (u8)0;
    }
    if (uVersion >= 3)
        s << (u8)1 << 0.25f;
    if (uVersion >= 4)
        s << 1u;
    if (uVersion >= 5)
        s << 6u << 1u << 3u << 1u << 0u << 0u << 0u << (u8)0 << (u8)0;
}

// The first chunk holds two sequences of different versions and then two named groups. The second
// is in the older chunk form, which has no groups, and carries a single sequence of version 6.
void Talmor_LevelData_WriteGUISequenceChunks(Kelto_Chunk_Stream& s)
{
    s.BeginChunk(Talmor_LevelData_TableCode("UIAN"), 1, 0);
    s << 2u;
    Talmor_LevelData_WriteGUISequence(s, "Level.Fade", 5);
    Talmor_LevelData_WriteGUISequence(s, "Level.Pulse", 2);
    s << 0u;
    s.WriteChunkString("Menus", 5);
    // The 2 counts the hashes after it, which are those of the two sequences above. The Level
    // group has a 0 there and no hashes.
    s << 1u << 2u << Kelto_GetHashID("Level.Fade") << Kelto_GetHashID("Level.Pulse");
    s << 0u;
    s.WriteChunkString("Level", 5);
    s << 0u << 0u;
    s.EndChunk();
    s.BeginChunk(Talmor_LevelData_TableCode("UIAN"), 0, 0);
    s << 1u;
    Talmor_LevelData_WriteGUISequence(s, "Nested.Newer", 6);
    s.EndChunk();
}

void Talmor_LevelData_WriteTableChunks(Kelto_Chunk_Stream& s)
{
    // The tools data of an entity: a 32-byte header, then data the server leaves unread.
    Talmor_LevelData_WriteTableChunk(s, "ENTT", 0, {2001, 0, 0, 0, 0xABCDu, 0xABCDu});
    // A face (version 3, with eye bones) and a face animation (version 2, with the eye tracks)
    // under their hashes, written by the facial animation system.
    Talmor_LevelData_WriteFace(s, 0xFACE0001u);
    Talmor_LevelData_WriteFaceAnimation(s, 0xFACE0002u);
    // The meta-tag library's versioned reader version 1, collection version 1, no tags: the
    // level's library is empty.
    Talmor_LevelData_WriteTableChunk(s, "META", 0x00010001u, {1, 1, 0});
    // A resource-file list: its count word, then the list the server does not read.
    Talmor_LevelData_WriteTableChunk(s, "RSFL", 0, {2, 0x11u, 0x22u});
    // A menu page, its audio, animator sequences and a text page. The audio table
    // names eight interface sounds, two more than the menus have types for: they take the
    // first six and drop the rest, which is reported.
    Talmor_LevelData_WriteTableChunk(s, "UIMP", 0, {7, 1});
    // The leading 8 counts the hashes and has to follow the list.
    Talmor_LevelData_WriteTableChunk(s, "UIAU", 0,
                                     {8, Kelto_GetHashID("ui_focus"), Kelto_GetHashID("ui_accept"),
                                      Kelto_GetHashID("ui_back"), Kelto_GetHashID("ui_navigate"),
                                      Kelto_GetHashID("ui_error"), Kelto_GetHashID("ui_slide"),
                                      Kelto_GetHashID("ui_spare_a"), Kelto_GetHashID("ui_spare_b")});
    Talmor_LevelData_WriteGUISequenceChunks(s);
    s.BeginChunk(Talmor_LevelData_TableCode("UITP"), 0, 0);
    s.WriteChunkString("Menus", 5);
    s << 7u;
    s.EndChunk();
    // No behaviour trees.
    Talmor_LevelData_WriteTableChunk(s, "VKBT", 0, {0});
    // A blackboard template in each form of the chunk.
    s.BeginChunk(Talmor_LevelData_TableCode("VKBB"), 0, 0);
    s << (s32)1;
    Talmor_LevelData_WriteBlackboardTemplate(s, "Squad");
    s.EndChunk();
    // With a header flag of 1 an extra zero word comes before the count, while the form with flag
    // 0 starts with the count.
    s.BeginChunk(Talmor_LevelData_TableCode("VKBB"), 0, 1);
    s << 0u << (s32)1;
    Talmor_LevelData_WriteBlackboardTemplate(s, "Actor");
    s.EndChunk();
    // A retail unit: an unused word, its name's string and page hashes, its blueprint type.
    Talmor_LevelData_WriteTableChunk(s, "DLRU", 0, {0, 0x5E7A11u, 0, 0x7E57B1u});
    // These codes all get the same three filler words, 12 bytes each.
    for (const char* szCode : {"ENGU", "LBAB", "LITE", "LSCL", "LVIS", "MLIN", "MSHC", "VISI"})
        Talmor_LevelData_WriteTableChunk(s, szCode, 0, {1, 2, 3});
}

// The bodies are just counting words with no structure: 20 bytes for the first chunk and 12 for
// each of the others.
void Talmor_LevelData_WriteObsoleteTableChunks(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteTableChunk(s, "ATBL", 0, {1, 2, 3, 4, 5});
    Talmor_LevelData_WriteTableChunk(s, "HANM", 0, {1, 2, 3});
    Talmor_LevelData_WriteTableChunk(s, "MRVB", 0, {1, 2, 3});
}

// The same two codes that the table chunks write at version 0, here at version 1. For VKBT the
// body is the same single zero, so the version is the only difference.
void Talmor_LevelData_WriteDamagedAIChunks(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteTableChunk(s, "VKBT", 1, {0});
    Talmor_LevelData_WriteTableChunk(s, "VKBB", 1, {0});
}
