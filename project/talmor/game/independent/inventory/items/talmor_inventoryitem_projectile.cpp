/*
 * Carries a thrown item from key press to launch: it creates the held projectile, plays the start,
 * hold and throw animations, and sends the launch with a pose, a velocity and the remaining fuse.
 * The client copy's update drives these steps by animation events, and its master copy alone
 * creates and throws; the server's copy waits for that twin, with time-outs. Creation must be
 * answered with a GUID before the launch can name the projectile. The arc preview and the impact
 * prediction share the flight formula and the box sweep, while samples of the release marker let
 * the launch be set back to the moment of release.
 */
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_projectile.h"

#include "kelto/independent/specialfx/pfx/kelto_pfx_effect.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"

#include <algorithm>
#include <cmath>

#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_refusalnote.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_genericprojectiledata.h"
#include "project/talmor/game/independent/inventory/items/talmor_itemuse_actorview.h"
#include "project/talmor/game/independent/inventory/items/talmor_itemuse_support.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_owner.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
const u32 uGENERIC_PROJECTILE_CLASS = 0x800B;
const u32 uSTAT_THROWN_PROJECTILES = 12;
// The game event of an item the local player uses.
const u32 uTHROW_GAME_EVENT_KEY = 0x1D110663;

// Throw animation keys of the item blueprint.
const u32 uANIM_START = 0xA7450D16;
const u32 uANIM_HOLD = 0xA7415390;
const u32 uANIM_THROW_LOW = 0x3A086B2A;
const u32 uANIM_THROW = 0x418F2235;
const u32 uANIM_COVER_OVER = 0x47D3C158;
const u32 uANIM_COVER_SIDE_1 = 0x6FF2D831;
const u32 uANIM_COVER_SIDE_2 = 0x6FF2D82B;
const u32 uCONTROLLER_FLAGS = 0xD;
const u32 uCONTROLLER_LOOPING = 0x10000;
const u32 uCONTROLLER_QUICK_COVER = 0x80000;

// Attachment markers: a count, then the first and the following ones.
const u32 uKEY_MARKER_COUNT = 0x26D1F023;
const u32 uKEY_FIRST_MARKER = 0x0E875596;
const u32 uKEY_MARKER_BASE = 0xC2635D5A;

// The same requester has to set the aim request on entering END_USING and clear it on leaving.
const u32 uAIM_REQUESTER = 1;
// Positive and added to y in GetPositionAtTime, so y grows downwards and a throw upwards has a
// negative y velocity.
const f32 fGRAVITY = 10.0f;
// Flight is swept in straight pieces of this many seconds: 3 seconds of prediction make at most 12
// sweeps, 5 seconds of preview at most 20.
const f32 fTRACE_STEP = 0.25f;
const f32 fPREDICT_TIME = 3.0f;
const f32 fPREVIEW_TIME = 5.0f;
// A marker sample this old or older no longer says how the hand moved, and CorrectReleasePose
// leaves it out.
const f32 fSAMPLE_MAX_AGE = 1.0f;
const f32 fPROXY_HALF_EXTENT = 0.1f;

Talmor_ItemUse_ActorView& View() { return Talmor_ItemUse_ActorView::Get(); }

// Shared by all items, so GetRefusedCreations gives a total and not the count of one item.
Kelto_ReportLimiter s_xRefusedCreation;

f32 GravityOf(const Talmor_GenericProjectileData* pxData)
{
    // The blueprint scales the base value: a scale of 0.5 gives 5. Without data the body falls at
    // the full 10.
    return pxData ? fGRAVITY * pxData->GetGravityScale() : fGRAVITY;
}

// Half the box of the thrown body's skin; a body whose skin is not loaded sweeps as a small cube.
Kelto_Vector_3 SweepHalfExtents(const Talmor_GenericProjectileData* pxData)
{
    const Kelto_Hierarchy* pxSkin = pxData ? Kelto_Animation_System::FindSkin(pxData->GetSkin()) : nullptr;
    if (!pxSkin)
        return Kelto_Vector_3(fPROXY_HALF_EXTENT, fPROXY_HALF_EXTENT, fPROXY_HALF_EXTENT);
    const Kelto_Bounding_Box& xBox = pxSkin->GetBoundingBox();
    return Kelto_Vector_3((xBox.MaxX - xBox.MinX) * 0.5f, (xBox.MaxY - xBox.MinY) * 0.5f, (xBox.MaxZ - xBox.MinZ) * 0.5f);
}

s32 SweepKind(const Talmor_GenericProjectileData* pxData)
{
    // Kind 0 needs data that names no collision proxy; missing data is swept as kind 1.
    return pxData && pxData->GetCollisionProxy() == 0 ? 0 : 1;
}

Kelto_Vector_3 Hermite(const Kelto_Vector_3& p0, const Kelto_Vector_3& p1, const Kelto_Vector_3& m0,
                       const Kelto_Vector_3& m1, f32 t)
{
    // Cubic curve from p0 to p1 with tangents m0 and m1 over t from 0 to 1. At t = 0 all but p0
    // drops out; at t = 1 the terms of p0, m0 and m1 cancel and leave p1.
    const Kelto_Vector_3 a = p0 * 2.0f - p1 * 2.0f + m0 + m1;
    const Kelto_Vector_3 b = p0 * -3.0f + p1 * 3.0f - m0 * 2.0f - m1;
    return a * (t * t * t) + b * (t * t) + m0 * t + p0;
}
} // namespace

// ---------------------------------------------------------------------------
// The arc preview

Talmor_ThrowArcPreview::Talmor_ThrowArcPreview(const Talmor_GenericProjectileData* pxData)
    : m_pxData(pxData), m_bTrailShown(false), m_uTrailEffect(0), m_xStartPosition(0.0f, 0.0f, 0.0f),
      m_xStartOrientation(Kelto_Maths::IdentityMatrix3x3), m_xStartVelocity(0.0f, 0.0f, 0.0f), m_uPointCount(0),
      m_uSampleCount(uDEFAULT_SAMPLES), m_uFadeMode(FADE_STEADY), m_fFade(1.0f), m_fFadeTime(1.0f)
{
}

Talmor_ThrowArcPreview::~Talmor_ThrowArcPreview() { StopTrail(); }

void Talmor_ThrowArcPreview::StopTrail()
{
    // An effect id of 0 means that no trail is out, so a second call stops nothing. The destructor
    // comes through here too, so the trail does not outlive its preview.
    if (m_uTrailEffect != 0)
        Kelto_PFX_System::StopEffect(m_uTrailEffect, true);
    m_uTrailEffect = 0;
    m_bTrailShown = false;
}

void Talmor_ThrowArcPreview::SetLaunch(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                       const Kelto_Vector_3& xVelocity)
{
    // Only stores the launch; the points change at the next Update, which rebuilds them.
    m_xStartPosition = xPosition;
    m_xStartOrientation = xOrientation;
    m_xStartVelocity = xVelocity;
}

