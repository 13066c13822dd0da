#include "zanengine/create_database.h"

namespace zantir {

Status CreateDatabase(const CreateSpec& spec) {
  return MakeError(err::kCreateFailed, "CREATE DATABASE failed");
}

}  // namespace zantir
