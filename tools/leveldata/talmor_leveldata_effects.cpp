// Effects: particles, collision effects, decals, texture and facial animation. The parts it
// writes, and the levels that hold them: FacialAnimation (TestLevel37); TextureAnimationClash
// (TestLevel38); Decals (TestLevel47); CollisionEffects (TestLevel78); LevelEffectStats
// (TestLevel77).

#include "tools/leveldata/talmor_leveldata_levels.h"

// Writes the chunks of generated levels field by field into the stream it is handed: effect
// templates, blueprints, placed entities, faces and face animations, then weather, sky, decals,
// textures, light samples and fonts. A chunk writer opens its chunk, streams the body in the exact
// order a loader reads it, and closes it; where a version is passed in, it goes into the chunk
// header and often decides which fields the body holds. Small helpers for strings, curves,
// textures and font names are shared by those writers. Chunks refer to one another by hash, so the
// functions that write whole sets put a named template before the template that names it. The
// damaged sets reuse the ordinary writers with a version, count or size that does not fit.
void Talmor_LevelData_WriteEffectString(Kelto_Chunk_Stream& s, const char* szText)
{
    // The length passed leaves the terminator out, though the stored string has one: the block
    // size in Talmor_LevelData_WriteFSFXDisplacementMapBlock counts length plus terminator,
    // rounded up to 4 bytes.
    s.WriteChunkString(szText, (u32)std::strlen(szText));
}

// Every form ends in the same two samples; only the words in front of them differ. With 4
// components, old keys and value 0.5 the curve is the count 2, key 0.0 with four 0.5, key 1.0 with
// four 1.0, then 2 and eight sample floats: 20 words. The plain sample form of the same curve
// takes 11.
void Talmor_LevelData_WriteEffectCurve(Kelto_Chunk_Stream& s, u32 uComponents, u32 uForm, float fValue)
{
    auto Value = [&](float f) {
        for (u32 u = 0; u < uComponents; ++u)
            s << f;
    };
    // A key is its x followed by uComponents floats, so the key part grows with the width of the
    // curve just as the samples do.
    auto Keys = [&]() {
        s << 0.0f;
        Value(fValue);
        s << 1.0f;
        Value(2.0f * fValue);
    };
    switch (uForm)
    {
    // The oldest form has no format word: the key count stands where the later forms have 10000 or
    // above, which is how the two can be told apart.
    case TALMOR_LEVELDATA_CURVE_OLD_KEYS:
        s << 2u;
        Keys();
        break;
    case TALMOR_LEVELDATA_CURVE_KEYS:
        s << 10000u << 2u;
        Keys();
        break;
    case TALMOR_LEVELDATA_CURVE_CLAMPED_KEYS:
        s << 10001u << 2u;
        Keys();
        // The 12 bytes of clamping come after the keys: one word and two floats.
        s << 3u << 0.0f << 10.0f;
        break;
    // The 0 is the flag that denies the samples, yet the count and samples below are still written
    // behind it.
    case TALMOR_LEVELDATA_CURVE_UNFLAGGED_SAMPLES:
        s << 10002u << 0u;
        break;
    // Takes the sample form and any value the enum does not name.
    default:
        s << 10003u << 1u;
        break;
    }
    // Sample count, then fValue and twice it, matching the two keys above so that a curve gives
    // the same end values in whichever form it is stored.
    s << 2u;
    Value(fValue);
    Value(2.0f * fValue);
}

void Talmor_LevelData_WriteEffectTextureNamesChunk(Kelto_Chunk_Stream& s)
{
    s.BeginChunk(KELTO_CHUNK_ID('T', 'E', 'X', 'T'), KELTO_CHUNK_TEXTURENAMES_VERSION, 0);
    s << (s32)1;
    Talmor_LevelData_WriteEffectString(s, TALMOR_LEVELDATA_EFFECT_TEXTURE);
    s.EndChunk();
}

// Here v is the version of the texture part alone, stored as its first word. It is not the version
// of the chunk around it: a particle chunk of version 19 passes 2, an older one passes 1.
void Talmor_LevelData_WriteEffectTexture(Kelto_Chunk_Stream& s, u32 v)
{
    s << v;
    Talmor_LevelData_WriteEffectString(s, TALMOR_LEVELDATA_EFFECT_TEXTURE);
    s << 1u << 1u << 1u << 0.0f << 0.0f << 0.125f << 0.125f << 0.0f << 8.0f << true << false << true;
    if (v >= 2)
        s << false;
}

// The body depends on v at three points: the texture part's version, the extra word and the legacy
// value. Versions below 19 share one layout, so the version 17 chunk of the damaged set has the
// body of an 18 and differs only in its header.
void Talmor_LevelData_WriteParticleTemplateChunk(Kelto_Chunk_Stream& s, u32 v, u32 uHash, u32 uFlags,
                                                float fLegacyValue, u32 uForm, u32 uSoundHash)
{
    s.BeginChunk(KELTO_CHUNK_ID('F', 'X', 'P', 'T'), v, 0);
    s << uHash;
    Talmor_LevelData_WriteEffectString(s, "Spark");
    Talmor_LevelData_WriteEffectCurve(s, 4, uForm, 0.5f);
    // Taking the remainder by the unflagged form (4) keeps these curves within the four forms that
    // load without a report. From clamped keys (3) they run 3, 0, 1. The curve before the loop
    // uses uForm as given.
    for (u32 u = 0; u < 3; ++u)
        Talmor_LevelData_WriteEffectCurve(s, 1, (uForm + u) % TALMOR_LEVELDATA_CURVE_UNFLAGGED_SAMPLES, (float)(u + 1));
    Talmor_LevelData_WriteEffectTexture(s, v >= 19 ? 2 : 1);
    s << 2.0f << 0.5f << 0.1f << 0.0f << 1u;
    if (v < 19)
        s << 0u;
    // uSoundHash is the last word that both layouts share; the legacy value of versions below 19
    // goes behind it, not beside the extra word above.
    s << 1.0f << 0.5f << uFlags << 100.0f << 200.0f << 0.0f << uSoundHash;
    if (v < 19)
        s << fLegacyValue;
    // The texture part ends in three or four bools depending on its version, so the body need not
    // end on a word by itself.
    s.WriteAlignmentPadding();
    s.EndChunk();
}

// The eight curves step through the quiet forms from uForm, so one template covers all four forms
// twice: from 2 they run 2, 3, 0, 1, 2, 3, 0, 1. Each curve's value is its place plus one, which
// makes a curve read out of place show up.
void Talmor_LevelData_WriteSourceTemplateChunk(Kelto_Chunk_Stream& s, u32 v, u32 uHash, u32 uForm,
                                              u32 uParticleHash)
{
    s.BeginChunk(KELTO_CHUNK_ID('F', 'X', 'S', 'T'), v, 0);
    s << uHash;
    Talmor_LevelData_WriteEffectString(s, "Emitter");
    // The second and fourth curves are three floats wide and the other six are one wide. The
    // widths are not stored in the chunk, so they have to agree with the reader.
    for (u32 u = 0; u < 8; ++u)
        Talmor_LevelData_WriteEffectCurve(s, u == 1 || u == 3 ? 3 : 1, (uForm + u) % TALMOR_LEVELDATA_CURVE_UNFLAGGED_SAMPLES,
                                          (float)(u + 1));
    // The hash ties this source to its particle template, which has to be in the stream before it.
    s << 0.0f << -9.8f << 0.0f << uParticleHash;
    s << 1.0f << 0.0f << 0.5f << 1.0f << 1.0f << 1.0f << 1.0f << 0.0f << 100.0f << 5.0f;
    s << 32u << -1 << 1.0f << 0x1001u;
    s.EndChunk();
}

