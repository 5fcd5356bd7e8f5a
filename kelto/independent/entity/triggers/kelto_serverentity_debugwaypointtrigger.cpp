/*
 * Runs a level marker on the server: it keeps the settings and texts, tests whether a registered
 * object is inside the radius, and tells the clients what to draw. Settings and trigger state are
 * folded into the client flags of one record, which goes out whole when clients have to create the
 * marker and as flags alone in later updates. Update finds the moment of entering or leaving and
 * calls OnTrigger or OnUntrigger. The triggering guids and the console switches are shared by all
 * markers, so the game must supply the guids before the radius test can fire.
 */
#include "kelto/independent/entity/triggers/kelto_serverentity_debugwaypointtrigger.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
const u32 PROPERTY_POSITION = 0x02A6AF24;
const u32 THRESHOLD_ON_CHANGE = 1;

struct Statics
{
    std::vector<u32> auTriggeringGuids;
    bool bEnabled = true;
    bool bRenderMessages = true;
    bool bRenderShapes = true;
};
Statics s;
Kelto_ReportLimiter s_xNoTriggeringGuids;

// Writes the lowest byte first whatever the machine's own byte order, so 0x02A6AF24 becomes 24 AF
// A6 02. GetU32 undoes exactly this, and the two must change together.
void PutU32(u8* puc, u32 u)
{
    for (u32 i = 0; i < 4; ++i)
        puc[i] = static_cast<u8>(u >> (8 * i));
}
u32 GetU32(const u8* puc)
{
    // Each byte is widened before its shift. Without the cast it would be promoted to a signed
    // int, and a top byte of 0x80 or more would run into the sign bit.
    return static_cast<u32>(puc[0]) | static_cast<u32>(puc[1]) << 8 | static_cast<u32>(puc[2]) << 16 |
           static_cast<u32>(puc[3]) << 24;
}
void PutF32(u8* puc, f32 f)
{
    // The float travels as its bit pattern: 5.0f is 0x40A00000 and is stored as 00 00 A0 40.
    // Copying the bits avoids the aliasing trouble of a pointer cast.
    u32 u = 0;
    std::memcpy(&u, &f, sizeof(u));
    PutU32(puc, u);
}
f32 GetF32(const u8* puc)
{
    const u32 u = GetU32(puc);
    f32 f = 0.0f;
    std::memcpy(&f, &u, sizeof(f));
    return f;
}

bool Cmd_Enable(bool bValue, bool bNoParameter, bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("%s", "Sets whether debug waypoint trigger text should be displayed");
        Kelto_CommandConsole::Printf("%s", "Syntax: Entity.DebugWaypointTriggers.Enable <true | false>");
        return true;
    }
    // Without a parameter the switch stays as it is and the command only reports the current
    // state.
    if (!bNoParameter)
        s.bEnabled = bValue;
    Kelto_CommandConsole::Printf_Wide(u"Debug Waypoint Trigger: %ls.", s.bEnabled ? u"enabled" : u"disabled");
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
// The client record

void Kelto_DebugWaypointTrigger_ClientData::Write(u8* pucBytes) const
{
    // The texts end at byte 449, so nothing below writes the last 3 bytes. Cleared here, they
    // don't carry leftovers from the caller's buffer onto the network.
    std::memset(pucBytes, 0, uSIZE);
    PutU32(pucBytes + 0, m_uSkinHash);
    PutU32(pucBytes + 4, m_uAnimationHash);
    PutF32(pucBytes + 8, m_xPosition.x);
    PutF32(pucBytes + 12, m_xPosition.y);
    PutF32(pucBytes + 16, m_xPosition.z);
    // The nine elements fill bytes 20 to 55 in the order that Read expects; e22, at index 4, lands
    // at 20 + 4 * 4 = 36.
    const f32 afOrientation[9] = {m_xOrientation.e11, m_xOrientation.e12, m_xOrientation.e13,
                                  m_xOrientation.e21, m_xOrientation.e22, m_xOrientation.e23,
                                  m_xOrientation.e31, m_xOrientation.e32, m_xOrientation.e33};
    for (u32 u = 0; u < 9; ++u)
        PutF32(pucBytes + 20 + u * 4, afOrientation[u]);
    PutF32(pucBytes + 56, m_fRadius);
    PutF32(pucBytes + 60, m_fDisplayTime);
    for (u32 u = 0; u < 3; ++u)
        PutF32(pucBytes + 64 + u * 4, m_afColour[u]);
    PutU32(pucBytes + 76, m_uClientFlags);
    std::memcpy(pucBytes + 80, m_aacText, sizeof(m_aacText));
}

