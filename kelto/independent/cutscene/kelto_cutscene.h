#ifndef KELTO_CUTSCENE_H
#define KELTO_CUTSCENE_H

// One loaded cutscene: its actors and events on a timeline (Timer, seconds) with an optional
// end time and loop, a soundtrack, captions, a mixer preset and the static messages sent when
// it finishes. Made by the cutscene chunk's reader, stored by Kelto_Cutscene_System under the
// hash of its name, started with Play, advanced with Update by whoever plays it, ended by
// Stop, Skip or its end time.

#include <memory>
#include <vector>

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Chunk_Stream;
class Kelto_Cutscene_ControllerView;
class Kelto_Cutscene_Actor;
class Kelto_Cutscene_Event;
class Kelto_NameList;
class Kelto_StaticMessageBlock;
struct Kelto_Chunk_Cutscene;
struct Kelto_Cutscene_Record;

struct Kelto_Cutscene_Profile
{
    bool m_bActive = false;
    u32 m_uTriangleTotal = 0;
    u32 m_uTriangleMaximum = 0;
    f32 m_fMinimumFrameRate = 1.0e30f;
    f32 m_fFrameRateTotal = 0.0f;
    u32 m_uFrameCount = 0;
};

class Kelto_Cutscene
{
public:
    enum : u32
    {
        FLAG_END_FROM_ACTORS = 0x1,
        FLAG_LOOP = 0x2,
        FLAG_LETTERBOX = 0x4,
        FLAG_AUTO_START = 0x8,
        FLAG_SKIPPABLE = 0x200,
        FLAG_KEEP_BACKGROUND_SOUNDS = 0x800,
        FLAG_NO_CAMERA = 0x2000,
        FLAG_CAMERA_RELATIVE = 0x4000,
        FLAG_LOOP_TO_START_TIME = 0x8000,
        FLAG_REAL_FRAME_TIME = 0x10000,
        FLAG_PAUSE_WITH_MENU = 0x20000,
        FLAG_RELEASE_DIALOGUE = 0x40000,
    };
    static constexpr u32 DEFAULT_FLAGS = 0x204;
    static constexpr u32 NO_GUID = 999;

    explicit Kelto_Cutscene(const Kelto_String& xName);
    virtual ~Kelto_Cutscene();
    Kelto_Cutscene(const Kelto_Cutscene&) = delete;
    Kelto_Cutscene& operator=(const Kelto_Cutscene&) = delete;

