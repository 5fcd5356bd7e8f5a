/*
 * Runs one particle effect from creation to its end: it builds sources from a template, ages and
 * moves them, keeps a bounding box, and drives lights and a sound beside them. Create constructs,
 * initialises and, unless the effect is parked, starts it; Update later takes it from running to
 * stopping, and Kill parks it or marks it destroyed. Marking does not delete the object. Lights
 * and sounds have their own update calls for the main thread, because Update itself may run on
 * another one. The status flags carry messages between these paths, such as a sound still to be
 * started.
 */
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect.h"

#include <algorithm>
#include <cmath>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_templatestorage.h"

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/kelto_spline.h"
#include "kelto/independent/light/kelto_photon.h"
#include "kelto/independent/light/kelto_photon_system.h"
#include "kelto/independent/sound/kelto_soundevent.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_group.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_particle_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_particlesource.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_source.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_source_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_trail.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_trail_template.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "kelto/pc/core/kelto_platform_multithread.h"

namespace
{
// Makes the sources of all effects. While it is null each source comes out null, and the loops
// over m_apxSources have to allow for that.
Kelto_PFX_SourceFactory* s_pxSourceFactory = nullptr;

// A curve never read from data has no samples and reaches nowhere.
float LargestSample(const Kelto_Graph<float>& rxGraph)
{
    const float* pfSamples = rxGraph.GetDiscreteSamples();
    // Starting from 0 means a curve with only negative samples also counts as having no reach.
    float fLargest = 0.0f;
    for (u32 u = 0; pfSamples && u < rxGraph.GetNumberOfDiscreteSamples(); ++u)
        fLargest = std::max(fLargest, pfSamples[u]);
    return fLargest;
}
}

Kelto_PFX_Effect::Kelto_PFX_Effect(u32 uTemplateHash, u16 usCreationFlags, u32 uCreatorGuid)
    : m_pxTemplate(Kelto_PFX_EffectTemplateStorage::Get().Find(uTemplateHash, true)), m_uEffectID(KELTO_PFX_INVALID_EFFECT_ID),
      m_eState(KELTO_PFX_EFFECT_RUNNING), m_xDisplacement(0.0f, 0.0f, 0.0f), m_xPosition(0.0f, 0.0f, 0.0f),
      m_fNormalisedAge(0.0f), m_uCreatorGuid(uCreatorGuid), m_uStatusFlags(INITIAL_STATUS),
      m_usCreationFlags(usCreationFlags), m_ucVisibleCameraMask(0xFF), m_xCollisionPoint(0.0f, 0.0f, 0.0f),
      m_xCollisionNormal(0.0f, 0.0f, 0.0f), m_iSoundHandle(-1), m_fLongestLifetime(0.0f), m_fDragScale(1.0f),
      m_fReleaseRateScale(1.0f), m_fEmissionSpeedScale(1.0f),
      m_pxRandom(new Kelto_RandomGenerator((int)Kelto_Random::GetGenerator().GetRawValue())), m_fSweptTimer(0.0f),
      m_bAddedInstance(false), m_axStartVectors{Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 0.0f)},
      m_pxSpline(nullptr)
{
    // The boxes are placeholders at the origin until InitialiseFromTemplate knows the position.
    m_xLocalBoundingBox.SetZero();
    m_xSweptBox.SetToPoint(m_xPosition);
    m_xPreviousSweptBox.SetToPoint(m_xPosition);
    m_xOrientation.SetIdentity();
    m_xBoundingBox.SetZero();
    m_xRenderBoundingBox.SetZero();
    // Done last, when the other members have their values, since registration hands out this
    // pointer. The ID it gives is what Create returns.
    m_uEffectID = Kelto_PFX_System::RegisterEffect(this);
}

Kelto_PFX_Effect::~Kelto_PFX_Effect()
{
    // Only an effect that counted itself in takes itself out. The constructor finds the template
    // too, but the count is raised in InitialiseFromTemplate, which sets m_bAddedInstance with it.
    if (m_pxTemplate && m_bAddedInstance)
    {
        Kelto_PFX_Effect_Template* pxTemplate = const_cast<Kelto_PFX_Effect_Template*>(m_pxTemplate);
        KELTO_ASSERTF(pxTemplate->m_uInstanceCount,
                      "this PFX template says it has no instances but we're destroying one. Creator Guid %u",
                      m_uCreatorGuid);
        // The count is unsigned, so taking one from zero would wrap round to a huge number.
        if (pxTemplate->m_uInstanceCount)
            --pxTemplate->m_uInstanceCount;
    }
    for (Kelto_PFX_Source* pxSource : m_apxSources)
        delete pxSource;
    // Without this flag the spline belongs to whoever passed it to SetSpline and must outlive its
    // use here.
    if (m_uStatusFlags & FLAG_SPLINE_OWNED)
        delete m_pxSpline;
    m_apxSources.clear();
    // A sound outliving its effect would play on with nobody to stop it.
    if (m_iSoundHandle != -1)
        Kelto_SoundEvent_System::StopEvent(&m_iSoundHandle, -1.0f, true);
    DestroyPhotons(0);
}

// Returns the new effect's ID, or the invalid ID when the hash is unset, the system refuses
// another effect, or initialisation leaves the effect destroyed.
u32 Kelto_PFX_Effect::Create(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, u32 uTemplateHash,
                             const void* pParameterBlock, u32 uCreationFlags, u32 uCreatorGuid,
                             Kelto_PFX_EffectInitialiser* pxInitialiser)
{
    if (uTemplateHash == KELTO_HASH_ID_UNSET)
    {
        KELTO_ASSERTF(false, "Kelto_PFX_Effect::Create called with unset template hash. Creator Guid %u", uCreatorGuid);
        return KELTO_PFX_INVALID_EFFECT_ID;
    }
    if (!Kelto_PFX_System::CanCreateEffect())
        return KELTO_PFX_INVALID_EFFECT_ID;
    // Creation flags are stored in 16 bits; anything above them is dropped here.
    const u16 usFlags = (u16)(uCreationFlags & 0xFFFFu);
    Kelto_PFX_Effect* pxEffect = new Kelto_PFX_Effect(uTemplateHash, usFlags, uCreatorGuid);
    pxEffect->InitialiseFromTemplate(xPosition, xOrientation, uTemplateHash, pParameterBlock, usFlags, uCreatorGuid);
    // A failed effect stays registered: the next dependency update deletes it.
    if (pxEffect->GetState() == KELTO_PFX_EFFECT_DESTROYED || pxEffect->GetEffectID() == KELTO_PFX_INVALID_EFFECT_ID)
        return KELTO_PFX_INVALID_EFFECT_ID;
    // Applied last, so the initialiser finds the sources in place and an effect that has already
    // started unless it was created parked. A failed effect does not get this far.
    if (pxInitialiser)
        pxInitialiser->Apply(pxEffect);
    return pxEffect->GetEffectID();
}

u32 Kelto_PFX_Effect::CreateWithDirection(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection,
                                          u32 uTemplateHash, const void* pParameterBlock, u32 uCreationFlags,
                                          u32 uCreatorGuid, Kelto_PFX_EffectInitialiser* pxInitialiser)
{
    Kelto_Matrix_3x3 xOrientation;
    Kelto_Matrix_3x3::FromDirection(xOrientation, xDirection);
    return Create(xPosition, xOrientation, uTemplateHash, pParameterBlock, uCreationFlags, uCreatorGuid, pxInitialiser);
}

void Kelto_PFX_Effect::SetSourceFactory(Kelto_PFX_SourceFactory* pxFactory)
{
    s_pxSourceFactory = pxFactory;
}

Kelto_PFX_Source* Kelto_PFX_Effect::CreateTrailSource(const Kelto_Vector_3& xPosition,
                                                      const Kelto_Matrix_3x3& xOrientation, u32 uTrailTemplateHash)
{
    return s_pxSourceFactory ? s_pxSourceFactory->CreateTrailSource(this, xPosition, xOrientation, uTrailTemplateHash)
                             : nullptr;
}

