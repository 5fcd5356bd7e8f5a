/*
 * Runs the HUD meter for entities that are becoming aware of the local player. Update scans AI
 * actors and two vehicle classes, gives those still within their awareness limit an entry,
 * advances the entries and drops the ones that are finished or gone. An entry goes from noticing,
 * possibly through unseen, to alerted and finished, and a requested change waits in the pending
 * state until the entry's update applies it. Entries are drawn one after another with a shared
 * image and one shared set of values, so each publishes its values right before drawing. Create
 * has to come first: without an instance the update and draw calls do nothing.
 */
#include "project/talmor/game/independent/actor/talmor_actor_awarenessmeter.h"

#include <algorithm>
#include <cmath>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler_world.h"
#include "project/talmor/game/independent/actor/talmor_actor_taggingsystem.h"

namespace
{
constexpr u32 uNOTICE_SOUND_KEY = 0xA5D59B81u;
constexpr u32 uALERT_SOUND_KEY = 0xF908C329u;
constexpr u32 uMAXIMUM_DISTANCE_KEY = 0x4BDEFEB6u;
// The in-game HUD page with the meter's image, and the overlay page.
constexpr u32 uRENDER_PAGE = 1;
constexpr u32 uRENDER_FRAME_SLOT = 18;
constexpr u32 uRENDER_IMAGE_SLOT = 19;
constexpr u32 uOVERLAY_PAGE = 2;
constexpr u32 uOVERLAY_IMAGE_SLOT = 20;

Talmor_Actor_AwarenessMeter* s_pxAwarenessMeter = nullptr;
// Kept outside the meter object because the console variables hold the addresses of these fields,
// which therefore have to stay valid after Destroy.
Talmor_Actor_AwarenessMeter::Values s_xAwarenessValues;

Talmor_Actor_HUD_World& AwarenessW() { return Talmor_Actor_HUD_World::Get(); }

void PlayAwarenessSound(u32 uHash)
{
    AwarenessW().PlaySound(uHash, 999);
}

// Tests for null first and then for the type, so a slot that is empty or holds another kind of
// element is skipped before any image call is made on it.
bool IsAwarenessImage(Talmor_Actor_GUIElement* pxElement)
{
    return pxElement && pxElement->GetTypeID() == Talmor_Actor_GUIElement::TYPEID_IMAGE;
}

// Within its limit: the entity is becoming aware of the local player.
bool IsWithinAwarenessLimit(u32 uGuid)
{
    // The limit itself still counts as within. This matches the strict comparison in the entry's
    // Update: with a limit of 2, a timer of 2 is still noticing and one just above 2 can alert.
    const f32 fLimit = Talmor_Actor_HUDHandler::GetAwarenessBlueprintValue(uGuid);
    return AwarenessW().GetVisionTimer(uGuid, AwarenessW().GetLocalPlayerGuid()) <= fLimit;
}
} // namespace

// The starting state differs from STATE_NOTICING on purpose of the first Update: the pending state
// set by AddEntry then counts as a change, and the notice sound plays. An entry whose pending
// state is never set would finish at once.
Talmor_Actor_AwarenessMeterEntry::Talmor_Actor_AwarenessMeterEntry(u32 uGuid)
    : m_fAngle(0.0f), m_fFadeIn(0.0f), m_fFadeOut(0.0f), m_fVisionValue(0.0f), m_fDistanceFactor(0.0f),
      m_uGuid(uGuid), m_uState(STATE_ALERTED), m_uPendingState(STATE_FINISHED)
{
}

