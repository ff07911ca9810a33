// The run's break handler as every host keeps it: registered by
// SetBreakHandler, called from an ordinary service call once the host has
// taken a break (a signal, a console control event), never from where the
// break arrived.
#pragma once

#include "platform/dos.h"

namespace dos {

class BreakLedger {
 public:
  void Set(BreakHandler handler, void* data) {
    handler_ = handler;
    data_ = data;
  }
  // Yes when a handler is set and takeBreak took a break for it; without a
  // handler the break waits, untaken.
  bool Takes(bool (*takeBreak)()) const { return handler_ != nullptr && takeBreak(); }
  // Hands the break taken to the handler.
  void Handle() const { handler_(data_); }

 private:
  BreakHandler handler_ = nullptr;
  void* data_ = nullptr;
};

}  // namespace dos
