#ifndef TALMOR_ENTITYDAMAGE_H
#define TALMOR_ENTITYDAMAGE_H

// The records that carry one hit, and the six messages that move them between machines.
// Every message has a plain form (the record's image, single player) and a bit-packed form
// (multiplayer), chosen afresh for each message. References (the item blueprint and the
// material response) mean something only on the machine that built the record: they travel
// as 32-bit tokens and a receiver always treats them as absent; it keeps the item's token as a
// number, which names the weapon a hit claim came from.

#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Blueprint;
class Kelto_Message;
struct Kelto_ApplyForceData;
class Kelto_LOS_Result;
class Kelto_ServerEntity_PhysicalObject;
class Talmor_ServerEntity_PhysicalObject;
struct Talmor_PhysicalObject_DamageRequest;
struct Talmor_PhysicalObject_DamageReport;

static const u32 TALMOR_DAMAGE_MAX_TRAIL_POINTS = 20;

class Talmor_EntityDamage
{
public:
    static constexpr u32 uDAMAGETYPE_BLUEPRINT_TYPE = 0x9643CB29u;
    static constexpr u32 uRESPONSE_BLUEPRINT_TYPE = 0x81D8F709u;

    virtual ~Talmor_EntityDamage() = default;

    u32 GetAttackerGuid() const { return m_uAttackerGuid; }
    u32 GetDamageTypeHash() const { return m_uDamageTypeHash; }

    // How much of a damage type a victim with this response blueprint takes: the value the
    // response (with its parents) sets for the type or its nearest ancestor; 1 without a
    // response or a value; 0 for an unknown type.
    static f32 GetDamageMultiplier(u32 uResponseHash, u32 uDamageTypeHash);
    // The game's handler of the engine's radial forces that name no single target.
    static void ApplyRadialForce(const Kelto_ApplyForceData& xForce, const Kelto_Vector_3& xCentre, u32 uSourceGuid,
                                 u32 uIgnoreGuid);
    // The reward a game container's explosion gives the one who last damaged it: only for a hit
    // of a shot (sequence id not 0) whose damage type does not opt out. True when it was sent.
    static bool SendLastDamagerReward(u32 uSourceGuid, u32 uLastDamagerGuid, u32 uLastSequenceId,
                                      u32 uLastDamageTypeHash);

    u32 m_uDamageTypeHash;
    const Kelto_Blueprint* m_pxItemBlueprint;
    u32 m_uAttackerGuid;
    u32 m_uInstigatorGuid;
    u32 m_uSequenceId;
    f32 m_fDamage;
    f32 m_fTime;
    // The item blueprint's hash as a record read from a message carried it (0: none); a record
    // made here names its blueprint above, or only its hash here, which its message carries.
    u32 m_uItemToken = 0;
};

class Talmor_EntityDamage_Request : public Talmor_EntityDamage
{
public:
    u32 m_uWeaponHash;
    // Whether another machine's message made this request (never a field of the message): what it names is
    // that machine's input, which the server refuses with a note where its own would be a fault to report.
    bool m_bFromAnotherMachine = false;
};

class Talmor_EntityDamage_RequestVictim : public Talmor_EntityDamage_Request
{
public:
    // The hit flags, as the ranged weapon sets them for each victim of its shot.
    static constexpr u32 uHIT_FLAG_BULLET_CAMERA = 0; // this victim's kill plays the bullet camera
    static constexpr u32 uHIT_FLAG_SCOPED = 1;        // the shot was fired through the scope
    static constexpr u32 uHIT_FLAG_NO_ALERT = 2;      // the hit raises no AI stimulus
    static constexpr u32 uHIT_FLAG_ZONE_KILL = 3;     // a critical zone was hit: a kill
    static constexpr u32 uHIT_FLAG_SPHERE_B = 4;      // the second critical sphere was hit
    static constexpr u32 uNUM_HIT_FLAGS = 6;

