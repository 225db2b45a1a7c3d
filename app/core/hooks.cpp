#include "app/core/app.hpp"

namespace app {

// The song list arrives with its own page; until then this step has nothing to do.
void ReloadSongList(Penloom&) {}

}  // namespace app
