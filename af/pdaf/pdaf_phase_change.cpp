// Phase-change and refocus decisions of the monitoring stages: whether the
// phase goal has moved far enough from the settled lens to run AF again, and
// whether a steady phase goal elsewhere calls for a refocus. Short
// per-camera goal histories keep a single noisy frame from restarting AF.
#include <cmath>
#include <cstdlib>

#include "af_internal.h"
#include "af_log.h"
#include "pdaf_intake.h"

using namespace rear_host;

namespace {

// Goal history of the last N calls (N is 3 or 10 by scene): mean and
// standard deviation once N goals are stored.
struct GoalHistory {
  static constexpr int kMax = 10;
  int32_t goal[kMax];
};
// The main and multi goals are stored in step and share one count; window holds up to five recent
// window numbers, oldest first, with its own count.
struct PhaseChangeHistory {
  GoalHistory main, multi;
  // Number of goals stored, capped at the current N. When N grows from 3 to 10, filling resumes at
  // index 3, so seven more calls pass before the statistics count as full.
  int count;
  uint8_t window[5];
  int window_count;
};
PhaseChangeHistory g_phase_change[kAfCameraCount];

struct HistoryStats {
  int32_t mean, deviation;
};
// Population deviation over the first n goals; n must be above zero. The sums are 64-bit so that
// squared differences cannot overflow, and both results are truncated: goals 100, 100, 130 give
// mean 110 and deviation 14 (the root of 600 / 3).
HistoryStats Stats(const GoalHistory& h, int n) {
  int64_t sum = 0;
  for (int i = 0; i < n; ++i) sum += h.goal[i];
  const int32_t mean = static_cast<int32_t>(sum / n);
  int64_t sq = 0;
  for (int i = 0; i < n; ++i) sq += static_cast<int64_t>(h.goal[i] - mean) * (h.goal[i] - mean);
  return {mean, static_cast<int32_t>(std::sqrt(static_cast<float>(sq) / static_cast<float>(n)))};
}

// Tele history: the previous accepted pair (QC), and on Wrn rings of the last
// five goals and reliabilities with the count of calls at one lens position.
struct TeleHistory {
  int32_t prev_goal, prev_reli;
  // Index 4 is the newest entry.
  int32_t goal[5], reli[5];
  int32_t same_lens, last_lens;
};
TeleHistory g_phase_change_tele;

bool TouchMode(_AfMode m) { return m == 2 || m == 6 || m == 7; }
int32_t Dist(int32_t a, int32_t b) { return std::abs(a - b); }

// Goal and reliability of window `w` of the camera's grid; an index outside
// the grid (the main window 118 among them) has none.
void GridValues(int cam, int w, int32_t& goal, int32_t& reli) {
  const pdafcore::GridPlanes g = PdafGridPlanes(cam);
  goal = reli = 0;
  // Windows are numbered row by row, so on a grid of 13 columns window 58 is column 6, row 4. Goal
  // and reliability stay 0 for an index outside the grid.
  if (w < 0 || w >= g.cols * g.rows) return;
  const int i = g.At(w % g.cols, w / g.cols);
  goal = g.goal[i];
  reli = g.reli[i];
}

// Windows of PafMode 2 among rows 2-6, columns 3-9 of the camera's grid.
int CentralNormalWindows(int cam) {
  const pdafcore::GridPlanes g = PdafGridPlanes(cam);
  int n = 0;
  // The row and column checks against the grid matter for a small one: 9 columns by 5 rows leave
  // 18 windows to count instead of 35.
  for (int r = 2; r <= 6 && r < g.rows; ++r)
    for (int c = 3; c <= 9 && c < g.cols; ++c) n += g.mode[g.At(c, r)] == 2;
  return n;
}

bool TeleChange(int32_t lens_arg, int32_t goal, int32_t reli, int32_t p) {
  TeleHistory& t = g_phase_change_tele;
  const int32_t lens = get_g_lens_position(1, 2);
  if (GetChipType(1) == CHIP_QC) {
    // Leaving before the pair is stored means an unreliable call does not replace the last
    // accepted goal, so the next reliable call is compared with the one before the gap.
    if (get_g_af_method(1) == AF_METHOD_HYBRID || reli < 100) return false;
    const bool steady = t.prev_reli >= 100 && Dist(t.prev_goal, goal) <= p;
    t.prev_goal = goal;
    t.prev_reli = reli;
    // Two accepted goals in a row must agree within p, and the lens must be farther than p from
    // the newer one.
    return steady && Dist(lens, goal) > p;
  }
  for (int i = 0; i < 4; ++i) t.goal[i] = t.goal[i + 1], t.reli[i] = t.reli[i + 1];
  t.goal[4] = goal;
  t.reli[4] = reli;
  t.same_lens = lens_arg == t.last_lens ? t.same_lens + 1 : 0;
  t.last_lens = lens_arg;
  // The count starts at 0 on the first call at a new position, so a decision needs at least seven
  // calls there. A positive decision resets it, which forces six more calls before the next one.
  if (t.same_lens < 6) return false;
  const int32_t* g = t.goal;
  // A step that then settles: goals 100, 180, 185, 190 jump by 80 and then move by 5 twice, so AF
  // restarts without comparing the goal to the lens.
  if (Dist(g[1], g[2]) >= 71 && Dist(g[2], g[3]) <= 19 && Dist(g[3], g[4]) <= 19 && t.reli[4] >= 501) {
    t.same_lens = 0;
    return true;
  }
  // Otherwise all five goals must be level. Only neighbours are compared, so a slow drift of up to
  // 76 across the five still passes.
  for (int i = 0; i < 4; ++i)
    if (Dist(g[i], g[i + 1]) > 19) return false;
  if (Dist(g[4], lens) >= 101 && t.reli[4] >= 501) {
    t.same_lens = 0;
    return true;
  }
  return false;
}

// Logs the name of the branch that decided and passes the decision through, so each wide result
// can be traced in the log.
bool Decide(int cam, const char* name, bool change) {
  EmptyPrintf("[cam_id_%d] CheckPhaseChange. %s. change(%d)\n", cam, name, change ? 1 : 0);
  return change;
}

}  // namespace