// Takes the fields back from the offsets Write uses. No length is passed in, so the caller must
// supply at least 80 + 9 * 41 = 449 readable bytes.
void Kelto_DebugWaypointTrigger_ClientData::Read(const u8* pucBytes)
{
    m_uSkinHash = GetU32(pucBytes + 0);
    m_uAnimationHash = GetU32(pucBytes + 4);
    m_xPosition = Kelto_Vector_3(GetF32(pucBytes + 8), GetF32(pucBytes + 12), GetF32(pucBytes + 16));
    f32* apfOrientation[9] = {&m_xOrientation.e11, &m_xOrientation.e12, &m_xOrientation.e13,
                              &m_xOrientation.e21, &m_xOrientation.e22, &m_xOrientation.e23,
                              &m_xOrientation.e31, &m_xOrientation.e32, &m_xOrientation.e33};
    for (u32 u = 0; u < 9; ++u)
        *apfOrientation[u] = GetF32(pucBytes + 20 + u * 4);
    m_fRadius = GetF32(pucBytes + 56);
    m_fDisplayTime = GetF32(pucBytes + 60);
    for (u32 u = 0; u < 3; ++u)
        m_afColour[u] = GetF32(pucBytes + 64 + u * 4);
    m_uClientFlags = GetU32(pucBytes + 76);
    std::memcpy(m_aacText, pucBytes + 80, sizeof(m_aacText));
    // Whatever came over the wire, every text ends inside its buffer.
    for (u32 u = 0; u < uNUM_TEXTS; ++u)
        m_aacText[u][uTEXT_SIZE - 1] = '\0';
}

static_assert(80 + Kelto_DebugWaypointTrigger_ClientData::uNUM_TEXTS * Kelto_DebugWaypointTrigger_ClientData::uTEXT_SIZE +
                      3 ==
                  Kelto_DebugWaypointTrigger_ClientData::uSIZE,
              "the record is 452 bytes: 80 of settings, nine texts and 3 bytes of padding");

// ---------------------------------------------------------------------------
// The server entity

Kelto_ServerEntity_DebugWaypointTrigger::Kelto_ServerEntity_DebugWaypointTrigger(u32 uGuid)
    : Kelto_ServerEntity_Trigger(KeltoEntityClass_DebugWaypointTrigger, uGuid), m_xTitle("Title"),
      m_uSettingsFlags(SETTING_RADIUS_TRIGGERING | SETTING_VIEW_TEST), m_uTriggerState(0)
{
    m_axText[0] = "Text";
    for (u32 u = 1; u < uNUM_TEXT_LINES; ++u)
        m_axText[u] = "";
    // Has to follow the assignments above, because the record holds its own copies of the strings.
    RefillTextBuffers();
    RecomputeClientFlags();
}

Kelto_ServerEntity_DebugWaypointTrigger::~Kelto_ServerEntity_DebugWaypointTrigger() {}

Kelto_Entity_Server* Kelto_ServerEntity_DebugWaypointTrigger::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_DebugWaypointTrigger(uGuid);
}

