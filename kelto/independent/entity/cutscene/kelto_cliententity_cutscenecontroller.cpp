/*
 * Plays one cutscene on the client under the control of network messages. A start message resolves
 * the cutscene by hash, starts it, moves it to the server's time and puts the entity on the update
 * list, from where Update advances it each time it is called. Rendering needs both the entity's
 * m_bPlaying and the cutscene's own playing state. When the cutscene ends by itself, Update
 * notices that the two disagree, sends a deactivate message to its own GUID and leaves the list.
 */
#include "kelto/independent/entity/cutscene/kelto_cliententity_cutscenecontroller.h"

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/cutscene/kelto_cutscenecontroller_cutscenes.h"
#include "kelto/independent/entity/cutscene/kelto_serverentity_cutscenecontroller.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
// Start messages come from the server; frame-by-frame reports repeat.
Kelto_ReportLimiter s_xAlreadyPlaying;
Kelto_ReportLimiter s_xNoCutscene;
// Shared by the client update case and the default case of HandleMessage, so reports from one
// count against the other.
Kelto_ReportLimiter s_xUnhandled;
Kelto_ReportLimiter s_xUpdate;
} // namespace

Kelto_ClientEntity_CutsceneController::Kelto_ClientEntity_CutsceneController(u16 usClassification)
    : Kelto_Entity(usClassification, KELTO_GUID_UNREGISTERED), Kelto_Entity_Renderable(usClassification),
      m_pxCutscene(nullptr), m_bResolved(false), m_bPlaying(false), m_uCutsceneHash(0)
{
}

Kelto_ClientEntity_CutsceneController::~Kelto_ClientEntity_CutsceneController()
{
    if (m_uCutsceneHash != 0)
    {
        // The cutscene is looked up again by hash instead of through the stored pointer, which may
        // have outlived it. The pointer is merely compared, not followed.
        Kelto_CutsceneController_Cutscene* pxCutscene = Kelto_CutsceneController_Cutscenes::Find(m_uCutsceneHash);
        if (pxCutscene && pxCutscene->IsPlaying())
        {
            KELTO_ASSERT(pxCutscene == m_pxCutscene, "Found a different cutscene from expected one");
            pxCutscene->Stop();
        }
    }
    if (IsInUpdateList())
        RemoveFromUpdatableList();
}

// False means that no cutscene was found. A message of the wrong size or a cutscene already
// playing returns true, as there is nothing more to do with it.
bool Kelto_ClientEntity_CutsceneController::Start(Kelto_Message* pxMessage)
{
    if (!Kelto_Network::CheckDataSize(pxMessage, Kelto_ServerEntity_CutsceneController::START_MESSAGE_BYTES))
        return true;
    const u8* puc = static_cast<const u8*>(pxMessage->GetConstData());
    u32 uHash = 0;
    f32 fTime = 0.0f;
    u32 uEventMask = 0;
    pxMessage->ReadU32(0, uHash);
    pxMessage->ReadF32(4, fTime);
    pxMessage->ReadU32(8, uEventMask);
    // The size check above covers this direct read. The layout is hash at 0, time at 4, event mask
    // at 8 and flags at 12.
    const u8 ucFlags = puc[12];
    // A failed lookup leaves m_bResolved false, so the next start message searches again. After a
    // success the hash in later messages is no longer looked up.
    if (!m_bResolved)
    {
        m_pxCutscene = Kelto_CutsceneController_Cutscenes::Find(uHash);
        m_uCutsceneHash = uHash;
        if (!m_pxCutscene)
            return false;
        m_bResolved = true;
    }
    if (!m_pxCutscene)
        return false;
    if (m_pxCutscene->IsPlaying())
    {
        KELTO_LIMITED_ASSERTF(s_xAlreadyPlaying, "%s", "cutscene already playing when activated");
        return true;
    }
    const bool bProfiling = pxMessage->GetID() == KELTO_MSG_CUTSCENECONTROLLER_PROFILE_CUTSCENE;
    const f32 t = bProfiling ? 0.0f : fTime;
    const bool bResuming = (ucFlags & Kelto_ServerEntity_CutsceneController::START_FLAG_RESUMING) != 0;
    // Resuming past the end of a cutscene that does not loop: its camera must not cut in on the way.
    const f32 fDuration = m_pxCutscene->GetDuration();
    // For a cutscene of 20 seconds that does not loop, resuming at 25 suppresses the camera and
    // resuming at 12 does not. A duration of 0 rules it out.
    const bool bSuppressCamera = bResuming && t >= fDuration && fDuration != 0.0f && !m_pxCutscene->Loops();
    Kelto_CutsceneController_Cutscenes* pxSystem = Kelto_CutsceneController_Cutscenes::Get();
    // Both old camera settings are read before either is changed, so that they can be put back
    // after the jump.
    const bool bCameraFlag = m_pxCutscene->GetCameraFlag();
    const bool bSuppressed = pxSystem && pxSystem->IsCameraSuppressed();
    if (bSuppressCamera)
    {
        m_pxCutscene->SetCameraFlag(false);
        if (pxSystem)
            pxSystem->SetCameraSuppressed(true);
    }
    m_pxCutscene->Play(t == 0.0f);
    m_pxCutscene->SetEventMask(uEventMask);
    m_pxCutscene->SetProfiling(bProfiling);
    m_bPlaying = true;
    if (!IsInUpdateList())
        AddToUpdatableList();
    if (t != 0.0f)
    {
        // The resuming mark covers just the jump to the start time and is taken off before normal
        // updates begin.
        m_pxCutscene->SetResuming(bResuming);
        m_pxCutscene->AdvanceToTime(t);
        m_pxCutscene->SetResuming(false);
    }
    if (bSuppressCamera)
    {
        m_pxCutscene->SetCameraFlag(bCameraFlag);
        if (pxSystem)
            pxSystem->SetCameraSuppressed(bSuppressed);
    }
    return true;
}

