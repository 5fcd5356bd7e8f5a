/*
 * Joins the engine's server lift with the game's physical object and keeps the living lifts in a
 * list searched by GUID. Updates, classification tests and chunk data involve both halves, while
 * load initialisation and client updates are left to the engine's. Messages are offered to the
 * engine half first.
 */
#include "project/talmor/game/independent/entity/physicalobject/lift/talmor_serverentity_lift.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"

namespace
{
// One list and one report limiter serve all server lifts; both are built on the first call to S().
struct ServerLiftStatics
{
    Kelto_HashedList<Talmor_ServerEntity_Lift> xList{4};
    Kelto_ReportLimiter xReports;
};

ServerLiftStatics& S()
{
    static ServerLiftStatics s_x;
    return s_x;
}
} // namespace

// The first two bases are virtual ones, which C++ has the most derived class initialise.
Talmor_ServerEntity_Lift::Talmor_ServerEntity_Lift(u16 usClassification, u32 uGuid, bool)
    : Kelto_Entity_Server(usClassification, uGuid),
      Kelto_ServerEntity_PhysicalObject(usClassification, uGuid, false),
      Kelto_ServerEntity_Lift(usClassification, uGuid, false),
      Talmor_ServerEntity_PhysicalObject(usClassification, uGuid, false)
{
    S().xList.AddToList(this, true);
}

Talmor_ServerEntity_Lift::~Talmor_ServerEntity_Lift()
{
    // Another lift found under the same GUID stays in the list.
    if (S().xList.FindEntity(GetGuid(), false) == this)
        S().xList.RemoveFromList(this);
}

Kelto_Entity_Server* Talmor_ServerEntity_Lift::Create(u32 uGuid)
{
    return KELTO_NEW Talmor_ServerEntity_Lift(KeltoEntityClass_Lift, uGuid, true);
}

Talmor_ServerEntity_Lift* Talmor_ServerEntity_Lift::FindByGUID(u32 uGuid)
{
    return S().xList.FindEntity(uGuid, true);
}

Kelto_HashedList<Talmor_ServerEntity_Lift>& Talmor_ServerEntity_Lift::GetList()
{
    return S().xList;
}

Kelto_ReportLimiter& Talmor_ServerEntity_Lift::GetReportLimiter()
{
    return S().xReports;
}

void Talmor_ServerEntity_Lift::PostLoadInitialise()
{
    Kelto_ServerEntity_Lift::PostLoadInitialise();
}

bool Talmor_ServerEntity_Lift::HandleMessage(Kelto_Message* pxMessage)
{
    // A message the engine half handles never reaches the game half; false means neither took it.
    if (Kelto_ServerEntity_Lift::HandleMessage(pxMessage))
        return true;
    return Talmor_ServerEntity_PhysicalObject::HandleMessage(pxMessage);
}

void Talmor_ServerEntity_Lift::Update()
{
    Kelto_ServerEntity_Lift::Update();
    Talmor_ServerEntity_PhysicalObject::Update();
}

bool Talmor_ServerEntity_Lift::IsClassification(u16 usClassification)
{
    return Kelto_ServerEntity_Lift::IsClassification(usClassification) ||
           Talmor_ServerEntity_PhysicalObject::IsClassification(usClassification);
}

void Talmor_ServerEntity_Lift::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // A newer version is only reported; reading goes on regardless.
    if (uVersion > uCHUNK_VERSION)
        KELTO_LIMITED_ASSERTF(S().xReports, "uVersion <= ChunkData::CURRENT_VERSION - Unsupported chunk version (%u)",
                              uVersion);
    Kelto_ServerEntity_Lift::ReadFromChunkStream(xStream);
    Talmor_ServerEntity_PhysicalObject::ReadFromChunkStream(xStream);
}

// The order of version, engine half and game half must match ReadFromChunkStream, or each half
// would read the other's data.
void Talmor_ServerEntity_Lift::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << u32(uCHUNK_VERSION);
    Kelto_ServerEntity_Lift::WriteToChunkStream(xStream);
    Talmor_ServerEntity_PhysicalObject::WriteToChunkStream(xStream);
}

void Talmor_ServerEntity_Lift::SendClientUpdate()
{
    Kelto_ServerEntity_Lift::SendClientUpdate();
}