// The scalars between the curves are part of the layout, so a curve cannot be moved without them.
// The first curve takes uForm as it is and the later ones step on from it; from 0 they are 0, 1,
// 2, 3 and then 0, 1, 2. The body is the same for any v.
void Talmor_LevelData_WriteTrailTemplateChunk(Kelto_Chunk_Stream& s, u32 v, u32 uHash, u32 uForm)
{
    s.BeginChunk(KELTO_CHUNK_ID('F', 'X', 'T', 'T'), v, 0);
    s << uHash;
    Talmor_LevelData_WriteEffectString(s, "Smoke");
    Talmor_LevelData_WriteEffectCurve(s, 1, uForm, 1.0f);
    s << 0.0f << 1.0f << 0.0f;
    Talmor_LevelData_WriteEffectCurve(s, 1, (uForm + 1) % TALMOR_LEVELDATA_CURVE_UNFLAGGED_SAMPLES, 2.0f);
    s << 1.0f << 1.0f << 0.0f;
    Talmor_LevelData_WriteEffectCurve(s, 3, (uForm + 2) % TALMOR_LEVELDATA_CURVE_UNFLAGGED_SAMPLES, 3.0f);
    s << 1.0f;
    // The texture part is version 2 whatever v is, so it has four flags even in the chunk of
    // version 2 that the damaged set writes.
    Talmor_LevelData_WriteEffectTexture(s, 2);
    s << 0.0f;
    Talmor_LevelData_WriteEffectCurve(s, 4, (uForm + 3) % TALMOR_LEVELDATA_CURVE_UNFLAGGED_SAMPLES, 0.5f);
    for (u32 u = 0; u < 3; ++u)
        Talmor_LevelData_WriteEffectCurve(s, 1, (uForm + u) % TALMOR_LEVELDATA_CURVE_UNFLAGGED_SAMPLES, 4.0f);
    s << 1.0f << 1.0f << 10.0f << 1.0f << 1.0f << 1.0f << 10.0f << 0.0f << 1.0f << 100.0f << 200.0f << 1u;
    s.WriteAlignmentPadding();
    s.EndChunk();
}

// Sources 0 to 5 take their index as emission volume type and name the source template; source 6
// is the trail. Both hashes are the fixed ones of the level, so those two templates have to be
// written first, whatever uHash is given.
void Talmor_LevelData_WriteEffectTemplateChunk(Kelto_Chunk_Stream& s, u32 v, u32 uHash, u32 uForm)
{
    s.BeginChunk(KELTO_CHUNK_ID('F', 'X', 'E', 'T'), v, 0);
    s << uHash;
    Talmor_LevelData_WriteEffectString(s, "Blast");
    Talmor_LevelData_WriteEffectCurve(s, 4, uForm, 1.0f);
    Talmor_LevelData_WriteEffectCurve(s, 1, (uForm + 1) % TALMOR_LEVELDATA_CURVE_UNFLAGGED_SAMPLES, 1.0f);
    // Number of floats that follow each volume type, indexed by type. Type 1 is followed by six
    // floats, 1 to 6, and type 0 by none. No count is stored, so a wrong entry here shifts
    // everything after it.
    static const u32 s_auVolumeFloats[6] = {0, 6, 1, 3, 2, 3};
    // The closing 7 is the source count and has to equal the number of turns of the loop below.
    s << -1 << 1.0f << 0.0f << 100.0f << 10.0f << 7u;
    for (u32 uSource = 0; uSource < 7; ++uSource)
    {
        const bool bTrail = uSource == 6;
        s << (bTrail ? TALMOR_LEVELDATA_TRAIL_TEMPLATE_HASH : TALMOR_LEVELDATA_SOURCE_TEMPLATE_HASH);
        // The sources stand in a row, one unit apart along the first axis, each with an identity
        // 3x3 matrix and a further value of a tenth of its index.
        s << (float)uSource << 0.0f << 0.0f;
        s << 1.0f << 0.0f << 0.0f << 0.0f << 1.0f << 0.0f << 0.0f << 0.0f << 1.0f;
        s << 0.1f * (float)uSource;
        // The trail falls back to volume type 0, both because 6 is no type in the table and
        // because type 0 needs no floats.
        const u32 uType = bTrail ? 0 : uSource;
        s << (s32)uType << 1u;
        for (u32 u = 0; u < s_auVolumeFloats[uType]; ++u)
            s << (float)(u + 1);
        // Source 5 stores 6, the index of the trail source it feeds, and the rest store -1 for
        // none. If sources are added or moved, this index has to move too.
        s << -1 << (s8)(uSource == 5 ? 6 : -1) << bTrail;
    }
    s << 10.0f << 0x22u << 1u << 0xAAu << 0xBBu << 0u;
    // Version 20 differs from 19 by this one closing float.
    if (v >= 20)
        s << 0.5f;
    s.WriteAlignmentPadding();
    s.EndChunk();
}

// Follows the version 20 layout of Talmor_LevelData_WriteEffectTemplateChunk with a source count
// of 1, so a change to that layout has to be made here as well.
void Talmor_LevelData_WriteTrailEffectTemplateChunk(Kelto_Chunk_Stream& s, u32 uHash, u32 uTrailHash)
{
    s.BeginChunk(KELTO_CHUNK_ID('F', 'X', 'E', 'T'), 20, 0);
    s << uHash;
    Talmor_LevelData_WriteEffectString(s, "Tracer");
    Talmor_LevelData_WriteEffectCurve(s, 4, TALMOR_LEVELDATA_CURVE_SAMPLES, 1.0f);
    Talmor_LevelData_WriteEffectCurve(s, 1, TALMOR_LEVELDATA_CURVE_SAMPLES, 1.0f);
    s << -1 << 1.0f << 0.0f << 100.0f << 10.0f << 1u;
    s << uTrailHash << 0.0f << 0.0f << 0.0f;
    s << 1.0f << 0.0f << 0.0f << 0.0f << 1.0f << 0.0f << 0.0f << 0.0f << 1.0f;
    // Volume type 0 brings no floats, so the -1 follows straight after the 1. No trail is fed
    // (-1), and the closing true marks the source itself as a trail.
    s << 0.0f << (s32)0 << 1u << -1 << (s8)-1 << true;
    s << 10.0f << 0x22u << 1u << 0xAAu << 0xBBu << 0u << 0.5f;
    s.WriteAlignmentPadding();
    s.EndChunk();
}

void Talmor_LevelData_WriteFSFXDisplacementMapBlock(Kelto_Chunk_Stream& s, const char* szTexture)
{
    const u32 uLength = (u32)std::strlen(szTexture);
    // Stored length of the name: its characters and terminator, rounded up to 4 bytes.
    // "HazeMap.tga" has 11 characters and takes 12 bytes; a name of 12 characters would take 16.
    const s32 iNameBytes = (s32)(4 * ((uLength + 1 + 3) / 4));
    // Type, version, size and one more word head the block. The size counts only what follows
    // them: the hash word, the float and the name, so 8 + 12 = 20 for "HazeMap.tga". The sum is
    // formed before it is streamed, since + binds tighter than <<.
    s << 1000 << 1 << 8 + iNameBytes << 7 << 0u << 0.25f;
    Talmor_LevelData_WriteEffectString(s, szTexture);
}

// The fields before the blocks grow with the version: an integer from 2, a bool from 3, four
// floats from 4. A block is type, version, size and one word, then exactly that many bytes.
void Talmor_LevelData_WriteFSFXChunk(Kelto_Chunk_Stream& s, u32 v, u32 uHash, const char* szName,
                                     s32 iPayloadBytes)
{
    s.BeginChunk(KELTO_CHUNK_ID('F', 'S', 'X', '2'), v, 0);
    s << uHash;
    Talmor_LevelData_WriteEffectString(s, szName);
    if (v >= 2)
        s << 6;
    if (v >= 3)
        s << false;
    if (v >= 4)
        s << 0.0f << 0.0f << 0.5f << 0.5f;
    // One block head of type 1 and version 1 with the size given, and no payload at all. With 4096
    // the chunk ends right where those bytes should begin. A size of 0 also takes this path; only
    // negative values give the normal template.
    if (iPayloadBytes >= 0)
    {
        s << 1 << 1 << 1 << iPayloadBytes << 0;
        s.EndChunk();
        return;
    }
    // The block count has to match the three blocks written below: type 1, the displacement map
    // (1000) and the stencil flags (1001).
    s << 3;
    s << 1 << 2 << 8 << 0 << 1.0f << 2.0f;
    Talmor_LevelData_WriteFSFXDisplacementMapBlock(s, "HazeMap.tga");
    s << 1001 << 1 << 8 << 7 << 1u << 0u;
    // From version 3 the single bool above shifts the body off the word boundary.
    s.WriteAlignmentPadding();
    s.EndChunk();
}

// A list is its map count, then each map as a key, a pair count and the pairs. That is 9 words a
// list, so the three lists of an "APFO" of version 2 take 108 bytes. The list count itself is not
// stored.
void Talmor_LevelData_WriteOverrideChunk(Kelto_Chunk_Stream& s, u32 uCode, u32 v, u32 uLists)
{
    s.BeginChunk(uCode, v, 0);
    for (u32 uList = 0; uList < uLists; ++uList)
    {
        s << 2u;
        // The list index is added to the keys, so the maps of different lists never share a key.
        s << 0x0A0A0000u + uList << 2u << TALMOR_LEVELDATA_SOURCE_TEMPLATE_HASH << 0x0B0B0001u << 0x0C0C0002u
          << 0x0D0D0003u;
        s << 0x0E0E0000u + uList << 0u;
    }
    s.EndChunk();
}

