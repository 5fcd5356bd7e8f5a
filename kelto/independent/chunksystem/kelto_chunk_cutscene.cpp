/*
 * Builds cutscene records from four kinds of chunk that depend on their order in the file. A
 * cutscene chunk creates a record with empty slots and makes it current; an actor chunk fills the
 * next actor slot and becomes the current actor, which receives the tracks and attachments that
 * follow. This progress is kept per thread and per load ID. A record is filled on its own and
 * moved into its slot after its body was read in full, so a refused chunk leaves the slot null.
 * When the load ends, events are finished and the cutscenes are announced to the installed target.
 */
#include "kelto/independent/chunksystem/kelto_chunk_cutscene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_body_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_cutsceneevent.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/cutscene/kelto_cutscene_event.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/game/pc/talmor_project_platformhooks.h"

namespace
{
// Not owned. While it is null, the static helpers of Kelto_Chunk_CutsceneTarget stand in for the
// cutscene system and the records last as long as the load.
Kelto_Chunk_CutsceneTarget* s_pxTarget = nullptr;

// A slot count above this is refused before anything is allocated: no authored cutscene comes
// near it, and each slot needs a chunk of its own.
const s32 MAX_SLOTS = 0x10000;

const f32 PI = 3.14159265358979f;
const f32 ASPECT_16_9 = 1.7777778f;

// The states of this thread's running loads; a nested load has its own.
thread_local std::vector<std::unique_ptr<Kelto_Chunk_CutsceneLoadState>> t_apxStates;

// Get makes at most one state for an ID, so the search stops at the first match. The state is
// destroyed on return, and the unclaimed records go with it. A load that read no cutscene chunks
// has no state and nothing happens.
void OnLoadEnd(u32 uLoadID)
{
    for (size_t u = 0; u < t_apxStates.size(); ++u)
    {
        if (t_apxStates[u]->m_uLoadID != uLoadID)
            continue;
        // Taken out first: a target may load further files while it takes the cutscenes.
        std::unique_ptr<Kelto_Chunk_CutsceneLoadState> pxState = std::move(t_apxStates[u]);
        // A nested load may grow or shrink the vector during the calls below. That does no harm,
        // because the state is now held locally and the function returns instead of resuming the
        // outer loop.
        t_apxStates.erase(t_apxStates.begin() + (std::ptrdiff_t)u);
        for (Kelto_Cutscene_Record* pxCutscene : pxState->m_apxLoaded)
        {
            // Events are finished before the target hears of the cutscene, and also for unclaimed
            // records.
            Kelto_Chunk_CutsceneEvent::FinishEvents(*pxCutscene);
            bool bClaimed = true;
            // A record read while no target was installed is in the unclaimed list. It is not
            // announced even if a target has been installed since, because the record dies with
            // this state.
            for (const std::unique_ptr<Kelto_Cutscene_Record>& pxUnclaimed : pxState->m_apxUnclaimed)
                bClaimed = bClaimed && pxUnclaimed.get() != pxCutscene;
            if (s_pxTarget && bClaimed)
                s_pxTarget->OnCutsceneLoaded(*pxCutscene);
        }
        return;
    }
}

bool ReadCutsceneChunk(u32* puHeader, s32 iFileHandle)
{
    Kelto_Chunk_Cutscene xRecord;
    // The copy takes the common header and the record's own fields behind it, and gives Process a
    // properly typed and aligned object.
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord.Process(iFileHandle);
}
bool ReadActorChunk(u32* puHeader, s32 iFileHandle)
{
    Kelto_Chunk_Actor xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord.Process(iFileHandle);
}
bool ReadTrackChunk(u32* puHeader, s32 iFileHandle)
{
    Kelto_Chunk_CutsceneTrack xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord.Process(iFileHandle);
}
bool ReadAttachmentChunk(u32* puHeader, s32 iFileHandle)
{
    Kelto_Chunk_CutsceneAttachment xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord.Process(iFileHandle);
}

struct Registration
{
    // Runs during static initialisation through g_xLoadEnd, so the callback is in place without an
    // explicit call.
    Registration() { Kelto_Chunk_AddLoadEndCallback(&OnLoadEnd); }
};
const Registration g_xLoadEnd;
const Kelto_Chunk_ReaderRegistrar g_xCutscene(KELTO_CHUNK_ID('C', 'U', 'T', 'S'), &ReadCutsceneChunk);
const Kelto_Chunk_ReaderRegistrar g_xActor(KELTO_CHUNK_ID('C', 'T', 'A', 'C'), &ReadActorChunk);
const Kelto_Chunk_ReaderRegistrar g_xTrack(KELTO_CHUNK_ID('C', 'T', 'T', 'R'), &ReadTrackChunk);
const Kelto_Chunk_ReaderRegistrar g_xAttachment(KELTO_CHUNK_ID('C', 'T', 'A', 'T'), &ReadAttachmentChunk);

// A stored slot count: negative counts as none; false (reported) above the limit. A macro, so
// that each count reports at a site of its own.
#define ReportRefused(...) ([&]() {                                                                   \
    KELTO_ASSERTF(false, __VA_ARGS__);                                                               \
    return false;                                                                                    \
}())

