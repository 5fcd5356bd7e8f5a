/*
 * Keeps a linked list of video requests that menu elements share by handle, and owns the player of
 * the one being shown. Register and Release count the users of an entry, while Play and Stop count
 * its plays and create or destroy its player. Update must run regularly: it starts opened players
 * and drops those whose heartbeat has stopped. The live count lets Play refuse a second player.
 */
#include "kelto/independent/guimenu/kelto_guimenu_fmvmanager.h"

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/fmv/kelto_videototexture.h"

namespace
{
typedef Kelto_GUIMenu_FMVManager::Entry FMVEntry;

// The entries in registration order.
FMVEntry* s_pxFirstFMVEntry = nullptr;
// Entries that hold a player.
u32 s_uLiveFMVCount = 0;
// Handles count upwards and are not reused after a release, so an old handle does not find a newer
// entry.
s32 s_iNextFMVHandle = 1;

const u32 FMV_PLAYING_COLOUR = 0xFF00FF00u;
const u32 FMV_IDLE_COLOUR = 0xFFFFFFFFu;

void UnlinkFMVEntry(FMVEntry* pxEntry)
{
    // Walks the links rather than the entries, so removing the first entry needs no special case.
    // The entry itself is not deleted.
    for (FMVEntry** ppx = &s_pxFirstFMVEntry; *ppx; ppx = &(*ppx)->pxNext)
        if (*ppx == pxEntry)
        {
            *ppx = pxEntry->pxNext;
            return;
        }
}
} // namespace

Kelto_GUIMenu_FMVManager::Entry* Kelto_GUIMenu_FMVManager::FindEntry(s32 iHandle)
{
    for (Entry* px = s_pxFirstFMVEntry; px; px = px->pxNext)
        if (px->iHandle == iHandle)
            return px;
    return nullptr;
}

const Kelto_GUIMenu_FMVManager::Entry* Kelto_GUIMenu_FMVManager::Find(s32 iHandle)
{
    return FindEntry(iHandle);
}

u32 Kelto_GUIMenu_FMVManager::GetEntryCount()
{
    u32 u = 0;
    for (const Entry* px = s_pxFirstFMVEntry; px; px = px->pxNext)
        ++u;
    return u;
}

u32 Kelto_GUIMenu_FMVManager::GetLiveCount()
{
    return s_uLiveFMVCount;
}

// Deletes the player but keeps the entry, so its handle stays valid and a later Play can create a
// new player.
void Kelto_GUIMenu_FMVManager::DestroyVideo(Entry& rxEntry)
{
    if (!rxEntry.pxVideo)
        return;
    Kelto_VideoToTexture::Delete(rxEntry.pxVideo, true);
    rxEntry.pxVideo = nullptr;
    // ResetLiveCount may have zeroed the count while players existed; without this test the
    // unsigned value would wrap round.
    if (s_uLiveFMVCount)
        --s_uLiveFMVCount;
}

s32 Kelto_GUIMenu_FMVManager::Register(const char* szName, s32 iTextureIndex, u32 uAudioTrack, bool bAudioOn,
                                       bool bLooped, bool bThirdOption)
{
    const char* szVideo = szName ? szName : "";
    // The audio bit is inverted: it is set when audio is off. A looped video with sound and no
    // third option has just FLAG_LOOPED.
    const u32 uFlags = (bLooped ? FLAG_LOOPED : 0) | (bAudioOn ? 0 : FLAG_AUDIO_OFF) | (bThirdOption ? FLAG_THIRD_OPTION : 0);
    const u32 uNameHash = Kelto_GetHashID(szVideo);
    Entry* pxLast = nullptr;
    for (Entry* px = s_pxFirstFMVEntry; px; px = px->pxNext)
    {
        // An equal request shares the entry and gets the same handle. A difference in name hash,
        // texture, flags or audio track makes a separate one.
        if (px->uNameHash == uNameHash && px->iTextureIndex == iTextureIndex && px->uFlags == uFlags &&
            px->uAudioTrack == uAudioTrack)
        {
            ++px->iRegistrationCount;
            return px->iHandle;
        }
        // Remembers the tail, so that a new entry goes at the end and the list keeps registration
        // order.
        pxLast = px;
    }
    Entry* pxEntry = KELTO_NEW Entry;
    if (!pxEntry)
        return INVALID_HANDLE;
    pxEntry->uFlags = uFlags;
    pxEntry->iTextureIndex = iTextureIndex;
    pxEntry->uNameHash = uNameHash;
    pxEntry->xName = szVideo;
    pxEntry->uAudioTrack = uAudioTrack;
    pxEntry->iHandle = s_iNextFMVHandle++;
    pxEntry->iRegistrationCount = 1;
    if (pxLast)
        pxLast->pxNext = pxEntry;
    else
        s_pxFirstFMVEntry = pxEntry;
    return pxEntry->iHandle;
}

