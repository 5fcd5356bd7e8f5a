#ifndef KELTO_GUIMENU_FMV_H
#define KELTO_GUIMENU_FMV_H

// An image element whose texture is the render target of a video: it names a video and plays
// it into the image's texture while its page shows it, through the video registry (which
// allows one live video and stops one that nobody draws).
//
// Threads: main thread (read on the data file's thread under the GUI lock).

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/guimenu/kelto_guimenu_image.h"

class Kelto_GUIMenu_Element_FMV : public Kelto_GUIMenu_Element_Image
{
public:
    static constexpr u32 HIGHEST_VERSION = 1;
    // The longest text of either name in the block.
    static constexpr u32 MAX_NAME_LENGTH = 256;

    Kelto_GUIMenu_Element_FMV();
    ~Kelto_GUIMenu_Element_FMV() override;

    using Kelto_GUIMenu_Element_Image::Render;
    // The element update; then a hidden element stops and a shown, requested one starts.
    void Update(f32 fDeltaTime) override;
    // The image's, then the video values, then registering.
    void Copy(const Kelto_GUIMenu_Root* pxSource) override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 uVersion) override;
    // A heartbeat while playing, then the image's draw of the texture the player fills.
    void Render(u32 uState, const Kelto_Rect& xRect) override;
    bool OnMenuPageInit(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnMenuPageDeInit(Kelto_Message_GUIMenu_Notify* pxNotify) override;

    const Kelto_String& GetVideoName() const { return m_xVideoName; }
    void SetVideo(const char* szName, u32 uAudioTrack, bool bAudioOn, bool bLooped, bool bThirdOption);
    s32 GetRegistryHandle() const { return m_iHandle; }
    bool IsVideoPlaying() const { return m_bPlaying; }
    bool IsPlayRequested() const { return m_bPlayRequested; }
    // Releases the old handle and registers the element's request (none without a texture
    // index or a video name).
    void RegisterVideo();

private:
    void StopVideo();
    void StartVideo();

    Kelto_String m_xVideoName;
    u32 m_uAudioTrack = 0;
    bool m_bAudioOn = true;
    bool m_bLooped = false;
    bool m_bThirdOption = false;
    s32 m_iHandle = -1;
    bool m_bPlaying = false;
    bool m_bPlayRequested = false;
};

#endif
