/*
 * Declares an abstract base that holds the constraint handle and the steps common to both kinds,
 * and two concrete classes that add the body GUIDs and the typed record. The base drives loading
 * through PostLoadInitialise and leaves the binding itself to the virtual InitialiseConstraint.
 * Outside code can work through the base list and the virtual calls without knowing which kind it
 * has.
 */
#ifndef KELTO_SERVERENTITY_PHYSICS_CONSTRAINT_H
#define KELTO_SERVERENTITY_PHYSICS_CONSTRAINT_H

// The level's handles on physics constraints: a one-body entity pins a body to
// a frame in the world, a two-body entity joins two bodies. The physics system
// owns, simulates and breaks the record; the entity names the bodies by GUID
// (and container part), binds the record to their rigid bodies once the level
// is loaded and again whenever a container rebuilds its bodies, and removes the
// record when it goes. Server only: no client half, no activation behaviour.

#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"

class Kelto_Physics_Constraint;
class Kelto_Physics_Constraint_OneBody;
class Kelto_Physics_Constraint_TwoBody;
template <class T> class Kelto_HashedList;

// A derived class must create its record, release it in its own destructor and implement the pure
// virtual calls below. The base destructor does not release the record.
class Kelto_ServerEntity_Physics_Constraint : public Kelto_Entity_Server
{
public:
    Kelto_ServerEntity_Physics_Constraint(u16 usClassification, u32 uGuid);
    ~Kelto_ServerEntity_Physics_Constraint() override;

    static Kelto_HashedList<Kelto_ServerEntity_Physics_Constraint>& GetList();
    static Kelto_ServerEntity_Physics_Constraint* FindByGUID(u32 uGuid);

    void PostLoadInitialise() override;
    bool HandleMessage(Kelto_Message* pxMessage) override;
    // Nothing to do per tick: the simulation works on the record, not on the entity.
    void Update() override {}
    bool SendsActivationToClients() override { return false; }

    virtual void RenderConstraintDebug() = 0;
    // Must bear repeated calls, since it binds the bodies again as well as for the first time.
    virtual void InitialiseConstraint() = 0;
    // Can return null, as the record may have broken while the entity lives on.
    virtual Kelto_Physics_Constraint* GetConstraint() = 0;
    virtual bool HasBodies() = 0;
    virtual bool IsConstrainedTo(u32 uGuid) = 0;
    virtual void SetConstraintFrame(const Kelto_AVector3& xPosition, const Kelto_AMatrix3x3& xOrientation) = 0;

    // False means that no record was removed and that the handle is unchanged.
    bool DestroyConstraint();
    // Not a plain getter: for a container it also attaches this constraint, so that later rebuilds
    // bind it again.
    s32 GetBodyHandle(u32 uGuid, u32 uPartID, u32 uBodyIndex);
    s32 GetConstraintHandle() const { return m_uConstraintHandle; }

protected:
    // KELTO_INVALID_HANDLE when no record is held. A set handle does not prove that the record
    // still exists, so look it up before use.
    s32 m_uConstraintHandle;
};

class Kelto_ServerEntity_Physics_Constraint_OneBody : public Kelto_ServerEntity_Physics_Constraint
{
public:
    // Version 1 added the part ID. Raise this with each change of layout and keep the reader able
    // to take the older ones.
    static const u32 CURRENT_CHUNK_VERSION = 1;

    explicit Kelto_ServerEntity_Physics_Constraint_OneBody(u32 uGuid);
    ~Kelto_ServerEntity_Physics_Constraint_OneBody() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerEntity_Physics_Constraint_OneBody>& GetClassList();

    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void RenderConstraintDebug() override;
    void InitialiseConstraint() override;
    Kelto_Physics_Constraint* GetConstraint() override;
    bool HasBodies() override;
    bool IsConstrainedTo(u32 uGuid) override;
    void SetConstraintFrame(const Kelto_AVector3& xPosition, const Kelto_AMatrix3x3& xOrientation) override;

    void CreateDefaultConstraint();
    void SetBodyGUID(u32 uGuid);
    Kelto_Physics_Constraint_OneBody* GetRecord();
    u32 GetBodyGUID() const { return m_uBodyGUID; }
    u32 GetBodyPartID() const { return m_uBodyPartID; }

private:
    u32 m_uBodyGUID;
    // Used when the GUID names a container, to pick the part whose body is pinned. It is ignored
    // for a physical object.
    u32 m_uBodyPartID;
};

// Stays unbound until both GUIDs are set. The order of A and B matters, because a container is
// told which of the two it is asked for.
class Kelto_ServerEntity_Physics_Constraint_TwoBody : public Kelto_ServerEntity_Physics_Constraint
{
public:
    static const u32 CURRENT_CHUNK_VERSION = 1;

    explicit Kelto_ServerEntity_Physics_Constraint_TwoBody(u32 uGuid);
    ~Kelto_ServerEntity_Physics_Constraint_TwoBody() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerEntity_Physics_Constraint_TwoBody>& GetClassList();

    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void RenderConstraintDebug() override;
    void InitialiseConstraint() override;
    Kelto_Physics_Constraint* GetConstraint() override;
    bool HasBodies() override;
    bool IsConstrainedTo(u32 uGuid) override;
    void SetConstraintFrame(const Kelto_AVector3& xPosition, const Kelto_AMatrix3x3& xOrientation) override;

    void CreateDefaultConstraint();
    void SetBodyAGUID(u32 uGuid);
    void SetBodyBGUID(u32 uGuid);
    // Null once the record is gone; do not keep the pointer between uses.
    Kelto_Physics_Constraint_TwoBody* GetRecord();
    u32 GetBodyAGUID() const { return m_uBodyAGUID; }
    u32 GetBodyBGUID() const { return m_uBodyBGUID; }
    u32 GetBodyAPartID() const { return m_uBodyAPartID; }
    u32 GetBodyBPartID() const { return m_uBodyBPartID; }

private:
    u32 m_uBodyAGUID;
    u32 m_uBodyBGUID;
    // The part IDs have no setters here: they start at 0 and change when a chunk of version 1 is
    // read.
    u32 m_uBodyAPartID;
    u32 m_uBodyBPartID;
};

#endif
