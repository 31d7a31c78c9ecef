// A feature that adjusts its other attributes when its mode attribute
// changes: automatic modes make the values they drive volatile, and some
// modes make values stale.
#pragma once

#include "attributes/catalogue/CatalogueFeature.h"

class pTcGigEModeFeature : public pTcGigECatalogueFeature {
public:
    // Acts only on a change of the mode attribute, reading its entry name
    // from the cache. A reaction never runs inside itself: a mode whose
    // reading tells again (a camera whose register flips) cannot recurse.
    void OnAttributeChanged(pTcAttribute& changed) final;

protected:
    pTcGigEModeFeature(pTcRegInterface& registers, const char* modeAttribute)
        : pTcGigECatalogueFeature(registers), modeName(modeAttribute)
    {
    }

    virtual void React(pTcAttribute& mode, const char* entry) = 0;

    // The feature's attribute of that name; null when it was not built.
    pTcAttribute* Find(const char* attributeName) const;
    static void SetVolatile(pTcAttribute& attribute, bool isVolatile);
    // A one-shot automatic mode returns to another mode by itself: while it
    // runs, the mode is read from the camera.
    static void FollowOneShot(pTcAttribute& mode, const char* entry);

private:
    const char* modeName;
    bool reacting = false;
};

// Whether the entry is one of the camera's automatic modes.
bool TcIsAutomaticMode(const char* entry);
