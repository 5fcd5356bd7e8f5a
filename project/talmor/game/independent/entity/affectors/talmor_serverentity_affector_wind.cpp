/*
 * Moves the level's wind on the server and puts it into messages and level chunks. Update() takes
 * the speed through a cycle of change, hold and choice, then scales the velocity to it without
 * turning it. The speed limits sit in one static Settings object that ApplyBlueprint() fills, so
 * it has to run before PostLoadInitialise() draws the first speed. SendCreateMessage() and
 * SendClientUpdate() copy the velocity of the moment into the two message structs, whose Write()
 * and Read() must agree on every offset.
 */
#include "project/talmor/game/independent/entity/affectors/talmor_serverentity_affector_wind.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
Talmor_ServerEntity_Affector_Wind* s_pxWindInstance = nullptr;

void WriteVector(Kelto_Message& rxMessage, u32 uOffset, const Kelto_Vector_3& x)
{
    rxMessage.WriteF32(uOffset, x.x);
    rxMessage.WriteF32(uOffset + 4, x.y);
    rxMessage.WriteF32(uOffset + 8, x.z);
}

// Stops at the first component that cannot be read, so on false rx may hold a mix of new and old
// values.
bool ReadVector(const Kelto_Message& rxMessage, u32 uOffset, Kelto_Vector_3& rx)
{
    return rxMessage.ReadF32(uOffset, rx.x) && rxMessage.ReadF32(uOffset + 4, rx.y) &&
           rxMessage.ReadF32(uOffset + 8, rx.z);
}
} // namespace

// ---------------------------------------------------------------------------
// Wire data

void Talmor_Msg_Wind_ClientUpdate::Write(Kelto_Message& rxMessage) const { WriteVector(rxMessage, 0, m_xVelocity); }

// A message shorter than SIZE is refused before anything is read, which leaves the velocity as it
// was.
bool Talmor_Msg_Wind_ClientUpdate::Read(const Kelto_Message& rxMessage)
{
    if (rxMessage.GetDataSize() < SIZE)
        return false;
    return ReadVector(rxMessage, 0, m_xVelocity);
}

// True means that this call made the registration. False covers a wrong classification as well as
// a pair of IDs that is registered already, so a second call adds no second description.
bool Talmor_Msg_Wind_ClientUpdate::RegisterFields(u16 usMessageID, u16 usEntityClassification)
{
    if (usEntityClassification != TALMOR_ENTITYCLASS_AFFECTOR_WIND)
    {
        KELTO_ASSERT(usEntityClassification == TALMOR_ENTITYCLASS_AFFECTOR_WIND, "unexpected classification");
        return false;
    }
    if (Kelto_NetMsg::FindNetMsgObject(usMessageID, usEntityClassification))
        return false;
    Kelto_NetMsg* pxNetMsg = new Kelto_NetMsg;
    pxNetMsg->BeginRegistration(usMessageID, usEntityClassification, 1, SIZE);
    // One field covers the whole message, as 96 bits are the 12 bytes of SIZE; a change to Write()
    // has to be matched here.
    pxNetMsg->RegisterField("m_xVelocity", Kelto_FieldType_Vector3, 0, 96, 1, Kelto_Threshold_Magnitude, 0.01f);
    pxNetMsg->EndRegistration();
    return true;
}

// The maximum speed takes bytes 0 to 3, the velocity 4 to 15 and the blueprint hash 16 to 19,
// which makes the 20 of SIZE. SendCreateMessage() allocates by SIZE and Read() checks against it,
// so a new field must raise it.
void Talmor_Msg_Wind_ClientCreate::Write(Kelto_Message& rxMessage) const
{
    rxMessage.WriteF32(0, m_fMaxWindSpeed);
    WriteVector(rxMessage, 4, m_xVelocity);
    rxMessage.WriteU32(16, m_uBlueprintHashID);
}

bool Talmor_Msg_Wind_ClientCreate::Read(const Kelto_Message& rxMessage)
{
    if (rxMessage.GetDataSize() < SIZE)
        return false;
    return rxMessage.ReadF32(0, m_fMaxWindSpeed) && ReadVector(rxMessage, 4, m_xVelocity) &&
           rxMessage.ReadU32(16, m_uBlueprintHashID);
}

// ---------------------------------------------------------------------------
// The server wind

Kelto_HashedList<Talmor_ServerEntity_Affector_Wind>& Talmor_ServerEntity_Affector_Wind::GetList()
{
    static Kelto_HashedList<Talmor_ServerEntity_Affector_Wind> s_xList(2);
    return s_xList;
}

Talmor_ServerEntity_Affector_Wind::Settings& Talmor_ServerEntity_Affector_Wind::GetSettings()
{
    static Settings s_xSettings;
    return s_xSettings;
}