    virtual void Unload();
    virtual void Play(bool bUpdateNow);
    virtual void Stop();
    virtual void Skip();
    virtual f32 GetSoundtrackVolumeScale() { return 1.0f; }
    virtual void OnFinished();
    // A negative time means the default frame time.
    virtual void Update(f32 fFrameTime);
    virtual void UpdateAnimation();
    virtual void Render();
    virtual void DrawCaption();
    virtual void RequestTextures();
    virtual void DrawCaptionText(const Kelto_UnicodeChar* wszText, f32 fAlpha);
    virtual bool WantsLetterbox();
    virtual bool IsSupported() { return true; }
    virtual bool HasSoundtrack() { return m_bHasSoundtrack; }
    virtual bool IsSyncedToSoundtrack() { return true; }
    virtual bool GetOption() { return Option; }
    virtual bool IsDeferred() { return false; }
    virtual void SetProfiling(bool bOn);
    // Takes the header fields the cutscene chunk's reader gathered; the record stays with the
    // cutscene, and the chunks after it go on filling its actor and event parts.
    virtual void SetFromRecord(std::unique_ptr<Kelto_Cutscene_Record> pxRecord);
    // The words a class stores in its chunk after the fields every cutscene has, which the
    // chunk's reader gathered already; this class stores none. False refuses the chunk.
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& rxBody, u32 uVersion);
    virtual void GetSoundtrackName(const char* szName, char* szOut, u32 uSize);
    virtual bool StopsBackgroundSound() { return true; }

    // The game's factory first, then the engine's: type 0 is this class.
    static Kelto_Cutscene* Create(s32 iType, const Kelto_String& xName);

    static bool IsCameraCutscenePlaying();
    static void SetCameraCutscenePlaying(bool bPlaying);
    static bool IsLetterboxSuppressed();
    static void SetLetterboxSuppressed(bool bSuppressed);

    bool IsPlaying() const { return Playing; }
    void AdvanceToTime(f32 fTime);
    bool ControlsCamera();
    s32 GetNumberOfCameras();
    Kelto_Cutscene_Actor* GetCamera(s32 n);
    bool SetCamera(Kelto_Cutscene_Actor* pxActor);
    bool SetCameraByName(const char* szName);
    bool SetCameraByHash(u32 uNameHash);
    bool SetCameraByIndex(s32 n);
    Kelto_Cutscene_Actor* FindActorByID(u32 uID);
    Kelto_Cutscene_Actor* FindActorByName(const char* szName);
    Kelto_Cutscene_Actor* FindActorByHash(u32 uNameHash);
    bool IsBeforeEnd(f32 fTime) const;
    void FireStaticMessageEvents();
    void RestartActorEvents(const Kelto_Cutscene_Actor* pxActor);
    void ShowCaption(u32 uTextHash, f32 fEndTime);
    void SetMixerPreset(u32 uHash);
    void SetCameraClipOverride(f32 fNear, f32 fFar);
    void ApplySoundtrackVolume();
    void ScaleEndTimeByTimeScaleEvents(f32 fPlayedTime);

    // Takes ownership; fills the slots the actor and event factories make.
    void SetActors(std::vector<std::unique_ptr<Kelto_Cutscene_Actor>> apxActors);
    void SetEvents(std::vector<std::unique_ptr<Kelto_Cutscene_Event>> apxEvents);
    s32 GetNumberOfActors() const { return (s32)Actors.size(); }
    Kelto_Cutscene_Actor* GetActor(s32 i) const { return Actors[(size_t)i].get(); }
    s32 GetNumberOfEvents() const { return (s32)Events.size(); }
    Kelto_Cutscene_Event* GetEvent(s32 i) const { return Events[(size_t)i].get(); }
    Kelto_StaticMessageBlock& GetEndMessages();
    Kelto_Cutscene_Record* GetRecord() const { return m_pxRecord.get(); }
    const Kelto_Cutscene_Profile* GetProfile() const { return Profile.get(); }
    // How the cutscene controllers reach it.
    Kelto_Cutscene_ControllerView& GetControllerView();

    Kelto_String Name;
    Kelto_String Folder;
    Kelto_String SoundtrackName;
    s32 SoundtrackHandle = -1;
    f32 SoundtrackVolume = 1.0f;
    f32 StartTime = 0.0f;
    f32 EndTime = 0.0f;
    u32 Flags = DEFAULT_FLAGS;
    bool ServerCutscene = false;
    s32 LegacyID = -1;
    u32 MixerPreset = 0;
    u32 ActiveMixerPreset = 0;
    bool Playing = false;
    bool HasBeenPlayed = false;
    f32 Timer = 0.0f;
    bool m_bHasSoundtrack = false;
    bool Option = false;
    f32 SoundtrackStartOffset = 0.0f;
    u32 CaptionTextHash = 0;
    f32 CaptionStartTime = 0.0f;
    f32 CaptionEndTime = 0.0f;
    bool WaitingForSoundtrack = false;
    bool AdvancingToTime = false;
    bool SuppressEndMessages = false;
    u32 EventVariantMask = 0xFFFFFFFFu;
    Kelto_Cutscene_Actor* CameraActor = nullptr;
    u32 EndMessageSender = NO_GUID;
    Kelto_Vector_3 Origin = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    s32 NumberOfCameras = -1;
    bool DrivingCamera = false;
    f32 SavedNearClip = -1.0f;
    f32 SavedFarClip = -1.0f;
    bool m_bHadAnUpdate = false;
    bool UpdatedAtPlay = false;
    u32 PlayFrame = 0;
    Kelto_Bounding_Box Bounds;

private:
    std::vector<std::unique_ptr<Kelto_Cutscene_Actor>> Actors;
    std::vector<std::unique_ptr<Kelto_Cutscene_Event>> Events;
    std::unique_ptr<Kelto_Cutscene_Profile> Profile;
    // The stored form: end messages, name lists and the actor and event parts.
    std::unique_ptr<Kelto_Cutscene_Record> m_pxRecord;
    std::unique_ptr<Kelto_StaticMessageBlock> m_pxOwnEndMessages;
    std::unique_ptr<Kelto_Cutscene_ControllerView> m_pxControllerView;

    void StartSoundtrack();
};

// Radians.
f32 Kelto_Cutscene_FOVToVertical(f32 fFOV, f32 fAspect);
f32 Kelto_Cutscene_FOVToHorizontal(f32 fFOV, f32 fAspect);

#endif
