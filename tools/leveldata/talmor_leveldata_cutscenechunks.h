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

inline void Talmor_LevelData_WriteCutsceneString(Kelto_Chunk_Stream& s, const std::string& sText)
{
    s.WriteChunkString(sText.c_str(), (u32)sText.size());
}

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

inline Talmor_LevelData_CutsceneNameList Talmor_LevelData_CutsceneNames(const std::vector<std::string>& asNames)
{
    Talmor_LevelData_CutsceneNameList x;
    for (size_t u = 0; u < asNames.size(); ++u)
        x.axEntries.push_back({(s32)u, asNames[u]});
    return x;
}

inline void Talmor_LevelData_WriteCutsceneNameList(Kelto_Chunk_Stream& s, const Talmor_LevelData_CutsceneNameList& x)
{
    s << (x.iStoredCount >= 0 ? x.iStoredCount : (s32)x.axEntries.size());
    s << (x.iStoredCapacity >= 0 || x.iStoredCapacity < -1 ? x.iStoredCapacity : (s32)x.axEntries.size());
    for (const std::pair<s32, std::string>& e : x.axEntries)
    {
        s << e.first;
        Talmor_LevelData_WriteCutsceneString(s, e.second);
    }
}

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
inline void Talmor_LevelData_WriteEmptyCutsceneMessageBlock(Kelto_Chunk_Stream& s)
{
    s << (s32)1 << (s32)0 << 0u << 0u;
}

inline void Talmor_LevelData_WriteCutsceneChunk(Kelto_Chunk_Stream& s, const Talmor_LevelData_Cutscene& c)
{
    const u32 v = c.uVersion;
    s.BeginChunk(KELTO_CHUNK_ID('C', 'U', 'T', 'S'), v, 0);
    s << c.iActors << c.iEvents << 1.0f << 2.0f << 3.0f;
    Talmor_LevelData_WriteCutsceneString(s, c.sName);
    if (v >= 5)
        s << c.iType;
    if (v >= 6)
        s << 0xDEADu;
    Talmor_LevelData_WriteCutsceneString(s, "Cutscenes\\Intro");
    Talmor_LevelData_WriteCutsceneString(s, "Intro_Music");
    s << 12.5f;
    Talmor_LevelData_WriteCutsceneNameList(s, c.xSkins);
    Talmor_LevelData_WriteCutsceneNameList(s, c.xSkinFiles);
    Talmor_LevelData_WriteCutsceneNameList(s, c.xAnimations);
    Talmor_LevelData_WriteCutsceneNameList(s, c.xAnimationFiles);
    s << 0x5u;
    if (v < 23)
        s << 7u;
    else
        Talmor_LevelData_WriteEmptyCutsceneMessageBlock(s);
    if (v >= 10 && v <= 15)
        s << 0xBADu;
    s << c.iSkippedWords;
    for (s32 i = 0; i < c.iSkippedWords; ++i)
        s << 0xBADu;
    s << 0.75f;
    if (v >= 15)
        s << 1.5f;
    if (v >= 19)
        s << 42u;
    if (v >= 20)
        s << Kelto_GetHashID("Cutscene");
    if (v >= 21)
        s << (s32)1;
    if (v >= 24)
        s << 2001u << 0xBADu << 0xBADu;
    // The game's cutscene class's own word.
    if (v >= 22)
        s << 0xBADu;
    s.EndChunk();
}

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

inline void Talmor_LevelData_WriteCutsceneCameraShake(Kelto_Chunk_Stream& s, u32 uVersion)
{
    s << uVersion;
    if (uVersion >= 2)
        s << 0x3u;
    s << 5.0f << 0.25f << 0.125f << 0.5f << 2.0f << 0.3f;
}

