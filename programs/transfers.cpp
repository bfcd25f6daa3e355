// The transfers the handle's free asks about beside the transfer flags.
#include "core/connection.h"
#include "core/handles.h"

namespace kelvo::core {

// The download, upload and DNC transfers are told by the transfer flags alone; the typed
// transfers and the backups add their states here as they keep them.
bool transfer_open(const connection&) { return false; }

}  // namespace kelvo::core
