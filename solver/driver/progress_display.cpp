#include "driver/progress_display.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "driver/result_block.h"
#include "driver/shown_name.h"

namespace {

// Width assumed for the status line when the terminal does not say.
constexpr int kDefaultWidth = 80;
// The status line first shows after this long: an instance solved sooner
// would only flash it.
constexpr double kFirstStatusSeconds = 1.0;

int TerminalWidth() {
  struct winsize size = {};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kDefaultWidth;
}

// The values of one report, as text in the instance's terms.
struct ShownValues {
  std::string cover;
  std::string bound;
  std::string gap;
};

ShownValues Values(const covsolve::Progress& progress) {
  ShownValues shown{"-", "-", "-"};
  const bool has_bound = progress.has_bound;
  const long long bound = progress.bound;
  if (has_bound) shown.bound = std::to_string(bound);
  if (progress.has_cover) {
    const long long cost = progress.cover_cost;
    shown.cover = std::to_string(cost);
    if (has_bound) {
      char gap[32];
      std::snprintf(gap, sizeof gap, "%.2f%%", GapPercent(cost, bound));
      shown.gap = gap;
    }
  }
  return shown;
}

void ShowLogLine(const ProgressDisplay& display, const covsolve::Progress& progress) {
  const ShownValues shown = Values(progress);
  char line[512];
  std::snprintf(line, sizeof line,
                "log seconds=%.3f nodes=%lld open=%lld disk=%lld memory=%lldM cover=%s bound=%s "
                "gap=%s file=",
                progress.seconds, progress.nodes, progress.open_nodes, progress.disk_nodes,
                (progress.memory + (1LL << 19)) >> 20, shown.cover.c_str(), shown.bound.c_str(),
                shown.gap.c_str());
  // One write per line, so that lines from elsewhere never cut into it.
  const std::string text = std::string(line) + display.file + "\n";
  std::fputs(text.c_str(), stderr);
}

// Redraws the status line over the one on the screen: back to the line's
// start, the new text cut to the terminal's width (a line that wrapped
// could not be drawn over), blanks over what the old one had beyond it.
void ShowStatusLine(ProgressDisplay* display, const covsolve::Progress& progress) {
  if (display->drawn_length == 0 && progress.seconds < kFirstStatusSeconds) return;
  const ShownValues shown = Values(progress);
  char line[512];
  char disk[48] = "";
  if (progress.disk_nodes > 0) std::snprintf(disk, sizeof disk, " (%lld on disk)", progress.disk_nodes);
  char memory[32];
  if (progress.memory < (1LL << 30)) {
    std::snprintf(memory, sizeof memory, "%lld MB", (progress.memory + (1LL << 19)) >> 20);
  } else {
    std::snprintf(memory, sizeof memory, "%.1f GB", static_cast<double>(progress.memory) / (1 << 30));
  }
  std::snprintf(line, sizeof line,
                "%s  %.1f s  %lld nodes  %lld open%s  %s  cover %s  bound %s  gap %s",
                display->file.c_str(), progress.seconds, progress.nodes, progress.open_nodes,
                disk, memory, shown.cover.c_str(), shown.bound.c_str(), shown.gap.c_str());
  std::string text(line);
  const std::size_t room = static_cast<std::size_t>(display->width > 1 ? display->width - 1 : 1);
  if (text.size() > room) text.resize(room);
  const int length = static_cast<int>(text.size());
  if (length < display->drawn_length) text.append(static_cast<std::size_t>(display->drawn_length - length), ' ');
  std::fputs(("\r" + text).c_str(), stderr);
  display->drawn_length = length;
}

}  // namespace

ProgressMode ChooseProgressMode(bool quiet, bool log) {
  if (quiet) return ProgressMode::kNone;
  if (log) return ProgressMode::kLogLines;
  return isatty(STDERR_FILENO) ? ProgressMode::kStatusLine : ProgressMode::kNone;
}

void StartProgress(ProgressDisplay* display, ProgressMode mode, const char* file) {
  *display = ProgressDisplay{mode, ShownName(file), kDefaultWidth, 0};
  if (mode == ProgressMode::kStatusLine) display->width = TerminalWidth();
}

void ShowProgress(ProgressDisplay* display, const covsolve::Progress& progress) {
  if (display->mode == ProgressMode::kLogLines) ShowLogLine(*display, progress);
  if (display->mode == ProgressMode::kStatusLine) ShowStatusLine(display, progress);
}

void EndProgress(ProgressDisplay* display) {
  if (display->mode != ProgressMode::kStatusLine || display->drawn_length == 0) return;
  const std::string blank(static_cast<std::size_t>(display->drawn_length), ' ');
  std::fputs(("\r" + blank + "\r").c_str(), stderr);
  display->drawn_length = 0;
}