inline void Talmor_LevelData_WriteCutsceneActorChunk(Kelto_Chunk_Stream& s, const Talmor_LevelData_CutsceneActor& a)
{
    const u32 v = a.uVersion;
    s.BeginChunk(KELTO_CHUNK_ID('C', 'T', 'A', 'C'), v, 0);
    s << a.iType << a.iTracks;
    Talmor_LevelData_WriteCutsceneString(s, a.sName);
    if (v >= 5)
        s << 7u;
    if (v >= 14)
        s << 2001u;
    if (v >= 12)
        s << 0x2u;
    if (v >= 20)
        s << 0xBADu;
    if (a.iType == 2)
    {
        if (v >= 19)
            s << (s32)a.aiSkinIDs.size();
        for (s32 iSkin : a.aiSkinIDs)
            s << iSkin;
        s << (s32)1 << (s32)0x40000000 << 0.5f << a.iAttachments << a.uHierarchyFlags;
        if (v >= 11 && v <= 24)
            s << 0xBADu;
        if (v >= 18)
            s << Kelto_GetHashID("IK");
        if (v >= 21)
            s << Kelto_GetHashID("Face");
    }
    else if (a.iType == 0)
    {
        if (v >= 12)
            Talmor_LevelData_WriteCutsceneString(s, a.sTarget);
        if (v >= 13)
            s << a.fFOV;
        if (v >= 15)
            Talmor_LevelData_WriteCutsceneCameraShake(s, a.uShakeVersion);
        if (v >= 17)
            s << 0x1u << 30.0f << 60.0f;
        if (v >= 22)
            s << 0.5f << 500.0f;
        if (v >= 27)
            s << 0.25f;
    }
    s.EndChunk();
}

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

inline void Talmor_LevelData_WriteCutsceneTrackChunk(Kelto_Chunk_Stream& s, const Talmor_LevelData_CutsceneTrack& t)
{
    s.BeginChunk(KELTO_CHUNK_ID('C', 'T', 'T', 'R'), t.uVersion, t.uHeaderFlags);
    s << t.iPoints;
    u32 v = t.uVersion;
    if (v >= 7)
    {
        s << t.uBodyVersion << t.iPoints;
        v = t.uBodyVersion;
    }
    Talmor_LevelData_WriteCutsceneString(s, "Track");
    for (s32 i = 0; i < t.iPoints; ++i)
        s << (float)i << (float)(2 * i) << (float)(3 * i);
    for (s32 i = 0; i < t.iPoints; ++i)
        s << (float)i;
    for (s32 i = 0; i < t.iPoints; ++i)
        s << 0x10u + (u32)i;
    if (v >= 7)
    {
        const s32 iDurations = t.iDurations >= 0 ? t.iDurations : t.iPoints;
        s << iDurations;
        for (s32 i = 0; i < iDurations; ++i)
            s << 0.5f + (float)i;
    }
    else if (t.uHeaderFlags & 1u)
    {
        for (s32 i = 0; i < t.iPoints; ++i)
            s << 0.5f + (float)i;
    }
    s << 0x4u;
    for (s32 i = 0; i < t.iPoints; ++i)
        s << 0.0f << 0.0f << 0.0f << 1.0f;
    s.EndChunk();
}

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

inline void Talmor_LevelData_WriteCutsceneAttachmentChunk(Kelto_Chunk_Stream& s, const Talmor_LevelData_CutsceneAttachment& a)
{
    const u32 v = a.uVersion;
    s.BeginChunk(KELTO_CHUNK_ID('C', 'T', 'A', 'T'), v, 0);
    s << a.iType;
    Talmor_LevelData_WriteCutsceneString(s, "Hand");
    if (v >= 1)
    {
        Talmor_LevelData_WriteCutsceneString(s, "Attachment");
        s << 5u << 0x3u;
    }
    if (v >= 3)
        s << 0.0f << 0.0f << 0.6f << 0.8f << 1.0f << 2.0f << 3.0f;
    switch (a.iType)
    {
    case 0:
        if (v >= 2)
            s << (s32)a.aiSkinIDs.size();
        for (s32 iSkin : a.aiSkinIDs)
            s << iSkin;
        s << (s32)2;
        break;
    case 2:
        Talmor_LevelData_WriteCutsceneString(s, "Prop");
        break;
    case 3:
        s << 2002u;
        break;
    case 4:
        s << 0.1f << 0.2f << 0.3f << 1.5f << 0x1u << (s32)-1;
        break;
    case 5:
        s << Kelto_GetHashID("Sparks");
        break;
    case 6:
        s << Kelto_GetHashID("Whoosh");
        if (v >= 4)
            s << 25.0f << 0x2u;
        break;
    case 7:
        s << Kelto_GetHashID("Crate") << a.uContainerInputs;
        for (u32 u = 0; u < a.uContainerInputs; ++u)
            s << 100u + u;
        break;
    default:
        break;
    }
    s.EndChunk();
}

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

