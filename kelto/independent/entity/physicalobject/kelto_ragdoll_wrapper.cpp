/*
 * Keeps the pool of ragdoll wrappers and decides which ragdoll gives way when a new one is wanted.
 * Create() evicts while a limit is reached, constructs a wrapper that claims a pool slot, and
 * hands back an ID instead of a pointer. Update() then moves the owner with the body and counts
 * down a fade, and may end by deleting its own wrapper. The eviction pass ranks wrappers by what
 * the cameras see, by fade state, priority and age. The slot arrays are shared static state, and a
 * wrapper's destructor gives its slot back.
 */
#include "kelto/independent/entity/physicalobject/kelto_ragdoll_wrapper.h"

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_renderable.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_ragdoll.h"
#include "kelto/independent/physics/kelto_physics_ragdoll_animation.h"
#include "kelto/independent/visibility/kelto_visibility_system.h"

namespace
{
// Create() evicts while a count stands at its limit or above, which leaves a place for the new
// ragdoll: one limit for awake ragdolls, one for those not yet fading.
const u32 s_uMaxMoving = 5;
const u32 s_uMaxUnfaded = 10;

// An exact comparison, since a zero vector is how callers of Create() say that there is no
// velocity or push.
bool IsZero(const Kelto_Vector_3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

Kelto_AVector3 Aligned(const Kelto_Vector_3& v)
{
    return Kelto_AVector3(v.x, v.y, v.z);
}
} // namespace

// The handle list gives out slot numbers, and the two arrays beside it are indexed by slot. All
// three change together in the constructor and destructor.
Kelto_TrackingHandleList Kelto_Ragdoll_Wrapper::s_xHandles(Kelto_Ragdoll_Wrapper::iPOOL_SIZE);
Kelto_Ragdoll_Wrapper* Kelto_Ragdoll_Wrapper::s_apxWrappers[Kelto_Ragdoll_Wrapper::iPOOL_SIZE] = {};
// One -1 for each of the 15 slots. If iPOOL_SIZE grows, this list must grow too: an element
// without an initialiser starts as 0, which is a valid ID.
s32 Kelto_Ragdoll_Wrapper::s_aiIDs[Kelto_Ragdoll_Wrapper::iPOOL_SIZE] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                                         -1, -1, -1, -1, -1, -1, -1};
// IDs count upwards while slots are reused, so an ID kept after its wrapper has died doesn't find
// the slot's next tenant. DestroyAll() restarts the count.
s32 Kelto_Ragdoll_Wrapper::s_iNextID = 0;

Kelto_Ragdoll_Wrapper::Kelto_Ragdoll_Wrapper(u32 uOwnerGuid, s32 iPriority,
                                             const Kelto_Physics_Ragdoll_Description* pxDescription,
                                             Kelto_Physics_RagdollAnimation* pxAnim, const Kelto_Vector_3& xPosition,
                                             const Kelto_Matrix_3x3& xOrientation, float fBlendTime)
    : m_iRagdollHandle(KELTO_INVALID_HANDLE), m_iID(-1), m_iPoolHandle(-1), m_iPriority(iPriority),
      m_uOwnerGuid(uOwnerGuid), m_fFadeTime(1.0f), m_fFadeTimer(-1.0f), m_uFlags(0)
{
    int iSlot = -1;
    // Without a slot the object stays inert: both handles are invalid and no flag is set, so the
    // destructor has nothing to undo. Create() sees the missing ragdoll and deletes the wrapper.
    if (!s_xHandles.AllocateHandle(iSlot))
    {
        KELTO_ASSERT(false, "No more handles for ragdolls, RemoveMostObsoleteRagdoll() must've failed");
        return;
    }
    m_iPoolHandle = iSlot;
    m_iID = s_iNextID++;
    s_apxWrappers[iSlot] = this;
    s_aiIDs[iSlot] = m_iID;
    m_iRagdollHandle = Kelto_Physics_Ragdoll::Create(pxDescription, pxAnim, xPosition, xOrientation, fBlendTime);
    m_uFlags = FLAG_FADE_ENABLED;
}

