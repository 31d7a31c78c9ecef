/*
 * Reads and writes the camera's name texts as fixed-size register blocks. The model name is cut at
 * its first space after each read. The camera name is read once and then answered from the held
 * text, falling back to the model name's block when its own is empty.
 */
#include "attributes/catalogue/NameAttributes.h"

#include <algorithm>
#include <vector>

#include "attributes/catalogue/InfoAttributes.h"
#include "attributes/gige/TextBlock.h"

namespace {

sTcGigEPlace TextPlace(pTcRegInterface& registers, uint32_t address, uint8_t capacity,
                       uint32_t flags)
{
    sTcGigEPlace place = TcInfoPlace(registers, address, 0, "/Info");
    // For these text places the field width carries the block's capacity in bytes, 32 or 16,
    // rather than a number of bits.
    place.field.bitWidth = capacity;
    place.flags = flags;
    return place;
}

void EndAtSpaces(std::vector<char>& block)
{
    // A zero byte ends the text, so "AB 12" is read as "AB".
    std::replace(block.begin(), block.end(), ' ', '\0');
}

} // namespace

cTcGigEAttrPartModel::cTcGigEAttrPartModel(pTcRegInterface& registers)
    : pTcGigEAttrGenericString(TextPlace(registers, kAddress, kCapacity, kTcInfoFlags))
{
}

void cTcGigEAttrPartModel::AfterRead()
{
    EndAtSpaces(block);
}

cTcGigEAttrCameraName::cTcGigEAttrCameraName(pTcRegInterface& registers)
    : pTcGigEKind(TextPlace(registers, kAddress, kCapacity, TcFlagRead | TcFlagWrite))
{
}

tTcStatus cTcGigEAttrCameraName::SetString(const char* newText)
{
    std::vector<char> field;
    // Checked and laid out before any register is written, so text that is too long leaves both
    // the camera and the held name unchanged.
    if (tTcStatus fits = TcPlaceText(newText, kCapacity, field); fits.Failed())
        return fits;
    if (tTcStatus written = TcWriteBlock(*Registers(), kAddress, kCapacity, field);
        written.Failed())
        return written;
    text = TcBlockText(field);
    cacheValid = true;
    return tTcStatus::Success;
}

tTcStatus cTcGigEAttrCameraName::GetString(const char*& out)
{
    if (!Readable())
        return tTcStatus::Forbidden;
    if (!cacheValid) {
        std::vector<char> block;
        if (tTcStatus read = TcReadBlock(*Registers(), kAddress, kCapacity, block); read.Failed())
            return read;
        // The same buffer is filled again with the model name. If that read fails, cacheValid
        // stays false and the next get starts over with the user-defined name.
        if (TcBlockText(block).empty()) {
            if (tTcStatus model = TcReadBlock(*Registers(), cTcGigEAttrPartModel::kAddress,
                                              cTcGigEAttrPartModel::kCapacity, block);
                model.Failed())
                return model;
            EndAtSpaces(block);
        }
        text = TcBlockText(block);
        cacheValid = true;
    }
    out = text.c_str();
    return tTcStatus::Success;
}

tTcStatus cTcGigEAttrCameraName::PeekString(const char*& out)
{
    if (!Readable())
        return tTcStatus::Forbidden;
    // Never reads the camera: it gives the held text even while cacheValid is false.
    out = text.c_str();
    return tTcStatus::Success;
}