// A stored -3 gives 0 and true, 65536 is the largest count that passes, and 65537 gives false. The
// output is written in either case, so callers must go by the result.
bool SlotCountFits(s32 iStored, s32* piCount)
{
    *piCount = iStored < 0 ? 0 : iStored;
    return *piCount <= MAX_SLOTS;
}
// The report is evaluated after a failed test and itself yields false, so the whole expression
// works as a condition. The description has to be a string literal because it is pasted into the
// format.
#define CHECK_SLOT_COUNT(iStored, szWhat, piCount)                                                   \
    (SlotCountFits((iStored), (piCount)) ||                                                          \
     ReportRefused("Cutscene chunk: %d " szWhat " refused", (iStored)))

// The 64-bit count holds both signed and unsigned 32-bit counts, so a negative one is refused and
// a large unsigned one stays positive. The product is 64-bit too: 0x40000000 values of 4 bytes
// would wrap to 0 in 32 bits.
bool FitsBody(Kelto_Chunk_Stream& rxBody, s64 iCount, u32 uBytes)
{
    return iCount >= 0 && (u64)iCount * uBytes <= rxBody.GetBytesLeft();
}
// Whether n values of uBytes each are in the body; reported at the caller's site when not.
#define FITS(rxBody, iCount, uBytes, szWhat)                                                        \
    (FitsBody((rxBody), (iCount), (uBytes)) ||                                                       \
     ReportRefused("Cutscene chunk: %lld " szWhat " do not fit the %u bytes left", (long long)(iCount), \
                   (rxBody).GetBytesLeft()))

// True means the chunk is bad. Callers ask once, after the whole body, and before the record is
// put into its slot.
bool ReportCutShort(const Kelto_Chunk_Body_Stream& rxBody, const char* szCode)
{
    if (!rxBody.HasOverrun())
        return false;
    KELTO_ASSERTF(false, "%s chunk ends inside its data; it is dropped", szCode);
    return true;
}

// Up to three skin IDs; stored ones beyond them must be -1 and are dropped.
bool ReadSkinIDs(Kelto_Chunk_Stream& rxBody, s32 iCount, s32* piSkinIDs, bool bActor)
{
    if (iCount < 0)
        iCount = 0;
    if (!FITS(rxBody, iCount, 4, "skin IDs"))
        return false;
    // All stored IDs are read, to keep the cursor in step with the file. With a count of 5 the
    // first three are kept and the last two are checked; with a count of 1 the other two entries
    // keep their initial values.
    for (s32 i = 0; i < iCount; ++i)
    {
        s32 iTempSkinID = -1;
        rxBody >> iTempSkinID;
        if (i < 3)
            piSkinIDs[i] = iTempSkinID;
        else if (bActor)
            KELTO_ASSERT(iTempSkinID == -1, "Cutscene actor was saved out using more skins than is currently allowed , "
                                            "and one of the excess skins was being used.");
        else
            KELTO_ASSERT(iTempSkinID == -1, "Cutscene attachment was saved out using more skins than is currently "
                                            "allowed , and one of the excess skins was being used.");
    }
    return true;
}

// Reads the fields in file order, with the version deciding which are present. A wrong branch
// shifts all the fields after it, so a skipped word matters as much as a stored one.
bool ReadCutsceneBody(Kelto_Chunk_Stream& rxBody, u32 v, Kelto_Cutscene_Record& rx)
{
    rxBody >> rx.m_xFolder >> rx.m_xSoundtrackName;
    rx.m_bHasSoundtrack = !rx.m_xSoundtrackName.IsEmpty();
    rxBody >> rx.m_fEndTime;
    if (!rx.m_xSkinNames.ReadFromChunkStream(rxBody) || !rx.m_xSkinFileNames.ReadFromChunkStream(rxBody))
        return false;
    rx.m_xSkinFileNames.StripCurrentFolder();
    if (!rx.m_xAnimationNames.ReadFromChunkStream(rxBody) || !rx.m_xAnimationFileNames.ReadFromChunkStream(rxBody))
        return false;
    rx.m_xAnimationFileNames.StripCurrentFolder();
    rxBody >> rx.m_uFlags;
    // Older versions have a single word at this place, later ones a message list.
    if (v < 23)
        rxBody.SkipBytes(4);
    else
        rx.m_xEndMessages.ReadFromChunkStream(rxBody);
    // These versions carry one more word. Version 15 has both this word and the start time read
    // below.
    if (v >= 10 && v <= 15)
        rxBody.SkipBytes(4);
    s32 iWords = 0;
    rxBody >> iWords;
    if (iWords != 0)
    {
        // This has to precede the cast: a count of -1 would otherwise turn into a skip of
        // 0xFFFFFFFC bytes. Once the test has passed, the multiplication cannot wrap either.
        if (!FITS(rxBody, iWords, 4, "skipped words"))
            return false;
        rxBody.SkipBytes((u32)iWords * 4);
    }
    rxBody >> rx.m_fSoundtrackVolume;
    if (v >= 15)
        rxBody >> rx.m_fStartTime;
    if (v >= 19)
        rxBody >> rx.m_uLegacyID;
    if (v >= 20)
        rxBody >> rx.m_uMixerPreset;
    if (v >= 21)
    {
        s32 iOption = 0;
        rxBody >> iOption;
        rx.m_bOption = iOption != 0;
    }
    if (v >= 24)
    {
        rxBody >> rx.m_uEndMessageSender;
        rxBody.SkipBytes(8);
    }
    return true;
}