// The templates of one kind get hashes of their own by an offset: 0x10 for the second particle and
// effect template, and the version for the full-screen ones. No template here takes the place of
// an earlier one, and each version stays available by its hash.
void Talmor_LevelData_WriteEffectChunks(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteEffectTextureNamesChunk(s);
    Talmor_LevelData_WriteParticleTemplateChunk(s, 18, TALMOR_LEVELDATA_PARTICLE_TEMPLATE_HASH, 0x1u, 0.25f,
                                                TALMOR_LEVELDATA_CURVE_OLD_KEYS);
    Talmor_LevelData_WriteParticleTemplateChunk(s, 19, TALMOR_LEVELDATA_PARTICLE_TEMPLATE_HASH + 0x10u, 0x4u | 0x20000u,
                                                0.0f, TALMOR_LEVELDATA_CURVE_CLAMPED_KEYS);
    Talmor_LevelData_WriteSourceTemplateChunk(s, 8, TALMOR_LEVELDATA_SOURCE_TEMPLATE_HASH, TALMOR_LEVELDATA_CURVE_KEYS);
    Talmor_LevelData_WriteTrailTemplateChunk(s, 8, TALMOR_LEVELDATA_TRAIL_TEMPLATE_HASH, TALMOR_LEVELDATA_CURVE_SAMPLES);
    // Both effect templates name the source and trail templates written just above.
    Talmor_LevelData_WriteEffectTemplateChunk(s, 19, TALMOR_LEVELDATA_EFFECT_TEMPLATE_HASH, TALMOR_LEVELDATA_CURVE_SAMPLES);
    Talmor_LevelData_WriteEffectTemplateChunk(s, 20, TALMOR_LEVELDATA_EFFECT_TEMPLATE_HASH + 0x10u,
                                              TALMOR_LEVELDATA_CURVE_OLD_KEYS);
    for (u32 v = 1; v <= 4; ++v)
        Talmor_LevelData_WriteFSFXChunk(s, v, TALMOR_LEVELDATA_FSFX_TEMPLATE_HASH + v, "Haze");
    Talmor_LevelData_WriteOverrideChunk(s, KELTO_CHUNK_ID('A', 'F', 'S', 'O'), 0, 1);
    // "APFO" holds two lists in versions 0 and 1 and three from version 2. The count has to follow
    // the version because the chunk does not state it.
    for (u32 v = 0; v <= 2; ++v)
        Talmor_LevelData_WriteOverrideChunk(s, KELTO_CHUNK_ID('A', 'P', 'F', 'O'), v, v >= 2 ? 3 : 2);
    for (u32 v = 0; v <= 1; ++v)
        Talmor_LevelData_WriteOverrideChunk(s, KELTO_CHUNK_ID('A', 'M', 'R', 'O'), v, 1);
}

void Talmor_LevelData_WriteOffStepFSFXChunk(Kelto_Chunk_Stream& s)
{
    s.BeginChunk(KELTO_CHUNK_ID('F', 'S', 'X', '2'), 4, 0);
    s << TALMOR_LEVELDATA_OFFSTEP_FSFX_HASH;
    Talmor_LevelData_WriteEffectString(s, "OffStep");
    s << 5 << true << 0.0f << 0.0f << 1.0f << 1.0f;
    s << 3;
    // Each size equals the payload behind its head: one float is 4 bytes, two are 8 and five are
    // 20. This is what lets a reader move on by size when it refuses a block or reads less than
    // all of it.
    s << 7 << 2 << 4 << 127u << 2.0f;
    s << 2 << 1 << 8 << 127u << 0.5f << 0.25f;
    s << 4 << 1 << 20 << 127u << 1.0f << 0.0f << 0.0f << 0.0f << 0.0f;
    s.EndChunk();
}

void Talmor_LevelData_WriteNewDisplacementMapFSFXChunk(Kelto_Chunk_Stream& s)
{
    s.BeginChunk(KELTO_CHUNK_ID('F', 'S', 'X', '2'), 4, 0);
    s << TALMOR_LEVELDATA_NEWMAP_FSFX_HASH;
    Talmor_LevelData_WriteEffectString(s, "NewMap");
    s << 5 << true << 0.0f << 0.0f << 1.0f << 1.0f;
    s << 3;
    // The two stencil blocks carry different values, 1 and 1 here and 3 and 2 after the map, so it
    // shows which of them was read.
    s << 1001 << 1 << 8 << 127u << 1u << 1u;
    s << 1000 << 2 << 40 << 127u;
    // Ten words make up the 40 bytes stated in the block head, so skipping by size lands exactly
    // on the stencil block below.
    for (u32 u = 0; u < 10; ++u)
        s << 0x5A5A5A5Au;
    s << 1001 << 1 << 8 << 127u << 3u << 2u;
    s.EndChunk();
}

// The offset 0x20 keeps these hashes apart from those of the good templates, so a refused chunk
// can't be taken for one that loaded. The "APFO" has the three lists of version 2 under version 3,
// so only its version is new.
void Talmor_LevelData_WriteDamagedEffectChunks(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteParticleTemplateChunk(s, 17, TALMOR_LEVELDATA_PARTICLE_TEMPLATE_HASH + 0x20u, 0x1u, 0.75f,
                                                TALMOR_LEVELDATA_CURVE_SAMPLES);
    Talmor_LevelData_WriteTrailTemplateChunk(s, 2, TALMOR_LEVELDATA_TRAIL_TEMPLATE_HASH + 0x20u,
                                             TALMOR_LEVELDATA_CURVE_SAMPLES);
    Talmor_LevelData_WriteOverrideChunk(s, KELTO_CHUNK_ID('A', 'P', 'F', 'O'), 3, 3);
    Talmor_LevelData_WriteFSFXChunk(s, 1, TALMOR_LEVELDATA_FSFX_TEMPLATE_HASH + 0x20u, "Broken", 4096);
    Talmor_LevelData_WriteOffStepFSFXChunk(s);
    Talmor_LevelData_WriteNewDisplacementMapFSFXChunk(s);
}

