#ifndef KELTO_CHUNK_CUTSCENEEVENT_H
#define KELTO_CHUNK_CUTSCENEEVENT_H

// "CTEV" versions 0-16 (read from the file handle; a 24-byte header: event type and trigger
// time): one timed event of the cutscene the last "CUTS" chunk of the running load made, in
// its next event slot. Every kind reads the base block (target and trigger actors, resolved
// by name among the cutscene's actors) and its own block; obsolete and unknown kinds are
// dropped and lower the cutscene's event count, so the events behind them move down.

#include <memory>
#include <utility>
#include <vector>

#include "kelto/independent/camera/kelto_hdr_settings.h"
#include "kelto/independent/chunksystem/kelto_chunk_cutscene.h"
#include "kelto/independent/fsfx/kelto_fsfx_template.h"
#include "kelto/independent/core/maths/kelto_graph.h"

static const u32 KELTO_CHUNK_CUTSCENEEVENT_VERSION = 16;

enum Kelto_Cutscene_EventType : u32
{
    KELTO_CUTSCENE_EVENT_ANIMATION = 0,
    KELTO_CUTSCENE_EVENT_TIMESCALE = 1,
    KELTO_CUTSCENE_EVENT_FOV = 2,
    KELTO_CUTSCENE_EVENT_ANIMATIONLAYER = 3,
    KELTO_CUTSCENE_EVENT_STATICMESSAGES = 4,
    KELTO_CUTSCENE_EVENT_LOOPBACK = 5,
    KELTO_CUTSCENE_EVENT_ATTACH = 6,
    KELTO_CUTSCENE_EVENT_DETACH = 7,
    KELTO_CUTSCENE_EVENT_OBSOLETE_8 = 8,
    KELTO_CUTSCENE_EVENT_FADE = 10,
    KELTO_CUTSCENE_EVENT_ATTACHMENT_11 = 11,
    KELTO_CUTSCENE_EVENT_OBSOLETE_12 = 12,
    KELTO_CUTSCENE_EVENT_MARKER = 13,
    KELTO_CUTSCENE_EVENT_TEXTUREANIMATION = 14,
    KELTO_CUTSCENE_EVENT_CAPTION = 15,
    KELTO_CUTSCENE_EVENT_NAMEDMARKER = 16,
    KELTO_CUTSCENE_EVENT_SETCAMERA = 17,
    KELTO_CUTSCENE_EVENT_CAMERATARGET = 18,
    KELTO_CUTSCENE_EVENT_ATTACHMENTCONTROL = 19,
    KELTO_CUTSCENE_EVENT_HIDE = 20,
    KELTO_CUTSCENE_EVENT_UNHIDE = 21,
    KELTO_CUTSCENE_EVENT_CHANGECAMERASHAKE = 22,
    KELTO_CUTSCENE_EVENT_SETALPHA = 23,
    KELTO_CUTSCENE_EVENT_PLAYERCAMERACONTROL = 24,
    KELTO_CUTSCENE_EVENT_GUIMENU = 25,
    KELTO_CUTSCENE_EVENT_CONSOLEVAR = 26,
    KELTO_CUTSCENE_EVENT_HDRSETTINGS = 27,
    KELTO_CUTSCENE_EVENT_FACIALANIMATION = 28,
    KELTO_CUTSCENE_EVENT_SOUNDMIXER = 29,
    KELTO_CUTSCENE_EVENT_DIALOGUE = 30,
    KELTO_CUTSCENE_EVENT_MATERIALRESPONSEOVERRIDE = 31,
    KELTO_CUTSCENE_EVENT_SKINELEMENTVISIBILITY = 32,
    KELTO_CUTSCENE_EVENT_FSFX = 33,
};

// One event as its chunk stores it; the fields of kinds other than m_uType keep their defaults.
struct Kelto_CutsceneEvent_Record
{
    explicit Kelto_CutsceneEvent_Record(u32 uType);

    u32 m_uType;
    u32 m_uVersion = 0;
    f32 m_fTriggerTime = 0.0f;

