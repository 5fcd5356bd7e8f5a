#ifndef KELTO_CLIENTCONTAINERINSTANCE_SOUNDEVENT_H
#define KELTO_CLIENTCONTAINERINSTANCE_SOUNDEVENT_H

// A sound-event part: one event of the sound event system played at the part, kept there as it
// moves, following the enabled state by restarting or by volume 1 / 0, and switched off once a
// sound that ends has ended.

#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"

class Kelto_Container_SoundEvent;
class Kelto_SoundEvent;

// The sound event system as the sound parts reach it. The calls are the system's own; tests put
// a recorder in their place.
class Kelto_ContainerSoundEventCalls
{
public:
    virtual ~Kelto_ContainerSoundEventCalls() {}
    // False while the system is not running: a missing event then is no fault of the data.
    virtual bool IsInstalled();
    virtual Kelto_SoundEvent* FindEvent(u32 uHash);
    virtual void PlayEvent(Kelto_SoundEvent* pxEvent, s32* piHandle, const Kelto_Vector_3* pxPosition, f32 fVolume,
                           s32 iSourceGuid, f32 fPitch);
    virtual void StopEvent(s32* piHandle, f32 fFadeTime, bool bPlayStopEvent);
    virtual void FinishWithHandle(s32* piHandle);
    virtual bool IsEventPlaying(s32 iHandle);
    virtual void SetEventPosition(s32 iHandle, const Kelto_Vector_3* pxPosition);
    virtual f32 GetEventVolume(s32 iHandle);
    virtual void SetEventVolume(s32 iHandle, f32 fVolume);

    static Kelto_ContainerSoundEventCalls& Get();
    // Null puts the system's calls back.
    static void Set(Kelto_ContainerSoundEventCalls* pxCalls);
};

class Kelto_ClientContainerInstance_SoundEvent : public Kelto_ClientContainerInstance
{
public:
    static constexpr u32 uTIMER_CONTEXT = 0x077B959Au;
    // The part's blueprint parameters; each defaults to the definition.
    static constexpr u32 uSOUND_EVENT_HASH = 0xEBEBFAEBu;
    static constexpr u32 uSTART_OFF = 0x889EDA81u;
    static constexpr u32 uFOLLOWS_ENABLED = 0x1718B968u;
    static constexpr u32 uINVERTED = 0x4069DC77u;
    static constexpr u32 uRESTARTS = 0x18437D78u;

    Kelto_ClientContainerInstance_SoundEvent(const Kelto_Container* pxDefinition,
                                             Kelto_ContainerInterface_ClientInstance* pxInterface,
                                             Kelto_ClientContainerInstance* pxParent);
    ~Kelto_ClientContainerInstance_SoundEvent() override;
    static Kelto_ClientContainerInstance* Create(const Kelto_Container* pxDefinition,
                                                 Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                 Kelto_ClientContainerInstance* pxParent);

    void DebugDisplay(u32 uColour, Kelto_Vector_2& rxPosition) override;
    void SetEnabled(bool bEnabled) override;
    void UpdateTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override;
    void Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override;
    void Initialise(Kelto_ClientContainerInstance* pxParent, Kelto_ContainerInitialiseContext& rxContext) override;
    void SetTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, bool bNotifyParent) override;
    void OnTick() override;
    void OnTimerExpired(u32 uContextHash) override;
    virtual void OnSoundFinished();

    void PlaySound(bool bApplyEnabled);
    s32 GetSoundEventHandle() const { return m_iSoundEventHandle; }

    u32 GetSoundEventHash() const;
    bool StartsOff() const;
    bool FollowsEnabled() const;
    bool IsInverted() const;
    bool Restarts() const;

private:
    const Kelto_Container_SoundEvent& GetSoundEvent() const;
    s32 m_iSoundEventHandle;
};

#endif
