/*
 * Keeps the recent chat lines and kill notices and serves them by index to console commands. Chat
 * arrives through OnChatLine and ends in AddSpamMessage; a kill goes from OnPlayerKilled through
 * two AddKilledMessage steps to PushKilledMessage. Both land in fixed-size rings held by one
 * shared state, where index 0 is the newest entry. Initialise decides which rings exist: a log
 * alone for the front end, or chat and kill rings for a match, and callers find out by testing the
 * ring pointers for null. Outside the front end, Update drops lines older than LINE_LIFETIME,
 * while the front-end log loses a line only by being overwritten.
 */
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_gamemessagesystem.h"

#include <cstdio>

#include "kelto/independent/collections/kelto_collection_arraywrapper.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_listbox.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_iteminfo.h"
#include "kelto/independent/interface/kelto_commandconsole_scope.h"
#include "kelto/independent/network/online/kelto_chat.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_cliententity_projectile.h"
#include "project/talmor/game/independent/entity/physicalobject/trap/talmor_cliententity_trap.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_mp.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"

namespace
{
// Newest first. A full ring overwrites its oldest record.
template <class T, u32 N>
class Ring
{
public:
    // Records are laid down backwards through the array, so reading forward from m_uNewest goes
    // from new to old. With N = 4 the first record takes slot 0, the second slot 3, the third slot
    // 2 and the fourth slot 1. The fifth takes slot 0 again, overwriting the oldest, and m_uOldest
    // moves from 0 to 3.
    void Add(const T& rxRecord)
    {
        // RemoveOldest leaves both indices where they were when the last record goes, so an empty
        // ring must set them together here. Stepping m_uNewest alone would leave m_uOldest on a
        // slot that holds no live record.
        if (m_uCount == 0)
        {
            m_uNewest = 0;
            m_uOldest = 0;
            m_atRecords[0] = rxRecord;
            m_uCount = 1;
            return;
        }
        m_uNewest = Previous(m_uNewest);
        m_atRecords[m_uNewest] = rxRecord;
        // m_uCount stays at N once the ring is full. Until then m_uOldest must not move, because
        // the new record went into a free slot.
        if (m_uCount == N)
            m_uOldest = Previous(m_uOldest);
        else
            ++m_uCount;
    }
    // Only the indices change; the record stays in its slot until a later Add overwrites it. Does
    // nothing on an empty ring.
    void RemoveOldest()
    {
        if (m_uCount == 0)
            return;
        --m_uCount;
        if (m_uCount != 0)
            m_uOldest = Previous(m_uOldest);
    }
    u32 GetCount() const { return m_uCount; }
    // With N = 4 and m_uNewest = 2, indices 0, 1 and 2 read slots 2, 3 and 0. An index at or past
    // the count gives null. The pointer refers to the slot itself, so a later Add can change what
    // it shows; use it at once and don't keep it.
    const T* Get(u32 uIndex) const { return uIndex < m_uCount ? &m_atRecords[(m_uNewest + uIndex) % N] : nullptr; }
    const T* Oldest() const { return m_uCount ? &m_atRecords[m_uOldest] : nullptr; }

private:
    // Wraps 0 to N - 1 explicitly, since u - 1 on an unsigned zero would give a huge index.
    static u32 Previous(u32 u) { return u == 0 ? N - 1 : u - 1; }

