#include "project/talmor/vesk/core/braintypes/vesk_project_brainactorview.h"

#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"

bool Vesk_Project_BrainActorView::HasVisionSense() const
{
    const Vesk_Project_BrainKnowledge* pxKnowledge = m_xBrain.GetKnowledgeSystem();
    return pxKnowledge && pxKnowledge->HasVisionSense();
}

u32 Vesk_Project_BrainActorView::GetAlertState() const { return static_cast<u32>(m_xBrain.GetAlertState()); }

// The target the squad gave the soldier.
u32 Vesk_Project_BrainActorView::GetCurrentTargetGuid() const { return m_xBrain.GetCurrentAssignment().m_uTargetGuid; }

u32 Vesk_Project_BrainActorView::GetForcedFidgetTemplate() const
{
    return static_cast<u32>(m_xBrain.GetFidgetOverride());
}

// The player's actor is the soldier's threat, forced target or assigned target, or the soldier
// holds knowledge of it.
bool Vesk_Project_BrainActorView::IsInterestedIn(u32, s32, u32 uActorGuid) const
{
    return m_xBrain.GetCurrentThreatGUID() == uActorGuid || m_xBrain.GetForcedTarget().m_uGuid == uActorGuid ||
           m_xBrain.GetCurrentAssignment().m_uTargetGuid == uActorGuid || m_xBrain.FindKnowledge(uActorGuid) != nullptr;
}

bool Vesk_Project_BrainActorView::GetVisionRecord(u32 uActorGuid, s32& riState, f32& rfTimer) const
{
    Vesk_Project_BrainKnowledge* pxKnowledge = m_xBrain.GetKnowledgeSystem();
    const Vesk_Knowledge* pxEntry = pxKnowledge ? pxKnowledge->FindVisionKnowledge(uActorGuid) : nullptr;
    if (!pxEntry)
        return false;
    riState = static_cast<s32>(pxEntry->m_eState);
    rfTimer = pxEntry->m_fNoticeTimer;
    return true;
}

bool Vesk_Project_BrainActorView::GetKnowledgeState(u32 uActorGuid, s32& riState) const
{
    const Vesk_Knowledge* pxEntry = m_xBrain.FindKnowledge(uActorGuid);
    if (!pxEntry)
        return false;
    riState = static_cast<s32>(pxEntry->m_eState);
    return true;
}

u8 Vesk_Project_BrainActorView::GetBehaviourFlagByte() const
{
    // No behaviour of this game raises a flag byte, so the replicated bit stays clear.
    return 0;
}

bool Vesk_Project_BrainActorView::IsBrainActive() const { return m_xBrain.IsActive(); }

bool Vesk_Project_BrainActorView::CanBeIncapacitated() const { return m_xBrain.CanBeIncapacitated(); }
