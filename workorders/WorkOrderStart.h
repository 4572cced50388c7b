#pragma once
// Starting (or resuming) the work order selected on the list.
class frm_S_Pelvane_Jakupjisi_List;

namespace workorders {
// Checks the machine, marks the order in progress and opens the production-entry
// screen with the order's header. Refuses while another order of the same machine
// is in progress, also when that order was started by another panel meanwhile.
void startSelectedOrder(frm_S_Pelvane_Jakupjisi_List& list);
} // namespace workorders
