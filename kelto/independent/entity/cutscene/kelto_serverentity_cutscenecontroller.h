#ifndef KELTO_SERVERENTITY_CUTSCENECONTROLLER_H
#define KELTO_SERVERENTITY_CUTSCENECONTROLLER_H

// Ties one loaded cutscene, named in level data, to level logic: activation,
// deactivation, event and camera messages start, stop and steer it, on the
// server itself for a cutscene marked to run there, else on the clients. It
// keeps whether the cutscene plays and how far it has got, so that a saved
// game resumes it.

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/entity/kelto_entity_server.h"

template <class T> class Kelto_HashedList;
class Kelto_CutsceneController_Cutscene;

class Kelto_ServerEntity_CutsceneController : public Kelto_Entity_Server
{
public:
    static constexpr u32 CHUNK_VERSION = 7;
    enum : u32
    {
        FLAG_AUTOSTART_CHECK = 0x01,
        FLAG_DISABLED = 0x02,
        FLAG_DISABLED_BY_CALL = 0x04,
        FLAG_PLAYING = 0x08,
        FLAG_RESUME_PENDING = 0x10,
        FLAG_EVENTS_ONLY = 0x20,
        FLAG_RESUMING = 0x40,
    };
    // The 8-bit flags of the start messages.
    enum : u8
    {
        START_FLAG_AUTO = 0x01,
        START_FLAG_RESUMING = 0x02,
    };
    static constexpr u32 ALL_EVENTS = 0xFFFFFFFFu;
    static constexpr u32 START_MESSAGE_BYTES = 16;

    Kelto_ServerEntity_CutsceneController(u16 usClassification, u32 uGuid);
    Kelto_ServerEntity_CutsceneController(u16 usClassification, u32 uGuid, const Kelto_String& xName);
    ~Kelto_ServerEntity_CutsceneController() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerEntity_CutsceneController>& GetList();
    // The controller of the named cutscene (the case of the name does not matter), or null.
    static Kelto_ServerEntity_CutsceneController* FindByCutsceneName(const char* szName);
    // Lays out the 16 bytes of the profile and activate messages.
    static void WriteStartPayload(u8* pucData, u32 uHash, f32 fTime, u32 uEventMask, u8 ucFlags);

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsWrittenToEntityChunk() override { return true; }
    bool TakesMessageFromClient(const Kelto_Message& rxMessage) override;

    void Start(bool bAutoStarted, f32 fTime);
    void UpdatePlayingState();
    void SetDisabled(bool bDisabled);
    void SetState(f32 fTime, u32 uEventMask, bool bPlaying, bool bDisabled, bool bAutoStart);

    const Kelto_String& GetCutsceneName() const { return m_xName; }
    u32 GetFlags() const { return m_uFlags; }
    u32 GetEventMask() const { return m_uEventMask; }
    f32 GetTime() const { return m_fTime; }
    bool IsPlaying() const { return (m_uFlags & FLAG_PLAYING) != 0; }
    bool IsDisabled() const { return (m_uFlags & FLAG_DISABLED) != 0; }
    void SetEventsOnly(bool bEventsOnly);

private:
    // The cutscene by the hash of the name; a failed lookup is reported.
    Kelto_CutsceneController_Cutscene* FindCutscene() const;
    u32 GetCutsceneHash() const;
    void SendToClients(Kelto_Message* pxMessage);
    void SendStart(u16 usID, f32 fTime, u32 uEventMask, u8 ucFlags);
    bool ActivateAt(f32 fTime);

    Kelto_String m_xName;
    u32 m_uFlags;
    u32 m_uEventMask;
    f32 m_fTime;
};

#endif
