/*
 * Answers the console commands behind the map and objectives page. Opening the page swaps the HUD
 * for the map actor and closing it reverses that, so the two handlers must stay paired. The
 * objective commands share one position lookup and reply by printing to the console; their return
 * value is true on every path and carries no answer.
 */
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_mapandobjectives.h"

#include "kelto/independent/entity/objective/kelto_cliententity_objective.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_map.h"

namespace
{

// Position 0 is the last of the ascending list; null beyond it.
Kelto_ClientEntity_Objective* ObjectiveAtPosition(u32 uPosition)
{
    const u32 uCount = Kelto_ClientEntity_Objective::GetNumActiveObjectives();
    if (uPosition >= uCount)
        return nullptr;
    // With three active objectives, position 0 reads index 2 and position 2 reads index 0. The
    // check above also covers an empty list, where this unsigned subtraction would wrap.
    return Kelto_ClientEntity_Objective::GetActiveObjective(uCount - 1 - uPosition);
}

bool MapOnInit(bool bHelp)
{
    // A help call must leave the HUD and the map untouched.
    if (bHelp)
        return true;
    Talmor_Actor_HUDHandler::SetHUDEnabled(false, Talmor_Actor_HUDHandler::PAGE_DISABLED);
    if (!Talmor_Actor_Map::Get())
        Talmor_Actor_Map::Create();
    // Fetched again because the map may have just been created; an existing map is reused and only
    // has its mode set. If there is still none, the mode is skipped.
    if (Talmor_Actor_Map* pxMap = Talmor_Actor_Map::Get())
        pxMap->SetMode(Talmor_FrontEnd_MapAndObjectives::MAP_MODE);
    return true;
}

bool MapOnUpdate(bool) { return true; }

bool MapOnDeInit(bool bHelp)
{
    if (bHelp)
        return true;
    Talmor_Actor_HUDHandler::SetHUDEnabled(true, Talmor_Actor_HUDHandler::PAGE_MAIN);
    Talmor_Actor_Map::Destroy();
    return true;
}

bool MapRenderMap(bool bHelp)
{
    // The page can ask for a render while no map exists, and nothing is drawn then.
    if (!bHelp && Talmor_Actor_Map::Get())
        Talmor_Actor_Map::Render();
    return true;
}

// "1" for an objective at the position in that state with a text; "0" otherwise, also for a
// help call, a call without a value and a negative position.
bool CanRenderObjectiveIn(int iPosition, bool bNoValue, bool bHelp, u32 uState)
{
    bool bCan = false;
    if (!bHelp && !bNoValue && iPosition >= 0)
        if (const Kelto_ClientEntity_Objective* pxObjective = ObjectiveAtPosition(static_cast<u32>(iPosition)))
        {
            const Kelto_UnicodeChar* wszText = pxObjective->GetText();
            // The order matters: the text pointer is tested before its first character is read.
            bCan = pxObjective->GetObjectiveState() == uState && wszText && wszText[0];
        }
    Kelto_CommandConsole::Printf(bCan ? "1" : "0");
    return true;
}

// An objective in state 1 prints "1" here and "0" from the pending (0) and complete (2) commands,
// so at most one of the three accepts it.
bool MapCanRenderReady(int i, bool bNoValue, bool bHelp) { return CanRenderObjectiveIn(i, bNoValue, bHelp, 1); }
bool MapCanRenderPending(int i, bool bNoValue, bool bHelp) { return CanRenderObjectiveIn(i, bNoValue, bHelp, 0); }
bool MapCanRenderComplete(int i, bool bNoValue, bool bHelp) { return CanRenderObjectiveIn(i, bNoValue, bHelp, 2); }

// Works for an objective in any state, since neither state nor text is checked here. The position
// is already unsigned, so the lookup's upper bound is the only range check.
bool MapRenderObjective(unsigned uPosition, bool bNoValue, bool bHelp)
{
    if (bHelp || bNoValue)
        return true;
    const Kelto_ClientEntity_Objective* pxObjective = ObjectiveAtPosition(uPosition);
    if (!pxObjective)
    {
        Kelto_CommandConsole::Printf("");
        return true;
    }
    pxObjective->PrintText();
    return true;
}

} // namespace

void Talmor_FrontEnd_MapAndObjectives::RegisterConsoleCommands()
{
    typedef Kelto_CommandConsole C;
    C::AddCmd_Void(u"Frontend.MapAndObjectives.OnInit", &MapOnInit);
    C::AddCmd_Void(u"Frontend.MapAndObjectives.OnUpdate", &MapOnUpdate);
    C::AddCmd_Void(u"Frontend.MapAndObjectives.OnDeInit", &MapOnDeInit);
    C::AddCmd_Void(u"Frontend.MapAndObjectives.RenderMap", &MapRenderMap);
    C::AddCmd_Int(u"Frontend.MapAndObjectives.CanRenderReadyObjective", &MapCanRenderReady);
    C::AddCmd_Int(u"Frontend.MapAndObjectives.CanRenderPendingObjective", &MapCanRenderPending);
    C::AddCmd_Int(u"Frontend.MapAndObjectives.CanRenderCompleteObjective", &MapCanRenderComplete);
    C::AddCmd_UInt(u"Frontend.MapAndObjectives.RenderObjective", &MapRenderObjective);
    Talmor_Actor_Map::RegisterConsoleCommands();
}
