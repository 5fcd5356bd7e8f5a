#ifndef KELTO_AFFECTOR_SYSTEM_H
#define KELTO_AFFECTOR_SYSTEM_H

// Affectors: small records of influences on the world (wind) that presentation
// code reads. Three pools address them by handle: dynamic spheres, global
// strengths with a rate, and directional wind vectors with their range. The
// system keeps a few aggregates over them each frame.

#include "kelto/independent/core/kelto_handle.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"

class Kelto_Chunk_Stream;
template <typename T> class Kelto_HandleMemPool;
template <typename T> using Kelto_TrackingHandlePool = Kelto_HandleMemPool<T>;

class Kelto_Affector
{
public:
    enum : u32
    {
        FLAG_ACTIVE = 1,
    };
    static const u32 CURRENT_VERSION = 1;

    Kelto_Affector() : m_xPosition(0.0f, 0.0f, 0.0f), m_fRadius(1.0f), m_fParameter(1.0f), m_uFlags(FLAG_ACTIVE) {}

    bool IsActive() const { return (m_uFlags & FLAG_ACTIVE) != 0; }
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;

    Kelto_AVector3 m_xPosition;
    float m_fRadius;
    float m_fParameter;
    u32 m_uFlags;
};

class Kelto_Affector_Global
{
public:
    enum : u32
    {
        FLAG_ACTIVE = 1,
    };
    static const u32 CURRENT_VERSION = 2;

    Kelto_Affector_Global() : m_uFlags(FLAG_ACTIVE), m_fStrength(1.0f), m_fRate(1.0f) {}

    bool IsActive() const { return (m_uFlags & FLAG_ACTIVE) != 0; }
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;

    u32 m_uFlags;
    float m_fStrength;
    float m_fRate;
};

class Kelto_Affector_Directional
{
public:
    enum : u32
    {
        FLAG_ACTIVE = 1,
    };
    static const u32 CURRENT_VERSION = 0;

    Kelto_Affector_Directional() : m_uFlags(FLAG_ACTIVE), m_xVector(0.0f, 0.0f, 0.0f) {}
    // Its range leaves the entry without a new union being made: the pool is
    // going away, and the next reset starts the union afresh.
    ~Kelto_Affector_Directional() { m_xBounds.SetZero(); }

    bool IsActive() const { return (m_uFlags & FLAG_ACTIVE) != 0; }
    // Stores the range and recomputes the union of every entry's range.
    void SetBounds(const Kelto_Bounding_Box& xBounds);
    const Kelto_Bounding_Box& GetBounds() const { return m_xBounds; }
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;

    u32 m_uFlags;
    Kelto_Vector_3 m_xVector;

private:
    friend class Kelto_Affector_System;
    Kelto_Bounding_Box m_xBounds;
};

class Kelto_Affector_System
{
public:
    static const int DYNAMIC_BLOCK_SIZE = 16;
    static const int GLOBAL_BLOCK_SIZE = 16;
    static const int DIRECTIONAL_BLOCK_SIZE = 4;

    static void Initialise();
    static void Shutdown();
    static void Reset();
    static void Update();
    static bool IsInitialised();

    static int CreateAffector();
    static void DestroyAffector(int iHandle);
    static Kelto_Affector* GetAffector(int iHandle);

    static int CreateGlobalAffector();
    static void DestroyGlobalAffector(int iHandle);
    static Kelto_Affector_Global* GetGlobalAffector(int iHandle);

    static int CreateDirectionalAffector();
    static void DestroyDirectionalAffector(int iHandle);
    static Kelto_Affector_Directional* GetDirectionalAffector(int iHandle);

    static const Kelto_Bounding_Box& GetDirectionalBounds();
    static Kelto_AVector3 GetDirectionalWind();
    // The active dynamic affectors whose cube of half-size radius meets the box.
    static void FindAffectorsInBox(const Kelto_Bounding_Box& xBox, u32 uCapacity, Kelto_Affector** ppxAffectors,
                                   u32& ruCount);

    // The aggregates of the last update, for presentation code.
    static float GetTotalStrength();
    static float GetPhase();
    static u32 GetNumActive();
    static u32 GetNumActiveGlobal();
    static u32 GetNumActiveDynamic();
    static u32 GetNumActiveDirectional();

private:
    friend class Kelto_Affector_Directional;
    static void RecomputeDirectionalBounds();
    static void ClearAggregates();
};

#endif
