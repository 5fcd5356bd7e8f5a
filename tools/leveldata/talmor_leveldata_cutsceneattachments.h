#ifndef TALMOR_LEVELDATA_CUTSCENEATTACHMENTS_H
#define TALMOR_LEVELDATA_CUTSCENEATTACHMENTS_H

// The cutscene-attachment level ("TestLevel60"): an active dynamic light (GUID 12000) with its
// client half, and a 3 s cutscene whose hierarchy actor carries an entity attachment (flag bit
// 0: attached at the start) on that light, started by an action: an action trigger's static
// message (block 1, the level has no logic) activates the cutscene's controller. The server's
// copy of the attachment asks the light's server entity to activate at the start and to
// deactivate at the end, and the light tells every client machine.

static const u32 TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_LIGHT_GUID = 12000;
static const u32 TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_CONTROLLER_GUID = 12001;
static const u32 TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_TRIGGER_GUID = 12002;
static const u32 TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_ACTOR_ID = 12003;
static const u32 TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_ACTION = 0x51A7B144u;
static const u16 TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_BLOCK = 1;
static const f32 TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_SECONDS = 3.0f;

inline void Talmor_LevelData_WriteCutsceneAttachmentsLevel(Kelto_Chunk_Stream& s)
{
    auto Body = [](auto fnWrite) {
        Kelto_Chunk_Memory_Stream xBody(64, true);
        fnWrite(xBody);
        return std::vector<u8>(xBody.GetBuffer(), xBody.GetBuffer() + xBody.GetPosition());
    };
    const char* const szName = "TestLevel60_Attachments";
    // CUTS version 24 of the game's type 3: one actor, no events, no end messages.
    s.BeginChunk(KELTO_CHUNK_ID('C', 'U', 'T', 'S'), 24, 0);
    s << (s32)1 << (s32)0 << 0.0f << 0.0f << 0.0f;
    Talmor_LevelData_WriteCutsceneString(s, szName);
    s << (s32)3 << 0u;
    Talmor_LevelData_WriteCutsceneString(s, "");
    Talmor_LevelData_WriteCutsceneString(s, "");
    s << TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_SECONDS;
    for (int i = 0; i < 4; ++i)
        s << (s32)0 << (s32)0;
    s << 0u;
    s << (s32)iKELTO_STATICMESSAGEBLOCK_VERSION << (s32)KELTO_CHUNK_STATICMESSAGES_VERSION << 0u << 0u;
    s << (s32)0 << 1.0f << 0.0f << 0xFFFFFFFFu << 0u << (s32)0;
    s << (u32)KELTO_GUID_UNREGISTERED << 0u << 0u;
    s << 0u; // the game's cutscene class's own word
    s.EndChunk();
    // The hierarchy actor: version 27, one track, standing for no entity, no skin or
    // animation, one attachment.
    s.BeginChunk(KELTO_CHUNK_ID('C', 'T', 'A', 'C'), 27, 0);
    s << (s32)2 << (s32)1;
    Talmor_LevelData_WriteCutsceneString(s, "Carrier");
    s << TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_ACTOR_ID << (u32)KELTO_GUID_UNREGISTERED << 0u << 0u;
    s << (s32)1 << (s32)-1;
    s << (s32)-1 << (s32)0 << 0.0f << (s32)1;
    s << 0u << 0u << 0u;
    s.EndChunk();
    Talmor_LevelData_CutsceneTrack t;
    Talmor_LevelData_WriteCutsceneTrackChunk(s, t);
    // The entity attachment (version 4) on the light: no marker, attached at the start.
    s.BeginChunk(KELTO_CHUNK_ID('C', 'T', 'A', 'T'), 4, 0);
    s << (s32)3;
    Talmor_LevelData_WriteCutsceneString(s, "");
    Talmor_LevelData_WriteCutsceneString(s, "Lamp");
    s << 1u << 0x1u;
    s << 0.0f << 0.0f << 0.0f << 1.0f << 0.0f << 0.0f << 0.0f;
    s << TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_LIGHT_GUID;
    s.EndChunk();

    // The controller (version 7, active, no events), as the camera cutscenes' ones.
    Talmor_LevelData_WriteEntityBody(s, TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_CONTROLLER_GUID,
                                     KeltoEntityClass_CutsceneController, Body([szName](Kelto_Chunk_Stream& x) {
                                         x << 7u << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)0;
                                         x.WriteStringObject(Kelto_String(szName));
                                         x << 0x1u << 0.0f << 0xFFFFFFFFu;
                                     }));
    const bool bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Initialise();
    Kelto_ServerEntity_DynamicLight* pxLight =
        new Kelto_ServerEntity_DynamicLight(KeltoEntityClass_DynamicLight, TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_LIGHT_GUID);
    Talmor_LevelData_WriteEntity(s, pxLight);
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Shutdown();
    Talmor_LevelData_WriteActionTrigger(s, TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_BLOCK,
                                        TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_ACTION);
}

