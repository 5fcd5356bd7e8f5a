#ifndef TALMOR_LEVELDATA_CUTSCENECHUNKS_H
#define TALMOR_LEVELDATA_CUTSCENECHUNKS_H

// The cutscene chunks of the generated levels: cutscenes ("CUTS"), their actors ("CTAC"),
// tracks ("CTTR"), attachments ("CTAT") and events ("CTEV") in every version a reader loads,
// the subtitle table ("SUBT"); and the damaged ones (an actor beyond its cutscene's count, an
// event of an unknown type, a track before any actor). Every value written is a fixed function
// of the version and kind, so tests can tell what each field became.

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"

void Talmor_LevelData_WriteCutsceneString(Kelto_Chunk_Stream& s, const std::string& sText);

// ---------------------------------------------------------------------------------------------
// Name lists: the stored count, the stored capacity, then (index, name) entries.

struct Talmor_LevelData_CutsceneNameList
{
    std::vector<std::pair<s32, std::string>> axEntries;
    // -1: the entry count; anything else is stored as it is.
    s32 iStoredCount = -1;
    // -1: the entry count.
    s32 iStoredCapacity = -1;
};

Talmor_LevelData_CutsceneNameList Talmor_LevelData_CutsceneNames(const std::vector<std::string>& asNames);

void Talmor_LevelData_WriteCutsceneNameList(Kelto_Chunk_Stream& s, const Talmor_LevelData_CutsceneNameList& x);

// ---------------------------------------------------------------------------------------------
// CUTS: folder "Cutscenes\Intro", soundtrack "Intro_Music", end time 12.5, flags 0x5, volume
// 0.75, start time 1.5 (15+), legacy ID 42 (19+), mixer preset "Cutscene" (20+), option set
// (21+), end-message sender 2001 (24+); origin (1, 2, 3).

struct Talmor_LevelData_Cutscene
{
    u32 uVersion = 24;
    std::string sName = "Cutscene";
    s32 iType = 3;
    s32 iActors = 0;
    s32 iEvents = 0;
    Talmor_LevelData_CutsceneNameList xSkins;
    Talmor_LevelData_CutsceneNameList xSkinFiles;
    Talmor_LevelData_CutsceneNameList xAnimations;
    Talmor_LevelData_CutsceneNameList xAnimationFiles;
    // Words stored behind the end messages (skipped by the reader).
    s32 iSkippedWords = 0;
};

// An empty static message block.
void Talmor_LevelData_WriteEmptyCutsceneMessageBlock(Kelto_Chunk_Stream& s);

void Talmor_LevelData_WriteCutsceneChunk(Kelto_Chunk_Stream& s, const Talmor_LevelData_Cutscene& c);

// ---------------------------------------------------------------------------------------------
// CTAC: ID 7 (5+), entity GUID 2001 (14+), actor flags 0x2 (12+). Hierarchy: the skins, then
// animation ID 1, animation flags 0x40000000, spare 0.5, the attachment count, the hierarchy
// flags, IK template "IK" (18+), face setup "Face" (21+). Camera: the target (12+), the FOV
// (13+), the shake (15+, its version), camera flags 0x1, y limit 30, x limit 60 (17+), near 0.5,
// far 500 (22+), blend-in 0.25 (27+).

struct Talmor_LevelData_CutsceneActor
{
    u32 uVersion = 27;
    s32 iType = 1;
    s32 iTracks = 0;
    std::string sName = "Actor";
    std::vector<s32> aiSkinIDs = {0};
    s32 iAttachments = 0;
    u32 uHierarchyFlags = 0x2;
    std::string sTarget = "Target";
    float fFOV = 1.0f;
    u32 uShakeVersion = 2;
};

void Talmor_LevelData_WriteCutsceneCameraShake(Kelto_Chunk_Stream& s, u32 uVersion);

void Talmor_LevelData_WriteCutsceneActorChunk(Kelto_Chunk_Stream& s, const Talmor_LevelData_CutsceneActor& a);

// ---------------------------------------------------------------------------------------------
// CTTR: point i at (i, 2i, 3i), time i, flags 0x10 + i, rotation (0, 0, 0, 1); durations 0.5 + i;
// track flags 0x4; name "Track".

struct Talmor_LevelData_CutsceneTrack
{
    u32 uVersion = 7;
    u32 uHeaderFlags = 0;
    s32 iPoints = 2;
    // Version 7: the version word of the body and the durations stored (-1: one per point).
    u32 uBodyVersion = 7;
    s32 iDurations = -1;
};