// The first shape actor made so far, other than this one.
const char* DefaultCameraTarget(const Kelto_Cutscene_Record& rxCutscene)
{
    // The actor being read is not in its slot yet, so it cannot find itself. A shape actor that
    // comes later in the file is not seen, which makes the result depend on the order of the
    // actors.
    for (const std::unique_ptr<Kelto_CutsceneActor_Record>& pxActor : rxCutscene.m_apxActors)
        if (pxActor && pxActor->m_iType == KELTO_CUTSCENE_ACTOR_SHAPE)
            return pxActor->m_xName.GetString() ? pxActor->m_xName.GetString() : "";
    return "Camera Target";
}

// The caller must set the record's type first, because it selects the branch below. Types other
// than hierarchy and camera end after the common fields.
bool ReadActorBody(Kelto_Chunk_Stream& rxBody, u32 v, const Kelto_Cutscene_Record& rxCutscene,
                   Kelto_CutsceneActor_Record& rx)
{
    rxBody >> rx.m_xName;
    if (v >= 5)
        rxBody >> rx.m_uActorID;
    if (v >= 14)
        rxBody >> rx.m_uEntityGuid;
    if (v >= 12)
        rxBody >> rx.m_uActorFlags;
    if (v >= 20)
        rxBody.SkipBytes(4);

    if (rx.m_iType == KELTO_CUTSCENE_ACTOR_HIERARCHY)
    {
        KELTO_ASSERT(v >= 9, "Attempting to load an ancient cutscene actor chunk , which is no longer supported");
        // Before version 19 the file has no skin count and stores exactly one ID, which is what
        // the starting value stands for.
        s32 iSkins = 1;
        if (v >= 19)
            rxBody >> iSkins;
        if (!ReadSkinIDs(rxBody, iSkins, rx.m_aiSkinIDs, true))
            return false;
        s32 iAttachments = 0;
        rxBody >> rx.m_iAnimationID >> rx.m_iAnimationFlags >> rx.m_fSpareValue >> iAttachments;
        if (!CHECK_SLOT_COUNT(iAttachments, "attachments", &iAttachments))
            return false;
        // These are empty slots; the attachment chunks that follow this actor fill them.
        rx.m_apxAttachments.resize((size_t)iAttachments);
        rxBody >> rx.m_uHierarchyFlags;
        if (v >= 11 && v <= 24)
            rxBody.SkipBytes(4);
        if (v >= 18)
            rxBody >> rx.m_uIKTemplateHash;
        if (v >= 21)
            rxBody >> rx.m_uFaceSetupHash;
        // In versions before 26, bit 0 also switches on bit 5: flags of 0x01 become 0x21. From 26
        // on the flags are taken as stored.
        if (v < 26 && (rx.m_uHierarchyFlags & 0x1u))
            rx.m_uHierarchyFlags |= 0x20u;
    }
    else if (rx.m_iType == KELTO_CUTSCENE_ACTOR_CAMERA)
    {
        if (v >= 12)
            rxBody >> rx.m_xTargetName;
        else
            rx.m_xTargetName = DefaultCameraTarget(rxCutscene);
        // The default is set first and replaced if the version stores an angle. Versions below 13
        // keep it.
        rx.m_fFOV = Kelto_Cutscene_GetDefaultFOV();
        if (v >= 13)
            rxBody >> rx.m_fFOV;
        if (v >= 15)
            rx.m_xShake.ReadFromChunkStream(rxBody);
        if (v >= 17)
            rxBody >> rx.m_uCameraFlags >> rx.m_fYLimit >> rx.m_fXLimit;
        if (v >= 22)
            rxBody >> rx.m_fNearPlane >> rx.m_fFarPlane;
        if (v >= 27)
            rxBody >> rx.m_fBlendInTime;
        // This has to come after both sources of the angle, since the default is horizontal as
        // well. For versions below 13 the default of 46.692 degrees becomes about 27.3 degrees
        // vertical.
        if (v < 23)
            rx.m_fFOV = Kelto_Cutscene_FOVToVertical(rx.m_fFOV);
    }
    return true;
}

