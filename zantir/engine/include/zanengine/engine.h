// The Zantir storage engine: everything zantird and zanadm use.
#pragma once

#include "zancommon/error_stack.h"
#include "zanengine/create_database.h"
#include "zanengine/instance.h"
#include "zanengine/parameters.h"
#include "zanengine/schema.h"