// Two blueprints of one type: a root without parent or parameters, and a group whose parent is the
// root. The group has an active limit of 4, a low threshold of 2 and one effect template.
void Talmor_LevelData_WritePFXGroupBlueprints(Kelto_Chunk_Stream& rxStream)
{
    const u32 uRoot = Kelto_GetHashID("PFXGroups");
    // Record layout: hash, version 10, hash, parent, parameter count; a parameter is its hash,
    // override 0, a marker, 0, the value kind (0 integer, 3 hash) and the value.
    auto Param = [&rxStream](u32 uHash, s32 iKind, u32 uValue) {
        rxStream << uHash << (s32)0 << 0xA5A5A5A5u << (s32)0 << iKind << uValue;
    };
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1 << Kelto_PFX_Group::BLUEPRINT_TYPE_HASH << (s32)2;
    rxStream << uRoot << (u32)10 << uRoot << (u32)0 << (s32)0;
    // The 3 is the parameter count and has to match the Param calls that follow; a fourth
    // parameter needs a 4 here.
    rxStream << TALMOR_LEVELDATA_PFX_GROUP_GOOD << (u32)10 << TALMOR_LEVELDATA_PFX_GROUP_GOOD << uRoot << (s32)3;
    Param(Kelto_PFX_Group::MAX_ACTIVE_HASH, 0, 4);
    Param(Kelto_PFX_Group::LOW_THRESHOLD_HASH, 0, 2);
    // Kind 3, since the value is a hash: the version 19 effect template that
    // Talmor_LevelData_WriteEffectChunks writes.
    Param(Kelto_GetHashID("EffectTemplate01"), 3, TALMOR_LEVELDATA_EFFECT_TEMPLATE_HASH);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// The number before each body is its size in bytes: 0 for the empty activation and 16 for the four
// words of the health message. Both blocks go to the same object, the activation first.
std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_CollisionEffectMessageBlocks()
{
    // Add (method 2) 0.0 health, damage type 0, no attacker.
    return {{(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_CFX_OBJECT_GUID, 0, {}},
            {(u16)TALMOR_MSGID_PHYSICALOBJECT_SETHEALTH, TALMOR_LEVELDATA_CFX_OBJECT_GUID, 16,
             {0u, 2u, 0u, (u32)KELTO_GUID_UNREGISTERED}}};
}

// Uses the record layout described in Talmor_LevelData_WritePFXGroupBlueprints: one blueprint
// without a parent and with two parameters, an effect template and a sound. Both values are
// hashes, so both have kind 3.
void Talmor_LevelData_WriteCollisionEffectBlueprints(Kelto_Chunk_Stream& rxStream)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1 << Talmor_CollisionFX_System::uEFFECT_BLUEPRINT_TYPE << (s32)1;
    rxStream << TALMOR_LEVELDATA_CFX_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_CFX_BLUEPRINT << (u32)0 << (s32)2;
    rxStream << Kelto_GetHashID("PFX.01") << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << TALMOR_LEVELDATA_CFX_PFX_TEMPLATE;
    rxStream << Talmor_CollisionFX_System::uSOUND_PARAM << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_CFX_SOUND;
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// The version 20 layout once more with a single source, as in
// Talmor_LevelData_WriteTrailEffectTemplateChunk. Here the source names a source template, so its
// last flag is false where the tracer's is true.
void Talmor_LevelData_WriteStatsEffectTemplateChunk(Kelto_Chunk_Stream& s, u32 uEffect,
                                                  u32 uSource)
{
    s.BeginChunk(KELTO_CHUNK_ID('F', 'X', 'E', 'T'), 20, 0);
    s << uEffect;
    Talmor_LevelData_WriteEffectString(s, "Glow");
    Talmor_LevelData_WriteEffectCurve(s, 4, TALMOR_LEVELDATA_CURVE_SAMPLES, 1.0f);
    Talmor_LevelData_WriteEffectCurve(s, 1, TALMOR_LEVELDATA_CURVE_SAMPLES, 1.0f);
    s << -1 << 1.0f << 0.0f << 100.0f << 10.0f << 1u;
    s << uSource << 0.0f << 0.0f << 0.0f;
    s << 1.0f << 0.0f << 0.0f << 0.0f << 1.0f << 0.0f << 0.0f << 0.0f << 1.0f;
    s << 0.0f << (s32)0 << 1u;
    s << -1 << (s8)-1 << false;
    s << 10.0f << 0x22u << 1u << 0xAAu << 0xBBu << 0u << 0.5f;
    s.WriteAlignmentPadding();
    s.EndChunk();
}

// Writes a whole chain from the bottom up: the texture, the particle that names it and the sound,
// the source that names the particle, and the effect that names the source. The caller supplies
// all four hashes, so several such chains can share a level.
void Talmor_LevelData_WriteLoopingEffectTemplates(Kelto_Chunk_Stream& rxStream, u32 uEffect, u32 uSource, u32 uParticle,
                                                 u32 uSound)
{
    Talmor_LevelData_WriteEffectTextureNamesChunk(rxStream);
    Talmor_LevelData_WriteParticleTemplateChunk(rxStream, 19, uParticle, 0u, 0.0f, TALMOR_LEVELDATA_CURVE_SAMPLES, uSound);
    Talmor_LevelData_WriteSourceTemplateChunk(rxStream, 8, uSource, TALMOR_LEVELDATA_CURVE_SAMPLES, uParticle);
    Talmor_LevelData_WriteStatsEffectTemplateChunk(rxStream, uEffect, uSource);
}

void Talmor_LevelData_WriteLevelEffectStats(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteLoopingEffectTemplates(rxStream, TALMOR_LEVELDATA_STATS_PFX_EFFECT, TALMOR_LEVELDATA_STATS_PFX_SOURCE,
                                                 TALMOR_LEVELDATA_STATS_PFX_PARTICLE, TALMOR_LEVELDATA_STATS_PFX_SOUND);
    // The entity's body is built in memory first, because Talmor_LevelData_WriteEntityBody takes
    // the finished bytes.
    Kelto_Chunk_Memory_Stream xBody(64, true);
    // The same fields in the same order as the start of a body in WriteTextureAnimationController,
    // where the version words and the active state are named constants.
    xBody << (s32)11 << (s32)6 << 0u << 0u << (u8)0 << (u8)1 << true << (s32)0;
    Kelto_Entity_PFX_EffectData xData;
    // Has to be the effect hash passed to the templates above, or the entity would name an effect
    // the level does not write.
    xData.m_uEffectTemplateHash = TALMOR_LEVELDATA_STATS_PFX_EFFECT;
    Kelto_Matrix_3x3 xIdentity;
    xIdentity.SetIdentity();
    xData.Write(xBody, Kelto_Vector_3(3.0f, 0.5f, 6.0f), xIdentity);
    xBody << 0.0f;
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_STATS_PFX_GUID, KeltoEntityClass_PFX_Effect,
                                     Talmor_LevelData_Bytes(xBody), true);
    // Two separate triggers, each with a guid, block and action of its own, so that on and off can
    // be fired independently.
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_STATS_PFX_ON_TRIGGER_GUID, TALMOR_LEVELDATA_STATS_PFX_ON_BLOCK,
                                        TALMOR_LEVELDATA_STATS_PFX_ON_ACTION);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_STATS_PFX_OFF_TRIGGER_GUID, TALMOR_LEVELDATA_STATS_PFX_OFF_BLOCK,
                                        TALMOR_LEVELDATA_STATS_PFX_OFF_ACTION);
}

namespace
{
// A texture-animation controller, placed inactive (its template active), playing the sequence
// given of the animation given at the speed given.
void WriteTextureAnimationController(Kelto_Chunk_Stream& rxStream, u32 uGuid, u32 uAnimation, u32 uSequence, f32 fSpeed)
{
    Kelto_Chunk_Memory_Stream xBody(64, true);
    xBody << KELTO_SERVERENTITY_ENVTEXTUREANIMCONTROL_VERSION_NUMBER;
    // The base entity part follows the controller's own version word and comes before the
    // controller's three values.
    xBody << (s32)Kelto_Entity_Server::CHUNK_VERSION << 0u << 0u << (u8)0 << (u8)KELTO_ENTITY_STATE_ACTIVE
          << true << (s32)0;
    xBody << uAnimation << uSequence << fSpeed;
    Talmor_LevelData_WriteEntityBody(rxStream, uGuid, (u16)KeltoEntityClass_EnvTextureAnimControl,
                                     Talmor_LevelData_Bytes(xBody));
}
} // namespace

void Talmor_LevelData_WriteTextureAnimation(Kelto_Chunk_Stream& rxStream)
{
    WriteTextureAnimationController(rxStream, TALMOR_LEVELDATA_TEXTURE_ANIMATION_CONTROLLER_GUID,
                                    TALMOR_LEVELDATA_TEXTURE_ANIMATION_HASH, TALMOR_LEVELDATA_TEXTURE_ANIMATION_SEQUENCE,
                                    TALMOR_LEVELDATA_TEXTURE_ANIMATION_SPEED);
}

// A "TXAN" of version 2 with one frame, in the layout of
// Talmor_LevelData_WriteTextureAnimationChunk. The name is the only thing that differs between two
// calls.
void Talmor_LevelData_WriteClashingTextureAnimation(Kelto_Chunk_Stream& rxStream, const char* szName)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('T', 'X', 'A', 'N'), 2, 0);
    rxStream.WriteChunkString(szName, (u32)std::strlen(szName));
    rxStream << 1u << 2.0f << 0x1u << 1u;
    rxStream << 0.5f << 0.0f << 0.0f << 1u << 2u;
    rxStream.EndChunk();
}

void Talmor_LevelData_WriteTextureAnimationClashLevel(Kelto_Chunk_Stream& rxStream)
{
    // The names differ only in their last two characters: "az" is 97 and 122, "b[" is 98 and 91.
    // Since 97 * 31 + 122 and 98 * 31 + 91 are both 3129, a hash that multiplies by 31 per
    // character gives both names one value.
    Talmor_LevelData_WriteClashingTextureAnimation(rxStream, "Water_az");
    Talmor_LevelData_WriteClashingTextureAnimation(rxStream, "Water_b[");
    WriteTextureAnimationController(rxStream, TALMOR_LEVELDATA_TEXTURE_ANIMATION_CLASH_GUID,
                                    TALMOR_LEVELDATA_TEXTURE_ANIMATION_CLASH_HASH, 2u, 1.5f);
}

// Fills a face with two muscle groups, one of a single pose and one of two, and with an eye rig,
// so that both kinds of group and the eye data pass through Talmor_LevelData_WriteFace.
void Talmor_LevelData_FillFace(Kelto_FacialAnimation_Face& rxFace)
{
    rxFace.SetNumMuscleGroups(2);
    rxFace.GetMuscleGroup(0)->Set(2, 1, TALMOR_LEVELDATA_FACE_POSE_A, 0);
    rxFace.GetMuscleGroup(1)->Set(3, 2, TALMOR_LEVELDATA_FACE_POSE_A, TALMOR_LEVELDATA_FACE_POSE_B);
    rxFace.SetEyeLimit(5, 0.2f);
    // Two eyeball bones and two others, with one of each pair on side A. The other side has no
    // flag of its own; it is the absence of the side A bit.
    const Kelto_FacialAnimation_EyeBone axBones[4] = {
        {3, 0.0f, 0.0f, -0.5f, 0.5f, KELTO_FACIALANIMATION_EYEBONE_EYEBALL | KELTO_FACIALANIMATION_EYEBONE_SIDE_A},
        {4, 0.0f, 0.0f, -0.5f, 0.5f, KELTO_FACIALANIMATION_EYEBONE_EYEBALL},
        {5, 0.6f, 0.3f, -0.8f, 0.4f, KELTO_FACIALANIMATION_EYEBONE_SIDE_A},
        {6, 0.6f, 0.3f, -0.8f, 0.4f, 0},
    };
    rxFace.SetEyeBones(axBones, 4);
}