    // Base block.
    Kelto_String m_xTargetActorName;
    s32 m_iLegacyValue = -1;
    Kelto_String m_xTriggerActorName;
    s32 m_uTriggerMask = 1;
    u32 m_uFlags = 0;
    s32 m_uVariant = 0;
    Kelto_CutsceneActor_Record* m_pxTargetActor = nullptr;
    Kelto_CutsceneActor_Record* m_pxTriggerActor = nullptr;
    // The kind's own version word, where it has one.
    s32 m_iKindVersion = 0;

    // Animation and animation layer.
    s32 m_iAnimationFlags = 0;
    f32 m_fBlendTime = 0.2f;
    s32 m_iAnimationIndex = -1;
    f32 m_fRangeStart = 0.0f;
    f32 m_fRangeEnd = 0.0f;
    f32 m_fTimeOffset = 0.0f;
    f32 m_fWeight = 0.0f;
    // The duration of the kinds that have one.
    f32 m_fDuration = 0.0f;
    // Time scale.
    f32 m_fScale = 0.0f;
    // Field of view, vertical, radians.
    f32 m_fTargetFOV;
    // Static messages.
    Kelto_StaticMessageBlock m_xMessages;
    u16 m_usLegacyMessages = 0;
    // Loop back: a target at or past the cutscene's final event count becomes -1 when its
    // load ends.
    f32 m_fLoopLength = 0.0f;
    s32 m_iTargetEventIndex = -1;
    // Attach, detach and the attachment kind 11.
    u32 m_uAttachmentID = 0;
    // Fade.
    f32 m_afColour[3] = {0.0f, 0.0f, 0.0f};
    u32 m_uFadeFlags = 0;
    // Texture animation.
    s32 m_iFrame = 0;
    f32 m_fValue = 0.0f;
    u32 m_uWhich = 0;
    // Caption.
    u32 m_uTextID = 0;
    f32 m_fMaximumDuration = 0.0f;
    // Named marker; camera target (the look-at actor's name).
    Kelto_String m_xName;
    // Attachment control: attachment ID and type.
    std::vector<std::pair<u32, u32>> m_axAttachmentControls;
    // Change camera shake.
    Kelto_Cutscene_CameraShake m_xShake;
    f32 m_fBlendDuration = 0.0f;
    // Set alpha: the straight line from (0, 0) to (1, 1) until the chunk's samples replace it.
    Kelto_Graph<float> m_xAlphaCurve;
    // Change player camera control.
    f32 m_fXLimit = 0.0f;
    f32 m_fYLimit = 0.0f;
    // GUI menu.
    u32 m_uMenuPageHash = 0;
    // Console variable: the value and the variable it is bound to.
    Kelto_String m_xValueText;
    Kelto_String m_xConsoleVariableName;
    // HDR settings: the words the stored version lacks keep the camera's defaults.
    Kelto_HDR_Settings m_xHDR;
    // Facial animation.
    u32 m_uFacialAnimationID = 0;
    u32 m_uOptions = 0;
    // Sound mixer; material response override; dialogue.
    u32 m_uHash = 0;
    u32 m_uGuid = 0;
    // Skin element visibility.
    std::vector<u32> m_auEnable;
    std::vector<u32> m_auDisable;
    // Full-screen effect.
    f32 m_fStrength = 0.0f;
    s32 m_iFSFXVersion = 0;
    std::unique_ptr<Kelto_FSFX_Template> m_pxFSFXTemplate;
    // The game's stop-replacing kind, read by its own reader: true shows the level entity the
    // target actor stands in for again, false hides it.
    bool m_bStopReplacing = true;
};

struct Kelto_Chunk_CutsceneEvent
{
    static constexpr u32 RECORD_SIZE = 24;

    Kelto_Chunk_Header m_xHeader;
    u32 m_uEventType;
    f32 m_fTriggerTime;

    bool Process(s32 iFileHandle) const;
    // The body as the engine stores it: the kind's version word where it has one, the base
    // block and the kind's own block. A kind that stores more reads it around this.
    static bool ReadBody(Kelto_Chunk_Stream& rxBody, u32 uVersion, Kelto_Cutscene_Record& rxCutscene,
                         Kelto_CutsceneEvent_Record& rxEvent);

    // The end of a cutscene's load: loop-back targets beyond its events become none.
    static void FinishEvents(Kelto_Cutscene_Record& rxCutscene);
};
static_assert(sizeof(Kelto_Chunk_CutsceneEvent) == 24, "the event header record is 24 bytes of the file");

#endif
