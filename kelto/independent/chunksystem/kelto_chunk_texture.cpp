/*
 * Reads the texture chunks: names, flags, streaming tables, animations, tiled textures and volume
 * textures. Static registrars tie each chunk ID to a function that rebuilds the header record and
 * calls its Process, which reads the body and passes results to an installed target, animation
 * store or material system. Those may be absent, and the body is still consumed. The name chunk
 * sets up the conversion from file index to texture that the flag chunk looks up, so names must be
 * read before flags. Counts are tested against the bytes left before they drive a loop or an
 * allocation.
 */
#include "kelto/independent/chunksystem/kelto_chunk_texture.h"

#include <strings.h>

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_body_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_material.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc/chunksystem/kelto_platform_chunk_loaders.h"

namespace
{
// Both pointers are null until their Install is called, and the readers test them before use.
Kelto_Chunk_TextureTarget* s_pxTextureTarget = nullptr;
Kelto_Chunk_TextureAnimationStore* s_pxAnimationStore = nullptr;

template <class TRecord> TRecord FromHeader(const u32* puHeader)
{
    TRecord xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord;
}
template <class TRecord> bool ReadFromStream(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return FromHeader<TRecord>(puHeader).Process(xStream);
}
// This reader is given a file handle instead of a stream, so it cannot go through ReadFromStream.
// Process builds its own stream from the handle.
bool ReadStreamingChunk(u32* puHeader, s32 iFileHandle)
{
    return FromHeader<Kelto_Chunk_Texture_Streaming>(puHeader).Process(iFileHandle);
}
const Kelto_Chunk_ReaderRegistrar g_xNames(KELTO_CHUNK_ID('T', 'E', 'X', 'T'), &ReadFromStream<Kelto_Chunk_TextureNames>);
const Kelto_Chunk_ReaderRegistrar g_xFlags(KELTO_CHUNK_ID('T', 'X', 'F', 'L'), &ReadFromStream<Kelto_Chunk_TextureFlags>);
const Kelto_Chunk_ReaderRegistrar g_xStreaming(KELTO_CHUNK_ID('T', 'X', 'S', 'T'), &ReadStreamingChunk);
const Kelto_Chunk_ReaderRegistrar g_xAnimation(KELTO_CHUNK_ID('T', 'X', 'A', 'N'),
                                               &ReadFromStream<Kelto_Chunk_TextureAnimation>);
const Kelto_Chunk_ReaderRegistrar g_xTiled(KELTO_CHUNK_ID('T', 'T', 'X', 'T'), &ReadFromStream<Kelto_Chunk_TiledTexture>);
const Kelto_Chunk_ReaderRegistrar g_xVolume(KELTO_CHUNK_ID('V', 'T', 'E', 'X'),
                                            &ReadFromStream<Kelto_Chunk_VolumeTextureData>);

const u32 TEXTURE_NAME_BUFFER = 200;
const u32 STREAMING_NAME_BUFFER = 128;
const u32 ANIMATION_NAME_BUFFER = 128;

// Reports a count that does not fit the chunk; true when it fits.
bool CountFits(const char* szChunk, s64 iCount, u64 uEach, const char* szWhat, const Kelto_Chunk_Stream& rxStream)
{
    // The count is signed 64-bit so that s32 and u32 counts both arrive unchanged, and a negative
    // one is refused before the cast. uEach is the least an item can take: 1000 names at 4 bytes
    // need 4000 bytes left. Items with strings may still be longer, so passing is no proof that
    // all of them fit.
    if (iCount >= 0 && (u64)iCount * uEach <= rxStream.GetBytesLeft())
        return true;
    KELTO_ASSERTF(false, "%s chunk: %lld %s do not fit the %u bytes left", szChunk, (long long)iCount, szWhat,
                  rxStream.GetBytesLeft());
    return false;
}

// A chunk string into a buffer of the given size; the null string gives an empty name.
void ReadName(Kelto_Chunk_Stream& rxStream, char* pcBuffer, u32 uCapacity)
{
    // Clearing the buffer first means the four bytes compared below are set even for a shorter
    // name. uCapacity must be at least 4.
    std::memset(pcBuffer, 0, uCapacity);
    rxStream.ReadString(pcBuffer, uCapacity);
    u32 uFirstWord = 0;
    std::memcpy(&uFirstWord, pcBuffer, 4);
    if (uFirstWord == KELTO_CHUNK_NULL_STRING)
        pcBuffer[0] = 0;
}

// Half a texel towards the origin; a size of 0 leaves the coordinate.
float HalfTexelShifted(float f, float fSize)
{
    // With f = 0.5 and a size of 256 the result is 0.5 - 0.5 / 256 = 0.498046875. The zero test
    // avoids a division by zero.
    return fSize != 0.0f ? f - 0.5f / fSize : f;
}
} // namespace

