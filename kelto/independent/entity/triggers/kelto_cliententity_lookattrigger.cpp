/*
 * Polls a look-at target against the cameras of this machine's local players and reports changes
 * in the number of lookers. CreateFromCreateMessage builds the trigger and hands the same message
 * to HandleMessage, which stores the settings and sets the bit that Update waits for. Update then
 * selects one player's camera at a time and TestCamera judges it against those settings. The
 * camera view's current camera is shared state, so Update puts it back after the loop. The count
 * from the last poll is kept, because a message goes out when the new one differs.
 */
#include "kelto/independent/entity/triggers/kelto_cliententity_lookattrigger.h"

#include <cmath>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_lookattrigger.h"
#include "kelto/independent/entity/triggers/kelto_trigger_cameraview.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
// One filter shared by all look-at triggers; Update asks it with the local player's index at each
// poll, before any camera is tested.
Kelto_ClientEntity_LookAtTrigger::LookerFilter s_pfnLookerFilter = nullptr;
Kelto_ReportLimiter s_xBadCreate;
// The vertical field of view at which the distances stay as they are: 16:9's.
const f32 fZOOM_SCALE = 1.0f / (2.0f * std::atan2(9.0f, 16.0f));
const u32 PLAYER_GUID_BASE = 1000;
} // namespace

// Kelto_Entity is a virtual base, so it is initialised here as well. A facing cosine of 1 means no
// facing test, and the flags start without the received bit, which keeps Update idle until
// HandleMessage has run.
Kelto_ClientEntity_LookAtTrigger::Kelto_ClientEntity_LookAtTrigger(u32 uGuid)
    : Kelto_Entity(KeltoEntityClass_LookAtTrigger, uGuid),
      Kelto_Entity_Client(KeltoEntityClass_LookAtTrigger, uGuid, false), m_fMaxDistance(0.0f), m_fMinDistance(0.0f),
      m_fFirstAngleValue(0.0f), m_fSecondAngleValue(0.0f), m_fFacingCosine(1.0f), m_uTriggeringTypes(0),
      m_iPlayerNumber(0), m_xTargetPosition(0.0f, 0.0f, 0.0f), m_xTargetFacing(0.0f, 0.0f, 1.0f), m_uFlags(0),
      m_iCurrentLookers(0), m_fPollTimer(0.0f)
{
    AddToUpdatableList();
}

Kelto_ClientEntity_LookAtTrigger::~Kelto_ClientEntity_LookAtTrigger() {}

void Kelto_ClientEntity_LookAtTrigger::SetLookerFilter(LookerFilter pfnFilter) { s_pfnLookerFilter = pfnFilter; }

// The new trigger takes the sender's GUID, so the count messages it later addresses to its own
// GUID go to the entity that had it created.
Kelto_Entity_Client* Kelto_ClientEntity_LookAtTrigger::CreateFromCreateMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return nullptr;
    if (pxMessage->GetID() != KELTO_MSG_CLIENTCREATE)
    {
        KELTO_LIMITED_ASSERTF(s_xBadCreate, "Invalid message (%s) to create client look-at trigger with.",
                              Kelto_Network::GetMsgIDName(pxMessage->GetID()));
        return nullptr;
    }
    Kelto_ClientEntity_LookAtTrigger* pxTrigger = KELTO_NEW Kelto_ClientEntity_LookAtTrigger(pxMessage->GetFromGuid());
    pxTrigger->HandleMessage(pxMessage);
    return pxTrigger;
}

