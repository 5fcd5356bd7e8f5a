// The game's entity class registration list. It runs before the engine's, so
// the game's classes take their IDs first.

#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/network/talmor_player.h"

void Kelto_EntityClass_Registry::Project_RegisterClasses()
{
    // Waiting for the game entity classes: the server classes 89 SpawnController,
    // 90 SpawnPoint, 7, 2 PhysicalObject, 21, 78, 32, 92, 9 ObjectiveMarker and 51, then the
    // client classes 7, 92, 21, 9, 51 and 78 VolumeTrigger.
    RegisterServerClass(TALMOR_ENTITYCLASS_PLAYERINFO, "PlayerInfo", &Talmor_ServerEntity_PlayerInfo::CreateFromGuid,
                        &Talmor_Msg_PlayerInfo_ClientUpdate::RegisterFields);
    RegisterClientClass(TALMOR_ENTITYCLASS_PLAYERINFO, "PlayerInfo", nullptr,
                        &Talmor_ClientEntity_PlayerInfo::CreateFromCreateMessage, nullptr);
    // The game core makes the local player itself: no message or chunk creates one.
    RegisterClientClass(TALMOR_ENTITYCLASS_PLAYER, "Player", nullptr, nullptr, nullptr);
}
