#include "project/talmor/game/independent/cheat/talmor_cheat_system.h"

#include <new>
#include <vector>

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_scope.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_physicalobject_damage.h"
#include "project/talmor/game/independent/network/talmor_player.h"

const Kelto_UnicodeChar* const Talmor_Cheat_System::s_awszGAME_CHEAT_NAMES[uNUM_GAME_CHEATS] = {
    u"Cheat.Global.KillAll",        u"Cheat.Global.KillAllForever", u"Cheat.Player.ImmunityToDamage",
    u"Cheat.Player.InfiniteAmmo",   u"Cheat.Player.SilentFootsteps", u"Cheat.Player.Invisible",
    u"Cheat.Player.ShowCoordinates", u"Cheat.AI.ImmunityToDamage",
};

namespace
{
const u32 s_auCheatKeys[Talmor_Cheat_System::uNUM_GAME_CHEATS] = {
    Talmor_Cheat_System::uCHEAT_GLOBAL_KILLALL,         Talmor_Cheat_System::uCHEAT_GLOBAL_KILLALLFOREVER,
    Talmor_Cheat_System::uCHEAT_PLAYER_IMMUNITYTODAMAGE, Talmor_Cheat_System::uCHEAT_PLAYER_INFINITEAMMO,
    Talmor_Cheat_System::uCHEAT_PLAYER_SILENTFOOTSTEPS,  Talmor_Cheat_System::uCHEAT_PLAYER_INVISIBLE,
    Talmor_Cheat_System::uCHEAT_PLAYER_SHOWCOORDINATES,  Talmor_Cheat_System::uCHEAT_AI_IMMUNITYTODAMAGE,
};

// One cheat: its key, its value byte (the console variable's storage) and a copy of the console
// name, kept so that Shutdown can take the variable away before it frees the byte. Small plain
// entries: the search touches few cache lines, and the vector moves entries bytewise.
struct CheatEntry
{
    u32 uKey;
    bool* pbValue;
    Kelto_UnicodeChar* pwszName;
};

// Constructed at program start with no storage; Initialise reserves it.
Kelto_Collection_Vector<CheatEntry> s_xCheatRegistry;

// The reads' index: the registry's keys and value bytes in an open-addressed table at most half
// full, rebuilt whenever the registry changes. Per-frame code asks with keys in no order, half of
// them often for no cheat: a read is one multiply and, most often, one slot.
constexpr u32 uCHEAT_INDEX_BITS = 5;
constexpr u32 uCHEAT_INDEX_SLOTS = 1u << uCHEAT_INDEX_BITS;
static_assert(uCHEAT_INDEX_SLOTS >= 2 * Talmor_Cheat_System::uMAX_CHEATS, "the index must stay at most half full");
struct CheatIndexSlot
{
    u32 uKey;
    const bool* pbValue; // null: an empty slot, where a probe ends
};
CheatIndexSlot s_axCheatIndex[uCHEAT_INDEX_SLOTS];

u32 CheatIndexHome(u32 uKey) { return (uKey * 0x9E3779B1u) >> (32 - uCHEAT_INDEX_BITS); }

void RebuildCheatIndex()
{
    for (CheatIndexSlot& rxSlot : s_axCheatIndex)
        rxSlot = CheatIndexSlot{0, nullptr};
    for (u32 u = 0; u < s_xCheatRegistry.GetSize(); ++u)
    {
        const CheatEntry& rxEntry = s_xCheatRegistry[u];
        u32 uSlot = CheatIndexHome(rxEntry.uKey);
        while (s_axCheatIndex[uSlot].pbValue)
            uSlot = (uSlot + 1) & (uCHEAT_INDEX_SLOTS - 1);
        s_axCheatIndex[uSlot] = CheatIndexSlot{rxEntry.uKey, rxEntry.pbValue};
    }
}

// The first entry whose key is not below the key (unsigned order), found by halving: the
// insertion place, and the only entry a lookup need compare.
u32 CheatLowerBound(u32 uKey)
{
    const u32 uSize = s_xCheatRegistry.GetSize();
    if (uSize == 0)
        return 0;
    const CheatEntry* pxFirst = &s_xCheatRegistry[0];
    const CheatEntry* pxBase = pxFirst;
    for (u32 uCount = uSize; uCount > 1;)
    {
        const u32 uHalf = uCount / 2;
        pxBase = pxBase[uHalf].uKey < uKey ? pxBase + uHalf : pxBase;
        uCount -= uHalf;
    }
    return static_cast<u32>(pxBase - pxFirst) + (pxBase->uKey < uKey ? 1u : 0u);
}

CheatEntry* FindCheat(u32 uKey)
{
    const u32 uIndex = CheatLowerBound(uKey);
    if (uIndex >= s_xCheatRegistry.GetSize())
        return nullptr;
    CheatEntry* pxEntry = &s_xCheatRegistry[uIndex];
    return pxEntry->uKey == uKey ? pxEntry : nullptr;
}

// A copy of the name, null when it is longer than a cheat's name may be.
Kelto_UnicodeChar* CopyCheatName(const Kelto_UnicodeChar* wszName)
{
    u32 uLength = 0;
    while (uLength < Talmor_Cheat_System::uMAX_NAME_LENGTH && wszName[uLength])
        ++uLength;
    if (uLength == Talmor_Cheat_System::uMAX_NAME_LENGTH)
        return nullptr;
    Kelto_UnicodeChar* pwszCopy = new (std::nothrow) Kelto_UnicodeChar[uLength + 1];
    if (pwszCopy)
        for (u32 u = 0; u <= uLength; ++u)
            pwszCopy[u] = wszName[u];
    return pwszCopy;
}
} // namespace

