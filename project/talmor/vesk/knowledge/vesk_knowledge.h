#ifndef TALMOR_VESK_KNOWLEDGE_H
#define TALMOR_VESK_KNOWLEDGE_H

// What one AI knows of one entity: a plain record owned by the sense that
// perceived it. Records of every brain come from the knowledge system's
// shared pool; a record taken and not handed to a sense must go back to it.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Vesk_Knowledge
{
public:
    static constexpr u32 uNO_GUID = 999;
    static constexpr f32 fNEVER = 1e30f;

    enum State : u32
    {
        STATE_UNKNOWN = 0,
        STATE_CURRENT = 1,
        STATE_HISTORICAL = 2,
        STATE_DONT_CARE = 3,
    };
    enum VisionType : u32
    {
        VISION_UNKNOWN = 0,
        VISION_ENEMY = 1,
        VISION_ALLY = 2,
        VISION_DEAD = 3,
    };
    enum TouchType : u32
    {
        TOUCH_COLLISION = 0,
        TOUCH_DAMAGE = 1,
    };

    Vesk_Knowledge() { Reset(); }
    // The values of a record fresh from the pool.
    void Reset()
    {
        m_uID = 0;
        m_uGUID = uNO_GUID;
        m_uClassification = 0;
        m_eSenseType = -1;
        m_uSenseSubType = 0;
        m_fTimeSinceUpdate = 0.0f;
        m_fTimeSinceAcquired = 0.0f;
        m_fTimeSincePerceived = 0.0f;
        m_fScore = 0.0f;
        m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        m_xEntityPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        m_fDistance = 0.0f;
        m_fNoticeTimer = fNEVER;
        m_eState = STATE_UNKNOWN;
        m_bMatchesTargetingPriority = false;
        m_uReporterGUID = uNO_GUID;
        m_uSoundSerial = 0;
        m_uOriginGUID = uNO_GUID;
    }

    // For the GUID-keyed sense lists.
    u32 GetGuid() const { return m_uGUID; }
    bool IsMarkedForDestruction() const { return false; }

    u32 m_uID;
    u32 m_uGUID;
    u32 m_uClassification;
    s32 m_eSenseType;
    u32 m_uSenseSubType;
    f32 m_fTimeSinceUpdate;
    f32 m_fTimeSinceAcquired;
    f32 m_fTimeSincePerceived;
    f32 m_fScore;
    Kelto_Vector_3 m_xPosition;
    Kelto_Vector_3 m_xEntityPosition;
    Kelto_Vector_3 m_xDirection;
    f32 m_fDistance;
    f32 m_fNoticeTimer;
    u32 m_eState;
    bool m_bMatchesTargetingPriority;
    u32 m_uReporterGUID;
    u32 m_uSoundSerial;
    u32 m_uOriginGUID;
};

#endif
