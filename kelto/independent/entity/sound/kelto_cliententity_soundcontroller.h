#ifndef KELTO_CLIENTENTITY_SOUNDCONTROLLER_H
#define KELTO_CLIENTENTITY_SOUNDCONTROLLER_H

// The client half of a sound controller: built from the level's entity chunk on every
// machine, it switches the phonon it names on or off from the chunk's state and then as the
// server relays activation and triggers. Cutscenes drive it directly as well.

#include "kelto/independent/entity/kelto_entity_client.h"

class Kelto_Chunk_Stream;
class Kelto_Vector_3;
template <class T> class Kelto_HashedList;

class Kelto_ClientEntity_SoundController : public Kelto_Entity_Client
{
public:
    static const u32 REGISTRY_LOG2_BINS = 4;

    // Reads the chunk: the activatable part, the version, the phonon GUID and the position.
    Kelto_ClientEntity_SoundController(u16 usClassification, u32 uGuid, Kelto_Chunk_Stream& xStream);
    ~Kelto_ClientEntity_SoundController() override;

    static Kelto_Entity_Client* CreateFromChunk(u32 uGuid, Kelto_Chunk_Stream& xStream);
    static Kelto_HashedList<Kelto_ClientEntity_SoundController>& GetList();
    static Kelto_ClientEntity_SoundController* FindByGUID(u32 uGuid);

    bool HandleMessage(Kelto_Message* pxMessage) override;

    void SetPlaying(bool bPlaying);
    void TriggerPhonon();
    void SetPosition(const Kelto_Vector_3& xPosition);
    u32 GetPhononGuid() const { return m_uPhononGuid; }

private:
    u32 m_uPhononGuid;
};

#endif
