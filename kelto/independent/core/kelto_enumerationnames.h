#ifndef KELTO_ENUMERATIONNAMES_H
#define KELTO_ENUMERATIONNAMES_H

// Names of enumeration values held by typed values. The game names the values
// of its own enumeration types first; the engine itself knows one type, the
// AI framework's sense type.

#include "kelto/independent/core/kelto_types.h"

class Kelto_String;

struct Kelto_EnumerationValue
{
    u32 m_uValue;
    u32 m_uTypeID;
};

// Receives the enumeration types that exist.
class Kelto_EnumerationTypeRegistry
{
public:
    virtual ~Kelto_EnumerationTypeRegistry() {}
    virtual void AddType(u32 uTypeID, const char* szDisplayName) = 0;
};

// Receives the values of one enumeration type with their names.
class Kelto_EnumerationValueReceiver
{
public:
    virtual ~Kelto_EnumerationValueReceiver() {}
    virtual void AddValue(s32 iValue, const char* szName) = 0;
};

class Kelto_EnumerationNames
{
public:
    static const u32 SENSE_TYPE_ID = 0x3A133CB4;

    static void GetValueName(const Kelto_EnumerationValue& xValue, Kelto_String& rxName);
    static void RegisterTypes(Kelto_EnumerationTypeRegistry& rxRegistry);
    static void EnumerateValues(u32 uTypeID, Kelto_EnumerationValueReceiver& rxReceiver);
};

#endif