// The first field of the keys climbs from 0 to 2, the duration set here, so the tracks end exactly
// with the animation.
void Talmor_LevelData_FillFaceAnimation(Kelto_FacialAnimation_FaceAnimation& rxAnimation)
{
    rxAnimation.SetDuration(2.0f);
    rxAnimation.SetNumMuscleGroupAnimations(2);
    const Kelto_FacialAnimation_MuscleGroupKey axKeys[] = {{0.0f, 0.0f, -1.0f}, {1.0f, 0.8f, 0.0f}, {2.0f, -0.5f, 1.0f}};
    rxAnimation.GetMuscleGroupAnimation(0)->SetKeys(axKeys, 3);
    // The second track shares the array but skips its first key, so it has two keys and begins at
    // 1 instead of 0.
    rxAnimation.GetMuscleGroupAnimation(1)->SetKeys(axKeys + 1, 2);
    rxAnimation.SetHasEyeParamAnimations(true);
    for (u32 j = 0; j < KELTO_FACIALANIMATION_EYE_NUMPARAM; ++j)
    {
        // The start value tells the parameters apart: parameter 3 runs from 0.3 to 0 over the 2
        // seconds.
        const Kelto_FacialAnimation_EyeParamKey axEye[] = {{0.0f, 0.1f * static_cast<f32>(j)}, {2.0f, 0.0f}};
        rxAnimation.GetEyeParamAnimation(j)->SetKeys(axEye, 2);
    }
}

void Talmor_LevelData_WriteFace(Kelto_Chunk_Stream& rxStream, u32 uHash)
{
    Kelto_FacialAnimation_Face xFace;
    Talmor_LevelData_FillFace(xFace);
    Kelto_FacialAnimation_System::WriteFaceChunk(uHash, xFace, rxStream);
}

void Talmor_LevelData_WriteFaceAnimation(Kelto_Chunk_Stream& rxStream, u32 uHash)
{
    Kelto_FacialAnimation_FaceAnimation xAnimation;
    Talmor_LevelData_FillFaceAnimation(xAnimation);
    Kelto_FacialAnimation_System::WriteFaceAnimationChunk(uHash, xAnimation, rxStream);
}

// The current face and animation go through the engine's own chunk writers, while the older and
// damaged ones are streamed by hand. In the hand-written chunks the format version is the second
// word of the body, after the hash; the version in the chunk header stays 1 throughout.
void Talmor_LevelData_WriteFacialAnimationLevel(Kelto_Chunk_Stream& s)
{
    const u32 uFace = KELTO_CHUNK_ID('F', 'A', 'C', 'E');
    const u32 uFaceAnimation = KELTO_CHUNK_ID('F', 'A', 'A', 'N');
    Talmor_LevelData_WriteFace(s, TALMOR_LEVELDATA_FACE_V3);
    // Version 1: one muscle group of one animation, no eye rig.
    s.BeginChunk(uFace, 1, 0);
    s << TALMOR_LEVELDATA_FACE_V1 << 1u << 1u << 1u << 0u << 1u << TALMOR_LEVELDATA_FACE_POSE_A;
    s.EndChunk();
    // Version 2: the same group, then the 88 bytes no reader uses.
    s.BeginChunk(uFace, 1, 0);
    s << TALMOR_LEVELDATA_FACE_V2 << 2u << 1u << 1u << 0u << 1u << TALMOR_LEVELDATA_FACE_POSE_A;
    // The constant is in bytes and the loop writes words, hence the division: 88 bytes are 22 zero
    // words.
    for (u32 u = 0; u < Kelto_FacialAnimation_Face::VERSION_2_SKIPPED_BYTES / 4; ++u)
        s << 0u;
    s.EndChunk();
    // The first face once more: read into the same face.
    Talmor_LevelData_WriteFace(s, TALMOR_LEVELDATA_FACE_V3);
    s.BeginChunk(uFace, 1, 0);
    // A face of body version 9 that holds only its hash and version; no group or rig follows.
    s << TALMOR_LEVELDATA_FACE_V9 << 9u;
    s.EndChunk();

    Talmor_LevelData_WriteFaceAnimation(s, TALMOR_LEVELDATA_FACEANIM_V2);
    // Version 1: 1 s, one track of two keys.
    s.BeginChunk(uFaceAnimation, 1, 0);
    s << TALMOR_LEVELDATA_FACEANIM_V1 << 1u << 1.0f << 1u << 1u << 2u;
    s << 0.0f << 0.0f << 0.0f << 1.0f << 1.0f << 0.0f;
    s.EndChunk();
    // A track count far beyond what the chunk holds.
    s.BeginChunk(uFaceAnimation, 1, 0);
    // The count asks for 16777216 tracks, but only two words stand behind it, so the chunk ends
    // long before that many could be read.
    s << TALMOR_LEVELDATA_FACEANIM_OVERRUN << 2u << 1.0f << 0x01000000u << 1u << 0u;
    s.EndChunk();
}

void Talmor_LevelData_WriteRenderString(Kelto_Chunk_Stream& s, const char* szText)
{
    s.WriteChunkString(szText, (u32)std::strlen(szText));
}

// Reads exactly four characters, so a shorter code has to be padded with spaces: "FOG" needs its
// trailing blank, as without it the terminator would become the fourth letter.
u32 Talmor_LevelData_RenderCode(const char* szCode)
{
    return KELTO_CHUNK_ID(szCode[0], szCode[1], szCode[2], szCode[3]);
}

// Fields come and go with the version, so each condition is a range and not just a lower bound.
// Version 13 has nearly all of the optional middle part, while 17 has dropped it and keeps only
// the preset count.
void Talmor_LevelData_WriteWeatherChunk(Kelto_Chunk_Stream& s, u32 v)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("WTHR"), v, 0);
    if (v < 10)
    {
        // Before version 10 the body opens with a block of old records: the count, five words and,
        // from version 4, nine words a record, so 18 here.
        const u32 uOldRecords = 2;
        s << uOldRecords << 1u << 2u << 3u << 4u << 5u;
        if (v >= 4)
            for (u32 u = 0; u < uOldRecords * 9; ++u)
                s << 0u;
    }
    // From here on all versions share one start: the version is repeated inside the body, ahead of
    // the first values.
    s << v << Kelto_Vector_3(1.0f, 2.0f, 3.0f) << 0.25f << 0.1875f << 0.15625f;
    if (v >= 8 && v < 17)
        s << 0u << 0u;
    s << 0.5f << 0.25f;
    if (v >= 11 && v < 14)
        s << 0u << 0u << 0u;
    if (v >= 13 && v < 17)
        s << 2u << 1.0f << 2.0f;
    if (v >= 11 && v < 14)
        s << (u8)1;
    if (v >= 12 && v < 17)
        s << 1u << 3.0f;
    if (v >= 16)
    {
        // Version 16 carries two presets and 17 an explicit count of zero, so both the filled and
        // the empty list are written.
        const u32 uPresets = v == 16 ? 2 : 0;
        s << uPresets;
        for (u32 u = 0; u < uPresets; ++u)
        {
            const char* szName = u == 0 ? "Rain" : "Snow";
            Talmor_LevelData_WriteRenderString(s, szName);
            // The hash is made from the same name that was just written, so the two cannot
            // disagree.
            s << (u32)Kelto_GetHashID(szName) << 1.0f << 1.0f << 5.0f << 10.0f << 16u << 0.25f << 2.0f << 16u << 0.25f
              << 0.0f << 2.0f << (0x3A1Eu + u) << 2.0f;
            Talmor_LevelData_WriteRenderString(s, u == 0 ? "weather\\rain_cylinder.tga" : "");
        }
    }
    s.EndChunk();
}