    Kelto_Collection_ArrayWrapper<T, N> m_atRecords;
    u32 m_uNewest = 0;
    u32 m_uOldest = 0;
    u32 m_uCount = 0;
};

typedef Ring<Talmor_GameMessage_Spam, Talmor_Multiplayer_GameMessageSystem::FRONTEND_LOG_SIZE> FrontendLog;
typedef Ring<Talmor_GameMessage_Spam, Talmor_Multiplayer_GameMessageSystem::CHAT_LINES> ChatRing;
typedef Ring<Talmor_GameMessage_Killed, Talmor_Multiplayer_GameMessageSystem::KILLED_LINES> KilledRing;

// Either pxFrontendLog is set, or pxChat and pxKilled are, or none is. The rings are owned here
// and freed by DeleteRings.
struct SystemState
{
    bool bActive = false;
    FrontendLog* pxFrontendLog = nullptr;
    ChatRing* pxChat = nullptr;
    KilledRing* pxKilled = nullptr;
};

// A function-local static is built on first use, so the state is ready whichever caller comes
// first.
SystemState& S()
{
    static SystemState s_xState;
    return s_xState;
}

// The rectangle is given as edges, not as a position and a size, in fractions of the shared icon
// texture; AddIconEntry does the conversion.
Talmor_IconRect Icon(f32 fLeft, f32 fTop, f32 fRight, f32 fBottom)
{
    Talmor_IconRect xIcon;
    xIcon.m_uTextureId = Talmor_Multiplayer_GameMessageSystem::ICON_TEXTURE_HASH;
    xIcon.m_afRect[0] = fLeft;
    xIcon.m_afRect[1] = fTop;
    xIcon.m_afRect[2] = fRight;
    xIcon.m_afRect[3] = fBottom;
    return xIcon;
}

// Indexed by the death kind's value through GetDeathIcon, so the rows must stay in the order of
// those values.
const Talmor_IconRect g_axDeathIcons[Talmor_Multiplayer_GameMessageSystem::NUM_DEATH_KINDS] = {
    Icon(0.0f, 0.0f, 0.25f, 0.125f),   Icon(0.25f, 0.25f, 0.5f, 0.375f), Icon(0.0f, 0.125f, 0.25f, 0.25f),
    Icon(0.0f, 0.25f, 0.25f, 0.375f),  Icon(0.0f, 0.375f, 0.25f, 0.5f),  Icon(0.0f, 0.5f, 0.25f, 0.625f),
    Icon(0.0f, 0.625f, 0.25f, 0.75f),  Icon(0.25f, 0.375f, 0.5f, 0.5f),
};

// An empty rectangle: it still names the icon texture, so AddIconEntry looks it up as for other
// icons but hands over an image of zero size.
const Talmor_IconRect g_xDefaultIcon = Icon(0.0f, 0.0f, 0.0f, 0.0f);

// Truncates to the field; a missing text is stored empty.
void CopyField(Kelto_UnicodeChar* wszDest, const Kelto_UnicodeChar* wszSource, u32 uSize)
{
    wszDest[0] = 0;
    if (wszSource)
        Kelto_StringUtil::Copy_Wide(wszDest, wszSource, uSize);
    wszDest[uSize - 1] = 0;
}

bool InFrontend()
{
    return Talmor_Core::GetState() == TALMOR_CORESTATE_FRONTEND;
}

// The pointers must be nulled as well as freed: Initialise creates only one mode's rings, and the
// rest of the code takes a non-null pointer to mean that the ring exists.
void DeleteRings()
{
    SystemState& s = S();
    delete s.pxFrontendLog;
    delete s.pxChat;
    delete s.pxKilled;
    s.pxFrontendLog = nullptr;
    s.pxChat = nullptr;
    s.pxKilled = nullptr;
}

// What the commands share: the entry at the index, or null when the command yields false.
template <class T>
const T* CheckedEntry(u32 uCount, const T* pxEntry)
{
    if (!S().bActive || !pxEntry || uCount == 0)
        return nullptr;
    // A time of zero marks a record that was never stamped. Writing the test as a negated
    // comparison also refuses a NaN time.
    if (!(pxEntry->m_fTime > 0.0f))
    {
        KELTO_ASSERT(false, "Expired message got sorted into this list, shouldn't be happening");
        return nullptr;
    }
    return pxEntry;
}

const Talmor_GameMessage_Killed* KilledAt(u32 uIndex)
{
    return CheckedEntry(Talmor_Multiplayer_GameMessageSystem::GetNumKilledMessages(),
                        Talmor_Multiplayer_GameMessageSystem::GetKilledMessage(uIndex));
}

bool PrintText(const Kelto_UnicodeChar* wszText)
{
    // Names and chat lines come from players: they are only ever an argument.
    Kelto_CommandConsole::Printf_Wide(u"%s", wszText);
    return true;
}

// Hands the icon to the list box being filled and prints nothing. The result becomes the command's
// result, so a texture that can't be found makes the command yield false.
bool AddIconEntry(const Talmor_IconRect& rxIcon)
{
    const s32 iTexture = Kelto_Texture_Management::GetTextureIndex(rxIcon.m_uTextureId);
    if (iTexture == KELTO_TEXTURE_NONE)
    {
        KELTO_ASSERT(false, "Icon texture could not be found");
        return false;
    }
    Kelto_GUIMenu_ImagePopulationData xImage;
    xImage.iTexture = iTexture;
    xImage.bSetRect = true;
    // Edges become a position and a size: the rectangle 0.25, 0.25, 0.5, 0.375 gives position
    // (0.25, 0.25) and size (0.25, 0.125).
    xImage.vPosition = Kelto_Vector_2(rxIcon.m_afRect[0], rxIcon.m_afRect[1]);
    xImage.vSize = Kelto_Vector_2(rxIcon.m_afRect[2] - rxIcon.m_afRect[0], rxIcon.m_afRect[3] - rxIcon.m_afRect[1]);
    Kelto_GUIMenu_Widget_ListBox::SetPopulationImage(xImage);
    return true;
}

// Each value is also a row of g_axKilledCommands and a position in the function table of
// RegisterConsoleCommands. A new field has to go into the same place in all three, or a command
// answers with another's data or help.
enum KilledField
{
    KILLER_ICON,
    KILLER_NAME,
    WEAPON_NAME,
    DEATH_ICON,
    VICTIM_ICON,
    VICTIM_NAME,
    EXTRA_INFO,
    HAS_EXTRA_INFO,
};

struct KilledCommand
{
    const Kelto_UnicodeChar* wszName;
    const char* szHelp;
};

const KilledCommand g_axKilledCommands[] = {
    {u"Talmor.Chat.KilledMessageKillerIcon", "Returns the killers icon based on the index passed into the killed message list"},
    {u"Talmor.Chat.KilledMessageKillerName", "Returns the killers name based on the index passed into the killed message list"},
    {u"Talmor.Chat.KilledMessageWeaponName", "Returns the weapon name based on the index passed into the killed message list"},
    {u"Talmor.Chat.KilledMessageDeathIcon", "Returns the death icon based on the index passed into the killed message list"},
    {u"Talmor.Chat.KilledMessageVictimIcon", "Returns the victims icon based on the index passed into the killed message list"},
    {u"Talmor.Chat.KilledMessageVictimName", "Returns the victims name based on the index passed into the killed message list"},
    {u"Talmor.Chat.KilledMessageExtraInfo", "Returns the extra info based on the index passed into the killed message list"},
    {u"Talmor.Chat.KilledMessageHasExtraInfo",
     "Returns true if extra info is provided for the index passed into the killed message list"},
};

// The console callback receives only the index and two flags, so the field is fixed at compile
// time and each command gets a function of its own. Help, or a call with no index, prints the help
// text and counts as success; a missing entry yields false.
template <KilledField FIELD>
bool Command_Killed(unsigned uIndex, bool bNoParameter, bool bHelp)
{
    if (bHelp || bNoParameter)
    {
        Kelto_CommandConsole::Printf("%s", g_axKilledCommands[FIELD].szHelp);
        return true;
    }
    const Talmor_GameMessage_Killed* pxEntry = KilledAt(uIndex);
    if (!pxEntry)
        return false;
    switch (FIELD)
    {
    case KILLER_ICON:
        return AddIconEntry(pxEntry->m_xKillerIcon);
    case KILLER_NAME:
        return PrintText(pxEntry->m_wszKillerName);
    case WEAPON_NAME:
        return PrintText(pxEntry->m_wszWeaponName);
    case DEATH_ICON:
        return AddIconEntry(pxEntry->m_xDeathIcon);
    case VICTIM_ICON:
        return AddIconEntry(pxEntry->m_xVictimIcon);
    case VICTIM_NAME:
        return PrintText(pxEntry->m_wszVictimName);
    case EXTRA_INFO:
        return PrintText(pxEntry->m_wszExtraInfo);
    case HAS_EXTRA_INFO:
        Kelto_CommandConsole::Printf("%s", pxEntry->m_wszExtraInfo[0] ? "1" : "0");
        return true;
    }
    return false;
}

bool Command_GetSpamMessageByIndex(unsigned uIndex, bool bNoParameter, bool bHelp)
{
    if (bHelp || bNoParameter)
    {
        Kelto_CommandConsole::Printf("%s", "Returns the spam message based on the index passed into the spam message list");
        return true;
    }
    const Talmor_GameMessage_Spam* pxEntry = CheckedEntry(Talmor_Multiplayer_GameMessageSystem::GetNumSpamMessages(),
                                                          Talmor_Multiplayer_GameMessageSystem::GetSpamMessage(uIndex));
    // The null test comes first, so a refused entry yields false without being read.
    return pxEntry && PrintText(pxEntry->m_wszText);
}
} // namespace

