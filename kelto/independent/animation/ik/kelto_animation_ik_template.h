/*
 * Splits IK data from the live chains made from it, so that one loaded template can set up many
 * animations. A template reads its body by making the chain template that each type word names and
 * letting it read itself; CreateChains later walks the same list and gives the built chains to a
 * solver. Ownership runs downwards, from the template system to templates, chain templates and
 * their bone arrays. Templates must therefore be loaded before a solver asks for them by hash, and
 * Shutdown ends the life of all that are registered.
 */
#ifndef KELTO_ANIMATION_IK_TEMPLATE_H
#define KELTO_ANIMATION_IK_TEMPLATE_H

// IK set-ups as data: a template is a named list of chain templates read from an "IKTM"
// chunk; each chain template describes one chain (kind, bones, tuning) and builds it. The
// template system keeps every loaded template by the hash of its name.

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Animation;
class Kelto_Animation_IK_Chain;
class Kelto_Animation_IK_Solver;
class Kelto_Chunk_IK_Receiver;
class Kelto_Chunk_Stream;

// Holds what all kinds of chain share. A derived class adds its own fields, reads them after
// calling this class's reader, and calls ApplySettings on the chain it builds.
class Kelto_Animation_IK_Template_Chain
{
public:
    // These numbers are the type words in the chunk, so changing one would make existing data
    // build the wrong kind of chain.
    enum
    {
        TYPE_LOS = 0,
        TYPE_MARKER_POINT = 1,
        TYPE_TAIL = 2,
    };
    // The bits are read from the chunk as they stand. FLAG_SECOND_BONES also decides the layout,
    // because a second ID array and its strings are present only when it is set.
    enum
    {
        FLAG_ROOT_BONE_SHIFT = 0x1,
        FLAG_POSITION_SMOOTHING = 0x2,
        FLAG_ANGLE_SMOOTHING = 0x4,
        FLAG_SECOND_BONES = 0x8,
    };

    Kelto_Animation_IK_Template_Chain();
    // Virtual because a template deletes its chains through pointers to this base class.
    virtual ~Kelto_Animation_IK_Template_Chain();
    // A copy would share the bone arrays, and both destructors would delete them.
    Kelto_Animation_IK_Template_Chain(const Kelto_Animation_IK_Template_Chain&) = delete;
    Kelto_Animation_IK_Template_Chain& operator=(const Kelto_Animation_IK_Template_Chain&) = delete;

    // Makes a new chain on every call. CreateChains marks it as owned by the solver; a null result
    // is asserted on and skipped.
    virtual Kelto_Animation_IK_Chain* CreateChain(Kelto_Animation* pxAnimation) = 0;
    virtual s32 GetType() const = 0;
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    virtual void ApplySettings(Kelto_Animation_IK_Chain& rxChain) const;

    u32 GetFlags() const { return m_uFlags; }
    // Counts the closing -1 as well, so a chain of 3 bones gives 4.
    u32 GetBoneCount() const { return m_uBoneCount; }
    const s32* GetBoneIDs() const { return m_piBoneIDs; }
    const s32* GetSecondBoneIDs() const { return m_piSecondBoneIDs; }
    f32 GetPositionSmoothingSpeed() const { return m_fPositionSmoothingSpeed; }
    f32 GetAngleSmoothingSpeed() const { return m_fAngleSmoothingSpeed; }
    f32 GetNearDistance() const { return m_fNearDistance; }
    f32 GetFarDistance() const { return m_fFarDistance; }
    f32 GetReferenceFOVDegrees() const { return m_fReferenceFOV; }
    f32 GetReachMargin() const { return m_fReachMargin; }
    f32 GetMoveLimit() const { return m_fMoveLimit; }
    u32 GetKey() const { return m_uKey; }

protected:
    u32 m_uFlags;
    u32 m_uBoneCount;
    s32* m_piBoneIDs;
    // Null unless FLAG_SECOND_BONES was set in the data; otherwise it has m_uBoneCount entries,
    // like the first array.
    s32* m_piSecondBoneIDs;
    f32 m_fPositionSmoothingSpeed;
    f32 m_fAngleSmoothingSpeed;
    f32 m_fNearDistance;
    f32 m_fFarDistance;
    // In degrees; ApplySettings converts it to radians.
    f32 m_fReferenceFOV;
    f32 m_fReachMargin;
    f32 m_fMoveLimit;
    // The key under which the solver files the chain. It stays 0 for data older than version 2.
    u32 m_uKey;
};