void Kelto_Chunk_TextureTarget::Install(Kelto_Chunk_TextureTarget* pxTarget)
{
    s_pxTextureTarget = pxTarget;
}

Kelto_Chunk_TextureTarget* Kelto_Chunk_TextureTarget::GetInstance()
{
    return s_pxTextureTarget;
}

void Kelto_Chunk_TextureAnimationStore::Install(Kelto_Chunk_TextureAnimationStore* pxStore)
{
    s_pxAnimationStore = pxStore;
}

Kelto_Chunk_TextureAnimationStore* Kelto_Chunk_TextureAnimationStore::GetInstance()
{
    return s_pxAnimationStore;
}

bool Kelto_Chunk_TextureNames::Process(Kelto_Chunk_Stream& rxStream) const
{
    const u32 v = m_xHeader.m_uVersion;
    KELTO_ASSERT(v <= KELTO_CHUNK_TEXTURENAMES_VERSION, "Unknown chunk version");
    const s32 iCount = m_iNumberOfTextures;
    // Even an empty or null name takes four bytes in the stream, which gives the least size used
    // here.
    if (!CountFits("Texture names", iCount, 4, "names", rxStream))
        return false;
    // Without an installed texture table the names are read and dropped; the old files'
    // materials go to the installed material interface.
    Kelto_Chunk_TextureTarget* pxTarget = s_pxTextureTarget;
    const s32 iGroup = pxTarget ? pxTarget->GetCurrentGroup() : 0;
    // Only versions up to 2 create a material for each texture name. For later versions the
    // pointer stays null and the material steps below are skipped.
    Kelto_Chunk_MaterialSystem* pxMaterials = v <= 2 ? Kelto_Chunk_MaterialSystem::GetInstance() : nullptr;
    // The conversion lists are sized before the loop because each pass fills in the entry for its
    // index i.
    if (pxTarget)
        pxTarget->MakeConversionList((u32)iCount);
    if (pxMaterials)
        pxMaterials->SetConversionListSize(iCount);
    for (s32 i = 0; i < iCount; ++i)
    {
        char acName[TEXTURE_NAME_BUFFER];
        ReadName(rxStream, acName, sizeof(acName));
        // Index i is the texture's number in the file, which other chunks use to refer to it.
        // Without a target the result is -1, and that is also what an old file's material
        // receives.
        const s32 iTexture = pxTarget ? pxTarget->LoadTextureWithConversion(acName, (u32)i, iGroup) : -1;
        Kelto_Material* pxMaterial = nullptr;
        if (pxMaterials)
        {
            const s32 iMaterialID = pxMaterials->CreateMaterialForOriginalIndex(i);
            if (iMaterialID != -1)
            {
                pxMaterial = pxMaterials->GetMaterial(iMaterialID);
                KELTO_ASSERT(pxMaterial, "pxMaterial");
                if (pxMaterial)
                    pxMaterial->m_aiTextures[0] = iTexture;
            }
        }
        // The hook runs once for each name, with null when no material was made.
        Kelto_Chunk_Loaders::MaterialReadHook(pxMaterial);
    }
    return true;
}

bool Kelto_Chunk_TextureFlags::Process(Kelto_Chunk_Stream& rxStream) const
{
    const u32 v = m_xHeader.m_uVersion;
    KELTO_ASSERT(v <= KELTO_CHUNK_TEXTUREFLAGS_VERSION, "Unknown chunk version");
    const s32 iCount = m_iNumberOfTextures;
    if (!CountFits("Texture flags", iCount, 4, "flag words", rxStream))
        return false;
    // Without an installed texture table the flags are read and dropped.
    Kelto_Chunk_TextureTarget* pxTarget = s_pxTextureTarget;
    Kelto_Chunk_MaterialSystem* pxMaterials = Kelto_Chunk_MaterialSystem::GetInstance();
    for (s32 i = 0; i < iCount; ++i)
    {
        u32 uFlags = 0;
        rxStream >> uFlags;
        // Flags are only ever added, so a zero word would change nothing.
        if (uFlags == 0)
            continue;
        if (v == 0)
        {
            // Old files kept the material's bits with the texture's.
            const u32 uMaterialBits = uFlags & KELTO_TEXTUREFLAGS_MATERIAL_BITS;
            if (uMaterialBits && pxMaterials)
                if (Kelto_Material* pxMaterial = pxMaterials->GetMaterial(pxMaterials->GetMaterialIDForOriginalIndex(i)))
                    pxMaterial->m_uFlags |= uMaterialBits;
            // The material bits are taken out even when no material received them, so they never
            // reach the texture. If nothing else was set, the texture is left alone.
            uFlags &= ~KELTO_TEXTUREFLAGS_MATERIAL_BITS;
        }
        if (pxTarget && uFlags)
        {
            // A number that names no texture gives its flags to none.
            const s32 iTexture = pxTarget->ConvertOriginalIndex(i);
            // The new bits are merged with those already there: a texture with flags 1 that reads
            // 4 ends with 5.
            if (iTexture != -1)
                pxTarget->SetTextureFlags(iTexture, pxTarget->GetTextureFlags(iTexture) | uFlags);
        }
    }
    return true;
}

