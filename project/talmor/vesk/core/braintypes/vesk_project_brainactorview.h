#ifndef VESK_PROJECT_BRAINACTORVIEW_H
#define VESK_PROJECT_BRAINACTORVIEW_H

// What the soldier's client record reads of its brain: the alert state, the target its squad gave
// it and what it knows of the players. The brain owns it; the actor asks the brain for it.

#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"

class Vesk_Project_Brain;

class Vesk_Project_BrainActorView : public Talmor_Actor_BrainView
{
public:
    explicit Vesk_Project_BrainActorView(const Vesk_Project_Brain& xBrain) : m_xBrain(xBrain) {}

    bool HasVisionSense() const override;
    u32 GetAlertState() const override;
    u32 GetCurrentTargetGuid() const override;
    u32 GetForcedFidgetTemplate() const override;
    bool IsInterestedIn(u32 uPlayerInfoGuid, s32 iPlayerSlot, u32 uActorGuid) const override;
    bool GetVisionRecord(u32 uActorGuid, s32& riState, f32& rfTimer) const override;
    bool GetKnowledgeState(u32 uActorGuid, s32& riState) const override;
    u8 GetBehaviourFlagByte() const override;
    bool IsBrainActive() const override;
    bool CanBeIncapacitated() const override;

private:
    const Vesk_Project_Brain& m_xBrain;
};

#endif