// Makes one source per template entry, links particle sources to their trails, starts or parks the
// effect and enters it in the registries its features need. One entry with a known template is
// enough to make the effect usable, so a few missing templates do not fail it.
void Kelto_PFX_Effect::InitialiseFromTemplate(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                              u32 uTemplateHash, const void* pParameterBlock, u16 usCreationFlags,
                                              u32 uCreatorGuid)
{
    m_xPosition = xPosition;
    m_xOrientation = xOrientation;
    m_uCreatorGuid = uCreatorGuid;
    m_usCreationFlags = usCreationFlags;
    m_xSweptBox.SetToPoint(m_xPosition);
    m_xPreviousSweptBox.SetToPoint(m_xPosition);
    // Remembers how the sources were placed. With a parameter block they sit at the effect's own
    // transform, and PlaceSource must then leave out the entries' local offsets when it moves
    // them.
    if (pParameterBlock)
        m_uStatusFlags |= FLAG_SOURCES_USE_TRANSFORM;
    else
        m_uStatusFlags &= ~(u32)FLAG_SOURCES_USE_TRANSFORM;

    m_pxTemplate = Kelto_PFX_EffectTemplateStorage::Get().Find(uTemplateHash, true);
    if (!m_pxTemplate)
    {
        KELTO_ASSERTF(false, "No template found for effect (0x%08x) (%s) (%f, %f, %f). Creator guid(%d)", uTemplateHash,
                      "unnamed", (double)xPosition.x, (double)xPosition.y, (double)xPosition.z,
                      (int)uCreatorGuid);
        // Leaves before the instance count is raised, so the destructor has nothing to take back.
        m_eState = KELTO_PFX_EFFECT_DESTROYED;
        return;
    }
    // Templates are shared and handed out as const; the instance count is the one field changed
    // through this cast.
    Kelto_PFX_Effect_Template* pxTemplate = const_cast<Kelto_PFX_Effect_Template*>(m_pxTemplate);
    ++pxTemplate->m_uInstanceCount;
    m_bAddedInstance = true;
    m_apxSources.reserve(m_pxTemplate->m_uNumSources);

    bool bUsable = false;
    bool bLit = false;
    for (u32 u = 0; u < m_pxTemplate->m_uNumSources; ++u)
    {
        const Kelto_PFX_SourceEntry& rxEntry = m_pxTemplate->m_pxSources[u];
        Kelto_PFX_Source* pxSource = nullptr;
        if (rxEntry.m_bIsTrail)
        {
            const Kelto_PFX_Trail_Template* pxTrail =
                Kelto_PFX_TrailTemplateStorage::Get().Find(rxEntry.m_uTemplateHash, true);
            if (pxTrail)
            {
                bUsable = true;
                // The longest life among the entries tells how long a particle can linger where
                // the effect has been. Update uses it as the period after which old positions
                // leave the swept box.
                if (pxTrail->m_fLifetime > m_fLongestLifetime)
                    m_fLongestLifetime = pxTrail->m_fLifetime;
            }
            pxSource = CreateTrailSource(m_xPosition, m_xOrientation, rxEntry.m_uTemplateHash);
        }
        else
        {
            // Without a parameter block the entry's local position is turned by the effect's
            // orientation and added to its position, and the entry's emission volume is passed in
            // the block's place.
            if (pParameterBlock)
                pxSource = CreateSource(this, m_xPosition, m_xOrientation, rxEntry.m_uTemplateHash, pParameterBlock);
            else
                pxSource = CreateSource(this, m_xPosition + rxEntry.m_xLocalPosition * m_xOrientation,
                                        m_xOrientation * rxEntry.m_xLocalOrientation, rxEntry.m_uTemplateHash,
                                        &rxEntry.m_xEmissionVolume);
            const Kelto_PFX_Source_Template* pxSourceTemplate =
                Kelto_PFX_SourceTemplateStorage::Get().Find(rxEntry.m_uTemplateHash, true);
            if (pxSourceTemplate)
            {
                bUsable = true;
                const Kelto_PFX_Particle_Template* pxParticle =
                    Kelto_PFX_ParticleTemplateStorage::Get().Find(pxSourceTemplate->m_uParticleTemplateHash, true);
                if (pxParticle)
                {
                    // A negative variation is ignored: lifetime 2 with variation 0.5 counts as
                    // 2.5, with -0.5 as 2.
                    const float fLifetime =
                        pxParticle->m_fLifetime + (pxParticle->m_fLifetimeVariation > 0.0f ? pxParticle->m_fLifetimeVariation : 0.0f);
                    if (fLifetime > m_fLongestLifetime)
                        m_fLongestLifetime = fLifetime;
                    // One particle template with this bit is enough for the whole effect to be
                    // lit.
                    if (pxParticle->m_uFlags & 0x1u)
                        bLit = true;
                }
            }
        }
        // The index of a source is its entry's, so a failed one keeps its place.
        m_apxSources.push_back(pxSource);
    }

    // Needs a pass of its own, because an entry may name a trail that comes later in the list, and
    // both sources have to exist before they are joined.
    for (u32 u = 0; u < m_pxTemplate->m_uNumSources; ++u)
    {
        const s32 iTrail = m_pxTemplate->m_pxSources[u].m_iTrailIndex;
        // Passes over entries without a trail, with an index outside the list or one that names
        // something other than a trail, and over the trails themselves.
        if (iTrail < 0 || (u32)iTrail >= m_pxTemplate->m_uNumSources || !m_pxTemplate->m_pxSources[iTrail].m_bIsTrail ||
            m_pxTemplate->m_pxSources[u].m_bIsTrail)
            continue;
        Kelto_PFX_ParticleSource* pxParticles = dynamic_cast<Kelto_PFX_ParticleSource*>(m_apxSources[u]);
        Kelto_PFX_TrailSource* pxTrail = dynamic_cast<Kelto_PFX_TrailSource*>(m_apxSources[(u32)iTrail]);
        // A null slot gives a null cast, so a source that could not be made is simply not joined.
        if (pxParticles && pxTrail)
            pxParticles->AttachTrail(pxTrail);
    }

    if (bUsable)
    {
        if (bLit)
            Kelto_PFX_System::AddEffectToTree(this, KELTO_PFX_REGISTRY_LIT, true);
        // A parked effect has its sources but has not started; Restart sets it going, as it acts
        // on every state but running.
        if (m_usCreationFlags & CREATE_PARKED)
            m_eState = KELTO_PFX_EFFECT_STANDBY;
        else
            Start();
        // Comes after Start, which places the sources whose bounds are asked for.
        CalculateBoundingBox();
    }
    else
        m_eState = KELTO_PFX_EFFECT_DESTROYED;

    if (m_pxTemplate->m_uFlags & TEMPLATE_FORCE_HUD)
        m_usCreationFlags |= CREATE_HUD;
    if ((m_pxTemplate->m_uFlags & TEMPLATE_RENDER_HUD) || (m_usCreationFlags & CREATE_HUD))
        SetRenderType(KELTO_PFX_RENDER_TYPE_HUD);
    // Tested after the HUD case, so this render type wins when both apply.
    if (m_pxTemplate->m_uFlags & TEMPLATE_RENDER_PROJECT_EFFECTS)
        SetRenderType(KELTO_PFX_RENDER_TYPE_PROJECT_EFFECTS);
    if (m_pxTemplate->m_uFlags & TEMPLATE_FORCE_MAIN_THREAD)
        m_usCreationFlags |= CREATE_MAIN_THREAD;
    // The group is given the ID, not the pointer, and an effect that failed is kept out of it.
    if (m_pxTemplate->m_pxGroup && m_eState != KELTO_PFX_EFFECT_DESTROYED)
        Kelto_PFX_Group::AddEffect(m_pxTemplate->m_pxGroup, m_uEffectID);
    // Exists only for lit effects; UpdateLighting and GetLightingColour take a null here to mean
    // unlit.
    if (bLit)
        m_pxLighting.reset(new Kelto_PFX_EffectLighting());

    // An effect goes either into the main thread's registry or into the add queue, not both. The
    // template's force flag has been merged in above, so it counts here as well.
    if (m_usCreationFlags & CREATE_MAIN_THREAD)
        Kelto_PFX_System::AddEffectToTree(this, KELTO_PFX_REGISTRY_MAIN_THREAD, true);
    else
        Kelto_PFX_System::QueueAddEffect(this);
    if (m_pxTemplate->m_uSoundEventHash)
        Kelto_PFX_System::AddEffectToTree(this, KELTO_PFX_REGISTRY_SOUND, true);
    if (m_pxTemplate->m_uFlags & TEMPLATE_HAS_LIGHT)
        Kelto_PFX_System::AddEffectToTree(this, KELTO_PFX_REGISTRY_PHOTONS, true);
    if (m_usCreationFlags & CREATE_RENDER_BOUNDS)
        Kelto_PFX_System::AddEffectToTree(this, KELTO_PFX_REGISTRY_RENDER_BOUNDS, true);
}

