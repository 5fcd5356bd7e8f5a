/*
 * Answers the client triggers' questions about the machine's own player by passing them on to the
 * game core, the trip mine classes, the HUD and the statistics. Get hands out the installed
 * object, or a built-in instance of this class when there is none. The class keeps no state: actor
 * queries look the actor up on each call, and HUD values live in console variables that are
 * checked for before each use.
 */
#include "project/talmor/game/independent/entity/triggers/talmor_trigger_localplayer.h"

#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_tripmine.h"
#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudprompthandler.h"

#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/trap/talmor_cliententity_trap.h"

namespace
{
// Despite its name this is a working instance of the default class: when there is a local player,
// it answers for that player.
Talmor_Trigger_LocalPlayer s_xNobody;
Talmor_Trigger_LocalPlayer* s_pxInstalled = nullptr;

const char* const s_szCARRYING_PART = "TLM.HUD.CarryingPart";
const char* const s_szDISPLAY_SEARCH_PROGRESS_BAR = "TLM.HUD.DisplaySearchProgressBar";
const char* const s_szSEARCH_PROGRESS = "TLM.HUD.SearchProgress";
} // namespace

// The choice is made on each call, so a reference kept across an Install still refers to the
// earlier object.
Talmor_Trigger_LocalPlayer& Talmor_Trigger_LocalPlayer::Get() { return s_pxInstalled ? *s_pxInstalled : s_xNobody; }

// Only the pointer is stored, and nothing here deletes it. Whoever installs an object must keep it
// alive until another, or null, takes its place.
void Talmor_Trigger_LocalPlayer::Install(Talmor_Trigger_LocalPlayer* pxLocalPlayer) { s_pxInstalled = pxLocalPlayer; }

void Talmor_Trigger_LocalPlayer::AddToStat(u32 uStat, s32 iAmount) { Talmor_PlayerStats::AddToStat(uStat, iAmount); }

bool Talmor_Trigger_LocalPlayer::GetHeldTripMinePosition(Kelto_Vector_3& rxPosition) const
{
    const Talmor_InventoryItem_TripMine* pxMine = Talmor_InventoryItem_TripMine::GetCurrentTripMine();
    // Having a trip mine in hand is not enough; its models must be out too. On false, rxPosition
    // is left as it was.
    if (!pxMine || !pxMine->AreModelsOut())
        return false;
    rxPosition = pxMine->GetMinePosition();
    return true;
}

void Talmor_Trigger_LocalPlayer::GetPlacedTripMinePositions(std::vector<Kelto_Vector_3>& raxPositions) const
{
    // Anchors are appended without clearing the vector, so a caller that reuses one has to empty
    // it first.
    for (Kelto_HashedList_It<Talmor_ClientEntity_TripMine> it(&Talmor_ClientEntity_TripMine::GetList(), true);
         !it.IsFinished(); it.Next())
    {
        Kelto_Vector_3 xAnchor;
        it.GetCurrent()->GetWireAnchor(xAnchor);
        raxPositions.push_back(xAnchor);
    }
}

u32 Talmor_Trigger_LocalPlayer::GetPlayerGuid() const { return Talmor_Game_Core::GetPlayerGuid(); }

u32 Talmor_Trigger_LocalPlayer::GetActorGuid() const
{
    const Talmor_ClientEntity_Actor* pxActor = Talmor_Game_Core::GetPlayerActor();
    return pxActor ? pxActor->GetGuid() : KELTO_GUID_UNREGISTERED;
}

bool Talmor_Trigger_LocalPlayer::GetActorPosition(Kelto_Vector_3& rxPosition) const
{
    Talmor_ClientEntity_Actor* pxActor = Talmor_Game_Core::GetPlayerActor();
    if (!pxActor)
        return false;
    rxPosition = pxActor->GetPosition();
    return true;
}

bool Talmor_Trigger_LocalPlayer::IsActorProne() const
{
    const Talmor_ClientEntity_Actor* pxActor = Talmor_Game_Core::GetPlayerActor();
    return pxActor && pxActor->IsProne();
}

// False also means that there is no actor. A caller that must tell the two apart has to check
// GetActorGuid or GetActorPosition as well.
bool Talmor_Trigger_LocalPlayer::IsActorIncapacitated() const
{
    const Talmor_ClientEntity_Actor* pxActor = Talmor_Game_Core::GetPlayerActor();
    return pxActor && pxActor->IsIncapacitated();
}