bool Kelto_Chunk_Texture_Streaming::Process(s32 iFileHandle) const
{
    const u32 v = m_xHeader.m_uVersion;
    // The stream is built from the file handle, the header words already read and the size of this
    // record, so reading starts at the body.
    Kelto_Chunk_Body_Stream xBody(iFileHandle, &m_xHeader.m_uType, sizeof(*this));
    u32 uCount = 0;
    xBody >> uCount;
    char acName[STREAMING_NAME_BUFFER];
    ReadName(xBody, acName, sizeof(acName));
    // The overrun test comes before the count is used, since a body that ended early gives no
    // dependable count. An entry is three words, 12 bytes, and from version 1 four words, 16
    // bytes.
    if (xBody.HasOverrun() || !CountFits("Texture streaming", uCount, v >= 1 ? 16 : 12, "entries", xBody))
        return false;
    // The streaming file lies beside the data file: its folder is spelt as the data file's.
    Kelto_Chunk_MatchPathToLoadingFile(iFileHandle, acName);
    // Without an installed streaming table the entries are read and dropped.
    Kelto_Chunk_TextureTarget* pxTarget = s_pxTextureTarget;
    if (pxTarget)
    {
        // The count is given before any entry, because the entries are then set by their index in
        // that table.
        pxTarget->SetStreamingFileName(acName);
        pxTarget->SetWorldTextureCount(uCount);
    }
    for (u32 u = 0; u < uCount; ++u)
    {
        // The second platform word stays 0 for version 0, which does not store it.
        u32 uHash = 0, uPlatformWord = 0, uSize = 0, uPlatformWord2 = 0;
        xBody >> uHash >> uPlatformWord >> uSize;
        if (v >= 1)
            xBody >> uPlatformWord2;
        // Entries beyond the table were refused with its count; they are read past.
        if (pxTarget)
            pxTarget->SetStreamingEntry(u, uHash, uPlatformWord, uSize, uPlatformWord2);
    }
    return true;
}

bool Kelto_Chunk_TextureAnimation::Process(Kelto_Chunk_Stream& rxStream) const
{
    const u32 v = m_xHeader.m_uVersion;
    KELTO_ASSERT(v <= KELTO_CHUNK_TEXTUREANIMATION_VERSION, "Unknown chunk version");
    char acName[ANIMATION_NAME_BUFFER];
    ReadName(rxStream, acName, sizeof(acName));
    const u32 uHash = Kelto_GetHashID(acName);
    // Without a store the animation is read, checked and dropped.
    Kelto_Chunk_TextureAnimationStore* pxStore = s_pxAnimationStore;
    // The store is keyed by hash, so a second animation with the same hash is refused and the
    // first one stays. The assert fires only if the names differ beyond letter case; loading the
    // same animation again just returns false.
    if (pxStore)
        if (const char* szExisting = pxStore->FindTextureAnimation(uHash))
        {
            KELTO_ASSERTF(strcasecmp(szExisting, acName) == 0,
                          "Texture animations '%s' and '%s' share the same hash ID.\nOne of these will need to have "
                          "their names changed.",
                          szExisting, acName);
            return false;
        }
    if (v >= 3)
        rxStream.SkipStringObject();
    u32 uSequences = 0;
    rxStream >> uSequences;
    if (!CountFits("Texture animation", uSequences, 12, "sequences", rxStream))
        return false;
    // The animation is built in full under local ownership and reaches the store only at the end.
    // A failure in a later sequence frees it all and leaves the store unchanged.
    std::unique_ptr<Kelto_TextureAnimation> pxAnimation(new Kelto_TextureAnimation);
    pxAnimation->m_xName = acName;
    // The count was tested against 12 bytes a sequence, the size of its duration, flags and frame
    // count, so the resize is bounded by the size of the chunk.
    pxAnimation->m_axSequences.resize(uSequences);
    const u32 uFrameBytes = v >= 1 ? 20 : 12;
    for (Kelto_TextureAnimation_Sequence& rxSequence : pxAnimation->m_axSequences)
    {
        u32 uFrames = 0;
        rxStream >> rxSequence.m_fDuration >> rxSequence.m_uFlags >> uFrames;
        KELTO_ASSERT(uFrames, "Texture animation sequences should contain at least one frame");
        // The frame size depends on the version: three floats make 12 bytes, and the two extra
        // words from version 1 make 20. Three frames of version 1 need 60 bytes.
        if (!CountFits("Texture animation", uFrames, uFrameBytes, "frames", rxStream))
            return false;
        rxSequence.m_axFrames.resize(uFrames);
        for (Kelto_TextureAnimation_Frame& rxFrame : rxSequence.m_axFrames)
        {
            rxStream >> rxFrame.m_fOffsetU >> rxFrame.m_fOffsetV >> rxFrame.m_fStart;
            if (v >= 1)
                rxStream >> rxFrame.m_auValues[0] >> rxFrame.m_auValues[1];
            // Version 1 stores the two words but they are not kept. They must still be read above,
            // or the next frame would start 8 bytes early.
            if (v < 2)
                rxFrame.m_auValues[0] = rxFrame.m_auValues[1] = 0;
        }
    }
    if (pxStore)
        pxStore->AddTextureAnimation(uHash, pxAnimation);
    return true;
}