bool Kelto_ServerEntity_DebugWaypointTrigger::RegisterNetMsg(u16 usMsgID, u16 usEntityClassification)
{
    if (usMsgID != KELTO_MSG_CLIENTUPDATE)
        return false;
    const Kelto_NetMsg* pxExisting = Kelto_NetMsg::FindNetMsgObject(usMsgID, usEntityClassification);
    // The classification is compared again, so an entry found for another class is neither
    // reported nor destroyed.
    const bool bExists = pxExisting && pxExisting->GetEntityClassification() == usEntityClassification;
    KELTO_ASSERT(!bExists, "already exists");
    // A duplicate doesn't stop registration: the old description is removed and the new one takes
    // its place.
    if (bExists)
        Kelto_NetMsg::DestroyOne(usMsgID, usEntityClassification);
    Kelto_NetMsg* pxNetMsg = KELTO_NEW Kelto_NetMsg();
    pxNetMsg->BeginRegistration(usMsgID, usEntityClassification, 1, 4);
    // This one 32-bit field describes the 4-byte body that SendClientUpdate builds. A value added
    // to that body needs its own field here.
    pxNetMsg->RegisterField_uint_Bitfield("m_uFlags", Kelto_FieldType_uint_Bitfield, 0, 32, 8, 0, THRESHOLD_ON_CHANGE,
                                          nullptr);
    pxNetMsg->EndRegistration();
    return true;
}

void Kelto_ServerEntity_DebugWaypointTrigger::RegisterConsoleItems()
{
    Kelto_CommandConsole::AddCmd_Bool(u"Entity.DebugWaypointTriggers.Enable", &Cmd_Enable);
    Kelto_CommandConsole::AddVar_Bool(u"Entity.DebugWaypointTriggers.RenderMessages", &s.bRenderMessages);
    Kelto_CommandConsole::AddVar_Bool(u"Entity.DebugWaypointTriggers.RenderShapes", &s.bRenderShapes);
}

bool Kelto_ServerEntity_DebugWaypointTrigger::IsEnabled() { return s.bEnabled; }
bool Kelto_ServerEntity_DebugWaypointTrigger::ShouldRenderMessages() { return s.bRenderMessages; }
bool Kelto_ServerEntity_DebugWaypointTrigger::ShouldRenderShapes() { return s.bRenderShapes; }

void Kelto_ServerEntity_DebugWaypointTrigger::SetTriggeringGuids(const u32* puGuids, u32 uCount)
{
    // A null array counts as empty whatever count came with it, which clears the list. The call
    // replaces the earlier guids and doesn't add to them.
    if (!puGuids)
        uCount = 0;
    s.auTriggeringGuids.assign(puGuids, puGuids + uCount);
}

u32 Kelto_ServerEntity_DebugWaypointTrigger::GetNumTriggeringGuids()
{
    return (u32)s.auTriggeringGuids.size();
}

// Builds the flags from zero, so a bit whose source has gone is dropped. Bit positions differ
// between the enums and can't be copied across: the default settings are 1 | 4 = 5 but give client
// flags 1 | 8 = 9, or 41 with the active bit, 32. SetSettingsFlags doesn't call this; the two
// sending methods do, just before they use the flags.
void Kelto_ServerEntity_DebugWaypointTrigger::RecomputeClientFlags()
{
    u32 u = 0;
    if (m_uSettingsFlags & SETTING_RADIUS_TRIGGERING)
        u |= Kelto_DebugWaypointTrigger_ClientData::CLIENT_FLAG_RADIUS_TEST;
    if (m_uTriggerState & STATE_HIDE_MODEL)
        u |= Kelto_DebugWaypointTrigger_ClientData::CLIENT_FLAG_HIDE_MODEL;
    if (m_uSettingsFlags & SETTING_ALWAYS_SHOW_TITLE)
        u |= Kelto_DebugWaypointTrigger_ClientData::CLIENT_FLAG_ALWAYS_SHOW_TITLE;
    if (m_uSettingsFlags & SETTING_VIEW_TEST)
        u |= Kelto_DebugWaypointTrigger_ClientData::CLIENT_FLAG_VIEW_TEST;
    if (m_uSettingsFlags & SETTING_LINE_OF_SIGHT)
        u |= Kelto_DebugWaypointTrigger_ClientData::CLIENT_FLAG_LINE_OF_SIGHT;
    if (IsActive())
        u |= Kelto_DebugWaypointTrigger_ClientData::CLIENT_FLAG_ACTIVE;
    if (m_uSettingsFlags & SETTING_ANIMATED)
        u |= Kelto_DebugWaypointTrigger_ClientData::CLIENT_FLAG_ANIMATED;
    if (m_uSettingsFlags & SETTING_FIXED_SCREEN_POSITION)
        u |= Kelto_DebugWaypointTrigger_ClientData::CLIENT_FLAG_FIXED_SCREEN_POSITION;
    m_xClientData.m_uClientFlags = u;
}