// One command name stands for the whole set, because they are registered together. Shutdown leaves
// them registered, so a later Initialise returns early here, and in between CheckedEntry makes
// them yield false through bActive.
void Talmor_Multiplayer_GameMessageSystem::RegisterConsoleCommands()
{
    if (Kelto_CommandConsole::CmdExists(u"Multiplayer.GetSpamMessageByIndex"))
        return;
    // The menu scripts read the lines; the server's operator may read them too.
    Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_DEFAULT | KELTO_CONSOLE_ACCESS_CONSOLE);
    Kelto_CommandConsole::AddCmd_UInt(u"Multiplayer.GetSpamMessageByIndex", &Command_GetSpamMessageByIndex);
    bool (*const apfnKilled[])(unsigned, bool, bool) = {
        &Command_Killed<KILLER_ICON>, &Command_Killed<KILLER_NAME>, &Command_Killed<WEAPON_NAME>,
        &Command_Killed<DEATH_ICON>,  &Command_Killed<VICTIM_ICON>, &Command_Killed<VICTIM_NAME>,
        &Command_Killed<EXTRA_INFO>,  &Command_Killed<HAS_EXTRA_INFO>,
    };
    for (u32 u = 0; u < sizeof(apfnKilled) / sizeof(apfnKilled[0]); ++u)
        Kelto_CommandConsole::AddCmd_UInt(g_axKilledCommands[u].wszName, apfnKilled[u]);
}

