/*
 * Turns wind messages from the network into the vector and bounds of one directional affector of
 * the engine. CreateFromCreateMessage makes the entity and feeds it that same message, which sets
 * the velocity, blueprint, top speed and bounds; update messages then change the velocity alone.
 * The static getters go through s_pxWindInstance and give zero while there is no wind. The
 * affector's handle is shared by the whole file, and only the wind in s_pxWindInstance writes the
 * affector's vector or destroys it.
 */
#include "project/talmor/game/independent/entity/affectors/talmor_cliententity_affector_wind.h"

#include "kelto/independent/affectors/kelto_affector_system.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/core/kelto_handle.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/affectors/talmor_serverentity_affector_wind.h"

namespace
{
Talmor_ClientEntity_Affector_Wind* s_pxWindInstance = nullptr;
int s_iAffectorHandle = KELTO_INVALID_HANDLE;
// Messages come from the network.
Kelto_ReportLimiter s_xInvalidMessage;

f32 Min3(f32 a, f32 b, f32 c) { return a < b ? (a < c ? a : c) : (b < c ? b : c); }
f32 Max3(f32 a, f32 b, f32 c) { return a > b ? (a > c ? a : c) : (b > c ? b : c); }
} // namespace

// Returns a reference to a function-local static, so the address given to the console stays valid
// while the program runs.
bool& Talmor_ClientEntity_Affector_Wind::RenderDebugInfoEnabled()
{
    static bool s_bRenderDebugInfo = false;
    return s_bRenderDebugInfo;
}

void Talmor_ClientEntity_Affector_Wind::RegisterConsoleItems()
{
    Kelto_CommandConsole::AddVar_Bool(u"Wind.RenderDebugInfo", &RenderDebugInfoEnabled());
}

Talmor_ClientEntity_Affector_Wind* Talmor_ClientEntity_Affector_Wind::GetInstance() { return s_pxWindInstance; }

int Talmor_ClientEntity_Affector_Wind::GetAffectorHandle() { return s_iAffectorHandle; }

Talmor_ClientEntity_Affector_Wind::Talmor_ClientEntity_Affector_Wind(u16 usClassification)
    : Kelto_Entity(usClassification, KELTO_GUID_UNREGISTERED),
      Kelto_Entity_Client(usClassification, KELTO_GUID_UNREGISTERED, false), m_xVelocity(0.0f, 0.0f, 0.0f),
      m_fLastMessageTime(0.0f), m_fMaxWindSpeed(0.0f)
{
    // The newest wind takes over as the instance, even when an older one still exists.
    s_pxWindInstance = this;
    SetBlueprintTypeHash(TALMOR_WIND_BLUEPRINT_TYPE);
    // A second wind is reported and goes on with the affector already made, so there is one handle
    // to release.
    if (s_iAffectorHandle != KELTO_INVALID_HANDLE)
        KELTO_ASSERT(s_iAffectorHandle == KELTO_INVALID_HANDLE,
                     "Making more than one wind affector, there should only be one. ");
    else
        s_iAffectorHandle = Kelto_Affector_System::CreateDirectionalAffector();
}

Talmor_ClientEntity_Affector_Wind::~Talmor_ClientEntity_Affector_Wind()
{
    // The affector is the instance's: an older wind going leaves the newer one its wind.
    if (s_pxWindInstance != this)
        return;
    s_pxWindInstance = nullptr;
    if (s_iAffectorHandle != KELTO_INVALID_HANDLE)
        Kelto_Affector_System::DestroyDirectionalAffector(s_iAffectorHandle);
    // Cleared so that the next wind creates an affector of its own instead of taking the destroyed
    // one for a live one.
    s_iAffectorHandle = KELTO_INVALID_HANDLE;
}

Kelto_Entity_Client* Talmor_ClientEntity_Affector_Wind::CreateFromCreateMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage || pxMessage->GetID() != KELTO_MSG_CLIENTCREATE)
        return nullptr;
    // Tested before construction, because the constructor would take the instance over from the
    // existing wind.
    if (s_pxWindInstance)
    {
        KELTO_ASSERT(s_pxWindInstance == nullptr, "Error tried to create wind twice");
        return nullptr;
    }
    Talmor_ClientEntity_Affector_Wind* pxWind = KELTO_NEW Talmor_ClientEntity_Affector_Wind(TALMOR_ENTITYCLASS_AFFECTOR_WIND);
    // Should the message's data not be readable, the wind is still returned, with zero velocity
    // and top speed.
    pxWind->HandleMessage(pxMessage);
    return pxWind;
}

