#ifndef TALMOR_SENSE_VISION_ACTOR_H
#define TALMOR_SENSE_VISION_ACTOR_H

// An AI soldier's vision. Every knowledge update it scores how visible each
// live server actor is (cones, distance, motion, stance, light), tests the
// line of sight of those visible by score, and moves its record of each
// through noticing: Unknown while the sighting builds up, Current once
// noticed, Historical when no longer seen well enough, forgotten after the
// memory time. Every frame it refreshes the positions of Current records.

#include "kelto/independent/core/maths/kelto_los_records.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_vision.h"

class Talmor_Knowledge_System_Actor;
class Talmor_ServerEntity_Actor;

// One candidate of one update, never kept.
struct Talmor_VisionTargetData
{
    enum Flags : u32
    {
        VISION_TARGET_LOW_PROFILE = 0x01,
        VISION_TARGET_CROUCHING = 0x02,
        VISION_TARGET_PRONE = 0x04,
        VISION_TARGET_DEAD = 0x08,
        VISION_TARGET_INVISIBLE = 0x10,
        VISION_TARGET_CURRENT_THREAT = 0x20,
        VISION_TARGET_PLAYER = 0x40,
    };
    u32 m_uGUID = Vesk_Knowledge::uNO_GUID;
    u32 m_uCarriedGUID = Vesk_Knowledge::uNO_GUID;
    u32 m_uClassification = 0;
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xEyePosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    f32 m_fDistance = 0.0f;
    Kelto_Vector_3 m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    u32 m_uAllegiance = 0;
    f32 m_fLightLevel = 0.0f;
    u32 m_uFlags = 0;
    // The player info of a player target, who is told of the sighting.
    u32 m_uPlayerInfoGUID = Vesk_Knowledge::uNO_GUID;
};

class Talmor_Sense_Vision_Actor : public Talmor_Sense_Vision
{
public:
    static constexpr s32 iACTOR_CHUNK_VERSION = 0;
    static constexpr f32 fINITIAL_RANGE = 100.0f;
    static constexpr f32 fINITIAL_TANGENT = 3.0776835f;
    static constexpr f32 fHIDDEN_SCORE_DROP = 5.0f;
    static constexpr f32 fDEAD_SEEN_WITHIN = 20.0f;
    static constexpr f32 fMOVING_SPEED_SQUARED = 4.0f;
    static constexpr f32 fTARGET_EYE_DROP = 1.0f;
    static constexpr f32 fSQUAD_REPORT_LIMIT = 240.0f;
    static constexpr f32 fSAME_DISTANCE = 0.01f;
    static constexpr f32 fDEBUG_TEXT_RANGE = 999.0f;
    static constexpr u32 uLOS_COLLISION_FLAGS = 0x8008;
    static constexpr u32 uREWARD_SIGHTED = 0x88DE0FD1;
    static constexpr u32 uADD_KNOWLEDGE_BYTES = 16;
    static constexpr u32 uREMOVE_KNOWLEDGE_BYTES = 12;

    // The line-of-sight query of the vision; tests install a scripted one.
    typedef const Kelto_LOS_Result* (*LineOfSightQuery)(const Kelto_LOS_InputData& xInput);

    explicit Talmor_Sense_Vision_Actor(Talmor_Knowledge_System_Actor* pxKnowledgeSystem);

    void Initialise(Kelto_Blueprint* pxBlueprint) override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void Update(f32 fSeconds) override;
    bool HandleMessage(const Kelto_Message* pxMessage) override;
    void DebugRender() override;
    void UpdateCurrentKnowledge(f32 fSeconds) override;
    void RefreshTargetingPriority() override;
    virtual Vesk_Knowledge* GetBestKnowledge();
    // Null for a dead body while the settings ignore dead bodies.
    virtual Vesk_Knowledge* FindKnowledge(u32 uGuid);
    virtual Vesk_Knowledge* CreateKnowledge(const Talmor_VisionTargetData& xTarget, Vesk_Knowledge* pxRecord);
    virtual bool IsLineOfSightBlocked(const Talmor_VisionTargetData& xTarget);

    f32 CalculateVisibility(const Talmor_VisionTargetData& xTarget);
    void SetFieldOfView(u32 uConeIndex);
    void AddExternalKnowledge(const Vesk_Knowledge& xRecord);
    bool HasKnowledgeOf(u32 uGuid) const { return FindSeen(uGuid) != nullptr; }
    void ClearAllExcept(const Vesk_Knowledge* pxKeep);
    // A sighting the squad passed on: the record of the GUID refreshed, or a new one, Historical.
    void AddSquadKnowledge(u32 uGuid, const Kelto_Vector_3& xPerceived, const Kelto_Vector_3& xEntity, u32 uReporterGuid);
    // The candidate record of an actor seen from the eye position.
    Talmor_VisionTargetData BuildTargetData(const Talmor_ServerEntity_Actor& xActor, const Kelto_Vector_3& xEye) const;

    static void RegisterConsoleVariables();
    static void SetLineOfSightQuery(LineOfSightQuery pfnQuery);
    static bool IsRenderingFrusta() { return s_bRenderFrusta; }
    static bool IsBoundingBoxOnly() { return s_bBoundingBoxOnly; }
    static void SetBoundingBoxOnly(bool b) { s_bBoundingBoxOnly = b; }

private:
    Talmor_Knowledge_System_Actor* GetActorSystem() const;
    bool IsVisible(const Talmor_VisionTargetData& xTarget, f32 fScore) const;
    bool IsDeadFoe(const Talmor_VisionTargetData& xTarget) const;
    void Refresh(Vesk_Knowledge& rxRecord, const Talmor_VisionTargetData& xTarget) const;
    void NewSighting(const Talmor_VisionTargetData& xTarget, Vesk_Knowledge* pxRecord, f32 fScore);
    // Each answers false when the record was forgotten.
    bool UpdateUnknown(Vesk_Knowledge*& rpxRecord, const Talmor_VisionTargetData& xTarget, f32 fScore);
    bool UpdateCurrent(Vesk_Knowledge*& rpxRecord, const Talmor_VisionTargetData& xTarget, f32 fScore);
    bool UpdateHistorical(Vesk_Knowledge*& rpxRecord, const Talmor_VisionTargetData& xTarget, f32 fScore);
    void SendSightingReward(const Talmor_VisionTargetData& xTarget) const;

    static inline bool s_bRenderFrusta = false;
    static inline bool s_bBoundingBoxOnly = false;
    static LineOfSightQuery s_pfnLineOfSight;
};

#endif