// Moves one source to where its entry belongs under the given effect transform. The index must be
// valid and, unless the sources use the transform directly, the template must be set: neither is
// tested here.
void Kelto_PFX_Effect::PlaceSource(u32 uIndex, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3* pxOrientation,
                                   bool bTeleport)
{
    Kelto_PFX_Source* pxSource = m_apxSources[uIndex];
    if (!pxSource)
        return;
    if (m_uStatusFlags & FLAG_SOURCES_USE_TRANSFORM)
    {
        pxSource->Move(xPosition, pxOrientation, bTeleport);
        return;
    }
    const Kelto_PFX_SourceEntry& rxEntry = m_pxTemplate->m_pxSources[uIndex];
    // With a new orientation both the offset and the source's own orientation are derived from it.
    // Without one the offset is turned by the effect's present orientation, and null tells the
    // source that none was given. An entry 2 units along x in an unrotated effect at x 5 ends up
    // at x 7.
    if (pxOrientation)
    {
        const Kelto_Matrix_3x3 xSourceOrientation = *pxOrientation * rxEntry.m_xLocalOrientation;
        pxSource->Move(xPosition + rxEntry.m_xLocalPosition * *pxOrientation, &xSourceOrientation, bTeleport);
    }
    else
        pxSource->Move(xPosition + rxEntry.m_xLocalPosition * m_xOrientation, nullptr, bTeleport);
}

// Begins a cycle at age zero. The first start, Restart and each new round of a loop in Update come
// through here, so whatever is added here also happens once per loop.
void Kelto_PFX_Effect::Start()
{
    m_fNormalisedAge = 0.0f;
    for (u32 u = 0; u < m_apxSources.size(); ++u)
        if (m_apxSources[u])
        {
            m_apxSources[u]->Restart();
            PlaceSource(u, m_xPosition, &m_xOrientation, false);
        }
    m_eState = KELTO_PFX_EFFECT_RUNNING;
    // Only asks for the sound. Start can be reached from the threaded update, while sounds belong
    // to the main thread, so UpdateSound plays it later.
    if (m_pxTemplate && m_pxTemplate->m_uSoundEventHash)
        m_uStatusFlags |= FLAG_SOUND_PENDING;
    // The flag is dropped after use and set again by Kill. A loop that merely comes round does not
    // pregenerate at each cycle, but a restart after a kill does.
    if (m_pxTemplate && (m_pxTemplate->m_uFlags & TEMPLATE_LOOPING) && (m_pxTemplate->m_uFlags & TEMPLATE_PREGENERATE) &&
        (m_uStatusFlags & FLAG_PREGENERATE))
    {
        Pregenerate();
        m_uStatusFlags &= ~(u32)FLAG_PREGENERATE;
    }
}

void Kelto_PFX_Effect::Pregenerate()
{
    if (m_apxSources.empty())
    {
        KELTO_ASSERTF(false, "Kelto_PFX_Effect::Pregenerate. No sources. Creator Guid %u", m_uCreatorGuid);
        return;
    }
    // Each source is handed one full duration of the template, or 0 without a template.
    const float fDuration = m_pxTemplate ? m_pxTemplate->m_fDuration : 0.0f;
    for (Kelto_PFX_Source* pxSource : m_apxSources)
        if (pxSource)
            pxSource->Pregenerate(fDuration);
}

u8 Kelto_PFX_Effect::UpdateVisibility()
{
    u8 ucMask = 0;
    const s32 iCameras = Kelto_Camera::GetNumberOfCameras();
    // The low four creation flags name the cameras that may see the effect: flags 0x5 with only
    // camera 2 active give the mask 0x4. A mask of 0 makes Update treat the effect as unseen and
    // UpdateLighting skip it.
    for (s32 i = 0; i < iCameras && i < 4; ++i)
        if ((m_usCreationFlags & (1u << i)) && Kelto_Camera::IsCameraActive((u32)i))
            // No camera of this machine draws the world, so an active camera that may see the effect
            // counts as seeing it.
            ucMask |= (u8)(1u << i);
    m_ucVisibleCameraMask = ucMask;
    return ucMask;
}

void Kelto_PFX_Effect::Render()
{
    if (IsHidden())
        return;
    // Goes from the last source to the first. The unsigned index is tested before it is lowered,
    // so the loop ends at 0 without wrapping, also for an empty list.
    for (size_t u = m_apxSources.size(); u-- > 0;)
        if (m_apxSources[u])
            m_apxSources[u]->Render();
}

// Advances the effect by one frame: swept box, visibility, age, lighting, sources, and last the
// test for its end. The order counts, since the age decides which sources have reached their start
// time and the visibility which of them are queued for drawing.
void Kelto_PFX_Effect::Update()
{
    if (m_apxSources.empty() || !m_pxTemplate)
        return;
    const float fDt = Kelto_Timers::GetGameFrameTime();
    if (m_uStatusFlags & FLAG_TRACKING)
    {
        m_fSweptTimer += fDt;
        // Every period the current box becomes the previous one and a new one begins at the
        // present position. A place is thus covered for one to two lifetimes: with a longest
        // lifetime of 2 seconds, a position passed at 0.5 seconds is dropped at 4, when particles
        // released there have died.
        if (m_fSweptTimer >= m_fLongestLifetime)
        {
            m_fSweptTimer = 0.0f;
            m_xPreviousSweptBox = m_xSweptBox;
            m_xSweptBox.SetToPoint(m_xPosition);
            // Equal boxes mean the effect stood still for the whole period, so there is nothing
            // left to follow. SetPosition turns tracking on again at the next move.
            if (m_xPreviousSweptBox == m_xSweptBox)
                m_uStatusFlags &= ~(u32)FLAG_TRACKING;
            // The local box is relative to the effect, so adding it side by side covers the
            // particles around each place passed: a swept range of 0 to 10 and a local range of -1
            // to 1 give -1 to 11.
            Kelto_Bounding_Box xBox(m_xPreviousSweptBox.MinX + m_xLocalBoundingBox.MinX,
                                    m_xPreviousSweptBox.MaxX + m_xLocalBoundingBox.MaxX,
                                    m_xPreviousSweptBox.MinY + m_xLocalBoundingBox.MinY,
                                    m_xPreviousSweptBox.MaxY + m_xLocalBoundingBox.MaxY,
                                    m_xPreviousSweptBox.MinZ + m_xLocalBoundingBox.MinZ,
                                    m_xPreviousSweptBox.MaxZ + m_xLocalBoundingBox.MaxZ);
            SetBoundingBox(xBox);
        }
    }
    const bool bVisible = UpdateVisibility() != 0;
    const bool bLooping = (m_pxTemplate->m_uFlags & TEMPLATE_LOOPING) != 0;
    // Acts only on the change from unseen to seen, which is why FLAG_VISIBLE is read here before
    // it is updated below.
    if (bVisible && !(m_uStatusFlags & FLAG_VISIBLE) && bLooping && (m_pxTemplate->m_uFlags & TEMPLATE_PREGENERATE))
        Pregenerate();
    if (bVisible)
        m_uStatusFlags |= FLAG_VISIBLE;
    else
        m_uStatusFlags &= ~(u32)FLAG_VISIBLE;

    const float fDuration = m_pxTemplate->m_fDuration;
    // A duration of zero gives a step of zero instead of a division by nothing, and the age then
    // stays where it is.
    const float fStep = fDuration > 0.0f ? fDt / fDuration : 0.0f;
    m_fNormalisedAge += fStep;
    if (m_fNormalisedAge > 1.0f)
    {
        if (bLooping && m_eState == KELTO_PFX_EFFECT_RUNNING)
        {
            Start();
            // Start has set the age to 0, so this frame's step is put back. The overshoot is
            // dropped: 0.98 plus a step of 0.05 begins the new round at 0.05, not at 0.03.
            m_fNormalisedAge = fStep;
        }
        else
            m_eState = KELTO_PFX_EFFECT_STOPPING;
    }
    // The light probe reads the level's samples and casts its sun ray on the main thread only; the
    // particle system lights the effects of the threaded update after it.
    if (Kelto_Thread_System::IsMainThread())
        UpdateLighting();

    const u32 uRenderType = GetRenderType();
    Kelto_PFX_RenderTypeOverride* pxOverride = Kelto_PFX_System::GetRenderTypeOverride();
    // Only the pre-tonemap type can be redirected. The choice is made anew each frame and leaves
    // the stored render type alone.
    const bool bOverride = uRenderType == KELTO_PFX_RENDER_TYPE_PRE_TONEMAP && pxOverride && pxOverride->IsEnabled() &&
                           pxOverride->ShouldOverride(this);
    const u32 uQueue = bOverride ? (u32)KELTO_PFX_RENDER_TYPE_PROJECT_EFFECTS : uRenderType;
    const float fElapsed = m_fNormalisedAge * fDuration;
    for (u32 u = 0; u < m_apxSources.size(); ++u)
    {
        Kelto_PFX_Source* pxSource = m_apxSources[u];
        // Start times are seconds into the cycle and the test is strict. Duration 4 at age 0.25
        // gives 1 second: an entry starting at 0.5 runs, one starting at exactly 1 still waits.
        if (!pxSource || !(m_pxTemplate->m_pxSources[u].m_fStartTime < fElapsed))
            continue;
        // Unseen sources are updated as well and are told so; only the queueing below depends on
        // the visibility.
        pxSource->Update(bVisible, m_pxSpline);
        if (bVisible && !IsHidden())
            Kelto_PFX_System::AddToRenderQueue(uQueue, pxSource, u);
    }

    // A stopping effect lasts until its particles are gone and its sound handle is given up.
    // UpdateSound and StopSound let go of the handle, so an effect with a sound depends on them to
    // finish.
    if (m_eState == KELTO_PFX_EFFECT_STOPPING && m_iSoundHandle == -1)
    {
        bool bParticles = false;
        for (Kelto_PFX_Source* pxSource : m_apxSources)
            if (pxSource && pxSource->HasParticles())
                bParticles = true;
        if (!bParticles)
            Kill();
    }
}