inline void Talmor_LevelData_WriteCutsceneEventKindBlock(Kelto_Chunk_Stream& s, const Talmor_LevelData_CutsceneEvent& e)
{
    const u32 V = e.uVersion;
    auto Animation = [&]() {
        if (V >= 5)
            s << (s32)0x4 << 0.3f << (s32)1;
        else
        {
            s << (s32)0x4;
            Talmor_LevelData_WriteCutsceneString(s, e.sAnimation);
            if (V >= 2)
                s << 0.3f;
            if (V >= 3)
                Talmor_LevelData_WriteCutsceneString(s, e.sAnimationFile);
        }
        if (V >= 7)
            s << 0.25f << 0.75f;
        if (V >= 13)
            s << 0.125f;
    };
    switch (e.uType)
    {
    case 0:
        Animation();
        break;
    case 1:
        s << 1.5f;
        break;
    case 2:
        s << 1.5f << e.fFOV;
        break;
    case 3:
        Animation();
        s << 1.5f << 2.5f;
        break;
    case 4:
        if (V >= 16)
            Talmor_LevelData_WriteEmptyCutsceneMessageBlock(s);
        else
            s << (u16)11 << (u16)0;
        break;
    case 5:
        s << 1.5f;
        if (V >= 6)
            s << e.iLoopTarget;
        break;
    case 6:
    case 7:
    case 11:
        s << 11u;
        break;
    case 10:
        s << 1.5f << 2.5f << 3.5f << 4.5f << 11u;
        break;
    case 14:
        s << (s32)11 << 1.5f << 12u;
        break;
    case 15:
        s << 11u << 1.5f;
        break;
    case 16:
        Talmor_LevelData_WriteCutsceneString(s, "Marker");
        break;
    case 18:
        Talmor_LevelData_WriteCutsceneString(s, "Camera");
        break;
    case 19:
        s << e.uCount;
        for (u32 u = 0; u < e.uCount; ++u)
            s << 11u + u << 21u + u;
        break;
    case 22:
        Talmor_LevelData_WriteCutsceneCameraShake(s, 2);
        s << 1.5f;
        break;
    case 23:
        s << 1.5f;
        if (e.uCurveWord == 10001)
        {
            // An old curve: its key points (x and value each) and clamping, then the samples.
            s << 10001u << e.uCount;
            for (u32 u = 0; u < e.uCount; ++u)
                s << 0.0f << 0.0f;
            s << 0.0f << 1.0f << 0u;
        }
        else
        {
            s << 10002u << 0x1u;
        }
        s << 2u << 0.25f << 0.75f;
        break;
    case 24:
        s << 1.5f << 2.5f << 3.5f;
        break;
    case 25:
        s << 11u << 1.5f;
        break;
    case 26:
        Talmor_LevelData_WriteCutsceneString(s, "1");
        s << 0u;
        Talmor_LevelData_WriteCutsceneString(s, "Cutscene.Value");
        break;
    case 27:
        s << 1.5f;
        s << true << 2.5f << 3.5f << 4.5f << 5.5f << 6.5f << 7.5f;
        if (e.iKindVersion >= 1)
            s << 8.5f;
        if (e.iKindVersion >= 2)
            s << true << 9.5f << 10.5f << 11.5f << (s32)11 << 12.5f;
        break;
    case 28:
        s << 11u;
        if (V >= 14)
            s << 12u;
        break;
    case 29:
    case 31:
        s << 11u;
        break;
    case 30:
        s << (u32)e.iKindVersion << 11u << 12u;
        if (e.iKindVersion == 1)
            s << true;
        break;
    case 32:
        s << e.uCount;
        for (u32 u = 0; u < e.uCount; ++u)
            s << 11u + u;
        s << 1u << 21u;
        break;
    case 33:
        s << 0u << 1.5f << 2.5f << (s32)4;
        // A template body of effect version 4 without components.
        s << Kelto_GetHashID("Blur");
        Talmor_LevelData_WriteCutsceneString(s, "Blur");
        s << (s32)3 << true << 0.0f << 0.25f << 0.75f << 1.0f << (s32)0;
        break;
    case 1000:
        s << false;
        break;
    default:
        break;
    }
}

