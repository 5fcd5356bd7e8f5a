#ifndef KELTO_CLIENTENTITY_VOLUMETRIGGER_H
#define KELTO_CLIENTENTITY_VOLUMETRIGGER_H

// The client half of a volume trigger that the clients test: made from the
// server's create message, it holds a copy of the region and the trigger
// settings and decides each frame whether the region is triggered. What
// occupies the region, and whether events fire here, is a subclass's answer:
// this class says never occupied and no.

#include "kelto/independent/entity/triggers/kelto_cliententity_trigger.h"

class Kelto_Vector_3;
class Kelto_VolumeGroup;

class Kelto_ClientEntity_VolumeTrigger : public Kelto_ClientEntity_Trigger
{
public:
    enum Flags : u32
    {
        FLAG_TRIGGERED = 1,
        FLAG_DEACTIVATE_ON_UNTRIGGER = 2,
        FLAG_INVERTED = 4,
        FLAG_TRIGGERS_ON_CLIENT = 8,
    };

    Kelto_ClientEntity_VolumeTrigger(u16 usClassification, u32 uGuid, bool bMostDerived);
    ~Kelto_ClientEntity_VolumeTrigger() override;

    static Kelto_Entity_Client* CreateFromCreateMessage(Kelto_Message* pxMessage);

    void Update() override;
    bool HandleMessage(Kelto_Message* pxMessage) override;
    void RenderDebugInfo() override;
    void OnUntrigger() override;
    bool ReadCreateData(Kelto_Chunk_Stream& xStream) override;
    bool ShouldTrigger() override;
    bool ShouldUntrigger() override;

    virtual bool ContainsPoint(const Kelto_Vector_3& xPoint) const;
    virtual bool IsOccupied() { return false; }

    u32 GetFlags() const { return m_uFlags; }
    // For subclasses whose triggered state follows the server's messages rather than occupancy.
    void SetFlags(u32 uFlags) { m_uFlags = uFlags; }
    u32 GetTriggeringEntity() const { return m_uTriggeringEntity; }
    f32 GetUntriggerDelay() const { return m_fUntriggerDelay; }
    f32 GetUntriggerTime() const { return m_fUntriggerTime; }
    Kelto_VolumeGroup& GetVolumeGroup() { return *m_pxVolumeGroup; }

private:
    Kelto_VolumeGroup* m_pxVolumeGroup;
    u32 m_uTriggeringEntity;
    u32 m_uFlags;
    f32 m_fUntriggerDelay;
    f32 m_fUntriggerTime;
};

#endif