// May run again without a Shutdown: the old rings are deleted before new ones are made. A chat
// line that arrived after the callback is set but before a ring exists would be dropped by
// AddSpamMessage.
void Talmor_Multiplayer_GameMessageSystem::Initialise()
{
    SystemState& s = S();
    RegisterConsoleCommands();
    Kelto_Chat::ClearIncoming();
    Kelto_Chat::SetNewTextCallback(&OnChatLine);
    DeleteRings();
    // The pending core state picks the rings, whereas Update tests the current state. The choice
    // holds until the next Initialise.
    if (Talmor_Core::GetPendingState() == TALMOR_CORESTATE_FRONTEND)
        s.pxFrontendLog = new FrontendLog();
    else
    {
        s.pxChat = new ChatRing();
        s.pxKilled = new KilledRing();
        Talmor_FrontEnd_MP::OpenGameMessagePage();
    }
    s.bActive = true;
}

// Once the rings are gone, a chat line that still reached the callback would find none and be
// dropped, so clearing the callback after them does no harm.
void Talmor_Multiplayer_GameMessageSystem::Shutdown()
{
    SystemState& s = S();
    Talmor_FrontEnd_MP::CloseGameMessagePage(false);
    Talmor_FrontEnd_MP::CloseChatPage();
    DeleteRings();
    Kelto_Chat::ClearIncoming();
    Kelto_Chat::SetNewTextCallback(nullptr);
    s.bActive = false;
}

void Talmor_Multiplayer_GameMessageSystem::Update()
{
    SystemState& s = S();
    if (!s.bActive || InFrontend())
        return;
    const f32 fNow = Kelto_Timers::GetSyncedTime();
    // Add stores lines in order of arrival, so the loop can stop at the first one still young
    // enough. A line exactly LINE_LIFETIME old stays, since the test is strictly greater.
    if (s.pxChat)
        while (s.pxChat->Oldest() && fNow - s.pxChat->Oldest()->m_fTime > LINE_LIFETIME)
            s.pxChat->RemoveOldest();
    if (s.pxKilled)
        while (s.pxKilled->Oldest() && fNow - s.pxKilled->Oldest()->m_fTime > LINE_LIFETIME)
            s.pxKilled->RemoveOldest();
}

bool Talmor_Multiplayer_GameMessageSystem::IsActive()
{
    return S().bActive;
}

