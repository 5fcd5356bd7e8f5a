#ifndef TALMOR_SERVERNODE_SNIPERPOINT_H
#define TALMOR_SERVERNODE_SNIPERPOINT_H

// A firing position for AI marksmen. For each posture (standing, crouching,
// prone) it keeps eight 45-degree horizontal sectors, fixed in world axes,
// that are checked against the level geometry at load: a sector whose edges
// look into a wall is narrowed or dropped. The AI asks it whether an enemy can
// be seen from it, from which posture and sector, where to aim, and which of
// its linked sniper points would see the enemy instead.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/locations/orientednode/kelto_servernode_orientednode.h"

static const u16 TALMOR_ENTITYCLASS_SNIPERPOINT = 32777;

enum Talmor_SniperPointPosture : u32
{
    TALMOR_SNIPERPOINT_POSTURE_STANDING = 0,
    TALMOR_SNIPERPOINT_POSTURE_CROUCHING = 1,
    TALMOR_SNIPERPOINT_POSTURE_PRONE = 2,
    TALMOR_SNIPERPOINT_NUM_POSTURES = 3,
    TALMOR_SNIPERPOINT_NO_POSTURE = 3,
};

struct Talmor_SniperPointSector
{
    s32 m_iSectorID = 0;
    bool m_bEnabled = false;
    Kelto_Vector_3 m_xEdgeA{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xEdgeB{0.0f, 0.0f, 0.0f};
};

class Talmor_ServerNode_SniperPoint : public Kelto_ServerNode_OrientedNode
{
public:
    static const u32 CURRENT_GAME_VERSION = 10;
    static const u32 REGISTRY_LOG2_BINS = 2;
    static const u32 NUM_SECTORS = 8;
    static const u32 NO_SECTOR = 8;
    static const u32 MAX_LINKED_SNIPER_POINTS = 10;
    static const u32 ACTOR_STANCE_ENUMERATION = 0x3E341F83u;
    static constexpr float SECTOR_RAY_LENGTH = 15.0f;
    static constexpr float MAX_VIEW_DISTANCE = 200.0f;
    static constexpr float DEFAULT_SCORE = 20.0f;

    enum : u32
    {
        PROPERTY_START_STANCE = 0x333ABD65u,
    };
    // The actor stances the conversions speak (enumeration type 0x3E341F83).
    enum : u32
    {
        STANCE_CROUCHING = 0,
        STANCE_PRONE = 1,
        STANCE_STANDING = 2,
    };

    Talmor_ServerNode_SniperPoint(u32 uGuid, u16 usClassification = TALMOR_ENTITYCLASS_SNIPERPOINT);
    ~Talmor_ServerNode_SniperPoint() override;

    bool IsClassification(u16 usClassification) override;
    bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override;
    void EnumerateProperties(Kelto_PropertySink& rxSink) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void PostLoadInitialise() override;

    static u32 GetActorStanceEnumFromSniperPointPosture(u32 uPosture);
    static u32 GetSniperPointPostureFromActorStanceEnum(u32 uStance);
    static float GetEyeHeight(u32 uPosture);

    bool FindSectorContainingDirection(u32 uPosture, const Kelto_Vector_3& xDirection, u32& ruSector) const;
    u32 GetSectorTowardsPosition(u32 uPosture, const Kelto_Vector_3& xPosition) const;
    bool GetRandomDirectionInSector(u32 uPosture, u32 uSector, Kelto_Vector_3& rxDirection) const;
    u32 ChooseSector(u32 uPosture, const Kelto_Vector_3& xCurrentDirection) const;
    bool CanSeeActor(u32 uActorGuid, u32 uIgnoreGuid, u32& ruSector, u32& ruPosture) const;
    bool FindLinkedSniperPointWithView(u32 uActorGuid, u32& ruLinkedGuid, u32& ruSector, u32& ruPosture) const;
    float GetScore() const;
    u32 GetNumLinkedSniperPoints() const;
    u32 GetLinkedSniperPointGuid(u32 uIndex) const;
    u32 GetLowestAvailablePosture() const;
    bool IsSectorEnabled(u32 uPosture, u32 uSector) const;
    bool HasEnabledSector(u32 uPosture) const;

    // The defaults of a posture, then each sector checked against the world from the eye point.
    void GenerateSectors(u32 uPosture, const Kelto_Vector_3& xPosition);
    void BuildDefaultSectors(u32 uPosture, bool bEnable);
    const Talmor_SniperPointSector& GetSector(u32 uPosture, u32 uSector) const { return m_axSectors[uPosture][uSector]; }

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Talmor_ServerNode_SniperPoint* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerNode_SniperPoint>& GetList();

    float m_fScore;
    float m_fExposure;
    Talmor_SniperPointSector m_axSectors[TALMOR_SNIPERPOINT_NUM_POSTURES][NUM_SECTORS];
    bool m_bUseSectorMask;
    bool m_abSectorDisabled[NUM_SECTORS];
    bool m_abPostureDisabled[TALMOR_SNIPERPOINT_NUM_POSTURES];
    u32 m_auLinkedSniperPointGuids[MAX_LINKED_SNIPER_POINTS];

private:
    void GenerateAllSectors();
    Kelto_Vector_3 GetEyePoint(u32 uPosture, const Kelto_Vector_3& xPosition) const;
};

#endif