Kelto_Vector_3 Talmor_ClientEntity_Affector_Wind::GetWindVelocity()
{
    return s_pxWindInstance ? s_pxWindInstance->m_xVelocity : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

f32 Talmor_ClientEntity_Affector_Wind::GetMaxWindSpeed()
{
    return s_pxWindInstance ? s_pxWindInstance->m_fMaxWindSpeed : 0.0f;
}

void Talmor_ClientEntity_Affector_Wind::RenderDebug()
{
    if (RenderDebugInfoEnabled() && s_pxWindInstance)
        s_pxWindInstance->RenderDebugInfo();
}

void Talmor_ClientEntity_Affector_Wind::RenderDebugInfo()
{
    // Works on a copy because Normalise changes the vector in place; the speed is taken before
    // that, while the length is still there.
    Kelto_Vector_3 xDirection = m_xVelocity;
    const f32 fSpeed = xDirection.Magnitude();
    xDirection.Normalise();
    Kelto_DebugText_Printf(0, 5, 0xFFFFFFFFu, 0, "Current Wind Speed: %3.1f", fSpeed);
    Kelto_DebugText_Printf(0, 6, 0xFFFFFFFFu, 0, "Current Direction: ( %3.1f, %3.1f, %3.1f )", xDirection.x,
                           xDirection.y, xDirection.z);
}

void Talmor_ClientEntity_Affector_Wind::SetVelocity(const Kelto_Vector_3& xVelocity)
{
    // Kept even when the affector is not touched, since SetAffectorRange and the debug text read
    // it from here.
    m_xVelocity = xVelocity;
    if (s_pxWindInstance != this || s_iAffectorHandle == KELTO_INVALID_HANDLE)
        return;
    if (Kelto_Affector_Directional* pxAffector = Kelto_Affector_System::GetDirectionalAffector(s_iAffectorHandle))
        pxAffector->m_xVector = xVelocity;
}

// Bounds the vectors the wind may take along its present direction. With base 10, variation 4 and
// gust 20, fLo is 0 and fHi is 20; for direction (0.6, 0, -0.8) the ends are (0, 0, 0) and (12, 0,
// -16), so the box runs 0 to 12 in x, 0 to 0 in y and -16 to 0 in z.
void Talmor_ClientEntity_Affector_Wind::SetAffectorRange()
{
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    if (!pxBlueprint || s_iAffectorHandle == KELTO_INVALID_HANDLE)
        return;
    Kelto_Affector_Directional* pxAffector = Kelto_Affector_System::GetDirectionalAffector(s_iAffectorHandle);
    if (!pxAffector)
        return;
    const f32 fBase = pxBlueprint->GetBlueprintValueFloat(Talmor_ServerEntity_Affector_Wind::PARAM_BASE_WIND_SPEED, 0.0f);
    const f32 fVariation =
        pxBlueprint->GetBlueprintValueFloat(Talmor_ServerEntity_Affector_Wind::PARAM_MAX_WIND_SPEED_VARIATION, 0.0f);
    const f32 fGust = pxBlueprint->GetBlueprintValueFloat(Talmor_ServerEntity_Affector_Wind::PARAM_MAX_GUST_SPEED, 0.0f);
    // Zero is among the candidates so that still air always lies within the range. A variation
    // above the base makes the low end negative: 3 - 5 gives -2, a wind blowing backwards.
    const f32 fLo = Min3(0.0f, fBase - fVariation, fGust);
    const f32 fHi = Max3(0.0f, fBase + fVariation, fGust);
    Kelto_Vector_3 xDirection = m_xVelocity;
    xDirection.Normalise();
    const Kelto_Vector_3 xA = xDirection * fLo;
    const Kelto_Vector_3 xB = xDirection * fHi;
    // Each axis is ordered by itself, because a negative direction component puts xB below xA
    // there.
    pxAffector->SetBounds(Kelto_Bounding_Box(xA.x < xB.x ? xA.x : xB.x, xA.x < xB.x ? xB.x : xA.x,
                                             xA.y < xB.y ? xA.y : xB.y, xA.y < xB.y ? xB.y : xA.y,
                                             xA.z < xB.z ? xA.z : xB.z, xA.z < xB.z ? xB.z : xA.z));
}

bool Talmor_ClientEntity_Affector_Wind::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    // An update overtaken by a later one is dropped.
    if (pxMessage->GetTime() < m_fLastMessageTime)
        return true;
    // Noted before the ID and data are checked, so even a message that proves unreadable makes
    // earlier ones stale. A message with an equal time still passes.
    m_fLastMessageTime = pxMessage->GetTime();
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_CLIENTUPDATE:
    {
        Talmor_Msg_Wind_ClientUpdate xData;
        if (Kelto_Network::CheckDataSize(pxMessage, Talmor_Msg_Wind_ClientUpdate::SIZE) && xData.Read(*pxMessage))
            SetVelocity(xData.m_xVelocity);
        // True also when the data was refused: the result says that the message kind is known, not
        // that the velocity changed.
        return true;
    }
    case KELTO_MSG_CLIENTCREATE:
    {
        Talmor_Msg_Wind_ClientCreate xData;
        // Leaves before any field is set, so a bad message cannot apply half of its values.
        if (!Kelto_Network::CheckDataSize(pxMessage, Talmor_Msg_Wind_ClientCreate::SIZE) || !xData.Read(*pxMessage))
            return true;
        SetVelocity(xData.m_xVelocity);
        SetBlueprintHash(xData.m_uBlueprintHashID);
        m_fMaxWindSpeed = xData.m_fMaxWindSpeed;
        // Has to come last: it takes the direction from the velocity and the speeds from the
        // blueprint set just above.
        SetAffectorRange();
        return true;
    }
    default:
        KELTO_LIMITED_ASSERTF(s_xInvalidMessage, "%s", "Invalid MSGID passed to Talmor_ClientEntity_Affector_Wind::HandleMessage");
        return false;
    }
}
