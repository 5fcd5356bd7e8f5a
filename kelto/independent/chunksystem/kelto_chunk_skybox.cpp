/*
 * Reads sky box chunks of versions 1 to 13 into one Kelto_Skybox_State, either the installed
 * target's or a scratch one that is dropped. Two registered functions copy the raw header into a
 * record, and both records end in ReadSky, which differs for them only in whether the shading part
 * is handled. The body has no field tags, so each version test must consume exactly what that
 * version stored, in stream order. Values go straight into the live state as they are read.
 */
#include "kelto/independent/chunksystem/kelto_chunk_skybox.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_body_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
Kelto_Chunk_SkyboxTarget* s_pxSkyboxTarget = nullptr;

bool ReadSkyBoxChunk(u32* puHeader, s32 iFileHandle)
{
    Kelto_Chunk_SkyBox xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord.Process(iFileHandle);
}
bool ReadSkyShaderChunk(u32* puHeader, s32 iFileHandle)
{
    Kelto_Chunk_SkyBox_Shader xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord.Process(iFileHandle);
}
const Kelto_Chunk_ReaderRegistrar g_xSkyBox(KELTO_CHUNK_ID('S', 'K', 'Y', 'B'), &ReadSkyBoxChunk);
const Kelto_Chunk_ReaderRegistrar g_xSkyShader(KELTO_CHUNK_ID('S', 'K', 'Y', 'S'), &ReadSkyShaderChunk);

// Names are read through a buffer of this size.
const u32 NAME_BUFFER = 512;
// An old sky object takes at least 12, 36 and 4 skipped bytes and its u32.
const u32 OLD_SKY_OBJECT_BYTES = 56;

// A null string is stored as a marker word in place of text, so the first four bytes are compared
// with it and a match becomes an empty name. The buffer starts zeroed, which keeps that comparison
// defined even if nothing was read.
void ReadName(Kelto_Chunk_Body_Stream& rxBody, Kelto_String& rxName)
{
    char acName[NAME_BUFFER] = {};
    rxBody.ReadString(acName, sizeof(acName));
    u32 uFirstWord = 0;
    std::memcpy(&uFirstWord, acName, 4);
    rxName = uFirstWord == KELTO_CHUNK_NULL_STRING ? "" : acName;
}

u32 NamesOfVersion(u32 v)
{
    if (v == 2)
        return 6;
    if (v == 3 || v == 4)
        return 7;
    if (v >= 5 && v <= 13)
        return 8;
    KELTO_ASSERT(false, "Unexpected skybox version");
    return 0;
}

void ReadShading(Kelto_Chunk_Body_Stream& rxBody, Kelto_Skybox_State& rx)
{
    // Single bytes lie between the vectors: read field by field.
    Kelto_Skybox_Shading& s = rx.m_xShading;
    // The stream order is vectors 1 to 3, four bytes, vectors 4 and 5, two bytes, the four fourth
    // components, then vectors 6 and 7. Those fourth components therefore start at offset 66,
    // which no aligned struct copy would match.
    rxBody >> s.m_afVector1[0] >> s.m_afVector1[1] >> s.m_afVector1[2];
    for (u32 u = 0; u < 2; ++u)
        rxBody >> s.m_aafVectors2To5[u][0] >> s.m_aafVectors2To5[u][1] >> s.m_aafVectors2To5[u][2];
    for (u32 u = 0; u < 4; ++u)
        rxBody >> s.m_aucValues[u];
    for (u32 u = 2; u < 4; ++u)
        rxBody >> s.m_aafVectors2To5[u][0] >> s.m_aafVectors2To5[u][1] >> s.m_aafVectors2To5[u][2];
    rxBody >> s.m_aucValues[4] >> s.m_aucValues[5];
    for (u32 u = 0; u < 4; ++u)
        rxBody >> s.m_aafVectors2To5[u][3];
    for (u32 u = 0; u < 2; ++u)
        rxBody >> s.m_aafVectors6To7[u][0] >> s.m_aafVectors6To7[u][1] >> s.m_aafVectors6To7[u][2];
    rxBody >> rx.m_bShaderFlag;
}