// The count, version and flags come from the chunk header. From version 7 on the body repeats the
// version and the count, and the body's values replace the header's for the rest of the read.
bool ReadTrackBody(Kelto_Chunk_Stream& rxBody, s32 iNumberOfPoints, u32 uHeaderVersion, u32 uHeaderFlags,
                   Kelto_CutsceneTrack_Record& rx)
{
    s32 iVersion = (s32)uHeaderVersion;
    KELTO_ASSERT(iVersion <= (s32)KELTO_CHUNK_CUTSCENETRACK_VERSION, "incompatible cutscene track chunk version");
    KELTO_ASSERT(iVersion >= 6, "iVersion >= 6");
    if (iVersion >= 7)
        rxBody >> iVersion >> iNumberOfPoints;
    rx.m_uVersion = (u32)iVersion;
    rxBody >> rx.m_xTrackName;
    const s32 numberOfPoints = iNumberOfPoints;
    KELTO_ASSERT(numberOfPoints >= 1, "numberOfPoints>=1");
    // A count below 1 is reported but does not stop the read: a negative one is taken as 0 and
    // gives a track without points.
    const s32 iPoints = numberOfPoints < 0 ? 0 : numberOfPoints;
    // A point, its time, its flags and its rotation.
    if (!FITS(rxBody, iPoints, 36, "track points"))
        return false;
    // One point takes 12 + 4 + 4 + 16 = 36 bytes, so 100 points need 3600. That was tested before
    // these allocations, which keeps a damaged count from asking for more memory than the chunk
    // could fill.
    rx.m_axPoints.resize((size_t)iPoints);
    rx.m_afPointTimes.resize((size_t)iPoints);
    rx.m_auPointFlags.resize((size_t)iPoints);
    rx.m_axPointRotations.resize((size_t)iPoints);
    // The arrays are stored one after another, not point by point, and the rotations come last,
    // behind the durations and the track flags.
    for (Kelto_Vector_3& x : rx.m_axPoints)
        rxBody >> x;
    for (f32& f : rx.m_afPointTimes)
        rxBody >> f;
    for (u32& u : rx.m_auPointFlags)
        rxBody >> u;
    s32 iNumberOfPointDurations = 0;
    if (iVersion >= 7)
    {
        rxBody >> iNumberOfPointDurations;
        // A mismatch is reported, but the stored number of durations is still the one read, so the
        // cursor stays right for the flags behind them.
        if (iNumberOfPointDurations > 0)
            KELTO_ASSERT(iNumberOfPointDurations == iPoints, "Number of point durations should match number of points!");
    }
    else if (uHeaderFlags & 0x1u)
    {
        // In older versions the header's bit 0 says that durations are present, one for each
        // point.
        iNumberOfPointDurations = iPoints;
    }
    if (iNumberOfPointDurations > 0)
    {
        // The 36 bytes per point did not include durations, so they need a test of their own.
        if (!FITS(rxBody, iNumberOfPointDurations, 4, "point durations"))
            return false;
        rx.m_afPointDurations.resize((size_t)iNumberOfPointDurations);
        for (f32& f : rx.m_afPointDurations)
            rxBody >> f;
    }
    rxBody >> rx.m_uFlags;
    for (Kelto_Quat& x : rx.m_axPointRotations)
        rxBody >> x;
    return true;
}

// Common fields come first, then those of the attachment's type, which the caller must have set in
// the record.
bool ReadAttachmentBody(Kelto_Chunk_Stream& rxBody, u32 v, Kelto_CutsceneAttachment_Record& rx)
{
    rxBody >> rx.m_xMarkerName;
    if (v >= 1)
        rxBody >> rx.m_xName >> rx.m_uID >> rx.m_uFlags;
    if (v >= 3)
        rxBody >> rx.m_xOffsetRotation >> rx.m_xOffsetPosition;
    switch (rx.m_iType)
    {
    case KELTO_CUTSCENE_ATTACHMENT_ANIMATION:
    {
        // Versions 0 and 1 store one skin ID without a count.
        s32 iSkins = 1;
        if (v >= 2)
            rxBody >> iSkins;
        if (!ReadSkinIDs(rxBody, iSkins, rx.m_aiSkinIDs, false))
            return false;
        rxBody >> rx.m_iAnimationID;
        break;
    }
    case KELTO_CUTSCENE_ATTACHMENT_ACTOR:
        rxBody >> rx.m_xTargetActorName;
        break;
    case KELTO_CUTSCENE_ATTACHMENT_ENTITY:
        rxBody >> rx.m_uEntityGuid;
        break;
    case KELTO_CUTSCENE_ATTACHMENT_CORONA:
        rxBody >> rx.m_afColour[0] >> rx.m_afColour[1] >> rx.m_afColour[2] >> rx.m_fSize >> rx.m_uCoronaFlags >>
            rx.m_iTextureID;
        // The file numbers its textures in its own list; the installed target knows the loaded ones.
        if (rx.m_iTextureID != -1 && s_pxTarget)
            rx.m_iTextureID = s_pxTarget->ConvertOriginalTextureIndex(rx.m_iTextureID);
        break;
    case KELTO_CUTSCENE_ATTACHMENT_PFX:
        rxBody >> rx.m_uPFXTemplateHash;
        break;
    case KELTO_CUTSCENE_ATTACHMENT_SOUND:
        rxBody >> rx.m_uSoundEventHash;
        if (v >= 4)
            rxBody >> rx.m_fRange >> rx.m_uSoundFlags;
        break;
    case KELTO_CUTSCENE_ATTACHMENT_CONTAINER:
    {
        u32 uInputs = 0;
        rxBody >> rx.m_uContainerHash >> uInputs;
        if (!FITS(rxBody, uInputs, 4, "container inputs"))
            return false;
        // A stored 0 becomes 1 and a stored 20 becomes 8. The loop below runs on the stored number
        // instead, so that the cursor passes all the values. With 0 stored, the first input keeps
        // its initial value.
        rx.m_uNumInputs = std::clamp<u32>(uInputs, 1, Kelto_CutsceneAttachment_Record::MAX_CONTAINER_INPUTS);
        // The input state holds eight: values beyond them are read and dropped.
        for (u32 u = 0; u < uInputs; ++u)
        {
            u32 uValue = 0;
            rxBody >> uValue;
            if (u < Kelto_CutsceneAttachment_Record::MAX_CONTAINER_INPUTS)
                rx.m_auInputs[u] = uValue;
        }
        break;
    }
    // A type made by the target's own factory can arrive here; its record holds the common fields.
    default:
        break;
    }
    return true;
}

} // namespace

