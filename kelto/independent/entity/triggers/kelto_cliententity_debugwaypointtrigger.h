#ifndef KELTO_CLIENTENTITY_DEBUGWAYPOINTTRIGGER_H
#define KELTO_CLIENTENTITY_DEBUGWAYPOINTTRIGGER_H

// The client half of a debug waypoint trigger: it draws the marker model and
// shows the waypoint's title and text lines while the local camera is near
// the waypoint or looks at it, for a limited time. Text of every waypoint is
// gathered into one queue that the render front end draws in one pass.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/kelto_entity_renderable.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_debugwaypointtrigger.h"

class Kelto_ClientEntity_DebugWaypointTrigger : public Kelto_Entity_Renderable
{
public:
    static const u32 uMAX_QUEUED_TEXT = 128;
    static constexpr f32 fVIEW_RANGE = 40.0f;
    enum LocalFlags : u32
    {
        LOCAL_FLAG_RECEIVED = 1u << 0,
        LOCAL_FLAG_WAS_IN_RANGE = 1u << 1,
        LOCAL_FLAG_TEXT_PLACED = 1u << 2,
    };
    struct QueuedText
    {
        f32 m_fX;
        f32 m_fY;
        f32 m_fLineOffset;
        u32 m_uARGB;
        const char* m_szText;
    };

    Kelto_ClientEntity_DebugWaypointTrigger();
    ~Kelto_ClientEntity_DebugWaypointTrigger() override;

    static Kelto_Entity_Client* CreateFromCreateMessage(Kelto_Message* pxMessage);
    static Kelto_HashedList<Kelto_ClientEntity_DebugWaypointTrigger>& GetList();

    static void QueueText(f32 fX, f32 fY, f32 fLineOffset, u32 uARGB, const char* szText);
    static void DrawQueuedText(s32 iFont);
    static void ClearQueuedText();
    static u32 GetNumQueuedText();
    static const QueuedText& GetQueuedText(u32 uIndex);

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void Render() override;
    void GetLineOfSightAABB(Kelto_Bounding_Box& rxBox) override;

    const Kelto_DebugWaypointTrigger_ClientData& GetClientData() const { return m_xClientData; }
    u32 GetLocalFlags() const { return m_uLocalFlags; }
    f32 GetTextTimer() const { return m_fTextTimer; }
    void SetTextTimer(f32 fSeconds) { m_fTextTimer = fSeconds; }

private:
    void PlaceText(bool bShowTitle, bool bShowBody);
    bool IsSeen(const Kelto_Vector_3& xCamera);

    Kelto_DebugWaypointTrigger_ClientData m_xClientData;
    f32 m_fTextTimer;
    u32 m_uVisibilityThrottle;
    u32 m_uLocalFlags;
};

#endif
