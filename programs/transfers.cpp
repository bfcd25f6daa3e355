// The transfers the handle's free asks about beside the transfer flags.
#include "core/connection.h"
#include "core/handles.h"
#include "programs/backup_state.h"
#include "programs/typed_state.h"

namespace kelvo::core {

// The download, upload and DNC transfers are told by the transfer flags; the typed download
// and the data upload by their own states, which set no flag (the program route of the data
// upload sets the upload flag as well). An open FROM transfer that holds the CNC-side ownership
// counts too: freeing the handle would leave the owner word set and block every other backup.
bool transfer_open(const connection& c) {
  const programs::typed_transfer_state& t = programs::typed_of(c);
  if (t.typed != programs::typed_idle || t.data_upload != programs::data_upload_idle) return true;
  const programs::backup_state& b = programs::backup_of(c);
  return b.active != 0 && b.kind == programs::backup_from && b.owns != 0;
}

}  // namespace kelvo::core
