// Cutscenes, camera shakes and full-screen movies. The parts it writes, and the levels that hold
// them: CameraShakes (TestLevel32); FullscreenMovies (TestLevel57); CutsceneLogic (TestLevel41);
// CameraCutscenes (TestLevel50); CutsceneAttachments (TestLevel60); GameCutscenes (TestLevel68).

#include "tools/leveldata/talmor_leveldata_levels.h"

namespace
{
// A cutscene controller (version 7, active, no events): the cutscene's name, the auto-start check,
// time 0, every event.
void WriteCutsceneController(Kelto_Chunk_Stream& s, u32 uGuid, const char* szName)
{
    Talmor_LevelData_WriteEntityBody(s, uGuid, KeltoEntityClass_CutsceneController,
                                     Talmor_LevelData_BodyOf([szName](Kelto_Chunk_Stream& x) {
                                         x << 7u << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)0;
                                         // The name is the only thing in this body that refers to
                                         // a cutscene, so it has to match the name stored in the
                                         // CUTS chunk. The callers pass the same text to both.
                                         x.WriteStringObject(Kelto_String(szName));
                                         x << 0x1u << 0.0f << 0xFFFFFFFFu;
                                     }));
}

// A cutscene (CUTS version 24 of the game's type 3) of the events given, none of them end messages,
// whose one actor "Carrier" (CTAC version 27: one track, standing for no entity, no skin or
// animation) carries an entity attachment (CTAT version 4) of the ID given on the light given: no
// marker, attached at the start.
void WriteLightCarrierCutscene(Kelto_Chunk_Stream& s, const char* szName, s32 iEvents, f32 fSeconds, u32 uActorID,
                               u32 uAttachment, u32 uLightGuid)
{
    // The chunks go out in the order cutscene, actor, track, attachment. Event chunks are left to
    // the caller: iEvents is only stored here, so exactly that many CTEV chunks have to be written
    // after this returns, as Talmor_LevelData_WriteCutsceneRelightLevel does with two.
    s.BeginChunk(KELTO_CHUNK_ID('C', 'U', 'T', 'S'), 24, 0);
    // One actor, the event count and the origin (0, 0, 0), in the field order of
    // Talmor_LevelData_WriteCutsceneChunk, which cannot be used here because it fixes the folder,
    // end time, flags and volume.
    s << (s32)1 << iEvents << 0.0f << 0.0f << 0.0f;
    Talmor_LevelData_WriteCutsceneString(s, szName);
    s << (s32)3 << 0u;
    Talmor_LevelData_WriteCutsceneString(s, "");
    Talmor_LevelData_WriteCutsceneString(s, "");
    s << fSeconds;
    // The four name lists, each a stored count of 0 and a capacity of 0 with no entries behind
    // them.
    for (int i = 0; i < 4; ++i)
        s << (s32)0 << (s32)0;
    // Cutscene flags without 0x8, so the cutscene waits for its controller to be activated.
    s << 0u;
    // A message block whose last word, the message count, is 0. With a count of 1 a message has to
    // follow at once, as in Talmor_LevelData_WriteCutsceneLogicLevel.
    s << (s32)iKELTO_STATICMESSAGEBLOCK_VERSION << (s32)KELTO_CHUNK_STATICMESSAGES_VERSION << 0u << 0u;
    // No skipped words, volume 1, start time 0, then the legacy ID, mixer preset and option set,
    // all present because the version is at least 21.
    s << (s32)0 << 1.0f << 0.0f << 0xFFFFFFFFu << 0u << (s32)0;
    s << (u32)KELTO_GUID_UNREGISTERED << 0u << 0u;
    s << 0u; // the game's cutscene class's own word
    s.EndChunk();
    s.BeginChunk(KELTO_CHUNK_ID('C', 'T', 'A', 'C'), 27, 0);
    // Type 2 selects the hierarchy block, the one actor block with an attachment count. The single
    // track announced here is the CTTR chunk written below.
    s << (s32)2 << (s32)1;
    Talmor_LevelData_WriteCutsceneString(s, "Carrier");
    s << uActorID << (u32)KELTO_GUID_UNREGISTERED << 0u << 0u;
    // One skin entry with the ID -1, so the list has a length of 1 but names no skin.
    s << (s32)1 << (s32)-1;
    // Animation ID -1, animation flags 0, the spare float, then the attachment count, which has to
    // match the one CTAT chunk below.
    s << (s32)-1 << (s32)0 << 0.0f << (s32)1;
    s << 0u << 0u << 0u;
    s.EndChunk();
    // The default track has two points, (0, 0, 0) at time 0 and (1, 2, 3) at time 1, so the
    // carrier, and the light with it, has a path to move along.
    Talmor_LevelData_WriteCutsceneTrackChunk(s, Talmor_LevelData_CutsceneTrack());
    s.BeginChunk(KELTO_CHUNK_ID('C', 'T', 'A', 'T'), 4, 0);
    s << (s32)3;
    Talmor_LevelData_WriteCutsceneString(s, "");
    Talmor_LevelData_WriteCutsceneString(s, "Lamp");
    s << uAttachment << 0x1u;
    // The offset from the actor: the identity rotation (0, 0, 0, 1) first, then the position (0,
    // 0, 0).
    s << 0.0f << 0.0f << 0.0f << 1.0f << 0.0f << 0.0f << 0.0f;
    s << uLightGuid;
    s.EndChunk();
}