// The count is followed by one record per corona, and the later versions add to the record's end,
// apart from the three words that version 1 puts in front. A count of 0 is allowed and leaves only
// the head of the chunk.
void Talmor_LevelData_WriteCoronaChunk(Kelto_Chunk_Stream& s, u32 v, u32 uCount)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("CRNA"), v, 0);
    s << uCount;
    if (v >= 1)
        s << 0u;
    for (u32 u = 0; u < uCount; ++u)
    {
        if (v >= 1)
            s << 0u << 0u << 0u;
        // The first corona stores -1 and the others their own index. The third, for example,
        // stores 2, stands at (2, 3, 0) and ends in 2; that last word wraps to 0 at the ninth.
        s << 1.0f << 0.5f << 0.25f << 2.0f << (u == 0 ? (s32)-1 : (s32)u) << Kelto_Vector_3((float)u, 3.0f, 0.0f)
          << Kelto_Vector_3(0.0f, -1.0f, 0.0f) << (u & 7u);
        if (v >= 2)
            Talmor_LevelData_WriteRenderString(s, "corona");
        if (v >= 3)
            s << 0u;
        if (v >= 4)
            s << 0.75f;
    }
    s.EndChunk();
}

// Materials come first, then the sets that point at them by material id. The strings a material
// has depend on the version: four in 0 and 1, five in 2 and 3, and two from 4 on, where a texture
// hash word is added.
void Talmor_LevelData_WriteDecalsChunk(Kelto_Chunk_Stream& s, u32 v)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("DCAL"), v, 0);
    s << (s32)2;
    for (u32 u = 0; u < 2; ++u)
    {
        Talmor_LevelData_WriteRenderString(s, u == 0 ? "Blood" : "Scorch");
        Talmor_LevelData_WriteRenderString(s, "dropped");
        if (v <= 3)
        {
            Talmor_LevelData_WriteRenderString(s, "dropped");
            Talmor_LevelData_WriteRenderString(s, "dropped");
        }
        if (v == 2 || v == 3)
            Talmor_LevelData_WriteRenderString(s, "dropped");
        s << (0xDEC0u + u);
        if (v >= 4)
            s << 4u;
        s << (s32)64 << (s32)0;
        if (v >= 5)
            s << true;
        s << true << 0.2f << 5.0f << 30.0f;
        if (v >= 1)
            s << true << false << true;
        if (v >= 3)
            s << 1.0f << 2.0f << 3.0f << 4.0f;
    }
    s << (s32)2;
    for (u32 u = 0; u < 2; ++u)
    {
        Talmor_LevelData_WriteRenderString(s, u == 0 ? "BloodSplats" : "Empty");
        const s32 iRects = u == 0 ? 2 : 0;
        // 0xDEC0 + u is the id given to material u above, so each set finds its material. The
        // second set has no rectangles, which is why its count is written as 0.
        s << (0xDEC0u + u) << (0x5E70u + u) << true << iRects;
        for (s32 i = 0; i < iRects; ++i)
            s << 0.5f * (float)i << 0.0f << 0.5f << 0.5f << (s32)(i & 3) << 0.25f << 0.25f;
    }
    s.EndChunk();
}

// The layout of Talmor_LevelData_WriteDecalsChunk filled from the caller's materials and sets; a
// change to one has to be made in the other.
void Talmor_LevelData_WriteDecalsChunkOf(Kelto_Chunk_Stream& s, u32 v,
                                         const std::vector<Talmor_LevelData_DecalMaterial>& axMaterials,
                                         const std::vector<Talmor_LevelData_DecalSet>& axSets,
                                         s32 iSetCount)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("DCAL"), v, 0);
    s << (s32)axMaterials.size();
    for (const Talmor_LevelData_DecalMaterial& m : axMaterials)
    {
        Talmor_LevelData_WriteRenderString(s, m.szName);
        Talmor_LevelData_WriteRenderString(s, "dropped");
        if (v <= 3)
        {
            Talmor_LevelData_WriteRenderString(s, "dropped");
            Talmor_LevelData_WriteRenderString(s, "dropped");
        }
        if (v == 2 || v == 3)
            Talmor_LevelData_WriteRenderString(s, "dropped");
        s << m.uMaterialID;
        if (v >= 4)
            s << m.uTextureHash;
        s << m.iMaxDecals << (s32)0;
        if (v >= 5)
            s << m.bRestrict;
        s << m.bTimed << m.fFadeIn << m.fFadeOut << m.fLifeTime;
        if (v >= 1)
            s << m.abRendererFlags[0] << m.abRendererFlags[1] << m.abRendererFlags[2];
        if (v >= 3)
            s << m.afRendererValues[0] << m.afRendererValues[1] << m.afRendererValues[2] << m.afRendererValues[3];
    }
    // A non-negative iSetCount is stored in place of the real number, while the loop still writes
    // only the sets given. With 5 and two sets the chunk promises three that are not there. A
    // negative value stores the true size.
    s << (iSetCount >= 0 ? iSetCount : (s32)axSets.size());
    for (const Talmor_LevelData_DecalSet& x : axSets)
    {
        Talmor_LevelData_WriteRenderString(s, x.szName);
        s << x.uMaterialID << x.uSetID << x.bRandomRotation << (s32)x.axRects.size();
        for (const Talmor_LevelData_DecalRect& r : x.axRects)
            s << r.fU << r.fV << r.fWidth << r.fHeight << r.iFlags << r.fXHalfSize << r.fYHalfSize;
    }
    s.EndChunk();
}

void Talmor_LevelData_WriteTextureNamesChunk(Kelto_Chunk_Stream& s, u32 v)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("TEXT"), v, 0);
    s << (s32)3;
    for (const char* szName : {"textures\\rock.tga", "textures\\grass.tga", "textures\\atlas.tga"})
        Talmor_LevelData_WriteRenderString(s, szName);
    s.EndChunk();
}

// The version changes only the chunk header. The count of 3 equals the number of names in
// Talmor_LevelData_WriteTextureNamesChunk.
void Talmor_LevelData_WriteTextureFlagsChunk(Kelto_Chunk_Stream& s, u32 v)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("TXFL"), v, 0);
    s << (s32)3 << 0x5E87u << 0u << 0x10000u;
    s.EndChunk();
}

void Talmor_LevelData_WriteTextureStreamingChunk(Kelto_Chunk_Stream& s, u32 v)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("TXST"), v, 0);
    s << 2u;
    Talmor_LevelData_WriteRenderString(s, "envs\\TestGrounds\\streaming.tss");
    for (u32 u = 0; u < 2; ++u)
    {
        // Textures are named by the hash of their path without its extension. Only two of the
        // three named textures are listed; the atlas is left out. The second entry stores 1 and
        // 128.
        s << (u32)Kelto_GetHashID_NoExtension(u == 0 ? "textures\\rock.tga" : "textures\\grass.tga") << u << (64u * (u + 1));
        if (v >= 1)
            s << 7u;
    }
    s.EndChunk();
}

void Talmor_LevelData_WriteTextureAnimationChunk(Kelto_Chunk_Stream& s, u32 v)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("TXAN"), v, 0);
    // The version is part of the name ("Water_0" to "Water_3" in a full set), so the animations do
    // not replace one another when one level holds all versions.
    Talmor_LevelData_WriteRenderString(s, ("Water_" + std::to_string(v)).c_str());
    if (v >= 3)
        Talmor_LevelData_WriteRenderString(s, "dropped");
    s << 1u << 2.0f << 0x1u << 2u;
    for (u32 u = 0; u < 2; ++u)
    {
        s << 0.5f * (float)u << 0.0f << 0.5f * (float)u;
        if (v >= 1)
            s << 1u << 2u;
    }
    s.EndChunk();
}

void Talmor_LevelData_WriteTiledTextureChunk(Kelto_Chunk_Stream& s, u32 v)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("TTXT"), v, 0);
    s << (s32)2;
    Talmor_LevelData_WriteRenderString(s, "textures\\atlas.tga");
    if (v >= 2)
        s << (u32)Kelto_GetHashID_NoExtension("textures\\atlas.tga");
    for (u32 u = 0; u < 2; ++u)
    {
        // The two tiles split the atlas down the middle: the first runs from 0 to 0.5 across and
        // the second from 0.5 to 1, both over the full height.
        s << 0.5f * (float)u << 0.0f << 0.5f * (float)(u + 1) << 1.0f << 256.0f << 128.0f;
        Talmor_LevelData_WriteRenderString(s, u == 0 ? "Left" : "Right");
        if (v >= 2)
            s << (0x711Eu + u);
    }
    s.EndChunk();
}

void Talmor_LevelData_WriteVolumeTextureChunk(Kelto_Chunk_Stream& s, u32 v)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("VTEX"), v, 0);
    s << (s32)2;
    for (u32 uSide : {4u, 2u})
    {
        const u32 uDepth = uSide == 4 ? 4 : 1;
        s << (0x7E0u + uSide) << uSide << uSide << uDepth;
        // Four bytes for each texel: 4 * 4 * 4 * 4 = 256 for the cube and 2 * 2 * 1 * 4 = 16 for
        // the flat one. The size is not stored, so it has to follow from the three dimensions
        // written before it.
        s.WriteRepeatedByte(uSide * uSide * uDepth * 4, 0x80);
    }
    s.EndChunk();
}

