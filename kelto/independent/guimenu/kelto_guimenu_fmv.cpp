/*
 * Ties an image element to an entry in the video registry and plays the video into the image's
 * texture. SetVideo registers the request, page notifications set or clear the wish to play, and
 * Update starts or stops playback to match that wish and the element's visibility. While playing,
 * each draw sends the heartbeat that keeps the player alive.
 */
#include "kelto/independent/guimenu/kelto_guimenu_fmv.h"

#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/guimenu/kelto_guimenu_fmvmanager.h"

Kelto_GUIMenu_Element_FMV::Kelto_GUIMenu_Element_FMV()
{
    SetType(KELTO_GUIMENU_TYPEID_ELEMENT_FMV);
}

Kelto_GUIMenu_Element_FMV::~Kelto_GUIMenu_Element_FMV()
{
    // Stopping comes before releasing, because Release clears the handle that Stop needs.
    StopVideo();
    Kelto_GUIMenu_FMVManager::Release(m_iHandle);
}

void Kelto_GUIMenu_Element_FMV::SetVideo(const char* szName, u32 uAudioTrack, bool bAudioOn, bool bLooped,
                                         bool bThirdOption)
{
    m_xVideoName = szName ? szName : "";
    m_uAudioTrack = uAudioTrack;
    m_bAudioOn = bAudioOn;
    m_bLooped = bLooped;
    m_bThirdOption = bThirdOption;
    RegisterVideo();
}

void Kelto_GUIMenu_Element_FMV::RegisterVideo()
{
    StopVideo();
    Kelto_GUIMenu_FMVManager::Release(m_iHandle);
    // Release leaves a handle it does not find unchanged, so the handle is reset here before the
    // early return below.
    m_iHandle = Kelto_GUIMenu_FMVManager::INVALID_HANDLE;
    if (GetTextureIndex() == -1 || m_xVideoName.IsEmpty())
        return;
    m_iHandle = Kelto_GUIMenu_FMVManager::Register(m_xVideoName.GetString(), GetTextureIndex(), m_uAudioTrack, m_bAudioOn,
                                                   m_bLooped, m_bThirdOption);
}

void Kelto_GUIMenu_Element_FMV::StopVideo()
{
    // The playing flag makes sure this element takes back only a play it has counted, as other
    // elements may share the entry.
    if (m_iHandle == Kelto_GUIMenu_FMVManager::INVALID_HANDLE || !m_bPlaying)
        return;
    Kelto_GUIMenu_FMVManager::Stop(m_iHandle);
    m_bPlaying = false;
}

void Kelto_GUIMenu_Element_FMV::StartVideo()
{
    if (m_bPlaying)
    {
        m_bPlaying = Kelto_GUIMenu_FMVManager::IsPlaying(m_iHandle);
        if (m_bPlaying)
            Kelto_GUIMenu_FMVManager::Heartbeat(m_iHandle);
        return;
    }
    // The entry may have gone since registration, for example through the registry's Clear; a
    // stale handle becomes invalid here.
    Kelto_GUIMenu_FMVManager::Validate(m_iHandle);
    if (IsFlagSet(FLAG_DISPLAY_CONDITIONS_FAILED | FLAG_HIDDEN))
        return;
    // When Play refuses, perhaps because another video is live, the flag stays false and Update
    // tries again on the next frame.
    if (m_iHandle != Kelto_GUIMenu_FMVManager::INVALID_HANDLE)
        m_bPlaying = Kelto_GUIMenu_FMVManager::Play(m_iHandle);
}

void Kelto_GUIMenu_Element_FMV::Update(f32 fDeltaTime)
{
    Kelto_GUIMenu_Element_Image::Update(fDeltaTime);
    if (IsFlagSet(FLAG_DISPLAY_CONDITIONS_FAILED | FLAG_HIDDEN))
    {
        if (m_bPlaying)
            StopVideo();
    }
    else if (!m_bPlaying && m_bPlayRequested)
        StartVideo();
}

void Kelto_GUIMenu_Element_FMV::Render(u32 uState, const Kelto_Rect& xRect)
{
    // The base draw entry does not get here for a hidden element, so its heartbeats end.
    if (m_bPlaying)
        Kelto_GUIMenu_FMVManager::Heartbeat(m_iHandle);
    Kelto_GUIMenu_Element_Image::Render(uState, xRect);
}

bool Kelto_GUIMenu_Element_FMV::OnMenuPageInit(Kelto_Message_GUIMenu_Notify*)
{
    // This only records the wish; Update starts the video once the element is shown.
    m_bPlayRequested = true;
    m_bPlaying = false;
    return true;
}

bool Kelto_GUIMenu_Element_FMV::OnMenuPageDeInit(Kelto_Message_GUIMenu_Notify*)
{
    m_bPlayRequested = false;
    StopVideo();
    return true;
}

void Kelto_GUIMenu_Element_FMV::Copy(const Kelto_GUIMenu_Root* pxSource)
{
    Kelto_GUIMenu_Element_Image::Copy(pxSource);
    if (!pxSource || pxSource == this || pxSource->GetType() != KELTO_GUIMENU_TYPEID_ELEMENT_FMV)
        return;
    const Kelto_GUIMenu_Element_FMV& rxSource = *static_cast<const Kelto_GUIMenu_Element_FMV*>(pxSource);
    // Runs after the image's copy because registering uses this element's texture index. With
    // equal values and index, both elements share one registry entry.
    SetVideo(rxSource.m_xVideoName.GetString(), rxSource.m_uAudioTrack, rxSource.m_bAudioOn, rxSource.m_bLooped,
             rxSource.m_bThirdOption);
}

bool Kelto_GUIMenu_Element_FMV::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent,
                                                    u32 uVersion)
{
    // The element block, not the image's: the video block carries its own few image fields.
    if (!Kelto_GUIMenu_Element_Base::ReadFromChunkStream(rxStream, pxParent, uVersion))
        return false;
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUI Menu FMV");
    f32 afUVs[4];
    if (!xReader.ReadFloats(afUVs, 4))
        return false;
    SetUV(0, afUVs[0], afUVs[1]);
    SetUV(1, afUVs[2], afUVs[3]);
    u32 uTextureHash = 0;
    char acName[MAX_NAME_LENGTH + 1];
    // The hash is read only to step past it. The name buffer first holds the texture's name, which
    // must be used before the video's name overwrites it.
    if (!xReader.ReadU32(uTextureHash) || !xReader.ReadString(acName, sizeof(acName)))
        return false;
    SetTexture(acName, true);
    f32 fRotation = 0.0f;
    if (!xReader.ReadFloat(fRotation) || !xReader.ReadString(acName, sizeof(acName)))
        return false;
    SetRotation(fRotation);
    u32 uAudioTrack = 0;
    u8 ucAudioOn = 1;
    u8 ucLooped = 0;
    u8 ucThird = 0;
    if (!xReader.ReadU32(uAudioTrack) || !xReader.ReadByte(ucAudioOn) || !xReader.ReadByte(ucLooped))
        return false;
    // Version 0 data lacks this byte, so the option stays off.
    if (uVersion >= 1 && !xReader.ReadByte(ucThird))
        return false;
    if (!Kelto_GUIMenu_Factory::ReadContainerParts(rxStream, this))
        return false;
    // Registering waits until the children have been read, so a failed read registers nothing new.
    SetVideo(acName, uAudioTrack, ucAudioOn != 0, ucLooped != 0, ucThird != 0);
    return true;
}
