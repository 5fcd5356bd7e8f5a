#ifndef KELTO_STATICMESSAGE_CATALOGUE_H
#define KELTO_STATICMESSAGE_CATALOGUE_H

// For every message ID that level data may author, the descriptor that sizes,
// constructs and reads the message's payload.

#include <new>

#include "kelto/independent/entity/kelto_staticmessage.h"

class Kelto_StaticMessage_ClassBase
{
public:
    explicit Kelto_StaticMessage_ClassBase(int iID) : m_iID(iID) {}
    virtual ~Kelto_StaticMessage_ClassBase() {}
    virtual int GetID() const { return m_iID; }
    virtual void ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage& rxMessage) = 0;
    virtual u32 GetDataSize(const Kelto_StaticMessage& xMessage) = 0;
    virtual void InitialiseData(Kelto_StaticMessage& rxMessage) = 0;

protected:
    int m_iID;
};

// A message without payload.
class Kelto_StaticMessage_NamedClass : public Kelto_StaticMessage_ClassBase
{
public:
    Kelto_StaticMessage_NamedClass(int iID, const char* szName) : Kelto_StaticMessage_ClassBase(iID), m_szName(szName) {}
    void ReadFromChunkStream(Kelto_Chunk_Stream&, Kelto_StaticMessage&) override {}
    u32 GetDataSize(const Kelto_StaticMessage&) override { return 0; }
    void InitialiseData(Kelto_StaticMessage&) override {}
    const char* GetName() const { return m_szName; }

private:
    const char* m_szName;
};

// A message whose payload is a TPayload record in its data buffer.
template <class TPayload>
class Kelto_StaticMessage_Class : public Kelto_StaticMessage_ClassBase
{
public:
    explicit Kelto_StaticMessage_Class(int iID, const char* szName = nullptr)
        : Kelto_StaticMessage_ClassBase(iID), m_szName(szName)
    {
    }
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage& rxMessage) override
    {
        if (rxMessage.m_pData)
            reinterpret_cast<TPayload*>(rxMessage.m_pData)->ReadFromChunkStream(xStream, rxMessage);
    }
    u32 GetDataSize(const Kelto_StaticMessage& xMessage) override
    {
        if (TPayload::IsFixedSize())
            return sizeof(TPayload);
        return TPayload::GetSize(xMessage);
    }
    void InitialiseData(Kelto_StaticMessage& rxMessage) override
    {
        // A variable-size payload stored shorter than its own header gets the
        // header's size, so that constructing it stays inside the buffer.
        if (rxMessage.m_pData && rxMessage.m_usDataSize < sizeof(TPayload))
            rxMessage.FreeData();
        if (!rxMessage.m_pData)
            rxMessage.AllocateData((u16)sizeof(TPayload), true);
        if (rxMessage.m_pData)
            new (rxMessage.m_pData) TPayload(&rxMessage);
    }
    const char* GetName() const { return m_szName; }

private:
    const char* m_szName;
};

// The game's name for the payload descriptor.
template <class TPayload>
using Kelto_StaticMessage_DataClass = Kelto_StaticMessage_Class<TPayload>;

class Kelto_StaticMessage_Catalogue
{
public:
    // The engine's descriptors, then the game's registration.
    static void RegisterClasses();
    // The game's descriptors: run by RegisterClasses after the engine's, so the game may replace them.
    static void Project_RegisterClasses();
    // Deletes every descriptor and empties the table.
    static void DeleteClasses();
    static Kelto_StaticMessage_ClassBase* FindClass(int iMessageID);
    // False (and the descriptor stays the caller's) when the ID is present.
    static bool Insert(Kelto_StaticMessage_ClassBase* pxClass);
    static bool Remove(int iMessageID);
    static u32 GetNumClasses();
};

#endif