// Turns the static and sun light at the effect's position into one colour for the whole effect. It
// does nothing for an unlit or unseen effect, so the last colour stays until the effect is seen
// again.
void Kelto_PFX_Effect::UpdateLighting()
{
    if (!m_pxTemplate || m_apxSources.empty() || m_ucVisibleCameraMask == 0 || !m_pxLighting)
        return;
    typedef Kelto_LightCoefficients Light;
    Light xLight;
    m_pxLighting->m_xSample.SetPosition(m_xPosition);
    m_pxLighting->m_xSample.GetStaticAndSunLighting(xLight);
    // Each term drawn towards its grey by the template's amount.
    const float fDesaturate = std::min(1.0f, std::max(0.0f, m_pxTemplate->m_fLightingBlend));
    for (u32 uTerm = 0; uTerm < Light::TERMS_PER_CHANNEL; ++uTerm)
    {
        // The grey uses luminance weights. At full blend a term of 1, 0, 0 becomes 0.3 in all
        // three channels; at 0 it is unchanged.
        const float fGrey = 0.3f * xLight.At(0, uTerm) + 0.59f * xLight.At(1, uTerm) + 0.11f * xLight.At(2, uTerm);
        for (u32 uChannel = 0; uChannel < 3; ++uChannel)
            xLight.At(uChannel, uTerm) += (fGrey - xLight.At(uChannel, uTerm)) * fDesaturate;
    }
    float afColour[3];
    for (u32 uChannel = 0; uChannel < 3; ++uChannel)
    {
        // Absolute values are summed so that terms of opposite sign cannot cancel each other out.
        float fSum = 0.0f;
        for (u32 uTerm = 0; uTerm < Light::TERMS_PER_CHANNEL; ++uTerm)
            fSum += std::fabs(xLight.At(uChannel, uTerm));
        afColour[uChannel] = 2.0f * fSum;
    }
    const float fMax = Kelto_PFX_System::GetMaxLightingLuminance();
    KELTO_ASSERT(fMax > 0.0f, "Luminance can't be -ve");
    const float fLuminance = 0.3f * afColour[0] + 0.59f * afColour[1] + 0.11f * afColour[2];
    // One factor for all three channels lowers the brightness and keeps the hue: a limit of 2 with
    // a luminance of 4 halves each. A limit that is not positive switches the clamp off.
    if (fMax > 0.0f && fLuminance > fMax)
        for (float& f : afColour)
            f *= fMax / fLuminance;
    m_pxLighting->m_xColour = Kelto_RGBA(afColour[0], afColour[1], afColour[2], 1.0f);
}

Kelto_RGBA Kelto_PFX_Effect::GetLightingColour() const
{
    // An unlit effect gets white, which leaves a colour multiplied by it unchanged.
    return m_pxLighting ? m_pxLighting->m_xColour : Kelto_RGBA(1.0f, 1.0f, 1.0f, 1.0f);
}

// Prepares m_apxPhotons for this frame's UpdatePhotons: room for one light per particle, or a
// single light in slot 0. It is called every frame and makes a light only where none exists.
void Kelto_PFX_Effect::CreatePhotons()
{
    if (m_pxTemplate->m_uFlags & TEMPLATE_LIGHT_PER_PARTICLE)
    {
        // The sources make the lights, one per particle, in slots reserved for the largest counts
        // their templates allow.
        if (m_apxPhotons.capacity() == 0)
        {
            // Runs while nothing has been reserved. The capacity outlives an emptied list, so
            // later frames normally skip the template lookups.
            size_t uSlots = 0;
            for (u32 u = 0; u < m_pxTemplate->m_uNumSources; ++u)
                if (IsLightSourceEntry(u))
                    if (const Kelto_PFX_Source_Template* pxSource =
                            Kelto_PFX_SourceTemplateStorage::Get().Find(m_pxTemplate->m_pxSources[u].m_uTemplateHash, true))
                        uSlots += pxSource->m_uMaxParticles;
            // The sum over the lighting entries is capped at MAX_PARTICLES, however large the
            // counts in the templates are.
            m_apxPhotons.reserve(std::min<size_t>(uSlots, Kelto_PFX_ParticleSource::MAX_PARTICLES));
        }
        m_uStatusFlags &= ~FLAG_LIGHT_ZERO;
        return;
    }
    if (m_apxPhotons.empty())
        m_apxPhotons.resize(1, nullptr);
    if (!m_apxPhotons[0])
    {
        m_apxPhotons[0] = Kelto_Photon_System::CreatePhoton();
        KELTO_ASSERTF(m_apxPhotons[0], "Failed to create photon. Creator Guid %u", m_uCreatorGuid);
    }
    // An effect lit as a whole owns just one light, so anything beyond slot 0 goes.
    DestroyPhotons(1);
    m_uStatusFlags &= ~FLAG_LIGHT_ZERO;
}

bool Kelto_PFX_Effect::IsLightSourceEntry(u32 uEntry) const
{
    // The template's stored entry index names the source whose particles light; -1 names all.
    const s32 iLightEntry = m_pxTemplate ? m_pxTemplate->m_iStoredValue : -1;
    return iLightEntry < 0 || (u32)iLightEntry == uEntry;
}

// Destroys the lights from slot uFirst on and shortens the list to match; 0 drops them all. Empty
// slots are passed over.
void Kelto_PFX_Effect::DestroyPhotons(size_t uFirst)
{
    for (size_t u = uFirst; u < m_apxPhotons.size(); ++u)
        if (m_apxPhotons[u])
            Kelto_Photon_System::DestroyPhoton(m_apxPhotons[u]);
    // The test keeps this from growing the list: resize with a larger count would add null slots.
    if (uFirst < m_apxPhotons.size())
        m_apxPhotons.resize(uFirst);
}

