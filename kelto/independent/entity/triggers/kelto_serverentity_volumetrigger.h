#ifndef KELTO_SERVERENTITY_VOLUMETRIGGER_H
#define KELTO_SERVERENTITY_VOLUMETRIGGER_H

// The server trigger that fires while something occupies its region, a volume
// group. Which objects count is a derived class's answer (GetTriggeringObject);
// the base adds the inverted mode, a maximum fired time, one-shot deactivation,
// following a parent physical object, and a client-side mode in which the
// clients do the testing and the server only forwards activation changes.

#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_trigger.h"

class Kelto_OBB;
class Kelto_VolumeGroup;

class Kelto_ServerEntity_VolumeTrigger : public Kelto_ServerEntity_Trigger
{
public:
    static const s32 iKELTO_VOLUME_TRIGGER_CHUNK_VERSION_SERVER = 5;
    enum Flags : u32
    {
        FLAG_TRIGGERED = 1,
        FLAG_DEACTIVATE_ON_UNTRIGGER = 2,
        FLAG_INVERTED = 4,
        FLAG_CLIENT_SIDE = 8,
        FLAG_FOLLOW_PARENT_ROTATION = 16,
    };

    Kelto_ServerEntity_VolumeTrigger(u16 usClassification, u32 uGuid);
    ~Kelto_ServerEntity_VolumeTrigger() override;

    void Update() override;
    bool IsClassification(u16 usClassification) override;
    bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override;
    void EnumerateProperties(Kelto_PropertySink& rxSink) override;
    void RenderDebugInfo() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool SendsActivationToClients() override { return IsClientSide(); }
    void SendCreateMessage(u32 uToGuid, bool bGuaranteed) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnUntrigger() override;
    void OnDestruction() override;
    bool ShouldTrigger() override;
    bool ShouldUntrigger() override;
    bool IsTriggered() override { return (m_uFlags & FLAG_TRIGGERED) != 0; }
    void WriteClientCreateData(Kelto_Chunk_Stream& xStream) override;

    virtual bool ContainsPoint(const Kelto_Vector_3& xPoint) const;
    virtual bool IntersectsOBB(const Kelto_OBB& xBox) const;
    // The GUID of an object inside the region that may fire the trigger, 999 when none.
    virtual u32 GetTriggeringObject() = 0;
    virtual s32 GetNumberOfOccupiers() = 0;
    virtual bool IsClientSide() const { return (m_uFlags & FLAG_CLIENT_SIDE) != 0; }

    Kelto_VolumeGroup& GetVolumeGroup() { return *m_pxVolumeGroup; }
    u32 GetFlags() const { return m_uFlags; }
    void SetFlags(u32 uFlags) { m_uFlags = uFlags; }
    u32 GetWatchedObject() const { return m_uWatchedObject; }
    u32 GetTriggeringObjectGuid() const { return m_uTriggeringObject; }
    f32 GetDuration() const { return m_fDuration; }
    void SetDuration(f32 fDuration) { m_fDuration = fDuration; }
    f32 GetUntriggerTime() const { return m_fUntriggerTime; }
    u32 GetParent() const { return m_uParent; }
    void SetParent(u32 uParent) { m_uParent = uParent; }

    static void DoRenderDebugInfo();
    static Kelto_HashedList<Kelto_ServerEntity_VolumeTrigger>& GetList();

private:
    void FollowParent();
    void SendToClientEntities(u16 usMessageID);

    Kelto_VolumeGroup* m_pxVolumeGroup;
    u32 m_uWatchedObject;
    u32 m_uFlags;
    u32 m_uTriggeringObject;
    f32 m_fDuration;
    f32 m_fUntriggerTime;
    u32 m_uParent;
    Kelto_Vector_3 m_xParentPosition;
    Kelto_Quat m_xParentOrientation;
};

#endif
