/*
 * Answers the tagging system's questions about the game world and carries out its requests by
 * passing them to engine and game classes. Entities are named by GUID and looked up afresh on each
 * call, so no entity pointer outlives the call that found it. The small lookup helpers at the top
 * decide what counts as present; when they find nothing, a query gives false, zero or null, or
 * leaves its output alone, and a request on that entity does nothing. The rest covers line tests,
 * game settings, the tag message to the server, prompts, HUD elements, projection, sound and
 * effects, mostly as single forwarded calls.
 */
#include "project/talmor/game/independent/actor/talmor_actor_taggingsystem.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudprompthandler.h"

#include "kelto/independent/sound/kelto_soundevent_system.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/entity/physicalobject/kelto_ragdoll_wrapper.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"
#include "project/talmor/game/independent/camera/talmor_actor_camera.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_cliententity_vehicle.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame.h"
#include "project/talmor/game/independent/actor/talmor_actor_guimenuelement.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "kelto/independent/rendering/kelto_font.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"

namespace
{
// Serves the questions that a physical object of whatever kind can answer. The two typed helpers
// that follow add a destruction check of their own; this one leaves the filtering to FindByGUID.
Talmor_ClientEntity_PhysicalObject* TaggingObject(u32 uGuid)
{
    return Talmor_ClientEntity_PhysicalObject::FindByGUID(uGuid, true);
}

// An actor marked for destruction counts as absent, so the queries that come through here give
// their no-entity answer from that moment, even while FindByGUID still finds it.
Talmor_ClientEntity_Actor* TaggingActor(u32 uGuid)
{
    Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uGuid);
    return pxActor && !pxActor->IsMarkedForDestruction() ? pxActor : nullptr;
}

// The same rule for vehicles: once marked for destruction, one is no longer a vehicle to
// IsVehicle, and reads as not destroyed with zero passengers.
Talmor_ClientEntity_Vehicle* TaggingVehicle(u32 uGuid)
{
    Talmor_ClientEntity_Vehicle* pxVehicle = Talmor_ClientEntity_Vehicle::FindByGUID(uGuid);
    return pxVehicle && !pxVehicle->IsMarkedForDestruction() ? pxVehicle : nullptr;
}

// Null means either no usable actor or an actor without an input handler; callers that need to
// know which must ask IsActor too.
Talmor_Actor_InputHandler* TaggingInput(u32 uActorGuid)
{
    Talmor_ClientEntity_Actor* pxActor = TaggingActor(uActorGuid);
    return pxActor ? pxActor->GetInputHandler() : nullptr;
}
} // namespace

bool Talmor_Actor_Tagging_World::ObjectExists(u32 uGuid) { return TaggingObject(uGuid) != nullptr; }

// Zero is also the answer for a missing object, so it can't be used alone to tell that the object
// exists.
u16 Talmor_Actor_Tagging_World::GetClassification(u32 uGuid)
{
    Talmor_ClientEntity_PhysicalObject* pxObject = TaggingObject(uGuid);
    return pxObject ? pxObject->GetClassification() : 0;
}

bool Talmor_Actor_Tagging_World::IsTagged(u32 uGuid)
{
    Talmor_ClientEntity_PhysicalObject* pxObject = TaggingObject(uGuid);
    return pxObject && pxObject->IsTagged();
}

// A GUID that no longer resolves is ignored without a result, so a caller that must know whether
// the tag took has to read IsTagged afterwards.
void Talmor_Actor_Tagging_World::SetTagged(u32 uGuid, bool bTagged)
{
    if (Talmor_ClientEntity_PhysicalObject* pxObject = TaggingObject(uGuid))
        pxObject->SetTagged(bTagged);
}

bool Talmor_Actor_Tagging_World::IsTaggable(u32 uGuid)
{
    Talmor_ClientEntity_PhysicalObject* pxObject = TaggingObject(uGuid);
    return pxObject && pxObject->IsTaggable();
}

