/*
 * Runs one particle effect for one client entity, through a handle into the installed effect
 * system. A create message builds the entity, ReadClientCreateData fills in its state and
 * description, and PostCreateInitialise spawns the effect if the entity is active. SpawnEffect
 * settles the start progress and calls CreateEffect, during which the effect system calls back
 * OnEffectCreated to set the new effect up. Activate and deactivate messages go through
 * SetEffectActive; Update serves random re-trigger effects. A non-zero handle may outlive its
 * effect, so SetEffectActive and Update ask IsEffectValid first.
 */
#include "kelto/independent/entity/particlegenerator/kelto_cliententity_pfx_effect.h"

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_message.h"

#include <cmath>

namespace
{
// Reports that level data or the server's create messages can repeat.
Kelto_ReportLimiter s_xUnreadCreateData;
Kelto_ReportLimiter s_xNoTemplate;
Kelto_ReportLimiter s_xNotCreated;
Kelto_ReportLimiter s_xBadUpdate;

Kelto_PFX_EntityEffects*& Effects()
{
    static Kelto_PFX_EntityEffects* s_pxEffects = nullptr;
    return s_pxEffects;
}
} // namespace

// Only the pointer is kept, and nothing here deletes the system. Once it is set to null, later
// spawns produce no effect.
void Kelto_ClientEntity_PFX_Effect::SetEffectSystem(Kelto_PFX_EntityEffects* pxEffects) { Effects() = pxEffects; }
Kelto_PFX_EntityEffects* Kelto_ClientEntity_PFX_Effect::GetEffectSystem() { return Effects(); }

Kelto_HashedList<Kelto_ClientEntity_PFX_Effect>& Kelto_ClientEntity_PFX_Effect::GetList()
{
    static Kelto_HashedList<Kelto_ClientEntity_PFX_Effect> s_xList(8);
    return s_xList;
}

Kelto_ClientEntity_PFX_Effect* Kelto_ClientEntity_PFX_Effect::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

Kelto_ClientEntity_PFX_Effect::Kelto_ClientEntity_PFX_Effect(u16 usClassification, u32 uGuid)
    : Kelto_Entity(usClassification, uGuid), Kelto_Entity_Client(usClassification, uGuid, false),
      m_uEffect(INVALID_EFFECT_ID), m_fStartProgress(0.0f), m_fRetriggerCountdown(0.0f), m_xPosition(0.0f, 0.0f, 0.0f)
{
    m_xOrientation.SetIdentity();
    GetList().AddToList(this, true);
}

Kelto_ClientEntity_PFX_Effect::~Kelto_ClientEntity_PFX_Effect()
{
    // The effect dies with the entity; its state no longer matters.
    if (m_uEffect != INVALID_EFFECT_ID && Effects())
        Effects()->StopEffect(m_uEffect, true);
    m_uEffect = INVALID_EFFECT_ID;
    GetList().RemoveFromList(this);
}

Kelto_Entity_Client* Kelto_ClientEntity_PFX_Effect::CreateFromCreateMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
    {
        KELTO_ASSERT(pxMessage, "No message to create from!");
        return nullptr;
    }
    if (pxMessage->GetID() != KELTO_MSG_CLIENTCREATE)
    {
        KELTO_ASSERT(pxMessage->GetID() == KELTO_MSG_CLIENTCREATE, "Can only create from create message");
        return nullptr;
    }
    // The sender's GUID becomes this entity's own. The server entity sends its create message
    // under its own GUID, so both halves share one, and the server half finds this entity by it.
    Kelto_ClientEntity_PFX_Effect* pxEntity =
        KELTO_NEW Kelto_ClientEntity_PFX_Effect(KeltoEntityClass_PFX_Effect, pxMessage->GetFromGuid());
    pxEntity->HandleMessage(pxMessage);
    return pxEntity;
}

bool Kelto_ClientEntity_PFX_Effect::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return Kelto_Entity::HandleMessage(pxMessage);
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_DESTRUCT:
        // The effect goes at once and does not wait for the destructor.
        StopEffect(true);
        MarkForDestruction();
        return true;
    case KELTO_MSG_ACTIVATE:
        SetEffectActive(true);
        return true;
    case KELTO_MSG_DEACTIVATE:
        SetEffectActive(false);
        return true;
    case KELTO_MSG_CLIENTCREATE:
    {
        Kelto_Chunk_Memory_Stream xStream(pxMessage->GetDataSize(), pxMessage->GetConstData());
        ReadClientCreateData(xStream);
        // A reader that takes more or fewer bytes than the message holds is reported, but the
        // entity keeps what it has read.
        if (xStream.GetPosition() != pxMessage->GetDataSize())
            KELTO_LIMITED_ASSERTF(s_xUnreadCreateData,
                                  "Failed to read all data in client creation chunk for entity %d, %d bytes unread, "
                                  "this is bad, call a coder",
                                  static_cast<int>(GetGuid()),
                                  static_cast<int>(pxMessage->GetDataSize()) - static_cast<int>(xStream.GetPosition()));
        return true;
    }
    default:
        return Kelto_Entity::HandleMessage(pxMessage);
    }
}

