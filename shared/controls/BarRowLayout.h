#pragma once
#include <vector>

// How the sizing bars of one dock row share its length: plain arithmetic, kept apart from the
// widgets so that it can be checked on its own.
namespace corvanta {

struct RowBarSize {
    int length = 0;    // along the row
    int thickness = 0; // across it
    int minLength = 0;
    bool holdSize = false; // just shown: keeps its length in this negotiation
};

// Shares `available` pixels of row length among the row's sizing bars (in row order). Adjacent
// bars overlap by `overlap` pixels (negative for a gap between them), so a bar takes
// length - overlap of the row and the row needs overlap + sum(minLength - overlap).
// When the row cannot hold every bar at its minimum length the bars are left unchanged and the
// result is false (the caller moves the negotiating bar to a row of its own). Otherwise every bar
// gets the row's greatest thickness, the difference between the available and the used length is
// spread one pixel at a time over the bars in row order (a bar at its minimum takes no shrinking,
// a bar holding its size takes no change while another bar can take it), every hold flag is
// cleared, and the result is true.
bool ShareRowSpace(std::vector<RowBarSize>& bars, int available, int overlap);

} // namespace corvanta