Kelto_Ragdoll_Wrapper::~Kelto_Ragdoll_Wrapper()
{
    // The physics ragdoll goes first, then the slot, and the owner's message last. Each part is
    // guarded, because a wrapper whose construction failed holds neither.
    if (m_iRagdollHandle != KELTO_INVALID_HANDLE)
        Kelto_Physics_Ragdoll::Destroy(m_iRagdollHandle);
    if (m_iPoolHandle >= 0)
    {
        s_apxWrappers[m_iPoolHandle] = nullptr;
        s_aiIDs[m_iPoolHandle] = -1;
        s_xHandles.FreeHandle(m_iPoolHandle);
    }
    // Ends the owner's server entity along with its body. DestroyByID() without owner effects and
    // DestroyAll() clear the flag beforehand, so they send nothing.
    if ((m_uFlags & FLAG_DESTROY_OWNER_SERVER_ENTITY) && Kelto_Entity_System::FindServerEntity(m_uOwnerGuid, true))
    {
        if (Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_DESTRUCT, 0, 0))
        {
            pxMessage->SetToGuid(m_uOwnerGuid);
            // This machine's first player is the sender; the dedicated server has none, so it sends as machine 0.
            pxMessage->SetFromGuid(Kelto_Network::IsDedicatedServer() ? 0 : Kelto_Network::GetInitialClientGuid());
            pxMessage->SetGuaranteedDelivery(true);
            Kelto_Network::SendMessage(pxMessage, true, true);
        }
    }
}

s32 Kelto_Ragdoll_Wrapper::Create(u32 uOwnerGuid, u32 uProtectedGuid, s32 iPriority,
                                  const Kelto_Physics_Ragdoll_Description* pxDescription,
                                  Kelto_Physics_RagdollAnimation* pxAnim, const Kelto_Vector_3& xPosition,
                                  const Kelto_Matrix_3x3& xOrientation, const Kelto_Vector_3& xInitialVelocity,
                                  const Kelto_Vector_3& xPush, const Kelto_Vector_3& xPushPoint, float fBlendTime)
{
    // Holds the outcome of the latest eviction step across the three loops below. It stays true
    // when no step was needed, and a false value left at the end refuses the new ragdoll.
    bool bLastFound = true;
    u32 uMoving = Kelto_Physics_Ragdoll::GetNumAwake();
    // The awake count is read once and lowered by hand for each ragdoll removed. Only moving
    // ragdolls are candidates here, as removing a sleeping one would not lower the count.
    while (uMoving >= s_uMaxMoving)
    {
        bLastFound = RemoveMostObsoleteRagdoll(true, true, uProtectedGuid);
        if (!bLastFound)
            break;
        --uMoving;
    }
    u32 uInUse = GetNumInUse();
    while (uInUse >= static_cast<u32>(iPOOL_SIZE))
    {
        bLastFound = RemoveMostObsoleteRagdoll(true, false, uProtectedGuid);
        if (!bLastFound)
            break;
        --uInUse;
    }
    uInUse = GetNumInUse();
    const u32 uFading = CountFading();
    KELTO_ASSERT(uFading <= uInUse, "more ragdolls fading than are in existence");
    // Older ragdolls are faded here, not removed. With 12 in use and 1 fading the limit is 11, so
    // the loop runs for 12 and 11 and ends at 10.
    while (uInUse >= uFading + s_uMaxUnfaded)
    {
        bLastFound = RemoveMostObsoleteRagdoll(false, false, uProtectedGuid);
        if (!bLastFound)
            break;
        --uInUse;
    }
    if (!bLastFound)
        return -1;

    Kelto_Ragdoll_Wrapper* pxWrapper =
        KELTO_NEW Kelto_Ragdoll_Wrapper(uOwnerGuid, iPriority, pxDescription, pxAnim, xPosition, xOrientation, fBlendTime);
    // The constructor can't return a failure, so the missing ragdoll is detected here. Deleting
    // the wrapper also releases a slot it may have claimed.
    Kelto_Physics_Ragdoll* pxRagdoll = pxWrapper->m_iRagdollHandle != KELTO_INVALID_HANDLE ? pxWrapper->GetRagdoll() : nullptr;
    if (!pxRagdoll)
    {
        KELTO_ASSERT(false, "Couldn't create ragdoll, bad things might happen!");
        delete pxWrapper;
        return -1;
    }
    if (!IsZero(xInitialVelocity))
    {
        pxRagdoll->WakeUp();
        pxRagdoll->ApplyImpulse(Aligned(xInitialVelocity), false);
    }
    // Both vectors must be non-zero: a push point at the exact origin counts as not given, and
    // then no push is applied.
    if (!IsZero(xPush) && !IsZero(xPushPoint))
    {
        pxRagdoll->WakeUp();
        pxRagdoll->ApplyImpulseInRadius(Aligned(xPushPoint), Aligned(xPush));
    }
    return pxWrapper->m_iID;
}