void Talmor_Cheat_System::Initialise()
{
    // A game that ended without its shutdown leaves nothing behind for this one.
    if (s_xCheatRegistry.GetSize() != 0)
        Shutdown();
    s_xCheatRegistry.Reserve(uMAX_CHEATS);
    for (u32 u = 0; u < uNUM_GAME_CHEATS; ++u)
        RegisterCheat(s_auCheatKeys[u], s_awszGAME_CHEAT_NAMES[u], 0);
}

bool Talmor_Cheat_System::RegisterCheat(u32 uKey, const Kelto_UnicodeChar* wszName, u8 ucInitial)
{
    if (!wszName || FindCheat(uKey) || Kelto_CommandConsole::VarExists(wszName))
    {
        KELTO_ASSERT(false, "Cheat registered twice or duplicate names");
        return false;
    }
    CheatEntry xEntry;
    xEntry.uKey = uKey;
    xEntry.pwszName = CopyCheatName(wszName);
    if (!xEntry.pwszName)
    {
        KELTO_ASSERTF(false, "Cheat name \"%S\" is longer than %u characters", wszName, uMAX_NAME_LENGTH - 1);
        return false;
    }
    xEntry.pbValue = new (std::nothrow) bool(ucInitial != 0);
    if (!xEntry.pbValue)
    {
        delete[] xEntry.pwszName;
        return false;
    }
    if (!s_xCheatRegistry.Insert(CheatLowerBound(uKey), xEntry))
    {
        KELTO_ASSERT(false, "Too many cheats!");
        delete xEntry.pbValue;
        delete[] xEntry.pwszName;
        return false;
    }
    RebuildCheatIndex();
    // The operator types cheats on the server's console or puts them in a configuration file, and
    // menus may switch them; the level reset that ends the game removes them.
    Kelto_CommandConsole_AccessScope xAccess(KELTO_CONSOLE_ACCESS_CONSOLE | KELTO_CONSOLE_ACCESS_DVS |
                                             KELTO_CONSOLE_ACCESS_GUIMENU);
    Kelto_CommandConsole_LifetimeScope xLifetime(KELTO_CONSOLE_LIFETIME_LEVEL);
    Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::AddVar_Bool(wszName, xEntry.pbValue);
    if (!pxVar || pxVar == &Kelto_CommandConsole_VarRepository::GetNullVar())
    {
        KELTO_ASSERT(false, "Failed to add console var for cheat");
        return false;
    }
    return true;
}

