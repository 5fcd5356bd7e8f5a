#ifndef KELTO_CHUNK_CUTSCENE_H
#define KELTO_CHUNK_CUTSCENE_H

// The chunks of a cutscene, all read from the file handle: "CUTS" (versions 0-24, a 36-byte
// header: actor and event counts and the origin) starts a cutscene and fixes its actor and
// event slots; each "CTAC" (0-27, 24 bytes: actor type and track count) fills the next actor
// slot and is followed by the "CTTR" chunks of that actor's tracks (6-7, 20 bytes: point count)
// and, for hierarchy actors, the "CTAT" chunks of its attachments (0-4, 20 bytes: attachment
// type); the "CTEV" chunks of the events come last (kelto_chunk_cutsceneevent). The readers
// keep which cutscene and actor the next chunk belongs to for the load that reads them, so a
// nested load never re-targets them, and a refused chunk leaves nothing for the chunks after
// it to attach to.
//
// Until the cutscene system exists the readers build plain records of what the chunks hold;
// the cutscene system is reached through Kelto_Chunk_CutsceneTarget, and without one the
// records are checked and dropped when the file's load ends.

#include <memory>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_namelist.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/cutscene/kelto_cutscene_camera_shake.h"
#include "kelto/independent/cutscene/kelto_cutscene_track.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"

static const u32 KELTO_CHUNK_CUTSCENE_VERSION = 24;
static const u32 KELTO_CHUNK_CUTSCENETRACK_VERSION = 7;
static const u32 KELTO_CHUNK_ACTOR_VERSION = 27;
static const u32 KELTO_CHUNK_CUTSCENEATTACHMENT_VERSION = 4;

static const u32 KELTO_CUTSCENE_NO_GUID = 999;

enum Kelto_Cutscene_ActorType : s32
{
    KELTO_CUTSCENE_ACTOR_CAMERA = 0,
    KELTO_CUTSCENE_ACTOR_SHAPE = 1,
    KELTO_CUTSCENE_ACTOR_HIERARCHY = 2,
};

enum Kelto_Cutscene_AttachmentType : s32
{
    KELTO_CUTSCENE_ATTACHMENT_ANIMATION = 0,
    KELTO_CUTSCENE_ATTACHMENT_ACTOR = 2,
    KELTO_CUTSCENE_ATTACHMENT_ENTITY = 3,
    KELTO_CUTSCENE_ATTACHMENT_CORONA = 4,
    KELTO_CUTSCENE_ATTACHMENT_PFX = 5,
    KELTO_CUTSCENE_ATTACHMENT_SOUND = 6,
    KELTO_CUTSCENE_ATTACHMENT_CONTAINER = 7,
};

// The horizontal field of view at 16:9 that older data stores, as a vertical one.
f32 Kelto_Cutscene_FOVToVertical(f32 fHorizontal);
// 46.692 degrees, in radians.
f32 Kelto_Cutscene_GetDefaultFOV();

struct Kelto_CutsceneTrack_Record
{
    u32 m_uVersion = 0;
    Kelto_String m_xTrackName;
    std::vector<Kelto_Vector_3> m_axPoints;
    std::vector<f32> m_afPointTimes;
    std::vector<u32> m_auPointFlags;
    // Absent (empty) unless stored; as stored, whatever the point count.
    std::vector<f32> m_afPointDurations;
    u32 m_uFlags = 0;
    std::vector<Kelto_Quat> m_axPointRotations;
    // The path made from the points once they are read; none while no cutscene system takes them.
    std::unique_ptr<Kelto_Cutscene_Track> m_pxTrack;
};

struct Kelto_CutsceneAttachment_Record
{
    static constexpr u32 MAX_CONTAINER_INPUTS = 8;

