#ifndef TALMOR_LEVELDATA_TURRETS_H
#define TALMOR_LEVELDATA_TURRETS_H

// The turrets of the test level and the squad sent to them: an active turret whose blueprint
// gives it the level's rifle and no aim ranges (so 90 and 30 degrees), an inactive turret of the
// same blueprint, an infantry squad of the German allegiance without members, and two action
// triggers that send the squad the use-turret message naming one turret each (blocks 75 and 76,
// after every other block of the level). The turret blueprint travels in a "BLUE" chunk of its
// own in the level-metadata file.

#include "kelto/independent/chunksystem/kelto_chunk_entity.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_serverentity_turret.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"

static const u32 TALMOR_LEVELDATA_TURRET_GUID = 7550;
static const u32 TALMOR_LEVELDATA_INACTIVE_TURRET_GUID = 7551;
static const u32 TALMOR_LEVELDATA_TURRET_SQUAD_GUID = 7552;
static const u32 TALMOR_LEVELDATA_USE_TURRET_TRIGGER_GUID = 7553;
static const u32 TALMOR_LEVELDATA_USE_INACTIVE_TURRET_TRIGGER_GUID = 7554;
static const u32 TALMOR_LEVELDATA_TURRET_BLUEPRINT = 0x51A77550u;
static const u32 TALMOR_LEVELDATA_USE_TURRET_ACTION = 0x51A77551u;
static const u32 TALMOR_LEVELDATA_USE_INACTIVE_TURRET_ACTION = 0x51A77552u;
static const u16 TALMOR_LEVELDATA_USE_TURRET_BLOCK = 75;
static const u16 TALMOR_LEVELDATA_USE_INACTIVE_TURRET_BLOCK = 76;
static const Kelto_Vector_3 TALMOR_LEVELDATA_TURRET_POSITION(-20.0f, 0.0f, 30.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_INACTIVE_TURRET_POSITION(-24.0f, 0.0f, 30.0f);

// The turrets' skin, which every level with turrets carries (Talmor_LevelData_WriteTurretSkin).
static const char* const TALMOR_LEVELDATA_TURRET_SKIN = "LevelTurret";

inline void Talmor_LevelData_WriteTurretSkin(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_TURRET_SKIN);
}

// One turret blueprint of the turret blueprint type: the gun it holds and its skin.
inline void Talmor_LevelData_WriteTurretBlueprint(Kelto_Chunk_Stream& rxStream, u32 uBlueprint, u32 uWeaponBlueprint,
                                                  const char* szSkin)
{
    rxStream << uBlueprint << (u32)10 << uBlueprint << (u32)0 << (s32)2;
    rxStream << Talmor_ServerEntity_Turret::uWEAPON << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uWeaponBlueprint;
    rxStream << Talmor_ServerEntity_Turret::uSKIN << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << Kelto_GetHashID(szSkin);
}

// A "BLUE" chunk with the turret blueprint type and its one blueprint, which names the rifle and
// the turrets' skin.
inline void Talmor_LevelData_WriteTurretBlueprints(Kelto_Chunk_Stream& rxStream, u32 uRifleBlueprint)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1 << Talmor_ServerEntity_Turret::uBLUEPRINT_TYPE << (s32)1;
    Talmor_LevelData_WriteTurretBlueprint(rxStream, TALMOR_LEVELDATA_TURRET_BLUEPRINT, uRifleBlueprint,
                                          TALMOR_LEVELDATA_TURRET_SKIN);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// An "ENTI" chunk whose client half, if any, comes from its create message.
inline void Talmor_LevelData_WriteTurretEntityChunk(Kelto_Chunk_Stream& rxStream, u32 uGuid, u16 usClassification,
                                                    const Kelto_Chunk_Memory_Stream& xBody)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('E', 'N', 'T', 'I'), Kelto_Chunk_Entity::VERSION,
                        Kelto_Chunk_Entity::FLAG_NO_CLIENT_ENTITY);
    rxStream << uGuid << usClassification;
    rxStream.WriteAlignmentPadding();
    rxStream.Write(xBody.GetPosition(), xBody.GetBuffer());
    rxStream.WriteAlignmentPadding();
    rxStream.EndChunk();
}

