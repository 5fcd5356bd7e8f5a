/*
 * Loads and saves the settings objects of movement requests and builds them from their kind ids.
 * Each read makes a local FunctorParamsReader that checks the version, hands over to the base
 * class's read on the same stream, then takes the members in the order the matching write put
 * them. The reader's flag stays false after the first failure, so the && chains stop there and the
 * failure reaches the caller. A loader must know the kind id beforehand, create the object from it
 * and then call its virtual read.
 */
#include "kelto/independent/ai/kelto_navigation_functorparams.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/core/kelto_memorymanager.h"

namespace
{
const Kelto_Vector_3 xZERO(0.0f, 0.0f, 0.0f);

// Gives vector settings a constant zero, so they hold a defined value before a stream or a caller
// sets them.
Vesk_MetaValue ConstantVector()
{
    return Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(xZERO));
}

Vesk_MetaValue ConstantFloat(f32 fValue)
{
    return Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(fValue));
}

// Reads fields while the stream has them; once one is missing or refused nothing more is
// read, since the fields after it cannot be found.
class FunctorParamsReader
{
public:
    // Keeps a reference, so the stream must outlive the reader; here each reader is a local of one
    // read call.
    explicit FunctorParamsReader(Kelto_Chunk_Stream& rxStream) : m_rxStream(rxStream) {}

    bool Version()
    {
        u32 uVersion = 0;
        // Without this early return a stream too short for the version would leave uVersion at 0,
        // which is CHUNK_VERSION itself.
        if (!Field(uVersion))
            return false;
        m_bOk = Kelto_Chunk_CheckVersion(uVersion, true, Kelto_Navigation::FunctorParams::CHUNK_VERSION);
        return m_bOk;
    }
    template <class T> bool Field(T& rxValue)
    {
        // Tested before the extraction, so a short stream leaves rxValue as it was: with 3 bytes
        // left an f32, which needs 4, is refused and nothing is consumed.
        if (m_bOk && m_rxStream.GetBytesLeft() < Size(rxValue))
            m_bOk = false;
        if (m_bOk)
            m_rxStream >> rxValue;
        return m_bOk;
    }
    bool Meta(Vesk_MetaValue& rxValue)
    {
        if (m_bOk)
            m_bOk = rxValue.ReadFromChunkStream(m_rxStream);
        return m_bOk;
    }
    // bRead is worked out before this call is entered, so it is the && in the callers that keeps a
    // base from being read after a refused version.
    bool Base(bool bRead)
    {
        m_bOk = m_bOk && bRead;
        return m_bOk;
    }
    bool Ok() const { return m_bOk; }

private:
    // Stored sizes, which need not be sizeof: a bool takes one byte in the stream. A new field
    // type needs its own overload; a u16, for instance, converts equally well to all three, so the
    // call would not compile.
    static u32 Size(const bool&) { return 1; }
    static u32 Size(const f32&) { return 4; }
    static u32 Size(const u32&) { return 4; }

    Kelto_Chunk_Stream& m_rxStream;
    bool m_bOk = true;
};
} // namespace

// ---------------------------------------------------------------------------

bool Kelto_Navigation::FunctorParams::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    FunctorParamsReader xReader(rxStream);
    return xReader.Version();
}

void Kelto_Navigation::FunctorParams::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    // The derived classes inherit this constant and the reader compares with it too, so raising it
    // changes the version of all the kinds at once.
    rxStream << CHUNK_VERSION;
}

Kelto_Navigation::TacticalParamsBlock::TacticalParamsBlock()
    : m_xLineOfFireTarget(ConstantVector()), m_xAvoidRadius(ConstantFloat(0.0f)), m_xAvoidPosition(ConstantVector())
{
}

// Has no version of its own; the owning class's version covers its layout. A group whose switch is
// off keeps the values the object already had.
bool Kelto_Navigation::TacticalParamsBlock::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    FunctorParamsReader xReader(rxStream);
    // The results of the inner chains are dropped because the reader remembers a failure and Ok
    // reports it. A group cut short leaves its switch on, so the return value has to be heeded
    // before the block is used.
    if (xReader.Field(m_bUseLineOfFire) && m_bUseLineOfFire)
        xReader.Field(m_fLineOfFireFactor) && xReader.Field(m_bWantLineOfFire) && xReader.Meta(m_xLineOfFireTarget);
    if (xReader.Field(m_bUseCoverDistance) && m_bUseCoverDistance)
        xReader.Field(m_fCoverDistanceFactor) && xReader.Field(m_fCoverReferenceDistance);
    if (xReader.Field(m_bAvoid) && m_bAvoid)
        xReader.Field(m_fAvoidFactor) && xReader.Meta(m_xAvoidRadius) && xReader.Meta(m_xAvoidPosition);
    return xReader.Ok();
}

