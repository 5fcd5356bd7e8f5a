#ifndef KELTO_SERVERENTITY_WAYPOINTBLOCKERVOLUME_H
#define KELTO_SERVERENTITY_WAYPOINTBLOCKERVOLUME_H

// Closes a list of AI navigation connections while it is active (a shut door,
// a barricade). The level tools worked out which connections pass through its
// boxes; the entity holds one block on each of them while active, and releases
// them on deactivation or destruction. Several blockers may share a
// connection: the navigation system counts the blocks.

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_activatable.h"

template <class T> class Kelto_HashedList;

class Kelto_ServerEntity_WaypointBlockerVolume : public Kelto_ServerEntity_ActivatableWithPosition
{
public:
    static const u32 CURRENT_CHUNK_VERSION = 2;
    enum : u32
    {
        FLAG_BLOCKING = 1,
    };
    struct Box
    {
        Kelto_Bounding_Box m_xBox;
        Kelto_Quat m_xOrientation;
    };
    struct Connection
    {
        u16 m_usWaypoint;
        u16 m_usConnection;
    };

    explicit Kelto_ServerEntity_WaypointBlockerVolume(u32 uGuid);
    ~Kelto_ServerEntity_WaypointBlockerVolume() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerEntity_WaypointBlockerVolume>& GetList();

    void PreDestructionShutdown() override;
    void PostLoadInitialise() override;
    bool HandleMessage(Kelto_Message* pxMessage) override;
    bool IsClassification(u16 usClassification) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnDestruction() override;
    virtual void SetBlocking(bool bBlocking);

    bool IsBlocking() const { return (m_uFlags & FLAG_BLOCKING) != 0; }
    s32 GetNumBoxes() const { return m_iNumBoxes; }
    const Box* GetBoxes() const { return m_pxBoxes; }
    u32 GetNumConnections() const { return m_uNumConnections; }
    const Connection* GetConnections() const { return m_pxConnections; }
    f32 GetUnusedValue() const { return m_fUnused; }

private:
    void FreeArrays();

    f32 m_fUnused;
    s32 m_iNumBoxes;
    Box* m_pxBoxes;
    u32 m_uNumConnections;
    Connection* m_pxConnections;
    u32 m_uFlags;
};

#endif