inline void Talmor_LevelData_WriteCutsceneEventChunk(Kelto_Chunk_Stream& s, const Talmor_LevelData_CutsceneEvent& e)
{
    const u32 V = e.uVersion;
    s.BeginChunk(KELTO_CHUNK_ID('C', 'T', 'E', 'V'), V, 0);
    s << e.uType << e.fTime;
    switch (e.uType)
    {
    case 22:
    case 23:
    case 24:
    case 31:
    case 32:
        s << (u32)e.iKindVersion;
        break;
    case 25:
    case 26:
    case 27:
    case 1000:
        s << e.iKindVersion;
        break;
    default:
        break;
    }
    Talmor_LevelData_WriteCutsceneString(s, e.sTarget);
    if (V >= 4)
        s << (s32)3;
    if (V >= 8)
    {
        Talmor_LevelData_WriteCutsceneString(s, "Camera");
        s << (s32)2;
    }
    if (V >= 10)
        s << 0x8u;
    if (V >= 11)
        s << (s32)1;
    if (V >= 9)
    {
        s << e.iExtraBytes;
        for (s32 i = 0; i < e.iExtraBytes; ++i)
            s << (u8)0xEE;
    }
    // A kind whose version is refused stores nothing more.
    const bool bRefused = ((e.uType == 25 || e.uType == 26 || e.uType == 1000) && e.iKindVersion != 0) ||
                          (e.uType == 27 && (e.iKindVersion < 0 || e.iKindVersion > 2));
    if (!bRefused)
        Talmor_LevelData_WriteCutsceneEventKindBlock(s, e);
    s.EndChunk();
}

// Every event kind the readers know.
inline std::vector<u32> Talmor_LevelData_CutsceneEventTypes()
{
    std::vector<u32> au;
    for (u32 u = 0; u <= 33; ++u)
        if (u != 8 && u != 9 && u != 12)
            au.push_back(u);
    au.push_back(1000);
    return au;
}

// ---------------------------------------------------------------------------------------------
// SUBT: video entries of lines; line i of a video shows text hash 0x100 + i from i to i + 0.5.

struct Talmor_LevelData_SubtitleVideo
{
    u32 uID = 1;
    u32 uLines = 1;
    s32 iVersion = 1;
};

inline void Talmor_LevelData_WriteSubtitlesChunk(Kelto_Chunk_Stream& s, u32 uVersion,
                                                 const std::vector<Talmor_LevelData_SubtitleVideo>& axVideos)
{
    s.BeginChunk(KELTO_CHUNK_ID('S', 'U', 'B', 'T'), uVersion, 0);
    s << (u32)axVideos.size();
    for (const Talmor_LevelData_SubtitleVideo& x : axVideos)
    {
        s << x.iVersion << x.uID << x.uLines;
        for (u32 u = 0; u < x.uLines; ++u)
            s << (s32)1 << 0x100u + u << (float)u << (float)u + 0.5f;
    }
    s.EndChunk();
}

// ---------------------------------------------------------------------------------------------
// A whole cutscene of the newest versions: a camera, a shape and a hierarchy actor with a track
// each, the hierarchy actor with an attachment of every kind, and an event of every kind.