class Kelto_Animation_IK_Template_Chain_LOS : public Kelto_Animation_IK_Template_Chain
{
public:
    Kelto_Animation_IK_Template_Chain_LOS();
    Kelto_Animation_IK_Chain* CreateChain(Kelto_Animation* pxAnimation) override;
    s32 GetType() const override { return TYPE_LOS; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    const Kelto_Vector_3& GetDirection() const { return m_xDirection; }
    u32 GetFreezeMask() const { return m_uFreezeMask; }

private:
    // Kept at the length found in the data; CreateChain normalises a copy.
    Kelto_Vector_3 m_xDirection;
    u32 m_uFreezeMask;
};

class Kelto_Animation_IK_Template_Chain_MarkerPoint : public Kelto_Animation_IK_Template_Chain
{
public:
    Kelto_Animation_IK_Template_Chain_MarkerPoint();
    Kelto_Animation_IK_Chain* CreateChain(Kelto_Animation* pxAnimation) override;
    s32 GetType() const override { return TYPE_MARKER_POINT; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void SetMarkerName(const char* szName);
    u32 GetMarkerHash() const { return m_uMarkerHash; }
    u32 GetOptions() const { return m_uOptions; }

private:
    u32 m_uMarkerHash;
    u32 m_uOptions;
};

class Kelto_Animation_IK_Template_Chain_Tail : public Kelto_Animation_IK_Template_Chain
{
public:
    Kelto_Animation_IK_Template_Chain_Tail();
    Kelto_Animation_IK_Chain* CreateChain(Kelto_Animation* pxAnimation) override;
    s32 GetType() const override { return TYPE_TAIL; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    f32 GetVelocityGain() const { return m_fVelocityGain; }
    f32 GetDamping() const { return m_fDamping; }
    f32 GetGravityStep() const { return m_fGravityStep; }
    f32 GetStiffness() const { return m_fStiffness; }
    f32 GetParentCounterRotation() const { return m_fParentCounterRotation; }
    f32 GetCollisionRadius() const { return m_fCollisionRadius; }
    bool GetEnvironmentCollision() const { return m_bEnvironmentCollision; }

private:
    f32 m_fVelocityGain;
    f32 m_fDamping;
    f32 m_fGravityStep;
    f32 m_fStiffness;
    f32 m_fParentCounterRotation;
    f32 m_fCollisionRadius;
    bool m_bEnvironmentCollision;
};

class Kelto_Animation_IK_Template
{
public:
    // Registers itself under the hash of the name.
    explicit Kelto_Animation_IK_Template(const char* szName);
    ~Kelto_Animation_IK_Template();
    // A copy would delete the same chain templates a second time, and only one object can hold the
    // index entry for a hash.
    Kelto_Animation_IK_Template(const Kelto_Animation_IK_Template&) = delete;
    Kelto_Animation_IK_Template& operator=(const Kelto_Animation_IK_Template&) = delete;

    // The chunk body after the name.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void CreateChains(Kelto_Animation_IK_Solver& rxSolver, Kelto_Animation* pxAnimation) const;

    u32 GetHashID() const { return m_uHashID; }
    const Kelto_String& GetName() const { return m_xName; }
    u32 GetChainTemplateCount() const { return m_uChainCount; }
    // Null for an entry whose read failed.
    const Kelto_Animation_IK_Template_Chain* GetChainTemplate(u32 uIndex) const
    {
        return uIndex < m_uChainCount ? m_ppxChains[uIndex] : nullptr;
    }
    u32 GetReserved() const { return m_uReserved; }

private:
    void DeleteChains();

    u32 m_uHashID;
    Kelto_String m_xName;
    // Length of m_ppxChains, set before the entries are read, so after a failed read it also
    // counts entries that are null.
    u32 m_uChainCount;
    Kelto_Animation_IK_Template_Chain** m_ppxChains;
    // Read from the chunk and kept for GetReserved; building the chains does not use it.
    u32 m_uReserved;
};

// Has only static functions, all working on one index for the whole program. Templates enter and
// leave it through their constructor and destructor, so other code has no need to call the
// register functions itself.
class Kelto_Animation_IK_TemplateSystem
{
public:
    static void Initialise();
    static void Shutdown();
    static void Reset();
    static Kelto_Animation_IK_Template* FindTemplate(u32 uHash);
    static void RegisterTemplate(Kelto_Animation_IK_Template* pxTemplate);
    static void UnregisterTemplate(Kelto_Animation_IK_Template* pxTemplate);
    static s32 GetTemplateCount();
    // What the "IKTM" chunk reader hands its templates to.
    static Kelto_Chunk_IK_Receiver& GetChunkReceiver();
};

#endif
