/*
 * Shows waypoint markers on the client: a model drawn through an optional presentation, and a
 * coloured label of a title and body lines. A create message fills the record, and later updates
 * replace its flag word. Update places the label at once when no range, view or sight test is
 * asked for; otherwise Render runs the tests and the display timer. Both put text into one queue
 * shared by the waypoints, which DrawQueuedText draws and empties. The queue holds pointers into
 * the records, so creating or destroying a waypoint clears it.
 */
#include "kelto/independent/entity/triggers/kelto_cliententity_debugwaypointtrigger.h"

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/core/maths/kelto_rayintersection.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/triggers/kelto_debugwaypointtrigger_presentation.h"
#include "kelto/independent/entity/triggers/kelto_trigger_cameraview.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "kelto/independent/visibility/kelto_visibility_system.h"
#include "kelto/independent/rendering/kelto_font.h"

namespace
{
typedef Kelto_DebugWaypointTrigger_ClientData ClientData;

struct TextQueue
{
    Kelto_ClientEntity_DebugWaypointTrigger::QueuedText axEntries[Kelto_ClientEntity_DebugWaypointTrigger::uMAX_QUEUED_TEXT];
    u32 uCount = 0;
    s32 iFont = -1;
};
TextQueue s_xTextQueue;
Kelto_ReportLimiter s_xEmptyUpdate;

// Taken off the marker's Y both for the label's anchor and for the end of the sight line, so the
// line tests the spot where the text appears.
const f32 fTEXT_DROP = 0.5f;
// Labels with the fixed-position flag share this one spot, so several shown together overlap.
const f32 fFIXED_SCREEN_X = 100.0f;
const f32 fFIXED_SCREEN_Y = 100.0f;
// Counted in line heights: with a font 20 high and an anchor at Y 300, the title goes to 260 and
// the first body line to 300.
const f32 fTITLE_LINE_OFFSET = -2.0f;
const u32 uSKIN_ANIMATION_FLAGS = 0x10000;
const u32 uSKIN_FLAGS = 1u << 6;
const u32 uLOS_FLAGS_A = 1;
const u32 uLOS_FLAGS_B = 10;
} // namespace

Kelto_HashedList<Kelto_ClientEntity_DebugWaypointTrigger>& Kelto_ClientEntity_DebugWaypointTrigger::GetList()
{
    static Kelto_HashedList<Kelto_ClientEntity_DebugWaypointTrigger> s_xList(4);
    return s_xList;
}

Kelto_ClientEntity_DebugWaypointTrigger::Kelto_ClientEntity_DebugWaypointTrigger()
    : Kelto_Entity(KeltoEntityClass_DebugWaypointTrigger, KELTO_GUID_UNREGISTERED),
      Kelto_Entity_Renderable(KeltoEntityClass_DebugWaypointTrigger), m_fTextTimer(0.0f), m_uVisibilityThrottle(0),
      m_uLocalFlags(0)
{
    // The marker stands still: no network samples move it.
    SetInterpolator(nullptr);
    GetList().AddToList(this, true);
    AddToUpdatableList();
    // The queue points into the waypoints' records; none may outlive a change of the set.
    ClearQueuedText();
}

Kelto_ClientEntity_DebugWaypointTrigger::~Kelto_ClientEntity_DebugWaypointTrigger()
{
    // This drops the other waypoints' queued texts too, since entries do not record their owner.
    ClearQueuedText();
    if (Kelto_DebugWaypointTrigger_Presentation* pxPresentation = Kelto_DebugWaypointTrigger_Presentation::Get())
        pxPresentation->ReleaseSkin(GetGuid());
    GetList().RemoveFromList(this);
}

Kelto_Entity_Client* Kelto_ClientEntity_DebugWaypointTrigger::CreateFromCreateMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return nullptr;
    Kelto_ClientEntity_DebugWaypointTrigger* pxTrigger = KELTO_NEW Kelto_ClientEntity_DebugWaypointTrigger();
    // The trigger is returned even if its record is refused. It then lacks the received flag, so
    // Render draws no model for it.
    pxTrigger->HandleMessage(pxMessage);
    return pxTrigger;
}

// ---------------------------------------------------------------------------
// The text queue

void Kelto_ClientEntity_DebugWaypointTrigger::QueueText(f32 fX, f32 fY, f32 fLineOffset, u32 uARGB, const char* szText)
{
    // Text beyond the queue's capacity is dropped silently.
    if (s_xTextQueue.uCount >= uMAX_QUEUED_TEXT)
        return;
    s_xTextQueue.axEntries[s_xTextQueue.uCount++] = {fX, fY, fLineOffset, uARGB, szText};
}

