#ifndef VESK_BEHAVIOURPARAMS_BTD_MOVEMENT_H
#define VESK_BEHAVIOURPARAMS_BTD_MOVEMENT_H

// The parameters of the decorators that change how the actor below them moves or where it
// stands: the Movement Speed's normalised speed, the Modify Path Find's path-search set-up and
// the Lock Node's location node.

#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

namespace Kelto_Navigation
{
class FunctorParams;
}

class Vesk_BehaviourParams_BTD_Speed : public Vesk_BehaviourParams_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;

    Vesk_BehaviourParams_BTD_Speed(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTD_Base(uParamsType, uBehaviourType),
          m_xSpeed(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(0.5f))
    {
    }
    ~Vesk_BehaviourParams_BTD_Speed() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Movement Speed"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xSpeed;
};

class Vesk_BehaviourParams_BTD_ModifyPathFind : public Vesk_BehaviourParams_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 3;

    Vesk_BehaviourParams_BTD_ModifyPathFind(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTD_Base(uParamsType, uBehaviourType), m_iSearchFunctorType(10), m_iTestParamsType(0),
          m_iRefineFunctorType(511)
    {
    }
    ~Vesk_BehaviourParams_BTD_ModifyPathFind() override;

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Modify Path Find"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    // The engine's kinds of settings objects; each stores a block of its own, so one that
    // cannot be made (no navigation system) cannot be stepped over either.
    static bool MakesTestParams(s32 iType);
    // Takes the object (made by the navigation system's CreateFunctorParams, or null); the one
    // held before is given back to the navigation system.
    void SetTestParams(Kelto_Navigation::FunctorParams* pxParams);

    s32 m_iSearchFunctorType;
    s32 m_iTestParamsType;
    // The search's settings for the moving behaviour; owned, null when the type makes none.
    Kelto_Navigation::FunctorParams* m_pxTestParams = nullptr;
    s32 m_iRefineFunctorType;

private:
    // Versions 1 and 2 search with type 11 and store its test parameters' fields.
    static const s32 iOLDER_LAYOUT_SEARCH_TYPE = 11;
    // False (after a report, without test parameters) when the stored fields run short.
    bool ReadOlderLayout(Kelto_Chunk_Stream& xStream, u32 uVersion);
};

class Vesk_BehaviourParams_BTD_LockNode : public Vesk_BehaviourParams_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;

    Vesk_BehaviourParams_BTD_LockNode(u32 uParamsType, u32 uBehaviourType) : Vesk_BehaviourParams_BTD_Base(uParamsType, uBehaviourType)
    {
    }
    ~Vesk_BehaviourParams_BTD_LockNode() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Lock Node"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    // An Object value naming the node; the default does not resolve.
    Vesk_MetaValue m_xNode;
};

#endif
