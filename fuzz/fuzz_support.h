#ifndef FUZZ_SUPPORT_H
#define FUZZ_SUPPORT_H

// Shared by the fuzz targets of the level-data readers: the input wrapped in
// one chunk (so readers see the chunk's end exactly where the bytes end),
// stand-in expression services with bounded state, a clock the targets step
// themselves, and seed files written on request.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_any_expression.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace kelto_fuzz
{

// Inputs larger than this are passed over: level records are small and big
// inputs only slow the search down.
constexpr size_t MAX_INPUT_BYTES = 1u << 16;

// Runs xRead on the bytes as the payload of one chunk; false when the chunk
// header could not be taken (never, for inputs within the limit).
template <class F> bool ReadInChunk(const uint8_t* pucData, size_t uSize, F&& xRead)
{
    std::vector<u8> aucChunk(16 + uSize + 4, 0);
    const u32 auHeader[4] = {0x5A5A5A5Au, (u32)(16 + uSize), 1, 0};
    std::memcpy(aucChunk.data(), auHeader, sizeof(auHeader));
    if (uSize)
        std::memcpy(aucChunk.data() + 16, pucData, uSize);
    Kelto_Chunk_Memory_Stream xStream((u32)aucChunk.size(), (const void*)aucChunk.data());
    alignas(4) u32 auRead[4] = {};
    if (!xStream.GetNewChunkID(auRead) || !xStream.GetNewChunkHeader(auRead, 16))
        return false;
    xRead(xStream);
    xStream.EndChunkRead(false);
    return true;
}

template <class F> std::vector<u8> Write(F&& xWrite)
{
    Kelto_Chunk_Memory_Stream xStream(16, true);
    xWrite(xStream);
    return std::vector<u8>(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition());
}

// What was written must read back as it was: the bytes are read into a fresh object
// (xRead: stream -> bool), which must take all of them, and writing that object again
// (xWriteAgain: stream -> void) must give the same bytes. Traps otherwise.
template <class FRead, class FWrite>
void RequireEqualRewrite(const std::vector<u8>& aucWritten, FRead&& xRead, FWrite&& xWriteAgain)
{
    bool bRead = false;
    bool bAllTaken = false;
    ReadInChunk(aucWritten.data(), aucWritten.size(), [&](Kelto_Chunk_Stream& s) {
        bRead = xRead(s);
        bAllTaken = s.GetBytesLeft() == 0;
    });
    if (!bRead || !bAllTaken)
        __builtin_trap();
    const std::vector<u8> aucAgain = Write(xWriteAgain);
    if (aucAgain != aucWritten)
    {
        size_t u = 0;
        while (u < aucAgain.size() && u < aucWritten.size() && aucAgain[u] == aucWritten[u])
            ++u;
        std::fprintf(stderr, "rewrite differs: %zu bytes written, %zu written again, first difference at %zu\n",
                     aucWritten.size(), aucAgain.size(), u);
        for (size_t v = u >= 16 ? u - 16 : 0; v < u + 32 && v < aucWritten.size(); ++v)
            std::fprintf(stderr, "%02x%s", aucWritten[v], v + 1 == u ? "|" : " ");
        std::fprintf(stderr, "\n");
        for (size_t v = u >= 16 ? u - 16 : 0; v < u + 32 && v < aucAgain.size(); ++v)
            std::fprintf(stderr, "%02x%s", aucAgain[v], v + 1 == u ? "|" : " ");
        std::fprintf(stderr, "\n");
        __builtin_trap();
    }
}

// With KELTO_FUZZ_SEED_DIR set, the targets write their seed inputs there.
inline void WriteSeed(const char* szName, const std::vector<u8>& aucBytes)
{
    const char* szDir = std::getenv("KELTO_FUZZ_SEED_DIR");
    if (!szDir)
        return;
    const std::string sPath = std::string(szDir) + "/" + szName;
    if (FILE* pxFile = std::fopen(sPath.c_str(), "wb"))
    {
        if (!aucBytes.empty())
            std::fwrite(aucBytes.data(), 1, aucBytes.size(), pxFile);
        std::fclose(pxFile);
    }
}
inline bool WantSeeds()
{
    return std::getenv("KELTO_FUZZ_SEED_DIR") != nullptr;
}

// What every target does first: reports never stop the run, and seeds are written on request.
inline void StartTarget(void (*pfnWriteSeeds)())
{
    Kelto_Assert_IgnoreAll(true);
    if (pfnWriteSeeds && WantSeeds())
        pfnWriteSeeds();
}

// Blackboards are small maps; entities exist for odd GUIDs and hold whatever
// was set on them. Every map is capped so a run cannot grow without bound.
class Services : public Kelto_Any_ExpressionServices
{
public:
    static constexpr size_t MAX_VALUES = 64;

    struct Board
    {
        u32 uHashID = 0;
        std::map<u32, Kelto_Any_Type> axValues;
    };

    Services() { Install(this); }
    ~Services() override
    {
        Install(nullptr);
        for (Board* p : m_apxBoards)
            delete p;
    }

    bool GetVariableValue(Kelto_Blackboard* pxBoard, u32 uHash, Kelto_Any_Type& rxOut) override
    {
        auto it = From(pxBoard)->axValues.find(uHash);
        if (it == From(pxBoard)->axValues.end())
        {
            // Unknown variables read as a number derived from the hash; some do not exist.
            rxOut = Kelto_Any_Type((s32)(uHash & 0xFF));
            return (uHash & 0x100) != 0;
        }
        rxOut = it->second;
        return true;
    }
    bool SetVariableValue(Kelto_Blackboard* pxBoard, u32 uHash, const Kelto_Any_Type& xValue) override
    {
        Board* p = From(pxBoard);
        auto it = p->axValues.find(uHash);
        if (it == p->axValues.end())
        {
            if (p->axValues.size() >= MAX_VALUES)
                return false;
            p->axValues[uHash] = xValue;
            return true;
        }
        if (it->second.GetType() != xValue.GetType())
            return false;
        it->second = xValue;
        return true;
    }
    const char* GetBlackboardName(Kelto_Blackboard*) override { return "board"; }
    const char* GetVariableName(Kelto_Blackboard* pxBoard, u32 uHash) override
    {
        return From(pxBoard)->axValues.count(uHash) ? "variable" : nullptr;
    }
    bool ServerEntityExists(u32 uGUID) override { return (uGUID & 1) != 0; }
    bool GetEntityProperty(u32 uGUID, u32 uHash, Kelto_Any_Type& rxValue, const Kelto_Any_Type&) override
    {
        return Get(m_axEntity, uGUID, uHash, rxValue);
    }
    bool SetEntityProperty(u32 uGUID, u32 uHash, const Kelto_Any_Type& xValue, const Kelto_Any_Type&) override
    {
        return Set(m_axEntity, uGUID, uHash, xValue);
    }
    bool GetServerProperty(u32 uGUID, u32 uHash, Kelto_Any_Type& rxValue, const Kelto_Any_Type&) override
    {
        return Get(m_axServer, uGUID, uHash, rxValue);
    }
    bool SetServerProperty(u32 uGUID, u32 uHash, const Kelto_Any_Type& xValue, const Kelto_Any_Type&) override
    {
        return Set(m_axServer, uGUID, uHash, xValue);
    }
    Kelto_Blackboard* CreateBlackboard() override
    {
        Board* p = new Board;
        m_apxBoards.push_back(p);
        return reinterpret_cast<Kelto_Blackboard*>(p);
    }
    void DestroyBlackboard(Kelto_Blackboard* pxBoard) override
    {
        for (auto it = m_apxBoards.begin(); it != m_apxBoards.end(); ++it)
            if (*it == From(pxBoard))
            {
                delete *it;
                m_apxBoards.erase(it);
                return;
            }
    }
    // Stored form here: hash, count of (variable hash, s32 value), at most MAX_VALUES.
    bool ReadBlackboard(Kelto_Blackboard* pxBoard, Kelto_Chunk_Stream& xStream) override
    {
        Board* p = From(pxBoard);
        u32 uCount = 0;
        xStream >> p->uHashID >> uCount;
        if (uCount > MAX_VALUES)
            return false;
        for (u32 u = 0; u < uCount; ++u)
        {
            u32 uHash = 0;
            s32 iValue = 0;
            xStream >> uHash >> iValue;
            p->axValues[uHash] = Kelto_Any_Type(iValue);
        }
        return true;
    }
    void WriteBlackboard(const Kelto_Blackboard* pxBoard, Kelto_Chunk_Stream& xStream) override
    {
        const Board* p = From(pxBoard);
        xStream << p->uHashID << (u32)0;
    }
    u32 GetBlackboardHashID(const Kelto_Blackboard* pxBoard) override { return From(pxBoard)->uHashID; }
    void SendStaticMessageBlock(u16, u32, f32) override { ++m_uSent; }

    void ClearState()
    {
        m_axEntity.clear();
        m_axServer.clear();
    }
    size_t NumBoards() const { return m_apxBoards.size(); }

private:
    typedef std::map<std::pair<u32, u32>, Kelto_Any_Type> PropertyMap;
    static Board* From(const Kelto_Blackboard* p)
    {
        return reinterpret_cast<Board*>(const_cast<Kelto_Blackboard*>(p));
    }
    static bool Get(const PropertyMap& xMap, u32 uGUID, u32 uHash, Kelto_Any_Type& rxValue)
    {
        auto it = xMap.find({uGUID, uHash});
        if (it == xMap.end())
        {
            rxValue = Kelto_Any_Type((s32)(uHash & 0xFF));
            return (uGUID & 1) != 0;
        }
        rxValue = it->second;
        return true;
    }
    static bool Set(PropertyMap& xMap, u32 uGUID, u32 uHash, const Kelto_Any_Type& xValue)
    {
        if ((uGUID & 1) == 0 || (xMap.size() >= MAX_VALUES && !xMap.count({uGUID, uHash})))
            return false;
        xMap[{uGUID, uHash}] = xValue;
        return true;
    }

    std::vector<Board*> m_apxBoards;
    PropertyMap m_axEntity;
    PropertyMap m_axServer;
    u32 m_uSent = 0;
};

class Clock : public Kelto_TimerClock
{
public:
    s64 GetTicks() override { return m_iNow; }
    f32 GetFrequency() override { return 1.0e9f; }
    void SleepUntil(s64 iDeadline) override
    {
        if (iDeadline > m_iNow)
            m_iNow = iDeadline;
    }
    void Yield() override { ++m_iNow; }
    s64 m_iNow = 1000000000;
};

// Installs the fake clock and steps game time by a quarter second per Tick.
class TimeSetup
{
public:
    TimeSetup()
    {
        Kelto_Timers::SetClock(&m_xClock);
        Kelto_Timers::SetMaxFrameRate(0.0f);
        Kelto_Timers::Reset();
    }
    void Tick()
    {
        m_xClock.m_iNow += 250000000;
        Platform_Update();
    }

private:
    Clock m_xClock;
};

} // namespace kelto_fuzz

#endif
