#pragma once
// Ending a run (btnEnd) and finishing the work order (btnFin).
class frm_S_dayReport_Pelvane;

namespace production {
void endRun(frm_S_dayReport_Pelvane& screen);
void finishOrder(frm_S_dayReport_Pelvane& screen);
} // namespace production
