#include "project/talmor/game/independent/network/talmor_clientlevelactions.h"

#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/kelto_staticmessage.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_actiontrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_trigger.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
// The actions a game client's code names (the input handler's buttons, the actor's movement state,
// the trap items as they are laid).
const u32 auPLAYER_ACTIONS[] = {
    0xA0F8C73D, // objectives pressed
    0xE2F3A466, // scope up
    0xF49473AD, // scope down
    0x29A5E10A, // binoculars up
    0x57AA1751, // binoculars down
    0x9D4D7CC4, // pistol selected
    0x37B1A29D, // pistol put away
    0xEE59BA56, // trip mine selected
    0x76A4C3AF, // trip mine put away
    0xB42D1A68, // mine selected
    0x15206741, // mine put away
    237663695,  // movement state none
    1834197335, // movement state some
    0x207D2BC8, // mine body laid
    0x5A1291C1, // trip mine laid
    0xFD66961B, // trap laid
};

// Orders that make a weapon fire: the level's logic gives them, a player's machine never does.
bool IsFireOrder(u16 usID)
{
    return usID == TALMOR_MSGID_FIRE_TANK_GUN || usID == TALMOR_MSGID_SHOOTATTARGET;
}

bool TriggeringOrdersFire(const Kelto_ServerEntity_ActionTrigger& rxTrigger)
{
    const Kelto_EntityEventEntry* pxEvents = rxTrigger.GetEvents();
    for (s32 i = 0; pxEvents && i < rxTrigger.GetNumEvents(); ++i)
    {
        if (pxEvents[i].m_usEventID != Kelto_ServerEntity_Trigger::EVENT_TRIGGERED)
            continue;
        const u32 uCount = pxEvents[i].m_xBlock.GetNumMessages();
        for (u32 u = 0; u < uCount; ++u)
        {
            const Kelto_StaticMessage* pxMessage = pxEvents[i].m_xBlock.GetMessage(u);
            if (pxMessage && IsFireOrder(pxMessage->GetID()))
                return true;
        }
    }
    return false;
}
} // namespace

bool Talmor_ClientLevelActions::IsNamedByPlayersMachine(u32 uActionHash)
{
    for (u32 u : auPLAYER_ACTIONS)
        if (u == uActionHash)
            return true;
    return false;
}

const char* Talmor_ClientLevelActions::WhyRefused(u32 uActionHash)
{
    if (IsNamedByPlayersMachine(uActionHash))
        return nullptr;
    Kelto_HashedList_It<Kelto_ServerEntity_ActionTrigger> xIt(&Kelto_ServerEntity_ActionTrigger::GetList(), true);
    for (; !xIt.IsFinished(); xIt.Next())
    {
        const Kelto_ServerEntity_ActionTrigger* pxTrigger = xIt.GetCurrent();
        if (pxTrigger && !pxTrigger->IsDestroyed() && pxTrigger->IsActive() && pxTrigger->GetActionHash() == uActionHash &&
            TriggeringOrdersFire(*pxTrigger))
            return "an action whose trigger orders a weapon to fire, which only the server's own logic gives";
    }
    return nullptr;
}
