/*
 * Starts, moves, restarts and stops the particles, sounds and decals that answer a collision
 * report. Each part wraps one system, and the particle and sound parts hold the ID or handle of
 * what they started; the effect kinds combine parts over a base that keeps flags, position and
 * restart time. Start runs the parts first and BaseStart last. Update notes what is still running,
 * tries a restart, and moves the parts just when none took place. StartAt and UpdateFromClient do
 * similar work from plain values instead of a report.
 */
#include "kelto/independent/specialfx/kelto_cfx_effect.h"

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/decals/kelto_decal_system.h"
#include "kelto/independent/physics/kelto_physics_collisionfx_report.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"
#include "kelto/independent/specialfx/kelto_collisionfx_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
Kelto_Vector_3 ToVector(const Kelto_AVector3& xV) { return Kelto_Vector_3(xV.x, xV.y, xV.z); }

// Within about 5 degrees of the normal a velocity gives the decal no usable direction.
const float fDECAL_TANGENT_LIMIT = 0.9962f;
} // namespace

// ---------------------------------------------------------------------------
// Particle part

void Kelto_CFX_PFXPart::StartFromReport(Kelto_CFX_Effect& rxEffect, const Kelto_Physics_CollisionFXReport& xReport)
{
    // Template ID 0 means that this effect has no particles.
    if (m_uTemplateID != 0)
        Start(rxEffect, ToVector(xReport.GetPosition()), ToVector(xReport.GetNormal()), xReport.GetFirstGuid());
}

void Kelto_CFX_PFXPart::Start(Kelto_CFX_Effect& rxEffect, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xNormal,
                              u32 uCreatorGuid)
{
    if (m_uTemplateID == 0)
        return;
    // A leftover ID would be overwritten below, and the effect it names could no longer be moved
    // or stopped from here. Stop resets it to 0.
    KELTO_ASSERT(m_uPFXEffectID == 0, "PFX effect ID should be invalid.");
    m_xNormal = xNormal;
    m_uPFXEffectID = Kelto_PFX_Effect::CreateWithDirection(xPosition, xNormal, m_uTemplateID, nullptr, m_uCreationFlags,
                                                           uCreatorGuid, nullptr);
    KELTO_ASSERTF(m_uPFXEffectID != 0, "Failed to start PFX (0x%08x)", m_uTemplateID);
    // The flags are set just when an effect was really created, so a failed start does not show up
    // as started.
    if (m_uPFXEffectID != 0)
        rxEffect.SetFlags(KELTO_CFX_PFX_STARTED | KELTO_CFX_POSITION_CHANGED | KELTO_CFX_NORMAL_CHANGED);
}

void Kelto_CFX_PFXPart::Move(Kelto_CFX_Effect& rxEffect, const Kelto_Vector_3& xPosition, const Kelto_Vector_3* pxNormal)
{
    // Without the follow flag the particles stay where they were created.
    if (!rxEffect.HasFlags(KELTO_CFX_FOLLOW_POSITION) || m_uPFXEffectID == 0)
        return;
    if (rxEffect.HasFlags(KELTO_CFX_FOLLOW_NORMAL))
    {
        // The normal is read in this branch alone, and here the pointer must not be null. Both
        // callers pass the address of a local.
        m_xNormal = *pxNormal;
        Kelto_PFX_System::MoveEffectWithDirection(m_uPFXEffectID, xPosition, m_xNormal, 0);
        rxEffect.SetFlags(KELTO_CFX_NORMAL_CHANGED);
    }
    else
        Kelto_PFX_System::MoveEffectPosition(m_uPFXEffectID, xPosition, 0);
    rxEffect.SetFlags(KELTO_CFX_POSITION_CHANGED);
}

void Kelto_CFX_PFXPart::UpdateFromReport(Kelto_CFX_Effect& rxEffect, const Kelto_Physics_CollisionFXReport& xReport)
{
    const Kelto_Vector_3 xNormal = ToVector(xReport.GetNormal());
    Move(rxEffect, ToVector(xReport.GetPosition()), &xNormal);
}

