/*
 * Makes coronas, projector lights and particle effects follow an animation's markers or bones.
 * UpdateTransform first lets the base place the attachment, then reads the world transform and
 * pushes it to the effect's service by handle; Update does the work limited to once a frame, such
 * as recomputing a projection or restarting an effect that was made before it had a place.
 * Services are fetched at each use and may be absent, in which case the calls do nothing or report
 * failure. Ownership decides who releases: a corona clone gets its own corona, while projector and
 * particle clones share the source's handle without owning it.
 */
#include "kelto/independent/animation/kelto_animationattachment_effects.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_services.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// Marks an empty handle for coronas and projectors; particle effects use 0 for the same purpose.
const s32 EFFECT_INVALID_HANDLE = -1;

// Also false when there is no particle service, so a watched attachment then counts as finished.
bool EffectExists(u32 uEffect)
{
    Kelto_Animation_PFXService* pxPFX = Kelto_Animation_Services::GetPFX();
    return uEffect != 0 && pxPFX && pxPFX->DoesEffectExist(uEffect);
}

// A true result implies the photon service is present, which is why callers that have checked this
// use GetPhoton() without a null test.
bool PhotonExists(s32 iPhoton)
{
    Kelto_Animation_PhotonService* pxPhotons = Kelto_Animation_Services::GetPhoton();
    return iPhoton != EFFECT_INVALID_HANDLE && pxPhotons && pxPhotons->HasPhoton(iPhoton);
}

// A template's effect, made at the origin until the attachment is placed; 0 when none was made.
u32 CreateTemplateEffect(u32 uTemplateHash, u16 usCreationFlags, u32 uCreatorGuid)
{
    Kelto_Animation_PFXService* pxPFX = Kelto_Animation_Services::GetPFX();
    if (!pxPFX)
        return 0;
    // The caller's 16 bits are widened and the fixed template bits added, so a caller can add
    // flags but not remove those: 0x0020 becomes 0x0020 | 0x10F = 0x12F.
    return pxPFX->CreateEffect(Kelto_Maths::ZeroVector3, Kelto_Maths::IdentityMatrix3x3, uTemplateHash,
                               static_cast<u32>(usCreationFlags) | Kelto_AnimationAttachment_PFXState::TEMPLATE_CREATION_FLAGS,
                               uCreatorGuid);
}

// Takes the guid by reference and zeroes it, even with no service, so a second call releases
// nothing.
void ReleaseOwnedEffect(u32& ruEffect)
{
    Kelto_Animation_PFXService* pxPFX = Kelto_Animation_Services::GetPFX();
    if (pxPFX && ruEffect != 0)
        pxPFX->ReleaseEffect(ruEffect);
    ruEffect = 0;
}

// The hidden state is not remembered: a call made with no effect or no service is simply lost.
void SetEffectHiddenIfAny(u32 uEffect, bool bHidden)
{
    Kelto_Animation_PFXService* pxPFX = Kelto_Animation_Services::GetPFX();
    if (pxPFX && uEffect != 0)
        pxPFX->SetEffectHidden(uEffect, bHidden);
}

// By reference because a missing service makes it forget the effect for good. A caller that passes
// its member loses the guid; one that must keep it passes a copy.
void MoveEffectIfAny(u32& ruEffect, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                     bool bRestartPending)
{
    Kelto_Animation_PFXService* pxPFX = Kelto_Animation_Services::GetPFX();
    if (!pxPFX)
    {
        ruEffect = 0;
        return;
    }
    if (ruEffect != 0)
        pxPFX->MoveEffect(ruEffect, xPosition, xOrientation, bRestartPending);
}

// Steps 2 to 4 of a particle kind's transform update, once the kind's own placement has run.
bool MoveEffectCopy(Kelto_AnimationAttachment& rxAttachment, u32 uEffect, bool bRestartPending)
{
    // Having no effect counts as success, and the world transform is not even asked for.
    if (uEffect == 0)
        return true;
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    if (!rxAttachment.GetWorldTransform(&xPosition, &xOrientation))
        return false;
    // Works on a copy so that a missing service does not wipe the attachment's own guid; the
    // zeroed copy is then what turns the result into false.
    u32 uCopy = uEffect;
    MoveEffectIfAny(uCopy, xPosition, xOrientation, bRestartPending);
    return uCopy != 0;
}