// The carried light, active, and the action trigger that starts the cutscene.
void WriteLightAndTrigger(Kelto_Chunk_Stream& s, u32 uLightGuid, u32 uTriggerGuid, u16 usBlock, u32 uAction)
{
    {
        // The braces end the lifetime of xLists before the trigger is written, so it covers just
        // the building and writing of the light.
        const Talmor_LevelData_EntityLists xLists;
        Talmor_LevelData_WriteEntity(s, new Kelto_ServerEntity_DynamicLight(KeltoEntityClass_DynamicLight, uLightGuid));
    }
    Talmor_LevelData_WriteActionTrigger(s, uTriggerGuid, usBlock, uAction);
}
} // namespace

// The length passed is the string's own, without a terminator. An empty string still makes a call
// with length 0, so its field keeps its place in the chunk.
void Talmor_LevelData_WriteCutsceneString(Kelto_Chunk_Stream& s, const std::string& sText)
{
    s.WriteChunkString(sText.c_str(), (u32)sText.size());
}

// Indices run from 0 in the order given and both stored numbers stay at -1, so the writer derives
// them: {"Idle", "Wave"} gives (0, Idle), (1, Wave) with count 2 and capacity 2.
Talmor_LevelData_CutsceneNameList Talmor_LevelData_CutsceneNames(const std::vector<std::string>& asNames)
{
    Talmor_LevelData_CutsceneNameList x;
    for (size_t u = 0; u < asNames.size(); ++u)
        x.axEntries.push_back({(s32)u, asNames[u]});
    return x;
}

void Talmor_LevelData_WriteCutsceneNameList(Kelto_Chunk_Stream& s, const Talmor_LevelData_CutsceneNameList& x)
{
    s << (x.iStoredCount >= 0 ? x.iStoredCount : (s32)x.axEntries.size());
    // Here -1 alone means the entry count. Any other value, negative ones such as -2 included, is
    // stored unchanged.
    s << (x.iStoredCapacity >= 0 || x.iStoredCapacity < -1 ? x.iStoredCapacity : (s32)x.axEntries.size());
    // All entries are written whatever count was stored, so a count set by hand, say 5 for two
    // entries, makes a list whose header and contents disagree.
    for (const std::pair<s32, std::string>& e : x.axEntries)
    {
        s << e.first;
        Talmor_LevelData_WriteCutsceneString(s, e.second);
    }
}

void Talmor_LevelData_WriteEmptyCutsceneMessageBlock(Kelto_Chunk_Stream& s)
{
    // Two version words, a zero word and a message count of 0. The versions are literals here, so
    // these bytes stay the same when the constants used by the level writers change.
    s << (s32)1 << (s32)0 << 0u << 0u;
}

// The version goes into the chunk header and also decides which fields follow, so a field cannot
// move or change its version test without the reader changing too. The actor and event counts are
// only stored: the caller writes those chunks next, and may write a different number on purpose,
// as the damaged chunks do.
void Talmor_LevelData_WriteCutsceneChunk(Kelto_Chunk_Stream& s, const Talmor_LevelData_Cutscene& c)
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
    // Below version 23 one word stands where later versions hold a whole message block. As the
    // empty block has four words, version 23 is three words longer at this point.
    if (v < 23)
        s << 7u;
    else
        Talmor_LevelData_WriteEmptyCutsceneMessageBlock(s);
    if (v >= 10 && v <= 15)
        s << 0xBADu;
    // The count comes first and then that many filler words, which lets a test check that the
    // fields behind them are still found. A count of 0 leaves just the count itself.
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
    // These words belong in front of the next one, although that has the lower version test: the
    // game class's own word ends the chunk in every version that has it. Version 22 therefore ends
    // with one filler word after the option set, and version 24 with the sender and three filler
    // words.
    if (v >= 24)
        s << 2001u << 0xBADu << 0xBADu;
    // The game's cutscene class's own word.
    if (v >= 22)
        s << 0xBADu;
    s.EndChunk();
}

// The shake carries its own version, independent of the version of the chunk around it. Version 2
// and above add the word 0x3 before the six floats, so version 0 takes seven words in all and
// version 2 takes eight.
void Talmor_LevelData_WriteCutsceneCameraShake(Kelto_Chunk_Stream& s, u32 uVersion)
{
    s << uVersion;
    if (uVersion >= 2)
        s << 0x3u;
    s << 5.0f << 0.25f << 0.125f << 0.5f << 2.0f << 0.3f;
}