void Talmor_Trigger_LocalPlayer::ChangeActorStanceToCrouching()
{
    if (Talmor_ClientEntity_Actor* pxActor = Talmor_Game_Core::GetPlayerActor())
        pxActor->ChangeStance(TALMOR_ACTORSTANCE_CROUCHING, false);
}

bool Talmor_Trigger_LocalPlayer::GetActorInteractionWait() const
{
    const Talmor_ClientEntity_Actor* pxActor = Talmor_Game_Core::GetPlayerActor();
    return pxActor && pxActor->IsCrouchedForInteraction();
}

// The flag is kept on the actor, not here. Without an actor the write is dropped, and
// GetActorInteractionWait goes on returning false.
void Talmor_Trigger_LocalPlayer::SetActorInteractionWait(bool bWait)
{
    if (Talmor_ClientEntity_Actor* pxActor = Talmor_Game_Core::GetPlayerActor())
        pxActor->SetCrouchedForInteraction(bWait);
}

bool Talmor_Trigger_LocalPlayer::GetActorAimDirection(Kelto_Vector_3& rxDirection) const
{
    // Goes through the virtual GetActorGuid instead of asking the game core for the actor, so a
    // subclass that overrides only that method also changes whose aim is read.
    Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(GetActorGuid());
    if (!pxActor)
        return false;
    // The actor fills a different vector type from the one the caller passes, hence the copy by
    // component.
    Kelto_AVector3 xAim;
    pxActor->GetAimDirection(xAim);
    rxDirection = Kelto_Vector_3(xAim.x, xAim.y, xAim.z);
    return true;
}

bool Talmor_Trigger_LocalPlayer::IsCarryingPart() const
{
    // The existence check comes first, so a variable that is not registered reads as false and its
    // value is never asked for.
    return Kelto_CommandConsole::VarExists_Narrow(s_szCARRYING_PART) &&
           Kelto_CommandConsole::GetVar_Bool(s_szCARRYING_PART);
}

// A value set before the variable exists is not remembered, so it has to be set again once the HUD
// has registered it.
void Talmor_Trigger_LocalPlayer::SetCarryingPart(bool bCarrying)
{
    if (Kelto_CommandConsole::VarExists_Narrow(s_szCARRYING_PART))
        Kelto_CommandConsole::SetVar_Bool(s_szCARRYING_PART, bCarrying);
}

// The second argument is ignored here; it is there for overrides that need it.
void Talmor_Trigger_LocalPlayer::ShowSearchProgressBar(bool bShow, bool)
{
    if (Kelto_CommandConsole::VarExists_Narrow(s_szDISPLAY_SEARCH_PROGRESS_BAR))
        Kelto_CommandConsole::SetVar_Bool(s_szDISPLAY_SEARCH_PROGRESS_BAR, bShow);
}

// The value is passed on as given, with no clamping, so keeping it in range is up to the caller.
void Talmor_Trigger_LocalPlayer::SetSearchProgress(f32 fProgress)
{
    if (Kelto_CommandConsole::VarExists_Narrow(s_szSEARCH_PROGRESS))
        Kelto_CommandConsole::SetVar_Float(s_szSEARCH_PROGRESS, fProgress);
}

// AddPrompt does not consult this, so callers that care must ask before raising a prompt.
bool Talmor_Trigger_LocalPlayer::IsPromptEnabled(u32 uControl) const
{
    return Talmor_Actor_HUDPromptHandler::IsPromptControlEnabled(uControl);
}

void Talmor_Trigger_LocalPlayer::AddPrompt(u32 uID, u32 uKind, u32 uTextPage, u32 uTextHash, u32 uOwner)
{
    // Checked first so that no text is looked up when there is no handler to show it.
    if (!Talmor_Actor_HUDPromptHandler::Get())
        return;
    // The handler takes the kind before the ID, the reverse of this method's own order. Both are
    // u32, so the compiler would not notice a swap.
    Talmor_Actor_HUDPromptHandler::AddPrompt(uKind, uID, Kelto_HashedLocalisedText::GetString(uTextPage, uTextHash),
                                             uOwner);
}

// Takes the same ID and owner that were given to AddPrompt.
void Talmor_Trigger_LocalPlayer::RemovePrompt(u32 uID, u32 uOwner) { Talmor_Actor_HUDPromptHandler::RemovePrompt(uID, uOwner); }