void Kelto_CFX_PFXPart::UpdateFromEffect(Kelto_CFX_Effect& rxEffect)
{
    // The position comes from the effect and the normal from this part, so a caller has to store
    // new values in both places first, as UpdateFromClient does.
    const Kelto_Vector_3 xNormal = m_xNormal;
    Move(rxEffect, rxEffect.GetPosition(), &xNormal);
}

void Kelto_CFX_PFXPart::Stop(bool bImmediate)
{
    if (m_uPFXEffectID == 0)
        return;
    Kelto_PFX_System::StopEffect(m_uPFXEffectID, bImmediate);
    // Makes a second Stop do nothing and leaves the part ready for the check in Start.
    m_uPFXEffectID = 0;
}

bool Kelto_CFX_PFXPart::IsRunning() const { return Kelto_PFX_System::IsEffectValid(m_uPFXEffectID); }

// ---------------------------------------------------------------------------
// Sound part

void Kelto_CFX_SoundPart::StartFromReport(Kelto_CFX_Effect& rxEffect, const Kelto_Physics_CollisionFXReport& xReport)
{
    if (m_uEventID != 0)
        Start(rxEffect, ToVector(xReport.GetPosition()));
}

void Kelto_CFX_SoundPart::Start(Kelto_CFX_Effect& rxEffect, const Kelto_Vector_3& xPosition)
{
    if (m_uEventID == 0)
        return;
    // -1 marks that no sound is held. PlayEvent is given the address of this member, so a handle
    // still held here could be lost.
    KELTO_ASSERT(m_iSoundHandle == -1, "Sound event handle should be invalid.");
    Kelto_SoundEvent* pxEvent = Kelto_SoundEvent_System::FindEvent(m_uEventID);
    KELTO_ASSERTF(pxEvent, "Failed to find sound event (0x%08x)", m_uEventID);
    // With no event nothing is played, the handle stays at -1 and no flag is set.
    if (!pxEvent)
        return;
    const Kelto_CollisionFX_Entry* pxEntry = rxEffect.GetEntry();
    // The whole && test is the condition: 999 is used both when the effect has no entry and when
    // the entry's first GUID is 0.
    const s32 iSource = pxEntry && pxEntry->m_uGuid1 != 0 ? static_cast<s32>(pxEntry->m_uGuid1) : 999;
    Kelto_SoundEvent_System::PlayEvent(pxEvent, &m_iSoundHandle, &xPosition, m_fVolume, iSource, 1.0f);
    rxEffect.SetFlags(KELTO_CFX_SOUND_STARTED | KELTO_CFX_POSITION_CHANGED);
}

void Kelto_CFX_SoundPart::UpdatePosition(Kelto_CFX_Effect& rxEffect, const Kelto_Vector_3& xPosition)
{
    // A sound that has ended is left alone, and the position flag is not raised for it.
    if (!rxEffect.HasFlags(KELTO_CFX_FOLLOW_POSITION) || !IsPlaying())
        return;
    Kelto_SoundEvent_System::SetEventPosition(m_iSoundHandle, &xPosition);
    rxEffect.SetFlags(KELTO_CFX_POSITION_CHANGED);
}

void Kelto_CFX_SoundPart::UpdateFromReport(Kelto_CFX_Effect& rxEffect, const Kelto_Physics_CollisionFXReport& xReport)
{
    UpdatePosition(rxEffect, ToVector(xReport.GetPosition()));
}

void Kelto_CFX_SoundPart::Stop(bool bImmediate)
{
    if (m_iSoundHandle == -1)
        return;
    // A sound that has already ended has nothing left to fade.
    const float fFade =
        !bImmediate && Kelto_SoundEvent_System::IsEventPlaying(m_iSoundHandle) ? Kelto_CollisionFX_Tuning::m_fSoundFadeTime : 0.0f;
    Kelto_SoundEvent_System::StopEvent(&m_iSoundHandle, fFade, true);
    // Reset whatever StopEvent does with the handle, so that a later Stop returns early and Start
    // finds the part empty.
    m_iSoundHandle = -1;
}

bool Kelto_CFX_SoundPart::IsPlaying() const
{
    // The handle is tested first, so -1 is not passed to the sound system.
    return m_iSoundHandle != -1 && Kelto_SoundEvent_System::IsEventPlaying(m_iSoundHandle);
}