Kelto_Vector_3 Talmor_ThrowArcPreview::GetPositionAtTime(f32 fTime) const
{
    // Uses the item's own flight formula and gravity, so that the drawn arc and PredictImpactPoint
    // follow the same curve.
    return Talmor_InventoryItem_Projectile::GetPositionAtTime(m_xStartPosition, m_xStartVelocity, fTime, GravityOf(m_pxData));
}

f32 Talmor_ThrowArcPreview::GetPathLength() const
{
    f32 fLength = 0.0f;
    // Sums the straight pieces between path points; fewer than two points give 0.
    for (size_t u = 1; u < m_axPath.size(); ++u)
        fLength += (m_axPath[u] - m_axPath[u - 1]).Magnitude();
    return fLength;
}

void Talmor_ThrowArcPreview::Rebuild()
{
    m_axPath.clear();
    m_axPath.reserve(m_uSampleCount + 2);
    const Kelto_Vector_3 xHalfExtents = SweepHalfExtents(m_pxData);
    const s32 iKind = SweepKind(m_pxData);
    // Walks the flight piece by piece and stops at the first piece whose sweep hits something. The
    // path is traced anew on each call, since both the launch and the surroundings may have
    // changed.
    for (u32 k = 0; fTRACE_STEP * static_cast<f32>(k) < fPREVIEW_TIME; ++k)
    {
        const Kelto_Vector_3 xStart = GetPositionAtTime(fTRACE_STEP * static_cast<f32>(k));
        const Kelto_Vector_3 xEnd = GetPositionAtTime(fTRACE_STEP * static_cast<f32>(k + 1));
        const Kelto_Vector_3 xMovement = xEnd - xStart;
        KELTO_ASSERT(xMovement.Magnitude() / fTRACE_STEP > 0.0f, "zero sized section is not expected.");
        // The first piece gives both its ends, and later pieces add just their end. The test for
        // at least 4 samples comes first because the unsigned subtraction would wrap below that.
        // With 20 samples, ends are added while the path holds 16 points or fewer, so it stops
        // growing at 17.
        if (k == 0)
        {
            m_axPath.push_back(xStart);
            m_axPath.push_back(xEnd);
        }
        else if (m_uSampleCount >= 4 && m_axPath.size() <= m_uSampleCount - 4)
            m_axPath.push_back(xEnd);
        Kelto_Vector_3 xAchieved;
        if (View().Sweep(xStart, xMovement, xHalfExtents, iKind, xAchieved))
            break;
    }

    // Points evenly spaced by distance along the traced path.
    m_axPoints.assign(m_uSampleCount, m_axPath.empty() ? Kelto_Vector_3(0.0f, 0.0f, 0.0f) : m_axPath.front());
    // The step divides by the number of points: a path 10 long with 5 points puts them at 0, 2, 4,
    // 6 and 8, the last one a step before the path's end.
    const f32 fStep = GetPathLength() / static_cast<f32>(m_uSampleCount);
    size_t uSegment = 1;
    f32 fSegmentStart = 0.0f;
    for (u32 i = 0; i < m_uSampleCount && m_axPath.size() >= 2; ++i)
    {
        // Distances only grow from point to point, so uSegment and fSegmentStart carry over and
        // the path is walked once. The walk stays on the last piece instead of running past the
        // end.
        const f32 fDistance = fStep * static_cast<f32>(i);
        while (uSegment + 1 < m_axPath.size() &&
               fSegmentStart + (m_axPath[uSegment] - m_axPath[uSegment - 1]).Magnitude() < fDistance)
        {
            fSegmentStart += (m_axPath[uSegment] - m_axPath[uSegment - 1]).Magnitude();
            ++uSegment;
        }
        const Kelto_Vector_3 xSegment = m_axPath[uSegment] - m_axPath[uSegment - 1];
        const f32 fLength = xSegment.Magnitude();
        // A piece without length would divide by zero and uses its start. The clamp keeps rounding
        // from pushing a point beyond the piece.
        const f32 fFraction = fLength > 0.0f ? std::clamp((fDistance - fSegmentStart) / fLength, 0.0f, 1.0f) : 0.0f;
        m_axPoints[i] = m_axPath[uSegment - 1] + xSegment * fFraction;
    }
    m_uPointCount = m_uSampleCount;
}

void Talmor_ThrowArcPreview::Update()
{
    Rebuild();
    // Share of the fade done in this frame: a frame of 0.05 with a fade time of 0.5 moves it by
    // 0.1, so ten updates complete it. A fade time of 0 completes it in one update.
    const f32 fStep = m_fFadeTime > 0.0f ? Kelto_Timers::GetFrameTime() / m_fFadeTime : 1.0f;
    switch (m_uFadeMode)
    {
    case FADE_HIDDEN: m_fFade = 0.0f; break;
    case FADE_IN: m_fFade += fStep; break;
    case FADE_OUT: m_fFade -= fStep; break;
    default: break;
    }
    m_fFade = std::clamp(m_fFade, 0.0f, 1.0f);
    // Without a trail template the points are still rebuilt, but no effect is made for them.
    if (!m_pxData || m_pxData->GetArcTrailTemplate() == 0)
        return;
    if (m_uPointCount > 2)
    {
        // The trail template's effect, made at the start pose or the one out moved there, draws the points.
        if (m_uTrailEffect != 0 && Kelto_PFX_System::DoesEffectExist(m_uTrailEffect))
            Kelto_PFX_System::MoveEffect(m_uTrailEffect, m_xStartPosition, &m_xStartOrientation, 0);
        else
            m_uTrailEffect = Kelto_PFX_Effect::Create(m_xStartPosition, m_xStartOrientation, m_pxData->GetArcTrailTemplate(),
                                                      nullptr, uTRAIL_EFFECT_FLAGS, 999, nullptr);
        // Looked up again by id, as neither the creation nor the move above hands over the effect
        // itself; the path and fade are set only if it is found.
        if (Kelto_PFX_Effect* pxEffect = Kelto_PFX_System::GetEffect(m_uTrailEffect))
        {
            pxEffect->SetTrailPath(GetPoints(), m_uPointCount, nullptr);
            pxEffect->SetTrailValue(m_fFade);
        }
        m_bTrailShown = true;
    }
    else
        StopTrail();
}

// ---------------------------------------------------------------------------
// The item

Talmor_Inventory_Item* Talmor_InventoryItem_Projectile::Create(Talmor_Inventory_Group* pxGroup, u32 uItemHash)
{
    return KELTO_NEW Talmor_InventoryItem_Projectile(pxGroup, uItemHash);
}

Kelto_Vector_3 Talmor_InventoryItem_Projectile::GetPositionAtTime(const Kelto_Vector_3& xStart,
                                                                  const Kelto_Vector_3& xVelocity, f32 fTime, f32 fGravity)
{
    // Start plus velocity plus half of gravity times time squared. With an upward y velocity of -5
    // and gravity 10, the body is 1.25 above its start after 0.5 seconds and back at start height
    // after 1 second.
    return xStart + xVelocity * fTime + Kelto_Vector_3(0.0f, fGravity, 0.0f) * (0.5f * fTime * fTime);
}

