#ifndef KELTO_AI_NAVVERTEX_H
#define KELTO_AI_NAVVERTEX_H

// The records of the AI navigation graph: waypoints and the directed connections between
// them. Both are compact (u16 ids, radii and lengths in hundredths of a metre, the normal as
// an index into a fixed table) so that a level's graph stays small.

#include "kelto/independent/core/maths/kelto_vector.h"

static const u16 KELTO_INVALID_WAYPOINT_ID = 0xFFFF;
static const f32 KELTO_AI_MAX_WAYPOINT_RADIUS = 650.0f;
static const f32 KELTO_AI_MAX_LINK_LENGTH = 650.0f;

// A length in hundredths of a metre as its 16-bit field keeps it: truncated, negative values
// as 0, values above 650 m as 650 m (the field holds no more), NaN as 0.
u16 Kelto_AI_ToCentimetres(f32 fValue);

struct Kelto_AI_NavConnection
{
    enum : u16
    {
        FLAG_BLOCKED = 0x0001,
        FLAG_FALL = 0x0002,
        FLAG_LANE = 0x0004,
        FLAG_GS2 = 0x0008,
        FLAG_BLANK = 0x0010,
    };

    u16 m_usTarget = 0;
    u16 m_usFlags = 0;
    // Blockers holding the connection; run-time state, 0 after every load.
    u16 m_usBlockCount = 0;
    u16 m_usLength = 0;

    u16 GetTarget() const { return m_usTarget; }
    u16 GetFlags() const { return m_usFlags; }
    bool IsBlocked() const { return (m_usFlags & FLAG_BLOCKED) != 0; }
    f32 GetLength() const { return m_usLength * 0.01f; }
    void SetLength(f32 fLength);
};
static_assert(sizeof(Kelto_AI_NavConnection) == 8, "a connection record is 8 bytes");

struct Kelto_AI_NavVertex
{
    enum : u16
    {
        // Run time only: a connection of this waypoint changed its blocked state this frame.
        FLAG_CONNECTIONS_CHANGED = 0x0002,
        // A game-scene node stands on the waypoint.
        FLAG_GAMESCENE = 0x0020,
    };
    static const u32 NUM_NORMALS = 255;

    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    // The first of this waypoint's connections in the shared storage; null without any.
    Kelto_AI_NavConnection* m_pxFirstConnection = nullptr;
    // Searches only run between waypoints of one group.
    u16 m_usGroupID = 0;
    u16 m_usFlags = 0;
    u8 m_ucNumConnections = 0;
    u8 m_ucNormalIndex = 0;
    u16 m_usRadius = 0;

    const Kelto_Vector_3& GetPosition() const { return m_xPosition; }
    f32 GetRadius() const { return m_usRadius * 0.01f; }
    const Kelto_Vector_3& GetNormal() const { return GetTableNormal(m_ucNormalIndex); }
    u32 GetNumConnections() const { return m_ucNumConnections; }
    // Null beyond the waypoint's connections.
    const Kelto_AI_NavConnection* GetConnection(u32 uIndex) const
    {
        return uIndex < m_ucNumConnections && m_pxFirstConnection ? m_pxFirstConnection + uIndex : nullptr;
    }
    // The waypoint connection uIndex leads to, or null.
    const Kelto_AI_NavVertex* GetConnectedWaypoint(u32 uIndex) const;
    u16 GetFlags() const { return m_usFlags; }
    u16 GetGroupID() const { return m_usGroupID; }

    void SetRadius(f32 fRadius);
    // The table normal that best matches the direction.
    void SetNormal(const Kelto_Vector_3& xDirection);
    // Within the radius and not below the waypoint's surface (a cone opening 5 degrees below
    // the plane through a point 0.1 m under the centre). The squared distance from the centre
    // goes to pfDistanceSquared when given.
    bool ContainsPoint(const Kelto_Vector_3& xPoint, f32* pfDistanceSquared = nullptr) const;

    // Entry uIndex of the normal table (entry 0 for an index beyond it). The table is part of
    // the navigation data format: stored waypoints name their normal by index.
    static const Kelto_Vector_3& GetTableNormal(u32 uIndex);
};
static_assert(sizeof(Kelto_AI_NavVertex) == 32, "a waypoint record is 32 bytes with its 64-bit pointer");

#endif