// A given effect starts with 0x01. A template effect starts with 0x01 | 0x02 = 0x03, because it
// was made at the origin and has to start again once it has a real place.
u32 InitialEffectFlags(bool bFromTemplate)
{
    return Kelto_AnimationAttachment_PFXState::WATCH_FOR_END |
           (bFromTemplate ? Kelto_AnimationAttachment_PFXState::RESTART_PENDING : 0u);
}

// Called after the guid is stored and changes nothing itself. An attachment left with an effect
// that does not exist is reported by IsFinished at once, as its end is already being watched for.
void CheckEffectGiven(u32 uEffect)
{
    KELTO_ASSERT(EffectExists(uEffect), "Cannot find PFX effect for attachment.");
}
} // namespace

// ---------------------------------------------------------------------------
// Corona

Kelto_AnimationAttachment_Corona::Kelto_AnimationAttachment_Corona(s32 iCoronaHandle, bool bOwnsObject)
    : m_iCoronaHandle(iCoronaHandle)
{
    // Checks only that a handle was given; whether the corona exists is asked each time it is
    // placed.
    KELTO_ASSERT(iCoronaHandle != EFFECT_INVALID_HANDLE, "iCoronaHandle != KELTO_INVALID_HANDLE");
    SetOwnsObject(bOwnsObject);
}

Kelto_AnimationAttachment_Corona::Kelto_AnimationAttachment_Corona(const Kelto_AnimationAttachment_Corona& xSource)
    : Kelto_AnimationAttachment(xSource), m_iCoronaHandle(EFFECT_INVALID_HANDLE)
{
    // The handle starts out invalid, so without a service the copy is still a valid attachment
    // that places and destroys nothing.
    if (Kelto_Animation_CoronaService* pxCoronas = Kelto_Animation_Services::GetCorona())
        m_iCoronaHandle = pxCoronas->CloneCorona(xSource.m_iCoronaHandle);
    SetOwnsObject(true);
}

// An owned corona outlives the attachment unless ReleaseObject is called first. The base
// destructor cannot do it either, since by then a virtual call no longer reaches this class.
Kelto_AnimationAttachment_Corona::~Kelto_AnimationAttachment_Corona() {}

void Kelto_AnimationAttachment_Corona::PlaceCorona(const Kelto_Vector_3& xPosition,
                                                   const Kelto_Matrix_3x3& xOrientation)
{
    Kelto_Animation_CoronaService* pxCoronas = Kelto_Animation_Services::GetCorona();
    // The order matters: the service is tested before it is asked about the handle. A corona that
    // has gone is skipped silently.
    if (!pxCoronas || m_iCoronaHandle == EFFECT_INVALID_HANDLE || !pxCoronas->HasCorona(m_iCoronaHandle))
        return;
    pxCoronas->SetCoronaPosition(m_iCoronaHandle, xPosition);
    // Only one axis of the orientation is used, so turning the attachment about that axis leaves
    // the corona's direction unchanged.
    pxCoronas->SetCoronaDirection(m_iCoronaHandle, xOrientation.GetColumn2());
}

// Uses the transform passed in rather than the attachment's own, so whichever of Render and
// UpdateTransform ran last decides where the corona is.
void Kelto_AnimationAttachment_Corona::Render(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                              u32)
{
    PlaceCorona(xPosition, xOrientation);
}

bool Kelto_AnimationAttachment_Corona::UpdateTransform(const Kelto_AnimationAttachment_BoneTransform* pxBones,
                                                       const Kelto_Hierarchy* pxSkin, bool bWorldSpace)
{
    // Has to come first, so that the world transform read below reflects these bones and not the
    // previous placement.
    if (!UpdateMarkerTransform(pxBones, pxSkin, bWorldSpace))
        return false;
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    if (!GetWorldTransform(&xPosition, &xOrientation))
        return false;
    PlaceCorona(xPosition, xOrientation);
    // True means the attachment was placed, even if the corona has gone; the projector's version
    // returns false in that case.
    return true;
}