// Brings the effect's lights in line with its age and position. False means there is no light to
// go on with. An effect whose template or creation flags rule out lights still returns true.
bool Kelto_PFX_Effect::UpdatePhotons()
{
    KELTO_ASSERT(Kelto_Thread_System::IsMainThread(), "Photons should only be updated from main thread.");
    if (!m_pxTemplate)
        return false;
    // A parked effect gives its lights back; a restart has them made again through CreatePhotons.
    if (m_eState == KELTO_PFX_EFFECT_STANDBY)
    {
        DestroyPhotons(0);
        return false;
    }
    if (!(m_pxTemplate->m_uFlags & TEMPLATE_HAS_LIGHT) || (m_usCreationFlags & CREATE_NO_LIGHTS))
        return true;
    CreatePhotons();
    if (m_pxTemplate->m_uFlags & TEMPLATE_LIGHT_PER_PARTICLE)
    {
        // The count runs on from source to source, so the lights fill the list without gaps.
        // Whatever lies beyond it belonged to particles that no longer need a light and is
        // destroyed.
        u32 uUsed = 0;
        for (u32 u = 0; u < m_apxSources.size(); ++u)
            if (m_apxSources[u] && IsLightSourceEntry(u))
                m_apxSources[u]->UpdatePhotons(m_apxPhotons, uUsed);
        DestroyPhotons(uUsed);
        return true;
    }
    Kelto_Photon* pxPhoton = m_apxPhotons.empty() ? nullptr : m_apxPhotons[0];
    KELTO_ASSERTF(pxPhoton, "No photon. Creator Guid %u", m_uCreatorGuid);
    if (!pxPhoton)
        return false;
    const Kelto_Graph<float>& rxIntensity = m_pxTemplate->m_xLightIntensityGraph;
    const float fIntensity = rxIntensity.Evaluate(m_fNormalisedAge);
    // A looping effect runs through its curve again, so a dark moment does not end its light.
    if (!(m_pxTemplate->m_uFlags & TEMPLATE_LOOPING))
    {
        if (fIntensity <= 0.0f && !(m_uStatusFlags & FLAG_LIGHT_ZERO))
        {
            // Out for good unless the curve rises again later.
            const u32 uSamples = rxIntensity.GetNumberOfDiscreteSamples();
            const float* pfSamples = rxIntensity.GetDiscreteSamples();
            bool bLater = false;
            // Starts at the sample after the present age: with 11 samples at age 0.5 the search
            // begins at index 6. One later sample above zero is enough to keep the light.
            if (uSamples != 0 && pfSamples)
                for (u32 u = (u32)((float)(uSamples - 1) * m_fNormalisedAge + 1.0f); u < uSamples; ++u)
                    if (pfSamples[u] > 0.0f)
                        bLater = true;
            if (!bLater)
            {
                DestroyPhotons(0);
                return false;
            }
            m_uStatusFlags |= FLAG_LIGHT_ZERO;
        }
        else if (fIntensity > 0.0f)
            m_uStatusFlags &= ~FLAG_LIGHT_ZERO;
    }
    const Kelto_RGBA xColour = m_pxTemplate->m_xLightColourGraph.Evaluate(m_fNormalisedAge);
    pxPhoton->SetColour(xColour.r, xColour.g, xColour.b);
    // The intensity curve is used as the far end of the light's range, so a fading curve draws the
    // light's reach in.
    pxPhoton->SetRange(0.0f, fIntensity);
    pxPhoton->SetPosition(m_xPosition);
    const float* pfValues = m_pxTemplate->m_afLightValues;
    // The second value is the inner fraction of the reach kept at full strength; a fraction of 1 or
    // more would divide by nothing or turn the falloff round, and keeps the plain falloff.
    pxPhoton->SetFalloffExponent(pfValues[0]);
    // An inner fraction of 0.75 gives a scale of 4, a fraction of 0 the plain 1.
    pxPhoton->SetFalloffScale(pfValues[1] < 1.0f ? 1.0f / (1.0f - pfValues[1]) : 1.0f);
    pxPhoton->SetDistanceFade((m_pxTemplate->m_uFlags & TEMPLATE_LIGHT_FLAG) != 0, pfValues[2], pfValues[3]);
    return true;
}

// The gravity position is the effect's own, so it moves with SetPosition.
bool Kelto_PFX_Effect::GetGravityPosition(Kelto_Vector_3* pxPosition)
{
    KELTO_ASSERTF(pxPosition, "Null pointer given to GetGravityPosition");
    if (!pxPosition)
        return false;
    *pxPosition = m_xPosition;
    return true;
}

// The block is either the caller's own or the address of the template entry's emission volume, as
// InitialiseFromTemplate chose. Null without a factory, and the null then takes the source's slot.
Kelto_PFX_Source* Kelto_PFX_Effect::CreateSource(Kelto_PFX_Effect* pxEffect, const Kelto_Vector_3& xPosition,
                                                 const Kelto_Matrix_3x3& xOrientation, u32 uSourceTemplateHash,
                                                 const void* pParameterBlock)
{
    return s_pxSourceFactory ? s_pxSourceFactory->CreateParticleSource(pxEffect, xPosition, xOrientation,
                                                                       uSourceTemplateHash, pParameterBlock)
                             : nullptr;
}

// Carries out one command by its ID. -1 and 0 are reported as invalid, while other unlisted IDs
// are ignored without a word.
void Kelto_PFX_Effect::ExecuteCommand(s32 iCommand)
{
    switch (iCommand)
    {
    case -1:
    case 0:
        KELTO_ASSERT(false, "Invalid PFX command id");
        break;
    case KELTO_PFX_COMMAND_RESTART:
        Restart();
        break;
    case KELTO_PFX_COMMAND_STOP_EMITTING:
        Stop(false);
        break;
    case KELTO_PFX_COMMAND_STOP_NOW:
        Stop(true);
        break;
    case KELTO_PFX_COMMAND_RELEASE:
        Release();
        break;
    case KELTO_PFX_COMMAND_HIDE:
        SetHidden(true);
        break;
    case KELTO_PFX_COMMAND_SHOW:
        SetHidden(false);
        break;
    default:
        break;
    }
}

void Kelto_PFX_Effect::Restart()
{
    // A running effect is left alone, so a restart asked for every frame does not keep throwing it
    // back to age zero.
    if (m_eState == KELTO_PFX_EFFECT_RUNNING)
        return;
    // Without a template there are no entries to place, so only the age and the state are set.
    if (!m_pxTemplate)
    {
        m_fNormalisedAge = 0.0f;
        m_eState = KELTO_PFX_EFFECT_RUNNING;
        return;
    }
    Start();
}

// Stops in one of two ways. Now kills the sources and goes straight to Kill; otherwise the sources
// are told to end softly, and Update finishes the effect once no particle and no sound is left.
void Kelto_PFX_Effect::Stop(bool bNow)
{
    if (bNow)
    {
        // At once and without its stop event: an effect parked in standby would keep a looping
        // sound going for ever, or start one still waiting for a listener. A restart asks again.
        StopSound(true);
        m_uStatusFlags &= ~(u32)FLAG_SOUND_PENDING;
        for (Kelto_PFX_Source* pxSource : m_apxSources)
            if (pxSource)
                pxSource->Kill(true);
        Kill();
    }
    else if (m_eState == KELTO_PFX_EFFECT_RUNNING)
    {
        // Reached only from running: a second soft stop changes nothing, and a parked effect is
        // not pulled back into stopping.
        for (Kelto_PFX_Source* pxSource : m_apxSources)
            if (pxSource)
                pxSource->Kill(false);
        m_eState = KELTO_PFX_EFFECT_STOPPING;
    }
}

// Unlike Kill this ignores CREATE_STANDBY_ON_KILL, so it also ends an effect that would otherwise
// be parked for reuse. Sources, lights and sound stay until the destructor runs.
void Kelto_PFX_Effect::Release()
{
    m_eState = KELTO_PFX_EFFECT_DESTROYED;
}

void Kelto_PFX_Effect::Kill()
{
    m_eState = (m_usCreationFlags & CREATE_STANDBY_ON_KILL) ? KELTO_PFX_EFFECT_STANDBY : KELTO_PFX_EFFECT_DESTROYED;
    // Lets the next Start pregenerate a looping effect again.
    m_uStatusFlags |= FLAG_PREGENERATE;
}

void Kelto_PFX_Effect::SetHidden(bool bHidden)
{
    if (bHidden)
        m_uStatusFlags |= FLAG_HIDDEN;
    else
        m_uStatusFlags &= ~(u32)FLAG_HIDDEN;
}