void Kelto_ClientEntity_PFX_Effect::ReadClientCreateData(Kelto_Chunk_Stream& xStream)
{
    u8 ucOwn = 0;
    u8 ucTemplate = 0;
    xStream >> ucOwn >> ucTemplate;
    m_xPFXEffectData.Read(xStream, m_xPosition, m_xOrientation);
    xStream >> m_fStartProgress;
    // The entity is active only if both its own state and its template's are, and frozen if either
    // is. Own ACTIVE with template 0 gives 0. Own ACTIVE with template ACTIVE and FROZEN gives
    // both bits, which fails the equality test below, so the entity is not put on the update list
    // here.
    u8 ucState = ucOwn;
    if (!(ucTemplate & KELTO_ENTITY_STATE_ACTIVE))
        ucState &= static_cast<u8>(~KELTO_ENTITY_STATE_ACTIVE);
    if (ucTemplate & KELTO_ENTITY_STATE_FROZEN)
        ucState |= KELTO_ENTITY_STATE_FROZEN;
    SetActiveValue(ucState);
    if (m_xPFXEffectData.IsRandomRetrigger() && ucState == KELTO_ENTITY_STATE_ACTIVE && !IsInUpdateList())
        AddToUpdatableList();
}

void Kelto_ClientEntity_PFX_Effect::PostCreateInitialise()
{
    // Reading the create data only records the state; the effect itself starts here, when
    // position, description and start progress are in place.
    if (IsActive())
        SpawnEffect();
}

u32 Kelto_ClientEntity_PFX_Effect::CreateEffect(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                                u32 uTemplateHash, const Kelto_PFX_Volume* pxVolume)
{
    // Without an installed particle system there is no effect, and nothing to report.
    if (!Effects())
        return INVALID_EFFECT_ID;
    const u32 uEffect =
        Effects()->Create(xPosition, xOrientation, uTemplateHash, pxVolume, CREATE_FLAGS, GetGuid(), this);
    if (uEffect == INVALID_EFFECT_ID)
        KELTO_LIMITED_ASSERTF(s_xNotCreated,
                              "Failed to create effect for PFX effect entity '%d'. Looking for PFX template with ID '%x'",
                              (int)GetGuid(), uTemplateHash);
    return uEffect;
}

// Runs inside CreateEffect, before SpawnEffect has stored the handle. m_uEffect does not name this
// effect yet, so the calls here must use uEffect.
void Kelto_ClientEntity_PFX_Effect::OnEffectCreated(u32 uEffect)
{
    if (!Effects())
        return;
    Effects()->SetCollisionPlane(uEffect, m_xPFXEffectData.m_xCollisionPlanePoint,
                                 m_xPFXEffectData.m_xCollisionPlaneNormal);
    // With both flags set, render type 2 wins.
    if (m_xPFXEffectData.m_uFlags & Kelto_Entity_PFX_EffectData::FLAG_RENDER_TYPE_2)
        Effects()->SetRenderType(uEffect, 2);
    else if (m_xPFXEffectData.m_uFlags & Kelto_Entity_PFX_EffectData::FLAG_RENDER_TYPE_4)
        Effects()->SetRenderType(uEffect, 4);
    if (m_xPFXEffectData.UsesSpline() && m_xPFXEffectData.m_pxSpline)
        Effects()->SetSpline(uEffect, m_xPFXEffectData.m_pxSpline, false);
    // A start progress of 0 leaves the effect at its beginning, even for a random re-trigger
    // effect.
    if (m_fStartProgress > 0.0f)
    {
        // A random re-trigger effect starts anywhere in its life: its copies need not agree.
        if (m_xPFXEffectData.IsRandomRetrigger())
            m_fStartProgress = Kelto_Random::GetFloatInRange(0.0f, 1.0f);
        Effects()->SetLifeFraction(uEffect, m_fStartProgress);
    }
}

