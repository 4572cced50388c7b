#pragma once
// Adding, keying and cancelling a colour run on the production-entry screen.
class frm_S_dayReport_Pelvane;

namespace production {
// Add button of colour slot (1..5).
void addRun(frm_S_dayReport_Pelvane& screen, int slot);
// Touch on a cell of colour slot's grid (col as the grid reports it).
void keyRun(frm_S_dayReport_Pelvane& screen, int slot, int col, int row);
// Cancel button of colour slot.
void cancelRun(frm_S_dayReport_Pelvane& screen, int slot);
} // namespace production