// False covers a missing object as well, so it doesn't by itself mean that the object can be
// tagged.
bool Talmor_Actor_Tagging_World::IsTagBlocked(u32 uGuid)
{
    Talmor_ClientEntity_PhysicalObject* pxObject = TaggingObject(uGuid);
    return pxObject && pxObject->IsTagBlocked();
}

// A missing object reads as not dead. Code that must tell "gone" from "alive" needs ObjectExists
// or IsValidTarget besides this.
bool Talmor_Actor_Tagging_World::IsDead(u32 uGuid)
{
    Talmor_ClientEntity_PhysicalObject* pxObject = TaggingObject(uGuid);
    return pxObject && pxObject->IsDead();
}

bool Talmor_Actor_Tagging_World::IsValidTarget(u32 uGuid, bool bRequireAlive)
{
    Talmor_ClientEntity_PhysicalObject* pxObject = TaggingObject(uGuid);
    return pxObject && pxObject->IsValidTarget(bRequireAlive);
}

// The box comes from the physics object, so an entity that exists but has none also returns false.
// Both corners are written only on true.
bool Talmor_Actor_Tagging_World::GetWorldBox(u32 uGuid, Kelto_Vector_3& rxMin, Kelto_Vector_3& rxMax)
{
    Talmor_ClientEntity_PhysicalObject* pxObject = TaggingObject(uGuid);
    Kelto_Physics_Object* pxPhysics = pxObject ? pxObject->GetPhysicsObject() : nullptr;
    if (!pxPhysics)
        return false;
    const Kelto_Bounding_Box& xBox = pxPhysics->GetBoundingBox();
    rxMin = Kelto_Vector_3(xBox.MinX, xBox.MinY, xBox.MinZ);
    rxMax = Kelto_Vector_3(xBox.MaxX, xBox.MaxY, xBox.MaxZ);
    return true;
}

bool Talmor_Actor_Tagging_World::GetPosition(u32 uGuid, Kelto_Vector_3& rxPosition)
{
    Talmor_ClientEntity_PhysicalObject* pxObject = TaggingObject(uGuid);
    if (!pxObject)
        return false;
    rxPosition = pxObject->GetPosition();
    return true;
}

// The blueprint is found by type hash and blueprint hash together, both read from the object at
// the time of the call.
const Kelto_Blueprint* Talmor_Actor_Tagging_World::GetEntityBlueprint(u32 uGuid)
{
    Talmor_ClientEntity_PhysicalObject* pxObject = TaggingObject(uGuid);
    return pxObject ? Kelto_Blueprint_System::GetBlueprint(pxObject->GetBlueprintTypeHash(), pxObject->GetBlueprintHash())
                    : nullptr;
}

// The incoming ruCount is ignored and puGuids must have room for uMax entries. The walk stops when
// the array is full and the remaining actors are dropped without notice: with three actors and
// uMax 2, two GUIDs are written and ruCount ends at 2.
void Talmor_Actor_Tagging_World::GetClientActors(u32* puGuids, u32& ruCount, u32 uMax)
{
    ruCount = 0;
    for (Kelto_HashedList_It<Talmor_ClientEntity_Actor> it(&Talmor_ClientEntity_Actor::GetList(), true);
         !it.IsFinished() && ruCount < uMax; it.Next())
        puGuids[ruCount++] = it.GetCurrent()->GetGuid();
}

bool Talmor_Actor_Tagging_World::IsActor(u32 uGuid) { return TaggingActor(uGuid) != nullptr; }

bool Talmor_Actor_Tagging_World::IsIncapacitated(u32 uGuid)
{
    Talmor_ClientEntity_Actor* pxActor = TaggingActor(uGuid);
    return pxActor && pxActor->IsIncapacitated();
}

bool Talmor_Actor_Tagging_World::GetEyesPosition(u32 uGuid, Kelto_Vector_3& rxPosition)
{
    Talmor_ClientEntity_Actor* pxActor = TaggingActor(uGuid);
    return pxActor && pxActor->GetEyesPosition(rxPosition, false);
}

