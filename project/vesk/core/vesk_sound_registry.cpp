/*
 * Keeps a list of short-lived noises and a hash-keyed tree of move descriptors. RegisterSound
 * takes a noise from a memory pool and puts it at the head of the list; Age returns it to the pool
 * when its time is used up. Initialise makes the pool, so it has to run before the first noise.
 * Descriptors pass into the ownership of Vesk_Move_Registry through AddMove and are deleted with
 * it, while a lookup may also reach into a second, borrowed registry.
 */
#include "project/vesk/core/vesk_sound_registry.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"

// ---------------------------------------------------------------------------
// Sounds

Vesk_Sound_Registry::Vesk_Sound_Registry()
    : m_pxEntryMempool(nullptr), m_pxSecondMempool(nullptr), m_pxHead(nullptr), m_pxTail(nullptr), m_uCount(0)
{
}

// A virtual call from a destructor does not reach a derived class, as the qualified name shows, so
// a derived registry has to release its own additions itself.
Vesk_Sound_Registry::~Vesk_Sound_Registry()
{
    Vesk_Sound_Registry::Shutdown();
}

void Vesk_Sound_Registry::Initialise()
{
    if (!m_pxEntryMempool)
        m_pxEntryMempool =
            KELTO_NEW Kelto_MemPool(uENTRIES_PER_BLOCK, sizeof(Vesk_Sound_Registry_Entry), __FILE__, __LINE__);
    KELTO_ASSERT(m_pxEntryMempool, "Vesk_Sound_Registry::Initialise - could not allocate entry mempool");
}

void Vesk_Sound_Registry::Update()
{
    Age(Kelto_Timers::GetGameFrameTime());
}

void Vesk_Sound_Registry::Age(f32 fSeconds)
{
    Vesk_Sound_Registry_Entry* pxPrevious = nullptr;
    Vesk_Sound_Registry_Entry* pxEntry = m_pxHead;
    while (pxEntry)
    {
        // Taken first because the entry's memory may go back to the pool below.
        Vesk_Sound_Registry_Entry* pxNext = pxEntry->m_pxNext;
        pxEntry->m_fRemainingLife -= fSeconds;
        // Strictly below zero: a life of 2.0 aged four times by 0.5 reaches 0.0 and stays, then
        // goes on the next step.
        if (pxEntry->m_fRemainingLife < 0.0f)
        {
            if (pxPrevious)
                pxPrevious->m_pxNext = pxNext;
            else
                m_pxHead = pxNext;
            if (m_pxTail == pxEntry)
                m_pxTail = pxPrevious;
            --m_uCount;
            m_pxEntryMempool->Deallocate(pxEntry);
        }
        else
        {
            pxPrevious = pxEntry;
        }
        pxEntry = pxNext;
    }
}

void Vesk_Sound_Registry::RegisterSound(u32 uSourceGuid, u32 uSourceClassification, const Kelto_Vector_3& xPosition,
                                        f32 fRadius, u32 uSoundType, u32 uExtra)
{
    void* pMemory = m_pxEntryMempool ? m_pxEntryMempool->Allocate() : nullptr;
    KELTO_ASSERT(pMemory, "Vesk_Sound_Registry::RegisterSound - could not allocate memory");
    if (!pMemory)
        return;
    // No constructor runs on the pool memory, so each field has to be set here, and a new field
    // needs its own line.
    Vesk_Sound_Registry_Entry* pxEntry = static_cast<Vesk_Sound_Registry_Entry*>(pMemory);
    pxEntry->m_uSourceGuid = uSourceGuid;
    pxEntry->m_uSourceClassification = uSourceClassification;
    pxEntry->m_xPosition = xPosition;
    pxEntry->m_fRadius = fRadius;
    pxEntry->m_uSoundType = uSoundType;
    pxEntry->m_fRemainingLife = fLIFETIME;
    pxEntry->m_uExtra = uExtra;
    pxEntry->m_pxNext = m_pxHead;
    m_pxHead = pxEntry;
    if (!m_pxTail)
        m_pxTail = pxEntry;
    ++m_uCount;
}