    Talmor_EntityDamage_RequestVictim() = default;
    // Every field given; the direction must be of unit length.
    Talmor_EntityDamage_RequestVictim(u32 uDamageTypeHash, const Kelto_Blueprint* pxItemBlueprint, u32 uAttackerGuid,
                                      u32 uInstigatorGuid, u32 uSequenceId, f32 fDamage, f32 fTime, u32 uWeaponHash,
                                      u32 uVictimGuid, const Kelto_Vector_3& xPosition,
                                      const Kelto_Vector_3& xDirection, const Kelto_Vector_3& xNormal, f32 fImpulse,
                                      const void* pxMaterialResponse, u32 uCollisionEffectHash, s32 iHitPart,
                                      s32 iSecondaryHitPart, s32 iContainerPartId, const bool abHitFlags[6]);

    // The victim's multiplier, then the victim itself; false when it is no damageable object.
    bool Apply();
    // What the victim's damage road reads of this request.
    void ToObjectRequest(Talmor_PhysicalObject_DamageRequest& rxOut) const;
    // The victim's response blueprint hash, 0 when it names none.
    static u32 GetVictimResponseHash(u32 uVictimGuid);

    u32 m_uVictimGuid;
    Kelto_Vector_3 m_xPosition;
    Kelto_Vector_3 m_xDirection;
    Kelto_Vector_3 m_xNormal;
    f32 m_fImpulse;
    const void* m_pxMaterialResponse;
    u32 m_uCollisionEffectHash;
    s32 m_iHitPart;
    s32 m_iSecondaryHitPart;
    s32 m_iContainerPartId;
    bool m_abHitFlags[6];
};

class Talmor_EntityDamage_RequestArea : public Talmor_EntityDamage_Request
{
public:
    // Plays a world hit of a ray of the area damage to every client machine; false without a hit.
    bool ApplyToEnvironment(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection,
                            const Kelto_LOS_Result& xResult);

    f32 m_fImpulse;
    u32 m_uIgnoreGuid;
    u32 m_uCollisionEffectHash;
};

// One body the radial search found.
struct Talmor_EntityDamage_PhysicsResult
{
    u32 m_uGuid = 999;
    s32 m_iContainerPartId = -1;
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    f32 m_fRadius = 1.0f;
};

// Each radial application has its own list: a victim's reaction may start another one
// while the first is still walking its results.
struct Talmor_EntityDamage_PhysicsResults
{
    static constexpr u32 uMAX_NUM_PHYSICS_RESULTS = 64;
    Talmor_EntityDamage_PhysicsResult m_axResults[uMAX_NUM_PHYSICS_RESULTS];
    u32 m_uNumResults = 0;
};

class Talmor_EntityDamage_RequestRadial : public Talmor_EntityDamage_RequestArea
{
public:
    // True when an actor or a body found around the centre took damage (traps do not count).
    bool Apply();
    bool ApplyToPhysicalObject(Talmor_ServerEntity_PhysicalObject& rxObject);
    bool ApplyToContainer(u32 uContainerGuid, const Talmor_EntityDamage_PhysicsResult& xEntry);

    f32 m_fRadiusFor100PercentDamage;
    f32 m_fRadiusFor0PercentDamage;
    bool m_bRequireLineOfSight;
    Kelto_Vector_3 m_xCentre;
};

class Talmor_EntityDamage_Apply : public Talmor_EntityDamage
{
public:
    Kelto_Vector_3 m_xPosition;
    Kelto_Vector_3 m_xDirection;
    Kelto_Vector_3 m_xNormal;
    u32 m_uCollisionEffectHash;
};

class Talmor_EntityDamage_ApplyToEntity : public Talmor_EntityDamage_Apply
{
public:
    u32 m_uVictimGuid;
    f32 m_fHealth;
    f32 m_fDamageApplied;
    const void* m_pxMaterialResponse;
    f32 m_fImpulse;
    s32 m_iHitPart;
    s32 m_iReactionPart;
    u32 m_auSkinElementFlags[2];
    s32 m_iContainerPartId;
    bool m_abFlags[3];
};