// Lets go of the sound without asking for it to stop, unlike Stop. Afterwards IsPlaying is false,
// and this part can no longer move the sound, fade it or change its volume.
void Kelto_CFX_SoundPart::GiveUpHandle()
{
    if (m_iSoundHandle == -1)
        return;
    Kelto_SoundEvent_System::FinishWithHandle(&m_iSoundHandle);
    m_iSoundHandle = -1;
}

void Kelto_CFX_SoundPart::SetVolume(Kelto_CFX_Effect& rxEffect, float fScale, bool bApplyNow)
{
    KELTO_ASSERT(fScale >= 0.0f, "Invalid volume scale");
    // The negated test rejects NaN as well as negative scales, and the old volume is kept.
    if (!(fScale >= 0.0f))
        return;
    const float fBefore = m_fVolume;
    // Stored even when nothing is playing, because the next Start passes it to PlayEvent.
    m_fVolume = fScale;
    if (bApplyNow && IsPlaying())
    {
        Kelto_SoundEvent_System::SetEventVolume(m_iSoundHandle, m_fVolume);
        // The flag marks a real change; setting the same volume again reaches the sound system but
        // does not raise it.
        if (m_fVolume != fBefore)
            rxEffect.SetFlags(KELTO_CFX_VOLUME_CHANGED);
    }
}

// ---------------------------------------------------------------------------
// Decal part

Kelto_CFX_DecalPart::Kelto_CFX_DecalPart() { m_xParameters.m_uIndex = 0xFFFFFFFFu; }

void Kelto_CFX_DecalPart::CreateFromReport(Kelto_CFX_Effect& rxEffect, Kelto_Vector_3& rxTangent,
                                           const Kelto_Physics_CollisionFXReport& xReport)
{
    // Cleared first, so that each early return below leaves the part marked as having made no
    // decal for this report.
    m_bCreated = false;
    // Decals go on the static world only.
    if (m_xParameters.m_uID == 0 || xReport.GetSecondGuid() != 0)
        return;
    const Kelto_Vector_3 xPosition = ToVector(xReport.GetPosition());
    const Kelto_Vector_3 xNormal = ToVector(xReport.GetNormal());
    KELTO_ASSERT(xNormal.MagnitudeSquared() <= 1.001f, "Non-normalised normal used for decal creation.");
    if (rxEffect.HasFlags(KELTO_CFX_DECAL_ALONG_VELOCITY))
    {
        Kelto_Vector_3 xTangent = ToVector(xReport.GetVelocity());
        xTangent.Normalise();
        // For unit vectors the dot product is the cosine of the angle between them, and Abs treats
        // motion into and out of the surface alike. A straight hit gives -1, so 1 after Abs, and
        // makes no decal; a 45 degree hit gives about 0.71 and goes on.
        if (Kelto_Maths::Abs(xTangent.Dot(xNormal)) >= fDECAL_TANGENT_LIMIT)
            return;
        // Handed back only once the direction is accepted, so a rejected velocity leaves the
        // caller's tangent as it was.
        rxTangent = xTangent;
        Create(rxEffect, xPosition, xNormal, &rxTangent);
        return;
    }
    // A zero vector records that no direction was used. StartAt of the decal kind tests for it and
    // then passes a null tangent.
    rxTangent = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Create(rxEffect, xPosition, xNormal, nullptr);
}

void Kelto_CFX_DecalPart::Create(Kelto_CFX_Effect& rxEffect, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xNormal,
                                 const Kelto_Vector_3* pxTangent)
{
    // Records that a decal was asked for; nothing that CreateDecal returns is looked at.
    m_bCreated = true;
    if (pxTangent)
        Kelto_Decal_System::CreateDecal(Kelto_Decal(Kelto_Decal::SOURCE_SET, xPosition, xNormal, *pxTangent, m_xParameters));
    else
        Kelto_Decal_System::CreateDecal(Kelto_Decal(Kelto_Decal::SOURCE_SET, xPosition, xNormal, m_xParameters));
    // Unless the effect is local only, the same values go out as a message, with a null tangent
    // when there is none.
    if (!rxEffect.HasFlags(KELTO_CFX_LOCAL_ONLY))
        Kelto_CollisionFX_System::SendCreateDecalMessage(m_xParameters, xPosition, xNormal, pxTangent);
}

