#ifndef KELTO_DLC_NAMEDOBJECT_H
#define KELTO_DLC_NAMEDOBJECT_H

// Records of downloadable content that carry a localised name: a string hash and
// the text page that holds it (0 when the page is not known).

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;

class Kelto_DLC_NamedObject
{
public:
    Kelto_DLC_NamedObject() = default;
    virtual ~Kelto_DLC_NamedObject() = 0;
    Kelto_DLC_NamedObject(const Kelto_DLC_NamedObject&) = delete;
    Kelto_DLC_NamedObject& operator=(const Kelto_DLC_NamedObject&) = delete;

    // The string hash, then the text page hash.
    virtual void ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);

    // The text of the string: from its page when the page is known, else from the first
    // loaded page that holds it; null (reported) when no page does.
    const Kelto_UnicodeChar* GetName() const;

    u32 GetStringHash() const { return m_uStringHash; }
    u32 GetTextPageHash() const { return m_uTextPageHash; }
    void SetName(u32 uStringHash, u32 uTextPageHash)
    {
        m_uStringHash = uStringHash;
        m_uTextPageHash = uTextPageHash;
    }

private:
    u32 m_uStringHash = 0;
    u32 m_uTextPageHash = 0;
};

// A downloadable package: its name and the blueprint type that describes it, which
// identifies it. The retail-unit list of the content system owns listed units.
class Kelto_DLC_RetailUnit : public Kelto_DLC_NamedObject
{
public:
    Kelto_DLC_RetailUnit() = default;
    ~Kelto_DLC_RetailUnit() override;

    // s32 (unused), the name, u32 blueprint type hash.
    void ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;

    u32 GetBlueprintTypeHash() const { return m_uBlueprintTypeHash; }
    void SetBlueprintTypeHash(u32 uHash) { m_uBlueprintTypeHash = uHash; }

private:
    friend class Kelto_DLC_System;
    u32 m_uBlueprintTypeHash = 0;
    Kelto_DLC_RetailUnit* m_pxNext = nullptr;
    Kelto_DLC_RetailUnit* m_pxPrevious = nullptr;
    bool m_bListed = false;
};

// A static object of this kind adds an unload callback, run when the content system
// unloads its named objects, at the front of the callback list.
class Kelto_DLC_NamedObjectRegistration
{
public:
    typedef void (*Callback)();
    Kelto_DLC_NamedObjectRegistration(const char* szName, Callback pfnCallback);
    ~Kelto_DLC_NamedObjectRegistration();
    Kelto_DLC_NamedObjectRegistration(const Kelto_DLC_NamedObjectRegistration&) = delete;
    Kelto_DLC_NamedObjectRegistration& operator=(const Kelto_DLC_NamedObjectRegistration&) = delete;

    const char* GetName() const { return m_acName; }

private:
    friend class Kelto_DLC_System;
    char m_acName[32];
    Callback m_pfnCallback;
    Kelto_DLC_NamedObjectRegistration* m_pxNext;
};

#endif