Kelto_Vector_3 Talmor_InventoryItem_Projectile::ComputeThrowVelocity(const Kelto_Vector_3& xDirection,
                                                                     const Talmor_GenericProjectileData* pxData)
{
    // Without data there is no speed or angle to use; callers get a zero velocity and need no test
    // of their own.
    if (!pxData)
        return Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 xOrientation;
    Kelto_Matrix_3x3::FromDirection(xOrientation, xDirection);
    Kelto_Euler_3 xEuler;
    xEuler.FromMatrix(xOrientation);
    // Raises the pitch of the aim by the blueprint's throw angle and keeps the sum in its range,
    // leaving the heading alone. With an angle of 0.3 and limits of -1 and 1, a pitch of 0.9
    // becomes 1.0 and not 1.2.
    xEuler.x = std::clamp(xEuler.x + pxData->GetThrowAngle(), pxData->GetThrowAngleMin(), pxData->GetThrowAngleMax());
    xEuler.ToMatrix(xOrientation);
    // The third column is the forward axis of the turned frame, so the launch speed is the length
    // of the result.
    return xOrientation.GetColumn2() * pxData->GetLaunchSpeed();
}

Talmor_InventoryItem_Projectile::Talmor_InventoryItem_Projectile(Talmor_Inventory_Group* pxGroup, u32 uItemHash)
    : Talmor_Inventory_Item(CLASS_THROWN_PROJECTILE, pxGroup, uItemHash), m_uThrowAnim(0), m_uSecondaryAnim(0),
      m_uProjectileGuid(uNO_GUID), m_fFuseTime(0.0f), m_bCreated(false), m_bThrown(false), m_bWeaponStowed(false),
      m_pxArcPreview(nullptr), m_bDropped(false), m_bQuickThrow(false), m_uReleaseMarker(0)
{
    AddValidState(BEGIN_USING);
    AddValidState(USING);
    AddValidState(END_USING);
    // A sample time of 0 stands for no sample yet: once game time has reached fSAMPLE_MAX_AGE,
    // CorrectReleasePose rejects it as too old.
    for (u32 u = 0; u < 2; ++u)
    {
        m_axMarkerPositions[u] = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        m_axMarkerOrientations[u].SetIdentity();
        m_afSampleTimes[u] = 0.0f;
    }
}

Talmor_InventoryItem_Projectile::~Talmor_InventoryItem_Projectile() { DeleteArcPreview(); }

const Talmor_GenericProjectileData* Talmor_InventoryItem_Projectile::GetProjectileData() const
{
    // Null while the item's blueprint cannot be found. Callers have to expect that, and several
    // pass the null on to helpers that have a default for it.
    if (!Kelto_Blueprint_System::GetBlueprint(Talmor_GenericProjectileData::uBLUEPRINT_TYPE, GetBlueprint()))
        return nullptr;
    return Talmor_GenericProjectileData::Find(GetBlueprint(), Talmor_GenericProjectileData::uBLUEPRINT_TYPE, GetBlueprint());
}

u32 Talmor_InventoryItem_Projectile::GetOwner() const { return Talmor_ItemUse::GetOwnerGuid(*this); }

bool Talmor_InventoryItem_Projectile::HasActor() const { return View().HasActor(GetOwner()); }

bool Talmor_InventoryItem_Projectile::IsLocalPlayerInMovementState() const
{
    const u32 uOwner = GetOwner();
    // True for the local player alone, in any movement state other than 0. Such a throw starts its
    // animation later, from UpdateClientState instead of OnStateChange.
    return View().IsLocalPlayerActor(uOwner) && View().GetMovementState(uOwner) != 0;
}

void Talmor_InventoryItem_Projectile::DeleteArcPreview()
{
    delete m_pxArcPreview;
    m_pxArcPreview = nullptr;
}

u32 Talmor_InventoryItem_Projectile::GetReleaseMarker() const
{
    // Read from the projectile data on first need and kept. While the data is missing it stays 0,
    // so the next call tries again.
    if (m_uReleaseMarker == 0)
        if (const Talmor_GenericProjectileData* pxData = GetProjectileData())
            m_uReleaseMarker = pxData->GetHoldMarker();
    return m_uReleaseMarker;
}

bool Talmor_InventoryItem_Projectile::GetReleasePose(Kelto_Vector_3& rxPosition, Kelto_Quat& rxOrientation) const
{
    // Where the throw lets go: the release marker at the throw's first release event; without the throw or
    // the event, the marker's present transform.
    if (View().GetMarkerAtEvent(GetOwner(), m_uThrowAnim, uEVENT_RELEASE, GetReleaseMarker(), rxPosition,
                                rxOrientation))
        return true;
    if (View().GetNodeTransform(GetOwner(), GetReleaseMarker(), rxPosition, rxOrientation))
        return true;
    // Last resort is the actor's own transform. False says that neither marker lookup worked, but
    // the pose is filled in all the same, and the callers here use it without looking at the
    // result.
    View().GetTransform(GetOwner(), rxPosition, rxOrientation);
    return false;
}

// ---------------------------------------------------------------------------
// Overridden item operations

bool Talmor_InventoryItem_Projectile::RequestEndUsage(bool bInstant, u32 uTransition)
{
    // Letting go during BEGIN_USING may come before the animation's create event, so the
    // projectile is asked for here; CreateProjectile ignores the event if it follows. A release
    // before fQUICK_THROW_TIME also marks a quick throw, which shows no hold animation and no arc.
    if (uTransition == TRANSITION_USE_RELEASED && GetCurrentState() == BEGIN_USING)
    {
        if (GetTimeInState() < fQUICK_THROW_TIME)
            m_bQuickThrow = true;
        CreateProjectile();
    }
    return Talmor_Inventory_Item::RequestEndUsage(bInstant, uTransition);
}

bool Talmor_InventoryItem_Projectile::CanUse() const
{
    if (!Talmor_Inventory_Item::CanUse())
        return false;
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    const u32 uOwner = GetOwner();
    if (pxSystem && pxSystem->GetClientActor() && View().IsLocalPlayerActor(uOwner))
    {
        // The test for room applies only to a local player in a movement state who is neither in
        // cover nor emerging from it. Other owners, and systems without a client actor, pass once
        // the base has agreed.
        if (View().GetMovementState(uOwner) == 0 || View().IsEmergingFromCover(uOwner) || View().IsInCover(uOwner))
            return true;
        return View().HasRoomToThrow(uOwner);
    }
    return true;
}

