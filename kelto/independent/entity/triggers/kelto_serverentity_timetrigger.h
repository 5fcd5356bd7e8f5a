#ifndef KELTO_SERVERENTITY_TIMETRIGGER_H
#define KELTO_SERVERENTITY_TIMETRIGGER_H

// The level's stopwatch: counts a trigger time down while active and fires when
// it runs out, once (then deactivating) or every period.

#include "kelto/independent/entity/triggers/kelto_serverentity_trigger.h"

class Kelto_ServerEntity_TimeTrigger : public Kelto_ServerEntity_Trigger
{
public:
    static const s32 iCHUNK_VERSION = 4;
    enum Flags : u32
    {
        FLAG_REPEAT = 1,
        FLAG_HOLD_IN_CAMERA_CUTSCENE = 2,
        FLAG_PAUSED = 4,
        FLAG_HAS_FIRED = 0x80000000u,
    };
    // Whether a camera cutscene is playing; none is installed until the cutscenes exist.
    typedef bool (*CameraCutsceneQuery)();
    static void SetCameraCutsceneQuery(CameraCutsceneQuery pfnQuery);

    Kelto_ServerEntity_TimeTrigger(u16 usClassification, u32 uGuid);
    Kelto_ServerEntity_TimeTrigger(u16 usClassification, f32 fTriggerTime, bool bInitiallyActive);

    static Kelto_Entity_Server* Create(u32 uGuid);

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    bool IsClassification(u16 usClassification) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool ShouldTrigger() override;
    void Reset() override;
    bool IsTriggered() override { return (m_uFlags & FLAG_HAS_FIRED) != 0; }

    f32 GetRemainingTime() const { return m_fRemainingTime; }
    f32 GetElapsedTime() const { return m_fTriggerTime - m_fRemainingTime; }
    f32 GetTriggerTime() const { return m_fTriggerTime; }
    u32 GetFlags() const { return m_uFlags; }
    void SetFlags(u32 uFlags) { m_uFlags = uFlags; }

private:
    f32 m_fTriggerTime;
    f32 m_fRemainingTime;
    u32 m_uFlags;
};

#endif
