#ifndef TALMOR_CLIENTENTITY_INTERACTIONTRIGGER_H
#define TALMOR_CLIENTENTITY_INTERACTIONTRIGGER_H

// The client half of an interaction trigger: on the player's own machine it decides whether
// the player can operate it now (inside, facing the right way), shows the prompt, gets a
// prone player up first, and tells the server who operated it.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/triggers/kelto_cliententity_volumetrigger.h"

class Talmor_ClientEntity_InteractionTrigger : public Kelto_ClientEntity_VolumeTrigger
{
public:
    static const u32 REGISTRY_LOG2_BINS = 3;

    Talmor_ClientEntity_InteractionTrigger(u16 usClassification, u32 uGuid);
    ~Talmor_ClientEntity_InteractionTrigger() override;

    static Kelto_Entity_Client* CreateFromCreateMessage(Kelto_Message* pxMessage);
    static Talmor_ClientEntity_InteractionTrigger* FindByGUID(u32 uGuid);
    // The list the player's input handler walks.
    static Kelto_HashedList<Talmor_ClientEntity_InteractionTrigger>& GetList();

    bool ReadCreateData(Kelto_Chunk_Stream& xStream) override;
    bool ShouldTrigger() override;
    bool ShouldUntrigger() override;
    bool IsOccupied() override { return IsConditionMet(); }
    void OnTrigger() override;
    void OnUntrigger() override;

    // True when the local player could operate the trigger now; shows the prompt.
    bool CanInteract();
    void RequestInteraction() { m_bInteractionRequested = true; }
    bool IsConditionMet();

    bool IsTriggered() const { return (GetFlags() & FLAG_TRIGGERED) != 0; }
    bool IsInteractionRequested() const { return m_bInteractionRequested; }
    bool IsWaitingForActor() const { return m_bWaitingForActor; }
    f32 GetFacingAngle() const { return m_fFacingAngle; }

protected:
    bool FacingHolds() const;
    bool HasPromptText() const { return m_uPromptTextPage != 0 || m_uPromptTextID != 0; }
    void ShowPrompt(u32 uControl) const;
    void SendToServer(u16 usMessageID, const u32* puGuid);

    bool m_bInteractionRequested;
    bool m_bWaitingForActor;

private:
    bool m_bRequireFacing;
    f32 m_fFacingAngle;
    Kelto_Vector_3 m_xFacingDirection;
    u32 m_uPromptTextPage;
    u32 m_uPromptTextID;
};

#endif
