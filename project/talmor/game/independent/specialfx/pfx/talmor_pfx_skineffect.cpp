/*
 * Runs particles on the bones of an animated model, choosing the templates for each bone by the
 * volume of its box, with sounds and lights beside them. SetSourceTemplates must come first;
 * UpdateSources then builds the sources when the number of fitting bones changes and moves them
 * onto their bones. Update advances and queues the same sources, and Render draws them. All of
 * these share m_xSourceInfo, laid out bone by bone. SetState only requests the sounds, which the
 * next UpdateSources starts, and a stopping effect lives on until its last particles are gone.
 */
#include "project/talmor/game/independent/specialfx/pfx/talmor_pfx_skineffect.h"

#include <new>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/sound/kelto_soundevent.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_particlesource.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_source.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_source_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_templatestorage.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"

namespace
{
// The lists grow a little at a time: a set has a handful of templates and at most one sound.
template <class T>
bool Append(Kelto_Collection_Vector<T>& rxVector, const T& rxValue)
{
    // Capacity goes 0, 4, 8 and so on. When the growth fails, the value is not added and the
    // result is false.
    if (rxVector.GetSize() == rxVector.GetCapacity() && !rxVector.Reserve(rxVector.GetCapacity() + 4))
        return false;
    return rxVector.PushBack(rxValue);
}

// The flags tell how the box is to be taken: BuildSources passes 0 with the effect's box,
// UpdateSources FLAG_ORIENTED with a bone's own box.
Kelto_PFX_EmissionVolume BoxVolume(const Kelto_Bounding_Box& rxBox, u32 uFlags)
{
    Kelto_PFX_EmissionVolume xVolume;
    xVolume.m_uType = KELTO_PFX_VOLUME_BOX;
    xVolume.m_uFlags = uFlags;
    xVolume.m_xBox = rxBox;
    return xVolume;
}
} // namespace

// Callers get only the handle, since the constructor has already queued the effect with the
// particle system. A full system and a failed allocation give the same invalid handle.
u32 Talmor_PFX_SkinEffect::Create()
{
    if (!Kelto_PFX_System::CanCreateEffect())
        return KELTO_PFX_INVALID_EFFECT_ID;
    Talmor_PFX_SkinEffect* pxEffect = new (std::nothrow) Talmor_PFX_SkinEffect();
    return pxEffect ? pxEffect->GetEffectID() : KELTO_PFX_INVALID_EFFECT_ID;
}

Talmor_PFX_SkinEffect::Talmor_PFX_SkinEffect()
    : Kelto_PFX_Effect(0, usCREATION_FLAGS, NO_CREATOR_GUID), m_xPosition(0.0f, 0.0f, 0.0f),
      m_xVelocity(0.0f, 0.0f, 0.0f)
{
    // Inactive until its skin effect has placed the sources and starts it.
    Kelto_PFX_Effect::SetState(KELTO_PFX_EFFECT_STANDBY);
    Kelto_PFX_System::QueueAddEffect(this);
}

Talmor_PFX_SkinEffect::~Talmor_PFX_SkinEffect()
{
    // Sounds and sources go before the lists that hold their handles and pointers; destroying the
    // lists first would lose both.
    StopSounds(true);
    DeleteSources();
    m_xSourceInfo.Destroy();
    m_xSourceTemplates.Destroy();
    m_xSounds.Destroy();
}

void Talmor_PFX_SkinEffect::DeleteSources()
{
    for (u32 u = 0; u < m_xSourceInfo.GetSize(); ++u)
    {
        delete m_xSourceInfo[u].m_pxSource;
        m_xSourceInfo[u].m_pxSource = nullptr;
    }
    m_xSourceInfo.Clear();
    // With the count at 0, any fitting bone seen by UpdateSources leads to a new build.
    m_uBoneCount = 0;
}

// ---------------------------------------------------------------------------
// Set-up