bool Kelto_ClientEntity_LookAtTrigger::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage || pxMessage->GetID() != KELTO_MSG_CLIENTCREATE)
        return Kelto_Entity::HandleMessage(pxMessage);
    KELTO_ASSERT(pxMessage->GetEntityClassification() == GetClassification(), "Create message sent to wrong entity type.");
    // The body comes from the network: only the whole record is taken.
    if (pxMessage->GetDataSize() != 0 &&
        Kelto_Network::CheckDataSize(pxMessage, Kelto_ServerEntity_LookAtTrigger::CREATE_MESSAGE_SIZE))
    {
        // Word u sits at byte u * 4: the flags, word 13, start at byte 52 and the record ends at
        // 56. Float settings are read again through ReadF32 at the same offset, as a cast from the
        // integer word would convert its value instead of keeping its bits.
        u32 auWords[14];
        for (u32 u = 0; u < 14; ++u)
            pxMessage->ReadU32(u * 4, auWords[u]);
        auto Float = [&](u32 u) {
            f32 f = 0.0f;
            pxMessage->ReadF32(u * 4, f);
            return f;
        };
        m_fMaxDistance = Float(0);
        m_fMinDistance = Float(1);
        m_fFirstAngleValue = Float(2);
        m_fSecondAngleValue = Float(3);
        m_fFacingCosine = Float(4);
        m_uTriggeringTypes = auWords[5];
        m_iPlayerNumber = static_cast<s32>(auWords[6]);
        m_xTargetPosition = Kelto_Vector_3(Float(7), Float(8), Float(9));
        m_xTargetFacing = Kelto_Vector_3(Float(10), Float(11), Float(12));
        m_uFlags = auWords[13];
    }
    // A random first wait keeps triggers created together from all polling in the same frame.
    m_fPollTimer = Kelto_Random::GetFloatInRange(0.0f, Kelto_ServerEntity_LookAtTrigger::POLL_INTERVAL);
    // Must follow the assignment from the message, which overwrites the whole flag word. A body
    // that was not taken leaves the constructor's settings in place.
    m_uFlags |= FLAG_SETTINGS_RECEIVED;
    return true;
}

// Needs an installed camera view with the wanted camera already selected, as the pointer is not
// checked here. The tests run from distance to screen area or angle, then facing, and the
// line-of-sight query comes last, so it is made just for cameras that passed the rest.
bool Kelto_ClientEntity_LookAtTrigger::TestCamera()
{
    Kelto_Trigger_CameraView* pxView = Kelto_Trigger_CameraView::Get();
    const Kelto_Vector_3 xCamera = pxView->GetCameraPosition();
    Kelto_Vector_3 xToTarget = m_xTargetPosition - xCamera;
    const f32 fDistance = xToTarget.Magnitude();
    // A camera exactly on the target would divide by zero; the direction then stays the zero
    // vector and its dot products are 0.
    if (fDistance > 0.0f)
        xToTarget /= fDistance;
    f32 fMax = m_fMaxDistance;
    f32 fMin = m_fMinDistance;
    if (m_uFlags & FLAG_ZOOM_SCALES_DISTANCE)
    {
        // The reference view is about 1.02 radians high. Zoomed in to half of that, the scale is
        // 0.5 and a maximum of 20 becomes 40, so the target counts from twice as far.
        const f32 fScale = pxView->GetCurrentVerticalFOV() * fZOOM_SCALE;
        fMax /= fScale;
        fMin /= fScale;
    }
    if (fDistance > fMax || fDistance < fMin)
        return false;
    if (m_uFlags & FLAG_USE_SCREEN_AREA)
    {
        const Kelto_Vector_3 xScreen = pxView->ProjectToScreen(m_xTargetPosition);
        if (xScreen.z <= 0.0f)
            return false;
        // The first value is the share of the screen that is kept and the second cuts a hole in
        // the middle. With 0.2 and 0.2 the edge is 0.4 and the centre 0.1: x and y must lie within
        // 0.1 to 0.9, but not both strictly inside 0.4 to 0.6. A second value of 0 cuts no hole.
        const f32 fEdge = (1.0f - m_fFirstAngleValue) * 0.5f;
        const f32 fCentre = m_fSecondAngleValue * 0.5f;
        const f32 fDX = std::fabs(xScreen.x - 0.5f);
        const f32 fDY = std::fabs(xScreen.y - 0.5f);
        if (fDX > fEdge || fDY > fEdge)
            return false;
        if (fDX < fCentre && fDY < fCentre)
            return false;
    }
    else
    {
        // Here the two values are cosines, so the smaller one is the wider angle: 0.5 and 0.9
        // accept targets between about 26 and 60 degrees off the view direction.
        const f32 fForward = pxView->GetForwardVector().Dot(xToTarget);
        if (fForward < m_fFirstAngleValue || fForward > m_fSecondAngleValue)
            return false;
    }
    // Compares the target's facing with the direction back to the camera; with a unit facing, 0.5
    // asks the camera to be within 60 degrees of the target's front.
    if (m_fFacingCosine < 1.0f && m_xTargetFacing.Dot(-xToTarget) < m_fFacingCosine)
        return false;
    if (m_uFlags & FLAG_LINE_OF_SIGHT)
    {
        // The ray ends at the target's distance, so world geometry behind the target does not
        // block it.
        const Kelto_LOS_InputData xInput(xCamera, xToTarget, Kelto_LOS::uNO_ENTITY, fDistance);
        return !Kelto_LOS::QueryWorld(xInput)->m_bHitWorld;
    }
    return true;
}