void Kelto_ClientEntity_PFX_Effect::SpawnEffect()
{
    // An earlier effect is stopped first, or storing the new handle would lose track of it.
    // StopEffect also clears the active state, which is why it is set again at the end.
    if (m_uEffect != INVALID_EFFECT_ID)
        StopEffect(true);
    m_fRetriggerCountdown = 0.0f;
    const u32 uTemplateHash = m_xPFXEffectData.m_uEffectTemplateHash;
    if (uTemplateHash == 0)
        KELTO_LIMITED_ASSERTF(s_xNoTemplate, "%s", "No template");
    bool bLooping = false;
    const bool bTemplate = Effects() && Effects()->FindEffectTemplate(uTemplateHash, bLooping);
    // Fits the server's progress to the template. For a looping one only the fraction counts: 2.25
    // becomes 0.25, and exactly 1 becomes 0, the beginning. A one-shot at 1 or more is over and is
    // not spawned. If the template is not found there is nothing to judge by, and creation is
    // still tried.
    if (m_fStartProgress > 0.0f && !m_xPFXEffectData.IsRandomRetrigger() && bTemplate)
    {
        if (bLooping)
            m_fStartProgress = std::fmod(m_fStartProgress, 1.0f);
        else if (m_fStartProgress >= 1.0f)
        {
            // The server's copy has already finished.
            SetActive(false);
            return;
        }
    }
    m_uEffect = CreateEffect(m_xPosition, m_xOrientation, uTemplateHash,
                             m_xPFXEffectData.m_xVolume.m_uType != Kelto_PFX_Volume::TYPE_NONE
                                 ? &m_xPFXEffectData.m_xVolume
                                 : nullptr);
    // Set even when no effect was made. A random re-trigger entity then has no handle and a
    // countdown of 0, so its next update tries again.
    SetActive(true);
}

void Kelto_ClientEntity_PFX_Effect::StopEffect(bool bImmediately)
{
    m_fRetriggerCountdown = 0.0f;
    SetActive(false);
    if (m_uEffect == INVALID_EFFECT_ID)
        return;
    if (Effects())
        Effects()->StopEffect(m_uEffect, bImmediately);
    // A gradual stop keeps the handle, so SetEffectActive can restart the same effect while it is
    // still valid.
    if (bImmediately)
        m_uEffect = INVALID_EFFECT_ID;
}

void Kelto_ClientEntity_PFX_Effect::SetEffectActive(bool bOn)
{
    // The handle alone does not prove a living effect: one that ran out by itself leaves its old
    // handle here.
    const bool bAlive = m_uEffect != INVALID_EFFECT_ID && Effects() && Effects()->IsEffectValid(m_uEffect);
    if (bOn)
    {
        if (bAlive)
            Effects()->RestartEffect(m_uEffect);
        else
            SpawnEffect();
        SetActive(true);
        // An entity created inactive was not added by ReadClientCreateData, so a random re-trigger
        // effect joins the update list on activation. The check keeps it from being added twice.
        if (m_xPFXEffectData.IsRandomRetrigger() && !IsInUpdateList())
            AddToUpdatableList();
        return;
    }
    if (bAlive)
        StopEffect(false);
    SetActive(false);
}

void Kelto_ClientEntity_PFX_Effect::MoveEffect(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                               bool bFlag)
{
    // Stored even when no effect is running, so that the next spawn uses the new place.
    m_xPosition = xPosition;
    m_xOrientation = xOrientation;
    if (Effects())
        Effects()->MoveEffect(m_uEffect, xPosition, xOrientation, bFlag);
}

f32 Kelto_ClientEntity_PFX_Effect::GetEffectProgress()
{
    // Inactive reads as a finished life. The server half can pass this on while it is still active
    // itself, and a client that receives 1 for a one-shot does not play it again.
    if (!IsActive())
        return 1.0f;
    if (m_uEffect == INVALID_EFFECT_ID || !Effects())
        return 0.0f;
    return Effects()->GetLifeFraction(m_uEffect);
}

void Kelto_ClientEntity_PFX_Effect::Update()
{
    if (!m_xPFXEffectData.IsRandomRetrigger() || !IsActive())
    {
        KELTO_LIMITED_ASSERTF(s_xBadUpdate, "%s", "Should only be updating active random re-trigger effects");
        return;
    }
    if (m_uEffect == INVALID_EFFECT_ID)
    {
        // With a drawn delay of 2.0 and frames of 0.5, four updates bring the countdown to 0 and
        // the fourth one spawns.
        m_fRetriggerCountdown -= Kelto_Timers::GetGameFrameTime();
        if (m_fRetriggerCountdown <= 0.0f)
            SpawnEffect();
        return;
    }
    // A living effect needs nothing. When it has died, this update only clears the handle and
    // draws the delay; counting starts with the next update, which the cleared handle sends into
    // the branch above.
    if (!Effects() || !Effects()->IsEffectValid(m_uEffect))
    {
        m_uEffect = INVALID_EFFECT_ID;
        m_fRetriggerCountdown =
            Kelto_Random::GetFloatInRange(m_xPFXEffectData.m_fRetriggerDelayMin, m_xPFXEffectData.m_fRetriggerDelayMax);
    }
}
