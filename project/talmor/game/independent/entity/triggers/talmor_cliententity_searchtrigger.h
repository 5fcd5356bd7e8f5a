#ifndef TALMOR_CLIENTENTITY_SEARCHTRIGGER_H
#define TALMOR_CLIENTENTITY_SEARCHTRIGGER_H

// The client half of a search trigger: while the local player holds the search control in
// it, the search runs with a progress bar; when the time is full the trigger fires as an
// interaction trigger does. One player searches at a time, as the server decides.

#include "project/talmor/game/independent/entity/triggers/talmor_cliententity_interactiontrigger.h"

class Talmor_ClientEntity_SearchTrigger : public Talmor_ClientEntity_InteractionTrigger
{
public:
    static const u32 uSTAT_PARTS_DELIVERED = 43;
    static const u32 uGAMETYPE_BOMBING_RUN = 2;

    explicit Talmor_ClientEntity_SearchTrigger(u32 uGuid);
    ~Talmor_ClientEntity_SearchTrigger() override;

    static Kelto_Entity_Client* CreateFromCreateMessage(Kelto_Message* pxMessage);
    static Talmor_ClientEntity_SearchTrigger* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ClientEntity_SearchTrigger>& GetList();

    bool HandleMessage(Kelto_Message* pxMessage) override;
    bool ReadCreateData(Kelto_Chunk_Stream& xStream) override;
    void OnTrigger() override;
    void OnUntrigger() override;

    // Once per frame from the input handler, with whether the search control is held; true
    // when this trigger takes the frame's interaction.
    bool UpdateSearch(bool bHeld);
    virtual void BeginSearch(u32 uSearcherGuid, bool bSend);
    virtual void CancelSearch();

    bool IsSearching() const { return m_bSearching; }
    u32 GetSearchingEntity() const { return m_uSearchingEntity; }
    f32 GetSearchTime() const { return m_fSearchTime; }

private:
    bool IsLocalSearcher() const;

    f32 m_fSearchDuration;
    f32 m_fSearchTime;
    bool m_bSearching;
    bool m_bGivesPart;
    bool m_bNeedsPart;
    u32 m_uSearchingEntity;
};

#endif