bool Kelto_Chunk_TiledTexture::Process(Kelto_Chunk_Stream& rxStream) const
{
    const u32 v = m_xHeader.m_uVersion;
    KELTO_ASSERT(v <= KELTO_CHUNK_TILEDTEXTURE_VERSION, "Tiled Texture - Unsupported Chunk version!");
    Kelto_String xTextureName;
    rxStream.ReadStringObject(&xTextureName);
    u32 uTextureHash = 0;
    // Versions below 2 have no stored texture hash, so it is made from the name without its
    // extension. A null name is hashed as an empty string.
    if (v >= 2)
        rxStream >> uTextureHash;
    else
        uTextureHash = Kelto_GetHashID_NoExtension(xTextureName.GetString() ? xTextureName.GetString() : "");
    const s32 iCount = m_iNumberOfTiles;
    // A tile takes six floats and a string of at least 4 bytes, 28 in all. From version 2 a key
    // follows, which makes 32.
    if (!CountFits("Tiled texture", iCount, v >= 2 ? 32 : 28, "tiles", rxStream))
        return false;
    // Without an installed tile table the tiles are read and dropped.
    Kelto_Chunk_TextureTarget* pxTarget = s_pxTextureTarget;
    for (s32 i = 0; i < iCount; ++i)
    {
        Kelto_TiledTexture xTile;
        // All tiles of the chunk share one texture, so each gets the same name and hash.
        xTile.m_xName = xTextureName;
        xTile.m_uTextureHash = uTextureHash;
        float* pf = xTile.m_afRectangle;
        rxStream >> pf[0] >> pf[1] >> pf[2] >> pf[3] >> xTile.m_fTextureWidth >> xTile.m_fTextureHeight;
        // Versions from 2 on store the rectangle already moved.
        if (v < 2)
        {
            // Entries 0 and 2 move by the texture's width, 1 and 3 by its height. Both sizes must
            // have been read before this step.
            pf[0] = HalfTexelShifted(pf[0], xTile.m_fTextureWidth);
            pf[2] = HalfTexelShifted(pf[2], xTile.m_fTextureWidth);
            pf[1] = HalfTexelShifted(pf[1], xTile.m_fTextureHeight);
            pf[3] = HalfTexelShifted(pf[3], xTile.m_fTextureHeight);
        }
        if (v < 2)
        {
            Kelto_String xTileName;
            rxStream.ReadStringObject(&xTileName);
            xTile.m_uKey = Kelto_GetHashID(xTileName.GetString() ? xTileName.GetString() : "");
            // Old tiles are not looked up here and keep -1, the same value a newer tile gets when
            // no target is installed.
            xTile.m_iTextureIndex = -1;
        }
        else
        {
            // The tile's name is skipped because its key follows ready made. The texture index is
            // looked up by hash, so it reflects what the target holds at this moment.
            rxStream.SkipStringObject();
            rxStream >> xTile.m_uKey;
            xTile.m_iTextureIndex = pxTarget ? pxTarget->GetTextureIndex(uTextureHash) : -1;
        }
        if (pxTarget)
            pxTarget->AddTile(xTile);
    }
    return true;
}

bool Kelto_Chunk_VolumeTextureData::Process(Kelto_Chunk_Stream& rxStream) const
{
    // Only version 0 is accepted. The body is left to the platform's reader, whose result is
    // returned as it is.
    if (m_xHeader.m_uVersion > 0)
    {
        KELTO_ASSERT(false, "Chunk version is too new. You need a new executable.");
        return false;
    }
    return Platform_ReadVolumeTextureChunk(rxStream);
}