void Kelto_ServerEntity_DebugWaypointTrigger::RefillTextBuffers()
{
    // Each buffer holds 40 characters and the terminator, so a title of 60 characters loses its
    // last 20. A null string is sent as an empty one, since "%s" must not be given null.
    std::snprintf(m_xClientData.m_aacText[0], Kelto_DebugWaypointTrigger_ClientData::uTEXT_SIZE, "%s",
                  m_xTitle.GetString() ? m_xTitle.GetString() : "");
    for (u32 u = 0; u < uNUM_TEXT_LINES; ++u)
        std::snprintf(m_xClientData.m_aacText[u + 1], Kelto_DebugWaypointTrigger_ClientData::uTEXT_SIZE, "%s",
                      m_axText[u].GetString() ? m_axText[u].GetString() : "");
}

bool Kelto_ServerEntity_DebugWaypointTrigger::HandleMessage(Kelto_Message* pxMessage)
{
    // A marker on its way out swallows every message, so a late client request can't make it
    // announce itself again.
    if (IsMarkedForDestruction())
        return true;
    if (pxMessage)
    {
        switch (pxMessage->GetID())
        {
        // Stops here without reaching the base class, so a reset leaves the marker's active and
        // triggered state alone.
        case KELTO_MSG_RESET: return true;
        case KELTO_MSG_CLIENT_REQUESTCREATEMSG:
            SendCreateMessage(pxMessage->GetFromGuid(), false);
            return true;
        default: break;
        }
    }
    return Kelto_ServerEntity_Trigger::HandleMessage(pxMessage);
}

void Kelto_ServerEntity_DebugWaypointTrigger::Update()
{
    if (IsMarkedForDestruction() || !IsActive())
        return;
    if (m_uSettingsFlags & SETTING_RADIUS_TRIGGERING)
    {
        // An empty list is reported but the test goes on: nobody counts as inside, and a marker
        // that was triggered is untriggered below.
        if (s.auTriggeringGuids.empty())
            KELTO_LIMITED_ASSERTF(s_xNoTriggeringGuids, "%s",
                                  "There's a DWT set to use radius triggering but the project hasn't called "
                                  "SetTriggeringGuids()");
        // Comparing squares saves a square root: with the default radius of 5 the limit is 25, so
        // an object 4 away (16) is inside.
        const f32 fRadiusSquared = m_xClientData.m_fRadius * m_xClientData.m_fRadius;
        bool bInside = false;
        for (u32 uGuid : s.auTriggeringGuids)
        {
            const Kelto_ServerEntity_PhysicalObject* pxObject = Kelto_ServerEntity_PhysicalObject::FindByGUID(uGuid);
            // A guid with no physical object behind it is passed over and can't hold the trigger
            // on.
            if (!pxObject)
                continue;
            // Exactly at the radius is outside.
            if ((pxObject->GetPosition() - m_xClientData.m_xPosition).MagnitudeSquared() < fRadiusSquared)
            {
                bInside = true;
                break;
            }
        }
        // Acts on the change only, since OnTrigger sets the bit that IsTriggered reads. If two
        // objects are inside and one leaves, nothing happens; the trigger is released when the
        // last one is out.
        if (bInside && !IsTriggered())
            OnTrigger();
        else if (!bInside && IsTriggered())
            OnUntrigger();
    }
    Kelto_ServerEntity_Trigger::Update();
}

