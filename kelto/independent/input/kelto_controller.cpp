/*
 * Stores the key values of one input device in two arrays, current and previous, and answers
 * questions about presses and axes from them. Update moves the current values to the previous
 * array and then calls the virtual hooks, which may write new ones. The press tests compare both
 * arrays with the dead zone of the key, so they depend on Update running once between two frames.
 * The base versions of the virtual queries are neutral defaults: no dead zone, no axis pairs and
 * no excluded keys.
 */
#include "kelto/independent/input/kelto_controller.h"

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/input/kelto_input.h"

Kelto_Controller::Kelto_Controller(u32 uPort, u32 uNumKeys, u32 uType)
    : m_uPort(uPort), m_uNumKeys(uNumKeys), m_uType(uType), m_pfKeyValues(nullptr), m_pfPreviousKeyValues(nullptr)
{
    // With no keys both pointers stay null; the loops below are bounded by m_uNumKeys and so never
    // touch them.
    if (m_uNumKeys)
    {
        m_pfKeyValues = KELTO_NEW float[m_uNumKeys];
        m_pfPreviousKeyValues = KELTO_NEW float[m_uNumKeys];
        // Both arrays start at zero, so a key that is down at the first Update counts as just
        // pressed.
        for (u32 u = 0; u < m_uNumKeys; ++u)
            m_pfKeyValues[u] = m_pfPreviousKeyValues[u] = 0.0f;
    }
    Kelto_Input::RegisterController(m_uPort, this);
}

Kelto_Controller::~Kelto_Controller()
{
    delete[] m_pfKeyValues;
    delete[] m_pfPreviousKeyValues;
    // A controller that another one has displaced leaves the port to it.
    if (m_uPort >= KELTO_INPUT_PLATFORM_MAX_CONTROLLERS || Kelto_Input::GetController(m_uPort) == this)
        Kelto_Input::UnregisterController(m_uPort);
}

const char* Kelto_Controller::GetKeyDebugName(u32 uKey) const
{
    // The buffer is static: the returned text stays valid after the call, but the next call
    // overwrites it for all controllers.
    static char s_acName[3];
    KELTO_ASSERT(false, "Debug overlay not implemented for this controller");
    Kelto_PrintfToBfr(s_acName, "%02u", sizeof(s_acName), true, uKey);
    return s_acName;
}

void Kelto_Controller::GetKeyDebugPosition(u32 uKey, Kelto_Vector_2& rxOut) const
{
    KELTO_ASSERT(false, "Debug overlay not implemented for this controller");
    // Spreads the keys along x from -0.45. With 10 keys, key 0 lands at -0.45 and key 9 at 0.45. A
    // controller without keys divides by 1 instead of 0.
    const float fKeys = m_uNumKeys ? static_cast<float>(m_uNumKeys) : 1.0f;
    rxOut = Kelto_Vector_2(static_cast<float>(uKey) / fKeys - 0.45f, 0.0f);
}

bool Kelto_Controller::GetAxisRelatives(u32, u32&, u32&) const
{
    return false;
}

float Kelto_Controller::GetDeadZone(u32) const
{
    return 0.0f;
}

bool Kelto_Controller::IsExcludedFromAnyKey(u32) const
{
    return false;
}

bool Kelto_Controller::IsAnyKeyPressed(bool bIncludeExcluded) const
{
    if (!IsConnected())
        return false;
    // The comparison is strict, so a value exactly on the dead zone is not a press; with the
    // default dead zone of 0 anything above 0 is.
    for (u32 u = 0; u < m_uNumKeys; ++u)
        if ((bIncludeExcluded || !IsExcludedFromAnyKey(u)) && GetDeadZone(u) < m_pfKeyValues[u])
            return true;
    return false;
}