// ---------------------------------------------------------------------------
// Base

Kelto_CFX_Effect::Kelto_CFX_Effect(u32 uTypeFlags) : m_uFlags(uTypeFlags & KELTO_CFX_TYPE_FLAG_MASK) {}

Kelto_CFX_Effect::~Kelto_CFX_Effect() = default;

// By default a restart on request is refused; a kind has to override this to grant one.
bool Kelto_CFX_Effect::AllowsRestart(const Kelto_Physics_CollisionFXReport&) { return false; }

void Kelto_CFX_Effect::StartAt(const Kelto_Vector_3&, const Kelto_Vector_3&) {}

void Kelto_CFX_Effect::UpdateFromClient(const Kelto_Vector_3*, const Kelto_Vector_3*, const float*) {}

void Kelto_CFX_Effect::SetActive(bool bActive)
{
    // Touches the active flag alone; the parts are neither started nor stopped here.
    if (bActive)
        SetFlags(KELTO_CFX_ACTIVE);
    else
        ClearFlags(KELTO_CFX_ACTIVE);
}

void Kelto_CFX_Effect::ScheduleNextStart()
{
    // Without the delay flag there is nothing to wait for, and IsStartAllowed does not read the
    // time.
    if (!HasFlags(KELTO_CFX_RESTART_AFTER_DELAY))
    {
        m_fNextStartTime = 0.0f;
        return;
    }
    // Equal limits need no random draw. With limits 1 and 3, a start at game time 10 allows the
    // next one at some time from 11 to 13.
    const float fDelay = m_fMinRestartDelay == m_fMaxRestartDelay
                             ? m_fMinRestartDelay
                             : Kelto_Random::GetFloatInRange(m_fMinRestartDelay, m_fMaxRestartDelay);
    m_fNextStartTime = Kelto_Timers::GetGameTime() + fDelay;
}

bool Kelto_CFX_Effect::IsStartAllowed() const
{
    return !HasFlags(KELTO_CFX_RESTART_AFTER_DELAY) || Kelto_Timers::GetGameTime() >= m_fNextStartTime;
}

bool Kelto_CFX_Effect::ShouldRestart(bool bStillRunning) const
{
    // The order matters when both flags are set: the effect must then have finished and its delay
    // must have passed. With the delay flag alone, it restarts once the time is reached even if it
    // is still running.
    if (HasFlags(KELTO_CFX_RESTART_WHEN_FINISHED))
        return !bStillRunning && IsStartAllowed();
    if (HasFlags(KELTO_CFX_RESTART_AFTER_DELAY))
        return IsStartAllowed();
    return false;
}

// Returns true when the effect was stopped and started again. Update must then leave the parts
// alone, since Start has just placed them from the same report.
bool Kelto_CFX_Effect::TryRestart(const Kelto_Physics_CollisionFXReport& xReport, bool bStillRunning)
{
    // A restart comes either from the timing rules in ShouldRestart or from a request that
    // AllowsRestart grants. On the second path AllowsRestart is asked last, so its side effects do
    // not happen while the delay is still running.
    bool bRestart = false;
    if (ShouldRestart(bStillRunning))
    {
        // Asked for its side effects only: the restart is decided already.
        AllowsRestart(xReport);
        bRestart = true;
    }
    else if (HasFlags(KELTO_CFX_RESTART_ON_REQUEST | KELTO_CFX_SLIDING) && IsStartAllowed() && AllowsRestart(xReport))
        bRestart = true;
    if (!bRestart)
        return false;
    // Stop has to come first, because the parts assert on Start that they hold no ID or handle. As
    // it is not immediate, a sound that is still playing fades out while the new one begins.
    Stop(false);
    Start(xReport);
    return true;
}

