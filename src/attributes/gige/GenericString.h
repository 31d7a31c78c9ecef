// A text in a block of the camera's memory; the field's capacity (bytes,
// terminator included) is held in the field's width. The block is read
// whole and terminated after it, so a text that fills its field is kept
// whole.
#pragma once

#include <vector>

#include "attributes/StrAttribute.h"
#include "attributes/gige/GigEKind.h"

class pTcGigEAttrGenericString : public pTcGigEKind<pTcStrAttribute> {
public:
    explicit pTcGigEAttrGenericString(const sTcGigEPlace& place);

    tTcStatus SetString(const char* text) override;
    tTcStatus GetString(const char*& text) override;
    tTcStatus PeekString(const char*& text) override;
    // Forgets the text; the next read keeps it again.
    void DisableCache() override { cacheValid = false; }

protected:
    uint32_t Capacity() const { return Field().bitWidth; }
    // Hooks around the block: after the text is placed, before it is
    // written; after a block was read, before the text is taken from it.
    virtual void BeforeWrite() {}
    virtual void AfterRead() {}
    std::vector<char> block; // capacity + 1 bytes once used
};
