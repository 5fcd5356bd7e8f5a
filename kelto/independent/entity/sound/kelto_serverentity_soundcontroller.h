#ifndef KELTO_SERVERENTITY_SOUNDCONTROLLER_H
#define KELTO_SERVERENTITY_SOUNDCONTROLLER_H

// Lets level logic switch a placed sound emitter (a phonon) on, off, or start it once: the
// server half relays its activate, deactivate and trigger messages to the client halves of
// the same GUID, which apply them to the phonon they name.

#include "kelto/independent/entity/triggers/kelto_serverentity_activatable.h"

template <class T> class Kelto_HashedList;

class Kelto_ServerEntity_SoundController : public Kelto_ServerEntity_Activatable
{
public:
    static const s32 KELTO_SERVERENTITY_SOUNDCONTROLLER_VERSION_NUMBER = 1;
    static const u32 REGISTRY_LOG2_BINS = 4;

    explicit Kelto_ServerEntity_SoundController(u32 uGuid);
    ~Kelto_ServerEntity_SoundController() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerEntity_SoundController>& GetList();
    static Kelto_ServerEntity_SoundController* FindByGUID(u32 uGuid);

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnTrigger() override;

    u32 GetPhononGuid() const { return m_uPhononGuid; }

    // The version part shared with the client half: version, phonon GUID and (version 1) the
    // position the phonon had when the level was written. False when there is no position.
    static bool ReadSoundPart(Kelto_Chunk_Stream& xStream, u32& ruPhononGuid, Kelto_Vector_3& rxPosition);

private:
    // To the client halves, without guaranteed delivery.
    void Relay(u16 usMessageID);

    u32 m_uPhononGuid;
};

#endif