// Marks the effect as part of the threaded update. SetCameraMask, SetMainThreadUpdate and
// SetCollisionPlane assert that this is off, because they write fields without a lock.
void Kelto_PFX_Effect::SetAddedToThreadedUpdate(bool bAdded)
{
    if (bAdded)
        m_uStatusFlags |= FLAG_ADDED_TO_THREADED_UPDATE;
    else
        m_uStatusFlags &= ~(u32)FLAG_ADDED_TO_THREADED_UPDATE;
}

void Kelto_PFX_Effect::SetRenderType(u32 uRenderType)
{
    // The render type shares the word with the status flags, so only its own bits are replaced,
    // and a value too large for them is cut off by the mask instead of spilling into a flag.
    m_uStatusFlags = (m_uStatusFlags & ~(u32)RENDER_TYPE_MASK) | ((uRenderType << RENDER_TYPE_SHIFT) & RENDER_TYPE_MASK);
}

// Moves the effect and everything attached: the box first, then the sources, then the
// displacement, and last the stored position. A null orientation keeps the present one. The box
// work is skipped when the position is unchanged, while the sources are placed again in any case.
void Kelto_PFX_Effect::SetPosition(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3* pxOrientation, bool bTeleport)
{
    const bool bLocal = (m_usCreationFlags & CREATE_CARRY_PARTICLES) != 0;
    if (m_pxTemplate && xPosition != m_xPosition)
    {
        Kelto_Bounding_Box xBox;
        // Carried particles travel along and leave nothing behind, so the local box around the new
        // position is enough.
        if (bLocal)
        {
            xBox = Kelto_Bounding_Box(xPosition.x + m_xLocalBoundingBox.MinX, xPosition.x + m_xLocalBoundingBox.MaxX,
                                      xPosition.y + m_xLocalBoundingBox.MinY, xPosition.y + m_xLocalBoundingBox.MaxY,
                                      xPosition.z + m_xLocalBoundingBox.MinZ, xPosition.z + m_xLocalBoundingBox.MaxZ);
        }
        else
        {
            // First move after standing still. Both boxes begin at the old position, because
            // particles already released are still there.
            if (!(m_uStatusFlags & FLAG_TRACKING))
            {
                m_uStatusFlags |= FLAG_TRACKING;
                m_xSweptBox.SetToPoint(m_xPosition);
                m_xPreviousSweptBox.SetToPoint(m_xPosition);
                m_fSweptTimer = 0.0f;
            }
            m_xSweptBox.Enclose(xPosition);
            // The box covers this period's positions, those of the previous one and the local
            // extent around them: a first move from x 0 to x 5 with a local range of -1 to 1 gives
            // -1 to 6.
            Kelto_Bounding_Box xSwept = m_xSweptBox;
            xSwept.Enclose(m_xPreviousSweptBox);
            xBox = Kelto_Bounding_Box(xSwept.MinX + m_xLocalBoundingBox.MinX, xSwept.MaxX + m_xLocalBoundingBox.MaxX,
                                      xSwept.MinY + m_xLocalBoundingBox.MinY, xSwept.MaxY + m_xLocalBoundingBox.MaxY,
                                      xSwept.MinZ + m_xLocalBoundingBox.MinZ, xSwept.MaxZ + m_xLocalBoundingBox.MaxZ);
        }
        SetBoundingBox(xBox);
    }
    // Particles carried along leave the effect without a velocity of its own.
    const bool bCarry = bTeleport || bLocal || (m_pxTemplate && (m_pxTemplate->m_uFlags & TEMPLATE_LOCAL_SPACE));
    if (m_pxTemplate)
        for (u32 u = 0; u < m_apxSources.size(); ++u)
            PlaceSource(u, xPosition, pxOrientation, bCarry);
    // A local-space effect moves its particles rigidly, so it keeps the displacement it had.
    if (!bLocal)
        m_xDisplacement = (bCarry || (m_pxTemplate && m_fNormalisedAge == 0.0f)) ? Kelto_Vector_3(0.0f, 0.0f, 0.0f) : xPosition - m_xPosition;
    // Written only now, since the swept box and the displacement above still need the old
    // position.
    m_xPosition = xPosition;
    if (pxOrientation)
        m_xOrientation = *pxOrientation;
}

// Null has two meanings: an index outside the list, which is reported, or an entry whose source
// could not be made, which is not.
Kelto_PFX_Source* Kelto_PFX_Effect::GetSource(u32 uIndex) const
{
    if (uIndex >= m_apxSources.size())
    {
        KELTO_ASSERTF(false, "Source out of range. Creator Guid %u", m_uCreatorGuid);
        return nullptr;
    }
    return m_apxSources[uIndex];
}

// Computes the world box afresh and derives the local one from it. Update and SetPosition only
// shift the local box, so a change to the sources' reach needs a new call here.
void Kelto_PFX_Effect::CalculateBoundingBox()
{
    if (m_apxSources.empty() || !m_pxTemplate)
        return;
    Kelto_Bounding_Box xBox;
    xBox.SetEmpty();
    if (m_pxSpline)
    {
        // Particles ride the path, so the path's own points bound them better than the
        // sources' estimates from where they were placed; the ends only steer the curve.
        const u32 uPoints = m_pxSpline->GetNumberOfPoints();
        // Five points use 1 to 3, and fewer than three leave the box empty. Adding to u instead of
        // taking from the unsigned count avoids a wrap when there are no points.
        for (u32 u = 1; u + 1 < uPoints; ++u)
            xBox.Enclose(m_pxSpline->GetPoint(u));
        const float fExtent = GetLargestParticleExtent();
        // A minimum above the maximum marks the empty box, which must not be grown, or it might no
        // longer be recognised as empty below.
        if (xBox.MinX <= xBox.MaxX && fExtent > 0.0f)
            xBox.Grow(fExtent);
    }
    else
        for (Kelto_PFX_Source* pxSource : m_apxSources)
            if (pxSource)
                pxSource->ComputeBounds(xBox, m_pxTemplate->m_fDuration);
    // With nothing to enclose the box shrinks to the effect's position, and the local box becomes
    // zero.
    if (xBox.MinX > xBox.MaxX)
        xBox.SetToPoint(m_xPosition);
    // Relative to the effect: at x 10 a world range of 8 to 13 becomes -2 to 3.
    m_xLocalBoundingBox = Kelto_Bounding_Box(xBox.MinX - m_xPosition.x, xBox.MaxX - m_xPosition.x,
                                             xBox.MinY - m_xPosition.y, xBox.MaxY - m_xPosition.y,
                                             xBox.MinZ - m_xPosition.z, xBox.MaxZ - m_xPosition.z);
    SetBoundingBox(xBox);
}

// Tells how far a particle or trail can stick out from the path it rides, taken from the
// templates. CalculateBoundingBox grows the spline's box by it. Entries with missing templates are
// left out.
float Kelto_PFX_Effect::GetLargestParticleExtent() const
{
    float fLargest = 0.0f;
    const u32 uEntries = m_pxTemplate ? m_pxTemplate->m_uNumSources : 0;
    for (u32 u = 0; u < uEntries; ++u)
    {
        const Kelto_PFX_SourceEntry& rxEntry = m_pxTemplate->m_pxSources[u];
        float fExtent = 0.0f;
        if (rxEntry.m_bIsTrail)
        {
            const Kelto_PFX_Trail_Template* pxTrail = Kelto_PFX_TrailTemplateStorage::Get().Find(rxEntry.m_uTemplateHash, true);
            if (!pxTrail)
                continue;
            fExtent = LargestSample(pxTrail->m_xWidthGraph);
            // The offsets can all point the same way, so they add up: width 1, drift 0.5 and noise
            // 0.25 give 1.75. Curves whose flag is off do not count.
            if (pxTrail->m_uFlags & Kelto_PFX_Trail::FLAG_DRIFT)
                fExtent += LargestSample(pxTrail->m_xDriftGraph);
            if (pxTrail->m_uFlags & Kelto_PFX_Trail::FLAG_NOISE)
                fExtent += LargestSample(pxTrail->m_xNoiseAmplitudeGraph);
            if (pxTrail->m_uFlags & Kelto_PFX_Trail::FLAG_SHAPE_OFFSETS)
            {
                const Kelto_Graph<Kelto_Vector_3>& rxShape = pxTrail->m_xShapeOffsetGraph;
                float fLongest = 0.0f;
                for (u32 v = 0; rxShape.GetDiscreteSamples() && v < rxShape.GetNumberOfDiscreteSamples(); ++v)
                    fLongest = std::max(fLongest, rxShape.GetDiscreteSamples()[v].Magnitude());
                fExtent += fLongest;
            }
        }
        else
        {
            const Kelto_PFX_Source_Template* pxSource = Kelto_PFX_SourceTemplateStorage::Get().Find(rxEntry.m_uTemplateHash, true);
            const Kelto_PFX_Particle_Template* pxParticle =
                pxSource ? Kelto_PFX_ParticleTemplateStorage::Get().Find(pxSource->m_uParticleTemplateHash, true) : nullptr;
            if (!pxParticle)
                continue;
            fExtent = LargestSample(pxParticle->m_xSizeGraph);
        }
        // The entries ride the path independently, so the largest one decides, not their sum.
        fLargest = std::max(fLargest, fExtent);
    }
    return fLargest;
}