Kelto_Ragdoll_Wrapper* Kelto_Ragdoll_Wrapper::FindByID(s32 iID)
{
    // Free slots hold -1 in s_aiIDs, so a negative ID must not reach the search.
    if (iID < 0)
        return nullptr;
    Kelto_HandleList_Iterator it;
    s_xHandles.GetIterator(it);
    for (it.StartAtEnd(); !it.IsFinished(); it.Previous())
    {
        if (s_aiIDs[it.GetCurrent()] == iID)
            return s_apxWrappers[it.GetCurrent()];
    }
    return nullptr;
}

Kelto_Ragdoll_Wrapper* Kelto_Ragdoll_Wrapper::FindByOwner(u32 uOwnerGuid)
{
    Kelto_HandleList_Iterator it;
    s_xHandles.GetIterator(it);
    for (it.StartAtEnd(); !it.IsFinished(); it.Previous())
    {
        Kelto_Ragdoll_Wrapper* pxWrapper = s_apxWrappers[it.GetCurrent()];
        if (pxWrapper && pxWrapper->m_uOwnerGuid == uOwnerGuid)
            return pxWrapper;
    }
    return nullptr;
}

void Kelto_Ragdoll_Wrapper::DestroyByID(s32 iID, bool bWithOwnerEffects)
{
    Kelto_Ragdoll_Wrapper* pxWrapper = FindByID(iID);
    if (!pxWrapper)
        return;
    // Clearing the flag keeps the destructor from sending the destruct message for the owner.
    if (!bWithOwnerEffects)
        pxWrapper->m_uFlags &= ~static_cast<u32>(FLAG_DESTROY_OWNER_SERVER_ENTITY);
    delete pxWrapper;
}

void Kelto_Ragdoll_Wrapper::DestroyAll()
{
    // The iterator is fetched anew on each round because deleting a wrapper changes the handle
    // list under it. A slot without a wrapper is freed directly, so that the count still falls and
    // the loop ends.
    while (s_xHandles.GetCount() > 0)
    {
        Kelto_HandleList_Iterator it;
        s_xHandles.GetIterator(it);
        it.StartAtEnd();
        Kelto_Ragdoll_Wrapper* pxWrapper = s_apxWrappers[it.GetCurrent()];
        if (!pxWrapper)
        {
            s_xHandles.FreeHandle(it.GetCurrent());
            continue;
        }
        pxWrapper->m_uFlags &= ~static_cast<u32>(FLAG_DESTROY_OWNER_SERVER_ENTITY);
        delete pxWrapper;
    }
    s_iNextID = 0;
}

u32 Kelto_Ragdoll_Wrapper::GetNumInUse()
{
    return static_cast<u32>(s_xHandles.GetCount());
}

u32 Kelto_Ragdoll_Wrapper::CountFading()
{
    u32 uCount = 0;
    Kelto_HandleList_Iterator it;
    s_xHandles.GetIterator(it);
    for (it.StartAtEnd(); !it.IsFinished(); it.Previous())
    {
        const Kelto_Ragdoll_Wrapper* pxWrapper = s_apxWrappers[it.GetCurrent()];
        if (pxWrapper && pxWrapper->IsFading())
            ++uCount;
    }
    return uCount;
}

// One pass over the pool picks the best candidate. Visibility is refreshed for each wrapper just
// before it is compared, so both sides of a comparison hold seen bits from this pass.
bool Kelto_Ragdoll_Wrapper::RemoveMostObsoleteRagdoll(bool bRemoveNow, bool bOnlyMoving, u32 uProtectedGuid)
{
    Kelto_Ragdoll_Wrapper* pxCandidate = nullptr;
    Kelto_HandleList_Iterator it;
    s_xHandles.GetIterator(it);
    for (it.StartAtEnd(); !it.IsFinished(); it.Previous())
    {
        Kelto_Ragdoll_Wrapper* pxWrapper = s_apxWrappers[it.GetCurrent()];
        // Ragdolls of owners on their way out go with their owners.
        if (!pxWrapper || pxWrapper->IsOwnerGone())
            continue;
        if (bOnlyMoving && !pxWrapper->IsRagdollMoving())
            continue;
        pxWrapper->UpdateSeen();
        // Ragdolls of the protected owner are passed over. The first test makes
        // KELTO_GUID_UNREGISTERED protect nothing when it is passed as uProtectedGuid.
        if ((pxWrapper->m_uOwnerGuid == KELTO_GUID_UNREGISTERED || pxWrapper->m_uOwnerGuid != uProtectedGuid) &&
            pxWrapper->IsMoreObsoleteThan(pxCandidate, bRemoveNow))
            pxCandidate = pxWrapper;
    }
    if (!pxCandidate)
        return false;
    if (bRemoveNow)
        DestroyByID(pxCandidate->m_iID, true);
    else
        pxCandidate->StartFade();
    return true;
}

