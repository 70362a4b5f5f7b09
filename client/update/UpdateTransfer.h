#pragma once

// Everything the update checker does on the network and the disk, one header per concern:
// HTTP transfers, the checksum of a download, the private download area and the start of a
// verified installer.

#include "client/update/UpdateConnection.h"
#include "client/update/UpdateDownloads.h"
#include "client/update/UpdateHash.h"
#include "client/update/UpdateLaunch.h"
