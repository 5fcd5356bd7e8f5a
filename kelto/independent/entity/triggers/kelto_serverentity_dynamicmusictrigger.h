#ifndef KELTO_SERVERENTITY_DYNAMICMUSICTRIGGER_H
#define KELTO_SERVERENTITY_DYNAMICMUSICTRIGGER_H

// A trigger that, instead of level events of its own, asks the dynamic music
// system to play a track on every client machine or to run an automation on
// the server.

#include "kelto/independent/entity/triggers/kelto_serverentity_trigger.h"

class Kelto_ServerEntity_DynamicMusicTrigger : public Kelto_ServerEntity_Trigger
{
public:
    static const s32 DYNAMIC_MUSIC_CURRENT_TRIGGER_ENTITY_VERSION = 3;
    enum Mode : s32
    {
        MODE_PLAY_TRACK = 0,
        MODE_RUN_AUTOMATION = 1,
    };

    explicit Kelto_ServerEntity_DynamicMusicTrigger(bool bInitiallyActive = true);
    explicit Kelto_ServerEntity_DynamicMusicTrigger(u32 uGuid);
    ~Kelto_ServerEntity_DynamicMusicTrigger() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerEntity_DynamicMusicTrigger>& GetList();

    bool IsClassification(u16 usClassification) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void OnTrigger() override;
    bool ShouldTrigger() override { return false; }

    u32 GetMusicHash() const { return m_uMusicHash; }
    void SetMusicHash(u32 uHash) { m_uMusicHash = uHash; }
    s32 GetMode() const { return m_iMode; }
    void SetMode(s32 iMode) { m_iMode = iMode; }

private:
    u32 m_uMusicHash;
    s32 m_iMode;
};

#endif
