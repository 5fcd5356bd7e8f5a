#ifndef KELTO_SERVERENTITY_FMVTRIGGER_H
#define KELTO_SERVERENTITY_FMVTRIGGER_H

// A trigger that, instead of level events of its own, tells every client
// machine to play a full-screen movie; it can also play it by itself once, on
// its first active update after the level starts.

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_trigger.h"

// The play request's data: a zero-terminated file name, then the display mode, the
// seconds before the viewer may skip and the loop flag, one byte each.
struct Kelto_Message_Play_Fullscreen_FMV
{
    static const u32 uMAX_FMV_FILENAME = 64;
    static const u32 uSIZE = uMAX_FMV_FILENAME + 3;
};

class Kelto_ServerEntity_FMVTrigger : public Kelto_ServerEntity_Trigger
{
public:
    static const s32 iCHUNK_VERSION = 2;
    enum DisplayMode : s32
    {
        DISPLAY_STRETCH_TO_FIT = 0,
        DISPLAY_LETTERBOX = 1,
        DISPLAY_CROP = 2,
    };

    explicit Kelto_ServerEntity_FMVTrigger(bool bInitiallyActive = true);
    explicit Kelto_ServerEntity_FMVTrigger(u32 uGuid);

    static Kelto_Entity_Server* Create(u32 uGuid);

    void Update() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void OnTrigger() override;
    bool ShouldTrigger() override { return false; }
    bool IsTriggered() override { return m_bPlayedAtLevelStart; }

    const Kelto_String& GetFMVName() const { return m_xFMVName; }
    void SetFMVName(const char* szName) { m_xFMVName = szName; }
    s32 GetDisplayMode() const { return m_iDisplayMode; }
    void SetDisplayMode(s32 iMode) { m_iDisplayMode = iMode; }
    u8 GetSecondsBeforeSkip() const { return m_ucSecondsBeforeSkip; }
    void SetSecondsBeforeSkip(u8 ucSeconds) { m_ucSecondsBeforeSkip = ucSeconds; }
    bool GetPlayAtLevelStart() const { return m_bPlayAtLevelStart; }
    void SetPlayAtLevelStart(bool bPlay);
    bool GetPlayedAtLevelStart() const { return m_bPlayedAtLevelStart; }
    bool GetLoop() const { return m_bLoop; }
    void SetLoop(bool bLoop) { m_bLoop = bLoop; }

private:
    void SetDefaults();

    Kelto_String m_xFMVName;
    s32 m_iDisplayMode;
    u8 m_ucSecondsBeforeSkip;
    bool m_bPlayAtLevelStart;
    bool m_bPlayedAtLevelStart;
    bool m_bLoop;
};

#endif
