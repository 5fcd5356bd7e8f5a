/*
 * Blends the effects of the volumes around the camera and applies the result once per frame.
 * Volumes containing the camera get an entry keyed by GUID, and the entry outlives the camera's
 * visit so that its weight can ramp down afterwards. Each update gathers entries, moves their
 * weights, cuts them by priority, turns the volumes' effects into states and applies those.
 * Entries persist between frames, while states are normally created, applied and deleted within
 * one update. Volumes are reached through an interface, so the pass can run on a supplied set
 * instead of the client entities.
 */
#include "kelto/independent/specialfx/effectvolume/kelto_effectvolume_camera.h"

#include <algorithm>

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/entity/triggers/effectvolume/kelto_cliententity_effectvolume.h"
#include "kelto/independent/entity/triggers/effectvolume/kelto_effectvolume_effect.h"
#include "kelto/independent/entity/triggers/effectvolume/kelto_effectvolume_entityparameters.h"
#include "kelto/independent/rendering/kelto_fog.h"
#include "kelto/independent/specialfx/effectvolume/kelto_effectvolume_effectstate.h"
#include "kelto/independent/volume/kelto_volumegroup.h"

namespace
{
// One client effect volume as the pass sees it.
class ClientVolume : public Kelto_EffectVolume_Camera_Volume
{
public:
    explicit ClientVolume(Kelto_ClientEntity_EffectVolume* px) : m_px(px) {}
    u32 GetGuid() const override { return m_px->GetGuid(); }
    bool IsActive() const override { return m_px->IsActive(); }
    bool FullGroupContains(const Kelto_Vector_3& x) const override
    {
        return m_px->GetParameters().GetVolumeGroup().ContainsPoint(x);
    }
    bool FadeGroupContains(const Kelto_Vector_3& x) const override
    {
        return m_px->GetParameters().GetFalloffVolumeGroup().ContainsPoint(x);
    }
    f32 GetFadeFactor(const Kelto_Vector_3& x) const override { return m_px->GetParameters().GetFalloffFraction(x); }
    f32 GetFadeInTime() const override { return m_px->GetParameters().GetFadeInTime(); }
    f32 GetFadeOutTime() const override { return m_px->GetParameters().GetFadeOutTime(); }
    u32 GetPriority() const override { return m_px->GetParameters().GetPriority(); }
    u32 GetNumEffects() const override { return m_px->GetParameters().GetNumberOfEffects(); }
    // The caller owns the returned state. Null means there is no effect at that index, and
    // ApplyVolumeEffects skips it.
    Kelto_EffectVolume_EffectState* CreateState(u32 u) const override
    {
        Kelto_EffectVolume_Effect* pxEffect = m_px->GetParameters().GetEffect(u);
        return pxEffect ? pxEffect->CreateState() : nullptr;
    }

private:
    // Borrowed, never deleted here. Views are rebuilt on every request, so none is relied on after
    // its entity may have gone.
    Kelto_ClientEntity_EffectVolume* m_px;
};

// Hands out pointers into its own two vectors. They are separate so that a FindVolume call does
// not disturb the list from GetVolumes.
class ClientVolumes : public Kelto_EffectVolume_Camera_Volumes
{
public:
    void GetVolumes(std::vector<const Kelto_EffectVolume_Camera_Volume*>& rapxOut) override
    {
        m_axViews.clear();
        Kelto_HashedList_It<Kelto_ClientEntity_EffectVolume> xIt(&Kelto_ClientEntity_EffectVolume::GetList(), true);
        for (; !xIt.IsFinished(); xIt.Next())
            m_axViews.emplace_back(xIt.GetCurrent());
        // Addresses are taken only once every view is in place, because emplace_back can
        // reallocate and would leave earlier pointers dangling.
        for (const ClientVolume& rx : m_axViews)
            rapxOut.push_back(&rx);
    }
    const Kelto_EffectVolume_Camera_Volume* FindVolume(u32 uGuid) override
    {
        Kelto_ClientEntity_EffectVolume* px = Kelto_ClientEntity_EffectVolume::FindByGUID(uGuid);
        // An entity marked for destruction counts as gone, so UpdateWeight zeroes its entry at
        // once instead of fading it out.
        if (!px || px->IsMarkedForDestruction())
            return nullptr;
        // The single element is overwritten by the next successful call, so a caller must finish
        // with one result before looking up another.
        m_axFound.assign(1, ClientVolume(px));
        return &m_axFound[0];
    }

private:
    std::vector<ClientVolume> m_axViews;
    std::vector<ClientVolume> m_axFound;
};

Kelto_EffectVolume_Camera_Volumes* s_pxVolumes = nullptr;

const int EFFECT_VOLUMES_PROFILE = 3;

Kelto_EffectVolume_Camera_Volumes& Volumes()
{
    static ClientVolumes s_xClient;
    return s_pxVolumes ? *s_pxVolumes : s_xClient;
}
} // namespace