// The cast makes the call go through a const pointer, so only const overloads of IsLocalPlayer can
// be chosen.
bool Talmor_Actor_Tagging_World::IsLocalPlayer(u32 uGuid)
{
    Talmor_ClientEntity_Actor* pxActor = TaggingActor(uGuid);
    return pxActor && static_cast<const Talmor_ClientEntity_Actor*>(pxActor)->IsLocalPlayer();
}

// This asks the actor itself, while IsInputUsingBinoculars asks its input handler. The two are
// separate sources, and this one also works for an actor that has no handler.
bool Talmor_Actor_Tagging_World::HasBinocularsFlag(u32 uGuid)
{
    Talmor_ClientEntity_Actor* pxActor = TaggingActor(uGuid);
    return pxActor && pxActor->IsUsingBinoculars();
}

// Asked of the physical object rather than the actor, so the GUID need not belong to an actor;
// zero if nothing is found.
u32 Talmor_Actor_Tagging_World::GetAlertState(u32 uGuid)
{
    Talmor_ClientEntity_PhysicalObject* pxObject = TaggingObject(uGuid);
    return pxObject ? pxObject->GetCurrentAlertState() : 0;
}

// Null when the actor is absent or has no current weapon, so the result must be tested before it
// is printed or copied.
const Kelto_UnicodeChar* Talmor_Actor_Tagging_World::GetWeaponName(u32 uGuid)
{
    Talmor_ClientEntity_Actor* pxActor = TaggingActor(uGuid);
    Talmor_Inventory_Item* pxWeapon = pxActor ? pxActor->GetCurrentWeapon() : nullptr;
    return pxWeapon ? pxWeapon->GetDisplayName() : nullptr;
}

// Goes in two steps, from the actor to its player info GUID and from that to the player info. If
// either lookup fails the type is 0.
u32 Talmor_Actor_Tagging_World::GetPlayerType(u32 uGuid)
{
    Talmor_ClientEntity_Actor* pxActor = TaggingActor(uGuid);
    const Talmor_ClientEntity_PlayerInfo* pxInfo =
        pxActor ? Talmor_ClientEntity_PlayerInfo::FindByGUID(static_cast<const Talmor_ClientEntity_Actor*>(pxActor)->GetPlayerInfoGuid())
                : nullptr;
    return pxInfo ? static_cast<u32>(pxInfo->GetPlayerType()) : 0;
}

// There is no return value to show failure: without an actor rxDirection keeps what it held, so
// the caller must set it beforehand.
void Talmor_Actor_Tagging_World::GetAimDirection(u32 uGuid, Kelto_Vector_3& rxDirection)
{
    Talmor_ClientEntity_Actor* pxActor = TaggingActor(uGuid);
    if (!pxActor)
        return;
    // Starts as the unit Z axis so that the copy below has a defined value whatever the actor's
    // call writes.
    Kelto_AVector3 xAim(0.0f, 0.0f, 1.0f);
    pxActor->GetAimDirection(xAim);
    rxDirection = Kelto_Vector_3(xAim.x, xAim.y, xAim.z);
}

bool Talmor_Actor_Tagging_World::IsVehicle(u32 uGuid) { return TaggingVehicle(uGuid) != nullptr; }

bool Talmor_Actor_Tagging_World::IsVehicleDestroyed(u32 uGuid)
{
    Talmor_ClientEntity_Vehicle* pxVehicle = TaggingVehicle(uGuid);
    return pxVehicle && pxVehicle->IsDestroyed();
}

// Zero means an empty vehicle, or no vehicle at all; IsVehicle tells them apart.
u32 Talmor_Actor_Tagging_World::GetPassengerCount(u32 uGuid)
{
    Talmor_ClientEntity_Vehicle* pxVehicle = TaggingVehicle(uGuid);
    return pxVehicle ? pxVehicle->GetPassengerCount() : 0;
}