// Turns two entity GUIDs into a killer, a victim and a death kind. The source is tried as a
// player's actor, another actor, a projectile and then a trap. A victim that is no player's actor
// produces no message.
void Talmor_Multiplayer_GameMessageSystem::OnPlayerKilled(u32 uSourceGuid, u32 uVictimGuid)
{
    // Both sides are players' client actors, found through their player infos.
    const Talmor_ClientEntity_PlayerInfo* pxVictim = nullptr;
    const Talmor_ClientEntity_PlayerInfo* pxSourceOwner = nullptr;
    {
        Kelto_HashedList_It<Talmor_ClientEntity_PlayerInfo> xIt(&Talmor_ClientEntity_PlayerInfo::GetList(), true);
        for (; !xIt.IsFinished(); xIt.Next())
        {
            const Talmor_ClientEntity_PlayerInfo* pxInfo = xIt.GetCurrent();
            const Kelto_Entity* pxActor = pxInfo->GetActor();
            if (!pxActor)
                continue;
            if (pxActor->GetGuid() == uVictimGuid)
                pxVictim = pxInfo;
            // Not an else branch: when players kill themselves, one info is both victim and
            // source, and both pointers must be set for the comparison below to see it.
            if (pxActor->GetGuid() == uSourceGuid)
                pxSourceOwner = pxInfo;
        }
    }
    if (!pxVictim)
        return;
    // The fallback kind, which stands when no lookup below recognises the source.
    u32 uKind = DEATH_OWN_ACTOR;
    const Talmor_ClientEntity_PlayerInfo* pxKiller = nullptr;
    if (pxSourceOwner)
    {
        uKind = pxSourceOwner == pxVictim ? DEATH_OWN_ACTOR : DEATH_OTHER_PLAYER;
        pxKiller = pxSourceOwner;
    }
    // A soldier's actor belongs to no player: it is another's kill all the same, with no player named.
    else if (Talmor_ClientEntity_Actor::FindByGUID(uSourceGuid))
        uKind = DEATH_OTHER_PLAYER;
    // A projectile's owner's actor is the killer: its own projectile when that is the victim.
    if (!pxSourceOwner)
        if (const Talmor_ClientProjectile_GenericProjectile* pxProjectile =
                Talmor_ClientProjectile_GenericProjectile::FindByGUID(uSourceGuid))
        {
            Kelto_HashedList_It<Talmor_ClientEntity_PlayerInfo> xIt(&Talmor_ClientEntity_PlayerInfo::GetList(), true);
            for (; !xIt.IsFinished(); xIt.Next())
            {
                const Kelto_Entity* pxActor = xIt.GetCurrent()->GetActor();
                if (pxActor && pxActor->GetGuid() == pxProjectile->GetOwnerGuid())
                {
                    pxKiller = xIt.GetCurrent();
                    // A player hit by their own projectile keeps a killer, so the notice names
                    // them on both sides, unlike DEATH_OWN_ACTOR, which loses its killer below.
                    uKind = pxKiller == pxVictim ? DEATH_OWN_PROJECTILE : DEATH_PROJECTILE;
                }
            }
        }
    // A trap's owner's actor is the killer, whoever stepped on it.
    if (!pxSourceOwner && !Talmor_ClientProjectile_GenericProjectile::FindByGUID(uSourceGuid))
        if (const Talmor_ClientEntity_Trap* pxTrap = Talmor_ClientEntity_Trap::FindByGUID(uSourceGuid))
        {
            // The kind is set before the owner is looked up, so a trap whose owner is no longer
            // found among the players still shows as a trap kill, with no killer named.
            uKind = DEATH_TRAP;
            pxKiller = nullptr;
            Kelto_HashedList_It<Talmor_ClientEntity_PlayerInfo> xIt(&Talmor_ClientEntity_PlayerInfo::GetList(), true);
            for (; !xIt.IsFinished(); xIt.Next())
            {
                const Kelto_Entity* pxActor = xIt.GetCurrent()->GetActor();
                if (pxActor && pxActor->GetGuid() == pxTrap->GetOwnerGuid())
                    pxKiller = xIt.GetCurrent();
            }
        }
    // Without a killer the message carries no killer name, weapon or distance, and the killer icon
    // falls back to the default one.
    if (uKind == DEATH_OWN_ACTOR)
        pxKiller = nullptr;
    AddKilledMessage(pxKiller, pxVictim, uKind);
}