void Talmor_Actor_AwarenessMeterEntry::Update()
{
    // Sounds are tied to the change and not to the state, so each plays once per transition. The
    // switch below already runs with the new state in the same call.
    if (m_uPendingState != m_uState)
    {
        if (m_uPendingState == STATE_NOTICING)
            PlayAwarenessSound(Talmor_Actor_AwarenessMeter::GetNoticeSound());
        else if (m_uPendingState == STATE_ALERTED)
            PlayAwarenessSound(Talmor_Actor_AwarenessMeter::GetAlertSound());
        m_uState = m_uPendingState;
    }
    const f32 fDt = AwarenessW().GetGameFrameTime();
    switch (m_uState)
    {
    case STATE_NOTICING:
    // Unseen entries are handled like noticing ones and can still become alerted. Nothing in this
    // switch leads back to noticing, so a timer that rises again does not repeat the notice sound.
    case STATE_UNSEEN:
    {
        const f32 fLimit = Talmor_Actor_HUDHandler::GetAwarenessBlueprintValue(m_uGuid);
        const f32 fTimer = AwarenessW().GetVisionTimer(m_uGuid, AwarenessW().GetLocalPlayerGuid());
        m_fFadeOut = 0.0f;
        // Capping at 1 makes the exact comparison below valid: 0.98 plus a frame of 0.03 gives 1
        // and not 1.01. An alert therefore waits until the fade-in is complete, even if the timer
        // is past its limit sooner.
        m_fFadeIn = std::min(1.0f, m_fFadeIn + fDt);
        if (fTimer > fLimit && m_fFadeIn == 1.0f)
        {
            // Returning here keeps the last vision value, distance and angle for this frame; the
            // alerted branch takes over at the next Update.
            m_uPendingState = STATE_ALERTED;
            return;
        }
        if (fTimer == 0.0f && m_uState == STATE_NOTICING)
            m_uPendingState = STATE_UNSEEN;
        // The strict test keeps the fraction below 1 and, as long as the timer is not negative,
        // rules out a division by a limit of 0. A timer of 1.5 with a limit of 2 gives 0.75. At or
        // past the limit the previous value stands.
        if (fLimit > fTimer)
            m_fVisionValue = Kelto_Maths::Lerp(0.8f, 0.0f, fTimer / fLimit);
        const u32 uPlayerActor = AwarenessW().GetLocalActorGuid();
        Kelto_Vector_3 xPlayer, xEntity;
        // If the player's actor is gone or either position cannot be had, the entry keeps its last
        // angle and distance factor.
        if (AwarenessW().ActorExists(uPlayerActor) && AwarenessW().GetPosition(uPlayerActor, xPlayer) && AwarenessW().GetPosition(m_uGuid, xEntity))
        {
            const Kelto_Vector_3 xOffset = xPlayer - xEntity;
            // The factor falls as distance grows: with a maximum of 50, an exponent-adjusted
            // distance of 10 gives 1 - 10 / 50 = 0.8.
            const f32 fMaximum = Talmor_Actor_AwarenessMeter::GetMaximumDistance();
            // Without a HUD blueprint the maximum distance is 0: no distance reads as near.
            m_fDistanceFactor =
                fMaximum > 0.0f ? std::min(1.0f, 1.0f - AwarenessW().ApplyDistanceExponent(xOffset.Magnitude()) / fMaximum) : 0.0f;
            // The angle is measured in world axes on the ground plane, with z negated: an entity
            // straight along +x gives 0, and one straight along -z gives a quarter turn. The
            // overlay computes its own angle relative to the aim.
            m_fAngle = std::atan2(-(xEntity.z - xPlayer.z), xEntity.x - xPlayer.x);
        }
        break;
    }
    case STATE_ALERTED:
        // Starts from 0, as the branch above resets it every frame, so the alerted state lasts
        // until the frame times add up to 1. Finished then takes effect at the next Update, and
        // the meter removes the entry on the one after that.
        m_fFadeOut += fDt;
        if (m_fFadeOut >= 1.0f)
            m_uPendingState = STATE_FINISHED;
        m_fVisionValue = 1.0f;
        m_fFadeIn = 1.0f;
        break;
    default:
        break;
    }
}

void Talmor_Actor_AwarenessMeterEntry::PublishValues() const
{
    Talmor_Actor_AwarenessMeter::Values& rxValues = Talmor_Actor_AwarenessMeter::GetValues();
    rxValues.fVisionTimer = m_fVisionValue;
    rxValues.fDistance = m_fDistanceFactor;
    rxValues.fFadeIn = m_fFadeIn;
    rxValues.fFadeOut = m_fFadeOut;
}

void Talmor_Actor_AwarenessMeterEntry::Render()
{
    // The frame element is just a condition for drawing and is not used further; the image is
    // looked up separately.
    if (!AwarenessW().IsHUDPageOpen(uRENDER_PAGE) || !AwarenessW().GetHUDElement(uRENDER_FRAME_SLOT, uRENDER_PAGE))
        return;
    Talmor_Actor_GUIElement* pxImage = AwarenessW().GetHUDElement(uRENDER_IMAGE_SLOT, uRENDER_PAGE);
    if (!IsAwarenessImage(pxImage))
        return;
    // Has to come after the checks and before the image is drawn. The next entry overwrites the
    // same values, so publishing for several entries first would leave them all with the last
    // one's.
    PublishValues();
    pxImage->SetRotation(m_fAngle);
    pxImage->Render();
}

