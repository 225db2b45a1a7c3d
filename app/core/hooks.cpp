/*
 * Asks the main window's music page, if a main window exists, to reload its song list.
 */
#include "app/core/app.hpp"
#include "app/core/main_window.hpp"

namespace app {

void ReloadSongList(Penloom& app) {
    if (MainWindow* main = app.mainWindow()) main->musicPage().ReloadSongList();
}

}  // namespace app
