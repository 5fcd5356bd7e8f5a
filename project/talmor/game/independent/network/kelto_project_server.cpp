// The game's server variables: what level logic can read of the local player through
// the server's named variables, and the player-info entities' properties.

#include "project/talmor/game/independent/network/kelto_project_server.h"

#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/entity/kelto_entity.h"
#include "kelto/independent/network/kelto_server.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/network/talmor_player.h"

namespace
{
// Both ends are inclusive: the four GUIDs 1000 to 1003 are looked up as player infos.
const u32 uFIRST_PLAYER_INFO = 1000;
const u32 uLAST_PLAYER_INFO = 1003;

// Forwards the server's property read to Project_GetVariable. The last argument of Call is
// ignored, so a failed read is told by the false result alone.
class GetVariableHook : public Kelto_Server_GetPropertyHook
{
public:
    Kelto_Server_GetPropertyHook* Clone() const override { return new GetVariableHook(*this); }
    bool Call(u32 uGuid, u32 uPropertyID, Kelto_Any_Type& rxValue, const Kelto_Any_Type&) override
    {
        return Kelto_Server::Project_GetVariable(uGuid, uPropertyID, rxValue);
    }
};

class EnumerateVariablesHook : public Kelto_Server_EnumeratePropertiesHook
{
public:
    Kelto_Server_EnumeratePropertiesHook* Clone() const override { return new EnumerateVariablesHook(*this); }
    void Call(u32 uGuid, Kelto_PropertySink& rxSink) override { Kelto_Server::Project_EnumerateVariables(uGuid, rxSink); }
};

// Whether the local player's actor is dead; false when there is no player or no such actor.
bool GetPlayerDead(bool& rbDead)
{
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    return pxPlayer && pxPlayer->GetActorDead(rbDead);
}
} // namespace

// Only the server's GUID has variables here. On false rxValue is left as it was, so the caller
// must test the result before using it.
bool Kelto_Server::Project_GetVariable(u32 uGuid, u32 uVariableHash, Kelto_Any_Type& rxValue)
{
    if (uGuid != KELTO_GUID_SERVER)
        return false;
    if (uVariableHash == Talmor_ServerVariables::uAI_THREAT_STATE)
    {
        s32 iThreat = 0;
        // Without a value the read fails instead of reporting a threat of 0, which would look like
        // a real answer.
        if (!Talmor_Player::GetValue(Talmor_Player::VALUE_DYNAMIC_AUDIO_LEVEL, iThreat))
            return false;
        rxValue = Kelto_Any_Type(iThreat);
        return true;
    }
    if (uVariableHash == Talmor_ServerVariables::uIS_THE_PLAYER_DEAD)
    {
        bool bDead = false;
        // No player or no actor is a failed read, not a living player.
        if (!GetPlayerDead(bDead))
            return false;
        rxValue = Kelto_Any_Type(bDead);
        return true;
    }
    return false;
}

void Kelto_Server::Project_EnumerateVariables(u32 uGuid, Kelto_PropertySink& rxSink)
{
    if (uGuid == KELTO_GUID_SERVER)
    {
        // The 0 and the false are not current values; their types match what Project_GetVariable
        // returns for the same hash, s32 and bool, and have to change together with it.
        rxSink.AddProperty(Talmor_ServerVariables::uAI_THREAT_STATE, Kelto_Any_Type(s32(0)), 3, 1, "AI THREAT STATE",
                           "The AI Threat state");
        rxSink.AddProperty(Talmor_ServerVariables::uIS_THE_PLAYER_DEAD, Kelto_Any_Type(false), 3, 1,
                           "IS THE PLAYER DEAD", "The players condition");
        return;
    }
    if (uGuid < uFIRST_PLAYER_INFO || uGuid > uLAST_PLAYER_INFO)
        return;
    // A GUID in range may still have no entity, and then nothing is added to the sink.
    if (Talmor_ServerEntity_PlayerInfo* pxInfo = Talmor_ServerEntity_PlayerInfo::FindByGUID(uGuid))
        pxInfo->EnumerateProperties(rxSink);
}

void Talmor_ServerVariables::Install()
{
    // Both hooks are locals that end with this function, so what outlives the call has to be a
    // copy made through Clone, never these addresses.
    const GetVariableHook xGet;
    const EnumerateVariablesHook xEnumerate;
    Kelto_Server::SetGetPropertyHook(&xGet);
    Kelto_Server::SetEnumeratePropertiesHook(&xEnumerate);
}