// The relit light ("TestLevel68"): an active dynamic light (GUID 12450) and a 3 s cutscene
// whose hierarchy actor carries an entity attachment (ID 11, attached at the start) on it, with a
// detach event at 1 s and an attach event at 2 s, started by an action (0x51A7B1C0). The
// attachment finds the light's client half at the start; its detach puts the light out (the
// client halves go), and its attach asks the server entity to activate it again, which every
// client machine is told of with the light's create message; the cutscene's end puts it out.
static const u32 TALMOR_LEVELDATA_RELIGHT_LIGHT_GUID = 12450;
static const u32 TALMOR_LEVELDATA_RELIGHT_CONTROLLER_GUID = 12451;
static const u32 TALMOR_LEVELDATA_RELIGHT_TRIGGER_GUID = 12452;
static const u32 TALMOR_LEVELDATA_RELIGHT_ACTOR_ID = 12453;
static const u32 TALMOR_LEVELDATA_RELIGHT_ACTION = 0x51A7B1C0u;
static const u16 TALMOR_LEVELDATA_RELIGHT_BLOCK = 1;

inline void Talmor_LevelData_WriteCutsceneRelightLevel(Kelto_Chunk_Stream& s)
{
    auto Body = [](auto fnWrite) {
        Kelto_Chunk_Memory_Stream xBody(64, true);
        fnWrite(xBody);
        return std::vector<u8>(xBody.GetBuffer(), xBody.GetBuffer() + xBody.GetPosition());
    };
    const char* const szName = "TestLevel68_Relight";
    // CUTS version 24 of the game's type 3: one actor, two events, no end messages.
    s.BeginChunk(KELTO_CHUNK_ID('C', 'U', 'T', 'S'), 24, 0);
    s << (s32)1 << (s32)2 << 0.0f << 0.0f << 0.0f;
    Talmor_LevelData_WriteCutsceneString(s, szName);
    s << (s32)3 << 0u;
    Talmor_LevelData_WriteCutsceneString(s, "");
    Talmor_LevelData_WriteCutsceneString(s, "");
    s << 3.0f;
    for (int i = 0; i < 4; ++i)
        s << (s32)0 << (s32)0;
    s << 0u;
    s << (s32)iKELTO_STATICMESSAGEBLOCK_VERSION << (s32)KELTO_CHUNK_STATICMESSAGES_VERSION << 0u << 0u;
    s << (s32)0 << 1.0f << 0.0f << 0xFFFFFFFFu << 0u << (s32)0;
    s << (u32)KELTO_GUID_UNREGISTERED << 0u << 0u;
    s << 0u; // the game's cutscene class's own word
    s.EndChunk();
    s.BeginChunk(KELTO_CHUNK_ID('C', 'T', 'A', 'C'), 27, 0);
    s << (s32)2 << (s32)1;
    Talmor_LevelData_WriteCutsceneString(s, "Carrier");
    s << TALMOR_LEVELDATA_RELIGHT_ACTOR_ID << (u32)KELTO_GUID_UNREGISTERED << 0u << 0u;
    s << (s32)1 << (s32)-1;
    s << (s32)-1 << (s32)0 << 0.0f << (s32)1;
    s << 0u << 0u << 0u;
    s.EndChunk();
    Talmor_LevelData_WriteCutsceneTrackChunk(s, Talmor_LevelData_CutsceneTrack());
    s.BeginChunk(KELTO_CHUNK_ID('C', 'T', 'A', 'T'), 4, 0);
    s << (s32)3;
    Talmor_LevelData_WriteCutsceneString(s, "");
    Talmor_LevelData_WriteCutsceneString(s, "Lamp");
    s << 11u << 0x1u;
    s << 0.0f << 0.0f << 0.0f << 1.0f << 0.0f << 0.0f << 0.0f;
    s << TALMOR_LEVELDATA_RELIGHT_LIGHT_GUID;
    s.EndChunk();
    // Detach at 1 s, attach again at 2 s (both of attachment 11).
    for (const auto& [uType, fTime] : {std::pair<u32, f32>{7u, 1.0f}, {6u, 2.0f}})
    {
        Talmor_LevelData_CutsceneEvent e;
        e.uType = uType;
        e.fTime = fTime;
        e.sTarget = "Carrier";
        Talmor_LevelData_WriteCutsceneEventChunk(s, e);
    }

    Talmor_LevelData_WriteEntityBody(s, TALMOR_LEVELDATA_RELIGHT_CONTROLLER_GUID, KeltoEntityClass_CutsceneController,
                                     Body([szName](Kelto_Chunk_Stream& x) {
                                         x << 7u << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)0;
                                         x.WriteStringObject(Kelto_String(szName));
                                         x << 0x1u << 0.0f << 0xFFFFFFFFu;
                                     }));
    const bool bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Initialise();
    Kelto_ServerEntity_DynamicLight* pxLight =
        new Kelto_ServerEntity_DynamicLight(KeltoEntityClass_DynamicLight, TALMOR_LEVELDATA_RELIGHT_LIGHT_GUID);
    Talmor_LevelData_WriteEntity(s, pxLight);
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Shutdown();
    Talmor_LevelData_WriteActionTrigger(s, TALMOR_LEVELDATA_RELIGHT_TRIGGER_GUID, TALMOR_LEVELDATA_RELIGHT_BLOCK,
                                        TALMOR_LEVELDATA_RELIGHT_ACTION);
}

#endif