void Talmor_PFX_SkinEffect::SetSourceTemplates(const Kelto_PFX_Effect_Template* pxSet, float fVolumeThreshold)
{
    if (!pxSet)
    {
        // A null set still adds an entry for index 0, with hash 0, so bones above its threshold
        // count as fitting.
        Append(m_xSourceTemplates, SourceTemplate{0, fVolumeThreshold, 0});
        return;
    }
    // -1 marks a sound that has no handle yet.
    if (pxSet->m_uSoundEventHash != 0)
        Append(m_xSounds, Sound{pxSet->m_uSoundEventHash, -1});
    for (u32 u = 0; u < pxSet->m_uNumSources; ++u)
    {
        const u32 uHash = pxSet->m_pxSources[u].m_uTemplateHash;
        if (!Kelto_PFX_SourceTemplateStorage::Get().DoesHashExist(uHash))
            KELTO_ASSERTF(false, "Unable to add source template with hash %X", uHash);
        // The index is the source's place within its own set, so sets added with different
        // thresholds offer alternatives for the same index, and FindTemplate chooses between them.
        Append(m_xSourceTemplates, SourceTemplate{uHash, fVolumeThreshold, u});
    }
    // Only the pointer is kept, so the set must outlive the effect. If several sets have a light,
    // the last one added is used.
    if (pxSet->m_uFlags & TEMPLATE_HAS_LIGHT)
        m_pxLightSet = pxSet;
}

// Picks the highest threshold strictly below the volume. With thresholds 0 and 0.5 for an index,
// volumes 0.3 and 0.5 both take the first entry, 0.6 takes the second, and 0 takes none. Between
// equal thresholds the later entry wins.
const Talmor_PFX_SkinEffect::SourceTemplate* Talmor_PFX_SkinEffect::FindTemplate(float fVolume, u32 uIndex) const
{
    const SourceTemplate* pxBest = nullptr;
    for (u32 u = 0; u < m_xSourceTemplates.GetSize(); ++u)
    {
        const SourceTemplate& rxEntry = m_xSourceTemplates[u];
        if (rxEntry.m_uIndex != uIndex || !(rxEntry.m_fThreshold < fVolume))
            continue;
        if (!pxBest || rxEntry.m_fThreshold >= pxBest->m_fThreshold)
            pxBest = &rxEntry;
    }
    return pxBest;
}

float Talmor_PFX_SkinEffect::BoneVolume(Kelto_Animation* pxAnimation, s32 iBone)
{
    const Kelto_Bounding_Box* pxBox = pxAnimation->GetSectionBox(iBone);
    // -1 sets a bone without a box apart from one whose box has no volume; callers skip negative
    // results.
    return pxBox ? pxBox->GetVolume() : -1.0f;
}

u32 Talmor_PFX_SkinEffect::CountBones(Kelto_Animation* pxAnimation) const
{
    if (!pxAnimation || !pxAnimation->GetSkin(0))
        return 1;
    // A player's own model carries its particles elsewhere.
    if (Talmor_ClientEntity_Actor::FindByGUID(pxAnimation->GetEntityGuid()))
        return 0;
    const s32 iBones = pxAnimation->GetSkin(0)->GetNumberOfBones();
    u32 uCount = 0;
    for (s32 i = 0; i < iBones; ++i)
    {
        const float fVolume = BoneVolume(pxAnimation, i);
        // Index 0 alone decides whether a bone fits. BuildSources repeats this test to find the
        // same bones, so the two must change together.
        if (fVolume >= 0.0f && FindTemplate(fVolume, 0))
            ++uCount;
    }
    return uCount;
}

bool Talmor_PFX_SkinEffect::CountSourceInfos(u32 uTemplates, u32 uBones, u32& ruEntries)
{
    // The list's bytes are counted in 32 bits too.
    static constexpr u32 uMAX_ENTRIES = 0xFFFFFFFFu / static_cast<u32>(sizeof(SourceInfo));
    ruEntries = 0;
    u32 uEntries = 0;
    // The product is tested before anything is reserved: 70000 templates on 70000 bones would be
    // 4,900,000,000, more than 32 bits hold, so the answer is false and ruEntries stays 0.
    if (__builtin_mul_overflow(uTemplates, uBones, &uEntries) || uEntries > uMAX_ENTRIES)
        return false;
    ruEntries = uEntries;
    return true;
}