    s32 m_iType = 0;
    Kelto_String m_xMarkerName;
    Kelto_String m_xName;
    u32 m_uID = 0;
    // Bit 0 attach at start, bit 1 apply the offset.
    u32 m_uFlags = 1;
    Kelto_Quat m_xOffsetRotation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    Kelto_Vector_3 m_xOffsetPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    // Animation.
    s32 m_aiSkinIDs[3] = {-1, -1, -1};
    s32 m_iAnimationID = -1;
    // Actor.
    Kelto_String m_xTargetActorName;
    // Entity.
    u32 m_uEntityGuid = KELTO_CUTSCENE_NO_GUID;
    // Corona.
    f32 m_afColour[3] = {0.0f, 0.0f, 0.0f};
    f32 m_fSize = 0.0f;
    u32 m_uCoronaFlags = 0;
    s32 m_iTextureID = -1;
    // Particle effect.
    u32 m_uPFXTemplateHash = 0;
    // Sound.
    u32 m_uSoundEventHash = 0;
    f32 m_fRange = 0.0f;
    u32 m_uSoundFlags = 0;
    // Container: the count is kept within 1 to 8.
    u32 m_uContainerHash = 0;
    u32 m_uNumInputs = 1;
    u32 m_auInputs[MAX_CONTAINER_INPUTS] = {};
};

struct Kelto_CutsceneActor_Record
{
    s32 m_iType = 0;
    u32 m_uVersion = 0;
    Kelto_String m_xName;
    u32 m_uActorID = KELTO_CUTSCENE_NO_GUID;
    u32 m_uEntityGuid = KELTO_CUTSCENE_NO_GUID;
    // Bit 0 track time frozen, bit 1 collisions enabled.
    u32 m_uActorFlags = 0;

    // Hierarchy actors.
    s32 m_aiSkinIDs[3] = {-1, -1, -1};
    s32 m_iAnimationID = -1;
    s32 m_iAnimationFlags = 0;
    f32 m_fSpareValue = 0.0f;
    u32 m_uHierarchyFlags = 0;
    u32 m_uIKTemplateHash = 0;
    u32 m_uFaceSetupHash = 0;
    // Sized by the stored attachment count, filled by the CTAT chunks in file order.
    std::vector<std::unique_ptr<Kelto_CutsceneAttachment_Record>> m_apxAttachments;

    // Camera actors.
    Kelto_String m_xTargetName;
    f32 m_fFOV = 0.0f;
    Kelto_Cutscene_CameraShake m_xShake;
    // Bit 0 look-around, bit 1 near plane, bit 2 far plane.
    u32 m_uCameraFlags = 0;
    f32 m_fYLimit = 0.0f;
    f32 m_fXLimit = 0.0f;
    f32 m_fNearPlane = 0.25f;
    f32 m_fFarPlane = 1000.0f;
    f32 m_fBlendInTime = 0.0f;

    // Sized by the header's track count, filled by the CTTR chunks in file order.
    std::vector<std::unique_ptr<Kelto_CutsceneTrack_Record>> m_apxTracks;

    bool IsHierarchyActor() const { return m_iType == KELTO_CUTSCENE_ACTOR_HIERARCHY; }
    bool IsCamera() const { return m_iType == KELTO_CUTSCENE_ACTOR_CAMERA; }
    // Flags that tracks of versions before 6 take from their actor.
    u32 GetLegacyTrackFlags() const { return IsCamera() ? 8u : 0u; }
};

struct Kelto_CutsceneEvent_Record;

struct Kelto_Cutscene_Record
{
    Kelto_Cutscene_Record();
    ~Kelto_Cutscene_Record();
    Kelto_Cutscene_Record(const Kelto_Cutscene_Record&) = delete;
    Kelto_Cutscene_Record& operator=(const Kelto_Cutscene_Record&) = delete;