void Kelto_ClientEntity_LookAtTrigger::Update()
{
    if (!(m_uFlags & FLAG_SETTINGS_RECEIVED) || !IsActive())
        return;
    if (!(m_uTriggeringTypes & KELTO_LOOKATTRIGGER_TYPE_PLAYERS) &&
        m_uTriggeringTypes != KELTO_LOOKATTRIGGER_TYPE_PLAYERNUMBER)
        return;
    m_fPollTimer -= Kelto_Timers::GetGameFrameTime();
    if (m_fPollTimer > 0.0f)
        return;
    // Adding the interval instead of setting it carries the overshoot on: with 0.2 seconds, a
    // timer at -0.03 restarts at 0.17 and the average rate holds.
    m_fPollTimer += Kelto_ServerEntity_LookAtTrigger::POLL_INTERVAL;

    const s32 iPrevious = m_iCurrentLookers;
    m_iCurrentLookers = 0;
    // The cameras and the local players answer through the installed camera view; the dedicated
    // server has no local player, so it counts nobody.
    if (Kelto_Trigger_CameraView* pxView = Kelto_Trigger_CameraView::Get())
    {
        const s32 iRememberedCamera = pxView->GetCurrentCameraIndex();
        const u32 uPlayers = pxView->GetNumberOfLocalPlayers();
        for (u32 u = 0; u < uPlayers; ++u)
        {
            u32 uGuid = KELTO_GUID_UNREGISTERED;
            // The player's index is also the camera's index, so a player without a camera of that
            // index is skipped.
            if (u >= pxView->GetNumberOfCameras() || !pxView->GetLocalPlayer(u, uGuid))
                continue;
            // Without the all-players bit a single player counts: number 2 matches GUID 1002.
            if (!(m_uTriggeringTypes & KELTO_LOOKATTRIGGER_TYPE_PLAYERS) &&
                uGuid != PLAYER_GUID_BASE + static_cast<u32>(m_iPlayerNumber))
                continue;
            if (s_pfnLookerFilter && !s_pfnLookerFilter(u))
                continue;
            pxView->SetCurrentCamera(static_cast<s32>(u));
            const bool bSeen = TestCamera();
            // Inversion flips the whole result, so an inverted trigger also counts a player who is
            // out of range or whose view is blocked.
            if (bSeen != ((m_uFlags & FLAG_INVERTED) != 0))
                ++m_iCurrentLookers;
        }
        pxView->SetCurrentCamera(iRememberedCamera);
    }
    // Numbers are compared, not players: if one player looks away as another looks over, nothing
    // is sent.
    if (m_iCurrentLookers == iPrevious)
        return;
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_LOOKATTRIGGER_CLIENTCOUNTCHANGE,
                                                              Kelto_ServerEntity_LookAtTrigger::COUNT_MESSAGE_SIZE, 0);
    if (!pxMessage)
        return;
    pxMessage->WriteU32(0, static_cast<u32>(iPrevious));
    pxMessage->WriteU32(4, static_cast<u32>(m_iCurrentLookers));
    pxMessage->SetToGuid(GetGuid());
    pxMessage->SetFromGuid(GetGuid());
    // A lost change would leave the server's sum off for good.
    pxMessage->SetGuaranteedDelivery(true);
    Kelto_Network::SendMessage(pxMessage, true, true);
}