void Talmor_PFX_SkinEffect::BuildSources(Kelto_Animation* pxAnimation)
{
    if (m_xSourceTemplates.GetSize() == 0)
    {
        KELTO_ASSERT(false, "PFX for skin effect has no source templates set!");
        return;
    }
    // The old sources go before the remaining checks, so every early return below leaves the
    // effect with no sources instead of ones built for another skin.
    DeleteSources();
    if (!pxAnimation)
    {
        KELTO_ASSERT(false, "Null animation pointer in skin effect");
        return;
    }
    const Kelto_Hierarchy* pxSkin = pxAnimation->GetSkin(0);
    if (!pxSkin)
    {
        KELTO_ASSERT(false, "Unable to find skin for skin effect");
        return;
    }
    const u32 uBones = CountBones(pxAnimation);
    if (uBones == 0)
        return;
    // Both counts come from data: a product that does not fit leaves the effect without sources.
    const u32 uTemplates = m_xSourceTemplates.GetSize();
    u32 uEntries = 0;
    if (!CountSourceInfos(uTemplates, uBones, uEntries) || !m_xSourceInfo.Reserve(uEntries))
    {
        KELTO_ASSERTF(false, "Too many skin effect sources: %u templates on %u bones", uTemplates, uBones);
        return;
    }
    // Every slot exists before the first is filled, because they are addressed by index below. A
    // slot that gets no source keeps its null, which the other loops skip.
    for (u32 u = 0; u < uEntries; ++u)
        m_xSourceInfo.PushBack(SourceInfo{nullptr, -1, Kelto_Vector_3(0.0f, 0.0f, 0.0f)});
    m_uBoneCount = uBones;

    Kelto_Matrix_3x3 xOrientation;
    pxAnimation->GetOrientationQuat().ToMatrix(xOrientation);
    // A first volume only; UpdateSources replaces it with the box of the source's bone.
    const Kelto_PFX_EmissionVolume xVolume = BoxVolume(GetBoundingBox(), 0);
    const s32 iSkinBones = pxSkin->GetNumberOfBones();
    s32 iNextBone = 0;
    for (u32 j = 0; j < uBones; ++j)
    {
        s32 iBone = -1;
        float fVolume = 0.0f;
        // The search resumes after the bone found last, so each fitting bone is taken once and in
        // rising order.
        for (s32 i = iNextBone; i < iSkinBones; ++i)
        {
            fVolume = BoneVolume(pxAnimation, i);
            if (fVolume >= 0.0f && FindTemplate(fVolume, 0))
            {
                iBone = i;
                break;
            }
        }
        if (iBone < 0)
        {
            KELTO_ASSERTF(false, "Failed to find a bone for source %d.", static_cast<int>(j));
            continue;
        }
        iNextBone = iBone + 1;
        for (u32 l = 0; l < uTemplates; ++l)
        {
            // The list's width is the number of template entries, not of distinct indices. Two
            // sets of two sources give four entries with indices 0, 1, 0, 1: the third bone found
            // owns slots 8 to 11, and slots 10 and 11 stay without a source because no entry has
            // index 2 or 3.
            SourceInfo& rxInfo = m_xSourceInfo[j * uTemplates + l];
            rxInfo.m_iBoneID = iBone;
            if (const SourceTemplate* pxTemplate = FindTemplate(fVolume, l))
                rxInfo.m_pxSource =
                    CreateSource(this, pxAnimation->GetPosition(), xOrientation, pxTemplate->m_uHash, &xVolume);
        }
    }
}

// ---------------------------------------------------------------------------
// Per frame

