// The disc lookup at detection until the disc database is there: every disc is unknown, has
// no id and no program.
#include "cd/cd.h"
#include "cd/transport_internal.h"

namespace cd {

void look_up_disc() {
  auto& p = player();
  p.disc_id[0] = '\0';
  p.disc_known = 0;
  empty_list(p.program);
}

}  // namespace cd
