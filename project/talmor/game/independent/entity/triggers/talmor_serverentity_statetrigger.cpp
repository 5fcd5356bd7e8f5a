/*
 * Tests the state of the running game against a mask of condition bits read from the level data.
 * ShouldTrigger starts from yes and lets a set condition that fails turn it to no; a clear bit
 * asks nothing, so an empty mask answers yes. The answer is given once, after which the trigger
 * switches itself off. While a difficulty blueprint that a set bit asks about is absent, it
 * answers no and stays on to be asked again.
 */
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_statetrigger.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"

namespace
{

// False when a bit of the blueprint's three is set and it names another difficulty.
bool DifficultyMatches(u32 uConditions, u32 uFirstBit, const Kelto_Blueprint* pxBlueprint)
{
    // pxBlueprint must not be null. With uFirstBit 0x10 the loop tries 0x10, 0x20 and 0x40, and a
    // mask of 0x20 compares the name hash with entry 1 alone. Set bits are not alternatives: each
    // of them has to match.
    bool bHolds = true;
    for (u32 u = 0; u < 3; ++u)
        if ((uConditions & (uFirstBit << u)) &&
            pxBlueprint->GetHashID() != Talmor_ServerEntity_StateTrigger::auDIFFICULTY_NAME_HASHES[u])
            bHolds = false;
    return bHolds;
}
} // namespace

Kelto_HashedList<Talmor_ServerEntity_StateTrigger>& Talmor_ServerEntity_StateTrigger::GetList()
{
    static Kelto_HashedList<Talmor_ServerEntity_StateTrigger> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Talmor_ServerEntity_StateTrigger* Talmor_ServerEntity_StateTrigger::FindByGUID(u32 uGuid)
{
    return uGuid == KELTO_GUID_UNREGISTERED ? nullptr : GetList().FindEntity(uGuid);
}

Kelto_Entity_Server* Talmor_ServerEntity_StateTrigger::Create(u32 uGuid)
{
    return KELTO_NEW Talmor_ServerEntity_StateTrigger(uGuid);
}

Talmor_ServerEntity_StateTrigger::Talmor_ServerEntity_StateTrigger(u32 uGuid)
    : Kelto_ServerEntity_Trigger(TALMOR_ENTITYCLASS_STATE_TRIGGER, uGuid), m_uConditions(0)
{
    GetList().AddToList(this, true);
}

Talmor_ServerEntity_StateTrigger::~Talmor_ServerEntity_StateTrigger() { GetList().RemoveFromList(this); }

bool Talmor_ServerEntity_StateTrigger::ShouldTrigger()
{
    bool bAnswer = true;
    const bool bCoop = Talmor_Settings::IsCoopGame();
    if ((m_uConditions & CONDITION_SINGLE_PLAYER) && !Talmor_Settings::IsSinglePlayer())
        bAnswer = false;
    if ((m_uConditions & CONDITION_COOP) && !bCoop)
        bAnswer = false;
    if ((m_uConditions & CONDITION_COOP_LEVEL_FLAG_SET) && !(bCoop && Talmor_Settings::IsStandardCoopLevel()))
        bAnswer = false;
    // Not the plain opposite of the test above: both need a co-op game, so outside co-op either
    // bit gives no.
    if ((m_uConditions & CONDITION_COOP_LEVEL_FLAG_CLEAR) && !(bCoop && !Talmor_Settings::IsStandardCoopLevel()))
        bAnswer = false;
    // The profile's yes/no option is its tutorials flag, the question the frontend asks after a
    // single-player difficulty; the dedicated server's profile keeps it at its default, yes.
    if ((m_uConditions & CONDITION_PROFILE_OPTION) && !Talmor_Core::GetPlayerProfile().GetGeneralGameSettings().m_bTutorials)
        bAnswer = false;

    const Kelto_Blueprint* const apxDifficulties[3] = {Talmor_Settings::GetWeaponDifficultyBlueprint(),
                                                       Talmor_Settings::GetAIDifficultyBlueprint(),
                                                       Talmor_Settings::GetTacticalDifficultyBlueprint()};
    // Kept in the same order as apxDifficulties, since the loop pairs the two by index.
    const u32 auFirstBits[3] = {CONDITION_FIRST_WEAPON_DIFFICULTY, CONDITION_FIRST_AI_DIFFICULTY,
                                CONDITION_FIRST_TACTICAL_DIFFICULTY};
    for (u32 u = 0; u < 3; ++u)
    {
        // Times 7 widens one bit to three neighbours: 0x10 becomes 0x70.
        const u32 uBits = m_uConditions & (auFirstBits[u] * 7u);
        if (!uBits)
            continue;
        // The blueprint may not be chosen yet: stay active and ask again next update.
        if (!apxDifficulties[u])
            return false;
        if (!DifficultyMatches(m_uConditions, auFirstBits[u], apxDifficulties[u]))
            bAnswer = false;
    }

    // Index 0 is the weapon difficulty. A parameter that is present and false is what turns the
    // answer to no.
    if ((m_uConditions & CONDITION_BULLET_DROP) && apxDifficulties[0])
    {
        Kelto_Value xValue;
        if (apxDifficulties[0]->GetParameterValue(uPARAM_BULLET_DROP, xValue) && !xValue.GetBool())
            bAnswer = false;
    }

    // Reached with either answer, so a no is as final as a yes; the early return above skips it,
    // which keeps the question open.
    SetActive(false);
    return bAnswer;
}

void Talmor_ServerEntity_StateTrigger::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    // The version stands ahead of the base's data, so it has to be taken before the base reader
    // runs.
    xStream >> uVersion;
    if (uVersion != uCURRENT_CHUNK_VERSION)
        KELTO_ASSERTF(false, "%s", "Unexpected version for Talmor state trigger");
    Kelto_ServerEntity_Trigger::ReadFromChunkStream(xStream);
    xStream >> m_uConditions;
}

void Talmor_ServerEntity_StateTrigger::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCURRENT_CHUNK_VERSION;
    Kelto_ServerEntity_Trigger::WriteToChunkStream(xStream);
    xStream << m_uConditions;
}