class Talmor_EntityDamage_ApplyExitToEntity : public Talmor_EntityDamage_Apply
{
public:
    u32 m_uVictimGuid;
    const void* m_pxMaterialResponse;
};

class Talmor_EntityDamage_ApplyToEnvironment : public Talmor_EntityDamage_Apply
{
public:
    u32 m_uHitEntityGuid;
    u16 m_uSurfaceId;
    u32 m_uCameraShakeHash;
};

class Talmor_EntityDamage_Trail
{
public:
    u32 m_uNumPoints;
    u32 m_uSplitIndex;
    Kelto_Vector_3 m_xOrigin;
    Kelto_Vector_3 m_axPoints[TALMOR_DAMAGE_MAX_TRAIL_POINTS];
    u32 m_uFirstOwnerGuid;
    u32 m_uSecondOwnerGuid;
};

// The common part of the six messages: the form, the writer, and the received bytes.
class Talmor_EntityDamage_MessageBase
{
public:
    static constexpr u32 uMAX_PLAIN_SIZE = 268;

    u16 GetMessageID() const { return m_bCompressed ? m_usCompressedID : m_usPlainID; }
    // The packed length (whole bytes) in multiplayer, else the plain size.
    u32 GetDataSize() const;
    const void* GetData() const;
    bool IsCompressed() const { return m_bCompressed; }

    // Reports of received messages too short for their form (shared by the six readers).
    static u32 GetNumRefused();

protected:
    Talmor_EntityDamage_MessageBase(u16 usPlainID, u16 usCompressedID, u32 uPlainSize);
    Talmor_EntityDamage_MessageBase(u16 usPlainID, u16 usCompressedID, u32 uPlainSize, const void* pData,
                                    u32 uDataSize);
    // A received message is read in the form its ID names, whatever this machine would send.
    void FollowID(u16 usID)
    {
        if (usID == m_usPlainID || usID == m_usCompressedID)
            m_bCompressed = usID == m_usCompressedID;
    }
    // The record of a received message, read by a reader of the message's class.
    template <class TMessage, class TRecord> static bool ReadAs(TRecord& rxRecord, const Kelto_Message& xMessage);
    // A plain image shorter than its record is refused and reported.
    bool CheckPlainSize();
    // A message carrying the data, from and to the GUIDs; null (reported) when none could be made.
    Kelto_Message* MakeMessage(u32 uFromGuid, u32 uToGuid) const;

    u16 m_usPlainID;
    u16 m_usCompressedID;
    u32 m_uPlainSize;
    bool m_bCompressed;
    Kelto_BitPacker m_xPacker;
    Kelto_BitUnpacker m_xUnpacker;
    u8 m_aucPlain[uMAX_PLAIN_SIZE];
    const u8* m_pucReceived;
    u32 m_uReceivedSize;
};

class Talmor_EntityDamage_Message_RequestVictim : public Talmor_EntityDamage_MessageBase
{
public:
    static constexpr u32 uPLAIN_SIZE = 108;
    Talmor_EntityDamage_Message_RequestVictim();
    Talmor_EntityDamage_Message_RequestVictim(const void* pData, u32 uDataSize);
    void WriteRecord(const Talmor_EntityDamage_RequestVictim& xRecord);
    // False when the data was refused; the record is then left as it was.
    bool ReadRecord(Talmor_EntityDamage_RequestVictim& rxRecord);
    static void Send(const Talmor_EntityDamage_RequestVictim& xRecord, u32 uFromGuid, u32 uToGuid, f32 fDelay,
                     u32 uIndex);
    static bool Read(Talmor_EntityDamage_RequestVictim& rxRecord, const Kelto_Message& xMessage);
};