void Kelto_ClientEntity_DebugWaypointTrigger::DrawQueuedText(s32 iFont)
{
    s_xTextQueue.iFont = iFont;
    if (s_xTextQueue.uCount == 0)
        return;
    if (Kelto_DebugWaypointTrigger_Presentation* pxPresentation = Kelto_DebugWaypointTrigger_Presentation::Get())
    {
        pxPresentation->SelectFont(iFont);
        // The height is read after the font is selected, because the line offsets are multiples of
        // that font's height.
        const f32 fLineHeight = pxPresentation->GetFontHeight();
        for (u32 u = 0; u < s_xTextQueue.uCount; ++u)
        {
            const QueuedText& x = s_xTextQueue.axEntries[u];
            pxPresentation->Printf(x.m_fX, x.m_fY + x.m_fLineOffset * fLineHeight, 1.0f, x.m_uARGB, 0, x.m_szText);
        }
        pxPresentation->End2D();
    }
    else
    {
        // Flags 0: the queued texts are drawn as they stand, never read as formats.
        if (iFont == -1)
            Kelto_Font_System::SelectDefaultFont();
        else
            Kelto_Font_System::SelectFont(iFont);
        const f32 fLineHeight = Kelto_Font_System::GetFontHeight();
        for (u32 u = 0; u < s_xTextQueue.uCount; ++u)
        {
            const QueuedText& x = s_xTextQueue.axEntries[u];
            Kelto_Font_System::Printf(x.m_fX, x.m_fY + x.m_fLineOffset * fLineHeight, 1.0f, x.m_uARGB, 0, x.m_szText);
        }
    }
    // Emptied after either drawing path, so the next frame's texts start from the first entry.
    ClearQueuedText();
}

void Kelto_ClientEntity_DebugWaypointTrigger::ClearQueuedText() { s_xTextQueue.uCount = 0; }

u32 Kelto_ClientEntity_DebugWaypointTrigger::GetNumQueuedText() { return s_xTextQueue.uCount; }

const Kelto_ClientEntity_DebugWaypointTrigger::QueuedText& Kelto_ClientEntity_DebugWaypointTrigger::GetQueuedText(u32 uIndex)
{
    // The index is checked against the capacity, not the count: an index past the capacity gives
    // entry 0, and one between the two gives an entry that is not currently queued.
    return s_xTextQueue.axEntries[uIndex < uMAX_QUEUED_TEXT ? uIndex : 0];
}

// ---------------------------------------------------------------------------
// Messages

bool Kelto_ClientEntity_DebugWaypointTrigger::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return Kelto_Entity::HandleMessage(pxMessage);
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_CLIENTCREATE:
    {
        // The record comes from the network: only a whole one is taken.
        if (!Kelto_Network::CheckDataSize(pxMessage, ClientData::uSIZE))
            return true;
        m_xClientData.Read(static_cast<const u8*>(pxMessage->GetConstData()));
        // The installed presentation holds the marker model (a skin instance per waypoint) and draws the label.
        if (Kelto_DebugWaypointTrigger_Presentation* pxPresentation = Kelto_DebugWaypointTrigger_Presentation::Get())
        {
            // Without a presentation the record is still kept, so the label works and only the
            // model is missing.
            pxPresentation->SetSkinAndAnimation(GetGuid(), m_xClientData.m_uSkinHash, m_xClientData.m_uAnimationHash,
                                                uSKIN_ANIMATION_FLAGS, Kelto_Timers::GetRealTime());
            pxPresentation->SetSkinFlags(GetGuid(), uSKIN_FLAGS);
            pxPresentation->SetSkinPositionAndOrientation(GetGuid(), m_xClientData.m_xPosition,
                                                          m_xClientData.m_xOrientation);
        }
        SetActive((m_xClientData.m_uClientFlags & ClientData::CLIENT_FLAG_ACTIVE) != 0);
        m_uLocalFlags |= LOCAL_FLAG_RECEIVED;
        return true;
    }
    case KELTO_MSG_CLIENTUPDATE:
    {
        u32 uFlags = 0;
        // An empty message is reported, and one of the wrong size leaves the flags alone; both
        // count as handled. Position, texts and radius stay as the create message set them.
        if (pxMessage->GetDataSize() == 0)
            KELTO_LIMITED_ASSERTF(s_xEmptyUpdate, "%s", "received message with no data");
        else if (Kelto_Network::CheckDataSize(pxMessage, 4) && pxMessage->ReadU32(0, uFlags))
            m_xClientData.m_uClientFlags = uFlags;
        return true;
    }
    default: return Kelto_Entity::HandleMessage(pxMessage);
    }
}

// ---------------------------------------------------------------------------
// Per frame