void Kelto_AnimationAttachment_Corona::ReleaseObject()
{
    // A handle that is not owned is kept, so the attachment goes on placing it. An owned one is
    // cleared below whether or not a service was there, which makes a repeated call harmless.
    if (!OwnsObject() || m_iCoronaHandle == EFFECT_INVALID_HANDLE)
        return;
    if (Kelto_Animation_CoronaService* pxCoronas = Kelto_Animation_Services::GetCorona())
        pxCoronas->DestroyCorona(m_iCoronaHandle);
    m_iCoronaHandle = EFFECT_INVALID_HANDLE;
}

Kelto_AnimationAttachment* Kelto_AnimationAttachment_Corona::Clone(Kelto_Animation* pxNewParent)
{
    // The copy constructor settles the handle and ownership; FinishClone then gets the complete
    // clone together with its new parent. A failed allocation is passed on as null.
    Kelto_AnimationAttachment_Corona* pxClone = KELTO_NEW Kelto_AnimationAttachment_Corona(*this);
    if (!pxClone)
        return nullptr;
    FinishClone(*pxClone, pxNewParent);
    return pxClone;
}

u32 Kelto_AnimationAttachment_Corona::GetTypeID()
{
    // Hashed once, on the first call. The ID follows from the string, so changing the text changes
    // the type's identity for code that compares IDs.
    static const u32 s_uID = Kelto_GetHashID("Kelto_AnimationAttachment_Corona");
    return s_uID;
}

// ---------------------------------------------------------------------------
// Projector

Kelto_AnimationAttachment_Projector::Kelto_AnimationAttachment_Projector(s32 iProjectorHandle, bool bOwnsObject)
    : m_iProjectorHandle(iProjectorHandle)
{
    KELTO_ASSERTF(PhotonExists(iProjectorHandle), "Cannot find projector for attachment.");
    SetOwnsObject(bOwnsObject);
}

Kelto_AnimationAttachment_Projector::Kelto_AnimationAttachment_Projector(
    const Kelto_AnimationAttachment_Projector& xSource)
    : Kelto_AnimationAttachment(xSource), m_iProjectorHandle(xSource.m_iProjectorHandle)
{
    // With two owners the same projector would be destroyed twice. The price is that a clone can
    // outlast its projector, so the methods below check that it exists before using it.
    SetOwnsObject(false);
}

Kelto_AnimationAttachment_Projector::~Kelto_AnimationAttachment_Projector()
{
    if (!OwnsObject())
        return;
    // The projector may have been destroyed by other means while the attachment held it, so the
    // handle is checked before it is used.
    if (!PhotonExists(m_iProjectorHandle))
    {
        KELTO_ASSERT(false, "Unable to find projector for destruction");
        return;
    }
    Kelto_Animation_Services::GetPhoton()->DestroyPhoton(m_iProjectorHandle);
}

void Kelto_AnimationAttachment_Projector::Update(f32, bool bForce)
{
    // The frame is stamped before the checks below, so an unforced call that finds no projector or
    // no transform is not repeated until the next frame. A forced call in frame 120 also stamps
    // it: an unforced call later in 120 returns at once, while another forced one runs again.
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    if (!bForce && m_uLastUpdateFrame == uFrame)
        return;
    m_uLastUpdateFrame = uFrame;
    if (!PhotonExists(m_iProjectorHandle))
        return;
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    if (!GetWorldTransform(&xPosition, &xOrientation))
        return;
    Kelto_Animation_PhotonService* pxPhotons = Kelto_Animation_Services::GetPhoton();
    // The transform goes in first because the projection is derived from it; the other way round
    // it would lag behind the attachment.
    pxPhotons->SetPhotonTransform(m_iProjectorHandle, xPosition, xOrientation);
    pxPhotons->UpdateProjection(m_iProjectorHandle);
}

