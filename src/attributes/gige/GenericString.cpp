/*
 * Carries a text between the application and a fixed-size block of camera memory. A write lays the
 * text out in the block, runs the BeforeWrite hook and sends it; a read fills the block and runs
 * AfterRead. Both then take text from the block, so gets and peeks answer with what the hooks left
 * there.
 */
#include "attributes/gige/GenericString.h"

#include "attributes/gige/TextBlock.h"

pTcGigEAttrGenericString::pTcGigEAttrGenericString(const sTcGigEPlace& place) : pTcGigEKind(place)
{
}

tTcStatus pTcGigEAttrGenericString::SetString(const char* newText)
{
    if (!Writable())
        return tTcStatus::Forbidden;
    std::vector<char> placed;
    if (tTcStatus fits = TcPlaceText(newText, Capacity(), placed); fits.Failed())
        return fits;
    // Swapped in before the hook, because BeforeWrite takes no argument and can only work on the
    // member. text stays as it was until the write has succeeded.
    block.swap(placed);
    BeforeWrite();
    if (tTcStatus written = TcWriteBlock(*Registers(), Address(), Capacity(), block);
        written.Failed())
        return written;
    text = TcBlockText(block);
    if (!Volatile())
        cacheValid = true;
    NotifyChanged();
    return tTcStatus::Success;
}

tTcStatus pTcGigEAttrGenericString::GetString(const char*& out)
{
    if (!Readable())
        return tTcStatus::Forbidden;
    if (!ServesCache()) {
        if (tTcStatus read = TcReadBlock(*Registers(), Address(), Capacity(), block); read.Failed())
            return read;
        AfterRead();
        text = TcBlockText(block);
        if (!Volatile())
            cacheValid = true;
        NotifyChanged();
    }
    out = text.c_str();
    return tTcStatus::Success;
}

tTcStatus pTcGigEAttrGenericString::PeekString(const char*& out)
{
    if (!Readable())
        return tTcStatus::Forbidden;
    out = text.c_str();
    return tTcStatus::Success;
}
