#ifndef KELTO_CLIENTENTITY_CUTSCENECONTROLLER_H
#define KELTO_CLIENTENTITY_CUTSCENECONTROLLER_H

// The client half of a cutscene controller: made on each client machine by the
// first start message, it plays the cutscene there, advances and renders it,
// and tells its own GUID to deactivate once the cutscene has ended.

#include "kelto/independent/entity/kelto_entity_renderable.h"

class Kelto_CutsceneController_Cutscene;

class Kelto_ClientEntity_CutsceneController : public Kelto_Entity_Renderable
{
public:
    // Takes the GUID of the message being delivered.
    explicit Kelto_ClientEntity_CutsceneController(u16 usClassification);
    ~Kelto_ClientEntity_CutsceneController() override;

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void Render() override;
    void RenderShadow() override;
    void GetLineOfSightAABB(Kelto_Bounding_Box& rxBox) override;

    Kelto_CutsceneController_Cutscene* GetCutscene() const { return m_pxCutscene; }
    bool IsResolved() const { return m_bResolved; }
    bool IsPlaying() const { return m_bPlaying; }
    u32 GetCutsceneHash() const { return m_uCutsceneHash; }

private:
    bool Start(Kelto_Message* pxMessage);

    Kelto_CutsceneController_Cutscene* m_pxCutscene;
    bool m_bResolved;
    bool m_bPlaying;
    u32 m_uCutsceneHash;
};

#endif