bool Kelto_AnimationAttachment_Projector::UpdateTransform(const Kelto_AnimationAttachment_BoneTransform* pxBones,
                                                          const Kelto_Hierarchy* pxSkin, bool bWorldSpace)
{
    if (!UpdateMarkerTransform(pxBones, pxSkin, bWorldSpace))
        return false;
    // By now the marker has been updated, so false here speaks of the projector and does not undo
    // the attachment's own placement.
    if (!PhotonExists(m_iProjectorHandle))
        return false;
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    if (!GetWorldTransform(&xPosition, &xOrientation))
        return false;
    // The derived data is recomputed once a frame, by Update.
    Kelto_Animation_Services::GetPhoton()->SetPhotonTransform(m_iProjectorHandle, xPosition, xOrientation);
    return true;
}

Kelto_AnimationAttachment* Kelto_AnimationAttachment_Projector::Clone(Kelto_Animation* pxNewParent)
{
    Kelto_AnimationAttachment_Projector* pxClone = KELTO_NEW Kelto_AnimationAttachment_Projector(*this);
    if (!pxClone)
        return nullptr;
    FinishClone(*pxClone, pxNewParent);
    return pxClone;
}

u32 Kelto_AnimationAttachment_Projector::GetTypeID()
{
    static const u32 s_uID = Kelto_GetHashID("Kelto_AnimationAttachment_Projector");
    return s_uID;
}

// ---------------------------------------------------------------------------
// Particle effect at a marker

Kelto_AnimationAttachment_PFX::Kelto_AnimationAttachment_PFX(u32 uEffectGuid, bool bOwnsObject)
{
    m_xEffect.m_uEffectGuid = uEffectGuid;
    // No restart is asked for, since an existing effect is taken over as it stands.
    m_xEffect.m_uEffectFlags = InitialEffectFlags(false);
    CheckEffectGiven(uEffectGuid);
    SetOwnsObject(bOwnsObject);
}

Kelto_AnimationAttachment_PFX::Kelto_AnimationAttachment_PFX(u32 uTemplateHash, u16 usCreationFlags, u32 uCreatorGuid)
{
    // May be 0 when nothing could be made. The attachment is still built, but IsFinished is then
    // true from the start.
    m_xEffect.m_uEffectGuid = CreateTemplateEffect(uTemplateHash, usCreationFlags, uCreatorGuid);
    m_xEffect.m_uEffectFlags = InitialEffectFlags(true);
    SetOwnsObject(true);
}

Kelto_AnimationAttachment_PFX::Kelto_AnimationAttachment_PFX(const Kelto_AnimationAttachment_PFX& xSource)
    : Kelto_AnimationAttachment(xSource)
{
    m_xEffect.m_uEffectGuid = xSource.m_xEffect.m_uEffectGuid;
    // Flags are reset, not copied: a source still at 0x03 gives a clone at 0x01. Otherwise both
    // would restart the one effect they share, the second cutting into what the first had begun.
    m_xEffect.m_uEffectFlags = InitialEffectFlags(false);
    SetOwnsObject(false);
}

Kelto_AnimationAttachment_PFX::~Kelto_AnimationAttachment_PFX()
{
    // A clone leaves the effect running. Once the owner has released it, the clones find out
    // through IsFinished when the effect no longer exists.
    if (OwnsObject())
        ReleaseOwnedEffect(m_xEffect.m_uEffectGuid);
}

bool Kelto_AnimationAttachment_PFX::IsFinished()
{
    // The flag is the switch: clearing it with SetEffectFlags keeps the attachment from being
    // reported as finished even after its effect has gone.
    return (m_xEffect.m_uEffectFlags & Kelto_AnimationAttachment_PFXState::WATCH_FOR_END) &&
           !EffectExists(m_xEffect.m_uEffectGuid);
}

// Acts on the effect itself, so hiding a clone hides it for the source and the other clones too.
void Kelto_AnimationAttachment_PFX::SetHidden(bool bHidden) { SetEffectHiddenIfAny(m_xEffect.m_uEffectGuid, bHidden); }

