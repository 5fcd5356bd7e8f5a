/*
 * Holds an animation hash, a sequence and a speed, loaded from a chunk and then altered by
 * messages. Both loading and a handled message end in SendClientUpdate, which packs the current
 * state into eight bytes and broadcasts it, so each broadcast is complete in itself and not a
 * difference from the last. A zero hash means that no animation is assigned, and nothing is sent
 * then.
 */
#include "kelto/independent/entity/animation/kelto_serverentity_envtextureanimcontrol.h"

#include <cmath>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

Kelto_ServerEntity_EnvTextureAnimControl::Kelto_ServerEntity_EnvTextureAnimControl(u32 uGuid)
    : Kelto_Entity_Server(KeltoEntityClass_EnvTextureAnimControl, uGuid), m_uAnimHash(0), m_uSequence(0),
      m_fSpeed(1.0f)
{
    AddToPeriodicClientUpdateList(false);
}

Kelto_ServerEntity_EnvTextureAnimControl::~Kelto_ServerEntity_EnvTextureAnimControl() = default;

Kelto_Entity_Server* Kelto_ServerEntity_EnvTextureAnimControl::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_EnvTextureAnimControl(uGuid);
}

void Kelto_ServerEntity_EnvTextureAnimControl::PostLoadInitialise()
{
    Kelto_Entity_Server::PostLoadInitialise();
    // Clients get the loaded state at once, without waiting for the first message to change it.
    SendClientUpdate();
}

bool Kelto_ServerEntity_EnvTextureAnimControl::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    if (pxMessage->GetID() != KELTO_MSG_TEXTUREANIMATION)
        return Kelto_Entity_Server::HandleMessage(pxMessage);
    // A message of another size would be read past its end: it is taken, and changes nothing.
    if (pxMessage->GetDataSize() != sizeof(Kelto_Message_TextureAnimation))
    {
        KELTO_ASSERT(pxMessage->GetDataSize() == sizeof(Kelto_Message_TextureAnimation),
                     "serious error. data size has changed");
        return true;
    }
    KELTO_ASSERTF(m_uAnimHash,
                  "Texture Animation Controller %d is recieving messages, but doesn't have a texture anim assigned to it.",
                  static_cast<s32>(GetGuid()));
    u32 uFlags = 0;
    u32 uSequence = 0;
    f32 fSpeed = 0.0f;
    pxMessage->ReadU32(0, uFlags);
    pxMessage->ReadU32(4, uSequence);
    pxMessage->ReadF32(8, fSpeed);
    // The flags choose which fields are taken, and the other keeps its value: flags of 2 change
    // the speed alone, 3 changes both. The broadcast follows even when neither bit is set.
    if (uFlags & FLAG_SEQUENCE)
        m_uSequence = uSequence;
    if (uFlags & FLAG_SPEED)
        m_fSpeed = fSpeed;
    SendClientUpdate();
    return true;
}

s16 Kelto_ServerEntity_EnvTextureAnimControl::SpeedToSent(f32 fSpeed)
{
    // The product is formed in double precision, where a float times 100 is exact, so rounding
    // happens just once, below. A speed of 1.5 gives 150, and 0.125 gives 12.5, which rounds to
    // 12.
    const f64 dScaled = static_cast<f64>(fSpeed) * 100.0;
    if (std::isnan(dScaled))
        return 0;
    // Clamping has to come before the cast, because converting a double outside the s32 range is
    // undefined behaviour.
    const f64 dClamped = dScaled < -2147483648.0 ? -2147483648.0 : (dScaled > 2147483647.0 ? 2147483647.0 : dScaled);
    // The default rounding mode takes ties to even.
    const s32 iRounded = static_cast<s32>(std::nearbyint(dClamped));
    // Speeds from -327.68 to 327.67 fit the 16 bits; beyond that the value wraps, so 400 becomes
    // 40000 and is sent as -25536.
    return static_cast<s16>(static_cast<u16>(static_cast<u32>(iRounded) & 0xFFFFu));
}

void Kelto_ServerEntity_EnvTextureAnimControl::SendClientUpdate()
{
    if (m_uAnimHash == 0)
        return;
    const u16 usSpeed = static_cast<u16>(SpeedToSent(m_fSpeed));
    // Bytes are placed one by one, low byte first, so the layout doesn't depend on the machine's
    // byte order. Only the low byte of the sequence is sent: 300 goes out as 44.
    const u8 aucData[BROADCAST_SIZE] = {
        static_cast<u8>(m_uAnimHash),       static_cast<u8>(m_uAnimHash >> 8), static_cast<u8>(m_uAnimHash >> 16),
        static_cast<u8>(m_uAnimHash >> 24), static_cast<u8>(usSpeed),          static_cast<u8>(usSpeed >> 8),
        static_cast<u8>(m_uSequence),       0};
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(KELTO_MSG_ENVTEXTUREANIMATION, BROADCAST_SIZE, GetClassification(), aucData);
    if (pxMessage)
        SendMessage(pxMessage, KELTO_GUID_ALL_CLIENTMACHINES);
}

void Kelto_ServerEntity_EnvTextureAnimControl::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    KELTO_ASSERT(iVersion >= 0 && iVersion <= KELTO_SERVERENTITY_ENVTEXTUREANIMCONTROL_VERSION_NUMBER,
                 "Unknown chunk version");
    // Version 0 chunks hold no base entity data; reading it from one would consume the three
    // fields that follow.
    if (iVersion > 0)
        Kelto_Entity_Server::ReadFromChunkStream(xStream);
    xStream >> m_uAnimHash >> m_uSequence >> m_fSpeed;
    SetUpdatesDisabled(true);
}

void Kelto_ServerEntity_EnvTextureAnimControl::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << KELTO_SERVERENTITY_ENVTEXTUREANIMCONTROL_VERSION_NUMBER;
    Kelto_Entity_Server::WriteToChunkStream(xStream);
    xStream << m_uAnimHash << m_uSequence << m_fSpeed;
}