// Angles are in radians. Half the angle goes through its tangent, which is divided by the aspect
// ratio: 90 degrees gives 1 / 1.7777778 = 0.5625 and so about 58.7 degrees.
f32 Kelto_Cutscene_FOVToVertical(f32 fHorizontal)
{
    return 2.0f * std::atan(std::tan(fHorizontal / 2.0f) / ASPECT_16_9);
}

// The result is in radians, about 0.815, and is a horizontal angle: the camera reader converts it
// to vertical where it is used.
f32 Kelto_Cutscene_GetDefaultFOV()
{
    return 46.692f * PI / 180.0f;
}

Kelto_Cutscene_Record::Kelto_Cutscene_Record() = default;
Kelto_Cutscene_Record::~Kelto_Cutscene_Record() = default;

// The readers look at the pointer chunk by chunk, so a change in the middle of a load affects the
// chunks still to come.
void Kelto_Chunk_CutsceneTarget::Install(Kelto_Chunk_CutsceneTarget* pxTarget)
{
    s_pxTarget = pxTarget;
}

Kelto_Chunk_CutsceneTarget* Kelto_Chunk_CutsceneTarget::GetInstance()
{
    return s_pxTarget;
}

// The range test relies on the enumerators from camera to hierarchy being consecutive.
bool Kelto_Chunk_CutsceneTarget::IsKnownActorType(s32 iType)
{
    return iType >= KELTO_CUTSCENE_ACTOR_CAMERA && iType <= KELTO_CUTSCENE_ACTOR_HIERARCHY;
}

// A type added between the actor and container enumerators is accepted here automatically; one
// added outside that range needs its own test.
bool Kelto_Chunk_CutsceneTarget::IsKnownAttachmentType(s32 iType)
{
    return iType == KELTO_CUTSCENE_ATTACHMENT_ANIMATION ||
           (iType >= KELTO_CUTSCENE_ATTACHMENT_ACTOR && iType <= KELTO_CUTSCENE_ATTACHMENT_CONTAINER);
}

bool Kelto_Chunk_CutsceneTarget::IsKnownEventType(u32 uType)
{
    return uType <= KELTO_CUTSCENE_EVENT_FSFX && uType != 8 && uType != 9 && uType != 12;
}

// The game's hook is asked by letting it create an event, which is destroyed on return. The
// engine's own types count when the hook returns null.
bool Kelto_Chunk_CutsceneTarget::IsMadeEventType(u32 uType)
{
    std::unique_ptr<Kelto_Cutscene_Event> pxGame{Project_CreateCutsceneEvent((s32)uType, nullptr)};
    return pxGame || IsKnownEventType(uType);
}

// A temporary cutscene of the right class reads its words, which moves the stream past them, and
// is then dropped. A type for which no object results has nothing to read and counts as success.
bool Kelto_Chunk_CutsceneTarget::ReadClassWordsAsMade(s32 iType, const Kelto_String& xName, Kelto_Chunk_Stream& rxBody,
                                                      u32 uVersion)
{
    std::unique_ptr<Kelto_Cutscene> pxClass{Kelto_Cutscene::Create(iType, xName)};
    return !pxClass || pxClass->ReadFromChunkStream(rxBody, uVersion);
}

// The game's event class comes first and reads the body its own way; the common reader takes over
// when the hook makes none. The temporary event is dropped, so what lasts is what was put into the
// record.
bool Kelto_Chunk_CutsceneTarget::ReadEventAsMade(Kelto_Chunk_Stream& rxBody, u32 uVersion,
                                                 Kelto_Cutscene_Record& rxCutscene, Kelto_CutsceneEvent_Record& rxEvent)
{
    std::unique_ptr<Kelto_Cutscene_Event> pxGame{Project_CreateCutsceneEvent((s32)rxEvent.m_uType, nullptr)};
    return pxGame ? pxGame->ReadFromChunkStream(rxBody, uVersion, rxCutscene, rxEvent)
                  : Kelto_Chunk_CutsceneEvent::ReadBody(rxBody, uVersion, rxCutscene, rxEvent);
}

// Creates the state on first use, so there is always one to return. The reference survives growth
// of the vector, because the vector holds pointers, and ends when OnLoadEnd takes the state out.
Kelto_Chunk_CutsceneLoadState& Kelto_Chunk_CutsceneLoadState::Get()
{
    const u32 uLoadID = Kelto_Chunk_GetCurrentLoadID();
    for (std::unique_ptr<Kelto_Chunk_CutsceneLoadState>& pxState : t_apxStates)
        if (pxState->m_uLoadID == uLoadID)
            return *pxState;
    t_apxStates.push_back(std::make_unique<Kelto_Chunk_CutsceneLoadState>());
    t_apxStates.back()->m_uLoadID = uLoadID;
    return *t_apxStates.back();
}

Kelto_Cutscene_Record* Kelto_Chunk_Cutscene::GetCurrentCutscene()
{
    return Kelto_Chunk_CutsceneLoadState::Get().m_pxCurrentCutscene;
}

