#ifndef KELTO_PFX_TEXTUREANIMATION_H
#define KELTO_PFX_TEXTUREANIMATION_H

// The texture of particle and trail templates: its name and handle, the render class and the
// animation frames. The handle is found by name when the part is read, so the texture must
// already be known to the texture manager.

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;

// What the texture part needs of the texture manager (Kelto_TextureManager).
class Kelto_PFX_TextureManager
{
public:
    virtual ~Kelto_PFX_TextureManager() {}
    // Kelto_TextureManager::FindTextureByName: the ID of the loaded texture of the name
    // (looked up by the name's hash), -1 when none is loaded.
    virtual s32 FindTextureByName(const char* szName) = 0;

    // Null for none; the caller keeps ownership.
    static void Install(Kelto_PFX_TextureManager* pxManager);
    static Kelto_PFX_TextureManager* GetInstance();
};

struct Kelto_PFX_TextureFrame
{
    float m_fMinU = 0.0f;
    float m_fMinV = 0.0f;
    float m_fMaxU = 0.0f;
    float m_fMaxV = 0.0f;
    // As a normalised age.
    float m_fStartTime = 0.0f;
};

class Kelto_PFX_TextureAnimation
{
public:
    static const u32 OLDEST_VERSION = 1;
    static const u32 NEWEST_VERSION = 2;
    // The handle of a part that no texture lookup has set.
    static const s32 TEXTURE_HANDLE_UNRESOLVED = -2;

    Kelto_PFX_TextureAnimation();
    Kelto_PFX_TextureAnimation(const Kelto_PFX_TextureAnimation&) = default;
    Kelto_PFX_TextureAnimation& operator=(const Kelto_PFX_TextureAnimation&) = default;

    // Its own version word, then the fields of that version; a refused version ends the part
    // after the word. The name is looked up at once through the installed texture manager;
    // without one the handle stays unresolved.
    void ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);

    // The frames to blend at a normalised age of a particle of fLifetime seconds: rxFrameA with
    // weight rfWeightA, rxFrameB with the rest. uStartOffset shifts the frame index (the seed's
    // bits for a random start frame). Without frames the legacy default frame is used; a
    // cross-fade of a single frame is reported and takes the plain choice.
    void GetFrames(float fAge, float fLifetime, Kelto_PFX_TextureFrame& rxFrameA, Kelto_PFX_TextureFrame& rxFrameB,
                   float& rfWeightA, u32 uStartOffset) const;
    // The frame (0, 0)-(0.125, 0.125) starting at age 0.
    static Kelto_PFX_TextureFrame GetDefaultFrame();

    s32 m_iRenderMode;
    s32 m_iTextureHandle;
    Kelto_String m_xTextureName;
    Kelto_Collection_Vector<Kelto_PFX_TextureFrame> m_xFrames;
    float m_fFrameRate;
    bool m_bLoop;
    bool m_bTimed;
    bool m_bCrossfade;
    bool m_bRandomStartFrame;
};

// The name the chunk readers give the part.
using Kelto_PFX_TextureInfo = Kelto_PFX_TextureAnimation;

#endif
