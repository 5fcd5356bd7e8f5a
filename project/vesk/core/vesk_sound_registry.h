#ifndef VESK_SOUND_REGISTRY_H
#define VESK_SOUND_REGISTRY_H

// The noises AI can hear, and the AI's moves by hash. The AI system makes both
// through overridable factory operations so a project can put its own classes
// in their place.

#include "kelto/independent/collections/kelto_collection_binarytree.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_MemPool;

struct Vesk_Sound_Registry_Entry
{
    u32 m_uSourceGuid;
    u32 m_uSourceClassification;
    Kelto_Vector_3 m_xPosition;
    f32 m_fRadius;
    u32 m_uSoundType;
    f32 m_fRemainingLife;
    u32 m_uExtra;
    Vesk_Sound_Registry_Entry* m_pxNext;
};

// Each noise lives two seconds of game time, newest first in the list.
class Vesk_Sound_Registry
{
public:
    static const u32 uENTRIES_PER_BLOCK = 18;
    static constexpr f32 fLIFETIME = 2.0f;

    Vesk_Sound_Registry();
    virtual ~Vesk_Sound_Registry();
    Vesk_Sound_Registry(const Vesk_Sound_Registry&) = delete;
    Vesk_Sound_Registry& operator=(const Vesk_Sound_Registry&) = delete;

    virtual void Initialise();
    // Ages every entry by the game frame time; entries past their life go back to the pool.
    virtual void Update();
    virtual void Shutdown();
    virtual void RegisterSound(u32 uSourceGuid, u32 uSourceClassification, const Kelto_Vector_3& xPosition, f32 fRadius,
                               u32 uSoundType, u32 uExtra);
    virtual void Clear();

    // Ages every entry by the given seconds (Update with the game frame time).
    void Age(f32 fSeconds);
    const Vesk_Sound_Registry_Entry* GetFirst() const { return m_pxHead; }
    u32 GetCount() const { return m_uCount; }
    const Kelto_MemPool* GetEntryPool() const { return m_pxEntryMempool; }

protected:
    Kelto_MemPool* m_pxEntryMempool;
    // A derived registry's second pool; deleted by Shutdown.
    Kelto_MemPool* m_pxSecondMempool;

private:
    Vesk_Sound_Registry_Entry* m_pxHead;
    Vesk_Sound_Registry_Entry* m_pxTail;
    u32 m_uCount;
};

class Kelto_Chunk_Stream;

// What the registry knows of one move: its display name and its start request. A
// start request ("block") is kept in its wire form, GetDataSize bytes that begin with
// the 8 bytes of every move-start payload, so that a node can send it as it stands;
// only that 8-byte header is saved (the rest is filled again before each start).
class Vesk_MoveDescNode
{
public:
    explicit Vesk_MoveDescNode(const char* szName) : m_szName(szName) {}
    virtual ~Vesk_MoveDescNode() {}
    Vesk_MoveDescNode(const Vesk_MoveDescNode&) = delete;
    Vesk_MoveDescNode& operator=(const Vesk_MoveDescNode&) = delete;

    virtual const char* GetName() const { return m_szName; }
    // A new zeroed block of GetDataSize bytes, freed with DeleteData.
    virtual u8* CreateData() const;
    virtual u32 GetDataSize() const = 0;
    // The saved part of a block (nothing for a null block).
    virtual void WriteData(const u8* pucBlock, Kelto_Chunk_Stream& xStream) const;
    virtual void ReadData(u8* pucBlock, Kelto_Chunk_Stream& xStream) const;
    // Bytes WriteData writes: 12, 0 for a null block.
    virtual u32 GetDataChunkSize(const u8* pucBlock) const;
    // Zeroes the header's flags and extra field.
    virtual void ClearData(u8* pucBlock) const;

    static void DeleteData(u8*& rpucBlock)
    {
        delete[] rpucBlock;
        rpucBlock = nullptr;
    }

private:
    const char* m_szName;
};

class Vesk_Move_Registry
{
public:
    Vesk_Move_Registry();
    virtual ~Vesk_Move_Registry();
    Vesk_Move_Registry(const Vesk_Move_Registry&) = delete;
    Vesk_Move_Registry& operator=(const Vesk_Move_Registry&) = delete;

    virtual void Initialise();
    // The framework has no moves of its own: it empties the registry.
    virtual void RegisterMoves();

    // Null for hash 0 without a report; null with a report for a hash nobody registered.
    Vesk_MoveDescNode* GetMoveDescNodeByHash(u32 uMoveHash) const;
    // Takes the descriptor; false (descriptor kept by the caller) when the hash is taken.
    bool AddMove(u32 uMoveHash, Vesk_MoveDescNode* pxMove);
    void SetFallback(const Vesk_Move_Registry* pxFallback) { m_pxFallback = pxFallback; }
    u32 GetNumMoves() const { return m_xMoves.GetSize(); }

protected:
    void DeleteMoves();

    Kelto_Collection_BinaryTree<u32, Vesk_MoveDescNode*> m_xMoves;
    const Vesk_Move_Registry* m_pxFallback;
};

#endif
