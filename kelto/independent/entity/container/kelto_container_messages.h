#ifndef KELTO_CONTAINER_MESSAGES_H
#define KELTO_CONTAINER_MESSAGES_H

// The records through which a server container entity tells its client counterparts about its
// instance tree: the client updates 152, 196 and 197 (state indices and the physics of the parts
// that have some, replicated field by field by the NetMsg layer) and the creation record 153 (a
// 52-byte head and a stream of per-part items). The client side applies them through a narrow
// interface, so the records are read back here exactly as they are written. Main thread only.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/container/kelto_container_uid.h"
#include "kelto/independent/entity/container/kelto_servercontainerinstance.h"

class Kelto_Chunk_Stream;
class Kelto_ContainerStateMachine;
class Kelto_NetMsg;
class Kelto_ServerEntity_Container;

// One part's physics as it travels: position, orientation (x, y, z, w), unique ID.
struct Kelto_Msg_Container_PhysicsParam
{
    static const u32 uSTREAM_SIZE = 32;
    f32 m_afPosition[3] = {0.0f, 0.0f, 0.0f};
    f32 m_afOrient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    u32 m_uUniqueID = 0xFFFFFFFFu;

    void Clear() { *this = Kelto_Msg_Container_PhysicsParam(); }
    Kelto_Vector_3 GetPosition() const { return Kelto_Vector_3(m_afPosition[0], m_afPosition[1], m_afPosition[2]); }
    Kelto_Quat GetOrientation() const { return Kelto_Quat(m_afOrient[0], m_afOrient[1], m_afOrient[2], m_afOrient[3]); }
    void Set(const Kelto_Container_GatheredPhysicsParam& x);
};
static_assert(sizeof(Kelto_Msg_Container_PhysicsParam) == 32, "the blocks hold the parameter as 32 bytes");

struct Kelto_Container_FloatParam
{
    static const u32 uSTREAM_SIZE = 8;
    u32 m_uUniqueID = 0;
    f32 m_fValue = 0.0f;
};

struct Kelto_Container_OverrideState
{
    static const u32 uSTREAM_SIZE = 40;
    u32 m_uUniqueID = 0;
    u32 m_uOverrideFlags = 0;
    u32 m_auInputs[uKELTO_MAX_NUM_CONTAINER_INPUTS] = {};
};

struct Kelto_Container_ForcedOffParam
{
    static const u32 uSTREAM_SIZE = 4;
    u32 m_uUniqueID = 0;
};

// The item kinds on a chunk stream, in their stream form.
Kelto_Chunk_Stream& operator<<(Kelto_Chunk_Stream& s, const Kelto_Msg_Container_PhysicsParam& x);
Kelto_Chunk_Stream& operator>>(Kelto_Chunk_Stream& s, Kelto_Msg_Container_PhysicsParam& x);
Kelto_Chunk_Stream& operator<<(Kelto_Chunk_Stream& s, const Kelto_Container_FloatParam& x);
Kelto_Chunk_Stream& operator>>(Kelto_Chunk_Stream& s, Kelto_Container_FloatParam& x);
Kelto_Chunk_Stream& operator<<(Kelto_Chunk_Stream& s, const Kelto_Container_SharedMeshCachedData& x);
Kelto_Chunk_Stream& operator>>(Kelto_Chunk_Stream& s, Kelto_Container_SharedMeshCachedData& x);
Kelto_Chunk_Stream& operator<<(Kelto_Chunk_Stream& s, const Kelto_Container_OverrideState& x);
Kelto_Chunk_Stream& operator>>(Kelto_Chunk_Stream& s, Kelto_Container_OverrideState& x);
Kelto_Chunk_Stream& operator<<(Kelto_Chunk_Stream& s, const Kelto_Container_ForcedOffParam& x);
Kelto_Chunk_Stream& operator>>(Kelto_Chunk_Stream& s, Kelto_Container_ForcedOffParam& x);

// What the records need of the client container entity they are applied to, named as the
// entity names them.
class Kelto_Container_ClientTarget
{
public:
    virtual ~Kelto_Container_ClientTarget() {}
    virtual u32 GetGuid() const = 0;
    virtual u32 GetNumInputs() const = 0;
    // The state machine of the entity's definition when that is a collection; null otherwise.
    virtual const Kelto_ContainerStateMachine* GetStateMachine() const = 0;
    // Applied only when the time is not older than the last applied one; true when the inputs changed.
    virtual bool SetInputState(const Kelto_Container_InputState& xInputs, f32 fTime) = 0;
    virtual void SetBlockNetworkStates(const Kelto_Msg_Container_PhysicsParam* pxParams, u32 uCount, f32 fTime) = 0;
    // After a change of the inputs.
    virtual void FinishUpdate() = 0;