bool Talmor_InventoryItem_Projectile::HandleMessage(Kelto_Message* pxMessage)
{
    // Takes the attachment off the body before the base handles the removal, while the item can
    // still reach its owner's attachment manager. The message goes on to the base in every case.
    if (pxMessage && pxMessage->GetID() == TALMOR_MSGID_INVENTORY_REMOVE_ITEM)
    {
        const Talmor_Inventory_System* pxSystem = GetParentSystem();
        Talmor_Inventory_Owner* pxOwner = pxSystem ? pxSystem->GetOwner() : nullptr;
        if (pxOwner && GetAttachmentHash() != 0 && HasAttachment())
            DetachFromOwner(pxOwner->GetInventoryAttachmentManager());
    }
    return Talmor_Inventory_Item::HandleMessage(pxMessage);
}

bool Talmor_InventoryItem_Projectile::CanBeginIdling(bool bInstant, u32 uTransition)
{
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    // On a client, an ordinary end waits for the move out of cover to finish, and the base is not
    // asked. An instant end is not held up by that move.
    if (pxSystem && pxSystem->GetClientActor() && !bInstant)
        return !View().IsPlayingCoverEmergeMove(GetOwner());
    return Talmor_Inventory_Item::CanBeginIdling(bInstant, uTransition);
}

u32 Talmor_InventoryItem_Projectile::GetHandlingMode() const
{
    if (!IsUsing(false))
        return 3;
    const u32 uOwner = GetOwner();
    // Mode 1 needs an actor that is not prone and is in movement state 0. Once END_USING begins,
    // it also needs a quick throw made on the move; a throw from standing falls to mode 0.
    if (HasActor() && !View().IsProne(uOwner) && View().GetMovementState(uOwner) == 0 &&
        (GetCurrentState() != END_USING || (m_bQuickThrow && View().GetMoveSpeedLevel(uOwner) >= 1)))
        return 1;
    return 0;
}

bool Talmor_InventoryItem_Projectile::AttachToOwner(u32 uTypeHash, Kelto_PhysicalObject_AttachmentManager* pxManager)
{
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(uTypeHash, GetAttachmentHash());
    const u32 uOwner = GetOwner();
    if (!pxBlueprint || !HasActor())
        return false;
    const u32 uCount = pxBlueprint->GetBlueprintValueUInt(uKEY_MARKER_COUNT, 0);
    // Owners spread over the markers: each starts at its own and takes the first its body has.
    u32 uIndex = uCount != 0 ? uOwner % uCount : 0;
    u32 uMarker = 0;
    for (u32 uTried = 0; uTried < uCount; ++uTried)
    {
        // The first marker has a key of its own and the others count up from the base key. With 3
        // markers, owner 7 starts at index 1 and then tries 2 and 0.
        uMarker = pxBlueprint->GetBlueprintValueHash(uIndex == 0 ? uKEY_FIRST_MARKER : uKEY_MARKER_BASE + uIndex, 0);
        Kelto_Vector_3 xPosition;
        Kelto_Quat xOrientation;
        if (View().GetNodeTransform(uOwner, uMarker, xPosition, xOrientation))
            break;
        uIndex = (uIndex + 1) % uCount;
    }
    // The base makes the attachment first, since MoveAttachment needs one to move. With no markers
    // in the blueprint uMarker stays 0 and the attachment remains where the base put it.
    if (!Talmor_Inventory_Item::AttachToOwner(uTypeHash, pxManager))
        return false;
    if (uMarker != 0)
        MoveAttachment(uMarker);
    return true;
}

// ---------------------------------------------------------------------------
// Throw animations

void Talmor_InventoryItem_Projectile::PlayProjectileAnim(u32 uState)
{
    const u32 uOwner = GetOwner();
    const Kelto_Blueprint* pxBlueprint = FindBlueprint();
    // Returning here leaves both controller ids as they were; OnStateChange has set them to 0 on
    // entry to BEGIN_USING, so a body that cannot animate counts as not playing.
    if (!HasActor() || !View().HasAnimationHandler(uOwner) || !pxBlueprint)
        return;
    u32 uKey = 0;
    u32 uFlags = uCONTROLLER_FLAGS;
    f32 fBlendOut = 0.0f;
    switch (uState)
    {
    case BEGIN_USING: uKey = uANIM_START; break;
    case USING:
        uKey = uANIM_HOLD;
        uFlags |= uCONTROLLER_LOOPING;
        break;
    case END_USING:
    {
        fBlendOut = 0.2f;
        const bool bMovementState = View().GetMovementState(uOwner) != 0;
        const bool bEmergeMove = View().IsPlayingCoverEmergeMove(uOwner);
        // The low throw serves crouching owners, those moving out of cover, and quick throws made
        // on the move or in a movement state. Everything else uses the ordinary throw.
        if ((m_bQuickThrow && (View().GetMoveSpeedLevel(uOwner) > 0 || bMovementState)) || View().IsCrouching(uOwner) ||
            bEmergeMove)
        {
            uKey = uANIM_THROW_LOW;
            if (bMovementState && !View().IsEmergingFromCover(uOwner) && !bEmergeMove)
                if (const u32 uCover = ChooseCoverThrowAnim())
                    uKey = uCover;
            if (m_bQuickThrow && bMovementState)
                uFlags |= uCONTROLLER_QUICK_COVER;
        }
        else
            uKey = uANIM_THROW;
        break;
    }
    default: return;
    }
    u32 uAdditive = 0;
    const u32 uAnimation = View().ResolveAnimation(uOwner, pxBlueprint, uKey, uAdditive);
    u32 uPrimary = 0, uSecondary = 0;
    // With no animation resolved, both ids become 0. IsProjectileAnimPlaying then answers false,
    // so the states move on instead of waiting for an end that cannot come.
    if (uAnimation != 0)
        View().PlayThrowAnimation(uOwner, uAnimation, uAdditive, uFlags, 0.1f, fBlendOut, uPrimary, uSecondary);
    m_uThrowAnim = uPrimary;
    m_uSecondaryAnim = uSecondary;
    KELTO_ASSERT(uPrimary != 0, "Projectile anim not created");
}

bool Talmor_InventoryItem_Projectile::IsProjectileAnimPlaying() const
{
    return m_uThrowAnim != 0 && View().IsControllerPlaying(GetOwner(), m_uThrowAnim);
}

u32 Talmor_InventoryItem_Projectile::GetProjectileAnimEvents() const
{
    u32 uFlags = 0;
    // Without a body every event fires: the throw still creates, launches and ends.
    if (!HasActor() || !View().GetEventFlagsCrossed(GetOwner(), m_uThrowAnim, uFlags))
        return 0xFFFFFFFFu;
    return uFlags;
}