// The index advances when the slot is handed out, not when it is filled. An actor refused later
// therefore leaves a null slot, and code that walks the actors has to test for it.
std::unique_ptr<Kelto_CutsceneActor_Record>* Kelto_Chunk_Cutscene::GetNextActorSlot()
{
    Kelto_Chunk_CutsceneLoadState& rxState = Kelto_Chunk_CutsceneLoadState::Get();
    Kelto_Cutscene_Record* CurrentCutscene = rxState.m_pxCurrentCutscene;
    KELTO_ASSERT(CurrentCutscene, "CurrentCutscene");
    if (!CurrentCutscene)
        return nullptr;
    const s32 NextActorIndex = rxState.m_iNextActorIndex;
    KELTO_ASSERT(NextActorIndex < (s32)CurrentCutscene->m_apxActors.size(), "NextActorIndex<CurrentCutscene->NumberOfActors");
    if (NextActorIndex >= (s32)CurrentCutscene->m_apxActors.size())
        return nullptr;
    ++rxState.m_iNextActorIndex;
    return &CurrentCutscene->m_apxActors[(size_t)NextActorIndex];
}

std::unique_ptr<Kelto_CutsceneEvent_Record>* Kelto_Chunk_Cutscene::GetNextEventSlot()
{
    Kelto_Chunk_CutsceneLoadState& rxState = Kelto_Chunk_CutsceneLoadState::Get();
    Kelto_Cutscene_Record* CurrentCutscene = rxState.m_pxCurrentCutscene;
    KELTO_ASSERT(CurrentCutscene, "CurrentCutscene");
    if (!CurrentCutscene)
        return nullptr;
    // Dropped events lower the count: the slots past it stay empty.
    const s32 NextEventIndex = rxState.m_iNextEventIndex;
    // With 10 slots and two events dropped the limit is 8, and a ninth request gets null.
    const s32 iSlots = std::min(CurrentCutscene->m_iNumberOfEvents, (s32)CurrentCutscene->m_apxEvents.size());
    KELTO_ASSERT(NextEventIndex < iSlots, "NextEventIndex<CurrentCutscene->NumberOfEvents");
    if (NextEventIndex >= iSlots)
        return nullptr;
    ++rxState.m_iNextEventIndex;
    return &CurrentCutscene->m_apxEvents[(size_t)NextEventIndex];
}

// Finds actors already read for the current cutscene; the first match in slot order wins. An
// unknown name gives null without an assertion.
Kelto_CutsceneActor_Record* Kelto_Chunk_Cutscene::FindActor(const Kelto_String& xName)
{
    Kelto_Cutscene_Record* CurrentCutscene = GetCurrentCutscene();
    KELTO_ASSERT(CurrentCutscene, "CurrentCutscene");
    if (!CurrentCutscene)
        return nullptr;
    for (std::unique_ptr<Kelto_CutsceneActor_Record>& pxActor : CurrentCutscene->m_apxActors)
        if (pxActor && pxActor->m_xName == xName)
            return pxActor.get();
    return nullptr;
}

bool Kelto_Chunk_Cutscene::Process(s32 iFileHandle) const
{
    Kelto_Chunk_CutsceneLoadState& rxState = Kelto_Chunk_CutsceneLoadState::Get();
    // Whatever this chunk becomes, the chunks after it no longer belong to the previous
    // cutscene or its last actor.
    rxState.m_pxCurrentCutscene = nullptr;
    rxState.m_iNextActorIndex = 0;
    rxState.m_iNextEventIndex = 0;
    rxState.m_pxCurrentActor = nullptr;
    rxState.m_iNextTrackIndex = 0;

    u32 Version = m_xHeader.m_uVersion;
    // A newer version is reported and then read with the newest known layout.
    KELTO_ASSERT(Version <= KELTO_CHUNK_CUTSCENE_VERSION, "Unknown chunk version");
    if (Version > KELTO_CHUNK_CUTSCENE_VERSION)
        Version = KELTO_CHUNK_CUTSCENE_VERSION;
    KELTO_ASSERT(Version != 7, "This cutscene version no longer supported. (unless really , really , really needed).");

    Kelto_Chunk_Body_Stream xBody(iFileHandle, &m_xHeader.m_uType, RECORD_SIZE);
    std::unique_ptr<Kelto_Cutscene_Record> pxCutscene = std::make_unique<Kelto_Cutscene_Record>();
    pxCutscene->m_uVersion = Version;
    xBody >> pxCutscene->m_xName;
    // The cutscene system finds, creates and stores cutscenes through the installed target;
    // without one the records stay with the load and are dropped when it ends.
    if (s_pxTarget && s_pxTarget->FindCutscene(pxCutscene->m_xName.GetHashID()))
    {
        // The current cutscene stays null after this refusal, so the actors, tracks and
        // attachments that follow are passed over as well.
        KELTO_ASSERT(false, "This cutscene already exists");
        return false;
    }
    if (Version >= 5)
        xBody >> pxCutscene->m_iType;
    if (Version >= 6)
        xBody.SkipBytes(4);
    s32 iActors = 0;
    s32 iEvents = 0;
    // Both counts are tested before CreateCutscene, so a refused chunk does not reach the target's
    // factory.
    if (!CHECK_SLOT_COUNT(m_iNumberOfActors, "actors", &iActors) || !CHECK_SLOT_COUNT(m_iNumberOfEvents, "events", &iEvents))
        return false;
    if (s_pxTarget && !s_pxTarget->CreateCutscene(pxCutscene->m_iType, pxCutscene->m_xName))
    {
        KELTO_ASSERT(false, "cutscene");
        return false;
    }
    KELTO_ASSERT(Version >= 14, "pxChunk->Version >= 14");
    if (!ReadCutsceneBody(xBody, Version, *pxCutscene))
        return false;
    // The target gets the stream and the version but no cutscene, so this call has to follow
    // CreateCutscene for the same chunk. Without a target a temporary object consumes the same
    // words.
    const bool bClassRead =
        s_pxTarget ? s_pxTarget->ReadCutsceneClassWords(xBody, Version)
                   : Kelto_Chunk_CutsceneTarget::ReadClassWordsAsMade(pxCutscene->m_iType, pxCutscene->m_xName, xBody, Version);
    if (!bClassRead || ReportCutShort(xBody, "CUTS"))
        return false;
    // The slots start out null and are filled by the chunks that follow. Sizing them once here
    // also keeps the slot pointers handed out later valid.
    pxCutscene->m_apxActors.resize((size_t)iActors);
    pxCutscene->m_apxEvents.resize((size_t)iEvents);
    pxCutscene->m_iNumberOfEvents = iEvents;
    pxCutscene->m_xOrigin = Kelto_Vector_3(m_afOrigin[0], m_afOrigin[1], m_afOrigin[2]);

    // Taken before the move, which empties the unique pointer but leaves the record at its
    // address. The load uses this pointer until OnLoadEnd, so a target has to keep the record
    // alive at least that long.
    Kelto_Cutscene_Record* pxKept = pxCutscene.get();
    if (s_pxTarget)
        s_pxTarget->AddCutscene(std::move(pxCutscene));
    else
        rxState.m_apxUnclaimed.push_back(std::move(pxCutscene));
    rxState.m_apxLoaded.push_back(pxKept);
    // Set last, so the chunks that follow find a current cutscene only if all the steps above
    // succeeded.
    rxState.m_pxCurrentCutscene = pxKept;
    return true;
}

