// The program: parse the command line, choose the backends, run the window or the driver.
#pragma once

#include <string>
#include <vector>

namespace app {
int Run(const std::vector<std::string>& args);
}  // namespace app