u32 Talmor_InventoryItem_Projectile::ChooseCoverThrowAnim() const
{
    const Talmor_GenericProjectileData* pxData = GetProjectileData();
    const u32 uOwner = GetOwner();
    if (!pxData || !HasActor())
        return 0;
    Kelto_Vector_3 xView = View().GetViewDirection(uOwner);
    xView.y = 0.0f;
    // Looking straight up or down leaves nothing once y is removed, and normalising that would
    // divide by zero.
    if (xView.MagnitudeSquared() <= 0.0f)
        return 0;
    xView.Normalise();
    Kelto_Vector_3 xPosition;
    Kelto_Quat xQuat;
    View().GetTransform(uOwner, xPosition, xQuat);
    Kelto_Matrix_3x3 xOrientation;
    xQuat.ToMatrix(xOrientation);
    // In the frame facing away from the actor's front (its right and forward axes negated).
    const f32 fRight = -(xView.Dot(xOrientation.GetColumn0()));
    const f32 fForward = -(xView.Dot(xOrientation.GetColumn2()));
    // Yaw 0 means looking directly opposite to the actor's front, with negative and positive
    // values to either side.
    const f32 fYaw = std::atan2(fRight, fForward);
    const f32 fA = pxData->GetAimAngle1(), fB = pxData->GetAimAngle2(), fC = pxData->GetAimAngle3();
    // Out of cover, a yaw within fA on either side throws over the top. In cover, the side throw
    // covers fC to fB and the throw over the top the rest up to fA. With fA 1.5, fB 1.0 and fC
    // 0.2, on side 1 a yaw of -0.5 gives the side throw, -1.2 the one over the top, and 0 neither.
    if (!View().IsInCover(uOwner))
        return (-fA <= fYaw && fYaw <= fA) ? uANIM_COVER_OVER : 0;
    if (View().IsInCoverSide1(uOwner))
    {
        if (-fB <= fYaw && fYaw <= -fC)
            return uANIM_COVER_SIDE_1;
        return (-fA < fYaw && fYaw < -fB) ? uANIM_COVER_OVER : 0;
    }
    // Mirror image of side 1, with positive yaws: with the same angles, 0.5 gives the side throw
    // and 1.2 the one over the top.
    if (fC <= fYaw && fYaw <= fB)
        return uANIM_COVER_SIDE_2;
    return (fB < fYaw && fYaw < fA) ? uANIM_COVER_OVER : 0;
}

// ---------------------------------------------------------------------------
// Creating, throwing and cancelling

void Talmor_InventoryItem_Projectile::CreateProjectile()
{
    // Several places ask for the projectile in one use: the key release and the create event in
    // BEGIN_USING or USING. This flag lets the first that succeeds win.
    if (m_bCreated)
        return;
    u8 aucData[uCREATE_SIZE] = {};
    // Held at the release marker by the server (position and the second vector zero), identity orientation.
    Talmor_ItemUse::PutF32(aucData, 36, 1.0f);
    Talmor_ItemUse::PutF32(aucData, 40, 1.0f);
    Talmor_ItemUse::PutU32(aucData, 44, GetBlueprint());
    Talmor_ItemUse::PutU32(aucData, 48, 0);
    Talmor_ItemUse::PutU32(aucData, 52, uNO_GUID);
    Talmor_ItemUse::PutU32(aucData, 56, 0);
    if (!Talmor_ItemUse::SendToOwner(*this, TALMOR_MSGID_CREATE_GENERICPROJECTILE, aucData, uCREATE_SIZE))
        return;
    // Set only after the message went out, so a failed send costs nothing and a later create event
    // can try again. The unit is paid here and not at the throw; CancelProjectile can give it
    // back.
    m_bCreated = true;
    RemoveQuantity(1);
}

Talmor_InventoryItem_Projectile* Talmor_InventoryItem_Projectile::FindMakingItem(Talmor_Inventory_System* pxHolder,
                                                                              u32 uBlueprint, u32 uSenderGuid)
{
    // The cast also gives null when the actor holds an item of another class under this blueprint,
    // and that is refused in the same way as holding none.
    auto* pxItem = pxHolder ? dynamic_cast<Talmor_InventoryItem_Projectile*>(pxHolder->FindItem(uBlueprint)) : nullptr;
    if (!pxItem || !pxItem->IsServerSideCopy())
    {
        ReportRefusedCreation(uBlueprint, uSenderGuid, "its actor holds no such item");
        return nullptr;
    }
    // Only checks that a unit is there and takes none. An owner with infinite ammunition may
    // create from a count of 0.
    if (pxItem->GetQuantity() == 0 && !pxHolder->HasInfiniteAmmo())
    {
        ReportRefusedCreation(uBlueprint, uSenderGuid, "none of the item is left");
        return nullptr;
    }
    return pxItem;
}

void Talmor_InventoryItem_Projectile::ReportRefusedCreation(u32 uBlueprint, u32 uSenderGuid, const char* szWhy)
{
    KELTO_LIMITED_NOTEF(s_xRefusedCreation, "Held projectile 0x%08x for %u refused: %s", uBlueprint, uSenderGuid, szWhy);
}

u32 Talmor_InventoryItem_Projectile::GetRefusedCreations() { return s_xRefusedCreation.GetCount(); }

void Talmor_InventoryItem_Projectile::SetSyncQuantity(u32 uQuantity)
{
    // On the server's copy a count can only go down this way: holding 2, a told count of 1 is
    // taken and 3 is ignored. Other copies accept both.
    if (IsServerSideCopy() && uQuantity > GetQuantity())
        return;
    Talmor_Inventory_Item::SetSyncQuantity(uQuantity);
}

void Talmor_InventoryItem_Projectile::CorrectReleasePose(Kelto_Vector_3& rxPosition, Kelto_Quat& rxOrientation,
                                                         const Kelto_Vector_3& xVelocity) const
{
    const f32 fNow = Kelto_Timers::GetGameTime();
    // Finds where the hand was at the release event, which falls between two updates. With the
    // last sample at 10.00, now at 10.10 and the event 0.04 ago, the release is at 10.06 and t is
    // 0.6.
    const f32 fSinceSample = fNow - m_afSampleTimes[1];
    if (!(fSinceSample < fSAMPLE_MAX_AGE))
        return;
    // No game time since the last sample (paused): the pose now is the sample itself.
    if (!(fSinceSample > 0.0f))
        return;
    // Without a release event there is no release time to go back to: the pose now stands.
    f32 fSinceRelease = 0.0f;
    if (!View().GetTimeSinceEvent(GetOwner(), uEVENT_RELEASE, fSinceRelease))
        return;
    const f32 fRelease = fNow - fSinceRelease;
    // The clamp covers a release from before the last sample, which then uses that sample's pose.
    const f32 t = std::clamp((fRelease - m_afSampleTimes[1]) / fSinceSample, 0.0f, 1.0f);
    Kelto_Quat xOrientation;
    xOrientation.Slerp(m_axMarkerOrientations[1], rxOrientation, t);
    const Kelto_Vector_3 xNow = rxPosition;
    Kelto_Vector_3 xPosition;
    // With the older sample out of date only two poses are left, so the hand is taken to have
    // moved in a straight line.
    if (!(fNow - m_afSampleTimes[0] < fSAMPLE_MAX_AGE))
        xPosition = m_axMarkerPositions[1] + (xNow - m_axMarkerPositions[1]) * t;
    else
    {
        // Tangent at the last sample: the movement since the older one, scaled to the time since
        // the last one. If those times are 0.2 and 0.1, half the movement counts. The older sample
        // is not later than the newer, so the divisor is at least fSinceSample, which is above 0
        // here.
        const Kelto_Vector_3 m0 = (xNow - m_axMarkerPositions[0]) * (fSinceSample / (fNow - m_afSampleTimes[0]));
        const Kelto_Vector_3 m1 = xNow - m_axMarkerPositions[1];
        xPosition = Hermite(m_axMarkerPositions[1], xNow, m0, m1, t);
    }
    // The projectile has been flying since its release, so it is moved on by that time: 0.04
    // seconds of velocity in the example above.
    rxPosition = xPosition + xVelocity * std::max(0.0f, fNow - fRelease);
    rxOrientation = xOrientation;
}