void Kelto_ClientEntity_DebugWaypointTrigger::PlaceText(bool bShowTitle, bool bShowBody)
{
    if (!bShowTitle && !bShowBody)
        return;
    const bool bFixed = (m_xClientData.m_uClientFlags & ClientData::CLIENT_FLAG_FIXED_SCREEN_POSITION) != 0;
    Kelto_Trigger_CameraView* pxView = Kelto_Trigger_CameraView::Get();
    // Without a camera (the dedicated server) nothing is shown.
    if (!pxView)
        return;
    f32 fX = fFIXED_SCREEN_X;
    f32 fY = fFIXED_SCREEN_Y;
    // A fixed label needs no projection, so it counts as in front from the start.
    bool bInFront = bFixed;
    if (!bFixed)
    {
        const Kelto_Vector_3 xScreen = pxView->ProjectToViewport(m_xClientData.m_xPosition - Kelto_Vector_3(0.0f, fTEXT_DROP, 0.0f));
        fX = xScreen.x;
        fY = xScreen.y;
        // A negative depth is taken as behind the camera, and the label is then left out.
        bInFront = xScreen.z >= 0.0f;
    }
    if (!bInFront)
        return;
    // The record's colour channels run from 0 to 255 and are scaled to 0 to 1, so 51 becomes 0.2.
    // The label is always opaque.
    const u32 uARGB = Kelto_RGBA(m_xClientData.m_afColour[0] / 255.0f, m_xClientData.m_afColour[1] / 255.0f,
                                 m_xClientData.m_afColour[2] / 255.0f, 1.0f)
                          .GetARGB(false);
    if (bShowTitle)
        QueueText(fX, fY, fTITLE_LINE_OFFSET, uARGB, m_xClientData.m_aacText[0]);
    // Text 0 is the title, so body text 1 sits on the anchor, text 2 one line below it, and so on.
    if (bShowBody)
        for (u32 u = 1; u < ClientData::uNUM_TEXTS; ++u)
            QueueText(fX, fY, static_cast<f32>(u - 1), uARGB, m_xClientData.m_aacText[u]);
}

void Kelto_ClientEntity_DebugWaypointTrigger::Update()
{
    Kelto_Entity_Renderable::Update();
    // Cleared before the choice below, so Render sees only what this update decided. A flag left
    // over from before would keep Render from running its tests.
    m_uLocalFlags &= ~u32(LOCAL_FLAG_TEXT_PLACED);
    const u32 uRangeTests =
        ClientData::CLIENT_FLAG_RADIUS_TEST | ClientData::CLIENT_FLAG_VIEW_TEST | ClientData::CLIENT_FLAG_LINE_OF_SIGHT;
    // With none of the three tests set, title and body are both shown, and the display time does
    // not limit them.
    if (!(m_xClientData.m_uClientFlags & uRangeTests))
    {
        PlaceText(true, true);
        m_uLocalFlags |= LOCAL_FLAG_TEXT_PLACED;
    }
}

// Goes from frustum to visibility system to a ray through the world, and stops at the first
// failure. It uses the camera view unchecked, so the caller must make sure one exists, as Render
// does.
bool Kelto_ClientEntity_DebugWaypointTrigger::IsSeen(const Kelto_Vector_3& xCamera)
{
    Kelto_Trigger_CameraView* pxView = Kelto_Trigger_CameraView::Get();
    const Kelto_Vector_3& xPosition = m_xClientData.m_xPosition;
    if (!pxView->IsInFrustum(xPosition))
        return false;
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    // A passed visibility test is trusted for a random 10 to 20 frames, which spreads the
    // waypoints' tests over time. Passing at frame 100 with a draw of 15 stores 115, so the next
    // test runs at frame 116. A failure stores nothing and is tested again on the next call.
    if (m_uVisibilityThrottle < uFrame)
    {
        Kelto_Bounding_Box xPoint;
        // The box is shrunk to the single point of the marker.
        xPoint.MinX = xPoint.MaxX = xPosition.x;
        xPoint.MinY = xPoint.MaxY = xPosition.y;
        xPoint.MinZ = xPoint.MaxZ = xPosition.z;
        if (!Kelto_Visibility_System::IsVisible(xPoint, false, false) || !pxView->IsVisible(xPoint))
            return false;
        m_uVisibilityThrottle = uFrame + static_cast<u32>(Kelto_Random::GetIntInRange(10, 20));
    }
    Kelto_Vector_3 xDirection = xPosition - Kelto_Vector_3(0.0f, fTEXT_DROP, 0.0f) - xCamera;
    const f32 fDistance = xDirection.Magnitude();
    // With the camera exactly at the text anchor the length is zero, and dividing by it would
    // spoil the direction.
    if (fDistance > 0.0f)
        xDirection /= fDistance;
    Kelto_LOS_InputData xInput;
    // The ray is only as long as the distance to the anchor, so world geometry behind the label
    // cannot hide it.
    xInput.Initialise(xCamera, xDirection, Kelto_LOS::uNO_ENTITY, fDistance, false, uLOS_FLAGS_A, uLOS_FLAGS_B);
    return !Kelto_LOS::QueryWorld(xInput)->m_bHitWorld;
}