bool Talmor_Actor_Tagging_World::GetCamera(u32 uActorGuid, Kelto_Vector_3& rxPosition, Kelto_Vector_3& rxDirection)
{
    // Only the local player's actor has a camera; the dedicated server has none.
    const Talmor_ClientEntity_Actor* pxActor = TaggingActor(uActorGuid);
    const Talmor_Actor_Camera* pxCamera = pxActor ? pxActor->GetCamera() : nullptr;
    if (!pxCamera)
        return false;
    rxPosition = pxCamera->GetPosition();
    rxDirection = pxCamera->GetViewDirection();
    return true;
}

// Separates an actor without a handler from one whose handler reports false or 0.0, which the
// three queries after it can't do.
bool Talmor_Actor_Tagging_World::HasInputHandler(u32 uActorGuid) { return TaggingInput(uActorGuid) != nullptr; }

bool Talmor_Actor_Tagging_World::IsInputUsingBinoculars(u32 uActorGuid)
{
    Talmor_Actor_InputHandler* pxInput = TaggingInput(uActorGuid);
    return pxInput && pxInput->IsUsingBinoculars();
}

bool Talmor_Actor_Tagging_World::IsInputScoped(u32 uActorGuid)
{
    Talmor_Actor_InputHandler* pxInput = TaggingInput(uActorGuid);
    return pxInput && pxInput->IsScoped();
}

f32 Talmor_Actor_Tagging_World::GetControlValue(u32 uActorGuid, u32 uControl)
{
    Talmor_Actor_InputHandler* pxInput = TaggingInput(uActorGuid);
    return pxInput ? pxInput->GetControlValue(uControl) : 0.0f;
}

// Traces a line and turns the engine's result into a small record of its own. A miss returns the
// record as default-constructed, so callers must test bHit before they use the other fields.
Talmor_Tagging_LineHit Talmor_Actor_Tagging_World::LineTest(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection,
                                                            u32 uIgnoreGuid, u32 uQueryFlags, bool bTaggingMode)
{
    if (bTaggingMode)
    {
        // These switches are static, shared by all objects and actors, so they are on only around
        // this one query. A return placed between setting and clearing them would leave tagging
        // rules active for later line tests.
        Talmor_ClientEntity_PhysicalObject::SetTaggingLineTest(true);
        Talmor_ClientEntity_Actor::SetTaggingLOSQuery(true);
    }
    const Kelto_LOS_InputData xInput(xStart, xDirection, uIgnoreGuid, 1e30f, false, uQueryFlags);
    const Kelto_LOS_Result* pxResult = Kelto_LOS::QueryWorldAndEntities(xInput);
    if (bTaggingMode)
    {
        Talmor_ClientEntity_PhysicalObject::SetTaggingLineTest(false);
        Talmor_ClientEntity_Actor::SetTaggingLOSQuery(false);
    }
    Talmor_Tagging_LineHit xHit;
    // A result alone is not a hit; it must name the world or an entity. With m_bHitWorld false and
    // the entity equal to uNO_ENTITY it is a miss, while m_bHitWorld true with uNO_ENTITY is a hit
    // on the world.
    if (!pxResult || (!pxResult->m_bHitWorld && pxResult->m_uEntityHit == Kelto_LOS::uNO_ENTITY))
        return xHit;
    xHit.bHit = true;
    xHit.bStaticWorld = pxResult->m_bHitWorld;
    // Copied as it stands, so after a hit on the world it can be uNO_ENTITY; check bStaticWorld
    // before looking the GUID up.
    xHit.uEntityGuid = pxResult->m_uEntityHit;
    xHit.fDistance = pxResult->m_fDistanceToIntersection;
    xHit.xNormal = pxResult->m_xNormal;
    return xHit;
}

// Tagging is on unless the difficulty says otherwise: with no difficulty blueprint it is allowed,
// and only a parameter that reads false turns it off.
bool Talmor_Actor_Tagging_World::IsTaggingAllowedByDifficulty()
{
    const Kelto_Blueprint* pxBlueprint = Talmor_Settings::GetTacticalDifficultyBlueprint();
    return !pxBlueprint || pxBlueprint->GetBlueprintValueBool(Talmor_Actor_Tagging_System::PARAM_DIFFICULTY_TAGGING, true);
}