void Talmor_InventoryItem_Projectile::ThrowProjectile()
{
    // One launch per use; the flag is reset on entering IDLING or BEGIN_USING.
    if (m_bThrown || !HasActor())
        return;
    // A launch without a GUID names no projectile: the server would refuse it.
    if (m_uProjectileGuid == uNO_GUID)
    {
        KELTO_ASSERT(false, "No projectile to throw");
        return;
    }
    const u32 uOwner = GetOwner();
    // A quick throw in a movement state follows the view; other throws use the aim direction, as
    // the arc preview does.
    const Kelto_Vector_3 xDirection = (View().GetMovementState(uOwner) != 0 && m_bQuickThrow) ? View().GetViewDirection(uOwner)
                                                                                             : View().GetAimDirection(uOwner);
    // A dropped projectile takes the bare direction as its velocity, without throw angle or launch
    // speed.
    const Kelto_Vector_3 xVelocity = m_bDropped ? xDirection : ComputeThrowVelocity(xDirection, GetProjectileData());
    Kelto_Vector_3 xPosition;
    Kelto_Quat xOrientation;
    GetReleasePose(xPosition, xOrientation);
    // The velocity has to be known by now, because the correction also moves the pose along it.
    CorrectReleasePose(xPosition, xOrientation, xVelocity);

    u8 aucData[uLAUNCH_SIZE] = {};
    Talmor_ItemUse::PutU32(aucData, 0, uGENERIC_PROJECTILE_CLASS);
    Talmor_ItemUse::PutU32(aucData, 4, m_uProjectileGuid);
    // Twelve floats after the 8 bytes of class and GUID: position from byte 8, orientation from
    // 20, velocity from 36, then 1.0 at 48 and the fuse at 52. The message ends at byte 56, and
    // the order has to match its reader.
    const f32 afFloats[] = {xPosition.x, xPosition.y, xPosition.z, xOrientation.x, xOrientation.y, xOrientation.z,
                            xOrientation.w, xVelocity.x, xVelocity.y, xVelocity.z, 1.0f, m_fFuseTime};
    for (u32 u = 0; u < sizeof(afFloats) / sizeof(afFloats[0]); ++u)
        Talmor_ItemUse::PutF32(aucData, 8 + 4 * u, afFloats[u]);
    if (!Talmor_ItemUse::SendToOwner(*this, TALMOR_MSGID_LAUNCH_PROJECTILE, aucData, uLAUNCH_SIZE))
        return;
    // Cleared only after a successful send, so that a failed one keeps the GUID and the fuse for
    // another attempt. Once thrown, the projectile is out of CancelProjectile's reach.
    m_uProjectileGuid = uNO_GUID;
    m_fFuseTime = 0.0f;
    m_bThrown = true;
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    if (pxSystem && pxSystem->IsOwnerLocalPlayer())
    {
        Talmor_Game_Core::OnGameEvent(uTHROW_GAME_EVENT_KEY, GetItemType());
        Talmor_PlayerStats::AddToStat(uSTAT_THROWN_PROJECTILES, 1);
    }
}

void Talmor_InventoryItem_Projectile::CancelProjectile()
{
    // Without a created projectile there is nothing to take back, and a thrown one is left to fly.
    // Clearing m_bCreated below makes repeated calls end here, so the unit is returned once.
    if (!m_bCreated || m_bThrown)
        return;
    // A projectile not registered yet has no GUID to destroy.
    if (m_uProjectileGuid != uNO_GUID)
        Talmor_ItemUse::SendMessage(KELTO_MSG_DESTRUCT, GetOwner(), m_uProjectileGuid, nullptr, 0);
    m_uProjectileGuid = uNO_GUID;
    m_fFuseTime = 0.0f;
    m_bCreated = false;
    // Only a transition of exactly TRANSITION_CANCELLED returns the unit; values above it also
    // lead here but leave it spent.
    if (GetTransitionType() == TRANSITION_CANCELLED)
        AddQuantity(1);
}

// ---------------------------------------------------------------------------
// Where a throw lands

bool Talmor_InventoryItem_Projectile::PredictImpactPoint(Kelto_Vector_3& rxPoint) const
{
    // The point stays at the origin when the result is false, so callers have to check the result
    // before using it.
    rxPoint = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    const Talmor_GenericProjectileData* pxData = GetProjectileData();
    if (!HasActor() || !pxData)
        return false;
    Kelto_Vector_3 xStart;
    Kelto_Quat xOrientation;
    GetReleasePose(xStart, xOrientation);
    const Kelto_Vector_3 xVelocity = ComputeThrowVelocity(View().GetAimDirection(GetOwner()), pxData);
    const f32 fGravity = GravityOf(pxData);
    const Kelto_Vector_3 xHalfExtents = SweepHalfExtents(pxData);
    const s32 iKind = SweepKind(pxData);
    for (u32 k = 0; fTRACE_STEP * static_cast<f32>(k) < fPREDICT_TIME; ++k)
    {
        const Kelto_Vector_3 xFrom = GetPositionAtTime(xStart, xVelocity, fTRACE_STEP * static_cast<f32>(k), fGravity);
        const Kelto_Vector_3 xTo = GetPositionAtTime(xStart, xVelocity, fTRACE_STEP * static_cast<f32>(k + 1), fGravity);
        Kelto_Vector_3 xAchieved;
        if (View().Sweep(xFrom, xTo - xFrom, xHalfExtents, iKind, xAchieved))
        {
            // The start of the piece plus the movement achieved before the hit gives the place
            // where the body's centre stops, not the end of the piece.
            rxPoint = xFrom + xAchieved;
            return true;
        }
    }
    return false;
}

void Talmor_InventoryItem_Projectile::UpdateArcPreview()
{
    const Talmor_GenericProjectileData* pxData = GetProjectileData();
    if (!m_pxArcPreview)
    {
        // The arc is for the local player's own aim, and a quick throw has no aiming phase to show
        // it in. These tests guard its creation; a preview already made is refreshed on each call.
        if (!View().IsLocalPlayerActor(GetOwner()) || !pxData || m_bQuickThrow)
            return;
        // The preview keeps this pointer, so the data has to outlive it. OnStateChange deletes the
        // preview on entering any state but USING.
        m_pxArcPreview = KELTO_NEW Talmor_ThrowArcPreview(pxData);
        if (!m_pxArcPreview)
            return;
        m_pxArcPreview->SetFade(Talmor_ThrowArcPreview::FADE_IN, 0.0f);
    }
    Kelto_Vector_3 xPosition;
    Kelto_Quat xQuat;
    GetReleasePose(xPosition, xQuat);
    Kelto_Matrix_3x3 xOrientation;
    xQuat.ToMatrix(xOrientation);
    // The launch is worked out anew from the present pose and aim, so that the arc follows the
    // hand and the view.
    m_pxArcPreview->SetLaunch(xPosition, xOrientation, ComputeThrowVelocity(View().GetAimDirection(GetOwner()), pxData));
    m_pxArcPreview->Update();
}