void Kelto_Ragdoll_Wrapper::UpdateSeen()
{
    m_uFlags &= ~static_cast<u32>(FLAG_SEEN | FLAG_SEEN_TOO);
    const s32 iCameras = Kelto_Camera::GetNumberOfCameras();
    for (s32 i = 0; i < iCameras; ++i)
    {
        // The frustum test reads the current camera, so each camera has to be made current before
        // its test. One camera that sees the box is enough.
        Kelto_Camera::SetCurrentCamera(static_cast<u32>(i));
        if (Kelto_Camera::IsActive() && m_xVisibilityCheck.IsVisible(GetBoundingBox()))
        {
            m_uFlags |= FLAG_SEEN | FLAG_SEEN_TOO;
            return;
        }
    }
}

// A plane rejects the box when even the corner nearest to its inner side lies beyond it. With
// distance 10, normal (1,0,0) and centre x 12, a half extent of 1 gives 10 - 12 + 1 = -1, outside;
// a half extent of 3 gives 1, not outside.
bool Kelto_IsBoxInViewFrustum(const Kelto_Bounding_Box& xBox)
{
    const Kelto_FrustumPlanes& rxPlanes = Kelto_Camera::GetViewFrustum().GetPlanes();
    const Kelto_Vector_3 xMin = xBox.GetMin();
    const Kelto_Vector_3 xMax = xBox.GetMax();
    const Kelto_Vector_3 c = (xMin + xMax) * 0.5f;
    const Kelto_Vector_3 e = xMax - c;
    // Every plane is tested, with no way out after the first it fails: boxes fall on either side
    // of the planes as a scene is walked, and a mispredicted branch costs more than the planes left.
    bool bOutside = false;
    for (u32 i = 0; i < 5; ++i)
        bOutside |= rxPlanes.m_afDistance[i] - c.Dot(rxPlanes.m_axNormal[i]) + e.Dot(rxPlanes.m_axAbsNormal[i]) < 0.0f;
    return !bOutside;
}

bool Kelto_VisibilityCheck::IsVisible(const Kelto_Bounding_Box& xBox)
{
    // The frustum is tested on every call, and only the occlusion answer is cached. A positive
    // answer at frame 100 with 14 drawn skips the occlusion test up to frame 114. The random span
    // spreads the retests of boxes first seen in the same frame.
    if (!Kelto_IsBoxInViewFrustum(xBox))
        return false;
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    if (m_uVisibleUntilFrame >= uFrame)
        return true;
    if (!Kelto_Visibility_System::IsVisible(xBox, false, false))
        return false;
    m_uVisibleUntilFrame = uFrame + static_cast<u32>(Kelto_Random::GetIntInRange(10, 20));
    return true;
}

// Compares in strict order, each criterion deciding only when the earlier ones tie: unseen, fade
// state, lower priority, greater age. A null rival loses, which makes the first eligible wrapper
// the candidate.
bool Kelto_Ragdoll_Wrapper::IsMoreObsoleteThan(const Kelto_Ragdoll_Wrapper* b, bool bRemoveNow) const
{
    if (!b)
        return true;
    const bool bSeen = (m_uFlags & FLAG_SEEN) != 0;
    const bool bOtherSeen = (b->m_uFlags & FLAG_SEEN) != 0;
    if (bSeen != bOtherSeen)
        return !bSeen;
    // For removal now, a ragdoll already fading is the better choice. For starting a fade, one
    // that is not yet fading is.
    if (IsFading() != b->IsFading())
        return bRemoveNow ? IsFading() : !IsFading();
    if (m_iPriority != b->m_iPriority)
        return m_iPriority < b->m_iPriority;
    return GetAge() > b->GetAge();
}

float Kelto_Ragdoll_Wrapper::GetAge() const
{
    const Kelto_Physics_Ragdoll* pxRagdoll = m_iRagdollHandle != KELTO_INVALID_HANDLE ? GetRagdoll() : nullptr;
    // A wrapper without a ragdoll counts as older than any real one.
    return pxRagdoll ? pxRagdoll->m_fAge : 1e30f;
}

