#ifndef KELTO_SERVERENTITY_CLOCKTRIGGER_H
#define KELTO_SERVERENTITY_CLOCKTRIGGER_H

// Ties level logic to the local time of day: once per game second it reads the
// clock and sends its blocks at the quarters and the hour, at an alarm time
// and as hourly chimes, and it can turn two physical objects as an hour and a
// minute hand.

#include "kelto/independent/core/kelto_timesystem.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_trigger.h"

class Kelto_ServerEntity_ClockTrigger : public Kelto_ServerEntity_Trigger
{
public:
    struct ChunkData
    {
        static const s32 CURRENT_VERSION = 2;
    };
    enum Flags : u32
    {
        FLAG_QUARTER_PAST = 1,
        FLAG_HALF_PAST = 2,
        FLAG_QUARTER_TO = 4,
        FLAG_HOUR = 8,
        FLAG_ALARM = 16,
    };
    enum Block
    {
        BLOCK_QUARTER_PAST,
        BLOCK_HALF_PAST,
        BLOCK_QUARTER_TO,
        BLOCK_HOUR,
        BLOCK_CHIME,
        BLOCK_ALARM,
        NUM_BLOCKS,
    };

    Kelto_ServerEntity_ClockTrigger(u16 usClassification, bool bInitiallyActive);
    Kelto_ServerEntity_ClockTrigger(u16 usClassification, u32 uGuid);

    static Kelto_Entity_Server* Create(u32 uGuid);

    void Update() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void OnTrigger() override {}
    void OnUntrigger() override {}
    bool ShouldTrigger() override { return false; }

    u32 GetHourHand() const { return m_uHourHand; }
    u32 GetMinuteHand() const { return m_uMinuteHand; }
    s32 GetChimeState() const { return m_iChimeState; }
    u32 GetChimesLeft() const { return m_ucChimesLeft; }
    const Kelto_StaticMessageBlockRef& GetBlock(u32 uIndex) const { return m_axBlocks[uIndex]; }

private:
    void SetHand(u32 uHandGuid, f32 fAngle);

    f32 m_fCheckTimer;
    Kelto_DateTime m_xLastTime;
    s32 m_iChimeState;
    u8 m_ucChimesLeft;
    f32 m_fChimeTimer;
    u32 m_uFlags;
    bool m_bChimesEnabled;
    f32 m_fChimeInterval;
    f32 m_fSecondFloat;
    s32 m_iAlarmHour;
    s32 m_iAlarmMinute;
    s32 m_iAlarmSecond;
    u32 m_uHourHand;
    u32 m_uMinuteHand;
    Kelto_StaticMessageBlockRef m_axBlocks[NUM_BLOCKS];
};

#endif