u8 Talmor_Cheat_System::IsCheatOn(u32 uKey)
{
    for (u32 uSlot = CheatIndexHome(uKey);; uSlot = (uSlot + 1) & (uCHEAT_INDEX_SLOTS - 1))
    {
        const CheatIndexSlot& rxSlot = s_axCheatIndex[uSlot];
        if (!rxSlot.pbValue)
            return 0;
        if (rxSlot.uKey == uKey)
            return static_cast<u8>(*rxSlot.pbValue);
    }
}

void Talmor_Cheat_System::SetCheat(u32 uKey, u8 ucValue)
{
    if (CheatEntry* pxEntry = FindCheat(uKey))
        *pxEntry->pbValue = ucValue != 0;
}

void Talmor_Cheat_System::Update()
{
    if (IsCheatOn(uCHEAT_GLOBAL_KILLALL))
    {
        KillAllEnemies();
        SetCheat(uCHEAT_GLOBAL_KILLALL, 0);
    }
    if (IsCheatOn(uCHEAT_GLOBAL_KILLALLFOREVER))
        KillAllEnemies();
}

void Talmor_Cheat_System::KillAllEnemies()
{
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    const u32 uAttacker = pxPlayer ? pxPlayer->GetActorGuid() : uNO_ATTACKER_GUID;
    // The victims first: a death may destroy or create entities while the list is walked.
    std::vector<u32> auVictims;
    for (Kelto_HashedList_It<Talmor_ServerEntity_Actor> it(&Talmor_ServerEntity_Actor::GetList(), true);
         !it.IsFinished(); it.Next())
    {
        Talmor_ServerEntity_Actor* pxActor = it.GetCurrent();
        if (!pxActor || pxActor->IsPlayerControlled() || !pxActor->IsActive() || pxActor->IsDead() ||
            !pxActor->IsHostileTarget())
            continue;
        auVictims.push_back(pxActor->GetGuid());
    }
    for (u32 uVictim : auVictims)
    {
        Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uVictim);
        if (!pxActor)
            continue;
        Talmor_PhysicalObject_DamageRequest xRequest;
        xRequest.m_uDamageTypeHash = 0;
        xRequest.m_uSourceBlueprintHash = 0;
        xRequest.m_fAmount = fKILL_ALL_DAMAGE;
        xRequest.m_uAttackerGuid = uAttacker;
        xRequest.m_uInstigatorGuid = KELTO_GUID_UNREGISTERED;
        xRequest.m_fTime = Kelto_Timers::GetSyncedTime();
        xRequest.m_uVictimGuid = uVictim;
        xRequest.m_xHitPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        xRequest.m_xDirection = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
        xRequest.m_xSecondVector = Kelto_Vector_3(0.0f, -1.0f, 0.0f);
        xRequest.m_iHitPart = -1;
        xRequest.m_iSecondaryHitPart = -1;
        pxActor->ApplyDamage(xRequest, true, true);
    }
}

void Talmor_Cheat_System::Shutdown()
{
    for (u32 u = 0; u < s_xCheatRegistry.GetSize(); ++u)
    {
        CheatEntry& rxEntry = s_xCheatRegistry[u];
        // The variable goes first: a console line typed before the level reset would otherwise
        // write the freed byte. A variable of that name bound elsewhere is not the cheat's.
        Kelto_CommandConsole::Var* pxVar =
            Kelto_CommandConsole::IsInitialised() ? Kelto_CommandConsole::FindVar(rxEntry.pwszName) : nullptr;
        if (pxVar && pxVar->m_xData.uPtrVal.pb == rxEntry.pbValue)
            Kelto_CommandConsole::RemoveVar(rxEntry.pwszName, false);
        delete rxEntry.pbValue;
        delete[] rxEntry.pwszName;
    }
    s_xCheatRegistry.Destroy();
    RebuildCheatIndex();
}

u32 Talmor_Cheat_System::GetNumCheats() { return s_xCheatRegistry.GetSize(); }
u32 Talmor_Cheat_System::GetCapacity() { return s_xCheatRegistry.GetCapacity(); }
u32 Talmor_Cheat_System::GetKeyAt(u32 uIndex)
{
    return uIndex < s_xCheatRegistry.GetSize() ? s_xCheatRegistry[uIndex].uKey : 0;
}