void Vesk_Sound_Registry::Clear()
{
    while (m_pxHead)
    {
        Vesk_Sound_Registry_Entry* pxEntry = m_pxHead;
        m_pxHead = pxEntry->m_pxNext;
        if (m_pxEntryMempool)
            m_pxEntryMempool->Deallocate(pxEntry);
    }
    m_pxTail = nullptr;
    m_uCount = 0;
}

void Vesk_Sound_Registry::Shutdown()
{
    // The entries lie in the pool's memory, so they go back before it is deleted. The pointers are
    // nulled below, which lets the destructor call this again after an explicit Shutdown.
    Clear();
    delete m_pxEntryMempool;
    m_pxEntryMempool = nullptr;
    delete m_pxSecondMempool;
    m_pxSecondMempool = nullptr;
}

// ---------------------------------------------------------------------------
// Move descriptors

u8* Vesk_MoveDescNode::CreateData() const
{
    const u32 uSize = GetDataSize();
    return uSize ? KELTO_NEW u8[uSize]() : nullptr;
}

void Vesk_MoveDescNode::WriteData(const u8* pucBlock, Kelto_Chunk_Stream& xStream) const
{
    if (!pucBlock)
        return;
    Kelto_Message_MoveStart xHeader;
    xHeader.Read(pucBlock, GetDataSize());
    xHeader.WriteToChunk(xStream);
}

// Fills just the header and leaves the rest of the block as it was. A null block takes nothing
// from the stream, which matches a WriteData that was given null and wrote nothing.
void Vesk_MoveDescNode::ReadData(u8* pucBlock, Kelto_Chunk_Stream& xStream) const
{
    if (!pucBlock)
        return;
    Kelto_Message_MoveStart xHeader;
    xHeader.ReadFromChunkVersion(xStream);
    xHeader.Write(pucBlock);
}

u32 Vesk_MoveDescNode::GetDataChunkSize(const u8* pucBlock) const
{
    return pucBlock ? Kelto_Message_MoveStart::GetChunkSize() : 0;
}

void Vesk_MoveDescNode::ClearData(u8* pucBlock) const
{
    if (!pucBlock)
        return;
    // The block is raw wire bytes, so the header is taken out, cleared and put back.
    Kelto_Message_MoveStart xHeader;
    xHeader.Read(pucBlock, GetDataSize());
    xHeader.Clear();
    xHeader.Write(pucBlock);
}

// ---------------------------------------------------------------------------
// Moves

Vesk_Move_Registry::Vesk_Move_Registry() : m_pxFallback(nullptr)
{
    m_xMoves.SetAutobalance(true);
}

Vesk_Move_Registry::~Vesk_Move_Registry()
{
    DeleteMoves();
}

void Vesk_Move_Registry::Initialise()
{
    RegisterMoves();
}

void Vesk_Move_Registry::RegisterMoves()
{
    DeleteMoves();
}

void Vesk_Move_Registry::DeleteMoves()
{
    for (auto xIt = m_xMoves.Begin(); xIt.IsValid(); xIt.Next())
        delete xIt.GetValue();
    m_xMoves.Clear();
}

// On true the registry owns pxMove and DeleteMoves will delete it, so one descriptor must not be
// added under two hashes.
bool Vesk_Move_Registry::AddMove(u32 uMoveHash, Vesk_MoveDescNode* pxMove)
{
    if (!pxMove || m_xMoves.Find(uMoveHash).IsValid())
        return false;
    return m_xMoves.Insert(uMoveHash, pxMove) != nullptr;
}

Vesk_MoveDescNode* Vesk_Move_Registry::GetMoveDescNodeByHash(u32 uMoveHash) const
{
    if (uMoveHash == 0)
        return nullptr;
    Vesk_MoveDescNode* pxMoveDesc = nullptr;
    auto xIt = m_xMoves.Find(uMoveHash);
    if (xIt.IsValid())
        pxMoveDesc = xIt.GetValue();
    else if (m_pxFallback)
    {
        // Looks straight into the fallback's own tree, so a fallback of the fallback is not
        // searched and a miss is reported once, below.
        auto xFallback = m_pxFallback->m_xMoves.Find(uMoveHash);
        if (xFallback.IsValid())
            pxMoveDesc = xFallback.GetValue();
    }
    KELTO_ASSERTF(pxMoveDesc, "GetMoveDescNodeByHash() - Failed to get Move from MoveHash (%u)", uMoveHash);
    return pxMoveDesc;
}