// Both histories are updated before any decision is made, so a call that ends in "no change" still
// feeds later ones. Below bv -999 it returns first and leaves them untouched.
bool CheckPhaseChange(int cam, int32_t lens_arg, int32_t goal, int32_t reliability, int32_t) {
  const int c = cam == 0 ? 0 : 1;
  const int32_t bv = get_g_apex_data(c).bv;
  if (bv < -999) return false;
  // p is the lens-to-goal distance that counts as a change; d is the largest deviation that still
  // counts as steady.
  int32_t p = GetThresholdForPhaseChangeCheck(c);
  int32_t d = bv < -99 ? 12 : 6;
  const _AfMode mode = get_g_af_mode(c);
  const bool face = get_g_face_data(c).flag == 1;
  // With few normal windows in the middle of the grid, both limits double, so d goes from 6 to 12
  // and a weak scene restarts AF less easily.
  if (GetChipType(c) == CHIP_QC && bv >= 101 && bv <= 999 && !face && !TouchMode(mode) && TrackingFlag(c) != 1 &&
      CentralNormalWindows(c) <= 16) {
    p *= 2;
    d *= 2;
  }
  // Histories.
  const uint16_t backlit = BacklitValue(c);
  const int n = (mode == 4 || bv < -699 || backlit == 1) ? 10 : 3;
  const pdafcore::GridPlanes grid = PdafGridPlanes(c);
  const int w = c == 0 ? get_g_common_pdaf_2pd_param(0).selected_window_num_pdaf : grid.rows * grid.cols / 2;
  int32_t multi_goal, multi_reli;
  GridValues(c, w, multi_goal, multi_reli);
  PhaseChangeHistory& h = g_phase_change[c];
  // Until the history is full, the current goal stands in for the mean. The placeholder deviation
  // -1 would pass a "deviation <= d" test, so those tests also check full.
  HistoryStats main{goal, -1}, multi{multi_goal, -1};
  bool full = false;
  if (h.count < n) {
    h.main.goal[h.count] = goal;
    h.multi.goal[h.count] = multi_goal;
    ++h.count;
    d = p;
  } else {
    // This also trims the count when N drops from 10 to 3.
    h.count = n;
    for (int i = 0; i + 1 < n; ++i) {
      h.main.goal[i] = h.main.goal[i + 1];
      h.multi.goal[i] = h.multi.goal[i + 1];
    }
    h.main.goal[n - 1] = goal;
    h.multi.goal[n - 1] = multi_goal;
    main = Stats(h.main, n);
    multi = Stats(h.multi, n);
    full = true;
  }
  // Selecting the main window on the wide camera empties the ring, so the check for five equal
  // windows below needs five calls in a row on a grid window.
  if (c == 0 && w == kMainWindowIndex) {
    h.window_count = 0;
  } else {
    if (h.window_count == 5) {
      for (int i = 0; i < 4; ++i) h.window[i] = h.window[i + 1];
      h.window_count = 4;
    }
    h.window[h.window_count++] = static_cast<uint8_t>(w);
  }
  // Camera 1 decides from its own tele history; of the values worked out above, only p reaches it.
  if (cam == 1) return TeleChange(lens_arg, goal, reliability, p);
  if (cam != 0) return true;

  const int32_t lens = get_g_lens_position(0, 2);
  const bool main_window = w == kMainWindowIndex;
  const int32_t main_dist = Dist(lens, main.mean), multi_dist = Dist(lens, multi.mean);
  // For bv 0 to 600 a full, steady history is required: with d at 6, a deviation of 5 passes and 6
  // does not. At other levels the distance alone decides, even while the history is filling.
  if (main_window && bv >= -699 && backlit == 0 && main_dist > p && reliability >= 31) {
    if (bv >= 0 && bv <= 600 && (!full || main.deviation >= d)) return Decide(0, "C204", false);
    return Decide(0, "C204", true);
  }
  if ((bv < -700 || main_window || backlit == 1) && full && main.deviation <= d && main_dist > p && reliability >= 31)
    return Decide(0, "C104", true);
  if (main_window && reliability < 31) return Decide(0, "KEEP POSITION", false);
  // Grid windows are trusted only at normal zoom, without backlight and above the darkest levels;
  // when bv is -101 or lower, gyro state 2 also rules them out.
  if (bv >= -700 && !(bv <= -101 && CheckGyroStable(0, 0) == 2) && backlit != 1 && GetButtonZoomRatio(0) <= 1) {
    if (main_window) return Decide(0, "C012", false);
    bool same = h.window_count == 5;
    for (int i = 1; same && i < 5; ++i) same = h.window[i] == h.window[0];
    if (!same) return Decide(0, "M005", false);
    if (full && multi.deviation <= d && multi_dist > p) return Decide(0, "M101", true);
    // Without a steady mean that is far from the lens, the window's present reliability decides
    // whether the distance is used at all; the bar is 30 below bv 100 and 100 from there up.
    if (w >= 0 && multi_reli >= (bv < 100 ? 30 : 100)) return Decide(0, multi_dist <= p ? "M003" : "M004", multi_dist > p);
    return Decide(0, "M005", false);
  }
  if (reliability >= 300) return Decide(0, main_dist <= p ? "C001" : "C002", main_dist > p);
  const bool grid_window = w >= 0 && w < grid.cols * grid.rows;
  // For weaker results a grid window uses the goal just passed in, the main window the mean. A
  // zero goal or zero reliability means no data and never reports a change.
  const int32_t g = grid_window ? goal : main.mean;
  const bool change = g != 0 && reliability != 0 && Dist(lens, g) > p;
  return Decide(0, change ? "C004" : "C0041", change);
}