// ---------------------------------------------------------------------------
// States

Talmor_Inventory_Item* Talmor_InventoryItem_Projectile::GetCorrespondingClientItem() const
{
    KELTO_ASSERT(IsServerSideCopy(), "trying to get the corresponding client projectile from a non-server projectile");
    return Talmor_ItemUse::FindClientTwin(*this);
}

void Talmor_InventoryItem_Projectile::OnStateChange(u32 uFrom, u32 uTo)
{
    Talmor_Inventory_Item::OnStateChange(uFrom, uTo);
    const u32 uOwner = GetOwner();
    const bool bClientCopy = IsClientSideCopy();
    if (uTo != USING)
        DeleteArcPreview();
    // Clean-up on leaving END_USING by whatever route: the aim request is dropped, and a weapon
    // that no animation event has brought back is drawn now.
    if (uFrom == END_USING && bClientCopy && HasActor())
    {
        View().SetAimDirectionRequest(uOwner, uAIM_REQUESTER, 0);
        if (m_bWeaponStowed)
        {
            View().DrawWeapon(uOwner, false);
            m_bWeaponStowed = false;
        }
    }
    switch (uTo)
    {
    case IDLING:
        // Forgets the last projectile without destroying it. m_bQuickThrow is kept until the next
        // BEGIN_USING.
        m_uThrowAnim = m_uSecondaryAnim = 0;
        m_uProjectileGuid = uNO_GUID;
        m_fFuseTime = 0.0f;
        m_bCreated = m_bThrown = false;
        if (HasActor() && View().IsCoverThrowPending(uOwner))
            View().SetCoverThrowPending(uOwner, false);
        break;
    case BEGIN_USING:
        m_uThrowAnim = m_uSecondaryAnim = 0;
        m_uProjectileGuid = uNO_GUID;
        m_fFuseTime = 0.0f;
        m_bCreated = m_bThrown = m_bWeaponStowed = m_bQuickThrow = false;
        if (bClientCopy && HasActor())
        {
            // Remembered in m_bWeaponStowed so that the weapon is drawn once, by the animation
            // event, by a cancel or by leaving END_USING.
            View().StowWeapon(uOwner);
            m_bWeaponStowed = true;
        }
        // The body plays on the client copy only: the server copy shares the same body on this machine.
        if (bClientCopy && !IsLocalPlayerInMovementState())
            PlayProjectileAnim(BEGIN_USING);
        break;
    case USING:
    {
        const Talmor_GenericProjectileData* pxData = GetProjectileData();
        // Missing data gives a fuse of 0, which UpdateClientState reads as run out, so the hold
        // ends in its next step.
        m_fFuseTime = pxData ? pxData->GetFuseTime() : 0.0f;
        // Transitions are compared by value: TRANSITION_CANCELLED and everything above it count as
        // a cancelled use, and a new type has to be placed with that in mind. A quick throw skips
        // the hold.
        if (bClientCopy && !m_bQuickThrow && GetTransitionType() < TRANSITION_CANCELLED)
            PlayProjectileAnim(USING);
        break;
    }
    case END_USING:
        if (GetTransitionType() < TRANSITION_CANCELLED)
        {
            if (bClientCopy && !m_bDropped)
                PlayProjectileAnim(END_USING);
            if (HasActor())
                View().SetAimDirectionRequest(uOwner, uAIM_REQUESTER, 3);
        }
        break;
    default: break;
    }
}

void Talmor_InventoryItem_Projectile::SampleReleaseMarker()
{
    const f32 fNow = Kelto_Timers::GetGameTime();
    // A second call at the same game time must not shift the samples, or both would hold the same
    // moment and the hand's movement would be lost.
    if (fNow == m_afSampleTimes[1])
        return;
    m_axMarkerPositions[0] = m_axMarkerPositions[1];
    m_axMarkerOrientations[0] = m_axMarkerOrientations[1];
    m_afSampleTimes[0] = m_afSampleTimes[1];
    Kelto_Vector_3 xPosition;
    Kelto_Quat xOrientation;
    // If the marker cannot be read, the previous pose is kept under the new time, as if the hand
    // had stood still.
    if (View().GetNodeTransform(GetOwner(), GetReleaseMarker(), xPosition, xOrientation))
    {
        m_axMarkerPositions[1] = xPosition;
        m_axMarkerOrientations[1] = xOrientation;
    }
    m_afSampleTimes[1] = fNow;
}

