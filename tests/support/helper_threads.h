#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "covsolve/covsolve.h"
#include "covsolve/distributed.h"

// Helpers of a distributed search in this process: each is a thread with
// a SearchHelper of its own instance, answering the messages it is sent in
// order, as a helper process would. The instance a helper holds may be
// another than the master's, to see the search go on without it.
class HelperThreads : public covsolve::HelperLink {
 public:
  explicit HelperThreads(const std::vector<const covsolve::Instance*>& instances) {
    for (std::size_t h = 0; h < instances.size(); h++) helpers_.push_back(std::make_unique<Helper>());
    for (std::size_t h = 0; h < instances.size(); h++) {
      const covsolve::Instance* instance = instances[h];
      Helper* helper = helpers_[h].get();
      helper->thread = std::thread([this, helper, instance, h] { Serve(helper, *instance, static_cast<int>(h)); });
    }
  }
  ~HelperThreads() override {
    for (auto& helper : helpers_) {
      {
        std::lock_guard<std::mutex> lock(helper->mutex);
        helper->ended = true;
      }
      helper->sent.notify_one();
    }
    for (auto& helper : helpers_) helper->thread.join();
  }
  HelperThreads(const HelperThreads&) = delete;
  HelperThreads& operator=(const HelperThreads&) = delete;

  int helpers() const override { return static_cast<int>(helpers_.size()); }
  void Send(int helper, const std::string& message) override {
    Helper& to = *helpers_[helper];
    {
      std::lock_guard<std::mutex> lock(to.mutex);
      to.inbox.push_back(message);
      to.asked++;
    }
    to.sent.notify_one();
  }
  bool Receive(int* helper, std::string* message, double seconds) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!answered_.wait_for(lock, std::chrono::duration<double>(seconds),
                            [this] { return !answers_.empty(); })) {
      return false;
    }
    *helper = answers_.front().first;
    *message = std::move(answers_.front().second);
    answers_.pop_front();
    return true;
  }
  void Lost(int helper, const std::string& why) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lost_.push_back("helper " + std::to_string(helper) + ": " + why);
  }
  // The messages the helpers have answered.
  int answered() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return answered_count_;
  }
  // The messages sent to helper `helper`.
  int asked(int helper) const {
    Helper& to = *helpers_[helper];
    std::lock_guard<std::mutex> lock(to.mutex);
    return to.asked;
  }
  // What Lost was told, in order.
  std::vector<std::string> lost() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lost_;
  }

 private:
  struct Helper {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable sent;
    std::deque<std::string> inbox;
    bool ended = false;
    int asked = 0;
  };

  void Serve(Helper* helper, const covsolve::Instance& instance, int index) {
    covsolve::SearchHelper search(instance);
    for (;;) {
      std::string message;
      {
        std::unique_lock<std::mutex> lock(helper->mutex);
        helper->sent.wait(lock, [helper] { return helper->ended || !helper->inbox.empty(); });
        if (helper->inbox.empty()) return;
        message = std::move(helper->inbox.front());
        helper->inbox.pop_front();
      }
      std::string answer = search.Answer(message);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_.emplace_back(index, std::move(answer));
        answered_count_++;
      }
      answered_.notify_one();
    }
  }

  std::vector<std::unique_ptr<Helper>> helpers_;
  mutable std::mutex mutex_;  // over the answers and lost_
  std::condition_variable answered_;
  std::deque<std::pair<int, std::string>> answers_;
  std::vector<std::string> lost_;
  int answered_count_ = 0;
};
