#include "bnb/distributed_search.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <utility>
#include <vector>

#include "bnb/node_codec.h"
#include "bnb/node_loop.h"
#include "bnb/primal_heuristics.h"

// The messages, in ByteWriter's bytes. To a helper, the work: 'W', whether
// the root's fixing follows (the first work of a search, with the core's
// hash), the incumbent's core cost, how long and how many nodes the helper
// may spend, and the node. From a helper, the reply: 'R', the nodes it
// bounded, a better cover (core columns) or none, and the nodes it left
// open; or 'F' and why it cannot help.

namespace covsolve::internal {
namespace {

constexpr std::uint8_t kWork = 'W';
constexpr std::uint8_t kReply = 'R';
constexpr std::uint8_t kFault = 'F';

std::string FaultMessage(const std::string& why) {
  ByteWriter out;
  out.U8(kFault);
  out.Text(why);
  return out.bytes();
}

// The master's state of one helper.
struct HelperSlot {
  const OpenNode* node = nullptr;  // the node out with it (held in its queue slot), or null
  long long allowance = -1;        // the nodes it may bound for it, counted as bounded; -1: any
  bool set_up = false;             // it has the root's fixing
  bool lost = false;               // it answered with a fault
};

// Under a node limit, the nodes a helper may bound are counted as bounded
// when it is sent its work, and what it did not bound is given back with
// its reply: the threads and the helpers together never pass the limit.
// Each is given a fair share of what is left, so that all may work.
// Returns the nodes reserved: 0 when none is left; -1 without a limit.
long long ReserveNodes(SearchShared* s) {
  const long long limit = s->options.node_limit;
  if (limit < 0) return -1;
  const long long workers = s->threads + s->helpers;
  std::atomic<long long>& counted = s->stop.nodes();
  long long nodes = counted.load();
  long long reserved = 0;
  do {
    if (nodes >= limit) return 0;
    reserved = std::max(1LL, (limit - nodes) / workers);
  } while (!counted.compare_exchange_weak(nodes, nodes + reserved));
  return reserved;
}

std::string WorkMessage(const SearchShared& s, const OpenNode& node, bool set_up,
                        long long allowance) {
  ByteWriter out;
  out.U8(kWork);
  out.U8(set_up ? 0 : 1);
  if (!set_up) {
    out.U64(s.identity.core_hash);
    s.root_fixing.Write(&out);
  }
  out.U8(s.incumbent.has_cover() ? 1 : 0);
  out.I64(s.incumbent.cost());
  // How long a helper works on the node and those below it before it
  // sends back what is left open: long enough that a message's way costs
  // little beside it, short enough that the nodes it holds back from the
  // others, and the incumbent it does not hear of, cost little too.
  out.F64(s.advanced.helper_seconds);
  out.I64(allowance);
  NodeWriter().Write(node, &out);
  return out.bytes();
}

// True when `cols` are distinct core columns that cover every row of the
// core and cost `cost`: a helper's cover is checked before it is offered.
bool CoversCore(const CoverInstance& core, const std::vector<int>& cols, long long cost) {
  std::vector<unsigned char> covered(static_cast<std::size_t>(core.num_rows()), 0);
  std::vector<unsigned char> chosen(static_cast<std::size_t>(core.num_cols()), 0);
  long long total = 0;
  for (int c : cols) {
    if (c < 0 || c >= core.num_cols() || chosen[c]) return false;
    chosen[c] = 1;
    total += core.costs[c];
    for (const int* row = core.matrix.cols.begin(c); row != core.matrix.cols.end(c); ++row) {
      covered[*row] = 1;
    }
  }
  for (unsigned char row : covered) {
    if (row == 0) return false;
  }
  return total == cost;
}

// Takes the reply of helper `h` (slot `slot`): counts its nodes, offers its
// cover and files its open nodes, the first as its dive. A fault, or a
// reply that cannot be read, loses the helper, and the node it had goes
// back to the others.
void TakeReply(Worker* w, HelperLink* link, int h, int slot, const std::string& reply,
               HelperSlot* helper) {
  SearchShared* s = &w->shared;
  std::string why;
  try {
    ByteReader in(reply.data(), reply.size());
    const std::uint8_t kind = in.U8();
    if (kind == kFault) {
      why = in.Text();
    } else if (kind != kReply) {
      why = "its reply is not one";
    } else {
      const long long bounded = in.I64();
      s->stop.nodes() += helper->allowance < 0 ? bounded : bounded - helper->allowance;
      helper->allowance = -1;
      const bool has_cover = in.U8() != 0;
      const long long cost = in.I64();
      std::vector<int> cols(in.Count(4));
      for (int& c : cols) c = in.I32();
      if (has_cover && !CoversCore(s->core, cols, cost)) {
        why = "it sent a cover that does not cover";
      } else {
        if (has_cover) SubmitCover(w, TypedIndices<CoreCol>(cols), cost);
        const std::size_t count = in.Count(1);
        std::vector<std::unique_ptr<OpenNode>> open;
        NodeReader nodes(s->core.num_rows(), s->core.num_cols());
        for (std::size_t k = 0; k < count; k++) open.push_back(nodes.ReadFramed(&in));
        if (!in.AtEnd()) throw ByteFault("bytes follow the reply");
        for (auto& node : open) {
          node->id = s->next_id++;
          if (!s->incumbent.Beaten(node->bound)) s->queue.File(slot, std::move(node));
        }
      }
    }
  } catch (const ByteFault& fault) {
    why = std::string("its reply is damaged: ") + fault.what();
  }
  if (helper->allowance > 0) s->stop.nodes() -= helper->allowance;  // a reply without its count
  helper->allowance = -1;
  helper->node = nullptr;
  if (why.empty()) {
    s->queue.Done(slot);
    return;
  }
  helper->lost = true;
  s->queue.Requeue(slot);
  link->Lost(h, why);
}

// The nodes out with the helpers when the master stops waiting for them
// (the link failed): put back, so that they stay open and counted, and the
// nodes reserved for them given back.
class TakenBack {
 public:
  TakenBack(SearchShared* s, std::vector<HelperSlot>* helpers) : s_(s), helpers_(helpers) {}
  TakenBack(const TakenBack&) = delete;
  TakenBack& operator=(const TakenBack&) = delete;
  ~TakenBack() {
    for (std::size_t h = 0; h < helpers_->size(); h++) {
      HelperSlot& helper = (*helpers_)[h];
      if (helper.node == nullptr) continue;
      s_->queue.PutBack(s_->threads + static_cast<int>(h));
      if (helper.allowance > 0) s_->stop.nodes() -= helper.allowance;
    }
  }