bool Kelto_Controller::IsAnyKeyJustPressed(bool bIncludeExcluded) const
{
    if (!IsConnected())
        return false;
    for (u32 u = 0; u < m_uNumKeys; ++u)
    {
        if (!bIncludeExcluded && IsExcludedFromAnyKey(u))
            continue;
        const float fDeadZone = GetDeadZone(u);
        // Needs a crossing between the two frames. With a dead zone of 0.2, going from 0.2 to 0.3
        // counts, while going from 0.25 to 0.3 does not because the key was already down.
        if (fDeadZone < m_pfKeyValues[u] && m_pfPreviousKeyValues[u] <= fDeadZone)
            return true;
    }
    return false;
}

void Kelto_Controller::Update()
{
    // The copy has to come before UpdateKeys, which may overwrite the current values. A key that
    // UpdateKeys leaves alone keeps its value in both arrays and is then held, not just pressed.
    for (u32 u = 0; u < m_uNumKeys; ++u)
        m_pfPreviousKeyValues[u] = m_pfKeyValues[u];
    UpdateKeys();
    UpdateKeysPost();
}

float Kelto_Controller::GetKeyValue(u32 uKey) const
{
    if (uKey >= m_uNumKeys)
    {
        KELTO_ASSERT(false, "Key index out of range");
        return 0.0f;
    }
    return m_pfKeyValues[uKey];
}

float Kelto_Controller::GetPreviousKeyValue(u32 uKey) const
{
    if (uKey >= m_uNumKeys)
    {
        KELTO_ASSERT(false, "Key index out of range");
        return 0.0f;
    }
    return m_pfPreviousKeyValues[uKey];
}

void Kelto_Controller::SetKeyValue(u32 uKey, float fValue)
{
    if (uKey >= m_uNumKeys)
    {
        KELTO_ASSERT(false, "Key index out of range");
        return;
    }
    KELTO_ASSERT(fValue >= 0.0f && fValue <= fKELTO_CONTROLLER_INPUT_MAX, "Key value out of range");
    m_pfKeyValues[uKey] = fValue;
}

float Kelto_Controller::GetAxisValue(u32 uPositiveKey, u32 uNegativeKey) const
{
    // The result runs from -1 to 1 for keys in range: 0.75 on the positive key and 0.25 on the
    // negative one give 0.5. An index out of range counts as 0.
    return GetKeyValue(uPositiveKey) - GetKeyValue(uNegativeKey);
}

float Kelto_Controller::GetAxisValue(u32 uKey) const
{
    u32 uPositive = 0, uNegative = 0;
    // The base GetAxisRelatives finds no pair, so this overload gives 0 unless a subclass supplies
    // one.
    if (!GetAxisRelatives(uKey, uPositive, uNegative))
    {
        KELTO_ASSERT(false, "Axis has no relative - check control config");
        return 0.0f;
    }
    return GetAxisValue(uPositive, uNegative);
}

void Kelto_Controller::SetDpadValues(float fFirst, float fSecond, float fThird, float fFourth)
{
    KELTO_ASSERT(IsStandardPad(), "Kelto_Controller::SetDpadValues - Function only for controllers that use standard pad enum");
    // Key 7 is the highest one written, so at least 8 keys are needed.
    if (m_uNumKeys < 8)
    {
        // Too few keys for a d-pad: nothing to write.
        KELTO_ASSERT(false, "Key index out of range");
        return;
    }
    // The d-pad is exclusive: one direction at a time.
    m_pfKeyValues[4] = m_pfKeyValues[5] = m_pfKeyValues[6] = m_pfKeyValues[7] = 0.0f;
    // The first non-zero value in the order third, fourth, first, second wins. With 1, 0, 1, 0
    // only key 6 is set and key 4 stays 0. Four zeros release the whole d-pad.
    if (fThird != 0.0f)
        m_pfKeyValues[6] = fThird;
    else if (fFourth != 0.0f)
        m_pfKeyValues[7] = fFourth;
    else if (fFirst != 0.0f)
        m_pfKeyValues[4] = fFirst;
    else if (fSecond != 0.0f)
        m_pfKeyValues[5] = fSecond;
}