Kelto_Physics_Ragdoll* Kelto_Ragdoll_Wrapper::GetRagdoll() const
{
    if (m_iRagdollHandle == KELTO_INVALID_HANDLE)
        return nullptr;
    Kelto_Physics_Ragdoll* pxRagdoll = Kelto_Physics_Ragdoll::GetFromHandle(m_iRagdollHandle);
    KELTO_ASSERT(pxRagdoll, "No ragdoll pointer.");
    return pxRagdoll;
}

// The fade part can delete this wrapper, so a caller must not touch it after Update() without
// looking its ID up again.
void Kelto_Ragdoll_Wrapper::Update(Kelto_Physics_RagdollAnimation* pxAnim)
{
    Kelto_Entity_Renderable* pxOwner = Kelto_Entity_Renderable::FindByGUID(m_uOwnerGuid);
    if (pxOwner)
    {
        if (Kelto_Physics_Ragdoll* pxRagdoll = GetRagdoll())
        {
            Kelto_Vector_3 xPosition;
            Kelto_Matrix_3x3 xOrientation;
            pxRagdoll->GetRootPosition(xPosition);
            pxRagdoll->GetRootOrientation(xOrientation);
            pxOwner->SetPositionAndOrientation(xPosition, Kelto_Quat(xOrientation), Kelto_Timers::GetSyncedTime());
        }
    }
    // Switching fading off freezes the timer without resetting it: IsFading() stays true, and the
    // countdown goes on from the same value once fading is enabled again.
    if (!(m_uFlags & FLAG_FADE_ENABLED) || !IsFading())
        return;
    m_fFadeTimer -= Kelto_Timers::GetGameFrameTime();
    if (m_fFadeTimer <= 0.0f)
    {
        m_fFadeTimer = -1.0f;
        // This deletes the object itself, so the return must follow at once, before the alpha line
        // reads a member.
        DestroyByID(m_iID, true);
        return;
    }
    if (pxAnim)
        pxAnim->SetAlpha(m_fFadeTimer / m_fFadeTime);
}

void Kelto_Ragdoll_Wrapper::StartFade()
{
    // A second call doesn't restart a fade that is under way.
    if (!IsFading())
        m_fFadeTimer = m_fFadeTime;
}

Kelto_Bounding_Box Kelto_Ragdoll_Wrapper::GetBoundingBox() const
{
    const Kelto_Physics_Ragdoll* pxRagdoll = GetRagdoll();
    return pxRagdoll ? pxRagdoll->GetBounds() : Kelto_Bounding_Box();
}

bool Kelto_Ragdoll_Wrapper::IsRagdollMoving() const
{
    const Kelto_Physics_Ragdoll* pxRagdoll = GetRagdoll();
    return pxRagdoll && !pxRagdoll->IsAsleep();
}

bool Kelto_Ragdoll_Wrapper::IsOwnerGone() const
{
    const Kelto_Entity_Renderable* pxOwner = Kelto_Entity_Renderable::FindByGUID(m_uOwnerGuid);
    // An owner that can't be found counts as gone too, which takes its ragdoll out of the eviction
    // choice.
    return !pxOwner || pxOwner->IsMarkedForDestruction();
}

void Kelto_Ragdoll_Wrapper::SetFadeEnabled(bool bEnabled)
{
    m_uFlags = bEnabled ? (m_uFlags | FLAG_FADE_ENABLED) : (m_uFlags & ~static_cast<u32>(FLAG_FADE_ENABLED));
}

void Kelto_Ragdoll_Wrapper::SetDestroyOwnerServerEntity(bool bDestroy)
{
    m_uFlags = bDestroy ? (m_uFlags | FLAG_DESTROY_OWNER_SERVER_ENTITY)
                        : (m_uFlags & ~static_cast<u32>(FLAG_DESTROY_OWNER_SERVER_ENTITY));
}

void Kelto_Ragdoll_Wrapper::WakeRagdoll()
{
    if (Kelto_Physics_Ragdoll* pxRagdoll = GetRagdoll())
        pxRagdoll->WakeUp();
}

void Kelto_Ragdoll_Wrapper::SetRagdollAtRest()
{
    if (Kelto_Physics_Ragdoll* pxRagdoll = GetRagdoll())
        pxRagdoll->Sleep();
}