bool Kelto_EffectVolume_Camera_EntityData::Read(Kelto_Chunk_Stream& rxStream)
{
    u32 uVersion = 0;
    rxStream >> uVersion;
    // Older versions are accepted and read with the same layout; only newer ones are refused.
    if (uVersion > STREAM_VERSION)
    {
        KELTO_ASSERT(false, "Unexpected Kelto_EffectVolume_Camera_EntityData chunk version");
        return false;
    }
    // A record cut short leaves the entry as it was rather than half read.
    if (rxStream.GetBytesLeft() < 12)
        return false;
    rxStream >> m_uVolumeGuid >> m_uPriority >> m_fWeight;
    return true;
}

void Kelto_EffectVolume_Camera_EntityData::Write(Kelto_Chunk_Stream& rxStream) const
{
    // The order must match Read. m_bKeep is not stored.
    rxStream << STREAM_VERSION << m_uVolumeGuid << m_uPriority << m_fWeight;
}

Kelto_EffectVolume_Camera::~Kelto_EffectVolume_Camera() { Clear(); }

Kelto_EffectVolume_Camera& Kelto_EffectVolume_Camera::Get()
{
    static Kelto_EffectVolume_Camera s_xCamera;
    return s_xCamera;
}

void Kelto_EffectVolume_Camera::Initialise()
{
    Kelto_EffectVolume_Effect::SetStateMaker(&Kelto_EffectVolume_StateFactory::Get());
    Get().Clear();
}

void Kelto_EffectVolume_Camera::Reset() { Get().Clear(); }

void Kelto_EffectVolume_Camera::Shutdown() { Get().Clear(); }

// The set is not owned and must stay alive while installed. Null brings back the client entities.
void Kelto_EffectVolume_Camera::SetVolumes(Kelto_EffectVolume_Camera_Volumes* pxVolumes) { s_pxVolumes = pxVolumes; }

void Kelto_EffectVolume_Camera::FrameUpdate()
{
    // Held in a local so that the timer's start and stop agree even if the setting changes during
    // the update.
    const bool bProfile = Kelto_CPUProfile::IsDetailedSpecialFX();
    if (bProfile)
    {
        Kelto_CPUProfile::SetTimerName(EFFECT_VOLUMES_PROFILE, "SpecialFX - Effect Volumes");
        Kelto_CPUProfile::StartTimer(EFFECT_VOLUMES_PROFILE);
    }
    // Fog blending starts from the current fog, so it is put back to the level's first; otherwise
    // each frame would blend on top of the last one's result. Without a camera the level fog
    // simply stays.
    Kelto_Fog::SetCurrent(Kelto_Fog::GetLevelFog());
    if (Kelto_Camera::GetCurrentCamera())
        Get().Update(Kelto_Camera::GetPosition(), Kelto_Camera::GetCurrentCameraIndex());
    if (bProfile)
        Kelto_CPUProfile::StopTimer(EFFECT_VOLUMES_PROFILE);
}

void Kelto_EffectVolume_Camera::Clear()
{
    m_xEntries.RemoveAll();
    // The list holds raw owning pointers, so clearing the vector alone would leak the states.
    for (Kelto_EffectVolume_EffectState* px : m_apxStates)
        delete px;
    m_apxStates.clear();
}

void Kelto_EffectVolume_Camera::Update(const Kelto_Vector_3& xPosition, u32 /*uCameraIndex*/)
{
    GatherVolumes(xPosition);
    WeighAndApplyVolumes(xPosition, Kelto_Timers::GetGameFrameTime());
    ApplyStates();
}

Kelto_EffectVolume_Camera_EntityData* Kelto_EffectVolume_Camera::FindOrAddEntry(u32 uGuid)
{
    if (Kelto_EffectVolume_Camera_EntityData* px = m_xEntries.Find(uGuid, false))
        return px;
    // Null when the tree refuses the addition (a walk of it is open).
    Kelto_EffectVolume_Camera_EntityData* px = m_xEntries.Add(uGuid);
    if (px)
        px->m_uVolumeGuid = uGuid;
    return px;
}

Kelto_EffectVolume_Camera_EntityData* Kelto_EffectVolume_Camera::FindEntry(u32 uGuid)
{
    return m_xEntries.Find(uGuid, false);
}

