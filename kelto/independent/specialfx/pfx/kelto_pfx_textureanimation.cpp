#include "kelto/independent/specialfx/pfx/kelto_pfx_textureanimation.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/chunksystem/kelto_chunk_weather.h"
#include "kelto/independent/collections/kelto_collectionhelper_serialisation.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace Kelto_CollectionHelper
{
template <>
struct ElementStreamSize<Kelto_PFX_TextureFrame>
{
    static constexpr u32 uMinBytes = 20;
};
} // namespace Kelto_CollectionHelper

namespace
{
Kelto_PFX_TextureManager* s_pxTextureManager = nullptr;

class FrameFunctor
{
public:
    typedef Kelto_PFX_TextureFrame ValueType;
    explicit FrameFunctor(Kelto_Chunk_Stream& rxStream) : m_pxStream(&rxStream) {}
    bool ReadElement(Kelto_PFX_TextureFrame& rxFrame)
    {
        *m_pxStream >> rxFrame.m_fMinU >> rxFrame.m_fMinV >> rxFrame.m_fMaxU >> rxFrame.m_fMaxV >> rxFrame.m_fStartTime;
        return true;
    }
    Kelto_Chunk_Stream& GetStream() { return *m_pxStream; }

private:
    Kelto_Chunk_Stream* m_pxStream;
};
} // namespace

void Kelto_PFX_TextureManager::Install(Kelto_PFX_TextureManager* pxManager)
{
    s_pxTextureManager = pxManager;
}

Kelto_PFX_TextureManager* Kelto_PFX_TextureManager::GetInstance()
{
    return s_pxTextureManager;
}

Kelto_PFX_TextureAnimation::Kelto_PFX_TextureAnimation()
    : m_iRenderMode(1), m_iTextureHandle(TEXTURE_HANDLE_UNRESOLVED), m_xTextureName("\\specialfx\\partclfx.tga"),
      m_fFrameRate(1.0f), m_bLoop(false), m_bTimed(false), m_bCrossfade(false), m_bRandomStartFrame(false)
{
}

void Kelto_PFX_TextureAnimation::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    Kelto_Chunk_VersionedReader<OLDEST_VERSION> xReader(rxStream);
    if (!xReader.ReadVersion(NEWEST_VERSION, 0xFFFFFFFFu))
        return;
    rxStream.ReadStringObject(&m_xTextureName);
    // The texture table installs itself here at start-up.
    if (s_pxTextureManager)
    {
        m_iTextureHandle = s_pxTextureManager->FindTextureByName(m_xTextureName.GetString());
        KELTO_ASSERTF(KELTO_TEXTURE_NONE != m_iTextureHandle, "Required PFX texture (%s) not loaded",
                      m_xTextureName.GetString());
    }
    u32 uMode = 0;
    rxStream >> uMode;
    m_iRenderMode = (s32)uMode;
    // The stored frames replace the previous ones.
    m_xFrames.Clear();
    FrameFunctor xFunctor(rxStream);
    Kelto_CollectionHelper::ReadFromChunkStream(m_xFrames, xFunctor);
    rxStream >> m_fFrameRate >> m_bLoop >> m_bTimed >> m_bCrossfade;
    xReader.ReadBoolIfVersion(2, m_bRandomStartFrame);
}