void Talmor_PFX_SkinEffect::UpdateSources(Kelto_Animation* pxAnimation)
{
    if (!pxAnimation)
    {
        KELTO_ASSERT(false, "Null animation pointer in skin effect");
        return;
    }
    // The effect's position is that of bone 0, or the model's own when that bone gives none.
    if (!pxAnimation->GetBoneTransform(0, &m_xPosition, nullptr, true))
        m_xPosition = pxAnimation->GetPosition();
    const Kelto_Hierarchy* pxSkin = pxAnimation->GetSkin(0);
    if (!pxSkin)
    {
        KELTO_ASSERT(false, "Unable to find skin for skin effect");
        return;
    }
    // Sounds start here and not in SetState, because playing them needs the model's position. The
    // request is cleared after one pass, whether or not each event was found.
    if (m_bRestartSounds)
    {
        for (u32 u = 0; u < m_xSounds.GetSize(); ++u)
        {
            Sound& rxSound = m_xSounds[u];
            if (Kelto_SoundEvent_System::IsEventPlaying(rxSound.m_iHandle))
                continue;
            // An event that has ended still holds its handle, which is released before PlayEvent
            // fills in a new one.
            if (rxSound.m_iHandle != -1)
                Kelto_SoundEvent_System::FinishWithHandle(&rxSound.m_iHandle);
            if (Kelto_SoundEvent* pxEvent = Kelto_SoundEvent_System::GetEvent(rxSound.m_uEventHash, false))
                Kelto_SoundEvent_System::PlayEvent(pxEvent, &rxSound.m_iHandle, &pxAnimation->GetPosition(), 1.0f,
                                                   Kelto_PFX_System::SOUND_SOURCE_GUID, 1.0f);
        }
        m_bRestartSounds = false;
    }
    const u32 uBones = CountBones(pxAnimation);
    if (uBones == 0)
        return;
    // A build that failed leaves the count at 0, so it is tried again on the next call.
    if (uBones != m_uBoneCount)
        BuildSources(pxAnimation);

    const bool bRunning = GetState() == KELTO_PFX_EFFECT_RUNNING;
    const s32 iSkinBones = pxSkin->GetNumberOfBones();
    Kelto_Bounding_Box xWhole;
    bool bAny = false;
    for (u32 u = 0; u < m_xSourceInfo.GetSize(); ++u)
    {
        SourceInfo& rxInfo = m_xSourceInfo[u];
        if (!rxInfo.m_pxSource)
            continue;
        Kelto_Bounding_Box xBoneBox;
        // A bone without a box is treated as a point at its own position.
        xBoneBox.SetZero();
        if (rxInfo.m_iBoneID >= 0 && rxInfo.m_iBoneID < iSkinBones)
            if (const Kelto_Bounding_Box* pxBox = pxAnimation->GetSectionBox(rxInfo.m_iBoneID))
                xBoneBox = *pxBox;
        Kelto_Vector_3 xBonePosition = pxAnimation->GetPosition();
        Kelto_Matrix_3x3 xBoneOrientation = pxAnimation->GetOrientation();
        // When the bone has no transform, the model's placement is set again, whatever the call
        // may have written.
        if (!pxAnimation->GetBoneTransform(rxInfo.m_iBoneID, &xBonePosition, &xBoneOrientation, true))
        {
            xBonePosition = pxAnimation->GetPosition();
            xBoneOrientation = pxAnimation->GetOrientation();
        }
        if (bRunning)
        {
            // Taken before the move, so that Update's difference is the way covered since the last
            // call: from x = 1.0 to 1.2 it is 0.2, a distance per update and not per second.
            rxInfo.m_xLastPosition = rxInfo.m_pxSource->GetPosition();
            rxInfo.m_pxSource->Move(xBonePosition, &xBoneOrientation, false);
        }
        else
        {
            // While the effect is not running, the last position is the new one, so a source
            // placed far from its old spot starts with no velocity.
            rxInfo.m_xLastPosition = xBonePosition;
            rxInfo.m_pxSource->Move(xBonePosition, &xBoneOrientation, true);
        }
        // The box stays in the bone's own space here, and the orientation flag goes with it. The
        // turned and shifted copy below serves only the effect's bounds.
        if (Kelto_PFX_ParticleSource* pxParticles = dynamic_cast<Kelto_PFX_ParticleSource*>(rxInfo.m_pxSource))
            pxParticles->SetVolume(BoxVolume(xBoneBox, Kelto_PFX_Volume::FLAG_ORIENTED));
        Kelto_Bounding_Box xWorldBox;
        xWorldBox.Transform(xBoneBox, xBoneOrientation, false);
        xWorldBox += xBonePosition;
        xWhole.Enclose(xWorldBox);
        bAny = true;
    }
    // Without a single source nothing was enclosed, so the effect keeps its former box.
    if (bAny)
    {
        xWhole.Grow(0.1f);
        SetBoundingBox(xWhole);
    }
    // Only sounds still playing follow the model.
    for (u32 u = 0; u < m_xSounds.GetSize(); ++u)
        if (Kelto_SoundEvent_System::IsEventPlaying(m_xSounds[u].m_iHandle))
            Kelto_SoundEvent_System::SetEventPosition(m_xSounds[u].m_iHandle, &pxAnimation->GetPosition());
}