void Kelto_AnimationAttachment_PFX::Update(f32, bool bForce)
{
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    if (!bForce && m_uLastUpdateFrame == uFrame)
        return;
    m_uLastUpdateFrame = uFrame;
    // Only whether the attachment is placed matters here.
    if (!GetWorldTransform(nullptr, nullptr))
        return;
    // An unplaced attachment returns above with the flag still set, so the restart waits for the
    // first update that finds a placement.
    if (!(m_xEffect.m_uEffectFlags & Kelto_AnimationAttachment_PFXState::RESTART_PENDING))
        return;
    // Cleared even when there is no service or effect to restart, so the attempt is made once. The
    // effect is not moved here; Render and UpdateTransform do that for this kind.
    m_xEffect.m_uEffectFlags &= ~Kelto_AnimationAttachment_PFXState::RESTART_PENDING;
    Kelto_Animation_PFXService* pxPFX = Kelto_Animation_Services::GetPFX();
    if (pxPFX && m_xEffect.m_uEffectGuid != 0)
        pxPFX->RestartEffect(m_xEffect.m_uEffectGuid);
}

void Kelto_AnimationAttachment_PFX::Render(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, u32)
{
    // Passes the member itself, so rendering without a particle service drops the guid for good,
    // unlike UpdateTransform, which works on a copy.
    MoveEffectIfAny(m_xEffect.m_uEffectGuid, xPosition, xOrientation,
                    (m_xEffect.m_uEffectFlags & Kelto_AnimationAttachment_PFXState::RESTART_PENDING) != 0);
}

bool Kelto_AnimationAttachment_PFX::UpdateTransform(const Kelto_AnimationAttachment_BoneTransform* pxBones,
                                                    const Kelto_Hierarchy* pxSkin, bool bWorldSpace)
{
    if (!UpdateMarkerTransform(pxBones, pxSkin, bWorldSpace))
        return false;
    // The flag is only read here, so a move made before the first Update still tells the service
    // that a restart is to come.
    return MoveEffectCopy(*this, m_xEffect.m_uEffectGuid,
                          (m_xEffect.m_uEffectFlags & Kelto_AnimationAttachment_PFXState::RESTART_PENDING) != 0);
}

Kelto_AnimationAttachment* Kelto_AnimationAttachment_PFX::Clone(Kelto_Animation* pxNewParent)
{
    Kelto_AnimationAttachment_PFX* pxClone = KELTO_NEW Kelto_AnimationAttachment_PFX(*this);
    if (!pxClone)
        return nullptr;
    FinishClone(*pxClone, pxNewParent);
    return pxClone;
}

u32 Kelto_AnimationAttachment_PFX::GetTypeID()
{
    static const u32 s_uID = Kelto_GetHashID("Kelto_AnimationAttachment_PFX");
    return s_uID;
}

// ---------------------------------------------------------------------------
// Particle effect at a bone

Kelto_AnimationAttachment_BoneRelativePFX::Kelto_AnimationAttachment_BoneRelativePFX(u32 uEffectGuid, bool bOwnsObject)
{
    m_xEffect.m_uEffectGuid = uEffectGuid;
    // The effect rules from here on are those of the marker kind; what differs is the base, which
    // places the attachment by bone, and an Update that also moves the effect.
    m_xEffect.m_uEffectFlags = InitialEffectFlags(false);
    CheckEffectGiven(uEffectGuid);
    SetOwnsObject(bOwnsObject);
}

Kelto_AnimationAttachment_BoneRelativePFX::Kelto_AnimationAttachment_BoneRelativePFX(u32 uTemplateHash,
                                                                                     u16 usCreationFlags,
                                                                                     u32 uCreatorGuid)
{
    m_xEffect.m_uEffectGuid = CreateTemplateEffect(uTemplateHash, usCreationFlags, uCreatorGuid);
    m_xEffect.m_uEffectFlags = InitialEffectFlags(true);
    SetOwnsObject(true);
}

