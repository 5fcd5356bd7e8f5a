#ifndef KELTO_GUIMENU_AUDIO_H
#define KELTO_GUIMENU_AUDIO_H

// The GUI audio table: which sound event each of the menus' six interface sounds is (moving the
// selection, accepting, failing and the like), by sound-event hash ID, 0 for none. The table is
// cleared when the GUI menu system starts, filled from "UIAU" chunks (the GUI audio file), and a
// later chunk overwrites the types it carries. Playing a type plays its event once, fire and
// forget, through the sound-event system.
//
// Threads: the "UIAU" reader runs on the asynchronous loader's thread while the main thread
// plays types: every operation holds the GUI lock. The sound-event system is called after the
// lock is left, on the main thread.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Kelto_SoundEvent;

// The GUI audio types the command lists play; the pages and widgets choose the others.
enum Kelto_GUIMenu_AudioType : s32
{
    // The focus moved to another widget (the data's first entry).
    KELTO_GUIMENU_AUDIO_TYPE_NAVIGATE = 0,
    // A command list ran at least one command successfully.
    KELTO_GUIMENU_AUDIO_TYPE_ACCEPT = 1,
    // Every command a command list ran failed.
    // A page goes back, or a button that traps the back input is pressed.
    KELTO_GUIMENU_AUDIO_TYPE_BACK = 2,
    // A value widget changed its value.
    KELTO_GUIMENU_AUDIO_TYPE_VALUE_CHANGE = 3,
    KELTO_GUIMENU_AUDIO_TYPE_ERROR = 4,
    KELTO_GUIMENU_AUDIO_TYPE_END_OF_LIST = 6,
};

// What the table needs of the sound-event system. Tests install a double.
class Kelto_GUIMenu_AudioHooks
{
public:
    virtual ~Kelto_GUIMenu_AudioHooks() = default;
    // The sound event of that hash ID, null for none.
    virtual Kelto_SoundEvent* FindEvent(u32 uHashID);
    // Plays the event once: no handle, no position, volume 1.0, no source entity, pitch 1.0.
    virtual void PlayEvent(Kelto_SoundEvent* pxEvent);

    // Null puts the sound-event system back. Install before any thread uses the table.
    static void Install(Kelto_GUIMenu_AudioHooks* pxHooks);
    static Kelto_GUIMenu_AudioHooks& Get();
};

class Kelto_GUIMenu_Audio
{
public:
    // Every type's ID becomes 0.
    static void Reset();
    // Plays the type's event; nothing for ID 0. A type of 6 or more, and an ID that names no
    // sound event, are reported.
    static void PlayAudioType(s32 eType);
    static void SetAudioType(s32 eType, u32 uSoundEventID);
    // 0 for a type of 6 or more (reported).
    static u32 GetAudioType(s32 eType);
    // The contents of a "UIAU" chunk: a count, then that many IDs for types 0, 1, 2 and so on.
    // A count above 6 is reported, IDs past the sixth are read and dropped; types the chunk does
    // not reach keep their IDs. False (nothing stored) when the bytes left cannot hold the count.
    static bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);

    // The name the widgets use.
    static void PlaySound(s32 eType) { PlayAudioType(eType); }
};

#endif
