#ifndef KELTO_CLIENTENTITY_EFFECTVOLUME_H
#define KELTO_CLIENTENTITY_EFFECTVOLUME_H

// The client half of an effect volume, on every machine that shows the world:
// made from the server's create message, it holds the same parameters until
// the server volume is deactivated. The special effects walk these.

#include "kelto/independent/entity/kelto_entity_client.h"
#include "kelto/independent/entity/triggers/effectvolume/kelto_effectvolume_entityparameters.h"

template <class T> class Kelto_HashedList;

class Kelto_ClientEntity_EffectVolume : public Kelto_Entity_Client
{
public:
    Kelto_ClientEntity_EffectVolume(u16 usClassification, u32 uGuid);
    ~Kelto_ClientEntity_EffectVolume() override;

    static Kelto_Entity_Client* CreateFromCreateMessage(Kelto_Message* pxMessage);
    static Kelto_HashedList<Kelto_ClientEntity_EffectVolume>& GetList();
    static Kelto_ClientEntity_EffectVolume* FindByGUID(u32 uGuid);

    bool HandleMessage(Kelto_Message* pxMessage) override;
    virtual bool ReadParameters(Kelto_Chunk_Stream& xStream);

    const Kelto_EffectVolume_EntityParameters& GetParameters() const { return m_xParameters; }

private:
    Kelto_EffectVolume_EntityParameters m_xParameters;
};

#endif