bool Talmor_Actor_Tagging_World::IsMultiplayer() { return Talmor_Settings::IsMultiplayer(); }
u32 Talmor_Actor_Tagging_World::GetGameType() { return Talmor_Settings::GetGameType(); }
s32 Talmor_Actor_Tagging_World::GetRemainingTargetCount() { return Talmor_GetRemainingTargetCount(); }
bool Talmor_Actor_Tagging_World::IsCoopGame() { return Talmor_Settings::IsCoopGame(); }
void Talmor_Actor_Tagging_World::AddToStat(u32 uStat, s32 iAmount) { Talmor_PlayerStats::AddToStat(uStat, iAmount); }
f32 Talmor_Actor_Tagging_World::GetGameFrameTime() { return Kelto_Timers::GetGameFrameTime(); }
s32 Talmor_Actor_Tagging_World::GetRandomInt(s32 iMin, s32 iMax) { return Kelto_Random::GetInt(iMin, iMax); }

// The payload must hold at least Talmor_Msg_Tagged::SIZE bytes, since that length goes with the
// pointer. If no message can be allocated the tag is not sent, and the caller isn't told.
void Talmor_Actor_Tagging_World::SendTagged(const u8* pucPayload, u32 uOwnerGuid)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_TAGGED, Talmor_Msg_Tagged::SIZE, 0, pucPayload);
    if (!pxMessage)
        return;
    // Receiver and sender must be set before SendMessage, which hands the message to the network.
    pxMessage->SetToGuid(KELTO_GUID_SERVER);
    pxMessage->SetFromGuid(uOwnerGuid);
    Kelto_Network::SendMessage(pxMessage, true, true);
}

bool Talmor_Actor_Tagging_World::CanShowPrompt(u32 uPrompt)
{
    return Talmor_Actor_HUDPromptHandler::ShouldShowTutorial(uPrompt);
}

// Makes no check of its own whether the prompt is due; ask CanShowPrompt first.
void Talmor_Actor_Tagging_World::ShowPrompt(u32 uPrompt, u32 uGuid)
{
    Talmor_Actor_HUDPromptHandler::ShowTutorialPrompt(uPrompt, uGuid);
}

void Talmor_Actor_Tagging_World::QueuePrompt(u32 uKind, u32 uPrompt, u32 uGuid)
{
    Talmor_Actor_HUDPromptHandler::AddPrompt(uKind, uPrompt, nullptr, uGuid);
}

void Talmor_Actor_Tagging_World::RemovePrompt(u32 uPrompt)
{
    // The tag prompt's tutorial goes with the tag.
    Talmor_Actor_HUDPromptHandler::RemoveTutorialPrompt(uPrompt);
}

bool Talmor_Actor_Tagging_World::IsInGamePageOpen(u32 uPage)
{
    return Talmor_FrontEnd_InGame::IsPageOpen(static_cast<s32>(uPage), false);
}

// The page is fixed to HUD_PAGE, so uIndex counts elements within that page only.
Talmor_Actor_GUIElement* Talmor_Actor_Tagging_World::GetHUDElement(u32 uIndex)
{
    return Talmor_Actor_GUIMenuElement::Wrap(
        Talmor_FrontEnd_InGame::GetElement(static_cast<s32>(uIndex), static_cast<s32>(Talmor_Actor_Tagging_System::HUD_PAGE), false, false));
}

// release() takes the element out of its smart pointer, so the caller now owns it and must delete
// it. Without it the temporary would destroy the element at the end of the statement.
Talmor_Actor_GUIElement* Talmor_Actor_Tagging_World::NewImageElement()
{
    return Talmor_Actor_GUIMenuElement::CreateImage().release();
}