void Kelto_GUIMenu_FMVManager::Release(s32& riHandle)
{
    Entry* pxEntry = FindEntry(riHandle);
    if (!pxEntry)
        return;
    // With two users the first release takes the count from 2 to 1 and the entry stays; the second
    // unlinks and deletes it along with its player.
    if (--pxEntry->iRegistrationCount <= 0)
    {
        UnlinkFMVEntry(pxEntry);
        DestroyVideo(*pxEntry);
        delete pxEntry;
    }
    // The caller's handle is cleared even when the entry lives on for others, so releasing it
    // again does nothing.
    riHandle = INVALID_HANDLE;
}

bool Kelto_GUIMenu_FMVManager::Play(s32 iHandle)
{
    Entry* pxEntry = FindEntry(iHandle);
    // An entry whose video failed to open is not tried again for as long as it exists.
    if (!pxEntry || pxEntry->bFailed)
        return false;
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    if (!pxEntry->pxVideo)
    {
        // One live player blocks the creation of another, whichever texture it uses.
        if (s_uLiveFMVCount != 0)
            return false;
        // Matters when the live count has been reset while players remain: two players must not
        // fill the same texture.
        for (const Entry* px = s_pxFirstFMVEntry; px; px = px->pxNext)
            if (px != pxEntry && px->pxVideo && px->iTextureIndex == pxEntry->iTextureIndex)
                return false;
        pxEntry->pxVideo = KELTO_NEW Kelto_VideoToTexture;
        if (!pxEntry->pxVideo)
            return false;
        // A new entry's first heartbeat is set here, so that Update does not at once take the
        // player for abandoned.
        pxEntry->uHeartbeat = uFrame;
        pxEntry->uStarted = uFrame;
        ++s_uLiveFMVCount;
        if (pxEntry->pxVideo->GetState() != Kelto_VideoToTexture::STATE_READY_TO_OPEN)
            return false;
    }
    else if (pxEntry->pxVideo->GetState() != Kelto_VideoToTexture::STATE_READY_TO_OPEN)
    {
        pxEntry->uHeartbeat = uFrame;
        // The player is already in use, so this only adds a play; after two plays it takes two
        // stops to destroy it.
        ++pxEntry->iPlayCount;
        return true;
    }

    Kelto_VideoToTexture* pxVideo = pxEntry->pxVideo;
    pxVideo->SetOptionFlags(pxEntry->uFlags);
    // A menu video runs at its own speed whatever the game's time scale.
    pxVideo->SetFollowGameTimeScale(false);
    if (pxVideo->Open(pxEntry->xName.GetString(), nullptr, 0, pxEntry->iTextureIndex,
                      static_cast<s32>(pxEntry->uAudioTrack)))
    {
        pxEntry->uHeartbeat = uFrame;
        pxEntry->uStarted = uFrame;
        ++pxEntry->iPlayCount;
        return true;
    }
    // The mark is set before the player is destroyed, which also frees the live place for another
    // video.
    pxEntry->bFailed = true;
    DestroyVideo(*pxEntry);
    return false;
}

void Kelto_GUIMenu_FMVManager::Stop(s32 iHandle)
{
    Entry* pxEntry = FindEntry(iHandle);
    if (!pxEntry || !pxEntry->pxVideo)
        return;
    if (--pxEntry->iPlayCount <= 0)
    {
        pxEntry->iPlayCount = 0;
        DestroyVideo(*pxEntry);
    }
}