bool Kelto_ServerEntity_DebugWaypointTrigger::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut,
                                                          const Kelto_Any_Type& xArgument)
{
    if (uPropertyID == PROPERTY_POSITION)
    {
        rxOut = Kelto_Any_Type(m_xClientData.m_xPosition);
        return true;
    }
    return Kelto_ServerEntity_Trigger::GetProperty(uPropertyID, rxOut, xArgument);
}

void Kelto_ServerEntity_DebugWaypointTrigger::SendCreateMessage(u32, bool bGuaranteed)
{
    // The active state and the settings can change without touching the record, so its flags are
    // brought up to date before it is written.
    RecomputeClientFlags();
    u8 aucBody[Kelto_DebugWaypointTrigger_ClientData::uSIZE];
    m_xClientData.Write(aucBody);
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, sizeof(aucBody),
                                                              GetClassification(), aucBody);
    if (!pxMessage)
        return;
    pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
    pxMessage->SetFromGuid(GetGuid());
    pxMessage->SetGuaranteedDelivery(bGuaranteed);
    // Every client machine gets it, whoever asked.
    Kelto_Network::SendMessage(pxMessage, true, true);
}

void Kelto_ServerEntity_DebugWaypointTrigger::SendClientUpdate()
{
    RecomputeClientFlags();
    u8 aucFlags[4];
    PutU32(aucFlags, m_xClientData.m_uClientFlags);
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, sizeof(aucFlags), GetClassification(), aucFlags);
    if (pxMessage)
        SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}

void Kelto_ServerEntity_DebugWaypointTrigger::OnActivate()
{
    Kelto_ServerEntity_Trigger::OnActivate();
    // Sent after the base call, so the active bit is read once the base has done its part.
    // SendCreateMessage ignores the guid; delivery is guaranteed here, unlike in the reply to a
    // client's request.
    SendCreateMessage(KELTO_GUID_UNREGISTERED, true);
    // Loading may already have put an active marker in a list, and this keeps it from being added
    // again.
    if (!IsInClientUpdateLists())
        AddToPeriodicClientUpdateList(true);
}

void Kelto_ServerEntity_DebugWaypointTrigger::OnDeactivate()
{
    Kelto_ServerEntity_Trigger::OnDeactivate();
    // Takes the marker away on the clients while the server entity stays, so OnActivate can create
    // it there again. The message has no body: the sender's guid says which entity is meant.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_DESTRUCT, 0, 0);
    if (pxMessage)
    {
        pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
        pxMessage->SetFromGuid(GetGuid());
        pxMessage->SetGuaranteedDelivery(true);
        Kelto_Network::SendMessage(pxMessage, true, true);
    }
    RemoveFromPeriodicClientUpdateList();
}

void Kelto_ServerEntity_DebugWaypointTrigger::OnTrigger()
{
    if (!IsActive())
        return;
    // Set before the base call, so IsTriggered already answers true to whatever the base sets off.
    m_uTriggerState |= STATE_TRIGGERED;
    Kelto_ServerEntity_Trigger::OnTrigger();
}

void Kelto_ServerEntity_DebugWaypointTrigger::OnUntrigger()
{
    if (!IsActive())
        return;
    m_uTriggerState &= ~u32(STATE_TRIGGERED);
    Kelto_ServerEntity_Trigger::OnUntrigger();
}

void Kelto_ServerEntity_DebugWaypointTrigger::OnDestruction()
{
    Kelto_ServerEntity_Trigger::OnDestruction();
    Destroy();
}