void Kelto_CFX_Effect::BaseStart(const Kelto_Physics_CollisionFXReport& xReport)
{
    SetActive(true);
    // The delay is counted from this start, not from the end of the effect.
    ScheduleNextStart();
    m_xPosition = ToVector(xReport.GetPosition());
    // Comes after the parts have started, so that there are handles to release. This is why the
    // kinds call BaseStart last.
    if (HasFlags(KELTO_CFX_FIRE_AND_FORGET))
        ReleaseHandles();
}

// ---------------------------------------------------------------------------
// Kinds

Kelto_CFX_Effect_PFX::Kelto_CFX_Effect_PFX(u32 uTemplateID, u32 uTypeFlags) : Kelto_CFX_Effect(uTypeFlags)
{
    m_xPFX.m_uTemplateID = uTemplateID;
}

Kelto_CFX_Effect_PFX::~Kelto_CFX_Effect_PFX() = default;

void Kelto_CFX_Effect_PFX::Start(const Kelto_Physics_CollisionFXReport& xReport)
{
    m_xPFX.StartFromReport(*this, xReport);
    BaseStart(xReport);
}

void Kelto_CFX_Effect_PFX::Update(const Kelto_Physics_CollisionFXReport& xReport)
{
    // Read once before the restart attempt, so that the decision to restart and the move below
    // rest on the same answer.
    const bool bRunning = m_xPFX.IsRunning();
    if (TryRestart(xReport, bRunning))
        return;
    // Once the particles have ended, the stored position is no longer updated from reports.
    if (bRunning)
    {
        SetPosition(ToVector(xReport.GetPosition()));
        m_xPFX.UpdateFromReport(*this, xReport);
    }
}

void Kelto_CFX_Effect_PFX::Stop(bool bImmediate)
{
    m_xPFX.Stop(bImmediate);
    BaseStop();
}

Kelto_CFX_Effect_SoundEvent::Kelto_CFX_Effect_SoundEvent(u32 uEventID, u32 uTypeFlags, float fVolume)
    : Kelto_CFX_Effect(uTypeFlags), m_xSound(fVolume)
{
    m_xSound.m_uEventID = uEventID;
}

Kelto_CFX_Effect_SoundEvent::~Kelto_CFX_Effect_SoundEvent() = default;

void Kelto_CFX_Effect_SoundEvent::Start(const Kelto_Physics_CollisionFXReport& xReport)
{
    m_xSound.StartFromReport(*this, xReport);
    BaseStart(xReport);
}

void Kelto_CFX_Effect_SoundEvent::Update(const Kelto_Physics_CollisionFXReport& xReport)
{
    const bool bPlaying = m_xSound.IsPlaying();
    if (TryRestart(xReport, bPlaying))
        return;
    // As with particles, a sound that has ended keeps the position it last had.
    if (bPlaying)
    {
        SetPosition(ToVector(xReport.GetPosition()));
        m_xSound.UpdateFromReport(*this, xReport);
    }
}

void Kelto_CFX_Effect_SoundEvent::Stop(bool bImmediate)
{
    m_xSound.Stop(bImmediate);
    BaseStop();
}

Kelto_CFX_Effect_PFX_SoundEvent::Kelto_CFX_Effect_PFX_SoundEvent(u32 uTemplateID, u32 uEventID, u32 uTypeFlags,
                                                                 float fVolume)
    : Kelto_CFX_Effect(uTypeFlags), m_xSound(fVolume)
{
    m_xPFX.m_uTemplateID = uTemplateID;
    m_xSound.m_uEventID = uEventID;
}

Kelto_CFX_Effect_PFX_SoundEvent::~Kelto_CFX_Effect_PFX_SoundEvent() = default;

void Kelto_CFX_Effect_PFX_SoundEvent::Start(const Kelto_Physics_CollisionFXReport& xReport)
{
    m_xPFX.StartFromReport(*this, xReport);
    m_xSound.StartFromReport(*this, xReport);
    BaseStart(xReport);
}