// Does the whole work of the frame itself, without calling the engine's Update. It relies on
// UpdateSources for the last positions.
void Talmor_PFX_SkinEffect::Update()
{
    const bool bVisible = UpdateVisibility() != 0;
    const bool bRunning = GetState() == KELTO_PFX_EFFECT_RUNNING;
    for (u32 u = 0; u < m_xSourceInfo.GetSize(); ++u)
    {
        SourceInfo& rxInfo = m_xSourceInfo[u];
        Kelto_PFX_Source* pxSource = rxInfo.m_pxSource;
        if (!pxSource)
            continue;
        // Velocity and position belong to the effect but are set anew before each source's update,
        // so a source that asks the effect through GetGravityPosition during that update gets its
        // own place. After the loop they hold the last source's values.
        m_xVelocity = pxSource->GetPosition() - rxInfo.m_xLastPosition;
        m_xPosition = pxSource->GetPosition();
        pxSource->Update(bVisible, nullptr);
        if (bVisible && !IsHidden())
            Kelto_PFX_System::AddToRenderQueue(GetRenderType(), pxSource, u);
        // Bone particles go on for as long as the effect runs.
        if (bRunning)
            if (Kelto_PFX_ParticleSource* pxParticles = dynamic_cast<Kelto_PFX_ParticleSource*>(pxSource))
                if (pxParticles->GetNormalisedAge() >= 1.0f)
                    pxParticles->Restart();
    }
    if (GetState() != KELTO_PFX_EFFECT_STOPPING)
        return;
    // One source that still has particles puts off the end, so they can fade out; the check is
    // made again at the next update.
    for (u32 u = 0; u < m_xSourceInfo.GetSize(); ++u)
        if (m_xSourceInfo[u].m_pxSource && m_xSourceInfo[u].m_pxSource->HasParticles())
            return;
    StopSound(true);
    // False leaves the events their fade-out, unlike the destructor, which stops them immediately.
    StopSounds(false);
    Kill();
}

void Talmor_PFX_SkinEffect::Render()
{
    if (GetState() == KELTO_PFX_EFFECT_STANDBY)
        return;
    if (GetState() == KELTO_PFX_EFFECT_DESTROYED)
    {
        KELTO_ASSERT(false, "Trying to render a destroyed PFX effect!");
        return;
    }
    for (u32 u = 0; u < m_xSourceInfo.GetSize(); ++u)
        if (m_xSourceInfo[u].m_pxSource)
            m_xSourceInfo[u].m_pxSource->Render();
}

bool Talmor_PFX_SkinEffect::UpdatePhotons()
{
    // The lights are the particle set's: lent to the engine's light update for the call.
    if (!m_pxLightSet)
        return false;
    // The effect's own template must be put back before returning, or later calls would work with
    // the light set's.
    const Kelto_PFX_Effect_Template* pxOwn = GetTemplate();
    SetTemplate(m_pxLightSet);
    const bool bKeep = Kelto_PFX_Effect::UpdatePhotons();
    SetTemplate(pxOwn);
    return bKeep;
}

bool Talmor_PFX_SkinEffect::GetGravityPosition(Kelto_Vector_3* pxPosition)
{
    if (!pxPosition)
        return false;
    *pxPosition = m_xPosition;
    return true;
}

// ---------------------------------------------------------------------------
// State and sounds

void Talmor_PFX_SkinEffect::SetState(u32 uState)
{
    if (uState > STATE_DESTROYED)
    {
        KELTO_ASSERTF(false, "Tried putting Talmor_PFX_SkinEffect into bad state: %d", static_cast<int>(uState));
        return;
    }
    // Only the change into running counts: setting the state again while it runs neither restarts
    // the sounds nor registers the lights twice.
    if (uState == STATE_RUNNING && GetState() != KELTO_PFX_EFFECT_RUNNING)
    {
        m_bRestartSounds = true;
        if (m_pxLightSet)
            Kelto_PFX_System::AddEffectToTree(this, KELTO_PFX_REGISTRY_PHOTONS, false);
    }
    // The cast passes the number through unchanged, so the STATE_ values must stay equal to the
    // engine's.
    Kelto_PFX_Effect::SetState(static_cast<Kelto_PFX_EffectState>(uState));
    // Comes after the state is stored, so the light update can already see the effect as inactive.
    if (uState == STATE_INACTIVE && m_pxLightSet)
        UpdatePhotons();
}

void Talmor_PFX_SkinEffect::StopSounds(bool bImmediately)
{
    for (u32 u = 0; u < m_xSounds.GetSize(); ++u)
    {
        Sound& rxSound = m_xSounds[u];
        if (rxSound.m_iHandle == -1)
            continue;
        const Kelto_SoundEvent* pxEvent = Kelto_SoundEvent_System::FindEvent(rxSound.m_uEventHash);
        // An event that can no longer be found has no fade time to ask for, and -1.0 is passed in
        // its place.
        Kelto_SoundEvent_System::StopEvent(&rxSound.m_iHandle, pxEvent ? pxEvent->GetFadeOutTime() : -1.0f,
                                           !bImmediately);
    }
}
