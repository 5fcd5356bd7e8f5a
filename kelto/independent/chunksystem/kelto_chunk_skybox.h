#ifndef KELTO_CHUNK_SKYBOX_H
#define KELTO_CHUNK_SKYBOX_H

// The sky box chunks, read from the file handle, each with a 28-byte header (the 16-byte
// header and the sky triple):
//   "SKYB" versions 1-13: the sky box's texture names, sky value, flags and sky-object tint;
//   "SKYS" the same, and in version 13 the sky shading block.
// The sky box statics (Kelto_Skybox) are reached through Kelto_Chunk_SkyboxTarget, which the
// sky box installs at its initialisation; without it the chunks are read into a scratch state
// and dropped.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_string.h"

static const u32 KELTO_CHUNK_SKYBOX_VERSION = 13;
static const u32 KELTO_SKYBOX_TEXTURES = 8;

struct Kelto_Skybox_Shading
{
    float m_afVector1[3] = {0.0f, 0.0f, 0.0f};
    // Vectors 2 to 5: their fourth components come later in the stream than the first three.
    float m_aafVectors2To5[4][4] = {};
    u8 m_aucValues[6] = {};
    float m_aafVectors6To7[2][3] = {};
};

// The sky box statics, with their start-up values: the background colour is the skybox
// chunk header's triple; the extra-textures flag keeps names 6 and 7.
struct Kelto_Skybox_State
{
    Kelto_String m_axTextureNames[KELTO_SKYBOX_TEXTURES];
    float m_fSkyValue = 0.0f;
    float m_afBackgroundColour[3] = {40.0f, 40.0f, 40.0f};
    bool m_bExtraTextures = true;
    // Bits 1 to 3 of the sky flag word.
    bool m_abOptions[3] = {false, false, false};
    // 0 to 255 each.
    float m_afObjectTint[3] = {255.0f, 255.0f, 255.0f};
    Kelto_Skybox_Shading m_xShading;
    bool m_bShaderFlag = false;
    bool m_bDirty = false;
};

class Kelto_Chunk_SkyboxTarget
{
public:
    virtual ~Kelto_Chunk_SkyboxTarget() {}
    virtual Kelto_Skybox_State& GetState() = 0;

    // Null for none; the caller keeps ownership.
    static void Install(Kelto_Chunk_SkyboxTarget* pxTarget);
    static Kelto_Chunk_SkyboxTarget* GetInstance();
};

struct Kelto_Chunk_SkyBox
{
    static const u32 RECORD_SIZE = 28;

    Kelto_Chunk_Header m_xHeader;
    float m_afTriple[3];

    // True in every case.
    bool Process(s32 iFileHandle) const;
};
static_assert(sizeof(Kelto_Chunk_SkyBox) == 28, "the sky box header record is 28 bytes of the file");

struct Kelto_Chunk_SkyBox_Shader
{
    Kelto_Chunk_SkyBox m_xSkyBox;

    // True in every case.
    bool Process(s32 iFileHandle) const;
};
static_assert(sizeof(Kelto_Chunk_SkyBox_Shader) == 28, "the sky shader header record is the sky box's");

#endif
