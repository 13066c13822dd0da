// (being written)
#include "recovery/recovery_db.h"