void Talmor_Multiplayer_GameMessageSystem::OnChatLine(const Kelto_Chat_TextData* pxEntry)
{
    if (!pxEntry)
        return;
    // "%s: %s%s" with the sender's name, the text and nothing: the texts are values only.
    static Kelto_UnicodeChar s_wszLine[Talmor_GameMessage_Spam::TEXT_LENGTH];
    // Both buffers are zeroed and one element longer than the copy limit, so the text is
    // terminated even when a name or line fills its whole field.
    Kelto_UnicodeChar wszName[KELTO_CHAT_NAME_LENGTH + 1] = {};
    Kelto_UnicodeChar wszText[KELTO_CHAT_TEXT_LENGTH + 1] = {};
    Kelto_StringUtil::Copy_Wide(wszName, pxEntry->m_wszSenderName, KELTO_CHAT_NAME_LENGTH);
    Kelto_StringUtil::Copy_Wide(wszText, pxEntry->m_wszText, KELTO_CHAT_TEXT_LENGTH);
    // For sender "P1" and text "go" the three steps build "P1: go". A line too long for the record
    // loses its end, not the name.
    CopyField(s_wszLine, wszName, Talmor_GameMessage_Spam::TEXT_LENGTH);
    Kelto_StringUtil::Concatenate_Wide(s_wszLine, u": ", Talmor_GameMessage_Spam::TEXT_LENGTH);
    Kelto_StringUtil::Concatenate_Wide(s_wszLine, wszText, Talmor_GameMessage_Spam::TEXT_LENGTH);
    s_wszLine[Talmor_GameMessage_Spam::TEXT_LENGTH - 1] = 0;
    AddSpamMessage(s_wszLine);
}

// Stamps the line with the synced time that Update later measures its age against. The log is
// tried first, as in the getters, and with no ring the line is dropped. A null text is stored as
// an empty line.
void Talmor_Multiplayer_GameMessageSystem::AddSpamMessage(const Kelto_UnicodeChar* wszText)
{
    SystemState& s = S();
    Talmor_GameMessage_Spam xLine;
    xLine.m_fTime = Kelto_Timers::GetSyncedTime();
    CopyField(xLine.m_wszText, wszText, Talmor_GameMessage_Spam::TEXT_LENGTH);
    if (s.pxFrontendLog)
        s.pxFrontendLog->Add(xLine);
    else if (s.pxChat)
        s.pxChat->Add(xLine);
}

// Gathers what the message needs from the live player infos, then passes it to the overload that
// works on plain values. That overload copies names and icons into the record, so the pointers
// gathered here need to last only for the call.
void Talmor_Multiplayer_GameMessageSystem::AddKilledMessage(const Talmor_ClientEntity_PlayerInfo* pxKiller,
                                                           const Talmor_ClientEntity_PlayerInfo* pxVictim, u32 uKind)
{
    if (!pxVictim)
        return;
    // The parties point into this array, so it must outlive the call at the end of the function.
    Kelto_Vector_3 axPositions[2];
    Talmor_KilledParty axParties[2];
    const Talmor_ClientEntity_PlayerInfo* apxInfos[2] = {pxKiller, pxVictim};
    for (u32 u = 0; u < 2; ++u)
    {
        if (!apxInfos[u])
            continue;
        axParties[u].wszName = apxInfos[u]->GetName();
        axParties[u].pxIcon = &apxInfos[u]->GetIcon();
        Kelto_Entity* pxActor = apxInfos[u]->GetActor();
        if (pxActor && pxActor->GetPosition(axPositions[u]))
            axParties[u].pxPosition = &axPositions[u];
    }
    // The weapon is the one the killer holds when the message is made. A null actor is harmless
    // here, since dynamic_cast of null gives null.
    if (pxKiller)
        if (Talmor_ClientEntity_Actor* pxKillerActor = dynamic_cast<Talmor_ClientEntity_Actor*>(pxKiller->GetActor()))
            if (Talmor_Inventory_Item* pxWeapon = pxKillerActor->GetCurrentWeapon())
                axParties[0].wszWeaponName = pxWeapon->GetDisplayName();
    AddKilledMessage(pxKiller ? &axParties[0] : nullptr, axParties[1], uKind);
}

