#ifndef TALMOR_CLIENTENTITY_PHYSICSOBJECT_H
#define TALMOR_CLIENTENTITY_PHYSICSOBJECT_H

// The client half of a physics object: it follows the server's records, keeps
// the three flags the actors' move tests read, gets a body of its own on remote
// clients and goes when its replicated health runs out.

#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicsobject.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"

struct Talmor_Msg_PhysicsObject_ClientUpdate;

class Talmor_ClientEntity_PhysicsObject : public Talmor_ClientEntity_PhysicalObject, public Kelto_ClientEntity_PhysicsObject
{
public:
    Talmor_ClientEntity_PhysicsObject(u16 usClassification, bool bMostDerived);
    ~Talmor_ClientEntity_PhysicsObject() override;

    // The registry's create function for class 7.
    static Kelto_Entity_Client* CreateFromCreateMessage(Kelto_Message* pxMessage);
    static Talmor_ClientEntity_PhysicsObject* FindByGUID(u32 uGuid);

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void PostCreateInitialise() override;
    void OnDeath() override;
    bool ReadClientCreateData(Kelto_Chunk_Stream& xStream, f32 fTime) override;
    bool SetupPhysics(u32 uPhysicalObjectFlags) override;

    void ApplyPhysicsObjectUpdate(const Talmor_Msg_PhysicsObject_ClientUpdate& xRecord, f32 fTime);
    bool IsIgnoredForMoves() const { return m_bIgnoreForMoves; }
    bool IsIgnoredForCover() const { return m_bIgnoreForCover; }
    bool IsIgnoredForProne() const { return m_bIgnoreForProne; }

private:
    bool m_bIgnoreForMoves;
    bool m_bIgnoreForCover;
    bool m_bIgnoreForProne;
};

#endif
