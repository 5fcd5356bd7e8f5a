#ifndef TALMOR_PLACEHISTORY_H
#define TALMOR_PLACEHISTORY_H

// Where a body stood over the last moments, by the synchronised clock the server stamps its
// records with: a fixed ring of places a short step apart, whose newest place is always the body's
// latest. A hit claim is judged against the body where the claimant's machine drew it, which is a
// moment behind where it stands now. Main thread only; nothing is allocated after construction.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Talmor_PlaceHistory
{
public:
    static constexpr u32 uNUM_PLACES = 40;
    // The newest place follows the body until it is this long after the one before it; then a new
    // place starts. Whatever the server's frame rate, the places lie at least this far apart, so the
    // ring spans at least (uNUM_PLACES - 2) steps: 1.9 s.
    static constexpr f32 fSPACING = 0.05f;
    static constexpr f32 fLEAST_SPAN = (uNUM_PLACES - 2) * fSPACING;

    void Clear() { m_uCount = 0; }
    // The body stands at xPlace at fTime. A time before the newest (a clock set back) starts the
    // history again.
    void Record(f32 fTime, const Kelto_Vector_3& xPlace);
    bool IsEmpty() const { return m_uCount == 0; }
    // Where the body stood at fTime: between the two places around it, at the oldest before them and at
    // the newest after them; false when nothing was recorded.
    bool PlaceAt(f32 fTime, Kelto_Vector_3& rxPlace) const;
    // The place on the body's path between fFrom and fTo (fFrom <= fTo) nearest to xTarget, as the path
    // runs straight between the recorded places; false when nothing was recorded.
    bool NearestPlace(f32 fFrom, f32 fTo, const Kelto_Vector_3& xTarget, Kelto_Vector_3& rxPlace) const;
    f32 GetNewestTime() const;
    f32 GetOldestTime() const;

private:
    struct Place
    {
        f32 fTime = 0.0f;
        Kelto_Vector_3 xPlace = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    };
    // The place uAge steps before the newest (0: the newest); uAge < m_uCount.
    const Place& At(u32 uAge) const { return m_axPlaces[(m_uNewest + uNUM_PLACES - uAge) % uNUM_PLACES]; }

    Place m_axPlaces[uNUM_PLACES];
    u32 m_uNewest = 0;
    u32 m_uCount = 0;
};

#endif
