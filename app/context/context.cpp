#include "app/context/context.hpp"

#include "runtime/files.hpp"

namespace app {

Context::Context(std::filesystem::path programDir, rt::Ui& ui)
    : programDir_(std::move(programDir)),
      ui_(ui),
      // Read once; a missing file reads as empty and leaves the built-in addresses.
      web_(core::WebSettings::fromIni(rt::readFile(programDir_ / "Penloom.ini"))) {}

std::filesystem::path Context::path(std::string_view utf8Literal) const { return rt::programPath(programDir_, utf8Literal); }

void Context::flushStore() { (void)store_.flush(); }

}  // namespace app
