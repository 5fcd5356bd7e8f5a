#ifndef KELTO_SERVERENTITY_ENVTEXTUREANIMCONTROL_H
#define KELTO_SERVERENTITY_ENVTEXTUREANIMCONTROL_H

// Drives one texture animation of the level from level logic: texture-animation messages
// change its sequence and speed, and the state is broadcast to every client machine, whose
// texture animation system applies it.

#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/staticmessages/kelto_staticmessage_payloads.h"

static const s32 KELTO_SERVERENTITY_ENVTEXTUREANIMCONTROL_VERSION_NUMBER = 1;

// The texture-animation message's data (flags, sequence, speed; little-endian) is the static
// message payload's record.
static_assert(sizeof(Kelto_Message_TextureAnimation) == 12, "the message's data is 12 bytes");

class Kelto_ServerEntity_EnvTextureAnimControl : public Kelto_Entity_Server
{
public:
    static const u32 FLAG_SEQUENCE = 1;
    static const u32 FLAG_SPEED = 2;
    // The broadcast's layout: animation u32, speed x 100 s16, sequence u8, padding.
    static const u32 BROADCAST_SIZE = 8;

    explicit Kelto_ServerEntity_EnvTextureAnimControl(u32 uGuid);
    ~Kelto_ServerEntity_EnvTextureAnimControl() override;

    static Kelto_Entity_Server* Create(u32 uGuid);

    void PostLoadInitialise() override;
    bool HandleMessage(Kelto_Message* pxMessage) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool SendsActivationToClients() override { return false; }
    bool IsWrittenToEntityChunk() override { return true; }
    void SendClientUpdate() override;

    // Speed x 100 as sent: the nearest integer (ties to even) of the value clamped to the
    // 32-bit range (0 for NaN), then its low 16 bits.
    static s16 SpeedToSent(f32 fSpeed);

    u32 GetAnimHash() const { return m_uAnimHash; }
    u32 GetSequence() const { return m_uSequence; }
    f32 GetSpeed() const { return m_fSpeed; }

private:
    u32 m_uAnimHash;
    u32 m_uSequence;
    f32 m_fSpeed;
};

#endif
