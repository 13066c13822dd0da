#include "recovery/recovery_db.h"

namespace recovery {

RunState& ProgramRunState() {
    static RunState state;
    return state;
}

CRecoveryDb::CRecoveryDb(const db::ClientLibrary& library, RunState* state)
    : CDbInstance(library), m_pState(state ? state : &ProgramRunState()) {}

void CRecoveryDb::ShutDownAtOnce() { ShutdownInstance(db::kShutdownAbort, m_strDbName); }

}  // namespace recovery