    // The creation record's parts, in the order they are applied. The lists hand over the items
    // that arrived whole (a list cut short by the end of the message gives none).
    virtual void SetContainerHash(u32 uHash) = 0;
    virtual void SetPositionAndOrientation(const Kelto_Vector_3& xPosition, const Kelto_Quat& xOrientation, f32 fTime) = 0;
    // The head's 17-bit packed direction and its speed.
    virtual void SetDirectionAndSpeed(const u8 aucPacked[4], f32 fSpeed) = 0;
    virtual void SetShadowFlag30(bool bOn) = 0;
    virtual void SetShadowFlag29(bool bOn) = 0;
    virtual void SetFloatParams(u8 ucMaximum, u8 ucSent, const Kelto_Container_FloatParam* pxParams, u32 uCount,
                                f32 fTime) = 0;
    virtual void SetSharedMeshData(u8 ucCount, const Kelto_Container_SharedMeshCachedData* pxData, u32 uNumRead,
                                   f32 fTime) = 0;
    // At most once per record, before its input state.
    virtual void OnProjectCreateData(u8 ucSize, const u8* pucData) = 0;
    virtual void ApplyInputOverrides(const Kelto_Container_OverrideState* pxStates, u32 uCount, f32 fTime) = 0;
    virtual void ApplyForcedOffInstances(const Kelto_Container_ForcedOffParam* pxParams, u32 uCount, f32 fTime) = 0;
    virtual void SetExternallyControlled(bool bOn) = 0;
};

// The state indices of the first inputs, shared by the three client updates.
void FillStateIndices(u8* pucIndices, const Kelto_ServerEntity_Container* pxServer);
void ApplyStateIndices(const u8* pucIndices, Kelto_Container_ClientTarget* pxClient, Kelto_Container_InputState& rxInputs);

struct Kelto_Msg_Container_ClientUpdate
{
    static const u32 uSIZE = 8;
    static const u8 ucNUM_FIELDS = 8;
    u8 m_aucStateIndex[8] = {};

    static Kelto_NetMsg* RegisterNetMsg(u16 usMsgID, u16 usEntityClassification);
    void Fill(const Kelto_ServerEntity_Container* pxServer);
    void Apply(Kelto_Container_ClientTarget* pxClient, f32 fTime) const;
};
static_assert(sizeof(Kelto_Msg_Container_ClientUpdate) == 8, "message 152 is 8 bytes");

struct Kelto_Msg_Container_ClientUpdateExtended1
{
    static const u32 uSIZE = 40;
    static const u8 ucNUM_FIELDS = 11;
    u8 m_aucStateIndex[8] = {};
    Kelto_Msg_Container_PhysicsParam m_xPhysicsParam;

    static Kelto_NetMsg* RegisterNetMsg(u16 usMsgID, u16 usEntityClassification);
    void Fill(const Kelto_ServerEntity_Container* pxServer);
    void Apply(Kelto_Container_ClientTarget* pxClient, f32 fTime) const;
};
static_assert(sizeof(Kelto_Msg_Container_ClientUpdateExtended1) == 40, "message 196 is 40 bytes");

struct Kelto_Msg_Container_ClientUpdateExtended
{
    static const u32 uSIZE = 172;
    static const u8 ucNUM_FIELDS = 24;
    static const u32 uMAX_PHYSICS_PARAMS = 5;
    // The fewest bits that hold 5.
    static const u32 uCOUNT_BITS = 3;
    u8 m_aucStateIndex[8] = {};
    u32 m_uNumPhysicsParam = 0;
    Kelto_Msg_Container_PhysicsParam m_axPhysicsParam[uMAX_PHYSICS_PARAMS];

    static Kelto_NetMsg* RegisterNetMsg(u16 usMsgID, u16 usEntityClassification);
    void Fill(const Kelto_ServerEntity_Container* pxServer);
    void Apply(Kelto_Container_ClientTarget* pxClient, f32 fTime) const;
};
static_assert(sizeof(Kelto_Msg_Container_ClientUpdateExtended) == 172, "message 197 is 172 bytes");

// The head of message 153; the item stream follows it at byte 52.
struct Kelto_Msg_Container_ClientCreate
{
    static const u32 uHEAD_SIZE = 52;
    static const u32 uSTREAM_SIZE = 0x4000;
    // Each count of the head is one byte wide.
    static const u32 uMAX_ITEMS = 255;
    enum : u8
    {
        FLAG_EXTERNAL_CONTROL = 0x1,
        FLAG_CLIENT_A = 0x2,
        FLAG_CLIENT_B = 0x4,
    };
    u8 m_aucHead[uHEAD_SIZE] = {};

    u32 GetContainerHash() const;
    // Byte 4 on: inputs, physics, float, float total, forced off, overrides, shared meshes, extra bytes.
    u8 GetCount(u32 uByte) const { return m_aucHead[uByte]; }

    // The head is written here and the items into the stream, which stands at byte 52 of the
    // 16384-byte message buffer.
    void Fill(Kelto_Chunk_Stream& rxStream, Kelto_ServerEntity_Container* pxServer);
    // Reads no further than the stream holds.
    void Apply(Kelto_Chunk_Stream& rxStream, Kelto_Container_ClientTarget* pxClient, f32 fTime) const;
    // The bytes the head's counts need after it, the head included.
    u64 GetRequiredSize() const;

    // Raised while a creation record is applied.
    static bool IsApplyingCreation();

    static void PackPlaneNormal(const Kelto_Vector_3& xNormal, u8 aucOut[4]);
    static Kelto_Vector_3 UnpackPlaneNormal(const u8 aucIn[4]);
};

#endif