void Talmor_LevelData_WriteOcclusionMeshChunk(Kelto_Chunk_Stream& s, u32 v)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("OCMH"), v, 0);
    s << 4u << (v == 0 ? 6u : 4u);
    // The bits of the index pick the corner of a 10 by 5 rectangle: 0 is (0, 0), 1 is (10, 0), 2
    // is (0, 5) and 3 is (10, 5).
    for (u32 u = 0; u < 4; ++u)
        s << Kelto_Vector_3((float)(u & 1) * 10.0f, (float)(u >> 1) * 5.0f, 20.0f);
    // Version 0 stores two triangles as six 32-bit indices. Later versions store one quad as four
    // 16-bit indices, in the order 0, 1, 3, 2 that goes round the edge; 0, 1, 2, 3 would cross
    // over. The index count above differs to match.
    if (v == 0)
        s << 0u << 1u << 2u << 2u << 1u << 3u;
    else
        s << (u16)0 << (u16)1 << (u16)3 << (u16)2;
    s.EndChunk();
}

// Both codes share one layout but for the tail that only a "SKYS" of version 13 has. Version 1 is
// the colour alone.
void Talmor_LevelData_WriteSkyBoxChunk(Kelto_Chunk_Stream& s, u32 v, bool bShader)
{
    s.BeginChunk(Talmor_LevelData_RenderCode(bShader ? "SKYS" : "SKYB"), v, 0);
    s << 40.0f << 45.0f << 50.0f;
    if (v != 1)
    {
        s << 0.5f;
        // The number of texture names is not stored and follows from the version: six in 2, seven
        // in 3 and 4, eight from 5 on.
        const u32 uNames = v == 2 ? 6 : (v <= 4 ? 7 : 8);
        for (u32 u = 0; u < uNames; ++u)
            Talmor_LevelData_WriteRenderString(s, ("sky_" + std::to_string(u) + ".tga").c_str());
        if (v >= 4)
            s << (v >= 6 ? 0x5u : 1u);
        // A block that only versions 7 to 11 have: 16 words in 7 and 8, 17 in 9 and 10, and 18 in
        // 11.
        if (v >= 7 && v <= 11)
        {
            s << 1u;
            for (u32 u = 0; u < 13; ++u)
                s << 0u;
            s << 1u << 0u;
            if (v >= 9)
                s << 0u;
            if (v >= 11)
                s << 0u;
        }
        if (v >= 8)
            s << 200.0f << 220.0f << 240.0f;
        if (v >= 10)
            Talmor_LevelData_WriteRenderString(s, "dropped");
        if (bShader && v == 13)
        {
            s << 1.0f << 2.0f << 3.0f;
            for (u32 u = 0; u < 6; ++u)
                s << 0.5f;
            s << (u8)1 << (u8)2 << (u8)3 << (u8)4;
            for (u32 u = 0; u < 6; ++u)
                s << 0.25f;
            s << (u8)5 << (u8)6;
            for (u32 u = 0; u < 4; ++u)
                s << 1.0f;
            for (u32 u = 0; u < 6; ++u)
                s << 0.75f;
            s << true;
        }
    }
    s.EndChunk();
}

// The 0x3 is passed as the chunk's flags and so travels in its header; the body is ten floats and
// nothing else.
void Talmor_LevelData_WriteFogChunk(Kelto_Chunk_Stream& s)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("FOG "), 1, 0x3u);
    s << 0.5f << 0.6f << 0.7f << 1.0f << 10.0f << 200.0f << 0.8f << 0.5f << 0.25f << 0.75f;
    s.EndChunk();
}

void Talmor_LevelData_WriteRenderSettingsChunk(Kelto_Chunk_Stream& s)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("REND"), 0, 0);
    Talmor_LevelData_WriteRenderString(s, "RenderSettings_TestGrounds");
    s.EndChunk();
}

void Talmor_LevelData_WriteGISolutionChunk(Kelto_Chunk_Stream& s, u32 v, u32 uFlags, u32 uCount)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("GISN"), v, uFlags);
    s << uCount;
    if (v == 3)
        s << 0u;
    // A sample is 15 words: three of position and four for each of three colours, as
    // Talmor_LevelData_WriteLevelGISamples lays them out. The values repeat every eight words,
    // from 0 to 0.875.
    for (u32 u = 0; u < uCount * 15; ++u)
        s << 0.125f * (float)(u % 8);
    s.EndChunk();
}

namespace
{
struct GISamplePoint
{
    f32 afPosition[3];
};

// Counts the nodes below and including i in a tree stored as an array, where node i has children
// 2i and 2i + 1 and uLast is the last index used. With 25 nodes the left child of the root heads
// 15 nodes and the right one 9.
u32 GISubtreeSize(u32 i, u32 uLast) { return i > uLast ? 0 : 1 + GISubtreeSize(2 * i, uLast) + GISubtreeSize(2 * i + 1, uLast); }

// Builds a balanced k-d tree in place: sorts the points along their widest axis, puts the
// splitting point at node i and recurses into both halves. The number of points has to equal the
// size of the subtree at i, which holds at the root and is kept by each split. The points are
// passed by value because each call sorts its own.
void PlaceGISamples(std::vector<GISamplePoint>& raxTree, std::vector<u32>& rauAxis, std::vector<GISamplePoint> axPoints,
                    u32 i)
{
    if (axPoints.empty())
        return;
    f32 afMin[3] = {1e30f, 1e30f, 1e30f};
    f32 afMax[3] = {-1e30f, -1e30f, -1e30f};
    for (const GISamplePoint& x : axPoints)
        for (u32 a = 0; a < 3; ++a)
        {
            afMin[a] = std::min(afMin[a], x.afPosition[a]);
            afMax[a] = std::max(afMax[a], x.afPosition[a]);
        }
    u32 uAxis = 0;
    // The comparison is strict, so a tie keeps the lower axis: the square level grid is first
    // split along x. Height, the same for all samples there, is never chosen.
    for (u32 a = 1; a < 3; ++a)
        if (afMax[a] - afMin[a] > afMax[uAxis] - afMin[uAxis])
            uAxis = a;
    std::sort(axPoints.begin(), axPoints.end(), [uAxis](const GISamplePoint& a, const GISamplePoint& b) {
        return a.afPosition[uAxis] < b.afPosition[uAxis];
    });
    // The split is set by the shape of the tree and not by the plain middle, so the array fills
    // without gaps. Of 25 points the one at sorted index 15 becomes the root, 15 go left and 9 go
    // right.
    const u32 uLeft = GISubtreeSize(2 * i, static_cast<u32>(raxTree.size()) - 1);
    raxTree[i] = axPoints[uLeft];
    rauAxis[i] = uAxis;
    PlaceGISamples(raxTree, rauAxis, std::vector<GISamplePoint>(axPoints.begin(), axPoints.begin() + uLeft), 2 * i);
    PlaceGISamples(raxTree, rauAxis, std::vector<GISamplePoint>(axPoints.begin() + uLeft + 1, axPoints.end()), 2 * i + 1);
}
} // namespace

void Talmor_LevelData_WriteLevelGISamples(Kelto_Chunk_Stream& s)
{
    // Every 20 m over an 80 m square round the origin, 1.5 m over the floor (the model's -y is up).
    std::vector<GISamplePoint> axPoints;
    for (s32 iX = -2; iX <= 2; ++iX)
        for (s32 iZ = -2; iZ <= 2; ++iZ)
            axPoints.push_back({{(f32)iX * 20.0f, -1.5f, (f32)iZ * 20.0f}});
    // One entry more than there are points, because the root is node 1: with node 0 as root, 2i
    // would lead back to itself. Entry 0 stays a zero sample, and the count stored below includes
    // it, so 26 for 25 points.
    std::vector<GISamplePoint> axTree(axPoints.size() + 1, GISamplePoint{{0.0f, 0.0f, 0.0f}});
    std::vector<u32> auAxis(axTree.size(), 0);
    PlaceGISamples(axTree, auAxis, axPoints, 1);
    s.BeginChunk(Talmor_LevelData_RenderCode("GISN"), 3, 0x2u);
    s << (u32)axTree.size() << 0u;
    for (u32 u = 0; u < axTree.size(); ++u)
    {
        // y's two low bits hold the sample's split axis.
        u32 uWord = 0;
        // The bits are copied out because the axis has to go into the float's stored form, not its
        // value. The axis is 0 to 2 and fits the two cleared bits: -1.5 is 0xBFC00000, and with
        // axis 2 it becomes 0xBFC00002, a height change far below a millimetre.
        std::memcpy(&uWord, &axTree[u].afPosition[1], sizeof(uWord));
        uWord = (uWord & ~3u) | auAxis[u];
        s << axTree[u].afPosition[0] << uWord << axTree[u].afPosition[2];
        // Per colour a constant term and the x, y, z terms: the sky's white light comes straight down (-y up),
        // as bright as the lookup's answer for a level without samples, so that what the soldiers see of a
        // lit body is as it was.
        for (u32 uChannel = 0; uChannel < 3; ++uChannel)
            s << 0.0f << 0.0f << -1.0f << 0.0f;
    }
    s.EndChunk();
}