bool Kelto_ClientEntity_CutsceneController::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
    {
        KELTO_ASSERT(pxMessage, "pxMessage");
        return false;
    }
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_DEACTIVATE:
        if (m_pxCutscene && m_pxCutscene->IsPlaying())
        {
            m_pxCutscene->Stop();
            m_bPlaying = false;
        }
        // Leaving the list does not depend on the cutscene still playing, because it may have
        // ended before the message came.
        if (IsInUpdateList())
            RemoveFromUpdatableList();
        return true;
    case KELTO_MSG_CUTSCENE_SETCAMERA:
    {
        if (!Kelto_Network::CheckDataSize(pxMessage, 4))
            return true;
        u32 uCamera = 0;
        pxMessage->ReadU32(0, uCamera);
        if (m_pxCutscene && m_pxCutscene->IsPlaying() && uCamera != 0)
            m_pxCutscene->SetCamera(uCamera);
        return true;
    }
    case KELTO_MSG_CUTSCENECONTROLLER_PROFILE_CUTSCENE:
    case KELTO_MSG_CUTSCENECONTROLLER_ACTIVATE:
        return Start(pxMessage);
    case KELTO_MSG_CUTSCENECONTROLLER_CLIENTUPDATE:
        KELTO_LIMITED_ASSERTF(s_xUnhandled, "%s", "Unable to find cutscene");
        return true;
    case KELTO_MSG_CUTSCENECONTROLLER_UPDATEEVENTSTATE:
    {
        if (!Kelto_Network::CheckDataSize(pxMessage, 4))
            return true;
        u32 uMask = 0;
        pxMessage->ReadU32(0, uMask);
        if (m_pxCutscene)
            m_pxCutscene->SetEventMask(uMask);
        return true;
    }
    default:
        KELTO_LIMITED_ASSERTF(s_xUnhandled, "Unhandled message (%u)", (unsigned)pxMessage->GetID());
        return false;
    }
}

void Kelto_ClientEntity_CutsceneController::Update()
{
    if (!m_pxCutscene)
    {
        KELTO_LIMITED_ASSERTF(s_xUpdate, "%s", "NULL cutscene pointer!");
        return;
    }
    if (!m_bPlaying)
        return;
    if (m_pxCutscene->IsPlaying())
    {
        m_pxCutscene->Update(-1.0f);
        return;
    }
    // Cleared before the message goes out, so the end is announced once per start.
    m_bPlaying = false;
    SendMessage(Kelto_Network::AllocateMessage(KELTO_MSG_DEACTIVATE, 0, GetClassification()), GetGuid());
    if (IsInUpdateList())
        RemoveFromUpdatableList();
}

void Kelto_ClientEntity_CutsceneController::Render()
{
    if (!m_pxCutscene)
    {
        KELTO_LIMITED_ASSERTF(s_xNoCutscene, "%s", "NULL cutscene pointer!");
        return;
    }
    if (m_bPlaying && m_pxCutscene->IsPlaying())
        m_pxCutscene->Render();
}

// The per-actor pass.
void Kelto_ClientEntity_CutsceneController::RenderShadow()
{
    // A missing cutscene is passed over silently here, whereas Render reports it.
    if (m_pxCutscene && m_bPlaying && m_pxCutscene->IsPlaying())
        m_pxCutscene->RenderActors();
}

void Kelto_ClientEntity_CutsceneController::GetLineOfSightAABB(Kelto_Bounding_Box& rxBox)
{
    if (m_pxCutscene)
        m_pxCutscene->GetBoundingBox(rxBox);
    else
        rxBox.SetZero();
}