 private:
  SearchShared* s_;
  std::vector<HelperSlot>* helpers_;
};

}  // namespace

void ServeHelpers(SearchShared* s, HelperLink* link) {
  Worker w(s, s->threads);
  std::vector<HelperSlot> helpers(static_cast<std::size_t>(link->helpers()));
  const TakenBack taken_back(s, &helpers);
  int out = 0;  // nodes out with the helpers
  for (;;) {
    const bool stopping = s->stop.StoppedBetweenNodes();
    ReportWhenDue(s, false);
    for (int h = 0; h < link->helpers() && !stopping; h++) {
      HelperSlot& helper = helpers[h];
      if (helper.node != nullptr || helper.lost) continue;
      const int slot = s->threads + h;
      const OpenNode* node = s->queue.TryTake(slot);
      while (node != nullptr && s->incumbent.Beaten(node->bound)) {
        s->queue.Done(slot);
        node = s->queue.TryTake(slot);
      }
      if (node == nullptr) continue;
      const long long allowance = ReserveNodes(s);
      if (allowance == 0) {  // the limit is spent: the node stays open
        s->queue.PutBack(slot);
        continue;
      }
      RefreshDropped(&w);
      helper.allowance = allowance;
      link->Send(h, WorkMessage(*s, *node, helper.set_up, allowance));
      helper.set_up = true;
      helper.node = node;
      out++;
    }
    if (out == 0 && (stopping || s->queue.Finished())) break;
    int h = -1;
    std::string reply;
    // How long the master waits for a reply before it looks again for
    // nodes to hand out and at its stop.
    if (!link->Receive(&h, &reply, s->advanced.helper_poll_seconds)) continue;
    if (h < 0 || h >= link->helpers() || helpers[h].node == nullptr) continue;  // not asked for
    TakeReply(&w, link, h, s->threads + h, reply, &helpers[h]);
    out--;
    if (!s->options.checkpoint.empty()) SaveCheckpointWhenDue(s);
  }
  s->queue.Wake();
}

HelperSearch::HelperSearch(const CoverInstance& instance, const Advanced& advanced)
    : reduced_(Reduce(instance, advanced, nullptr)), core_hash_(InstanceHash(reduced_.core)) {
  options_.advanced = advanced;
  shared_ = std::make_unique<SearchShared>(reduced_, options_, start_, Clock::now(), 1, 0);
  shared_->bounded = true;
  worker_ = std::make_unique<Worker>(shared_.get(), 0);
}

HelperSearch::~HelperSearch() = default;

std::string HelperSearch::Answer(const std::string& message) {
  try {
    return Expand(message);
  } catch (const ByteFault& fault) {
    return FaultMessage(std::string("the master's message is damaged: ") + fault.what());
  } catch (const std::bad_alloc&) {
    shared_->queue.Clear();
    return FaultMessage("out of memory");
  }
}

std::string HelperSearch::Expand(const std::string& message) {
  SearchShared* s = shared_.get();
  Worker* w = worker_.get();
  s->queue.Clear();
  ByteReader in(message.data(), message.size());
  if (in.U8() != kWork) throw ByteFault("it is not work");
  if (in.U8() != 0) {
    if (in.U64() != core_hash_) {
      return FaultMessage("its instance is not the master's (the cores the reduction made differ)");
    }
    s->root_fixing.Read(&in, s->core.num_cols());
    w->dropped_version = -1;
    set_up_ = true;
  }
  if (!set_up_) throw ByteFault("the root's fixing has not come");
  const bool master_has_cover = in.U8() != 0;
  const long long master_cost = in.I64();
  const double seconds = in.F64();
  const long long allowance = in.I64();
  std::unique_ptr<OpenNode> node =
      NodeReader(s->core.num_rows(), s->core.num_cols()).ReadFramed(&in);
  if (!in.AtEnd()) throw ByteFault("bytes follow the node");
  if (master_has_cover) s->incumbent.OfferOutside(master_cost);

  // The allowance is this work's node budget, which the sons' bounding
  // heeds too; the stop it makes is this work's alone.
  s->stop.Restart(allowance);
  s->queue.File(0, std::move(node));
  NodeLoop loop;
  loop.wait = false;
  loop.until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(seconds));
  loop.duties = false;
  RunNodeLoop(w, loop);

  ByteWriter out;
  out.U8(kReply);
  out.I64(s->stop.nodes().load());
  const bool better = s->incumbent.has_cover() && !s->incumbent.outside() &&
                      (!master_has_cover || s->incumbent.cost() < master_cost);
  out.U8(better ? 1 : 0);
  out.I64(better ? s->incumbent.cost() : 0);
  const std::vector<CoreCol> cols = better ? s->incumbent.columns() : std::vector<CoreCol>();
  out.U64(cols.size());
  for (CoreCol c : cols) out.I32(c.value());
  std::vector<std::unique_ptr<OpenNode>> open = s->queue.TakeAll();
  out.U64(open.size());
  NodeWriter nodes;
  for (const auto& left : open) nodes.Write(*left, &out);
  return out.bytes();
}

}  // namespace covsolve::internal
