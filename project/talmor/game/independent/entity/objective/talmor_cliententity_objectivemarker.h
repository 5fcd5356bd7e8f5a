#ifndef TALMOR_CLIENTENTITY_OBJECTIVEMARKER_H
#define TALMOR_CLIENTENTITY_OBJECTIVEMARKER_H

// The client half of the game's objective marker: the engine's client marker
// with the HUD icon read after the engine's create data.

#include "kelto/independent/entity/objective/kelto_cliententity_objectivemarker.h"

template <class T> class Kelto_HashedList;

class Talmor_ClientEntity_ObjectiveMarker : public Kelto_ClientEntity_ObjectiveMarker
{
public:
    explicit Talmor_ClientEntity_ObjectiveMarker(u16 usClassification);
    ~Talmor_ClientEntity_ObjectiveMarker() override;

    static Kelto_Entity_Client* CreateFromCreateMessage(Kelto_Message* pxMessage);
    static Kelto_HashedList<Talmor_ClientEntity_ObjectiveMarker>& GetList();
    static Talmor_ClientEntity_ObjectiveMarker* FindByGUID(u32 uGuid);

    void ReadClientCreateData(Kelto_Chunk_Stream& xStream, f32 fMessageTime) override;

    s32 GetMarkerType() const { return m_iMarkerType; }

private:
    s32 m_iMarkerType;
};

#endif