void Kelto_EffectVolume_Camera::RemoveEntry(u32 uGuid) { m_xEntries.Remove(uGuid); }

void Kelto_EffectVolume_Camera::GatherVolumes(const Kelto_Vector_3& xPosition)
{
    std::vector<const Kelto_EffectVolume_Camera_Volume*> apxVolumes;
    Volumes().GetVolumes(apxVolumes);
    // Adds or refreshes entries but never drops them; a volume the camera has left keeps its entry
    // until UpdateWeight lets it go.
    for (const Kelto_EffectVolume_Camera_Volume* px : apxVolumes)
        if (px->IsActive() && (px->FullGroupContains(xPosition) || px->FadeGroupContains(xPosition)))
            if (Kelto_EffectVolume_Camera_EntityData* pxEntry = FindOrAddEntry(px->GetGuid()))
                pxEntry->m_uPriority = px->GetPriority();
}

void Kelto_EffectVolume_Camera::UpdateWeight(Kelto_EffectVolume_Camera_EntityData& rx, const Kelto_Vector_3& xPosition,
                                             f32 fFrameTime)
{
    const Kelto_EffectVolume_Camera_Volume* pxVolume = Volumes().FindVolume(rx.m_uVolumeGuid);
    if (!pxVolume)
    {
        rx.m_fWeight = 0.0f;
        rx.m_bKeep = false;
        return;
    }
    bool bInFull = false;
    bool bInFade = false;
    if (pxVolume->IsActive())
    {
        bInFull = pxVolume->FullGroupContains(xPosition);
        bInFade = pxVolume->FadeGroupContains(xPosition);
    }
    // The fade group wins where both groups contain the point, so the falloff fraction is used
    // there rather than 1. An inactive volume gets target 0 and fades out even with the camera
    // inside.
    const f32 fTarget = bInFade ? pxVolume->GetFadeFactor(xPosition) : (bInFull ? 1.0f : 0.0f);
    if (fTarget > rx.m_fWeight)
    {
        const f32 fTime = pxVolume->GetFadeInTime();
        // The fade time is what a full 0 to 1 ramp takes: with 2 seconds and a 0.1 second frame
        // the weight gains 0.05, so 0.48 heading for 0.5 reaches 0.53 and is clamped to 0.5. A
        // zero time jumps to the target and avoids the division.
        if (fTime != 0.0f)
            rx.m_fWeight += fFrameTime / fTime;
        if (fTime == 0.0f || rx.m_fWeight > fTarget)
            rx.m_fWeight = fTarget;
    }
    else if (fTarget < rx.m_fWeight)
    {
        const f32 fTime = pxVolume->GetFadeOutTime();
        if (fTime != 0.0f)
            rx.m_fWeight -= fFrameTime / fTime;
        if (fTime == 0.0f || rx.m_fWeight < fTarget)
            rx.m_fWeight = fTarget;
    }
    // The exact comparison works because the ramp clamps to the target. An entry inside its volume
    // stays even at weight 0, since it may still rise.
    if (rx.m_fWeight == 0.0f && !bInFull && !bInFade)
        rx.m_bKeep = false;
}

void Kelto_EffectVolume_Camera::WeighAndApplyVolumes(const Kelto_Vector_3& xPosition, f32 fFrameTime)
{
    std::vector<Kelto_EffectVolume_Camera_EntityData*> apxSorted;
    // Open until the pass ends: entries dropped below are removed when it closes.
    Kelto_TemplateTree_It<u32, Kelto_EffectVolume_Camera_EntityData> xIt(&m_xEntries);
    for (; !xIt.Done(); xIt.Next())
    {
        Kelto_EffectVolume_Camera_EntityData& rx = *xIt.GetCurrent();
        UpdateWeight(rx, xPosition, fFrameTime);
        // Before the first listed entry of equal or higher priority: among equals the later
        // (higher) GUID comes first.
        auto xAt = std::find_if(apxSorted.begin(), apxSorted.end(),
                                [&rx](const Kelto_EffectVolume_Camera_EntityData* px) { return px->m_uPriority >= rx.m_uPriority; });
        apxSorted.insert(xAt, &rx);
    }
    f32 fTotal = 0.0f;
    // Walks from highest priority to lowest, each entry keeping only what exceeds the running
    // total of uncut weights. Weights 0.6 then 1.0 become 0.6 and 0.4, and a third entry gets 0.
    // The cut weight is stored, so next frame's ramp starts from it.
    for (auto xIt = apxSorted.rbegin(); xIt != apxSorted.rend(); ++xIt)
    {
        const f32 fWeight = (*xIt)->m_fWeight;
        (*xIt)->m_fWeight = std::max(0.0f, fWeight - fTotal);
        fTotal = std::min(1.0f, std::max(0.0f, fTotal + fWeight));
    }
    // The snapshot above is used up, so the tree's iteration is held open by hand until the
    // application ends.
    m_xEntries.BeginIteration();
    // Runs from lowest priority to highest, so higher priorities blend over the states that lower
    // ones set up. Entries being dropped still get their turn here, and the open iteration keeps
    // the listed pointers valid while removals are requested.
    for (Kelto_EffectVolume_Camera_EntityData* px : apxSorted)
    {
        ApplyVolumeEffects(px->m_uVolumeGuid, px->m_fWeight);
        if (!px->m_bKeep)
            RemoveEntry(px->m_uVolumeGuid);
    }
    m_xEntries.EndIteration();
}