// Shared by the actor and vehicle overlays, which check their own kind of entity first.
void Talmor_Actor_AwarenessMeterEntry::DrawOverlay()
{
    const u32 uPlayerActor = AwarenessW().GetLocalActorGuid();
    if (!AwarenessW().ActorExists(uPlayerActor) || !AwarenessW().HasCamera(uPlayerActor))
        return;
    // The timer is tested afresh, whatever the entry's state is, so an entity past its limit has
    // no overlay image even while its entry is still fading out.
    if (!IsWithinAwarenessLimit(m_uGuid))
        return;
    Talmor_Actor_GUIElement* pxImage = AwarenessW().GetHUDElement(uOVERLAY_IMAGE_SLOT, uOVERLAY_PAGE);
    if (!IsAwarenessImage(pxImage))
        return;
    PublishValues();
    Kelto_Vector_3 xAim(0.0f, 0.0f, 1.0f), xPlayer, xEntity;
    AwarenessW().GetAimDirection(uPlayerActor, xAim);
    AwarenessW().GetPosition(uPlayerActor, xPlayer);
    AwarenessW().GetPosition(m_uGuid, xEntity);
    Kelto_Matrix_3x3 xOrientation;
    Kelto_Matrix_3x3::FromDirection(xOrientation, xAim);
    Kelto_Vector_3 xDirection = xEntity - xPlayer;
    // Height is dropped before normalising, so the length is taken from the ground plane alone: an
    // offset of (3, 4, 0) becomes (3, 0, 0) and then (1, 0, 0).
    xDirection.y = 0.0f;
    xDirection.Normalise();
    // Combines the orientation's three vectors, weighted by the direction's components, which
    // makes the angle depend on where the player aims. The y term adds nothing, as that component
    // was set to 0.
    const Kelto_Vector_3 xLocal =
        xOrientation[0] * xDirection.x + xOrientation[1] * xDirection.y + xOrientation[2] * xDirection.z;
    pxImage->SetRotation(std::atan2(-xLocal.z, xLocal.x));
    pxImage->Render();
}

void Talmor_Actor_AwarenessMeterEntry_Actor::Update()
{
    // Set before the base Update so that it is applied in the same call. It replaces whatever was
    // pending, so an actor that dies as it is about to alert ends without the alert sound.
    if (AwarenessW().IsDead(m_uGuid) || AwarenessW().IsIncapacitated(m_uGuid))
        m_uPendingState = STATE_FINISHED;
    Talmor_Actor_AwarenessMeterEntry::Update();
}

void Talmor_Actor_AwarenessMeterEntry_Actor::RenderOverlay()
{
    if (!AwarenessW().ActorExists(m_uGuid) || !AwarenessW().IsAI(m_uGuid) || AwarenessW().IsDead(m_uGuid))
        return;
    DrawOverlay();
}

// When this turns false the meter drops the entry without updating it again, so there is no
// fade-out.
bool Talmor_Actor_AwarenessMeterEntry_Actor::IsEntityPresent()
{
    return AwarenessW().ActorExists(m_uGuid) && AwarenessW().IsActive(m_uGuid);
}

void Talmor_Actor_AwarenessMeterEntry_Vehicle::Update()
{
    // The vehicle counterpart of the dead or incapacitated test, placed before the base Update for
    // the same reason.
    if (AwarenessW().IsVehicleDestroyed(m_uGuid))
        m_uPendingState = STATE_FINISHED;
    Talmor_Actor_AwarenessMeterEntry::Update();
}

void Talmor_Actor_AwarenessMeterEntry_Vehicle::RenderOverlay()
{
    if (!AwarenessW().VehicleExists(m_uGuid) || AwarenessW().IsVehicleDestroyed(m_uGuid))
        return;
    DrawOverlay();
}

bool Talmor_Actor_AwarenessMeterEntry_Vehicle::IsEntityPresent()
{
    return AwarenessW().VehicleExists(m_uGuid) && AwarenessW().IsActive(m_uGuid);
}