// Font names take a fixed 100 bytes, not a chunk string. The buffer starts zeroed and at most 99
// characters are copied, so a long name is cut and a terminator always remains.
void Talmor_LevelData_WriteFontName(Kelto_Chunk_Stream& s, const char* szName)
{
    char acName[100] = {};
    std::memcpy(acName, szName, std::min(std::strlen(szName), sizeof(acName) - 1));
    s.Write(sizeof(acName), acName);
}

// Version 4 adds a bool to the head and two floats to every glyph. The second page has a size of 0
// and one glyph, against 256 by 128 and two glyphs for the first.
void Talmor_LevelData_WriteFontChunk(Kelto_Chunk_Stream& s, u32 v, const char* szName)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("FONT"), v, 0);
    Talmor_LevelData_WriteFontName(s, szName);
    s << 14.0f << 2u;
    if (v == 4)
        s << true;
    for (u32 uPage = 0; uPage < 2; ++uPage)
    {
        Talmor_LevelData_WriteFontName(s, uPage == 0 ? "fonts\\page0.tga" : "fonts\\page1.tga");
        const u32 uSize = uPage == 0 ? 256 : 0;
        const u32 uGlyphs = uPage == 0 ? 2 : 1;
        s << (s32)-1 << (s32)0 << (u16)'A' << (u16)'B' << uSize << (uSize / 2) << uGlyphs;
        for (u32 u = 0; u < uGlyphs; ++u)
        {
            s << 0.5f << 0.25f << 8.0f;
            if (v == 4)
                s << 16.0f << 1.0f;
            // The second value, -1, has the same bits as the 0xFFFF that
            // Talmor_LevelData_WriteAsciiFontChunks gives a glyph without kerning.
            s << (s16)1 << (s16)-1;
        }
    }
    s.EndChunk();
}

void Talmor_LevelData_WriteFontKerningChunk(Kelto_Chunk_Stream& s)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("FNTK"), 0, 0);
    s << 3u << (u16)1 << (u16)2 << (u16)3;
    s.EndChunk();
}

// One page with a glyph for every character from 0x20 to 0x7E, 95 in all. The glyphs sit in 8-wide
// cells on a page 1024 wide, so they use 760 of it; 'A' is cell 33 and starts at 264 / 1024.
void Talmor_LevelData_WriteAsciiFontChunks(Kelto_Chunk_Stream& s, const char* szName, float fHeight,
                                           bool bKerning)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("FONT"), 4, 0);
    Talmor_LevelData_WriteFontName(s, szName);
    s << fHeight << 1u << false;
    Talmor_LevelData_WriteFontName(s, "fonts\\dfont_page.tga");
    s << (s32)-1 << (s32)0 << (u16)0x20 << (u16)0x7E << 1024u << 16u << (u32)(0x7E - 0x20 + 1);
    for (u16 c = 0x20; c <= 0x7E; ++c)
    {
        // The kerning value is an index into the "FNTK" words written below: 'A' starts at word 0
        // and 'V' at word 3. 0xFFFF stands for no kerning.
        const u16 uKerning = !bKerning ? 0xFFFF : c == 'A' ? 0 : c == 'V' ? 3 : 0xFFFF;
        s << (float)(c - 0x20) * 8.0f / 1024.0f << 0.0f << 8.0f << 0.0f << 0.0f << c << uKerning;
    }
    s.EndChunk();
    if (!bKerning)
        return;
    s.BeginChunk(Talmor_LevelData_RenderCode("FNTK"), 0, 0);
    // Two records of three words each: a pair count, the following character and the shift. "AV"
    // closes up by 2 and "VA" by 1. If a record grows, the start index of 'V' above has to grow
    // with it.
    s << 6u << (u16)1 << (u16)'V' << (u16)-2 << (u16)1 << (u16)'A' << (u16)-1;
    s.EndChunk();
}

void Talmor_LevelData_WritePrimitiveRenderFontChunks(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteAsciiFontChunks(s, "Arial_11_Bold", 11.0f, false);
}

void Talmor_LevelData_WriteDefaultFontChunks(Kelto_Chunk_Stream& s)
{
    // Both sizes get the same glyph cells and kerning; only the name and height differ. Each call
    // writes its own kerning chunk directly after its font, since that chunk names no font.
    Talmor_LevelData_WriteAsciiFontChunks(s, "DefaultFont_14.fnt", 14.0f, true);
    Talmor_LevelData_WriteAsciiFontChunks(s, "DefaultFont_10.fnt", 10.0f, true);
}

void Talmor_LevelData_WriteSurplusFontChunks(Kelto_Chunk_Stream& s)
{
    for (const char* szName : {"Surplus_Six.fnt", "Surplus_Seven.fnt"})
        Talmor_LevelData_WriteAsciiFontChunks(s, szName, 12.0f, false);
}

// One chunk for each version in the ranges below. Kerning again goes straight after the font it
// belongs to, so the last loop writes the two in pairs rather than in separate loops.
void Talmor_LevelData_WriteRenderChunks(Kelto_Chunk_Stream& s)
{
    for (u32 v = 9; v <= 17; ++v)
        Talmor_LevelData_WriteWeatherChunk(s, v);
    for (u32 v = 0; v <= 3; ++v)
        Talmor_LevelData_WriteTextureNamesChunk(s, v);
    for (u32 v = 0; v <= 1; ++v)
        Talmor_LevelData_WriteTextureFlagsChunk(s, v);
    for (u32 v = 0; v <= 1; ++v)
        Talmor_LevelData_WriteTextureStreamingChunk(s, v);
    for (u32 v = 0; v <= 3; ++v)
        Talmor_LevelData_WriteTextureAnimationChunk(s, v);
    for (u32 v = 0; v <= 3; ++v)
        Talmor_LevelData_WriteTiledTextureChunk(s, v);
    Talmor_LevelData_WriteVolumeTextureChunk(s, 0);
    for (u32 v = 0; v <= 1; ++v)
        Talmor_LevelData_WriteOcclusionMeshChunk(s, v);
    for (u32 v = 0; v <= 4; ++v)
        Talmor_LevelData_WriteCoronaChunk(s, v);
    for (u32 v = 0; v <= 5; ++v)
        Talmor_LevelData_WriteDecalsChunk(s, v);
    // The two sky codes go through the same 13 versions, which makes 26 chunks.
    for (bool bShader : {false, true})
        for (u32 v = 1; v <= 13; ++v)
            Talmor_LevelData_WriteSkyBoxChunk(s, v, bShader);
    Talmor_LevelData_WriteFogChunk(s);
    Talmor_LevelData_WriteRenderSettingsChunk(s);
    for (u32 v = 0; v <= 3; ++v)
        Talmor_LevelData_WriteGISolutionChunk(s, v);
    for (u32 v = 3; v <= 4; ++v)
    {
        Talmor_LevelData_WriteFontChunk(s, v, v == 3 ? "Debug.fnt" : "Menu.large.fnt");
        Talmor_LevelData_WriteFontKerningChunk(s);
    }
}

// Mixes chunks with an unusual flag or version, one cut short and two that are empty, mostly by
// passing other arguments to the ordinary writers.
void Talmor_LevelData_WriteDamagedRenderChunks(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteGISolutionChunk(s, 3, 0x1u);
    Talmor_LevelData_WriteVolumeTextureChunk(s, 1);
    s.BeginChunk(Talmor_LevelData_RenderCode("FONT"), 3, 0);
    Talmor_LevelData_WriteFontName(s, "Broken.fnt");
    // Promises 1000 pages and ends there, so not even the first page can be read.
    s << 14.0f << 1000u;
    s.EndChunk();
    // With no coronas the chunk is only its count and the one word that follows from version 1 on;
    // the light samples below likewise shrink to a count of 0.
    Talmor_LevelData_WriteCoronaChunk(s, 4, 0);
    Talmor_LevelData_WriteGISolutionChunk(s, 2, 0x2u, 0);
}
