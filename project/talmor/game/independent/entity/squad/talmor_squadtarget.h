#ifndef TALMOR_SQUADTARGET_H
#define TALMOR_SQUADTARGET_H

// One enemy (or other entity) that some member of a squad has sensed lately:
// where it was, how it was sensed and by whom. The squad hands it to the
// members that do not know of it yet and drops it when it is dead, gone or
// forgotten. Records come only from the squad's target pool.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Chunk_Stream;
class Talmor_ServerEntity_Squad;
class Talmor_SquadMember;
struct Talmor_SquadKnowledge;

class Talmor_SquadTarget
{
public:
    static constexpr u32 uCHUNK_VERSION = 5;
    // The fewest bytes a stored record of any version takes (version 1).
    static constexpr u32 uMIN_RECORD_BYTES = 36;
    // Targets of squads without a knowledge system to ask are remembered this long.
    static constexpr f32 fDEFAULT_MEMORY_TIME = 240.0f;

    explicit Talmor_SquadTarget(Talmor_ServerEntity_Squad* pxSquad);
    virtual ~Talmor_SquadTarget() {}
    Talmor_SquadTarget(const Talmor_SquadTarget&) = delete;
    Talmor_SquadTarget& operator=(const Talmor_SquadTarget&) = delete;

    // Marks the record for removal when its entity is gone or forgotten, else shares it.
    virtual void Update();
    virtual void OnCreated() {}
    virtual void ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    virtual void WriteToChunkStream(Kelto_Chunk_Stream& xStream);
    // Takes the entry's data only when it was observed strictly later than the record's.
    virtual void UpdateFromKnowledge(const Talmor_SquadKnowledge& xEntry, u32 uReporterGuid);

    // Hands the target to one member that does not know of it yet.
    void ShareWithMember(const Talmor_SquadMember& xMember);

    Talmor_ServerEntity_Squad* m_pxSquad;
    u32 m_uEntityGuid;
    f32 m_fTimeObserved;
    Kelto_Vector_3 m_xLastKnownTargetPoint;
    Kelto_Vector_3 m_xLastKnownPosition;
    s32 m_iSense;
    u32 m_uReporterGuid;
    u32 m_uSenseDetail;
    bool m_bRemove;
};

#endif
