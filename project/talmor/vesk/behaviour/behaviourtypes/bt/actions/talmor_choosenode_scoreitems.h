#ifndef TALMOR_CHOOSENODE_SCOREITEMS_H
#define TALMOR_CHOOSENODE_SCOREITEMS_H

// The game's criteria of node choice. Two classes take the place of the framework's
// node-type and object-type items (their blocks carry a version word of their own in
// front, and the object-type item gathers actors and tactical nodes too); eight kinds of
// its own rate sniper points, cover points, tactical nodes, searched nodes, facing and
// death. The framework's item factories ask the two hooks below first.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_choosenode_scoreitems.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Vesk_ChooseNode_PickItem;

enum TALMOR_CHOOSENODE_SCOREITEM_TYPE : u32
{
    TALMOR_CHOOSENODE_SCOREITEM_SNIPERPOINT_EXPOSURE = 100000,
    TALMOR_CHOOSENODE_SCOREITEM_SNIPERPOINT_SCORE = 100001,
    TALMOR_CHOOSENODE_SCOREITEM_ISCONNECTEDTO = 100002,
    TALMOR_CHOOSENODE_SCOREITEM_FACESTOWARDS = 100003,
    TALMOR_CHOOSENODE_SCOREITEM_COVERPOINT_DROPBODYOK = 100004,
    TALMOR_CHOOSENODE_SCOREITEM_SET_FOR_SEARCH = 100005,
    TALMOR_CHOOSENODE_SCOREITEM_SNIPERPOINT_EXCLUDECURRENT = 100006,
    TALMOR_CHOOSENODE_SCOREITEM_ISDEAD = 100007,
};

enum TALMOR_CHOOSENODE_OBJECT_TYPE : u32
{
    TALMOR_CHOOSENODE_OBJECT_PLAYER_ACTOR = 3,
    TALMOR_CHOOSENODE_OBJECT_AI_ACTOR = 1000,
    TALMOR_CHOOSENODE_OBJECT_TACTICAL_NODE = 1001,
};

// The game's item of the type, or null for a type it leaves to the framework.
Vesk_ChooseNode_ScoreItem* Talmor_ChooseNode_CreateScoreItem(u32 uType);
// The game has no pick items of its own: null for every type.
Vesk_ChooseNode_PickItem* Talmor_ChooseNode_CreatePickItem(u32 uType);
// Hands both hooks to the framework's factories (null takes them back).
void Talmor_ChooseNode_InstallHooks(bool bInstall);

class Talmor_ChooseNode_ScoreItem_NodeType : public Vesk_ChooseNode_ScoreItem_NodeType
{
public:
    static const u32 uGAME_CHUNK_VERSION = 0;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    Vesk_ChooseNode_ScoreItem* Clone() const override { return new Talmor_ChooseNode_ScoreItem_NodeType(*this); }
};

class Talmor_ChooseNode_ScoreItem_ObjectType : public Vesk_ChooseNode_ScoreItem_ObjectType
{
public:
    static const u32 uGAME_CHUNK_VERSION = 0;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    Vesk_ChooseNode_ScoreItem* Clone() const override { return new Talmor_ChooseNode_ScoreItem_ObjectType(*this); }
    u16 GetObjectClassification() const override;
    u32 GetMaxObjectCount() const override;
    void BuildObjectDataList(Vesk_Behaviour* pxBehaviour, f32 fRange, const Kelto_Vector_3& xPosition,
                             Vesk_ChooseNode_ObjectData* pxData, u32& ruCount, u32 uMax) const override;
};

// The kinds whose block is the version word and the base block alone.
class Talmor_ChooseNode_ScoreItem_Plain : public Vesk_ChooseNode_ScoreItem
{
public:
    static const u32 uCHUNK_VERSION = 0;
    Talmor_ChooseNode_ScoreItem_Plain(u32 uType, const char* szClass) : Vesk_ChooseNode_ScoreItem(uType), m_szClass(szClass)
    {
    }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

protected:
    // Reads the kind's version word (reporting one it does not know, then reading on as
    // version 0) and the base block; false when the base block was refused.
    bool ReadHead(Kelto_Chunk_Stream& xStream, u32& ruVersion);
    const char* m_szClass;
};

