// The variables of an installation's environment file (zantir.env), as a shell would set them.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Returns the variables an environment file of "export NAME='value'" lines sets, in order.
std::vector<std::pair<std::string, std::string>> ReadEnvironmentFile(const std::string& path);

}  // namespace testsupport
