#ifndef VESK_PROJECT_MOVE_REGISTRY_H
#define VESK_PROJECT_MOVE_REGISTRY_H

// The game's named AI moves: the eleven actor moves a behaviour tree may start,
// each with the start request it takes. Moves that end at a position and
// orientation carry parameters, authored per node as meta values and copied into
// the start request just before the move starts.

#include "project/vesk/behaviour/vesk_metavalue.h"
#include "project/vesk/core/vesk_sound_registry.h"

class Kelto_Chunk_Stream;
class Vesk_Behaviour;

class Vesk_Project_MoveParams
{
public:
    virtual ~Vesk_Project_MoveParams() {}
    virtual void WriteToChunkStream(Kelto_Chunk_Stream&) const {}
    // False when the block was refused: the stream no longer stands at its end.
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream&) { return true; }
    virtual bool FillMoveData(Vesk_Behaviour*, u8*) const { return true; }
};

class Vesk_Project_MoveParams_PosAndOri : public Vesk_Project_MoveParams
{
public:
    static const u32 uCHUNK_VERSION = 4;
    static const u32 uNUM_VALUES = 15;

    Vesk_Project_MoveParams_PosAndOri();
    ~Vesk_Project_MoveParams_PosAndOri() override {}

    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    // Resolves all fifteen values for the behaviour and writes them behind the block's header;
    // false, block untouched, when one does not resolve to its kind.
    bool FillMoveData(Vesk_Behaviour* pxBehaviour, u8* pucBlock) const override;

    // In block order of the authoring tool: position, orientation, leave at end, the two offset
    // modes, tween in and out, animated tween, animation, move flag, movement state, movement
    // group, movement speed, duration from the move, duration.
    Vesk_MetaValue m_axValues[uNUM_VALUES];
};

class Vesk_Project_MoveDescNode : public Vesk_MoveDescNode
{
public:
    explicit Vesk_Project_MoveDescNode(const char* szName) : Vesk_MoveDescNode(szName) {}
    ~Vesk_Project_MoveDescNode() override {}

    virtual Vesk_Project_MoveParams* CreateMoveParams() const { return nullptr; }
    void WriteMoveParams(const Vesk_Project_MoveParams* pxParams, Kelto_Chunk_Stream& xStream) const;
    // True when nothing needed reading.
    bool ReadMoveParams(Vesk_Project_MoveParams* pxParams, Kelto_Chunk_Stream& xStream) const;
    bool FillMoveData(Vesk_Behaviour* pxBehaviour, u8* pucBlock, const Vesk_Project_MoveParams* pxParams) const;
    virtual bool RequiresMoveParams() const { return false; }
};

class Vesk_Project_MoveDescNode_PosAndOri : public Vesk_Project_MoveDescNode
{
public:
    explicit Vesk_Project_MoveDescNode_PosAndOri(const char* szName) : Vesk_Project_MoveDescNode(szName) {}
    u32 GetDataSize() const override;
    Vesk_Project_MoveParams* CreateMoveParams() const override;
    bool RequiresMoveParams() const override { return true; }
};

class Vesk_Project_MoveDescNode_Plain : public Vesk_Project_MoveDescNode
{
public:
    explicit Vesk_Project_MoveDescNode_Plain(const char* szName) : Vesk_Project_MoveDescNode(szName) {}
    u32 GetDataSize() const override;
};

class Vesk_Project_Move_Registry : public Vesk_Move_Registry
{
public:
    struct MoveRow
    {
        const char* m_szDisplayName;
        // The actor move's class name; its hash is the move ID unless the ID is given.
        const char* m_szMoveClass;
        u32 m_uMoveID;
        bool m_bPosAndOri;
    };
    static const u32 uNUM_MOVES = 11;

    Vesk_Project_Move_Registry() {}
    ~Vesk_Project_Move_Registry() override {}

    void RegisterMoves() override;

    // The table in registration order; GetMoveID gives a row's ID.
    static const MoveRow& GetMoveRow(u32 uIndex);
    static u32 GetMoveID(const MoveRow& xRow);
};

#endif
