// Builds without the desktop front end have no further commands.
#include "tools/commands.hpp"

namespace vgazine::tools {

void register_extra_commands(CLI::App&, int&) {}

}  // namespace vgazine::tools