void Talmor_LevelData_WriteCutsceneTrackChunk(Kelto_Chunk_Stream& s, const Talmor_LevelData_CutsceneTrack& t);

// ---------------------------------------------------------------------------------------------
// CTAT: marker "Hand", name "Attachment" (1+), ID 5, flags 0x3 (1+), offset rotation
// (0, 0, 0.6, 0.8) and position (1, 2, 3) (3+). Animation: skins, animation ID 2; actor "Prop";
// entity 2002; corona colour (0.1, 0.2, 0.3), size 1.5, flags 0x1, texture -1; particle effect
// "Sparks"; sound "Whoosh", range 25 and flags 0x2 (4+); container "Crate" and its inputs 100 + i.

struct Talmor_LevelData_CutsceneAttachment
{
    u32 uVersion = 4;
    s32 iType = 0;
    std::vector<s32> aiSkinIDs = {0};
    u32 uContainerInputs = 2;
};

void Talmor_LevelData_WriteCutsceneAttachmentChunk(Kelto_Chunk_Stream& s, const Talmor_LevelData_CutsceneAttachment& a);

// ---------------------------------------------------------------------------------------------
// CTEV: target actor sTarget, legacy value 3 (4+), trigger actor "Camera" and mask 2 (8+), flags
// 0x8 (10+), variant 1 (11+), iExtraBytes skipped bytes (9+). Each kind's block holds values
// 1.5, 2.5 ... in its float fields, 11, 12 ... in its word fields.

struct Talmor_LevelData_CutsceneEvent
{
    u32 uVersion = 16;
    u32 uType = 13;
    float fTime = 1.0f;
    std::string sTarget = "Actor";
    s32 iExtraBytes = 0;
    // The kind's own version word, where it has one.
    s32 iKindVersion = 0;
    // Animation kinds of version 4 and below: the name and file stored.
    std::string sAnimation = "walk";
    std::string sAnimationFile = "anims";
    // Field of view.
    float fFOV = 90.0f;
    // Attachment control and skin element counts.
    u32 uCount = 2;
    // Loop back.
    s32 iLoopTarget = 0;
    // Set alpha: 10001 stores an old curve with uCount key points, 0 a current one.
    u32 uCurveWord = 0;
};

void Talmor_LevelData_WriteCutsceneEventKindBlock(Kelto_Chunk_Stream& s, const Talmor_LevelData_CutsceneEvent& e);

void Talmor_LevelData_WriteCutsceneEventChunk(Kelto_Chunk_Stream& s, const Talmor_LevelData_CutsceneEvent& e);

// Every event kind the readers know.
std::vector<u32> Talmor_LevelData_CutsceneEventTypes();

// ---------------------------------------------------------------------------------------------
// SUBT: video entries of lines; line i of a video shows text hash 0x100 + i from i to i + 0.5.

struct Talmor_LevelData_SubtitleVideo
{
    u32 uID = 1;
    u32 uLines = 1;
    s32 iVersion = 1;
};

void Talmor_LevelData_WriteSubtitlesChunk(Kelto_Chunk_Stream& s, u32 uVersion,
                                          const std::vector<Talmor_LevelData_SubtitleVideo>& axVideos);

// ---------------------------------------------------------------------------------------------
// A whole cutscene of the newest versions: a camera, a shape and a hierarchy actor with a track
// each, the hierarchy actor with an attachment of every kind, and an event of every kind.

void Talmor_LevelData_WriteWholeCutscene(Kelto_Chunk_Stream& s, const std::string& sName, u32 uCutsceneVersion,
                                         u32 uActorVersion, u32 uAttachmentVersion, u32 uEventVersion,
                                         u32 uTrackVersion);

// The cutscene chunks of a level.
void Talmor_LevelData_WriteCutsceneChunks(Kelto_Chunk_Stream& s);

// The damaged cutscene chunks a level may carry, each refused with its report: a track before
// any actor, an actor beyond its cutscene's count, an event of an unknown type (99). The valid
// event after it and the chunks after them are read.
void Talmor_LevelData_WriteDamagedCutsceneChunks(Kelto_Chunk_Stream& s);

// The game's cutscenes: one of version 21 (without the game's word) and one of version 22
// (with it), each with a shape actor and a stop-replacing event of kind version 0; the second
// also holds one of kind version 1, which is refused, and a marker behind it.
void Talmor_LevelData_WriteGameCutscenesLevel(Kelto_Chunk_Stream& s);

#endif