void Kelto_ServerEntity_DebugWaypointTrigger::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_Trigger::ReadFromChunkStream(xStream);
    s32 iVersion = 0;
    xStream >> iVersion;
    KELTO_ASSERT(iVersion <= CURRENT_VERSION, "Entity version mismatch");
    // If execution gets past the assertion, a newer chunk is read with the current layout.
    if (iVersion > CURRENT_VERSION)
        iVersion = CURRENT_VERSION;
    Kelto_DebugWaypointTrigger_ClientData& x = m_xClientData;
    auto ReadTexts = [&]() {
        xStream >> m_xTitle;
        for (u32 u = 0; u < uNUM_TEXT_LINES; ++u)
            xStream >> m_axText[u];
    };
    // Changes one bit and keeps the rest: from the default 5, clearing SETTING_RADIUS_TRIGGERING
    // (1) leaves 4.
    auto SetSetting = [&](u32 uBit, s32 iValue) {
        m_uSettingsFlags = iValue ? (m_uSettingsFlags | uBit) : (m_uSettingsFlags & ~uBit);
    };
    // Versions 10 to 13 store settings as separate integers, two of them ahead of the position;
    // from 14 one flag word closes the chunk. A version below 10 matches neither branch, so the
    // marker keeps the values it had.
    if (iVersion >= 10 && iVersion <= 13)
    {
        s32 iAlwaysShowTitle = 0;
        s32 iRadiusTriggering = 0;
        xStream >> x.m_fDisplayTime >> x.m_afColour[0] >> x.m_afColour[1] >> x.m_afColour[2];
        xStream >> iAlwaysShowTitle >> iRadiusTriggering;
        SetSetting(SETTING_ALWAYS_SHOW_TITLE, iAlwaysShowTitle);
        SetSetting(SETTING_RADIUS_TRIGGERING, iRadiusTriggering);
        xStream >> x.m_xPosition.x >> x.m_xPosition.y >> x.m_xPosition.z >> x.m_xOrientation;
        ReadTexts();
        xStream >> x.m_uSkinHash >> x.m_fRadius;
        // Version 10 has no view test value, so that bit stays as the constructor set it unless it
        // was changed since.
        if (iVersion >= 11)
        {
            s32 iViewTest = 0;
            xStream >> iViewTest;
            SetSetting(SETTING_VIEW_TEST, iViewTest);
        }
        if (iVersion == 12)
        {
            // Only version 12 has this integer. It is read and thrown away so that the stream ends
            // up past this entity's data.
            s32 iDropped = 0;
            xStream >> iDropped;
        }
        if (iVersion >= 13)
            xStream >> x.m_uAnimationHash;
    }
    else if (iVersion >= 14)
    {
        xStream >> x.m_fDisplayTime >> x.m_afColour[0] >> x.m_afColour[1] >> x.m_afColour[2];
        xStream >> x.m_xPosition.x >> x.m_xPosition.y >> x.m_xPosition.z >> x.m_xOrientation;
        ReadTexts();
        xStream >> x.m_uSkinHash >> x.m_uAnimationHash >> x.m_fRadius >> m_uSettingsFlags;
    }
    // Before version 15 the animated setting follows from the animation hash, even over the flag
    // word of version 14. This must come before the client flags are computed.
    if (iVersion < CURRENT_VERSION)
        SetSetting(SETTING_ANIMATED, x.m_uAnimationHash != 0);
    RecomputeClientFlags();
    RefillTextBuffers();
    // Loading doesn't go through OnActivate here, so the update list is matched to the active
    // state directly.
    if (IsActive())
    {
        if (!IsInClientUpdateLists())
            AddToPeriodicClientUpdateList(true);
    }
    else
        RemoveFromPeriodicClientUpdateList();
}

// The order must match the reader's branch for version 14 and later. Trigger state isn't saved,
// and the client flags are left out because loading computes them again.
void Kelto_ServerEntity_DebugWaypointTrigger::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_Trigger::WriteToChunkStream(xStream);
    const Kelto_DebugWaypointTrigger_ClientData& x = m_xClientData;
    xStream << CURRENT_VERSION;
    xStream << x.m_fDisplayTime << x.m_afColour[0] << x.m_afColour[1] << x.m_afColour[2];
    xStream << x.m_xPosition.x << x.m_xPosition.y << x.m_xPosition.z << x.m_xOrientation;
    xStream << m_xTitle;
    for (u32 u = 0; u < uNUM_TEXT_LINES; ++u)
        xStream << m_axText[u];
    xStream << x.m_uSkinHash << x.m_uAnimationHash << x.m_fRadius << m_uSettingsFlags;
}
