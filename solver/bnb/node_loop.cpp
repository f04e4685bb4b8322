#include "bnb/node_loop.h"

#include "bnb/node_expansion.h"
#include "bnb/primal_heuristics.h"

namespace covsolve::internal {
namespace {

// Between nodes: covers by local search, the checkpoint, and the reports,
// each when it is due.
void DoWhatIsDue(Worker* w) {
  SearchShared* s = &w->shared;
  s->memory.KeepWithin(&s->stop);
  SearchCheaperCoversWhenDue(w);
  if (!s->options.checkpoint.empty()) SaveCheckpointWhenDue(s);
  ReportWhenDue(s, false);
}

}  // namespace

void RunNodeLoop(Worker* w, const NodeLoop& loop) {
  SearchShared* s = &w->shared;
  while (!s->stop.StoppedBetweenNodes() && Clock::now() < loop.until) {
    bool fetch = false;
    const OpenNode* father =
        loop.wait ? s->queue.TakeNext(w->thread, &s->stop, &fetch) : s->queue.TryTake(w->thread);
    if (father == nullptr && fetch) {
      s->memory.Fetch(&s->stop);
      continue;
    }
    if (father == nullptr) return;
    RefreshDropped(w);
    ExpandNode(w, *father);
    s->queue.Done(w->thread);
    if (loop.duties) DoWhatIsDue(w);
  }
}

}  // namespace covsolve::internal
