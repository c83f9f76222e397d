// SPDX-License-Identifier: MIT
#pragma once

// Gives the application its name, version, desktop entry, icon and domain,
// the Qt way, without a display name: Qt would append that to every caption.
// Qt keeps no settings of the program's anywhere.
void SetApplicationIdentity();