Kelto_AnimationAttachment_BoneRelativePFX::Kelto_AnimationAttachment_BoneRelativePFX(
    const Kelto_AnimationAttachment_BoneRelativePFX& xSource)
    : Kelto_AnimationAttachment_BoneRelative(xSource)
{
    m_xEffect.m_uEffectGuid = xSource.m_xEffect.m_uEffectGuid;
    // As with the marker kind, a restart still pending on the source stays with the source.
    m_xEffect.m_uEffectFlags = InitialEffectFlags(false);
    SetOwnsObject(false);
}

Kelto_AnimationAttachment_BoneRelativePFX::~Kelto_AnimationAttachment_BoneRelativePFX()
{
    if (OwnsObject())
        ReleaseOwnedEffect(m_xEffect.m_uEffectGuid);
}

bool Kelto_AnimationAttachment_BoneRelativePFX::IsFinished()
{
    // The effect is looked up at each call, so the answer changes as soon as the service no longer
    // knows it.
    return (m_xEffect.m_uEffectFlags & Kelto_AnimationAttachment_PFXState::WATCH_FOR_END) &&
           !EffectExists(m_xEffect.m_uEffectGuid);
}

void Kelto_AnimationAttachment_BoneRelativePFX::SetHidden(bool bHidden)
{
    SetEffectHiddenIfAny(m_xEffect.m_uEffectGuid, bHidden);
}

void Kelto_AnimationAttachment_BoneRelativePFX::Update(f32, bool bForce)
{
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    if (!bForce && m_uLastUpdateFrame == uFrame)
        return;
    m_uLastUpdateFrame = uFrame;
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    if (!GetWorldTransform(&xPosition, &xOrientation))
        return;
    // Read before the move and kept in a local, so the move and the restart below act on the same
    // answer.
    const bool bRestart = (m_xEffect.m_uEffectFlags & Kelto_AnimationAttachment_PFXState::RESTART_PENDING) != 0;
    // Moves before restarting, so that a template effect starts at the bone and not at the origin.
    // This class does not override Render, so the moving is done here and in UpdateTransform. A
    // missing service zeroes the guid, which the test below then catches.
    MoveEffectIfAny(m_xEffect.m_uEffectGuid, xPosition, xOrientation, bRestart);
    if (!bRestart)
        return;
    Kelto_Animation_PFXService* pxPFX = Kelto_Animation_Services::GetPFX();
    if (pxPFX && m_xEffect.m_uEffectGuid != 0)
        pxPFX->RestartEffect(m_xEffect.m_uEffectGuid);
    // Without this the effect would start over in each frame and never play through.
    m_xEffect.m_uEffectFlags &= ~Kelto_AnimationAttachment_PFXState::RESTART_PENDING;
}

bool Kelto_AnimationAttachment_BoneRelativePFX::UpdateTransform(const Kelto_AnimationAttachment_BoneTransform* pxBones,
                                                                const Kelto_Hierarchy* pxSkin, bool bWorldSpace)
{
    // The qualified name calls the base's version directly; an unqualified call would recurse into
    // this method.
    if (!Kelto_AnimationAttachment_BoneRelative::UpdateTransform(pxBones, pxSkin, bWorldSpace))
        return false;
    // Reached only once the bone placement has succeeded, so a failed placement leaves the effect
    // where it was.
    return MoveEffectCopy(*this, m_xEffect.m_uEffectGuid,
                          (m_xEffect.m_uEffectFlags & Kelto_AnimationAttachment_PFXState::RESTART_PENDING) != 0);
}

Kelto_AnimationAttachment* Kelto_AnimationAttachment_BoneRelativePFX::Clone(Kelto_Animation* pxNewParent)
{
    Kelto_AnimationAttachment_BoneRelativePFX* pxClone = KELTO_NEW Kelto_AnimationAttachment_BoneRelativePFX(*this);
    if (!pxClone)
        return nullptr;
    FinishClone(*pxClone, pxNewParent);
    return pxClone;
}

u32 Kelto_AnimationAttachment_BoneRelativePFX::GetTypeID()
{
    // Different text from the marker kind, so the two particle classes can be told apart by ID
    // although they hold the same effect state.
    static const u32 s_uID = Kelto_GetHashID("Kelto_AnimationAttachment_BoneRelativePFX");
    return s_uID;
}
