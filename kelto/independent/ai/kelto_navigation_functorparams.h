#ifndef KELTO_NAVIGATION_FUNCTORPARAMS_H
#define KELTO_NAVIGATION_FUNCTORPARAMS_H

// The settings of one movement request as behaviour-tree data hold them: a parameter object
// per request, whose meta values resolve at run time for the requesting behaviour. A search
// functor reads its settings from one (ReadParams) and writes them back (WriteParams).
//
// Each class's block is its own u32 version (0), then its base's block, then its members;
// the type id is not stored. A block of another version is refused: the reader answers false
// and the owning node's parameters fail with it, since the data after an unread block cannot
// be found.

#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Kelto_Chunk_Stream;

namespace Kelto_Navigation
{
// Parameter kind ids; the navigation system's CreateFunctorParams builds them.
enum : u32
{
    FUNCTOR_PARAMS_TACTICAL_PATH = 10,
    FUNCTOR_PARAMS_PROXIMITY_PATH = 11,
    FUNCTOR_PARAMS_FLEE = 50,
    FUNCTOR_PARAMS_TACTICAL_FLEE = 51,
    FUNCTOR_PARAMS_DIRECTIONAL_FLEE = 52,
    FUNCTOR_PARAMS_BOUNDED_FLEE = 53,
    FUNCTOR_PARAMS_FLOOD = 100,
    FUNCTOR_PARAMS_DIRECTIONAL_SEARCH = 101,
    FUNCTOR_PARAMS_RANGED_SEARCH = 102,
};

class FunctorParams
{
public:
    static const u32 CHUNK_VERSION = 0;

    explicit FunctorParams(u32 uTypeID) : m_uTypeID(uTypeID) {}
    FunctorParams(const FunctorParams&) = default;
    FunctorParams& operator=(const FunctorParams&) = default;
    virtual ~FunctorParams() {}

    // False when a block (this class's or a base's) is of a version not known, or the stream
    // runs short; the object keeps its values for what was not read.
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    virtual void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const;
    // The kind ids of the class and its bases, and the id it was built with.
    virtual bool IsOfType(u32 uTypeID) const { return uTypeID == m_uTypeID; }

    u32 GetTypeID() const { return m_uTypeID; }

private:
    u32 m_uTypeID;
};

// The line-of-fire, cover-distance and avoidance terms of a tactical search (kinds 10 and 51).
// Each group is stored only when it is switched on.
struct TacticalParamsBlock
{
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const;

    bool m_bUseLineOfFire = false;
    f32 m_fLineOfFireFactor = 1.0f;
    bool m_bWantLineOfFire = false;
    // A position; the search uses its nearest waypoint.
    Vesk_MetaValue m_xLineOfFireTarget;
    bool m_bUseCoverDistance = false;
    f32 m_fCoverDistanceFactor = 1.0f;
    f32 m_fCoverReferenceDistance = 0.0f;
    bool m_bAvoid = false;
    f32 m_fAvoidFactor = 1.0f;
    Vesk_MetaValue m_xAvoidRadius;
    Vesk_MetaValue m_xAvoidPosition;

    TacticalParamsBlock();
};

class TacticalPathParams : public FunctorParams
{
public:
    TacticalPathParams() : FunctorParams(FUNCTOR_PARAMS_TACTICAL_PATH) {}
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    bool IsOfType(u32 uTypeID) const override
    {
        return uTypeID == FUNCTOR_PARAMS_TACTICAL_PATH || FunctorParams::IsOfType(uTypeID);
    }

    TacticalParamsBlock m_xTactical;
};

class ProximityPathParams : public FunctorParams
{
public:
    ProximityPathParams();
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    bool IsOfType(u32 uTypeID) const override
    {
        return uTypeID == FUNCTOR_PARAMS_PROXIMITY_PATH || FunctorParams::IsOfType(uTypeID);
    }

    Vesk_MetaValue m_xProximityPosition;
    f32 m_fRadius = 5.0f;
    f32 m_fInsideFactor = 1.0f;
    f32 m_fOutsideFactor = 1.0f;
};

class FleeParams : public FunctorParams
{
public:
    explicit FleeParams(u32 uTypeID = FUNCTOR_PARAMS_FLEE);
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    bool IsOfType(u32 uTypeID) const override
    {
        return uTypeID == FUNCTOR_PARAMS_FLEE || FunctorParams::IsOfType(uTypeID);
    }

    Vesk_MetaValue m_xFleeOrigin;
    f32 m_fFleeDistance = 20.0f;
};

class TacticalFleeParams : public FleeParams
{
public:
    TacticalFleeParams() : FleeParams(FUNCTOR_PARAMS_TACTICAL_FLEE) {}
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    bool IsOfType(u32 uTypeID) const override
    {
        return uTypeID == FUNCTOR_PARAMS_TACTICAL_FLEE || FleeParams::IsOfType(uTypeID);
    }

    TacticalParamsBlock m_xTactical;
};

class DirectionalFleeParams : public FleeParams
{
public:
    DirectionalFleeParams();
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    bool IsOfType(u32 uTypeID) const override
    {
        return uTypeID == FUNCTOR_PARAMS_DIRECTIONAL_FLEE || FleeParams::IsOfType(uTypeID);
    }

    Vesk_MetaValue m_xDirection;
};

class BoundedFleeParams : public FleeParams
{
public:
    BoundedFleeParams();
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    bool IsOfType(u32 uTypeID) const override
    {
        return uTypeID == FUNCTOR_PARAMS_BOUNDED_FLEE || FleeParams::IsOfType(uTypeID);
    }

    f32 m_fBoundRadius = 20.0f;
    Vesk_MetaValue m_xCentralPosition;
};

class FloodParams : public FunctorParams
{
public:
    explicit FloodParams(u32 uTypeID = FUNCTOR_PARAMS_FLOOD) : FunctorParams(uTypeID) {}
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    bool IsOfType(u32 uTypeID) const override
    {
        return uTypeID == FUNCTOR_PARAMS_FLOOD || FunctorParams::IsOfType(uTypeID);
    }

    f32 m_fMaxCost = 20.0f;
};

// Carries the flood's maximum cost too; the directional search neither reads nor writes it.
class DirectionalSearchParams : public FloodParams
{
public:
    explicit DirectionalSearchParams(u32 uTypeID = FUNCTOR_PARAMS_DIRECTIONAL_SEARCH);
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    bool IsOfType(u32 uTypeID) const override
    {
        return uTypeID == FUNCTOR_PARAMS_DIRECTIONAL_SEARCH || FloodParams::IsOfType(uTypeID);
    }

    Vesk_MetaValue m_xDirection;
};

class RangedSearchParams : public DirectionalSearchParams
{
public:
    RangedSearchParams() : DirectionalSearchParams(FUNCTOR_PARAMS_RANGED_SEARCH) {}
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    bool IsOfType(u32 uTypeID) const override
    {
        return uTypeID == FUNCTOR_PARAMS_RANGED_SEARCH || DirectionalSearchParams::IsOfType(uTypeID);
    }

    f32 m_fMinDistance = 20.0f;
};

// The parameter object of a base kind, or null for an id without one (no report).
FunctorParams* CreateBaseFunctorParams(u32 uTypeID);
} // namespace Kelto_Navigation

#endif
