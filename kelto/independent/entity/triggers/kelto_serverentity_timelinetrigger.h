/*
 * Lets messages steer a clock over an owned array of outputs: they can pause or move it, and
 * enable, disable or retime single outputs by ID. SetTime and SetOutputTime may send messages as
 * they run, so neither is a plain setter.
 */
#ifndef KELTO_SERVERENTITY_TIMELINETRIGGER_H
#define KELTO_SERVERENTITY_TIMELINETRIGGER_H

// Plays a timeline of timed outputs: its clock advances with game time while it is
// active, and each output whose time the clock passes sends its static messages,
// once or, looping, every round.

#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_activatable.h"

class Kelto_ServerEntity_TimelineTrigger : public Kelto_ServerEntity_Activatable
{
public:
    static const s32 iCHUNK_VERSION = 1001;
    // Bytes reckoned per output when a chunk's output count is checked; it measures the stream,
    // not sizeof(Output).
    static const u32 uOUTPUT_SIZE = 12;
    enum Flags : u32
    {
        FLAG_LOOP = 1,
        FLAG_PAUSED = 2,
    };
    enum OutputFlags : u16
    {
        OUTPUT_ENABLED = 1,
    };
    struct Output
    {
        // Messages name an output by this value, not by its place in the array.
        u32 m_uID = 0;
        f32 m_fTime = 0.0f;
        Kelto_StaticMessageBlockRef m_xBlock;
        u16 m_usFlags = 0;
    };

    explicit Kelto_ServerEntity_TimelineTrigger(u16 usClassification);
    Kelto_ServerEntity_TimelineTrigger(u16 usClassification, u32 uGuid);
    ~Kelto_ServerEntity_TimelineTrigger() override;

    static Kelto_Entity_Server* Create(u32 uGuid);

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    bool IsClassification(u16 usClassification) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;

    void SetTime(f32 fNewTime);
    void SetOutputTime(u32 uOutput, f32 fNewTime);
    f32 GetEndTime();
    f32 GetCurrentTime() const { return m_fCurrentTime; }
    u32 GetNumberOfOutputs() const { return m_uNumberOfMessageBlocks; }
    // Makes no range check: uIndex must be below GetNumberOfOutputs().
    const Output& GetOutput(u32 uIndex) const { return m_pxOutputs[uIndex]; }

private:
    void FireBetween(f32 fFrom, f32 fTo);
    Output* FindOutput(u32 uID, u32* puIndex);
    void FreeOutputs();

    u32 m_uNumberOfMessageBlocks;
    Output* m_pxOutputs;
    f32 m_fCurrentTime;
    u32 m_uFlags;
    // Cached latest output time; negative while GetEndTime has yet to work it out.
    f32 m_fEndTime;
};

#endif
