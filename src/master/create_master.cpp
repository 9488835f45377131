#include "master/create_master.h"

#include "console/status_screen.h"

namespace travo {

// Create mode stops once the command line has been read.
void create_master(RunState& rs) {
    restore_screen(rs);
    end_run(*rs.platform, rs.exit_status);
}

}  // namespace travo