Talmor_Actor_AwarenessMeter::Talmor_Actor_AwarenessMeter(u32 uOwnerGuid)
    : m_uOwnerGuid(uOwnerGuid), m_uNoticeSound(NO_SOUND), m_uAlertSound(NO_SOUND), m_fMaximumDistance(0.0f)
{
    // Two kinds of fallback apply. Without the blueprint the sounds stay NO_SOUND and the distance
    // stays 0; with a blueprint that lacks a key, the second argument is used, such as 50 for the
    // distance.
    if (const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(HUD_BLUEPRINT_TYPE, HUD_BLUEPRINT))
    {
        m_uNoticeSound = pxBlueprint->GetBlueprintValueHash(uNOTICE_SOUND_KEY, 0);
        m_uAlertSound = pxBlueprint->GetBlueprintValueHash(uALERT_SOUND_KEY, 0);
        m_fMaximumDistance = pxBlueprint->GetBlueprintValueFloat(uMAXIMUM_DISTANCE_KEY, 50.0f);
    }
}

Talmor_Actor_AwarenessMeter::~Talmor_Actor_AwarenessMeter() = default;

// Calling it again returns the existing meter and ignores the new owner, so a change of owner
// needs Destroy first.
Talmor_Actor_AwarenessMeter* Talmor_Actor_AwarenessMeter::Create(u32 uOwnerGuid)
{
    if (!s_pxAwarenessMeter)
        s_pxAwarenessMeter = new Talmor_Actor_AwarenessMeter(uOwnerGuid);
    return s_pxAwarenessMeter;
}

// The entries go with the meter, as it holds them by unique_ptr. Clearing the pointer lets Create
// build a new one, and calling this without a meter is harmless because deleting null does
// nothing.
void Talmor_Actor_AwarenessMeter::Destroy()
{
    delete s_pxAwarenessMeter;
    s_pxAwarenessMeter = nullptr;
}

Talmor_Actor_AwarenessMeter* Talmor_Actor_AwarenessMeter::Get() { return s_pxAwarenessMeter; }

void Talmor_Actor_AwarenessMeter::Update()
{
    if (!s_pxAwarenessMeter)
        return;
    const u32 uPlayerActor = AwarenessW().GetLocalActorGuid();
    // A GUID of 999 stands for no local player. That skips just the search for new entities;
    // existing entries are still updated and removed below.
    if (AwarenessW().GetLocalPlayerGuid() != 999 && AwarenessW().ActorExists(uPlayerActor))
    {
        std::vector<u32> auGuids;
        AwarenessW().GetClientActors(auGuids);
        for (u32 uGuid : auGuids)
            if (AwarenessW().IsActive(uGuid) && AwarenessW().IsAI(uGuid) && !AwarenessW().IsDead(uGuid) && !AwarenessW().HasStatusFlags(uGuid) &&
                IsWithinAwarenessLimit(uGuid))
                AddEntry(uGuid, Talmor_Actor_AwarenessMeterEntry::STATE_NOTICING, false);
        // The list is reused, so it is emptied to keep actor GUIDs out of the vehicle pass even if
        // the call appends.
        auGuids.clear();
        AwarenessW().GetClientVehicles(auGuids);
        for (u32 uGuid : auGuids)
        {
            const u32 uClass = AwarenessW().GetVehicleClass(uGuid);
            if (AwarenessW().IsActive(uGuid) && (uClass == CLASS_TANK || uClass == CLASS_ARMOUREDCAR) &&
                !AwarenessW().IsVehicleDestroyed(uGuid) && IsWithinAwarenessLimit(uGuid))
                AddEntry(uGuid, Talmor_Actor_AwarenessMeterEntry::STATE_NOTICING, true);
        }
    }
    // Entries are removed once the walk is over, as the list defers removal during an iteration.
    std::vector<u32> auFinished;
    for (std::unique_ptr<Talmor_Actor_AwarenessMeterEntry>& rpxEntry : s_pxAwarenessMeter->m_axEntries)
    {
        // Presence is tested before Update, so an entry does not query an entity that has gone.
        if (rpxEntry->IsEntityPresent() && rpxEntry->GetState() != Talmor_Actor_AwarenessMeterEntry::STATE_FINISHED)
            rpxEntry->Update();
        else
            auFinished.push_back(rpxEntry->GetGuid());
    }
    for (u32 uGuid : auFinished)
        RemoveEntry(uGuid);
}