void Kelto_PFX_Effect::SetBoundingBox(const Kelto_Bounding_Box& rxBox)
{
    // The flag is needed because the stored box starts as zero: without it a first box of zero
    // would pass for unchanged and never be marked valid.
    if ((m_uStatusFlags & FLAG_BOX_VALID) && rxBox == m_xBoundingBox)
        return;
    // An oversized box is reported but still stored below.
    KELTO_ASSERTF(rxBox.GetSurfaceArea() < 1.0e9f, "Bounding-box is invalid - something's wrong with PFX %d of type %s",
                  (int)m_uEffectID,
                  m_pxTemplate && m_pxTemplate->m_xName.GetString() ? m_pxTemplate->m_xName.GetString() : "<Unknown>");
    m_xBoundingBox = rxBox;
    m_uStatusFlags |= FLAG_BOX_VALID;
}

void Kelto_PFX_Effect::SetNormalisedAge(float fAge)
{
    m_fNormalisedAge = fAge;
    // Sources count in seconds: age 0.5 of a 4 second template is 2. The age is not limited here,
    // and one above 1 makes the next Update loop or stop the effect.
    const float fSeconds = fAge * (m_pxTemplate ? m_pxTemplate->m_fDuration : 0.0f);
    for (Kelto_PFX_Source* pxSource : m_apxSources)
        if (pxSource)
            pxSource->SetAge(fSeconds);
}

void Kelto_PFX_Effect::SetReleaseRateScale(float fScale)
{
    KELTO_ASSERT(fScale >= 0.0f && fScale <= 1.0f, "Invalid scale value for release rate");
    // A value outside 0 to 1 is reported and then clamped, so 1.5 is stored as 1.
    m_fReleaseRateScale = fScale < 0.0f ? 0.0f : (fScale > 1.0f ? 1.0f : fScale);
}

void Kelto_PFX_Effect::SetCameraMask(u32 uMask)
{
    KELTO_ASSERT(!IsAddedToThreadedUpdate(), "This function should not be called for PFX effects in threaded update");
    // Replaces the camera bits and keeps the other creation flags in the same word.
    // UpdateVisibility reads them at the next Update.
    m_usCreationFlags = (u16)((m_usCreationFlags & ~(u32)CREATE_CAMERA_MASK) | (uMask & CREATE_CAMERA_MASK));
}

// Changes the flag alone and does not itself move the effect between the registry and the queue,
// which InitialiseFromTemplate chose from the flag at creation.
void Kelto_PFX_Effect::SetMainThreadUpdate(bool bOn)
{
    KELTO_ASSERT(!IsAddedToThreadedUpdate(), "This function should not be called for PFX effects in threaded update");
    if (bOn)
        m_usCreationFlags |= CREATE_MAIN_THREAD;
    else
        m_usCreationFlags &= (u16)~CREATE_MAIN_THREAD;
}

void Kelto_PFX_Effect::SetCollisionPlane(const Kelto_Vector_3& xPoint, const Kelto_Vector_3& xNormal)
{
    KELTO_ASSERT(!IsAddedToThreadedUpdate(), "This function should not be called for PFX effects in threaded update");
    m_xCollisionPoint = xPoint;
    m_xCollisionNormal = xNormal;
    // GetCollisionPlane goes by this flag, since a zero point and normal could not tell an unset
    // plane from a set one.
    m_uStatusFlags |= FLAG_COLLISION_PLANE;
}

// Either pointer may be null when only the other value is wanted. On false neither is written.
bool Kelto_PFX_Effect::GetCollisionPlane(Kelto_Vector_3* pxPoint, Kelto_Vector_3* pxNormal) const
{
    if (!(m_uStatusFlags & FLAG_COLLISION_PLANE))
        return false;
    if (pxPoint)
        *pxPoint = m_xCollisionPoint;
    if (pxNormal)
        *pxNormal = m_xCollisionNormal;
    return true;
}

void Kelto_PFX_Effect::SetPosition(const Kelto_PFX_MoveRequest& rxMove)
{
    // Unpacks a stored move: without the orientation mark null is passed, which keeps the present
    // orientation, and m_ucFlag becomes the teleport argument.
    SetPosition(rxMove.m_xPosition, rxMove.m_ucHasOrientation ? &rxMove.m_xOrientation : nullptr, rxMove.m_ucFlag != 0);
}

// Plays the template's sound if the instance limit and the listener's distance allow it. Otherwise
// it returns with FLAG_SOUND_PENDING still set, and UpdateSound tries again at its next call.
void Kelto_PFX_Effect::StartSound()
{
    KELTO_ASSERT(Kelto_Thread_System::IsMainThread(), "Sound events should only be updated from main thread.");
    // A sound that ends by itself is stopped to make room for the new one. An endless one is kept,
    // and the next test then returns because the handle is still in use.
    if (m_iSoundHandle != -1 && !Kelto_SoundEvent_System::IsEventEndless(m_iSoundHandle))
        Kelto_SoundEvent_System::StopEvent(&m_iSoundHandle, -1.0f, true);
    if (m_iSoundHandle != -1 || !m_pxTemplate)
        return;
    Kelto_SoundEvent* pxEvent = Kelto_SoundEvent_System::FindEvent(m_pxTemplate->m_uSoundEventHash);
    if (!pxEvent)
        return;
    if (pxEvent->GetLimitBehaviour() == 1)
    {
        u32 uMax = pxEvent->GetMaxInstances();
        // A limit of 0 stands for the system's default, and if that is 0 as well there is no
        // limit.
        if (uMax == 0)
            uMax = Kelto_SoundEvent_System::GetDefaultMaxInstances();
        if (uMax != 0 && Kelto_SoundEvent_System::GetInstanceCount(pxEvent->GetInstanceCountID()) >= uMax)
            return;
    }
    if (!Kelto_SoundEvent_System::IsInListenerRange(&m_xPosition, pxEvent->GetOuterRadius()))
        return;
    Kelto_SoundEvent_System::PlayEvent(pxEvent, &m_iSoundHandle, &m_xPosition, 1.0f, (s32)m_uCreatorGuid, 1.0f);
    m_uStatusFlags &= ~(u32)FLAG_SOUND_PENDING;
}

// Looks after the sound each frame: moves it with the effect, stops it out of range, gives up the
// handle of a finished one, or starts one that is pending.
void Kelto_PFX_Effect::UpdateSound()
{
    KELTO_ASSERT(Kelto_Thread_System::IsMainThread(), "Sound events should only be updated from main thread.");
    if (m_iSoundHandle != -1)
    {
        // An endless sound would hold its handle for good, and Update lets a stopping effect end
        // only when the handle is -1.
        if (m_eState == KELTO_PFX_EFFECT_STOPPING && Kelto_SoundEvent_System::IsEventEndless(m_iSoundHandle))
            Kelto_SoundEvent_System::StopEvent(&m_iSoundHandle, -1.0f, true);
        // StopEvent is given the address of the handle and may have reset it, so the calls below
        // must not go on with it unchecked.
        if (m_iSoundHandle == -1)
            return;
        if (Kelto_SoundEvent_System::IsEventPlaying(m_iSoundHandle))
        {
            Kelto_SoundEvent_System::SetEventPosition(m_iSoundHandle, &m_xPosition);
            Kelto_SoundEvent* pxEvent =
                m_pxTemplate ? Kelto_SoundEvent_System::FindEvent(m_pxTemplate->m_uSoundEventHash) : nullptr;
            if (pxEvent && !Kelto_SoundEvent_System::IsInListenerRange(&m_xPosition, pxEvent->GetOuterRadius()))
            {
                Kelto_SoundEvent_System::StopEvent(&m_iSoundHandle, -1.0f, true);
                // Asks for the sound again, so it returns once the listener is back in range.
                m_uStatusFlags |= FLAG_SOUND_PENDING;
            }
        }
        else
            Kelto_SoundEvent_System::StopEvent(&m_iSoundHandle, -1.0f, true);
    }
    else if (m_uStatusFlags & FLAG_SOUND_PENDING)
        StartSound();
}

