/*
 * Keeps one sound-event ID per audio type in a fixed array and turns a type into a played sound.
 * Chunk data or SetAudioType fills the array, and PlayAudioType fetches an ID from it and hands it
 * to the installed hooks, which find and play the event. The array is touched under the GUI lock,
 * while finding and playing happen outside it.
 */
#include "kelto/independent/guimenu/kelto_guimenu_audio.h"

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"
#include "kelto/independent/guimenu/kelto_guimenu_lock.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"

namespace
{
// The end marker is 6 while the highest named type is 4, so type 5 has a slot and passes CheckType
// without having a name here.
const u32 NUM_AUDIO_TYPES = KELTO_GUIMENU_AUDIO_TYPE_END_OF_LIST;

// Sound-event hash IDs by audio type; 0 is none. Guarded by the GUI lock.
u32 s_auAudioTable[NUM_AUDIO_TYPES] = {};

Kelto_GUIMenu_AudioHooks s_xEngineHooks;
// Never null, because Install puts the engine hooks in place of a null argument. Get relies on
// this when it dereferences the pointer.
Kelto_GUIMenu_AudioHooks* s_pxHooks = &s_xEngineHooks;

// A negative type would index before the table: it is refused like one past its end.
bool CheckType(s32 eType)
{
    KELTO_ASSERT(eType >= 0 && eType < KELTO_GUIMENU_AUDIO_TYPE_END_OF_LIST,
                 "Kelto_GUIMenu_Audio::SetAudioType - Invalid GuiMenu Audio Type");
    return eType >= 0 && eType < KELTO_GUIMENU_AUDIO_TYPE_END_OF_LIST;
}
} // namespace

Kelto_SoundEvent* Kelto_GUIMenu_AudioHooks::FindEvent(u32 uHashID)
{
    return Kelto_SoundEvent_System::FindEvent(uHashID);
}

void Kelto_GUIMenu_AudioHooks::PlayEvent(Kelto_SoundEvent* pxEvent)
{
    Kelto_SoundEvent_System::PlayEvent(pxEvent, nullptr, nullptr, 1.0f, iKELTO_SOUND_EVENT_NO_SOURCE, 1.0f);
}

void Kelto_GUIMenu_AudioHooks::Install(Kelto_GUIMenu_AudioHooks* pxHooks)
{
    s_pxHooks = pxHooks ? pxHooks : &s_xEngineHooks;
}

Kelto_GUIMenu_AudioHooks& Kelto_GUIMenu_AudioHooks::Get()
{
    return *s_pxHooks;
}

void Kelto_GUIMenu_Audio::Reset()
{
    Kelto_GUIMenu_Lock xLock;
    for (u32& ru : s_auAudioTable)
        ru = 0;
}

void Kelto_GUIMenu_Audio::SetAudioType(s32 eType, u32 uSoundEventID)
{
    if (!CheckType(eType))
        return;
    Kelto_GUIMenu_Lock xLock;
    s_auAudioTable[eType] = uSoundEventID;
}

u32 Kelto_GUIMenu_Audio::GetAudioType(s32 eType)
{
    if (!CheckType(eType))
        return 0;
    Kelto_GUIMenu_Lock xLock;
    return s_auAudioTable[eType];
}

void Kelto_GUIMenu_Audio::PlayAudioType(s32 eType)
{
    // GetAudioType takes and leaves the lock itself and gives 0 for a refused type, so bad types
    // and empty slots end at the same test.
    const u32 uID = GetAudioType(eType);
    if (uID == 0)
        return;
    Kelto_GUIMenu_AudioHooks& rxHooks = Kelto_GUIMenu_AudioHooks::Get();
    Kelto_SoundEvent* pxEvent = rxHooks.FindEvent(uID);
    if (!pxEvent)
    {
        KELTO_ASSERT(false, "Failed to find sound-event for GUIMenu audio.");
        return;
    }
    rxHooks.PlayEvent(pxEvent);
}

bool Kelto_GUIMenu_Audio::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUIMenu audio");
    u32 uItemCount = 0;
    if (!xReader.ReadU32(uItemCount) || !xReader.CheckCount(uItemCount, 4, "sound types"))
        return false;
    // This reports but does not stop the read: with a count of 8 the loop below still consumes all
    // eight words, so the stream ends up behind the block.
    KELTO_ASSERT(uItemCount <= KELTO_GUIMENU_AUDIO_TYPE_END_OF_LIST,
                 "Kelto_GUIMenu_Audio::ReadFromChunkStream - Too many sound types in GUIMenu audio file.");
    // The IDs are collected here first, so a read that fails halfway leaves the table unchanged.
    u32 auRead[NUM_AUDIO_TYPES] = {};
    for (u32 u = 0; u < uItemCount; ++u)
    {
        u32 uID = 0;
        if (!xReader.ReadU32(uID))
            return false;
        if (u < NUM_AUDIO_TYPES)
            auRead[u] = uID;
    }
    // A count of 3 overwrites types 0 to 2 and leaves 3 to 5 alone; a count of 8 stops after type
    // 5.
    for (u32 u = 0; u < uItemCount && u < NUM_AUDIO_TYPES; ++u)
        s_auAudioTable[u] = auRead[u];
    return true;
}
