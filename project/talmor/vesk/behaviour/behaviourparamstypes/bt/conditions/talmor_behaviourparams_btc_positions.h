/*
 * Declares three parameter classes built on the condition base, each adding public values and
 * versioned stream methods. Two of them hold only meta values; the third also owns a functor
 * parameter object through a raw pointer and for that reason cannot be copied.
 */
#ifndef TALMOR_BEHAVIOURPARAMS_BTC_POSITIONS_H
#define TALMOR_BEHAVIOURPARAMS_BTC_POSITIONS_H

// Parameters of the position conditions: whether the soldier stands at an emerge point,
// whether a navigation position search finds a place, and the tactical-node condition
// that trees still name although no brain runs it.

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

namespace Kelto_Navigation
{
// The pointer member needs no more than this declaration; code that deletes or streams the object
// has to include the full functor header.
class FunctorParams;
}

// GetName and the registered node type speak of the tactical node, so look for this class under
// that name and not under its own.
class Talmor_BehaviourParams_BTC_HasEncounteredEnemy : public Vesk_BehaviourParams_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;

    Talmor_BehaviourParams_BTC_HasEncounteredEnemy(u32 uParamsType, u32 uBehaviourType);
    ~Talmor_BehaviourParams_BTC_HasEncounteredEnemy() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Should Use Tactical Node"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xValue;
};

// Its four values are streamed in the order of their declaration.
class Talmor_BehaviourParams_BTC_IsAtEmergePoint : public Vesk_BehaviourParams_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Talmor_BehaviourParams_BTC_IsAtEmergePoint(u32 uParamsType, u32 uBehaviourType);
    ~Talmor_BehaviourParams_BTC_IsAtEmergePoint() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Is At Emerge Point"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xCoverPoint;
    Vesk_MetaValue m_xPosition;
    Vesk_MetaValue m_xDistance;
    Vesk_MetaValue m_xReturnAnimation;
};

class Talmor_BehaviourParams_BTC_CanChoosePosition : public Vesk_BehaviourParams_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;
    // Starting value of m_iFunctorKind; a read replaces it with the kind found in the stream.
    static const s32 iPOSITION_SEARCH_KIND = 2003;

    Talmor_BehaviourParams_BTC_CanChoosePosition(u32 uParamsType, u32 uBehaviourType);
    ~Talmor_BehaviourParams_BTC_CanChoosePosition() override;
    // A copy would hold the same m_pxFunctorParams and both destructors would delete it, so
    // copying is ruled out.
    Talmor_BehaviourParams_BTC_CanChoosePosition(const Talmor_BehaviourParams_BTC_CanChoosePosition&) = delete;
    Talmor_BehaviourParams_BTC_CanChoosePosition& operator=(const Talmor_BehaviourParams_BTC_CanChoosePosition&) = delete;

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Can Choose Position"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    // The parameter kinds that carry no object and so no block.
    static bool IsKindWithoutParams(s32 iKind);
    // Takes the object (null for none).
    void SetFunctorParams(s32 iKind, Kelto_Navigation::FunctorParams* pxParams);

    s32 m_iFunctorKind;
    // Kind of the object in m_pxFunctorParams; the starting value 0 goes with no object. Change it
    // through SetFunctorParams so that it stays in step with the pointer.
    s32 m_iFunctorParamsKind;
    // Owned, and null when the kind carries no object.
    Kelto_Navigation::FunctorParams* m_pxFunctorParams;
    // Follows the functor object's block in the stream, so it can be found only after that object
    // has read its own part.
    Vesk_MetaValue m_xSearchPosition;
    Vesk_MetaValue m_xResult;
};

#endif
