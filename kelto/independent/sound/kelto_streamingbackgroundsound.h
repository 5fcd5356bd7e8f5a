#ifndef KELTO_STREAMINGBACKGROUNDSOUND_H
#define KELTO_STREAMINGBACKGROUNDSOUND_H

// Streaming background sounds: a level's ambience beds. Zones (boxes, spheres, upright
// cylinders) and one default sound; each frame at most two are chosen for the listener and
// played as streams that fade in and out. A zone without a stream (an anti-sound) takes a slot
// and plays nothing, fading what surrounds it down.

#include <memory>
#include <vector>

#include "kelto/independent/core/kelto_types.h"

class Kelto_AABB_Tree;
class Kelto_Audio_Voice;
class Kelto_Message;
class Kelto_Vector_3;
struct Kelto_StreamingBackgroundSound_Zone;

static const u32 KELTO_SBS_DEFAULT_ID = 0xFFFFu;

class Kelto_StreamingBackgroundSound_System
{
public:
    enum State
    {
        SBS_STATE_PREPARING = 0,
        SBS_STATE_PLAYING = 1,
        SBS_STATE_KEYOFF = 2,
        SBS_STATE_FINISHED = 3,
    };
    struct DesiredStream
    {
        s32 iSoundIndex;
        s32 iPriority;
        float fVolume;
        u32 uStreamHash;
        u32 uSoundID;
    };
    // What a slot holds, for tests and the debug page.
    struct StreamInfo
    {
        bool bPresent;
        u32 uID;
        u32 uStreamHash;
        State eState;
        float fCurrentVolume;
        float fDesiredVolume;
        bool bHasVoice;
    };

    static void Initialise();
    static void Shutdown();
    static void Reset();
    static void Update();
    // Both streams dropped at once, without a fade.
    static void StopAll();
    static void HandleMessage(Kelto_Message* pxMessage);
    // The flags message's change: the zone with the ID takes the masked bits of the values.
    static void ApplyFlags(u32 uMask, u32 uValues, u32 uID);

    static void SetDefaultSound(u32 uStreamHash, float fVolume, u32 uChannelHash);
    static u32 GetFlags();
    static void SetFlags(u32 uFlags);
    static bool IsBlockedByMusic();
    static void SetBlockedByMusic(bool bBlocked);
    static s32 GetNumberOfSounds();
    static Kelto_StreamingBackgroundSound_Zone* GetZone(s32 iIndex);
    static Kelto_StreamingBackgroundSound_Zone* FindSoundByID(u32 uID);
    static const DesiredStream& GetDesiredStream(u32 uIndex);
    static StreamInfo GetStreamInfo(u32 uSlot);
    // The voice of the stream in the slot; null without one.
    static const Kelto_Audio_Voice* GetStreamVoice(u32 uSlot);
    // A new stream made for a desired record since the last reset (each voiceless update makes one).
    static u32 GetStreamsCreated();

    // The debug pages: a slot's text ("None", "[Anti Sound]" or the stream's name) and volume;
    // an index above 1 leaves both as they were. RenderDebug draws the desired records and the
    // slots through the mixer page's drawing hooks.
    static void GetDebugStreamInfo(u32 uIndex, char* szBuffer, float* pfVolume);
    static void RenderDebug(float fLeft, float fTop, float fRight, float fBottom);

    // The zone's shape tests at a point.
    static bool ContainsPoint(const Kelto_StreamingBackgroundSound_Zone& rxZone, const Kelto_Vector_3& xPoint);
    static float ComputeVolume(const Kelto_StreamingBackgroundSound_Zone& rxZone, const Kelto_Vector_3& xPoint);

    // The "SBSN" reader's zones (taken) and their box tree.
    static void SetZones(std::vector<std::unique_ptr<Kelto_StreamingBackgroundSound_Zone>>& rapxZones,
                         std::unique_ptr<Kelto_AABB_Tree>& rpxTree);
};

#endif