Talmor_ServerEntity_Affector_Wind* Talmor_ServerEntity_Affector_Wind::GetInstance() { return s_pxWindInstance; }

// With both timers at zero the first Update() goes straight to choosing a change. The velocity
// stays zero until PostLoadInitialise() copies the direction into it.
Talmor_ServerEntity_Affector_Wind::Talmor_ServerEntity_Affector_Wind(u32 uGuid)
    : Kelto_Entity_Server(TALMOR_ENTITYCLASS_AFFECTOR_WIND, uGuid), m_fCurrentSpeed(0.0f), m_fLastGustCheckTime(0.0f),
      m_fTargetSpeed(0.0f), m_fStartSpeed(0.0f), m_fChangeDuration(0.0f), m_fChangeTimeLeft(0.0f),
      m_fHoldTimeLeft(0.0f), m_bInGust(false), m_xVelocity(0.0f, 0.0f, 0.0f), m_xDirection(0.0f, 0.0f, 0.0f)
{
    KELTO_ASSERT(!s_pxWindInstance, "Only allowed one instance wind affector instance");
    s_pxWindInstance = this;
    SetUpdatesDisabled(false);
    GetList().AddToList(this, true);
}

Talmor_ServerEntity_Affector_Wind::~Talmor_ServerEntity_Affector_Wind()
{
    // With two winds the newer one is the instance: the older one going must not take it away.
    if (s_pxWindInstance == this)
        s_pxWindInstance = nullptr;
    GetList().RemoveFromList(this);
}

// When a wind exists already, uGuid goes unused, so the caller may get an entity whose GUID is not
// the one it asked for.
Kelto_Entity_Server* Talmor_ServerEntity_Affector_Wind::Create(u32 uGuid)
{
    if (s_pxWindInstance)
        return s_pxWindInstance;
    return KELTO_NEW Talmor_ServerEntity_Affector_Wind(uGuid);
}

void Talmor_ServerEntity_Affector_Wind::ApplyBlueprint(Kelto_Blueprint* pxBlueprint)
{
    if (!pxBlueprint)
        return;
    Settings& s = GetSettings();
    s.fBaseSpeed = pxBlueprint->GetBlueprintValueFloat(PARAM_BASE_WIND_SPEED, 0.0f);
    const f32 fVariation = pxBlueprint->GetBlueprintValueFloat(PARAM_MAX_WIND_SPEED_VARIATION, 0.0f);
    // A base of 8 with a variation of 3 gives a range of 5 to 11. The gust speed below is not
    // added to the base: Update() draws a gust's target between fMaxSpeed and that value.
    s.fMaxSpeed = s.fBaseSpeed + fVariation;
    s.fMinSpeed = s.fBaseSpeed - fVariation;
    s.fGustSpeed = pxBlueprint->GetBlueprintValueFloat(PARAM_MAX_GUST_SPEED, 0.0f);
    s.fGustInterval = pxBlueprint->GetBlueprintValueFloat(PARAM_GUST_INTERVAL, 0.0f);
    s.fGustProbability = pxBlueprint->GetBlueprintValueFloat(PARAM_GUST_PROBABILITY, 0.0f);
    s.fMinGustDuration = pxBlueprint->GetBlueprintValueFloat(PARAM_MIN_GUST_DURATION, 0.0f);
    s.fMaxGustDuration = pxBlueprint->GetBlueprintValueFloat(PARAM_MAX_GUST_DURATION, 0.0f);
}

void Talmor_ServerEntity_Affector_Wind::PostLoadInitialise()
{
    // The speed range comes from the blueprint, which the level start has applied.
    const Settings& s = GetSettings();
    m_xVelocity = m_xDirection;
    m_fCurrentSpeed = Kelto_Random::GetFloatInRange(s.fMinSpeed, s.fMaxSpeed);
    if (m_fCurrentSpeed > 0.0f)
    {
        m_xVelocity.Normalise();
        m_xVelocity *= m_fCurrentSpeed;
    }
}