class Talmor_ChooseNode_ScoreItem_SniperPoint_Exposure : public Talmor_ChooseNode_ScoreItem_Plain
{
public:
    Talmor_ChooseNode_ScoreItem_SniperPoint_Exposure()
        : Talmor_ChooseNode_ScoreItem_Plain(TALMOR_CHOOSENODE_SCOREITEM_SNIPERPOINT_EXPOSURE,
                                            "Talmor_ChooseNode_ScoreItem_SniperPoint_Exposure")
    {
    }
    Vesk_ChooseNode_ScoreItem* Clone() const override { return new Talmor_ChooseNode_ScoreItem_SniperPoint_Exposure(*this); }
    f32 ScoreNodeInternal(Vesk_Behaviour* pxBehaviour, const Vesk_ChooseNode_ObjectData& xCandidate) override;
};

class Talmor_ChooseNode_ScoreItem_SniperPoint_Score : public Talmor_ChooseNode_ScoreItem_Plain
{
public:
    Talmor_ChooseNode_ScoreItem_SniperPoint_Score()
        : Talmor_ChooseNode_ScoreItem_Plain(TALMOR_CHOOSENODE_SCOREITEM_SNIPERPOINT_SCORE,
                                            "Talmor_ChooseNode_ScoreItem_SniperPoint_Score")
    {
    }
    Vesk_ChooseNode_ScoreItem* Clone() const override { return new Talmor_ChooseNode_ScoreItem_SniperPoint_Score(*this); }
    f32 ScoreNodeInternal(Vesk_Behaviour* pxBehaviour, const Vesk_ChooseNode_ObjectData& xCandidate) override;
};

class Talmor_ChooseNode_ScoreItem_IsConnectedTo : public Talmor_ChooseNode_ScoreItem_Plain
{
public:
    Talmor_ChooseNode_ScoreItem_IsConnectedTo();
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    bool PrepareForScoring(Vesk_Behaviour* pxBehaviour) override;
    Vesk_ChooseNode_ScoreItem* Clone() const override { return new Talmor_ChooseNode_ScoreItem_IsConnectedTo(*this); }
    f32 ScoreNodeInternal(Vesk_Behaviour* pxBehaviour, const Vesk_ChooseNode_ObjectData& xCandidate) override;

    u32 m_uTargetClassification;
    u32 m_uTargetGUID;
    Vesk_MetaValue m_xTarget;
    // Resolved by the last preparation; looked up again by GUID when scoring, so a node
    // destroyed since is never reached.
    u32 m_uResolvedNodeGUID;
};

class Talmor_ChooseNode_ScoreItem_FacesTowards : public Talmor_ChooseNode_ScoreItem_Plain
{
public:
    Talmor_ChooseNode_ScoreItem_FacesTowards();
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    bool PrepareForScoring(Vesk_Behaviour* pxBehaviour) override;
    Vesk_ChooseNode_ScoreItem* Clone() const override { return new Talmor_ChooseNode_ScoreItem_FacesTowards(*this); }
    f32 ScoreNodeInternal(Vesk_Behaviour* pxBehaviour, const Vesk_ChooseNode_ObjectData& xCandidate) override;

    Vesk_MetaValue m_xTargetPosition;
    Kelto_Vector_3 m_xResolvedPosition;
};

class Talmor_ChooseNode_ScoreItem_Coverpoint_DropBodyOk : public Talmor_ChooseNode_ScoreItem_Plain
{
public:
    static const u32 uBLUEPRINT_TYPE = 0x43563E73;
    static const u32 uDROP_BLUEPRINT = 0x090A20D2;
    static const u32 uDROP_DISTANCE = 0x8177EB3E;
    static const u32 uBOX_BLUEPRINT = 0xDB68E62D;
    static constexpr f32 fDEFAULT_DROP_DISTANCE = 1.5f;