inline void Talmor_LevelData_WriteWholeCutscene(Kelto_Chunk_Stream& s, const std::string& sName, u32 uCutsceneVersion,
                                                u32 uActorVersion, u32 uAttachmentVersion, u32 uEventVersion,
                                                u32 uTrackVersion)
{
    const std::vector<u32> auEvents = Talmor_LevelData_CutsceneEventTypes();
    const s32 aiAttachments[] = {0, 2, 3, 4, 5, 6, 7};
    Talmor_LevelData_Cutscene c;
    c.uVersion = uCutsceneVersion;
    c.sName = sName;
    c.iActors = 3;
    c.iEvents = (s32)auEvents.size();
    c.xSkins = Talmor_LevelData_CutsceneNames({"Hero"});
    c.xSkinFiles = Talmor_LevelData_CutsceneNames({"./Characters/Hero"});
    c.xAnimations = Talmor_LevelData_CutsceneNames({"Idle", "Wave"});
    c.xAnimationFiles = Talmor_LevelData_CutsceneNames({"Anims/Idle", "Anims/Wave"});
    Talmor_LevelData_WriteCutsceneChunk(s, c);
    Talmor_LevelData_CutsceneTrack t;
    t.uVersion = uTrackVersion;
    t.uBodyVersion = uTrackVersion;
    t.uHeaderFlags = 1;
    for (s32 iType : {0, 1, 2})
    {
        Talmor_LevelData_CutsceneActor a;
        a.uVersion = uActorVersion;
        a.iType = iType;
        a.iTracks = 1;
        a.sName = iType == 0 ? "Camera" : iType == 1 ? "Prop" : "Actor";
        a.iAttachments = iType == 2 ? (s32)(sizeof(aiAttachments) / sizeof(aiAttachments[0])) : 0;
        Talmor_LevelData_WriteCutsceneActorChunk(s, a);
        Talmor_LevelData_WriteCutsceneTrackChunk(s, t);
        if (iType == 2)
            for (s32 iAttachment : aiAttachments)
            {
                Talmor_LevelData_CutsceneAttachment x;
                x.uVersion = uAttachmentVersion;
                x.iType = iAttachment;
                Talmor_LevelData_WriteCutsceneAttachmentChunk(s, x);
            }
    }
    for (u32 uType : auEvents)
    {
        Talmor_LevelData_CutsceneEvent e;
        e.uVersion = uEventVersion;
        e.uType = uType;
        e.iKindVersion = uType == 27 || uType == 30 ? 2 : 0;
        Talmor_LevelData_WriteCutsceneEventChunk(s, e);
    }
}

// The cutscene chunks of a level.
inline void Talmor_LevelData_WriteCutsceneChunks(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteWholeCutscene(s, "Cutscene_All", 24, 27, 4, 16, 7);
    Talmor_LevelData_WriteSubtitlesChunk(s, 1, {{1, 2, 1}, {2, 1, 1}});
}

// The damaged cutscene chunks a level may carry, each refused with its report: a track before
// any actor, an actor beyond its cutscene's count, an event of an unknown type (99). The valid
// event after it and the chunks after them are read.
inline void Talmor_LevelData_WriteDamagedCutsceneChunks(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_Cutscene c;
    c.sName = "Cutscene_Damaged";
    c.iActors = 1;
    c.iEvents = 2;
    Talmor_LevelData_WriteCutsceneChunk(s, c);
    Talmor_LevelData_WriteCutsceneTrackChunk(s, Talmor_LevelData_CutsceneTrack());
    Talmor_LevelData_CutsceneActor a;
    a.sName = "Prop";
    Talmor_LevelData_WriteCutsceneActorChunk(s, a);
    a.sName = "Extra";
    Talmor_LevelData_WriteCutsceneActorChunk(s, a);
    Talmor_LevelData_CutsceneEvent e;
    e.sTarget = "Prop";
    e.uType = 99;
    Talmor_LevelData_WriteCutsceneEventChunk(s, e);
    e.uType = 13;
    Talmor_LevelData_WriteCutsceneEventChunk(s, e);
}

// The game's cutscenes: one of version 21 (without the game's word) and one of version 22
// (with it), each with a shape actor and a stop-replacing event of kind version 0; the second
// also holds one of kind version 1, which is refused, and a marker behind it.
inline void Talmor_LevelData_WriteGameCutscenesLevel(Kelto_Chunk_Stream& s)
{
    for (u32 uVersion : {21u, 22u})
    {
        Talmor_LevelData_Cutscene c;
        c.uVersion = uVersion;
        c.sName = "TestLevel68_V" + std::to_string(uVersion);
        c.iActors = 1;
        c.iEvents = uVersion == 21 ? 1 : 3;
        Talmor_LevelData_WriteCutsceneChunk(s, c);
        Talmor_LevelData_CutsceneActor a;
        a.iTracks = 1;
        Talmor_LevelData_WriteCutsceneActorChunk(s, a);
        Talmor_LevelData_WriteCutsceneTrackChunk(s, Talmor_LevelData_CutsceneTrack());
        for (s32 i = 0; i < c.iEvents; ++i)
        {
            Talmor_LevelData_CutsceneEvent e;
            e.uType = i < 2 ? 1000u : 13u;
            e.iKindVersion = i == 1 ? 1 : 0;
            Talmor_LevelData_WriteCutsceneEventChunk(s, e);
        }
    }
}

#endif