void Kelto_Navigation::TacticalParamsBlock::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    // The switch goes first because the reader decides from it whether the group follows. With all
    // three off the block is 3 bytes; with only cover distance on it is 1 + 1 + 4 + 4 + 1 = 11.
    // The values of a group that is off are not saved, and a fresh object loads with its defaults
    // in their place.
    rxStream << m_bUseLineOfFire;
    if (m_bUseLineOfFire)
    {
        rxStream << m_fLineOfFireFactor << m_bWantLineOfFire;
        m_xLineOfFireTarget.WriteToChunkStream(rxStream);
    }
    rxStream << m_bUseCoverDistance;
    if (m_bUseCoverDistance)
        rxStream << m_fCoverDistanceFactor << m_fCoverReferenceDistance;
    rxStream << m_bAvoid;
    if (m_bAvoid)
    {
        rxStream << m_fAvoidFactor;
        m_xAvoidRadius.WriteToChunkStream(rxStream);
        m_xAvoidPosition.WriteToChunkStream(rxStream);
    }
}

bool Kelto_Navigation::TacticalPathParams::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    FunctorParamsReader xReader(rxStream);
    // The base call is qualified to bypass virtual dispatch; unqualified it would enter this
    // override again. The tactical block comes last, so its own result can be returned directly.
    return xReader.Version() && xReader.Base(FunctorParams::ReadFromChunkStream(rxStream)) &&
           m_xTactical.ReadFromChunkStream(rxStream);
}

void Kelto_Navigation::TacticalPathParams::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << CHUNK_VERSION;
    FunctorParams::WriteToChunkStream(rxStream);
    m_xTactical.WriteToChunkStream(rxStream);
}

Kelto_Navigation::ProximityPathParams::ProximityPathParams()
    : FunctorParams(FUNCTOR_PARAMS_PROXIMITY_PATH), m_xProximityPosition(ConstantVector())
{
}

bool Kelto_Navigation::ProximityPathParams::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    FunctorParamsReader xReader(rxStream);
    // Follows the write order exactly. A stream that ends after the radius leaves position and
    // radius loaded, both factors unchanged, and answers false.
    return xReader.Version() && xReader.Base(FunctorParams::ReadFromChunkStream(rxStream)) &&
           xReader.Meta(m_xProximityPosition) && xReader.Field(m_fRadius) && xReader.Field(m_fInsideFactor) &&
           xReader.Field(m_fOutsideFactor);
}

void Kelto_Navigation::ProximityPathParams::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << CHUNK_VERSION;
    FunctorParams::WriteToChunkStream(rxStream);
    m_xProximityPosition.WriteToChunkStream(rxStream);
    rxStream << m_fRadius << m_fInsideFactor << m_fOutsideFactor;
}

// The id comes from the most derived class, so GetTypeID on a bounded flee answers 53 and not 50.
Kelto_Navigation::FleeParams::FleeParams(u32 uTypeID) : FunctorParams(uTypeID), m_xFleeOrigin(ConstantVector()) {}

bool Kelto_Navigation::FleeParams::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    FunctorParamsReader xReader(rxStream);
    return xReader.Version() && xReader.Base(FunctorParams::ReadFromChunkStream(rxStream)) &&
           xReader.Meta(m_xFleeOrigin) && xReader.Field(m_fFleeDistance);
}

void Kelto_Navigation::FleeParams::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << CHUNK_VERSION;
    FunctorParams::WriteToChunkStream(rxStream);
    m_xFleeOrigin.WriteToChunkStream(rxStream);
    rxStream << m_fFleeDistance;
}

bool Kelto_Navigation::TacticalFleeParams::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    FunctorParamsReader xReader(rxStream);
    // The base here is the flee block, which itself starts with a version and the root block, so
    // three versions (12 bytes) come before the flee origin.
    return xReader.Version() && xReader.Base(FleeParams::ReadFromChunkStream(rxStream)) &&
           m_xTactical.ReadFromChunkStream(rxStream);
}

void Kelto_Navigation::TacticalFleeParams::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << CHUNK_VERSION;
    FleeParams::WriteToChunkStream(rxStream);
    m_xTactical.WriteToChunkStream(rxStream);
}

Kelto_Navigation::DirectionalFleeParams::DirectionalFleeParams()
    : FleeParams(FUNCTOR_PARAMS_DIRECTIONAL_FLEE), m_xDirection(ConstantVector())
{
}

bool Kelto_Navigation::DirectionalFleeParams::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    FunctorParamsReader xReader(rxStream);
    return xReader.Version() && xReader.Base(FleeParams::ReadFromChunkStream(rxStream)) && xReader.Meta(m_xDirection);
}