void Talmor_LevelData_WriteCutsceneActorChunk(Kelto_Chunk_Stream& s, const Talmor_LevelData_CutsceneActor& a)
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
    // The type picks the block behind the common fields. A shape (type 1) has none, so its chunk
    // ends here and the skins, attachment count, target and camera values of the struct are
    // ignored.
    if (a.iType == 2)
    {
        // Below version 19 the IDs stand without a count, so nothing in the stream tells how many
        // there are. The default list {0} then gives a single word.
        if (v >= 19)
            s << (s32)a.aiSkinIDs.size();
        for (s32 iSkin : a.aiSkinIDs)
            s << iSkin;
        // The attachment count is only a number here. The matching CTAT chunks have to be written
        // by the caller, after this actor's tracks.
        s << (s32)1 << (s32)0x40000000 << 0.5f << a.iAttachments << a.uHierarchyFlags;
        // Versions 11 to 24 hold this filler word and version 25 does not, so a higher version can
        // have a shorter hierarchy block.
        if (v >= 11 && v <= 24)
            s << 0xBADu;
        if (v >= 18)
            s << Kelto_GetHashID("IK");
        if (v >= 21)
            s << Kelto_GetHashID("Face");
    }
    else if (a.iType == 0)
    {
        // A camera below version 12 stores nothing of its own. Each later test adds to the end, so
        // version 17 stops after the two limits and version 27 also has the near and far distances
        // and the blend-in.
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

// Each property is stored as a run over all points, not point by point. Two points give the
// positions 0 0 0 1 2 3, then the times 0 1, then the flags 0x10 0x11, then the durations, the
// track flags and the rotations.
void Talmor_LevelData_WriteCutsceneTrackChunk(Kelto_Chunk_Stream& s, const Talmor_LevelData_CutsceneTrack& t)
{
    s.BeginChunk(KELTO_CHUNK_ID('C', 'T', 'T', 'R'), t.uVersion, t.uHeaderFlags);
    s << t.iPoints;
    u32 v = t.uVersion;
    if (v >= 7)
    {
        // From version 7 on the point count is stored twice, on either side of the body's version
        // word.
        s << t.uBodyVersion << t.iPoints;
        // From here the body version decides, not the chunk's. A version 7 chunk with a body
        // version of 6 therefore takes the header-flag branch for its durations below.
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
        // The durations have their own count, so it can differ from the point count: with two
        // points, -1 stores 2, 0.5, 1.5, while 3 stores 3, 0.5, 1.5, 2.5 and 0 stores just the
        // count.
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

void Talmor_LevelData_WriteCutsceneAttachmentChunk(Kelto_Chunk_Stream& s, const Talmor_LevelData_CutsceneAttachment& a)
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
    // The rotation is a unit quaternion (0.36 + 0.64 = 1) that differs from the identity, so a
    // test can tell it from a default.
    if (v >= 3)
        s << 0.0f << 0.0f << 0.6f << 0.8f << 1.0f << 2.0f << 3.0f;
    switch (a.iType)
    {
    case 0:
        // Below version 2 the skin IDs have no count in front, as with the hierarchy actors below
        // version 19.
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
        // The inputs follow their count: for the default of two the words are 2, 100, 101.
        for (u32 u = 0; u < a.uContainerInputs; ++u)
            s << 100u + u;
        break;
    // Other types, type 1 among them, store nothing beyond the common fields.
    default:
        break;
    }
    s.EndChunk();
}

// Writes only the part of an event that depends on its type;
// Talmor_LevelData_WriteCutsceneEventChunk has already written the common fields. Some branches
// test the chunk version and others the kind's own version, and the two are not interchangeable.
void Talmor_LevelData_WriteCutsceneEventKindBlock(Kelto_Chunk_Stream& s, const Talmor_LevelData_CutsceneEvent& e)
{
    const u32 V = e.uVersion;
    // Shared by kinds 0 and 3. Version 1 stores the word and the name, version 2 adds 0.3, and
    // version 3 adds the file. From version 5 a number replaces both strings, so version 16 gives
    // 0x4, 0.3, 1, 0.25, 0.75, 0.125.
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
        // Below version 16 the block is two 16-bit values, four bytes in all, instead of a message
        // block.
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
        // For kinds 6 and 7 this word is the attachment ID.
        // Talmor_LevelData_WriteCutsceneRelightLevel relies on it and gives its light the
        // attachment ID 11, so changing the value here would leave its two events without their
        // attachment.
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
        // Pairs are stored together: a count of 2 gives 2, then 11 21, then 12 22.
        for (u32 u = 0; u < e.uCount; ++u)
            s << 11u + u << 21u + u;
        break;
    case 22:
        // The shake's version is fixed at 2 here, whatever the event's version or kind version.
        Talmor_LevelData_WriteCutsceneCameraShake(s, 2);
        s << 1.5f;
        break;
    case 23:
        s << 1.5f;
        // Only the value 10001 selects the old layout; any other value of uCurveWord writes the
        // current one. With two key points the old curve is 10001, 2, four zeros, 0, 1, 0. Both
        // layouts are followed by the sample count 2 and the samples 0.25 and 0.75.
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
        // The value comes first, as text, then a word and then the variable's name. The
        // console-variable event of the cutscene-logic level is written by hand in the same order.
        Talmor_LevelData_WriteCutsceneString(s, "1");
        s << 0u;
        Talmor_LevelData_WriteCutsceneString(s, "Cutscene.Value");
        break;
    case 27:
        s << 1.5f;
        s << true << 2.5f << 3.5f << 4.5f << 5.5f << 6.5f << 7.5f;
        // The kind version decides here, and the additions stack up: version 1 adds one float,
        // version 2 adds that float and the six values below.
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
        // This kind keeps its version word inside its own block, so the event writer stores none
        // in front of the target name. Only version 1 has the flag at the end; version 2 ends
        // after the two words.
        s << (u32)e.iKindVersion << 11u << 12u;
        if (e.iKindVersion == 1)
            s << true;
        break;
    case 32:
        s << e.uCount;
        // Two lists follow each other, the second with a fixed length of 1: a count of 2 gives 2,
        // 11, 12, 1, 21.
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
    // Kinds 13, 17, 20 and 21 have no block of their own. The unknown type 99 of the damaged
    // chunks ends here as well, so its chunk holds just the common fields.
    default:
        break;
    }
}

void Talmor_LevelData_WriteCutsceneEventChunk(Kelto_Chunk_Stream& s, const Talmor_LevelData_CutsceneEvent& e)
{
    const u32 V = e.uVersion;
    s.BeginChunk(KELTO_CHUNK_ID('C', 'T', 'E', 'V'), V, 0);
    s << e.uType << e.fTime;
    // For these kinds the version word stands directly after the time and before the target name.
    // It is written unsigned for the first group and signed for the second.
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
    // The extra bytes come after the fields of versions 10 and 11 although their own test is for
    // 9, so this block has to stay last among the common fields. The byte count is stored even
    // when it is 0.
    if (V >= 9)
    {
        s << e.iExtraBytes;
        for (s32 i = 0; i < e.iExtraBytes; ++i)
            s << (u8)0xEE;
    }
    // A kind whose version is refused stores nothing more.
    const bool bRefused = ((e.uType == 25 || e.uType == 26 || e.uType == 1000) && e.iKindVersion != 0) ||
                          (e.uType == 27 && (e.iKindVersion < 0 || e.iKindVersion > 2));
    // For example, kind 1000 with kind version 1 ends after the extra bytes. The chunk is still
    // closed properly, so the next event starts where it should.
    if (!bRefused)
        Talmor_LevelData_WriteCutsceneEventKindBlock(s, e);
    s.EndChunk();
}

std::vector<u32> Talmor_LevelData_CutsceneEventTypes()
{
    std::vector<u32> au;
    // Types 0 to 33 without these three make 31, and type 1000 below brings the list to 32.
    // Talmor_LevelData_WriteWholeCutscene takes its event count from this list, so the two stay in
    // step.
    for (u32 u = 0; u <= 33; ++u)
        if (u != 8 && u != 9 && u != 12)
            au.push_back(u);
    au.push_back(1000);
    return au;
}

void Talmor_LevelData_WriteSubtitlesChunk(Kelto_Chunk_Stream& s, u32 uVersion,
                                          const std::vector<Talmor_LevelData_SubtitleVideo>& axVideos)
{
    s.BeginChunk(KELTO_CHUNK_ID('S', 'U', 'B', 'T'), uVersion, 0);
    s << (u32)axVideos.size();
    for (const Talmor_LevelData_SubtitleVideo& x : axVideos)
    {
        // The order in the stream differs from the order of the struct's members: the entry {1, 2,
        // 1} has ID 1, two lines and version 1, and its version is written first.
        s << x.iVersion << x.uID << x.uLines;
        for (u32 u = 0; u < x.uLines; ++u)
            s << (s32)1 << 0x100u + u << (float)u << (float)u + 0.5f;
    }
    s.EndChunk();
}

void Talmor_LevelData_WriteWholeCutscene(Kelto_Chunk_Stream& s, const std::string& sName, u32 uCutsceneVersion,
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
    // The chunk and body versions are set together so that they agree. The track writer uses the
    // second one only from version 7 on.
    t.uVersion = uTrackVersion;
    t.uBodyVersion = uTrackVersion;
    // Makes tracks below version 7 store their durations too; version 7 stores them regardless of
    // this bit.
    t.uHeaderFlags = 1;
    for (s32 iType : {0, 1, 2})
    {
        Talmor_LevelData_CutsceneActor a;
        a.uVersion = uActorVersion;
        a.iType = iType;
        a.iTracks = 1;
        // The events written below keep their default target "Actor", and from version 8 the
        // trigger actor "Camera", so these two names have to exist among the actors.
        a.sName = iType == 0 ? "Camera" : iType == 1 ? "Prop" : "Actor";
        // The count comes from the array, so an attachment kind added there is announced and
        // written without a further change.
        a.iAttachments = iType == 2 ? (s32)(sizeof(aiAttachments) / sizeof(aiAttachments[0])) : 0;
        Talmor_LevelData_WriteCutsceneActorChunk(s, a);
        Talmor_LevelData_WriteCutsceneTrackChunk(s, t);
        // The attachments follow the hierarchy actor and its track directly and come before the
        // first event, so they belong to the actor that announced them.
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
        // Version 2 gives kind 27 its longest form. Kinds 25, 26 and 1000 have to stay at 0,
        // because with any other version they are written without a block, as refused events.
        e.iKindVersion = uType == 27 || uType == 30 ? 2 : 0;
        Talmor_LevelData_WriteCutsceneEventChunk(s, e);
    }
}

void Talmor_LevelData_WriteCutsceneChunks(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteWholeCutscene(s, "Cutscene_All", 24, 27, 4, 16, 7);
    Talmor_LevelData_WriteSubtitlesChunk(s, 1, {{1, 2, 1}, {2, 1, 1}});
}

void Talmor_LevelData_WriteDamagedCutsceneChunks(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_Cutscene c;
    c.sName = "Cutscene_Damaged";
    c.iActors = 1;
    // The count includes the refused event, so the valid event of kind 13 is the second of two and
    // still within the cutscene's count.
    c.iEvents = 2;
    Talmor_LevelData_WriteCutsceneChunk(s, c);
    Talmor_LevelData_WriteCutsceneTrackChunk(s, Talmor_LevelData_CutsceneTrack());
    Talmor_LevelData_CutsceneActor a;
    a.sName = "Prop";
    Talmor_LevelData_WriteCutsceneActorChunk(s, a);
    // The same struct is written again with only the name changed, so being the second actor of a
    // cutscene that announces one is all that sets it apart.
    a.sName = "Extra";
    Talmor_LevelData_WriteCutsceneActorChunk(s, a);
    Talmor_LevelData_CutsceneEvent e;
    e.sTarget = "Prop";
    e.uType = 99;
    Talmor_LevelData_WriteCutsceneEventChunk(s, e);
    e.uType = 13;
    Talmor_LevelData_WriteCutsceneEventChunk(s, e);
}

void Talmor_LevelData_WriteGameCutscenesLevel(Kelto_Chunk_Stream& s)
{
    for (u32 uVersion : {21u, 22u})
    {
        Talmor_LevelData_Cutscene c;
        c.uVersion = uVersion;
        c.sName = "TestLevel68_V" + std::to_string(uVersion);
        c.iActors = 1;
        // Version 21 gets a single event of kind 1000 and kind version 0. Version 22 gets that
        // one, then kind 1000 with kind version 1, then kind 13 as the marker.
        c.iEvents = uVersion == 21 ? 1 : 3;
        Talmor_LevelData_WriteCutsceneChunk(s, c);
        Talmor_LevelData_CutsceneActor a;
        // The struct announces no tracks by default, so this has to be set for the one track
        // written after the actor.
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

void Talmor_LevelData_WriteCutsceneLogicLevel(Kelto_Chunk_Stream& s)
{
    const auto Body = Talmor_LevelData_BodyOf;
    // CUTS version 24 of the game's type 3: no actors, two events, no folder or soundtrack, empty
    // name lists, flags 0x8, one end message, volume 1, start 0, no legacy ID, mixer preset or
    // option, the end messages' sender 999.
    s.BeginChunk(KELTO_CHUNK_ID('C', 'U', 'T', 'S'), 24, 0);
    s << (s32)0 << (s32)2 << 0.0f << 0.0f << 0.0f;
    Talmor_LevelData_WriteCutsceneString(s, "Cutscene_Logic");
    s << (s32)3 << 0u;
    Talmor_LevelData_WriteCutsceneString(s, "");
    Talmor_LevelData_WriteCutsceneString(s, "");
    s << TALMOR_LEVELDATA_CUTSCENE_LOGIC_SECONDS;
    for (int i = 0; i < 4; ++i)
        s << (s32)0 << (s32)0;
    s << 0x8u;
    // The last word announces one message, which has to follow directly.
    s << (s32)iKELTO_STATICMESSAGEBLOCK_VERSION << (s32)KELTO_CHUNK_STATICMESSAGES_VERSION << 0u << 1u;
    // The same activation of the same sound controller that the first event below sends at 0.5 s;
    // this one goes out when the cutscene ends.
    s << (u16)KELTO_MSG_ACTIVATE << (u16)0 << TALMOR_LEVELDATA_CUTSCENE_LOGIC_SOUND_GUID << 0.0f << 1.0f << 0u;
    s << (s32)0 << 1.0f << 0.0f << 0xFFFFFFFFu << 0u << (s32)0;
    s << (u32)KELTO_GUID_UNREGISTERED << 0u << 0u;
    s << 0u; // the game's cutscene class's own word
    s.EndChunk();

    // CTEV version 16: the base block without target or trigger actor, flags or variant.
    auto BaseBlock = [&s]() {
        // These are the common fields of Talmor_LevelData_WriteCutsceneEventChunk at version 16,
        // from the target name to an extra byte count of 0. Type, time and any kind version have
        // to be written before the call.
        Talmor_LevelData_WriteCutsceneString(s, "");
        s << (s32)-1;
        Talmor_LevelData_WriteCutsceneString(s, "");
        s << (s32)1 << 0u << (s32)0 << (s32)0;
    };
    s.BeginChunk(KELTO_CHUNK_ID('C', 'T', 'E', 'V'), 16, 0);
    // Kind 4 has no version word of its own, so the common fields follow the time directly.
    s << 4u << TALMOR_LEVELDATA_CUTSCENE_LOGIC_EVENT_SECONDS;
    BaseBlock();
    s << (s32)iKELTO_STATICMESSAGEBLOCK_VERSION << (s32)KELTO_CHUNK_STATICMESSAGES_VERSION << 0u << 1u;
    s << (u16)KELTO_MSG_ACTIVATE << (u16)0 << TALMOR_LEVELDATA_CUTSCENE_LOGIC_SOUND_GUID << 0.0f << 1.0f << 0u;
    s.EndChunk();
    s.BeginChunk(KELTO_CHUNK_ID('C', 'T', 'E', 'V'), 16, 0);
    // The last value is the kind version of kind 26, which belongs between the time and the common
    // fields. It has to be 0 for the block below to be read.
    s << 26u << TALMOR_LEVELDATA_CUTSCENE_LOGIC_EVENT_SECONDS << (s32)0;
    BaseBlock();
    Talmor_LevelData_WriteCutsceneString(s, "75.0");
    s << 0u;
    Talmor_LevelData_WriteCutsceneString(s, "Audio.Distance_Filter.MinRange");
    s.EndChunk();

    WriteCutsceneController(s, TALMOR_LEVELDATA_CUTSCENE_LOGIC_CONTROLLER_GUID, "Cutscene_Logic");
    // The phonon the sound controller places and switches, on a looping event of the level.
    Talmor_LevelData_WriteSampleChunk(s, 5, "LevelSoundSample");
    Talmor_LevelData_WriteEventChunk(s, 22,
                                     Talmor_LevelData_LoopingEvent("TestLevel41ControllerSound",
                                                                   TALMOR_LEVELDATA_CUTSCENE_LOGIC_SOUND_EVENT, 40.0f));
    Talmor_LevelData_Phonon xPhonon;
    xPhonon.uGuid = TALMOR_LEVELDATA_CUTSCENE_LOGIC_PHONON_GUID;
    // The phonon finds its sound through this hash, so it has to be the one given to the looping
    // event above.
    xPhonon.uEventHash = TALMOR_LEVELDATA_CUTSCENE_LOGIC_SOUND_EVENT;
    Talmor_LevelData_WritePhononChunk(s, 7, 0, {xPhonon});
    // The sound controller, placed inactive, with its client half (as the sound controllers'
    // level writes it).
    Talmor_LevelData_WriteEntityBody(s, TALMOR_LEVELDATA_CUTSCENE_LOGIC_SOUND_GUID, KeltoEntityClass_SoundController,
                                     Body([](Kelto_Chunk_Stream& x) {
                                         // The first of the two bytes is 0 where
                                         // WriteCutsceneController writes 1: the controller starts
                                         // inactive, and the cutscene's messages are what switch
                                         // it on.
                                         x << (s32)4 << (s32)6 << 0u << 0u << (u8)0 << (u8)1 << true << (s32)0;
                                         // A list of one phonon, given by its GUID, with three
                                         // floats behind it.
                                         x << (s32)1 << TALMOR_LEVELDATA_CUTSCENE_LOGIC_PHONON_GUID << 0.0f << 1.0f
                                           << 2.0f;
                                     }),
                                     true);
}

void Talmor_LevelData_WriteCameraCutscene(Kelto_Chunk_Stream& s, const char* szName, u32 uFlags,
                                          u32 uControllerGuid, u32 uSoundGuid)
{
    const auto Body = Talmor_LevelData_BodyOf;
    // CUTS version 24 of the game's type 3: one actor, no events, no folder or soundtrack, empty
    // name lists, the flags (without 0x8: only the controller's activation starts it), one end
    // message, volume 1, start 0, no legacy ID, mixer preset or option, the end messages'
    // sender 999.
    s.BeginChunk(KELTO_CHUNK_ID('C', 'U', 'T', 'S'), 24, 0);
    s << (s32)1 << (s32)0 << 0.0f << 0.0f << 0.0f;
    Talmor_LevelData_WriteCutsceneString(s, szName);
    s << (s32)3 << 0u;
    Talmor_LevelData_WriteCutsceneString(s, "");
    Talmor_LevelData_WriteCutsceneString(s, "");
    s << TALMOR_LEVELDATA_CAMERA_CUTSCENE_SECONDS;
    for (int i = 0; i < 4; ++i)
        s << (s32)0 << (s32)0;
    // The two callers differ here: "Cutscene_Skippable" passes 0x200 and "Cutscene_Held" passes 0.
    s << uFlags;
    s << (s32)iKELTO_STATICMESSAGEBLOCK_VERSION << (s32)KELTO_CHUNK_STATICMESSAGES_VERSION << 0u << 1u;
    // The end message activates the sound controller written at the end of this function, so
    // uSoundGuid has to be different for each cutscene in a level.
    s << (u16)KELTO_MSG_ACTIVATE << (u16)0 << uSoundGuid << 0.0f << 1.0f << 0u;
    s << (s32)0 << 1.0f << 0.0f << 0xFFFFFFFFu << 0u << (s32)0;
    s << (u32)KELTO_GUID_UNREGISTERED << 0u << 0u;
    s << 0u; // the game's cutscene class's own word
    s.EndChunk();
    // The camera: version 27, one track, standing for no entity.
    s.BeginChunk(KELTO_CHUNK_ID('C', 'T', 'A', 'C'), 27, 0);
    // Type 0 selects the camera block, so the target name, field of view, shake, limits, distances
    // and blend-in have to follow the common fields in that order.
    s << (s32)0 << (s32)1;
    Talmor_LevelData_WriteCutsceneString(s, "Camera");
    s << 11515u << (u32)KELTO_GUID_UNREGISTERED << 0u << 0u;
    Talmor_LevelData_WriteCutsceneString(s, "");
    s << 0.8f;
    // Shake version 0 leaves out the word 0x3 but still stores all six floats.
    Talmor_LevelData_WriteCutsceneCameraShake(s, 0);
    // Camera flags 0, both limits 0, near 0.25, far 1000 and no blend-in.
    s << 0u << 0.0f << 0.0f << 0.25f << 1000.0f << 0.0f;
    s.EndChunk();
    Talmor_LevelData_CutsceneTrack t;
    Talmor_LevelData_WriteCutsceneTrackChunk(s, t);

    // Its auto-start check finds a cutscene that does not start by itself.
    WriteCutsceneController(s, uControllerGuid, szName);
    // The sound controller, placed inactive, with its client half.
    Talmor_LevelData_WriteEntityBody(s, uSoundGuid, KeltoEntityClass_SoundController, Body([](Kelto_Chunk_Stream& x) {
                                         x << (s32)4 << (s32)6 << 0u << 0u << (u8)0 << (u8)1 << true << (s32)0;
                                         // Both camera cutscenes' sound controllers name this one
                                         // phonon, which
                                         // Talmor_LevelData_WriteCameraCutscenesLevel writes once
                                         // for the level.
                                         x << (s32)1 << TALMOR_LEVELDATA_CAMERA_CUTSCENE_PHONON_GUID << 0.0f << 1.0f
                                           << 2.0f;
                                     }),
                                     true);
}

std::vector<std::pair<u16, u32>> Talmor_LevelData_CameraCutsceneMessageBlocks()
{
    // The messages go to the controllers, not to the cutscenes, which have no flag to start by
    // themselves.
    return {{(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_CAMERA_CUTSCENE_SKIPPABLE_CONTROLLER_GUID},
            {(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_CAMERA_CUTSCENE_HELD_CONTROLLER_GUID}};
}

void Talmor_LevelData_WriteCameraCutscenesLevel(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteSampleChunk(s, 5, "LevelSoundSample");
    Talmor_LevelData_WriteEventChunk(s, 22,
                                     Talmor_LevelData_LoopingEvent("TestLevel50ControllerSound",
                                                                   TALMOR_LEVELDATA_CAMERA_CUTSCENE_SOUND_EVENT, 40.0f));
    Talmor_LevelData_Phonon xPhonon;
    xPhonon.uGuid = TALMOR_LEVELDATA_CAMERA_CUTSCENE_PHONON_GUID;
    xPhonon.uEventHash = TALMOR_LEVELDATA_CAMERA_CUTSCENE_SOUND_EVENT;
    Talmor_LevelData_WritePhononChunk(s, 7, 0, {xPhonon});
    Talmor_LevelData_WriteCameraCutscene(s, "Cutscene_Skippable", 0x200u,
                                         TALMOR_LEVELDATA_CAMERA_CUTSCENE_SKIPPABLE_CONTROLLER_GUID,
                                         TALMOR_LEVELDATA_CAMERA_CUTSCENE_SKIPPABLE_SOUND_GUID);
    Talmor_LevelData_WriteCameraCutscene(s, "Cutscene_Held", 0u, TALMOR_LEVELDATA_CAMERA_CUTSCENE_HELD_CONTROLLER_GUID,
                                         TALMOR_LEVELDATA_CAMERA_CUTSCENE_HELD_SOUND_GUID);
    Talmor_LevelData_WriteActionTrigger(s, TALMOR_LEVELDATA_CAMERA_CUTSCENE_SKIPPABLE_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_CAMERA_CUTSCENE_SKIPPABLE_BLOCK,
                                        TALMOR_LEVELDATA_CAMERA_CUTSCENE_SKIPPABLE_ACTION);
    Talmor_LevelData_WriteActionTrigger(s, TALMOR_LEVELDATA_CAMERA_CUTSCENE_HELD_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_CAMERA_CUTSCENE_HELD_BLOCK,
                                        TALMOR_LEVELDATA_CAMERA_CUTSCENE_HELD_ACTION);
}

void Talmor_LevelData_WriteCutsceneAttachmentsLevel(Kelto_Chunk_Stream& s)
{
    const char* const szName = "TestLevel60_Attachments";
    // No events; attachment 1 on the light.
    WriteLightCarrierCutscene(s, szName, 0, TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_SECONDS,
                              TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_ACTOR_ID, 1u, TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_LIGHT_GUID);
    // As the camera cutscenes' controllers.
    WriteCutsceneController(s, TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_CONTROLLER_GUID, szName);
    // The light's GUID has to be the one passed to the attachment above, since the attachment
    // refers to the light by nothing else.
    WriteLightAndTrigger(s, TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_LIGHT_GUID, TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_TRIGGER_GUID,
                         TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_BLOCK, TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_ACTION);
}

void Talmor_LevelData_WriteCutsceneRelightLevel(Kelto_Chunk_Stream& s)
{
    const char* const szName = "TestLevel68_Relight";
    // Two events, 3 s; attachment 11 on the light.
    WriteLightCarrierCutscene(s, szName, 2, 3.0f, TALMOR_LEVELDATA_RELIGHT_ACTOR_ID, 11u, TALMOR_LEVELDATA_RELIGHT_LIGHT_GUID);
    // Detach at 1 s, attach again at 2 s (both of attachment 11).
    for (const auto& [uType, fTime] : {std::pair<u32, f32>{7u, 1.0f}, {6u, 2.0f}})
    {
        // Kinds 7 and 6 both store the word 11, which is the attachment ID passed above. The two
        // events written by this loop are also the two the cutscene announces, and both fall
        // within its 3 s.
        Talmor_LevelData_CutsceneEvent e;
        e.uType = uType;
        e.fTime = fTime;
        e.sTarget = "Carrier";
        Talmor_LevelData_WriteCutsceneEventChunk(s, e);
    }
    WriteCutsceneController(s, TALMOR_LEVELDATA_RELIGHT_CONTROLLER_GUID, szName);
    WriteLightAndTrigger(s, TALMOR_LEVELDATA_RELIGHT_LIGHT_GUID, TALMOR_LEVELDATA_RELIGHT_TRIGGER_GUID,
                         TALMOR_LEVELDATA_RELIGHT_BLOCK, TALMOR_LEVELDATA_RELIGHT_ACTION);
}

std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_CameraShakeMessageBlocks()
{
    const u32 uToAll = (u32)KELTO_GUID_ALL_CLIENTMACHINES;
    const u32 uNoSource = (u32)KELTO_GUID_UNREGISTERED;
    // The 8 is the payload size in bytes, for the two words of the blueprint and the source. The
    // second block names a blueprint that Talmor_LevelData_WriteCameraShakeLevel does not write,
    // so its trigger exercises the case of a missing one.
    return {{(u16)KELTO_MSG_START_SHAKE_EVENT, uToAll, 8, {TALMOR_LEVELDATA_SHAKE_BLUEPRINT, uNoSource}},
            {(u16)KELTO_MSG_START_SHAKE_EVENT, uToAll, 8, {TALMOR_LEVELDATA_MISSING_SHAKE_BLUEPRINT, uNoSource}}};
}

void Talmor_LevelData_WriteCameraShakeBlueprints(Kelto_Chunk_Stream& rxStream, const std::vector<u32>& auBlueprints)
{
    const auto Float = Talmor_LevelData_FloatBits;
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    // The last value is the number of blueprints that follow; an empty list gives 0 and goes
    // straight to the closing word.
    rxStream << (u32)3 << (s32)1 << TALMOR_LEVELDATA_SHAKE_BLUEPRINT_TYPE << (s32)auBlueprints.size();
    for (u32 uBlueprint : auBlueprints)
    {
        // The final 2 counts the property lines below, so it has to change with them. The
        // blueprint's ID is stored twice.
        rxStream << uBlueprint << (u32)10 << uBlueprint << (u32)0 << (s32)2;
        rxStream << 0xC50717EBu << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(5.0f);  // radius
        rxStream << 0xF6FF363Du << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(1.0f);  // rotation duration
    }
    rxStream << (u32)0;
    rxStream.EndChunk();
}

void Talmor_LevelData_WriteCameraShakeBlueprint(Kelto_Chunk_Stream& rxStream, u32 uBlueprint)
{
    Talmor_LevelData_WriteCameraShakeBlueprints(rxStream, {uBlueprint});
}

void Talmor_LevelData_WriteCameraShakeLevel(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteCameraShakeBlueprint(rxStream, TALMOR_LEVELDATA_SHAKE_BLUEPRINT);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_SHAKE_TRIGGER_GUID, TALMOR_LEVELDATA_SHAKE_BLOCK,
                                        TALMOR_LEVELDATA_SHAKE_ACTION);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_MISSING_SHAKE_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_MISSING_SHAKE_BLOCK, TALMOR_LEVELDATA_MISSING_SHAKE_ACTION);
}

std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_FullscreenMovieMessageBlocks()
{
    // Two ways to start a movie: the first message triggers the movie trigger entity of the level,
    // the second goes straight to every client machine. Neither has a payload.
    return {{(u16)KELTO_MSG_TRIGGER, TALMOR_LEVELDATA_MOVIE_TRIGGER_GUID, 0, {}},
            {(u16)KELTO_MSG_PLAY_FULLSCREEN_FMV, (u32)KELTO_GUID_ALL_CLIENTMACHINES, 0, {}}};
}

void Talmor_LevelData_WriteFullscreenMovieLevel(Kelto_Chunk_Stream& rxStream)
{
    // Version 2: letterbox, 2 s before skipping, not at level start, not played, no loop.
    Kelto_Chunk_Memory_Stream xBody(64, true);
    // The parts common to triggers come first in the body and the movie fields follow. The body is
    // gathered in memory because Talmor_LevelData_WriteEntityBody takes it as finished bytes.
    Talmor_LevelData_WriteTriggerParts(xBody, -1);
    xBody << (s32)2 << Kelto_String(TALMOR_LEVELDATA_MOVIE_NAME) << (s32)1 << (u8)2 << false << false << false;
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_MOVIE_TRIGGER_GUID, KeltoEntityClass_FMVTrigger,
                                     Talmor_LevelData_Bytes(xBody));
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_MOVIE_ACTION_TRIGGER_GUID, TALMOR_LEVELDATA_MOVIE_BLOCK,
                                        TALMOR_LEVELDATA_MOVIE_ACTION);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_SHORT_MOVIE_ACTION_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_SHORT_MOVIE_BLOCK, TALMOR_LEVELDATA_SHORT_MOVIE_ACTION);
}