    u32 m_uVersion = 0;
    Kelto_String m_xName;
    s32 m_iType = 0;
    Kelto_String m_xFolder;
    Kelto_String m_xSoundtrackName;
    bool m_bHasSoundtrack = false;
    f32 m_fEndTime = 0.0f;
    Kelto_NameList m_xSkinNames;
    Kelto_NameList m_xSkinFileNames;
    Kelto_NameList m_xAnimationNames;
    Kelto_NameList m_xAnimationFileNames;
    u32 m_uFlags = 0;
    Kelto_StaticMessageBlock m_xEndMessages;
    f32 m_fSoundtrackVolume = 0.0f;
    f32 m_fStartTime = 0.0f;
    u32 m_uLegacyID = 0xFFFFFFFFu;
    u32 m_uMixerPreset = 0;
    bool m_bOption = false;
    u32 m_uEndMessageSender = KELTO_CUTSCENE_NO_GUID;
    Kelto_Vector_3 m_xOrigin = Kelto_Vector_3(0.0f, 0.0f, 0.0f);

    // Event chunks of obsolete or unknown kinds lower the event count; the slot array keeps
    // its size and the events behind them move down.
    s32 m_iNumberOfEvents = 0;
    std::vector<std::unique_ptr<Kelto_CutsceneActor_Record>> m_apxActors;
    std::vector<std::unique_ptr<Kelto_CutsceneEvent_Record>> m_apxEvents;
};

// What the readers need of the cutscene system (Kelto_Cutscene_System, Kelto_Cutscene::Create
// and the actor, attachment and event factories with the game's hooks first, the tracks'
// preparation) and of texture management.
class Kelto_Chunk_CutsceneTarget
{
public:
    virtual ~Kelto_Chunk_CutsceneTarget() {}
    // Kelto_Cutscene_System::FindCutscene.
    virtual bool FindCutscene(u32 uNameHash) = 0;
    // Kelto_Cutscene::Create: false when no cutscene was made.
    virtual bool CreateCutscene(s32 iType, const Kelto_String& xName) = 0;
    // The words the made cutscene's class stores after the fields every cutscene has
    // (Kelto_Cutscene::ReadFromChunkStream); false when it refuses them.
    virtual bool ReadCutsceneClassWords(Kelto_Chunk_Stream& rxBody, u32 uVersion) = 0;
    // Kelto_Cutscene_System::AddCutscene; the chunks after it go on filling the record.
    virtual void AddCutscene(std::unique_ptr<Kelto_Cutscene_Record> pxCutscene) = 0;
    // The end of the load that read the cutscene: it is complete and checked.
    virtual void OnCutsceneLoaded(Kelto_Cutscene_Record& rxCutscene) = 0;
    // The factories: false when none makes the type.
    virtual bool CreateActor(s32 iType, Kelto_Cutscene_Record& rxCutscene) = 0;
    virtual bool CreateAttachment(s32 iType, Kelto_CutsceneActor_Record& rxActor) = 0;
    virtual bool CreateEvent(u32 uType, Kelto_Cutscene_Record& rxCutscene) = 0;
    // The body of the event chunk whose type CreateEvent was last asked about, read by the kind
    // made for it (Kelto_Cutscene_Event::ReadFromChunkStream).
    virtual bool ReadEvent(Kelto_Chunk_Stream& rxBody, u32 uVersion, Kelto_Cutscene_Record& rxCutscene,
                           Kelto_CutsceneEvent_Record& rxEvent) = 0;
    // Kelto_Cutscene_Track::Prepare.
    virtual void PrepareTrack(Kelto_CutsceneTrack_Record& rxTrack) = 0;
    // The texture table of the file being loaded: a file's texture index to a texture ID.
    virtual s32 ConvertOriginalTextureIndex(s32 iTextureIndex) = 0;

    // Null for none; the caller keeps ownership.
    static void Install(Kelto_Chunk_CutsceneTarget* pxTarget);
    static Kelto_Chunk_CutsceneTarget* GetInstance();

    // The kinds the engine's factories know.
    static bool IsKnownActorType(s32 iType);
    static bool IsKnownAttachmentType(s32 iType);
    static bool IsKnownEventType(u32 uType);

