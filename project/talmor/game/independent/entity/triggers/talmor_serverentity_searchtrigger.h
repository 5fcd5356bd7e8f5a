#ifndef TALMOR_SERVERENTITY_SEARCHTRIGGER_H
#define TALMOR_SERVERENTITY_SEARCHTRIGGER_H

// An interaction trigger operated by holding the search control for a while. One player
// searches at a time: the server takes the first search that begins, tells every client
// who searches, and fires the level's events when a search begins and when it is cancelled.
// The server times a search by its own clock: a client's trigger completes it only once it has
// run its duration, and only the searcher's own machine completes or cancels it.

#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_interactiontrigger.h"

static const u16 TALMOR_ENTITYCLASS_SEARCH_TRIGGER = 0x8020;

class Talmor_ServerEntity_SearchTrigger : public Talmor_ServerEntity_InteractionTrigger
{
public:
    static const u32 uTALMOR_SEARCH_TRIGGER_CHUNK_VERSION = 1;
    enum : u16
    {
        EVENT_SEARCH_BEGUN = 10009,
        EVENT_SEARCH_CANCELLED = 10010,
    };

    explicit Talmor_ServerEntity_SearchTrigger(u32 uGuid);
    ~Talmor_ServerEntity_SearchTrigger() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Talmor_ServerEntity_SearchTrigger* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerEntity_SearchTrigger>& GetList();

    // Room for the begin and the completion to have travelled at different speeds.
    static constexpr f32 fSEARCH_TIME_SLACK = 0.25f;

    bool HandleMessage(Kelto_Message* pxMessage) override;
    bool TakesMessageFromClient(const Kelto_Message& rxMessage) override;
    void OnTrigger() override;
    void OnUntrigger() override;
    u32 GetTriggeringEntity() const override { return m_uSearchingEntity; }
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteClientCreateData(Kelto_Chunk_Stream& xStream) override;

    virtual void BeginSearch(u32 uSearcherGuid);
    virtual void CancelSearch();

    bool IsSearching() const { return m_bSearching; }
    u32 GetSearchingEntity() const { return m_uSearchingEntity; }
    f32 GetSearchDuration() const { return m_fSearchDuration; }
    bool GivesPart() const { return m_bGivesPart; }
    bool NeedsPart() const { return m_bNeedsPart; }

private:
    // Whether the machine that sent the request plays the searcher; the server's own requests
    // always do.
    bool IsFromSearcher(const Kelto_Message& rxMessage) const;

    f32 m_fSearchDuration;
    // When the search began, by the server's clock (seconds).
    f32 m_fSearchBegan = 0.0f;
    u32 m_uSearchingEntity;
    bool m_bSearching;
    bool m_bGivesPart;
    bool m_bNeedsPart;
};

#endif