void Talmor_InventoryItem_Projectile::UpdateClientState()
{
    Talmor_Inventory_System* pxSystem = GetParentSystem();
    // The refill is left to the master copy of the local player's own system, and waits until the
    // item is empty.
    if (pxSystem && pxSystem->IsMaster() && pxSystem->IsOwnerLocalPlayer() && pxSystem->HasInfiniteAmmo() && IsEmpty())
        SetQuantity(GetMaxQuantity());
    if (!HasActor())
    {
        KELTO_ASSERT(false, "Thrown projectiles only work with actors");
        return;
    }
    const u32 uOwner = GetOwner();
    const bool bMaster = IsMasterCopy();
    const u32 uTransition = GetTransitionType();
    const f32 fTime = GetTimeInState();

    Talmor_Inventory_Owner* pxOwner = pxSystem ? pxSystem->GetOwner() : nullptr;
    if (Kelto_PhysicalObject_AttachmentManager* pxManager = pxOwner ? pxOwner->GetInventoryAttachmentManager() : nullptr)
    {
        if (GetAttachmentHash() != 0)
        {
            const bool bAttached = HasAttachment();
            // The attachment follows the count: gone at 0, back above 0. An attach that fails is
            // tried again in the next update, because HasAttachment still answers false.
            if (bAttached && GetQuantity() == 0)
                DetachFromOwner(pxManager);
            else if (!bAttached && GetQuantity() != 0)
                AttachToOwner(uATTACHMENT_TYPE, pxManager);
        }
    }

    switch (GetCurrentState())
    {
    case INACTIVE:
    case IDLING:
        break;
    case BEGIN_USING:
    {
        if (bMaster && uTransition < TRANSITION_CANCELLED && (GetProjectileAnimEvents() & uEVENT_CREATE))
            CreateProjectile();
        const bool bLocalInMovement = IsLocalPlayerInMovementState();
        // A local player in a movement state comes out of cover first: the throw is marked pending
        // after 0.1 seconds and the start animation begins after 0.2. OnStateChange left that
        // animation out for this case.
        if (bLocalInMovement && !View().IsEmergingFromCover(uOwner) && !m_bQuickThrow &&
            uTransition < TRANSITION_CANCELLED && fTime > 0.1f)
        {
            View().SetCoverThrowPending(uOwner, true);
            if (fTime > 0.2f && m_uThrowAnim == 0)
                PlayProjectileAnim(BEGIN_USING);
        }
        // The state moves on when the start animation is over. At 0.15 seconds a throw from cover
        // has no animation yet and the time test holds it back; after 0.2 the block above has
        // started one, which is why it has to come before this test.
        if (!IsProjectileAnimPlaying() &&
            (!bLocalInMovement || fTime > 0.2f || m_bQuickThrow || uTransition >= TRANSITION_CANCELLED))
            ProgressUsage();
        else if (fTime > fTIME_OUT)
        {
            KELTO_ASSERT(false, "Projectile inventory item timing out, messages probably got handled in the wrong order on the server");
            ProgressUsage();
        }
        break;
    }
    case USING:
        // Only the master decides when the hold ends; other copies take no step of their own in
        // USING.
        if (!bMaster)
            break;
        if (uTransition >= TRANSITION_CANCELLED)
        {
            DeleteArcPreview();
            ProgressIdling();
            break;
        }
        // Catches a create event that did not come during BEGIN_USING; CreateProjectile does
        // nothing if the projectile has been asked for.
        if (GetProjectileAnimEvents() & uEVENT_CREATE)
            CreateProjectile();
        {
            const bool bDead = View().IsDead(uOwner);
            // The hold animation loops, so it is over only when stopped or never started. A quick
            // throw starts none, and once its start animation has ended it goes straight on to the
            // throw. A spent fuse or the owner's death also ends the hold.
            if (!IsProjectileAnimPlaying() || bDead || m_fFuseTime <= 0.0f || m_bDropped)
            {
                DeleteArcPreview();
                // Tried again every update until the move out of cover is over, the same condition
                // that CanBeginIdling sets.
                if (!View().IsPlayingCoverEmergeMove(uOwner))
                    BeginIdling(GetCurrentState(), false, TRANSITION_ORDINARY);
                if (bDead)
                    m_bDropped = true;
            }
            else
                UpdateArcPreview();
        }
        break;
    case END_USING:
    {
        // Read before the controllers may be finished below, so that the release and weapon tests
        // use this update's events.
        const u32 uEvents = GetProjectileAnimEvents();
        if ((m_bDropped || uTransition >= TRANSITION_CANCELLED) && IsProjectileAnimPlaying())
        {
            View().FinishController(uOwner, m_uThrowAnim);
            if (m_uSecondaryAnim != 0 && View().IsControllerPlaying(uOwner, m_uSecondaryAnim))
                View().FinishController(uOwner, m_uSecondaryAnim);
        }
        // Without a throw animation every event comes in the frame the projectile is asked for: the launch
        // names the projectile, so it waits for the create answer's GUID (a time-out bounds a lost answer).
        const bool bAwaitingProjectile =
            bMaster && uTransition < TRANSITION_CANCELLED && m_bCreated && !m_bThrown && m_uProjectileGuid == uNO_GUID;
        // Leaving here skips everything below, m_bDropped's reset included, so a dropped
        // projectile is still treated as dropped when its GUID arrives.
        if (bAwaitingProjectile)
        {
            if (fTime > fTIME_OUT)
            {
                KELTO_ASSERT(false, "Projectile inventory item timing out: no answer to the projectile's creation");
                ProgressIdling();
            }
            break;
        }
        if (uTransition < TRANSITION_CANCELLED)
        {
            // Besides the release event, a spent fuse or a drop throws at once. This can hold in
            // several updates, and ThrowProjectile's own flag keeps it to one launch.
            if (bMaster && ((uEvents & uEVENT_RELEASE) || m_fFuseTime <= 0.0f || m_bDropped))
            {
                ThrowProjectile();
                if (!m_bDropped)
                    View().SetCoverThrowPending(uOwner, false);
            }
        }
        else
            CancelProjectile();
        // Cleared after ThrowProjectile, which reads it to choose the velocity.
        m_bDropped = false;
        if (m_bWeaponStowed && ((uEvents & uEVENT_WEAPON_OUT) || uTransition >= TRANSITION_CANCELLED))
        {
            View().DrawWeapon(uOwner, false);
            m_bWeaponStowed = false;
        }
        // The throw and the weapon steps come first, because progressing to idle lets
        // OnStateChange clear the projectile's GUID and fuse.
        if (!IsProjectileAnimPlaying() || View().IsDead(uOwner) || uTransition >= TRANSITION_CANCELLED)
            ProgressIdling();
        else if (fTime > fTIME_OUT)
        {
            KELTO_ASSERT(false, "Projectile inventory item timing out");
            ProgressIdling();
        }
        break;
    }
    default:
        KELTO_ASSERT(false, "Unexpected state found when updating client-state of projectile.");
        break;
    }

    // Sampled after the switch, so that a throw in this update still finds the previous update's
    // pose as the last sample. Sampling first would make that sample's age 0, and
    // CorrectReleasePose would return without correcting anything. The state is read again because
    // the steps above may have changed it.
    const u32 uState = GetCurrentState();
    if (uState == USING || uState == END_USING)
        SampleReleaseMarker();
}

void Talmor_InventoryItem_Projectile::UpdateServerState()
{
    switch (GetCurrentState())
    {
    case INACTIVE:
    case IDLING:
    case USING:
        break;
    case BEGIN_USING:
    {
        const Talmor_Inventory_Item* pxTwin = GetCorrespondingClientItem();
        // Waits while the client's copy is still on its way to USING, so that the server does not
        // run ahead of it. Without a twin, or with one that is there or going elsewhere, it moves
        // on at once; the time-out ends a wait that nothing answers.
        if (pxTwin && !pxTwin->IsUsing(true) && pxTwin->GetDestinationState() == USING)
        {
            if (GetTimeInState() > fTIME_OUT)
            {
                KELTO_ASSERT(false, "Projectile inventory item timing out, messages probably got handled in the wrong order on the server");
                ProgressUsage();
            }
        }
        else
            ProgressUsage();
        break;
    }
    case END_USING:
    {
        const Talmor_Inventory_Item* pxTwin = GetCorrespondingClientItem();
        // The client's copy plays the throw and sends the launch, so the server's copy stays in
        // END_USING until that twin is no longer in use or the time-out has passed.
        if (pxTwin && pxTwin->IsUsing(false))
        {
            if (GetTimeInState() > fTIME_OUT)
            {
                KELTO_ASSERT(false, "Projectile inventory item timing out, messages probably got handled in the wrong order on the server");
                ProgressIdling();
            }
        }
        else
            ProgressIdling();
        break;
    }
    default:
        KELTO_ASSERT(false, "Unexpected state found when updating master-state of weapon.");
        break;
    }
}
