#pragma once
// The splash window of start-up.
#include "app/context/context.hpp"
#include "runtime/win/window.hpp"

namespace app {

// 启动界面……: prepares the data folders and the offline page while its bar runs to 50.
class Splash : public rt::Window {
public:
    explicit Splash(Context& app);

private:
    void created();
    void tick();
    Context& app_;
};

}  // namespace app