void Kelto_CFX_Effect_PFX_SoundEvent::Update(const Kelto_Physics_CollisionFXReport& xReport)
{
    const bool bPFX = m_xPFX.IsRunning();
    const bool bSound = m_xSound.IsPlaying();
    // The effect counts as running while either part does. With particles of 1 second and a sound
    // of 3, a restart when finished waits for the sound.
    if (TryRestart(xReport, bPFX || bSound))
        return;
    if (bPFX)
        m_xPFX.UpdateFromReport(*this, xReport);
    if (bSound)
        m_xSound.UpdateFromReport(*this, xReport);
    // One live part is enough to keep the effect's position up to date.
    if (bPFX || bSound)
        SetPosition(ToVector(xReport.GetPosition()));
}

void Kelto_CFX_Effect_PFX_SoundEvent::Stop(bool bImmediate)
{
    m_xPFX.Stop(bImmediate);
    m_xSound.Stop(bImmediate);
    BaseStop();
}

void Kelto_CFX_Effect_PFX_SoundEvent::StartAt(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xNormal)
{
    // Repeats the steps of BaseStart from plain values. The fire-and-forget flag is not looked at
    // here, so the parts keep their ID and handle for UpdateFromClient.
    m_xPFX.Start(*this, xPosition, xNormal, 999);
    m_xSound.Start(*this, xPosition);
    SetActive(true);
    ScheduleNextStart();
    SetPosition(xPosition);
}

void Kelto_CFX_Effect_PFX_SoundEvent::UpdateFromClient(const Kelto_Vector_3* pxPosition, const Kelto_Vector_3* pxNormal,
                                                       const float* pfVolume)
{
    // Each pointer may be null, which means that this value has not changed.
    if (pxPosition)
    {
        // Stored before the particle update at the end, which reads the position back from the
        // effect.
        SetPosition(*pxPosition);
        m_xSound.UpdatePosition(*this, *pxPosition);
    }
    // An unchanged volume is filtered out, so calling this every frame does not set it again each
    // time.
    if (pfVolume && *pfVolume != m_xSound.m_fVolume)
        m_xSound.SetVolume(*this, *pfVolume, true);
    // Kept even when the effect does not follow the normal; Move then ignores it.
    if (pxNormal)
        m_xPFX.m_xNormal = *pxNormal;
    // Position and normal share one update, so the particles move at most once per call. A new
    // normal alone matters just to effects that follow it.
    if (pxPosition || (pxNormal && HasFlags(KELTO_CFX_FOLLOW_NORMAL)))
        m_xPFX.UpdateFromEffect(*this);
}

Kelto_CFX_Effect_PFX_SoundEvent_Decal::Kelto_CFX_Effect_PFX_SoundEvent_Decal(u32 uTemplateID, u32 uEventID,
                                                                             const Kelto_DecalParameters* pxParameters,
                                                                             u32 uTypeFlags, float fVolume)
    : Kelto_CFX_Effect_PFX_SoundEvent(uTemplateID, uEventID, uTypeFlags, fVolume)
{
    // Null leaves the decal part as its constructor set it up.
    if (pxParameters)
        m_xDecal.m_xParameters = *pxParameters;
}

void Kelto_CFX_Effect_PFX_SoundEvent_Decal::Start(const Kelto_Physics_CollisionFXReport& xReport)
{
    // The decal is made before the particles and sound start. A restart comes through here too, so
    // it can leave another decal.
    if (xReport.GetSecondGuid() == 0)
        m_xDecal.CreateFromReport(*this, m_xTangent, xReport);
    Kelto_CFX_Effect_PFX_SoundEvent::Start(xReport);
}

void Kelto_CFX_Effect_PFX_SoundEvent_Decal::StartAt(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xNormal)
{
    // A decal is made here just when the part has an ID and is already marked as created.
    if (m_xDecal.m_xParameters.m_uID != 0 && m_xDecal.m_bCreated)
    {
        // A tangent shorter than 0.001 counts as none, which covers the zero vector that
        // CreateFromReport stores. A normalised velocity has squared length 1 and is passed on.
        const bool bTangent = m_xTangent.MagnitudeSquared() >= 1e-6f;
        m_xDecal.Create(*this, xPosition, xNormal, bTangent ? &m_xTangent : nullptr);
    }
    Kelto_CFX_Effect_PFX_SoundEvent::StartAt(xPosition, xNormal);
}