// The server-entity state of an entity placed by the level, without events.
inline void Talmor_LevelData_PlaceTurretEntity(Kelto_Entity_Server& rxEntity, bool bActive)
{
    Kelto_Chunk_Memory_Stream xPart(64, true);
    xPart << (s32)Kelto_Entity_Server::CHUNK_VERSION << rxEntity.GetBlueprintHash() << rxEntity.GetBlueprintTypeHash()
          << (u8)(bActive ? KELTO_ENTITY_STATE_ACTIVE : 0) << (u8)KELTO_ENTITY_STATE_ACTIVE << true << (s32)0;
    Kelto_Chunk_Memory_Stream xRead(xPart.GetPosition(), xPart.GetBuffer());
    rxEntity.Kelto_Entity_Server::ReadFromChunkStream(xRead);
}

// A turret's record: its version 1, the game physical object's record, no release delay or time.
inline void Talmor_LevelData_WriteTurret(Kelto_Chunk_Stream& rxStream, u32 uGuid, const Kelto_Vector_3& xPosition,
                                         bool bActive, u32 uBlueprint = TALMOR_LEVELDATA_TURRET_BLUEPRINT)
{
    Talmor_ServerEntity_PhysicalObject* pxObject =
        dynamic_cast<Talmor_ServerEntity_PhysicalObject*>(Talmor_ServerEntity_PhysicalObject::Create(uGuid));
    if (!pxObject)
        return;
    pxObject->SetBlueprintTypeHash(Talmor_ServerEntity_Turret::uBLUEPRINT_TYPE);
    pxObject->SetBlueprintHash(uBlueprint);
    pxObject->SetPosition(xPosition);
    Talmor_LevelData_PlaceTurretEntity(*pxObject, bActive);
    Kelto_Chunk_Memory_Stream xBody(256, true);
    xBody << Talmor_ServerEntity_Turret::uCHUNK_VERSION;
    pxObject->Talmor_ServerEntity_PhysicalObject::WriteToChunkStream(xBody);
    xBody << 0.0f << 0.0f;
    pxObject->PreDestructionShutdown();
    delete pxObject;
    Talmor_LevelData_WriteTurretEntityChunk(rxStream, uGuid, TALMOR_ENTITYCLASS_TURRET, xBody);
}

// The two turrets and the squad; the caller writes the action triggers of the two blocks.
inline void Talmor_LevelData_WriteTurretsAndSquad(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteTurretSkin(rxStream);
    const bool bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Initialise();
    Talmor_LevelData_WriteTurret(rxStream, TALMOR_LEVELDATA_TURRET_GUID, TALMOR_LEVELDATA_TURRET_POSITION, true);
    Talmor_LevelData_WriteTurret(rxStream, TALMOR_LEVELDATA_INACTIVE_TURRET_GUID, TALMOR_LEVELDATA_INACTIVE_TURRET_POSITION,
                                 false);
    Talmor_ServerEntity_Squad_Infantry* pxSquad =
        new Talmor_ServerEntity_Squad_Infantry(TALMOR_ENTITYCLASS_SQUAD_INFANTRY, TALMOR_LEVELDATA_TURRET_SQUAD_GUID);
    pxSquad->SetAllegiance(Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN);
    Talmor_LevelData_PlaceTurretEntity(*pxSquad, true);
    Kelto_Chunk_Memory_Stream xSquad(256, true);
    pxSquad->WriteToChunkStream(xSquad);
    pxSquad->PreDestructionShutdown();
    delete pxSquad;
    Talmor_LevelData_WriteTurretEntityChunk(rxStream, TALMOR_LEVELDATA_TURRET_SQUAD_GUID, TALMOR_ENTITYCLASS_SQUAD_INFANTRY,
                                            xSquad);
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Shutdown();
}

#endif