bool ReadSky(const Kelto_Chunk_SkyBox& rxRecord, s32 iFileHandle, bool bShader)
{
    const u32 v = rxRecord.m_xHeader.m_uVersion;
    KELTO_ASSERT(v <= KELTO_CHUNK_SKYBOX_VERSION, "Unrecognised pxChunk version");
    // The sky box installs itself as the target; a program without it reads into a scratch state.
    Kelto_Skybox_State xScratch;
    Kelto_Skybox_State& rx = s_pxSkyboxTarget ? s_pxSkyboxTarget->GetState() : xScratch;
    // The record size is 28 rather than the common header's 16, because the triple belongs to this
    // chunk's header and not to its body.
    Kelto_Chunk_Body_Stream xBody(iFileHandle, &rxRecord.m_xHeader.m_uType, Kelto_Chunk_SkyBox::RECORD_SIZE);
    std::memcpy(rx.m_afBackgroundColour, rxRecord.m_afTriple, sizeof(rx.m_afBackgroundColour));
    rx.m_bDirty = true;
    // Version 1 gives only the background colour. Names and sky value are cleared, while the
    // flags, options, tint and shading keep what the state held before.
    if (v == 1)
    {
        rx.m_fSkyValue = 0.0f;
        for (Kelto_String& rxName : rx.m_axTextureNames)
            rxName = "";
        return true;
    }
    xBody >> rx.m_fSkyValue;
    const u32 uNames = NamesOfVersion(v);
    // All eight slots are visited whatever the version, so that names left by an earlier sky box
    // do not survive. Version 2 fills slots 0 to 5 and blanks 6 and 7.
    for (u32 u = 0; u < KELTO_SKYBOX_TEXTURES; ++u)
    {
        // Versions below 6 keep their third and fourth names the other way round.
        const u32 uSlot = (v < 6 && (u == 2 || u == 3)) ? 5 - u : u;
        if (u < uNames)
            ReadName(xBody, rx.m_axTextureNames[uSlot]);
        else
            rx.m_axTextureNames[uSlot] = "";
    }
    u32 uFlags = 0;
    if (v >= 6)
    {
        xBody >> uFlags;
        rx.m_bExtraTextures = (uFlags & 1u) != 0;
        // The masks are 2, 4 and 8. A flag word of 0xA turns on options 0 and 2 and leaves option
        // 1 and the extra textures off.
        for (u32 u = 0; u < 3; ++u)
            rx.m_abOptions[u] = (uFlags & (2u << u)) != 0;
    }
    else if (v >= 4)
    {
        xBody >> uFlags;
        rx.m_bExtraTextures = uFlags != 0;
    }
    // The flag follows the names in the stream, so names 6 and 7 have to be read first and can
    // only be dropped here.
    if (!rx.m_bExtraTextures)
        rx.m_axTextureNames[6] = rx.m_axTextureNames[7] = "";
    if (v >= 7 && v <= 11)
    {
        u32 uObjects = 0;
        xBody >> uObjects;
        // The product is taken in 64 bits: 76695845 objects need 4294967320 bytes, which in 32
        // bits would wrap to 24 and pass the test.
        if (xBody.HasOverrun() || (u64)uObjects * OLD_SKY_OBJECT_BYTES > xBody.GetBytesLeft())
        {
            KELTO_ASSERTF(false, "Sky box chunk: %u old sky objects do not fit the %u bytes left", uObjects,
                          xBody.GetBytesLeft());
            return true;
        }
        for (u32 u = 0; u < uObjects && !xBody.HasOverrun(); ++u)
        {
            // The old objects are only stepped over, to reach the tint behind them. One takes 56
            // bytes in version 7 with a zero word, and 68 in version 11 with a non-zero one.
            xBody.SkipBytes(12 + 36 + 4);
            u32 uFollows = 0;
            xBody >> uFollows;
            if (uFollows != 0)
                xBody.SkipBytes(4);
            if (v >= 9)
                xBody.SkipBytes(4);
            if (v >= 11)
                xBody.SkipBytes(4);
        }
    }
    if (v >= 8)
        xBody >> rx.m_afObjectTint[0] >> rx.m_afObjectTint[1] >> rx.m_afObjectTint[2];
    else
        rx.m_afObjectTint[0] = rx.m_afObjectTint[1] = rx.m_afObjectTint[2] = 255.0f;
    if (v >= 10)
        xBody.SkipStringObject();
    // A "SKYB" chunk leaves the shading and its flag untouched, even in version 13. A "SKYS" chunk
    // older than 13 clears the flag but keeps the shading values.
    if (!bShader)
        return true;
    if (v == 13)
        ReadShading(xBody, rx);
    else
        rx.m_bShaderFlag = false;
    return true;
}
} // namespace

void Kelto_Chunk_SkyboxTarget::Install(Kelto_Chunk_SkyboxTarget* pxTarget)
{
    s_pxSkyboxTarget = pxTarget;
}

Kelto_Chunk_SkyboxTarget* Kelto_Chunk_SkyboxTarget::GetInstance()
{
    return s_pxSkyboxTarget;
}

bool Kelto_Chunk_SkyBox::Process(s32 iFileHandle) const
{
    return ReadSky(*this, iFileHandle, false);
}

bool Kelto_Chunk_SkyBox_Shader::Process(s32 iFileHandle) const
{
    return ReadSky(m_xSkyBox, iFileHandle, true);
}
