#ifndef TALMOR_CLIENTENTITY_CONTAINER_H
#define TALMOR_CLIENTENTITY_CONTAINER_H

// The game's client container and mesh part: the game block of the container's create
// message (collectible bottle, mesh physics flag, move-test flags), the impact effects of
// the damage records, the bullet camera's view of a container, and a mesh part that the
// AI's and the actors' line-of-fire tests may look through. The game's client container is
// the engine's, derived; what it needs of its base comes through Talmor_ClientContainerEngine.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/container/kelto_cliententity_container.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_mesh.h"
#include "kelto/independent/entity/container/kelto_container.h"

class Kelto_Chunk_Stream;
class Kelto_LOS_InputData;
class Kelto_LOS_Result;
class Kelto_Message;

// What the game's client container needs of the engine's client container it is built on: in
// the game its own base; tests stand another in.
class Talmor_ClientContainerEngine
{
public:
    virtual ~Talmor_ClientContainerEngine() {}
    virtual u32 GetGuid() = 0;
    virtual Kelto_Vector_3 GetPosition() = 0;
    virtual Kelto_Matrix_3x3 GetOrientation() = 0;
    // Body flag 0x80 of every mesh part's body set or cleared (with the part bodies' other game flags).
    virtual void ApplyMeshPhysicsFlag(bool bSet) = 0;
    virtual void SetHidden(bool bHidden) = 0;
    // Whether the current profile has found the bottle.
    virtual bool IsBottleFound(s32 iIndex) = 0;
    // An impact collision effect at a point of the container (part -1: the whole container).
    virtual void PlayImpactEffect(u32 uEffect, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection,
                                  const Kelto_Vector_3& xNormal, u32 uAttackerGuid, const void* pxMaterialResponse,
                                  s32 iPart) = 0;
    virtual bool HandleMessage(Kelto_Message* pxMessage) = 0;
};

class Talmor_ClientEntity_Container : public Kelto_ClientEntity_Container
{
public:
    static constexpr u32 uGAME_CREATE_DATA_SIZE = 7;
    // cos(pi / 4): the bullet camera looks at a container along a diagonal.
    static constexpr f32 fDIAGONAL = 0.70710677f;
    // The blueprint type of a container's camera component.
    static constexpr u32 uCAMERA_COMPONENT_BLUEPRINT_TYPE = 0x4B4DE38Du;

    // The engine container underneath is this entity's own base.
    Talmor_ClientEntity_Container();
    explicit Talmor_ClientEntity_Container(Talmor_ClientContainerEngine& rxEngine);
    // The game's creator in the container registry.
    static Kelto_Entity_Client* Create();
    static Talmor_ClientEntity_Container* FindByGUID(u32 uGuid);

    // The server's 7-byte block; false, leaving everything as it was, when it is shorter.
    bool ReadGameCreateData(const u8* pucData, u32 uSize);
    void OnGameCreated();
    bool HandleMessage(Kelto_Message* pxMessage) override;
    void OnProjectCreateData(u8 ucSize, const u8* pucData) override { ReadGameCreateData(pucData, ucSize); }
    // Every rebuild makes new meshes: the game's settings go onto them again.
    void OnStateUpdated() override { OnGameCreated(); }
    void GetBulletCameraDirection(Kelto_Vector_3& rxOut, const Kelto_Vector_3& xPosition);
    void PlayExitDamageEffect(u32 uEffect, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection,
                              const Kelto_Vector_3& xNormal, u32 uAttackerGuid, const void* pxMaterialResponse);
    // The camera component of a victim's hit part: the blueprint of that type in the part's
    // collection, else in the root collection; null without one.
    const Kelto_Container_Blueprint* GetCameraComponent(u32 uHitPartID);

    bool IsIgnoredByMoveTest0x400() const { return m_bIgnoredByMoveTest0x400; }
    bool IsIgnoredByMoveTest0x4000() const { return m_bIgnoredByMoveTest0x4000; }
    s32 GetBottleIndex() const { return m_iBottleIndex; }
    bool GetMeshPhysicsFlag() const { return m_bMeshPhysicsFlag; }

private:
    // The engine container's operations, as this entity's base answers them.
    class BaseEngine : public Talmor_ClientContainerEngine
    {
    public:
        explicit BaseEngine(Talmor_ClientEntity_Container& rxEntity) : m_rxEntity(rxEntity) {}
        u32 GetGuid() override;
        Kelto_Vector_3 GetPosition() override;
        Kelto_Matrix_3x3 GetOrientation() override;
        void ApplyMeshPhysicsFlag(bool bSet) override;
        void SetHidden(bool bHidden) override;
        bool IsBottleFound(s32 iIndex) override;
        void PlayImpactEffect(u32 uEffect, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection,
                              const Kelto_Vector_3& xNormal, u32 uAttackerGuid, const void* pxMaterialResponse,
                              s32 iPart) override;
        bool HandleMessage(Kelto_Message* pxMessage) override;

    private:
        Talmor_ClientEntity_Container& m_rxEntity;
    };

    BaseEngine m_xBaseEngine;
    Talmor_ClientContainerEngine& m_rxEngine;
    s32 m_iBottleIndex;
    bool m_bMeshPhysicsFlag;
    bool m_bIgnoredByMoveTest0x400;
    bool m_bIgnoredByMoveTest0x4000;
};

// The game's mesh part definition: the engine's mesh record inside the game's versioned wrapper.
class Talmor_Container_Mesh : public Kelto_Container_Mesh
{
public:
    static constexpr u32 uCLASSIFICATION = 1;
    static constexpr u32 uVERSION = 1000;
    // Reads and writes the engine's mesh record.
    typedef void (*RecordFn)(Kelto_Chunk_Stream& xStream, void* pvEngineMesh);

    Talmor_Container_Mesh() = default;
    void Read(Kelto_Chunk_Stream& xStream, RecordFn pfnReadEngine, void* pvEngineMesh);
    void Write(Kelto_Chunk_Stream& xStream, RecordFn pfnWriteEngine, void* pvEngineMesh) const;
    // The wrapper around this definition's own engine record.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    bool IsIgnoredByLineOfFireTests() const { return m_bIgnoredByLineOfFireTests; }
    void SetIgnoredByLineOfFireTests(bool bIgnored) { m_bIgnoredByLineOfFireTests = bIgnored; }

private:
    bool m_bIgnoredByLineOfFireTests = false;
};

// The client instance of a game mesh part: while a line-of-fire test runs, a mesh marked so is not hit.
class Talmor_ClientContainerInstance_Mesh : public Kelto_ClientContainerInstance_Mesh
{
public:
    // The body flag that the container's game block sets on every mesh body.
    static constexpr u16 usMESH_PHYSICS_FLAG = 0x80;

    using Kelto_ClientContainerInstance_Mesh::Kelto_ClientContainerInstance_Mesh;
    static Kelto_ClientContainerInstance* Create(const Kelto_Container* pxDefinition,
                                                 Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                 Kelto_ClientContainerInstance* pxParent);
    bool LOSTest(const Kelto_LOS_InputData& xQuery, Kelto_LOS_Result& rxResult) override;
    bool TestLine(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult);
    // Sets or clears the flag on the body of every mesh of the tree.
    static void ApplyMeshPhysicsFlag(Kelto_ClientContainerInstance* pxRoot, bool bSet);
};

#endif