void Kelto_ClientEntity_DebugWaypointTrigger::Render()
{
    const bool bRenderShapes = Kelto_ServerEntity_DebugWaypointTrigger::ShouldRenderShapes();
    Kelto_DebugWaypointTrigger_Presentation* pxPresentation = Kelto_DebugWaypointTrigger_Presentation::Get();
    // The model needs a received record, no hide flag, shapes switched on and a presentation. It
    // does not depend on the range tests below, which govern the text alone.
    if ((m_uLocalFlags & LOCAL_FLAG_RECEIVED) && !(m_xClientData.m_uClientFlags & ClientData::CLIENT_FLAG_HIDE_MODEL) &&
        bRenderShapes && pxPresentation)
        pxPresentation->RenderSkin(GetGuid());
    // Update has already queued this label; going on would queue it twice.
    if (m_uLocalFlags & LOCAL_FLAG_TEXT_PLACED)
        return;
    Kelto_Trigger_CameraView* pxView = Kelto_Trigger_CameraView::Get();
    if (!pxView)
        return;
    const Kelto_Vector_3 xCamera = pxView->GetCameraPosition();
    const u32 uFlags = m_xClientData.m_uClientFlags;
    // Both start true, so a test that is not asked for does not block the label.
    bool bInRange = true;
    bool bSeen = true;
    // The view test asks whether the camera's forward ray meets the sphere around the marker
    // nearer than fVIEW_RANGE. It takes the place of the radius test when both flags are set.
    if (uFlags & ClientData::CLIENT_FLAG_VIEW_TEST)
    {
        Kelto_Vector_3 xForward = pxView->GetForwardVector();
        xForward.Normalise();
        f32 fHit = 0.0f;
        bInRange = Kelto_Maths::RayIntersectsSphere(xCamera, xForward, m_xClientData.m_xPosition,
                                                    m_xClientData.m_fRadius, &fHit) &&
                   fHit < fVIEW_RANGE;
    }
    else if (uFlags & ClientData::CLIENT_FLAG_RADIUS_TEST)
    {
        // Comparing squares avoids a square root. With a radius of 5, a camera 4 away passes (16 <
        // 25) and one exactly 5 away does not.
        bInRange = (xCamera - m_xClientData.m_xPosition).MagnitudeSquared() <
                   m_xClientData.m_fRadius * m_xClientData.m_fRadius;
    }
    if (uFlags & ClientData::CLIENT_FLAG_LINE_OF_SIGHT)
        bSeen = IsSeen(xCamera);
    const bool bActive = bInRange && bSeen;
    // The timer restarts only on the step from inactive to active, so leaving and coming back
    // shows the text again for its full time.
    if (bActive && !(m_uLocalFlags & LOCAL_FLAG_WAS_IN_RANGE))
        m_fTextTimer = 0.0f;
    bool bShowTitle = false;
    bool bShowBody = false;
    if (bRenderShapes)
    {
        // A display time of zero or less means no limit. With 3 seconds, the text shows while the
        // timer is below 3, then stays hidden until the waypoint has been inactive once.
        const bool bWithinTime = m_xClientData.m_fDisplayTime <= 0.0f || m_xClientData.m_fDisplayTime > m_fTextTimer;
        // The always-show flag keeps the title up when out of range or out of time; the body still
        // obeys both. With shapes switched off neither is shown and the timer stands still.
        bShowTitle = (uFlags & ClientData::CLIENT_FLAG_ALWAYS_SHOW_TITLE) || (bActive && bWithinTime);
        bShowBody = bActive && bWithinTime;
        if (bActive)
            m_fTextTimer += Kelto_Timers::GetGameFrameTime();
    }
    PlaceText(bShowTitle, bShowBody);
    // Stored last, because the restart check above needs the result of the previous pass.
    m_uLocalFlags = bActive ? (m_uLocalFlags | LOCAL_FLAG_WAS_IN_RANGE) : (m_uLocalFlags & ~u32(LOCAL_FLAG_WAS_IN_RANGE));
}

void Kelto_ClientEntity_DebugWaypointTrigger::GetLineOfSightAABB(Kelto_Bounding_Box& rxBox)
{
    // The box reaches 1 to each side and 2 down from the marker, which lies on its top face: a
    // position of (10, 5, 0) gives X 9 to 11, Y 3 to 5 and Z -1 to 1.
    const Kelto_Vector_3& x = m_xClientData.m_xPosition;
    rxBox.MinX = x.x - 1.0f;
    rxBox.MaxX = x.x + 1.0f;
    rxBox.MinY = x.y - 2.0f;
    rxBox.MaxY = x.y;
    rxBox.MinZ = x.z - 1.0f;
    rxBox.MaxZ = x.z + 1.0f;
}