void Talmor_Actor_Tagging_World::GetScreenSize(f32& rfWidth, f32& rfHeight)
{
    rfWidth = (f32)Kelto_GUIMenu_System::GetScreenWidth();
    rfHeight = (f32)Kelto_GUIMenu_System::GetScreenHeight();
}

void Talmor_Actor_Tagging_World::Project(const Kelto_Vector_3& xPoint, Kelto_Vector_2& rxScreen, f32& rfDepth)
{
    // ProjectToScreen overwrites its argument, hence the copy of the const point. Afterwards x and
    // y are the screen position and z is the depth; whether the point is visible is left for the
    // caller to judge.
    Kelto_Vector_3 xProjected = xPoint;
    Kelto_Camera::ProjectToScreen(xProjected, true);
    rxScreen = Kelto_Vector_2(xProjected.x, xProjected.y);
    rfDepth = xProjected.z;
}

bool Talmor_Actor_Tagging_World::IsBoxInViewFrustum(const Kelto_Vector_3& xMin, const Kelto_Vector_3& xMax)
{
    // This constructor takes a minimum and maximum per axis, not two corners. Corners (1, 2, 3)
    // and (4, 5, 6) must be passed as 1, 4, 2, 5, 3, 6.
    return Kelto_IsBoxInViewFrustum(Kelto_Bounding_Box(xMin.x, xMax.x, xMin.y, xMax.y, xMin.z, xMax.z));
}

bool Talmor_Actor_Tagging_World::IsBulletCameraRunning()
{
    // There may be no player yet, which counts as no bullet camera.
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    return pxPlayer && pxPlayer->IsBulletCameraActive();
}

bool Talmor_Actor_Tagging_World::IsCameraCutscenePlaying()
{
    return Kelto_Cutscene::IsCameraCutscenePlaying();
}

void Talmor_Actor_Tagging_World::DebugPrint(f32 fX, f32 fY, const char* szText)
{
    // The tagging font when it is loaded; the text is the caller's, so it goes through "%s".
    const s32 iFont = Kelto_Font_System::FindFontInternalByHash(0xB63D2966u);
    // If the font isn't found, the text is printed in whichever font is currently selected.
    if (iFont != KELTO_INVALID_HANDLE)
        Kelto_Font_System::SelectFont(iFont);
    Kelto_Font_System::Printf(fX, fY, 0.8f, 0xFFFFFFFF, 0x1004, "%s", szText ? szText : "");
}

// A hash that matches no sound event plays nothing and reports nothing.
void Talmor_Actor_Tagging_World::PlaySound(u32 uSoundHash)
{
    // Fire and forget, without a position.
    if (Kelto_SoundEvent* pxEvent = Kelto_SoundEvent_System::FindEvent(uSoundHash))
        Kelto_SoundEvent_System::PlayEvent(pxEvent, nullptr, nullptr, 1.0f, iKELTO_SOUND_EVENT_NO_SOURCE, 1.0f);
}

// The returned handle is what IsEffectAlive and StopEffect take, so the caller must keep it for as
// long as it wants to control the effect.
u32 Talmor_Actor_Tagging_World::CreateEffect(u32 uEffectHash, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xNormal)
{
    // Seen from every camera, owned by no entity.
    return Kelto_PFX_Effect::CreateWithDirection(xPosition, xNormal, uEffectHash, nullptr,
                                                 Kelto_PFX_Effect::CREATE_CAMERA_MASK, KELTO_GUID_UNREGISTERED, nullptr);
}

// Can stay true for a while after StopEffect, because the particles already out are left to
// finish.
bool Talmor_Actor_Tagging_World::IsEffectAlive(u32 uHandle) { return Kelto_PFX_System::DoesEffectExist(uHandle); }

// The marker's particles run out rather than vanish.
void Talmor_Actor_Tagging_World::StopEffect(u32 uHandle) { Kelto_PFX_System::StopEffect(uHandle, false); }

void Talmor_Actor_Tagging_World::OutputLine(const Kelto_UnicodeChar* wszLine) { Kelto_CommandConsole::OutputLine(wszLine); }