Kelto_CutsceneActor_Record* Kelto_Chunk_Actor::GetCurrentActor()
{
    return Kelto_Chunk_CutsceneLoadState::Get().m_pxCurrentActor;
}

// Like the actor slots, a track slot is used up when handed out, so a refused track leaves a gap
// and later tracks keep their positions.
std::unique_ptr<Kelto_CutsceneTrack_Record>* Kelto_Chunk_Actor::GetNextTrackSlot()
{
    Kelto_Chunk_CutsceneLoadState& rxState = Kelto_Chunk_CutsceneLoadState::Get();
    Kelto_CutsceneActor_Record* CurrentActor = rxState.m_pxCurrentActor;
    KELTO_ASSERT(CurrentActor, "CurrentActor");
    if (!CurrentActor)
        return nullptr;
    const s32 NextTrackIndex = rxState.m_iNextTrackIndex;
    KELTO_ASSERT(NextTrackIndex < (s32)CurrentActor->m_apxTracks.size(), "NextTrackIndex<CurrentActor->NumberOfTracks");
    if (NextTrackIndex >= (s32)CurrentActor->m_apxTracks.size())
        return nullptr;
    ++rxState.m_iNextTrackIndex;
    return &CurrentActor->m_apxTracks[(size_t)NextTrackIndex];
}

std::unique_ptr<Kelto_CutsceneAttachment_Record>* Kelto_Chunk_Actor::GetNextAttachmentSlot()
{
    Kelto_CutsceneActor_Record* CurrentActor = GetCurrentActor();
    KELTO_ASSERT(CurrentActor, "CurrentActor");
    if (!CurrentActor)
        return nullptr;
    KELTO_ASSERT(CurrentActor->IsHierarchyActor(), "CurrentActor->IsHierarchyActor()");
    if (!CurrentActor->IsHierarchyActor())
        return nullptr;
    // There is no counter for attachments: the first empty slot is taken. A refused attachment
    // thus leaves its slot to the next one, unlike actors and tracks.
    for (std::unique_ptr<Kelto_CutsceneAttachment_Record>& pxSlot : CurrentActor->m_apxAttachments)
        if (!pxSlot)
            return &pxSlot;
    KELTO_ASSERT(false, "Error finding next attachment");
    return nullptr;
}