// Needs no player infos or actors, only names, icons and positions, some of which may be absent:
// an absent icon becomes the default, and an absent position on either side leaves out the
// distance.
void Talmor_Multiplayer_GameMessageSystem::AddKilledMessage(const Talmor_KilledParty* pxKiller,
                                                           const Talmor_KilledParty& rxVictim, u32 uKind)
{
    Talmor_GameMessage_Killed xMessage;
    xMessage.m_xDeathIcon = GetDeathIcon(uKind);
    xMessage.m_xKillerIcon = pxKiller && pxKiller->pxIcon ? *pxKiller->pxIcon : GetDefaultIcon();
    xMessage.m_xVictimIcon = rxVictim.pxIcon ? *rxVictim.pxIcon : GetDefaultIcon();
    if (pxKiller && pxKiller->pxPosition && rxVictim.pxPosition)
    {
        const f32 fDistance = (*pxKiller->pxPosition - *rxVictim.pxPosition).Magnitude();
        // A distance of zero, as when killer and victim are the same actor, leaves the extra info
        // out. Trap kills leave it out too, even when the owner's position is known.
        if (fDistance > 0.0f && uKind != DEATH_TRAP)
        {
            char acDistance[Talmor_GameMessage_Killed::EXTRA_INFO_LENGTH];
            // Positions 3 and 4 units apart along two axes give 5 and the text "(5.0m)". snprintf
            // cuts to the buffer and terminates it, and the loop copies the terminator along; the
            // characters are plain ASCII, so widening each one is enough.
            std::snprintf(acDistance, sizeof(acDistance), "(%.1fm)", static_cast<double>(fDistance));
            for (u32 u = 0; u < sizeof(acDistance); ++u)
                xMessage.m_wszExtraInfo[u] = static_cast<Kelto_UnicodeChar>(acDistance[u]);
        }
    }
    if (pxKiller)
    {
        CopyField(xMessage.m_wszWeaponName, pxKiller->wszWeaponName, Talmor_GameMessage_Killed::NAME_LENGTH);
        CopyField(xMessage.m_wszKillerName, pxKiller->wszName, Talmor_GameMessage_Killed::NAME_LENGTH);
    }
    CopyField(xMessage.m_wszVictimName, rxVictim.wszName, Talmor_GameMessage_Killed::NAME_LENGTH);
    // Without the kill ring, as in the front end, the finished message is discarded.
    if (S().pxKilled)
    {
        xMessage.m_fTime = Kelto_Timers::GetSyncedTime();
        PushKilledMessage(xMessage);
    }
}

// Stores the record as it comes, without stamping it. The caller must set m_fTime above zero, or
// the commands refuse the entry, and must push in time order, because Update stops at the first
// record that hasn't expired.
void Talmor_Multiplayer_GameMessageSystem::PushKilledMessage(const Talmor_GameMessage_Killed& rxMessage)
{
    if (S().pxKilled)
        S().pxKilled->Add(rxMessage);
}

// A kind outside the table gets the empty default icon instead of reading past the end.
const Talmor_IconRect& Talmor_Multiplayer_GameMessageSystem::GetDeathIcon(u32 uKind)
{
    return uKind < NUM_DEATH_KINDS ? g_axDeathIcons[uKind] : g_xDefaultIcon;
}

const Talmor_IconRect& Talmor_Multiplayer_GameMessageSystem::GetDefaultIcon()
{
    return g_xDefaultIcon;
}

u32 Talmor_Multiplayer_GameMessageSystem::GetNumSpamMessages()
{
    // Only the rings of the mode the system was initialised for exist.
    const SystemState& s = S();
    if (s.pxFrontendLog)
        return s.pxFrontendLog->GetCount();
    return s.pxChat ? s.pxChat->GetCount() : 0;
}

// Picks the ring in the same order as GetNumSpamMessages, so a count and an index always refer to
// the same list. Null means no ring or an index past the last line.
const Talmor_GameMessage_Spam* Talmor_Multiplayer_GameMessageSystem::GetSpamMessage(u32 uIndex)
{
    const SystemState& s = S();
    if (s.pxFrontendLog)
        return s.pxFrontendLog->Get(uIndex);
    return s.pxChat ? s.pxChat->Get(uIndex) : nullptr;
}

u32 Talmor_Multiplayer_GameMessageSystem::GetNumKilledMessages()
{
    return S().pxKilled ? S().pxKilled->GetCount() : 0;
}

// The pointer leads into the ring, so read it before the next kill is added or Update runs.
const Talmor_GameMessage_Killed* Talmor_Multiplayer_GameMessageSystem::GetKilledMessage(u32 uIndex)
{
    return S().pxKilled ? S().pxKilled->Get(uIndex) : nullptr;
}