void Talmor_ServerEntity_Affector_Wind::Update()
{
    const Settings& s = GetSettings();
    const f32 fDt = Kelto_Timers::GetGameFrameTime();
    if (m_fChangeTimeLeft > 0.0f)
    {
        // Clamped at zero so that the weight ends at exactly 1 and the speed lands on its target
        // even when a long frame overshoots.
        m_fChangeTimeLeft = m_fChangeTimeLeft - fDt > 0.0f ? m_fChangeTimeLeft - fDt : 0.0f;
        // The weight is the share of the duration that has passed. With a duration of 0.5 s and
        // 0.3 s left it is 0.4, so a rise from 4 to 12 stands at 7.2.
        const f32 fWeight = m_fChangeDuration > 0.0f ? 1.0f - m_fChangeTimeLeft / m_fChangeDuration : 1.0f;
        m_fCurrentSpeed = Kelto_Maths::Lerp(m_fStartSpeed, m_fTargetSpeed, fWeight);
        if (m_fChangeTimeLeft <= 0.0f)
        {
            // The flag marks only the rise. It is cleared as the hold at gust speed begins,
            // because the choice after the hold makes an ordinary change, the way back to the
            // normal range, only while the flag is false.
            if (m_bInGust)
            {
                m_fHoldTimeLeft = Kelto_Random::GetFloatInRange(s.fMinGustDuration, s.fMaxGustDuration);
                m_bInGust = false;
            }
            else
                m_fHoldTimeLeft = Kelto_Random::GetFloatInRange(1.0f, 10.0f);
        }
    }
    else if (m_fHoldTimeLeft > 0.0f)
        m_fHoldTimeLeft -= fDt;
    else
    {
        const f32 fNow = Kelto_Timers::GetGameTime();
        // The interval is a minimum, since this point is reached only when no change or hold is
        // running. With an interval of 20 and the last check at 100, a choice at 118 skips the
        // roll and one at 123 makes it.
        if (fNow > m_fLastGustCheckTime + s.fGustInterval)
        {
            const f32 fRoll = Kelto_Random::GetFloatInRange(0.0f, 1.0f);
            if (s.fGustProbability >= fRoll)
            {
                m_fTargetSpeed = Kelto_Random::GetFloatInRange(s.fMaxSpeed, s.fGustSpeed);
                m_fChangeDuration = GUST_CHANGE_DURATION;
                m_fChangeTimeLeft = GUST_CHANGE_DURATION - CHANGE_HEAD_START;
                m_bInGust = true;
            }
            // Stored after a lost roll too, so the next roll waits a full interval.
            m_fLastGustCheckTime = fNow;
        }
        if (!m_bInGust)
        {
            m_fTargetSpeed = Kelto_Random::GetFloatInRange(s.fMinSpeed, s.fMaxSpeed);
            m_fChangeDuration = Kelto_Random::GetFloatInRange(2.0f, 5.0f);
            // The shortest duration, 2 s, leaves 1.9 s, so the head start cannot use up the whole
            // change.
            m_fChangeTimeLeft = m_fChangeDuration - CHANGE_HEAD_START;
        }
        m_fStartSpeed = m_fCurrentSpeed;
    }
    if (m_xVelocity.MagnitudeSquared() > 0.0f)
    {
        m_xVelocity.Normalise();
        m_xVelocity *= m_fCurrentSpeed;
    }
    Kelto_Entity_Server::Update();
}

void Talmor_ServerEntity_Affector_Wind::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > CURRENT_CHUNK_VERSION)
    {
        KELTO_ASSERT(uVersion <= CURRENT_CHUNK_VERSION, "Invalid TLM wind affector chunk version.");
        // A version that is too new is read like version 1: the base data is taken, and the
        // direction is neither read nor changed.
        uVersion = 1;
    }
    Kelto_Entity_Server::ReadFromChunkStream(xStream);
    if (uVersion >= 2)
        xStream >> m_xDirection;
}

void Talmor_ServerEntity_Affector_Wind::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << CURRENT_CHUNK_VERSION;
    Kelto_Entity_Server::WriteToChunkStream(xStream);
    xStream << m_xDirection;
}

// A client that joins in the middle of a change starts with the wind as it is now, not with the
// target.
void Talmor_ServerEntity_Affector_Wind::FillCreateData(Talmor_Msg_Wind_ClientCreate& rxData) const
{
    const Settings& s = GetSettings();
    rxData.m_fMaxWindSpeed = s.fMaxSpeed + s.fGustSpeed;
    rxData.m_xVelocity = m_xVelocity;
    rxData.m_uBlueprintHashID = GetBlueprintHash();
}

void Talmor_ServerEntity_Affector_Wind::SendCreateMessage(u32 uToGuid, bool bGuaranteed)
{
    Talmor_Msg_Wind_ClientCreate xData;
    FillCreateData(xData);
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, Talmor_Msg_Wind_ClientCreate::SIZE, GetClassification());
    if (!pxMessage)
        return;
    xData.Write(*pxMessage);
    pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
    pxMessage->SetFromGuid(GetGuid());
    pxMessage->SetGuaranteedDelivery(bGuaranteed);
    Kelto_Network::SendMessageToClient(pxMessage, uToGuid, true);
}

// Carries the velocity alone; the maximum speed and the blueprint hash travel only in the create
// message. If no message can be allocated, this update is dropped without a retry here.
void Talmor_ServerEntity_Affector_Wind::SendClientUpdate()
{
    Talmor_Msg_Wind_ClientUpdate xData;
    xData.m_xVelocity = m_xVelocity;
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, Talmor_Msg_Wind_ClientUpdate::SIZE, GetClassification());
    if (!pxMessage)
        return;
    xData.Write(*pxMessage);
    SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}