void Kelto_EffectVolume_Camera::ApplyVolumeEffects(u32 uVolumeGuid, f32 fWeight)
{
    const Kelto_EffectVolume_Camera_Volume* pxVolume = Volumes().FindVolume(uVolumeGuid);
    if (!pxVolume)
        return;
    for (u32 u = 0; u < pxVolume->GetNumEffects(); ++u)
        if (Kelto_EffectVolume_EffectState* pxState = pxVolume->CreateState(u))
            AddState(pxState, fWeight);
}

// Takes ownership of pxState: it is either merged into a listed state and deleted, or passed on to
// the list. A listed state of the same type may refuse the blend, in which case the search
// continues and two states of one type can coexist.
void Kelto_EffectVolume_Camera::AddState(Kelto_EffectVolume_EffectState* pxState, f32 fWeight)
{
    for (Kelto_EffectVolume_EffectState* pxListed : m_apxStates)
    {
        if (pxListed->GetTypeID() == pxState->GetTypeID() && pxListed->Blend(pxState, fWeight))
        {
            delete pxState;
            return;
        }
    }
    AddNewState(pxState, fWeight);
}

void Kelto_EffectVolume_Camera::AddNewState(Kelto_EffectVolume_EffectState* pxState, f32 fWeight)
{
    switch (pxState->GetTypeID())
    {
    case Kelto_EffectVolume_EffectState_Fog::TYPE_ID:
    {
        const bool bListed = std::any_of(m_apxStates.begin(), m_apxStates.end(), [](Kelto_EffectVolume_EffectState* px) {
            return px->GetTypeID() == Kelto_EffectVolume_EffectState_Fog::TYPE_ID;
        });
        // The first fog state is replaced by a copy of the current fog with the new one blended
        // in, so a weight below 1 mixes with the level's fog. A later one that was refused a blend
        // is listed as it came.
        if (!bListed)
        {
            Kelto_EffectVolume_EffectState_Fog* pxFog = new Kelto_EffectVolume_EffectState_Fog(Kelto_Fog::GetCurrent());
            pxFog->Blend(pxState, fWeight);
            delete pxState;
            pxState = pxFog;
        }
        break;
    }
    case Kelto_EffectVolume_EffectState_FSFX::TYPE_ID:
        // With no earlier state to blend with, the value is scaled directly: 0.8 at weight 0.5
        // becomes 0.4.
        static_cast<Kelto_EffectVolume_EffectState_FSFX*>(pxState)->m_xParameters.m_fValue *= fWeight;
        break;
    // Listed unchanged; the weight plays no part for the first state of this type.
    case Kelto_EffectVolume_EffectState_HDRBloom::TYPE_ID:
        break;
    case Kelto_EffectVolume_EffectState_Weather::TYPE_ID:
    case Kelto_EffectVolume_EffectState_Shelter::TYPE_ID:
    case Kelto_EffectVolume_EffectState_PFX::TYPE_ID:
        // Blended with itself, which passes the weight through the type's own Blend. The return
        // value is not needed, as the state is listed either way.
        pxState->Blend(pxState, fWeight);
        break;
    default:
        KELTO_ASSERTF(false, "Unknown Effect State (Hash = 0x%08x) in Effect Volume", pxState->GetTypeID());
        break;
    }
    // Inserted at the front, so ApplyStates runs the most recently added state first.
    m_apxStates.insert(m_apxStates.begin(), pxState);
}

void Kelto_EffectVolume_Camera::ApplyStates()
{
    std::vector<Kelto_EffectVolume_EffectState*> apxStates;
    // Emptying the member first means that a Clear or an addition made during Apply cannot touch
    // the states being walked here.
    apxStates.swap(m_apxStates);
    for (Kelto_EffectVolume_EffectState* px : apxStates)
    {
        px->Apply();
        delete px;
    }
}