bool Kelto_GUIMenu_FMVManager::IsPlaying(s32 iHandle)
{
    const Entry* pxEntry = FindEntry(iHandle);
    // A player that is opened but not yet started does not count as playing.
    return pxEntry && pxEntry->pxVideo && pxEntry->pxVideo->GetState() == Kelto_VideoToTexture::STATE_PLAYING;
}

void Kelto_GUIMenu_FMVManager::Heartbeat(s32 iHandle)
{
    if (Entry* pxEntry = FindEntry(iHandle))
        pxEntry->uHeartbeat = Kelto_Timers::GetFrameNumber();
}

bool Kelto_GUIMenu_FMVManager::Validate(s32& riHandle)
{
    if (FindEntry(riHandle))
        return true;
    riHandle = INVALID_HANDLE;
    return false;
}

void Kelto_GUIMenu_FMVManager::ResetLiveCount()
{
    // Only the number changes; entries keep their players.
    s_uLiveFMVCount = 0;
}

void Kelto_GUIMenu_FMVManager::Update()
{
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    for (Entry* px = s_pxFirstFMVEntry; px; px = px->pxNext)
    {
        if (!px->pxVideo)
            continue;
        // Open does not start playback by itself; the player is started here once it reports that
        // it has opened.
        if (px->pxVideo->GetState() == Kelto_VideoToTexture::STATE_OPENED)
            px->pxVideo->Play();
        // A heartbeat at frame 100 keeps the player up to and including frame 100 +
        // HEARTBEAT_FRAMES; it is dropped on the next one.
        if (px->uHeartbeat + HEARTBEAT_FRAMES < uFrame)
        {
            // The remaining plays are forgotten too, so that a later Play starts counting from
            // zero.
            px->iPlayCount = 0;
            DestroyVideo(*px);
        }
    }
}

// Deletes entries whatever their registration counts. Handles still held elsewhere then find
// nothing, and the handle counter is not restarted, so they do not match new entries.
void Kelto_GUIMenu_FMVManager::Clear()
{
    while (Entry* px = s_pxFirstFMVEntry)
    {
        // The head moves on before the entry is deleted, since its next link is gone afterwards.
        s_pxFirstFMVEntry = px->pxNext;
        if (px->pxVideo)
            Kelto_VideoToTexture::Delete(px->pxVideo, true);
        delete px;
    }
    s_uLiveFMVCount = 0;
}

s32 Kelto_GUIMenu_FMVManager::DebugRender(s32 iColumn, s32 iLine)
{
    Kelto_DebugText_Printf(iColumn, iLine++, FMV_IDLE_COLOUR, 0, "FMV");
    Kelto_DebugText_Printf(iColumn, iLine++, FMV_IDLE_COLOUR, 0, "                               Texture Reg   Play  Heart  Frame");
    Kelto_DebugText_Printf(iColumn, iLine++, FMV_IDLE_COLOUR, 0,
                           "FMV Name                       Index   Count Count Beat   Started Playing");
    for (const Entry* px = s_pxFirstFMVEntry; px; px = px->pxNext)
    {
        const char* szName = px->xName.GetString() ? px->xName.GetString() : "";
        if (px->pxVideo)
            Kelto_DebugText_Printf(iColumn, iLine++, FMV_PLAYING_COLOUR, 0, "%-30s %-7d %-5d %-5d %-6d %-7d (Yes)", szName,
                                   px->iTextureIndex, px->iRegistrationCount, px->iPlayCount,
                                   static_cast<s32>(px->uHeartbeat), static_cast<s32>(px->uStarted));
        else
            Kelto_DebugText_Printf(iColumn, iLine++, FMV_IDLE_COLOUR, 0, "%-30s %-7d %-5d %-5d %-6d %-7d", szName,
                                   px->iTextureIndex, px->iRegistrationCount, px->iPlayCount,
                                   static_cast<s32>(px->uHeartbeat), static_cast<s32>(px->uStarted));
    }
    return iLine;
}