namespace {

struct RefocusHistory {
  static constexpr int kLength = 7;
  int32_t window[kLength], slot[kLength], goal[kLength], reli[kLength];
  int count;
};
RefocusHistory g_refocus[kAfCameraCount];

}  // namespace

// Asks for a refocus when seven stored results agree on window and goal slot but the lens rests
// elsewhere. The first seven accepted calls only fill the history, so the eighth is the earliest
// that can return 1. Calls rejected by the checks at the top neither add to the history nor clear
// it.
int CheckRefocusingInPhaseStableCondition(int cam) {
  const int c = cam == 0 ? 0 : 1;
  if (get_g_af_method(c) != AF_METHOD_PHASE || get_g_face_data(c).flag == 1 || TouchMode(get_g_af_mode(c))) return 0;
  if (CheckGyroStable(c, 0) == 1) return 0;
  const _AfPdafMainGoalInfoInAf g = get_g_pdaf_main_goal_info(c);
  RefocusHistory& h = g_refocus[c];
  constexpr int n = RefocusHistory::kLength;
  const auto put = [&](int i) {
    h.window[i] = g.selected_window_num;
    h.slot[i] = GetEflIndex(c, g.goal, 2);
    h.goal[i] = g.goal;
    h.reli[i] = g.reliability;
  };
  if (h.count < n) {
    put(h.count++);
    return 0;
  }
  for (int i = 0; i + 1 < n; ++i) {
    h.window[i] = h.window[i + 1];
    h.slot[i] = h.slot[i + 1];
    h.goal[i] = h.goal[i + 1];
    h.reli[i] = h.reli[i + 1];
  }
  put(n - 1);
  int64_t sum = 0;
  for (int i = 0; i < n; ++i) {
    if (h.window[i] != h.window[0] || h.slot[i] != h.slot[0]) return 0;
    sum += h.reli[i];
  }
  // Truncated, so a reliability sum of 349 gives 49 and is rejected, while 350 gives 50 and
  // passes.
  const int32_t average = static_cast<int32_t>(static_cast<float>(sum) / 7.0f);
  if (average < 50) return 0;
  const int32_t lens = get_g_lens_position(c, 2);
  const int lens_slot = GetEflIndex(c, lens, 2);
  // The wide camera compares GetEflIndex slots, at least 6 apart; the other compares lens
  // positions directly, at least 61 apart.
  const bool refocus = c == 0 ? std::abs(lens_slot - h.slot[n - 1]) >= 6 : Dist(lens, h.goal[n - 1]) >= 61;
  if (refocus)
    UpdateDebugData(c, static_cast<int16_t>(lens_slot), 0, h.slot[n - 1], average,
                    static_cast<uint8_t>(get_g_af_stage(c)), 0);
  return refocus ? 1 : 0;
}
