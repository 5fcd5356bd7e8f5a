#ifndef KELTO_CLIENTENTITY_OBJECTIVE_H
#define KELTO_CLIENTENTITY_OBJECTIVE_H

// The client half of an objective, on every machine that runs client entities
// (the dedicated server too). It follows the server objective's create message
// and client updates, keeps the list of active objectives sorted by number for
// the HUD, menus and the "Objective." console queries, calls the game's hooks
// on changes, and while ready picks each frame the marker whose volumes hold the
// local test position (the breadcrumb). It draws nothing.

#include "kelto/independent/entity/kelto_entity_renderable.h"

template <class T> class Kelto_HashedList;
template <class T> class Kelto_List;
class Kelto_Chunk_Stream;

class Kelto_ClientEntity_Objective : public Kelto_Entity_Renderable
{
public:
    static const u32 uKELTO_OBJECTIVE_NUM_MARKERS = 8;

    typedef void (*StateChangedCallback)(Kelto_ClientEntity_Objective* pxObjective, bool bCreated, u32 uNewState,
                                         u32 uOldState, u32 uNewValue, u32 uOldValue);
    typedef void (*TimerChangedCallback)(Kelto_ClientEntity_Objective* pxObjective, bool bTimerRunning);
    typedef void (*GetPositionCallback)(Kelto_Vector_3& rxPosition);

    Kelto_ClientEntity_Objective();
    ~Kelto_ClientEntity_Objective() override;

    static Kelto_Entity_Client* CreateFromCreateMessage(Kelto_Message* pxMessage);
    static void RegisterConsoleCommands();
    static Kelto_HashedList<Kelto_ClientEntity_Objective>& GetList();
    static Kelto_ClientEntity_Objective* FindByGUID(u32 uGuid);

    // The active objectives in ascending order of number; equal numbers newest first.
    static Kelto_List<Kelto_ClientEntity_Objective*>& GetActiveObjectives();
    static u32 GetNumActiveObjectives();
    // Null for an index outside the list.
    static Kelto_ClientEntity_Objective* GetActiveObjective(u32 uIndex);

    // The game's hooks (null: none).
    static void SetStateChangedCallback(StateChangedCallback pfn);
    static void SetTimerChangedCallback(TimerChangedCallback pfn);
    // Objectives that wait for a test position start following their breadcrumbs once it is set.
    static void SetGetPositionCallback(GetPositionCallback pfn);

    // Kelto_Entity
    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void Activate() override;
    void Deactivate() override;
    void PostCreateInitialise() override;
    // Kelto_Entity_Renderable
    void Render() override;

    virtual void ReadClientCreateData(Kelto_Chunk_Stream& xStream, f32 fMessageTime);
    virtual void SetObjectiveState(u32 uState) { m_uState = uState; }
    virtual void SetNumber(s32 iNumber);
    virtual void SetText(u32 uTextHash, u32 uPageHash);
    virtual void SetCurrentValue(u32 uValue) { m_uCurrentValue = uValue; }
    virtual void OnCreated();

    const Kelto_UnicodeChar* GetText() const;
    // Prints the text to the console, followed by " (current / target)" when it counts towards a target.
    void PrintText() const;
    f32 GetTimerValue();
    u32 GetMarkerGuid(u32 uIndex) const;
    void SetMarkerGuid(u32 uIndex, u32 uGuid);
    void SetUpdatingTimer(bool bUpdating);
    void SetObjectiveTime(f32 fTime);
    void SetEndTimeAndTimeScale(f32 fEndTime, f32 fTimeScale);

    bool IsPending() const { return m_uState == 0; }
    bool IsReady() const { return m_uState == 1; }
    bool IsComplete() const { return m_uState == 2; }
    bool IsFailed() const { return m_uState == 3; }
    bool IsSkipped() const { return m_uState == 4; }
    u32 GetObjectiveState() const { return m_uState; }
    s32 GetNumber() const { return m_iNumber; }
    u32 GetCurrentValue() const { return m_uCurrentValue; }
    u32 GetTargetValue() const { return m_uTargetValue; }
    u32 GetTextHash() const { return m_uTextHash; }
    u32 GetTextPageHash() const { return m_uTextPageHash; }
    u32 GetCurrentMarkerGuid() const { return m_uCurrentMarkerGuid; }
    bool IsFollowingBreadcrumbs() const { return m_bFollowingBreadcrumbs; }
    bool IsKeptOnHUD() const { return m_bKeepOnHUD; }
    bool IsShownOnHUD() const { return m_bShowOnHUD; }
    bool IsTimerCountingUp() const { return m_bTimerCountsUp; }
    bool IsTimerRunning() const { return m_bUpdatingTimer; }
    bool IsCreated() const { return m_bCreated; }
    f32 GetObjectiveTime() const { return m_fObjectiveTime; }
    f32 GetObjectiveEndTime() const { return m_fObjectiveEndTime; }
    f32 GetAssociatedTimeScale() const { return m_fAssociatedTimeScale; }
    f32 GetTimeRemaining() const { return m_fTimeRemaining; }
    bool IsListed() const { return m_bListed; }

private:
    void InsertInActiveList();
    void RemoveFromActiveList();
    // In the updatable list exactly while ready, following breadcrumbs and given a test position.
    void RefreshUpdating();

    u32 m_uState;
    u32 m_uTextHash;
    u32 m_uTextPageHash;
    s32 m_iNumber;
    u32 m_uCurrentValue;
    u32 m_uTargetValue;
    u32 m_uCurrentMarkerGuid;
    u32 m_auMarkerGuids[uKELTO_OBJECTIVE_NUM_MARKERS];
    bool m_bCreated;
    bool m_bTimerCountsUp;
    bool m_bUpdatingTimer;
    bool m_bKeepOnHUD;
    bool m_bShowOnHUD;
    bool m_bFollowingBreadcrumbs;
    bool m_bListed;
    bool m_bReportedNoPosition;
    f32 m_fObjectiveTime;
    f32 m_fObjectiveEndTime;
    f32 m_fAssociatedTimeScale;
    f32 m_fTimeRemaining;
};

#endif
