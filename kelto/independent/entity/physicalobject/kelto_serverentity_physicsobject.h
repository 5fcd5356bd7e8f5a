#ifndef KELTO_SERVERENTITY_PHYSICSOBJECT_H
#define KELTO_SERVERENTITY_PHYSICSOBJECT_H

// A physical object whose body the simulation moves (crates, barrels,
// debris). The engine class adds the physics setup, its save block and the
// client-update sending; the game derives its class 7 from it and supplies
// message handling and the per-frame update.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"

class Kelto_ServerEntity_PhysicsObject : public virtual Kelto_Entity_Server, public virtual Kelto_ServerEntity_PhysicalObject
{
public:
    static const u32 uPHYSICS_OBJECT_CHUNK_VERSION = 5;

    Kelto_ServerEntity_PhysicsObject(u16 usClassification, u32 uGuid, bool bMostDerived = true);
    ~Kelto_ServerEntity_PhysicsObject() override;

    static Kelto_ServerEntity_PhysicsObject* FindByGUID(u32 uGuid);
    // Reports of damaged save blocks (a file read over and over repeats them).
    static Kelto_ReportLimiter& GetBlockReportLimiter();

    bool HandleMessage(Kelto_Message*) override { return false; }
    void Update() override {}
    bool IsClassification(u16 usClassification) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void SendClientUpdate() override;
    void OnStateFlagsChanged() override { m_bClientUpdateSent = false; }

    // Gives the object a body of the type (creating one when it has none); static bodies mark the object
    // static. With bSetLinkBlocking the object blocks waypoint links exactly when static.
    void SetPhysicsType(s32 iType, bool bSetLinkBlocking);
    bool WasClientUpdateSent() const { return m_bClientUpdateSent; }

protected:
    void SetClientUpdateSent(bool bSent) { m_bClientUpdateSent = bSent; }

private:
    bool m_bClientUpdateSent;
};

#endif