void Kelto_PFX_Effect::StopSound(bool bNow)
{
    // The last argument is the reverse of bNow; the other stops in this class pass true, and only
    // an immediate stop passes false.
    if (m_iSoundHandle != -1)
        Kelto_SoundEvent_System::StopEvent(&m_iSoundHandle, -1.0f, !bNow);
}

const char* Kelto_PFX_Effect::GetStateName(s32 iState)
{
    switch (iState)
    {
    case KELTO_PFX_EFFECT_RUNNING:
        return "running";
    case KELTO_PFX_EFFECT_STOPPING:
        return "stopping";
    case KELTO_PFX_EFFECT_STANDBY:
        return "standby";
    case KELTO_PFX_EFFECT_DESTROYED:
        return "destroyed";
    default:
        return "INVALID";
    }
}

// Writes one tab-separated row per template entry to the source file, then one row with the totals
// to the effect file. Both begin with the effect ID and the creator and end with the state and
// visibility, so a new column has to be added to every branch.
void Kelto_PFX_Effect::DumpStats() const
{
    const char* const szState = GetStateName(m_eState);
    const char* const szVisible = m_ucVisibleCameraMask ? "Visible" : "Not visible";
    u32 uMaxParticles = 0;
    u32 uParticles = 0;
    const u32 uEntries = m_pxTemplate ? m_pxTemplate->m_uNumSources : 0;
    for (u32 u = 0; u < uEntries; ++u)
    {
        const Kelto_PFX_SourceEntry& rxEntry = m_pxTemplate->m_pxSources[u];
        Kelto_LogFile_Printf(KELTO_PFX_SOURCE_STATS_FILE, "%u\t%u\t", m_uEffectID, m_uCreatorGuid);
        if (rxEntry.m_bIsTrail)
        {
            const Kelto_PFX_Trail_Template* pxTrail = Kelto_PFX_TrailTemplateStorage::Get().Find(rxEntry.m_uTemplateHash, true);
            Kelto_LogFile_Printf(KELTO_PFX_SOURCE_STATS_FILE, "%s\t", pxTrail && pxTrail->m_xName.GetString() ? pxTrail->m_xName.GetString() : "NO TEMPLATE");
            // Trails have no particle counts; the dashes keep the columns in line with the
            // particle rows.
            Kelto_LogFile_Printf(KELTO_PFX_SOURCE_STATS_FILE, "%s", "-\t-\t");
        }
        else
        {
            const Kelto_PFX_Source_Template* pxSource =
                Kelto_PFX_SourceTemplateStorage::Get().Find(rxEntry.m_uTemplateHash, true);
            const u32 uMax = pxSource ? pxSource->m_uMaxParticles : 0;
            uMaxParticles += uMax;
            Kelto_LogFile_Printf(KELTO_PFX_SOURCE_STATS_FILE, "%s\t", pxSource && pxSource->m_xName.GetString() ? pxSource->m_xName.GetString() : "NO TEMPLATE");
            // The rows follow the template, not the source list, so the index is checked first. A
            // missing source counts as 0 live particles but still adds its template's maximum.
            const Kelto_PFX_ParticleSource* pxParticles =
                u < m_apxSources.size() ? dynamic_cast<const Kelto_PFX_ParticleSource*>(m_apxSources[u]) : nullptr;
            const u32 uLive = pxParticles ? pxParticles->GetNumParticles() : 0;
            uParticles += uLive;
            Kelto_LogFile_Printf(KELTO_PFX_SOURCE_STATS_FILE, "%u\t%u\t", uLive, uMax);
        }
        Kelto_LogFile_Printf(KELTO_PFX_SOURCE_STATS_FILE, "%s\t%s\n", szState, szVisible);
    }
    Kelto_LogFile_Printf(KELTO_PFX_EFFECT_STATS_FILE, "%u\t%u\t", m_uEffectID, m_uCreatorGuid);
    if (m_pxTemplate && m_pxTemplate->m_xName.GetString())
        Kelto_LogFile_Printf(KELTO_PFX_EFFECT_STATS_FILE, "%s\t", m_pxTemplate->m_xName.GetString());
    else
        Kelto_LogFile_Printf(KELTO_PFX_EFFECT_STATS_FILE, "%s", "No Template\t");
    Kelto_LogFile_Printf(KELTO_PFX_EFFECT_STATS_FILE, "%u\t%u\t%s\t%s\n", uParticles, uMaxParticles, szState, szVisible);
}

// Gives every trail source the same ray. The direction's length counts, because the ray ends at
// start plus direction.
void Kelto_PFX_Effect::SetTrailRay(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection)
{
    u32 uNumTrails = 0;
    for (Kelto_PFX_Source* pxSource : m_apxSources)
        if (Kelto_PFX_TrailSource* pxTrail = dynamic_cast<Kelto_PFX_TrailSource*>(pxSource))
        {
            pxTrail->SetRay(xStart, xDirection);
            ++uNumTrails;
        }
    KELTO_ASSERT(uNumTrails, "Kelto_PFX_Effect::SetTrailRay was called on effect with no trail sources");
    // The ray's two ends replace the stored box, while the local box stays as it was.
    Kelto_Bounding_Box xBox(xStart);
    xBox.Enclose(xStart + xDirection);
    SetBoundingBox(xBox);
}

// Gives every trail source the same path. pxPositions must hold uCount points; a null is reported
// and changes nothing.
void Kelto_PFX_Effect::SetTrailPath(const Kelto_Vector_3* pxPositions, u32 uCount, const Kelto_Vector_3* pxSides)
{
    KELTO_ASSERT(pxPositions, "Missing positions");
    if (!pxPositions)
        return;
    u32 uNumTrails = 0;
    for (Kelto_PFX_Source* pxSource : m_apxSources)
        if (Kelto_PFX_TrailSource* pxTrail = dynamic_cast<Kelto_PFX_TrailSource*>(pxSource))
        {
            pxTrail->SetPath(pxPositions, uCount, pxSides);
            ++uNumTrails;
        }
    KELTO_ASSERT(uNumTrails, "Kelto_PFX_Effect::SetTrailPath was called on effect with no trail sources");
    // The first point is read below, so an empty path stops here. The trails have been told of it,
    // but the box keeps its old value.
    if (!uCount)
        return;
    Kelto_Bounding_Box xBox(pxPositions[0]);
    for (u32 u = 1; u < uCount; ++u)
        xBox.Enclose(pxPositions[u]);
    SetBoundingBox(xBox);
}

void Kelto_PFX_Effect::SetTrailValue(float fValue)
{
    u32 uNumTrails = 0;
    for (Kelto_PFX_Source* pxSource : m_apxSources)
        if (Kelto_PFX_TrailSource* pxTrail = dynamic_cast<Kelto_PFX_TrailSource*>(pxSource))
        {
            // The value reaches the trails as their alpha; particle sources are passed over.
            pxTrail->SetAlpha(fValue);
            ++uNumTrails;
        }
    KELTO_ASSERT(uNumTrails, "");
}

void Kelto_PFX_Effect::SetSpline(const Kelto_Spline* pxSpline, bool bOwned)
{
    // Passing the same pointer again must not delete it, as it stays in use; such a call only
    // changes who owns it.
    if ((m_uStatusFlags & FLAG_SPLINE_OWNED) && m_pxSpline != pxSpline)
        delete m_pxSpline;
    m_pxSpline = pxSpline;
    // An owned spline is deleted by the destructor or by the next call with a different pointer.
    if (bOwned)
        m_uStatusFlags |= FLAG_SPLINE_OWNED;
    else
        m_uStatusFlags &= ~(u32)FLAG_SPLINE_OWNED;
    // The box comes from the spline while there is one and from the sources otherwise, so both
    // setting and clearing it call for a new box.
    CalculateBoundingBox();
}