    // Without a target, the classes the factories (the game's first) make read their own parts
    // of the chunks as they would with one, and are dropped.
    static bool IsMadeEventType(u32 uType);
    static bool ReadClassWordsAsMade(s32 iType, const Kelto_String& xName, Kelto_Chunk_Stream& rxBody, u32 uVersion);
    static bool ReadEventAsMade(Kelto_Chunk_Stream& rxBody, u32 uVersion, Kelto_Cutscene_Record& rxCutscene,
                                Kelto_CutsceneEvent_Record& rxEvent);
};

struct Kelto_Chunk_Cutscene
{
    static constexpr u32 RECORD_SIZE = 36;

    Kelto_Chunk_Header m_xHeader;
    s32 m_iNumberOfActors;
    s32 m_iNumberOfEvents;
    f32 m_afOrigin[3];

    bool Process(s32 iFileHandle) const;

    // The cutscene the last "CUTS" chunk of the running load made, null for none.
    static Kelto_Cutscene_Record* GetCurrentCutscene();
    // The next empty actor or event slot of the current cutscene, null (reported) when there
    // is no cutscene or no slot left.
    static std::unique_ptr<Kelto_CutsceneActor_Record>* GetNextActorSlot();
    static std::unique_ptr<Kelto_CutsceneEvent_Record>* GetNextEventSlot();
    // The first actor of the current cutscene of that name, without regard to case.
    static Kelto_CutsceneActor_Record* FindActor(const Kelto_String& xName);
};
static_assert(sizeof(Kelto_Chunk_Cutscene) == 36, "the cutscene header record is 36 bytes of the file");

struct Kelto_Chunk_Actor
{
    static constexpr u32 RECORD_SIZE = 24;

    Kelto_Chunk_Header m_xHeader;
    s32 m_iActorType;
    s32 m_iNumberOfTracks;

    bool Process(s32 iFileHandle) const;

    // The actor the last "CTAC" chunk of the running load made, null for none.
    static Kelto_CutsceneActor_Record* GetCurrentActor();
    // Null (reported) without a current actor or slot.
    static std::unique_ptr<Kelto_CutsceneTrack_Record>* GetNextTrackSlot();
    // The first empty attachment slot of a hierarchy actor; null (reported) otherwise.
    static std::unique_ptr<Kelto_CutsceneAttachment_Record>* GetNextAttachmentSlot();
};
static_assert(sizeof(Kelto_Chunk_Actor) == 24, "the actor header record is 24 bytes of the file");

struct Kelto_Chunk_CutsceneTrack
{
    static constexpr u32 RECORD_SIZE = 20;

    Kelto_Chunk_Header m_xHeader;
    s32 m_iNumberOfPoints;

    bool Process(s32 iFileHandle) const;
};
static_assert(sizeof(Kelto_Chunk_CutsceneTrack) == 20, "the track header record is 20 bytes of the file");

struct Kelto_Chunk_CutsceneAttachment
{
    static constexpr u32 RECORD_SIZE = 20;

    Kelto_Chunk_Header m_xHeader;
    s32 m_iAttachmentType;

    bool Process(s32 iFileHandle) const;
};
static_assert(sizeof(Kelto_Chunk_CutsceneAttachment) == 20, "the attachment header record is 20 bytes of the file");

// The readers' state for the running load (kelto_chunk_cutscene.cpp); the event reader moves
// the event count through it.
struct Kelto_Chunk_CutsceneLoadState
{
    u32 m_uLoadID = 0;
    Kelto_Cutscene_Record* m_pxCurrentCutscene = nullptr;
    s32 m_iNextActorIndex = 0;
    s32 m_iNextEventIndex = 0;
    Kelto_CutsceneActor_Record* m_pxCurrentActor = nullptr;
    s32 m_iNextTrackIndex = 0;
    // Every cutscene this load made, in file order, finished when the load ends.
    std::vector<Kelto_Cutscene_Record*> m_apxLoaded;
    // Held here while no cutscene system takes them.
    std::vector<std::unique_ptr<Kelto_Cutscene_Record>> m_apxUnclaimed;

    // The running load's state, made on first use.
    static Kelto_Chunk_CutsceneLoadState& Get();
};

#endif