void Kelto_Navigation::DirectionalFleeParams::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << CHUNK_VERSION;
    FleeParams::WriteToChunkStream(rxStream);
    m_xDirection.WriteToChunkStream(rxStream);
}

Kelto_Navigation::BoundedFleeParams::BoundedFleeParams()
    : FleeParams(FUNCTOR_PARAMS_BOUNDED_FLEE), m_xCentralPosition(ConstantVector())
{
}

bool Kelto_Navigation::BoundedFleeParams::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    FunctorParamsReader xReader(rxStream);
    // The radius precedes the meta value here, the reverse of the proximity block, and the write
    // below does the same. Swapping either side alone would make the reader take meta value bytes
    // for a radius.
    return xReader.Version() && xReader.Base(FleeParams::ReadFromChunkStream(rxStream)) &&
           xReader.Field(m_fBoundRadius) && xReader.Meta(m_xCentralPosition);
}

void Kelto_Navigation::BoundedFleeParams::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << CHUNK_VERSION;
    FleeParams::WriteToChunkStream(rxStream);
    rxStream << m_fBoundRadius;
    m_xCentralPosition.WriteToChunkStream(rxStream);
}

bool Kelto_Navigation::FloodParams::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    FunctorParamsReader xReader(rxStream);
    // The whole flood block is 12 bytes: its version, the root's version and the cost.
    return xReader.Version() && xReader.Base(FunctorParams::ReadFromChunkStream(rxStream)) &&
           xReader.Field(m_fMaxCost);
}

void Kelto_Navigation::FloodParams::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << CHUNK_VERSION;
    FunctorParams::WriteToChunkStream(rxStream);
    rxStream << m_fMaxCost;
}

Kelto_Navigation::DirectionalSearchParams::DirectionalSearchParams(u32 uTypeID)
    : FloodParams(uTypeID), m_xDirection(ConstantVector())
{
}

bool Kelto_Navigation::DirectionalSearchParams::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    FunctorParamsReader xReader(rxStream);
    // The flood block has to be read even though the direction is what this class adds: it holds
    // the maximum cost, and skipping it would leave the stream in front of the wrong data.
    return xReader.Version() && xReader.Base(FloodParams::ReadFromChunkStream(rxStream)) && xReader.Meta(m_xDirection);
}

void Kelto_Navigation::DirectionalSearchParams::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << CHUNK_VERSION;
    FloodParams::WriteToChunkStream(rxStream);
    m_xDirection.WriteToChunkStream(rxStream);
}

bool Kelto_Navigation::RangedSearchParams::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    FunctorParamsReader xReader(rxStream);
    // Four levels deep, so the stream holds four versions (16 bytes), then maximum cost, direction
    // and minimum distance. The versions come outermost class first, the members innermost base
    // first.
    return xReader.Version() && xReader.Base(DirectionalSearchParams::ReadFromChunkStream(rxStream)) &&
           xReader.Field(m_fMinDistance);
}

void Kelto_Navigation::RangedSearchParams::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << CHUNK_VERSION;
    DirectionalSearchParams::WriteToChunkStream(rxStream);
    rxStream << m_fMinDistance;
}

// The caller owns the result and can delete it through the base pointer, as the destructor is
// virtual. A new kind needs its case here as well as its id and class, or its id gives null.
Kelto_Navigation::FunctorParams* Kelto_Navigation::CreateBaseFunctorParams(u32 uTypeID)
{
    switch (uTypeID)
    {
    case FUNCTOR_PARAMS_TACTICAL_PATH: return KELTO_NEW TacticalPathParams();
    case FUNCTOR_PARAMS_PROXIMITY_PATH: return KELTO_NEW ProximityPathParams();
    case FUNCTOR_PARAMS_FLEE: return KELTO_NEW FleeParams(FUNCTOR_PARAMS_FLEE);
    case FUNCTOR_PARAMS_TACTICAL_FLEE: return KELTO_NEW TacticalFleeParams();
    case FUNCTOR_PARAMS_DIRECTIONAL_FLEE: return KELTO_NEW DirectionalFleeParams();
    case FUNCTOR_PARAMS_BOUNDED_FLEE: return KELTO_NEW BoundedFleeParams();
    case FUNCTOR_PARAMS_FLOOD: return KELTO_NEW FloodParams(FUNCTOR_PARAMS_FLOOD);
    case FUNCTOR_PARAMS_DIRECTIONAL_SEARCH: return KELTO_NEW DirectionalSearchParams(FUNCTOR_PARAMS_DIRECTIONAL_SEARCH);
    case FUNCTOR_PARAMS_RANGED_SEARCH: return KELTO_NEW RangedSearchParams();
    default: return nullptr;
    }
}
