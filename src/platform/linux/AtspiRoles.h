#pragma once
#include <QString>

// Role keys of AT-SPI roles, the names the notes carry (one table in AtspiRoles.cpp). A role that has no key
// answers "AXUnknown". Scroll panes answer "AXScrollArea"; toolkits that show a scroll area as a plain container
// are recognised by their scroll bars, not here.
QString atspiRoleKey(int atspiRole);
// Roles whose value is their text (AXValue as text); other elements give their value as a number.
bool atspiTextRole(int atspiRole);
// Plain containers a toolkit may use for a scroll area or for the box that holds its scroll bars.
bool atspiContainerRole(int atspiRole);
