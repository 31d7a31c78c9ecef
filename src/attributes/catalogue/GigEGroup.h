// The "/GigE" group, built after the trigger features: the link, the
// stream settings, the addresses, multicast and the message channel.
#pragma once

#include "attributes/Catalogue.h"

// Nothing without a control session (register fakes): most of the group is
// held by the session. A failing read of the stream bandwidth limit fails
// the build; a failing inquiry read leaves its attributes out.
tTcStatus TcBuildGigEGroup(const sTcCatalogueTarget& target);