    Talmor_ChooseNode_ScoreItem_Coverpoint_DropBodyOk()
        : Talmor_ChooseNode_ScoreItem_Plain(TALMOR_CHOOSENODE_SCOREITEM_COVERPOINT_DROPBODYOK,
                                            "Talmor_ChooseNode_ScoreItem_Coverpoint_DropBodyOk")
    {
    }
    Vesk_ChooseNode_ScoreItem* Clone() const override
    {
        return new Talmor_ChooseNode_ScoreItem_Coverpoint_DropBodyOk(*this);
    }
    f32 ScoreNodeInternal(Vesk_Behaviour* pxBehaviour, const Vesk_ChooseNode_ObjectData& xCandidate) override;

    // Where a body dropped behind the cover point would lie: behind it by the drop distance.
    static Kelto_Vector_3 GetDropPoint(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xFacing);
    // Whether the box fits there; tests double the world.
    using PlacementTest = bool (*)(const Kelto_Vector_3& xPoint, const Kelto_Bounding_Box& xBox);
    static void SetPlacementTest(PlacementTest pfnTest);
};

class Talmor_ChooseNode_ScoreItem_Set_For_Search : public Talmor_ChooseNode_ScoreItem_Plain
{
public:
    Talmor_ChooseNode_ScoreItem_Set_For_Search()
        : Talmor_ChooseNode_ScoreItem_Plain(TALMOR_CHOOSENODE_SCOREITEM_SET_FOR_SEARCH,
                                            "Talmor_ChooseNode_ScoreItem_Set_For_Search")
    {
    }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    Vesk_ChooseNode_ScoreItem* Clone() const override { return new Talmor_ChooseNode_ScoreItem_Set_For_Search(*this); }
    f32 ScoreNodeInternal(Vesk_Behaviour* pxBehaviour, const Vesk_ChooseNode_ObjectData& xCandidate) override;

    bool m_bInSet = true;
};

class Talmor_ChooseNode_ScoreItem_SniperPoint_ExcludeCurrent : public Talmor_ChooseNode_ScoreItem_Plain
{
public:
    // "Current Sniper Point" of the actor brain.
    static const u32 uCURRENT_SNIPER_POINT = 0x9C9A3590;
    Talmor_ChooseNode_ScoreItem_SniperPoint_ExcludeCurrent()
        : Talmor_ChooseNode_ScoreItem_Plain(TALMOR_CHOOSENODE_SCOREITEM_SNIPERPOINT_EXCLUDECURRENT,
                                            "Talmor_ChooseNode_ScoreItem_SniperPoint_ExcludeCurrent")
    {
    }
    Vesk_ChooseNode_ScoreItem* Clone() const override
    {
        return new Talmor_ChooseNode_ScoreItem_SniperPoint_ExcludeCurrent(*this);
    }
    f32 ScoreNodeInternal(Vesk_Behaviour* pxBehaviour, const Vesk_ChooseNode_ObjectData& xCandidate) override;
};

class Talmor_ChooseNode_ScoreItem_IsDead : public Talmor_ChooseNode_ScoreItem_Plain
{
public:
    Talmor_ChooseNode_ScoreItem_IsDead()
        : Talmor_ChooseNode_ScoreItem_Plain(TALMOR_CHOOSENODE_SCOREITEM_ISDEAD, "Talmor_ChooseNode_ScoreItem_IsDead")
    {
    }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    Vesk_ChooseNode_ScoreItem* Clone() const override { return new Talmor_ChooseNode_ScoreItem_IsDead(*this); }
    f32 ScoreNodeInternal(Vesk_Behaviour* pxBehaviour, const Vesk_ChooseNode_ObjectData& xCandidate) override;

    bool m_bWantDead = true;
};

#endif