void Talmor_Actor_AwarenessMeter::Render()
{
    if (s_pxAwarenessMeter)
        for (std::unique_ptr<Talmor_Actor_AwarenessMeterEntry>& rpxEntry : s_pxAwarenessMeter->m_axEntries)
            rpxEntry->Render();
}

void Talmor_Actor_AwarenessMeter::RenderOverlay()
{
    if (s_pxAwarenessMeter)
        for (std::unique_ptr<Talmor_Actor_AwarenessMeterEntry>& rpxEntry : s_pxAwarenessMeter->m_axEntries)
            rpxEntry->RenderOverlay();
}

// Called every frame for an entity that stays within its limit. The duplicate check lets the
// existing entry keep its state and fades.
void Talmor_Actor_AwarenessMeter::AddEntry(u32 uGuid, u32 uState, bool bVehicle)
{
    if (!s_pxAwarenessMeter || HasEntry(uGuid))
        return;
    std::unique_ptr<Talmor_Actor_AwarenessMeterEntry> pxEntry;
    if (bVehicle)
        pxEntry = std::make_unique<Talmor_Actor_AwarenessMeterEntry_Vehicle>(uGuid);
    else
        pxEntry = std::make_unique<Talmor_Actor_AwarenessMeterEntry_Actor>(uGuid);
    pxEntry->SetPendingState(uState);
    // Adding may reallocate the list, so it must not happen while the list is being walked; Update
    // finishes its additions before it starts the walk.
    s_pxAwarenessMeter->m_axEntries.push_back(std::move(pxEntry));
}

void Talmor_Actor_AwarenessMeter::RemoveEntry(u32 uGuid)
{
    if (!s_pxAwarenessMeter)
        return;
    auto& raxEntries = s_pxAwarenessMeter->m_axEntries;
    // Does nothing when no entry has the GUID. Pointers obtained from FindEntry for the removed
    // entry are invalid afterwards.
    raxEntries.erase(std::remove_if(raxEntries.begin(), raxEntries.end(),
                                    [uGuid](const std::unique_ptr<Talmor_Actor_AwarenessMeterEntry>& rpx) {
                                        return rpx->GetGuid() == uGuid;
                                    }),
                     raxEntries.end());
}

bool Talmor_Actor_AwarenessMeter::HasEntry(u32 uGuid) { return FindEntry(uGuid) != nullptr; }

// The result is borrowed and stays valid when other entries are added or removed, since the list
// moves the unique_ptrs and not the entries themselves.
Talmor_Actor_AwarenessMeterEntry* Talmor_Actor_AwarenessMeter::FindEntry(u32 uGuid)
{
    if (!s_pxAwarenessMeter || uGuid == 999)
        return nullptr;
    for (std::unique_ptr<Talmor_Actor_AwarenessMeterEntry>& rpxEntry : s_pxAwarenessMeter->m_axEntries)
        if (rpxEntry->GetGuid() == uGuid)
            return rpxEntry.get();
    return nullptr;
}

f32 Talmor_Actor_AwarenessMeter::GetMaximumDistance() { return s_pxAwarenessMeter ? s_pxAwarenessMeter->m_fMaximumDistance : 0.0f; }
u32 Talmor_Actor_AwarenessMeter::GetNoticeSound() { return s_pxAwarenessMeter ? s_pxAwarenessMeter->m_uNoticeSound : NO_SOUND; }
u32 Talmor_Actor_AwarenessMeter::GetAlertSound() { return s_pxAwarenessMeter ? s_pxAwarenessMeter->m_uAlertSound : NO_SOUND; }
Talmor_Actor_AwarenessMeter::Values& Talmor_Actor_AwarenessMeter::GetValues() { return s_xAwarenessValues; }

// Needs no meter, as the variables point at the file's own values. Drawing an entry overwrites
// them, so a value set from the console lasts just until the next publish.
void Talmor_Actor_AwarenessMeter::RegisterConsoleVariables()
{
    Kelto_CommandConsole::AddVar_Float(u"Talmor.HUD.AwarenessMeter.VisionTimer", &s_xAwarenessValues.fVisionTimer, 0.0f, 1.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.HUD.AwarenessMeter.Distance", &s_xAwarenessValues.fDistance, 0.0f, 1.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.HUD.AwarenessMeter.FadeIn", &s_xAwarenessValues.fFadeIn, 0.0f, 1.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.HUD.AwarenessMeter.FadeOut", &s_xAwarenessValues.fFadeOut, 0.0f, 1.0f);
}