class Talmor_EntityDamage_Message_RequestRadial : public Talmor_EntityDamage_MessageBase
{
public:
    static constexpr u32 uPLAIN_SIZE = 72;
    Talmor_EntityDamage_Message_RequestRadial();
    Talmor_EntityDamage_Message_RequestRadial(const void* pData, u32 uDataSize);
    void WriteRecord(const Talmor_EntityDamage_RequestRadial& xRecord);
    bool ReadRecord(Talmor_EntityDamage_RequestRadial& rxRecord);
    static void Send(const Talmor_EntityDamage_RequestRadial& xRecord, u32 uFromGuid, f32 fDelay, u32 uIndex);
    static bool Read(Talmor_EntityDamage_RequestRadial& rxRecord, const Kelto_Message& xMessage);
};

class Talmor_EntityDamage_Message_ApplyToEntity : public Talmor_EntityDamage_MessageBase
{
public:
    static constexpr u32 uPLAIN_SIZE = 116;
    Talmor_EntityDamage_Message_ApplyToEntity();
    Talmor_EntityDamage_Message_ApplyToEntity(const void* pData, u32 uDataSize);
    void WriteRecord(const Talmor_EntityDamage_ApplyToEntity& xRecord);
    bool ReadRecord(Talmor_EntityDamage_ApplyToEntity& rxRecord);
    static void Send(const Talmor_EntityDamage_ApplyToEntity& xRecord, u32 uFromGuid, u32 uToGuid);
    static bool Read(Talmor_EntityDamage_ApplyToEntity& rxRecord, const Kelto_Message& xMessage);
};

class Talmor_EntityDamage_Message_ApplyExitToEntity : public Talmor_EntityDamage_MessageBase
{
public:
    static constexpr u32 uPLAIN_SIZE = 80;
    Talmor_EntityDamage_Message_ApplyExitToEntity();
    Talmor_EntityDamage_Message_ApplyExitToEntity(const void* pData, u32 uDataSize);
    void WriteRecord(const Talmor_EntityDamage_ApplyExitToEntity& xRecord);
    bool ReadRecord(Talmor_EntityDamage_ApplyExitToEntity& rxRecord);
    static void Send(const Talmor_EntityDamage_ApplyExitToEntity& xRecord, u32 uFromGuid, u32 uToGuid, f32 fDelay,
                     u32 uIndex);
    static bool Read(Talmor_EntityDamage_ApplyExitToEntity& rxRecord, const Kelto_Message& xMessage);
};

class Talmor_EntityDamage_Message_ApplyToEnvironment : public Talmor_EntityDamage_MessageBase
{
public:
    static constexpr u32 uPLAIN_SIZE = 84;
    Talmor_EntityDamage_Message_ApplyToEnvironment();
    Talmor_EntityDamage_Message_ApplyToEnvironment(const void* pData, u32 uDataSize);
    void WriteRecord(const Talmor_EntityDamage_ApplyToEnvironment& xRecord);
    bool ReadRecord(Talmor_EntityDamage_ApplyToEnvironment& rxRecord);
    static void Send(const Talmor_EntityDamage_ApplyToEnvironment& xRecord, u32 uFromGuid, u32 uToGuid, f32 fDelay,
                     u32 uIndex);
    static bool Read(Talmor_EntityDamage_ApplyToEnvironment& rxRecord, const Kelto_Message& xMessage);
};

class Talmor_EntityDamage_Message_Trail : public Talmor_EntityDamage_MessageBase
{
public:
    static constexpr u32 uPLAIN_SIZE = 268;
    Talmor_EntityDamage_Message_Trail();
    Talmor_EntityDamage_Message_Trail(const void* pData, u32 uDataSize);
    void WriteRecord(const Talmor_EntityDamage_Trail& xRecord);
    // A trail of more points than the record holds is refused.
    bool ReadRecord(Talmor_EntityDamage_Trail& rxRecord);
    static void Send(const Talmor_EntityDamage_Trail& xRecord, u32 uFromGuid, f32 fDelay);
    static bool Read(Talmor_EntityDamage_Trail& rxRecord, const Kelto_Message& xMessage);
};

#endif
