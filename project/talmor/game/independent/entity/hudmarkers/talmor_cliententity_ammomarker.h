#ifndef TALMOR_CLIENTENTITY_AMMOMARKER_H
#define TALMOR_CLIENTENTITY_AMMOMARKER_H

// The client half of an ammunition marker: made from the server's create
// message and hidden for its whole life; the HUD reads the list of them to
// place its ammunition icons.

#include "kelto/independent/entity/kelto_entity_renderable.h"

template <class T> class Kelto_HashedList;
class Kelto_Chunk_Stream;

class Talmor_ClientEntity_AmmoMarker : public Kelto_Entity_Renderable
{
public:
    explicit Talmor_ClientEntity_AmmoMarker(u16 usClassification);
    ~Talmor_ClientEntity_AmmoMarker() override;

    static Kelto_Entity_Client* CreateFromCreateMessage(Kelto_Message* pxMessage);
    static Kelto_HashedList<Talmor_ClientEntity_AmmoMarker>& GetList();
    static Talmor_ClientEntity_AmmoMarker* FindByGUID(u32 uGuid);

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Render() override;

    virtual void ReadClientCreateData(Kelto_Chunk_Stream& xStream);
    virtual void OnCreated() {}

    const Kelto_Vector_3& GetMarkerPosition() const { return m_xPosition; }

private:
    Kelto_Vector_3 m_xPosition;
};

#endif