bool Kelto_Chunk_Actor::Process(s32 iFileHandle) const
{
    u32 Version = m_xHeader.m_uVersion;
    KELTO_ASSERT(Version <= KELTO_CHUNK_ACTOR_VERSION, "Unknown chunk version");
    if (Version > KELTO_CHUNK_ACTOR_VERSION)
        Version = KELTO_CHUNK_ACTOR_VERSION;
    Kelto_Chunk_CutsceneLoadState& rxState = Kelto_Chunk_CutsceneLoadState::Get();
    Kelto_Cutscene_Record* pxCutscene = rxState.m_pxCurrentCutscene;
    // The chunks of a refused cutscene end here without a further report.
    if (!pxCutscene)
        return false;
    // A refused actor leaves none for the tracks and attachments after it.
    rxState.m_pxCurrentActor = nullptr;
    rxState.m_iNextTrackIndex = 0;
    // The slot is claimed before the type and the body are checked. If the second of three actors
    // is refused, slots 0 and 2 are filled and slot 1 stays null.
    std::unique_ptr<Kelto_CutsceneActor_Record>* pxSlot = Kelto_Chunk_Cutscene::GetNextActorSlot();
    if (!pxSlot)
        return false;
    // The installed cutscene system's factory makes the actor (the game's hook first); without
    // one the engine's kinds are taken and only the record is kept.
    const bool bMade = s_pxTarget ? s_pxTarget->CreateActor(m_iActorType, *pxCutscene)
                                  : Kelto_Chunk_CutsceneTarget::IsKnownActorType(m_iActorType);
    if (!bMade)
    {
        KELTO_ASSERTF(false, "Unknown cutscene actor type %d", m_iActorType);
        KELTO_ASSERT(false, "actor");
        return false;
    }
    s32 iTracks = 0;
    if (!CHECK_SLOT_COUNT(m_iNumberOfTracks, "tracks", &iTracks))
        return false;
    std::unique_ptr<Kelto_CutsceneActor_Record> pxActor = std::make_unique<Kelto_CutsceneActor_Record>();
    // Has to be set before ReadActorBody, which branches on it.
    pxActor->m_iType = m_iActorType;
    pxActor->m_uVersion = Version;
    Kelto_Chunk_Body_Stream xBody(iFileHandle, &m_xHeader.m_uType, RECORD_SIZE);
    if (!ReadActorBody(xBody, Version, *pxCutscene, *pxActor) || ReportCutShort(xBody, "CTAC"))
        return false;
    pxActor->m_apxTracks.resize((size_t)iTracks);
    *pxSlot = std::move(pxActor);
    // The slot owns the actor now; this pointer is what the following track and attachment chunks
    // work on.
    rxState.m_pxCurrentActor = pxSlot->get();
    rxState.m_iNextTrackIndex = 0;
    return true;
}

bool Kelto_Chunk_CutsceneTrack::Process(s32 iFileHandle) const
{
    Kelto_Chunk_CutsceneLoadState& rxState = Kelto_Chunk_CutsceneLoadState::Get();
    if (!rxState.m_pxCurrentCutscene)
        return false;
    // Without a current actor this returns null, after an assertion.
    std::unique_ptr<Kelto_CutsceneTrack_Record>* pxSlot = Kelto_Chunk_Actor::GetNextTrackSlot();
    if (!pxSlot)
        return false;
    std::unique_ptr<Kelto_CutsceneTrack_Record> pxTrack = std::make_unique<Kelto_CutsceneTrack_Record>();
    Kelto_Chunk_Body_Stream xBody(iFileHandle, &m_xHeader.m_uType, RECORD_SIZE);
    if (!ReadTrackBody(xBody, m_iNumberOfPoints, m_xHeader.m_uVersion, m_xHeader.m_uFlags, *pxTrack) ||
        ReportCutShort(xBody, "CTTR"))
        return false;
    // Tests the version in the header, not the one the body may have supplied. Older tracks get
    // additional flags from their actor.
    if (m_xHeader.m_uVersion < 6 && rxState.m_pxCurrentActor)
        pxTrack->m_uFlags |= rxState.m_pxCurrentActor->GetLegacyTrackFlags();
    // The cutscene system makes and prepares the track's path.
    if (s_pxTarget && !pxTrack->m_axPoints.empty())
        s_pxTarget->PrepareTrack(*pxTrack);
    *pxSlot = std::move(pxTrack);
    return true;
}

bool Kelto_Chunk_CutsceneAttachment::Process(s32 iFileHandle) const
{
    u32 Version = m_xHeader.m_uVersion;
    KELTO_ASSERT(Version <= KELTO_CHUNK_CUTSCENEATTACHMENT_VERSION, "Unknown chunk version");
    if (Version > KELTO_CHUNK_CUTSCENEATTACHMENT_VERSION)
        Version = KELTO_CHUNK_CUTSCENEATTACHMENT_VERSION;
    Kelto_Chunk_CutsceneLoadState& rxState = Kelto_Chunk_CutsceneLoadState::Get();
    if (!rxState.m_pxCurrentCutscene)
        return false;
    std::unique_ptr<Kelto_CutsceneAttachment_Record>* pxSlot = Kelto_Chunk_Actor::GetNextAttachmentSlot();
    // A slot implies that there is a current actor, which is why the actor can be dereferenced
    // below without another test.
    if (!pxSlot)
        return false;
    // The installed cutscene system answers for the attachment factory; the attachment itself
    // is made from the record for its actor when the load ends.
    const bool bMade = s_pxTarget ? s_pxTarget->CreateAttachment(m_iAttachmentType, *rxState.m_pxCurrentActor)
                                  : Kelto_Chunk_CutsceneTarget::IsKnownAttachmentType(m_iAttachmentType);
    if (!bMade)
    {
        KELTO_ASSERT(false, "Unknown attachment type");
        KELTO_ASSERT(false, "pxAttachment");
        return false;
    }
    std::unique_ptr<Kelto_CutsceneAttachment_Record> pxAttachment = std::make_unique<Kelto_CutsceneAttachment_Record>();
    pxAttachment->m_iType = m_iAttachmentType;
    Kelto_Chunk_Body_Stream xBody(iFileHandle, &m_xHeader.m_uType, RECORD_SIZE);
    // On failure the new record is destroyed and the slot stays empty, free for the next
    // attachment.
    if (!ReadAttachmentBody(xBody, Version, *pxAttachment) || ReportCutShort(xBody, "CTAT"))
        return false;
    *pxSlot = std::move(pxAttachment);
    return true;
}
